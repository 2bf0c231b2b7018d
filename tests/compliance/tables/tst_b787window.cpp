// The B787 test-table window on the simulated source with the shipped sample
// library: a run, a measurement with the B787 verdicts, the data file, the
// report read back through its XML, and the window's own file-dialog text.
#include "transients/ListFixture.h"
#include "compliance/tables/TableTestHelpers.h"
#include <compliance/tables/MeasData.h>
#include <compliance/tables/TableWindows.h>
#include <compliance/tables/frmTestTables.h>
#include <compliance/tables/profiles/B787Profile.h>
#include <core/SourceState.h>
#include <platform/PlotView.h>
#include <support/DocxReader.h>
#include <support/FakeClock.h>
#include <support/ScriptedDialogs.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTabBar>
#include <QApplication>
#include <QTimer>
#include <QDialog>
#include <QtTest>

using namespace tables;

namespace {

// A program folder holding a copy of the shipped B787 revision folders.
struct SampleFolder {
    QTemporaryDir dir;
    SampleFolder()
    {
        const QString resources = qEnvironmentVariable("TORVIMO_RESOURCES");
        for (const char* rev : {"B787_RevA", "B787_RevB", "B787_RevC"})
            CopyFolderTree(QDir(resources).filePath(QString::fromLatin1(rev)), dir.filePath(QString::fromLatin1(rev)));
    }
    QString path() const { return dir.path(); }
    // Reports go to an "out" folder beside the libraries, named automatically.
    void reportHere()
    {
        QDir().mkpath(dir.filePath("out"));
        gReportFolder = dir.filePath("out");
        gFileNamePrompt = ReportNaming::Automatic;
    }
};

void threePhaseSimulated()
{
    gInterfaceType = LinkKind::None;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Three;
    gVoltRange = VoltRange::Low;
    gFrequency = 400;
    gOutputOn = RelayState::Closed;
    gOptions[Option::Advanced] = true;
    gReportFormat = ReportFormat::WordProcessor;
    gAcVoltLimitLow = 150;
    gAcVoltLimitHigh = 300;
    gFreqMin = 45;
    gFreqMax = 1200;
    gWaveAcqPeriod = 10.4f;
    gWaveSettings.Color = {1, 4, 0};  // blue volts, red amperes
    gGraphSettings.Color = {1, 4, 0, 0};
    for (auto& p : gPhaseSettings) {
        p.ACVolt = 115;
        p.CurrLimit = 10;
    }
}

QString text(QWidget& w, const QString& name)
{
    auto* l = w.findChild<QLabel*>(name);
    return l ? l->text() : QStringLiteral("<no %1>").arg(name);
}

const auto shoot = &ShootTableWindow;

}  // namespace

class TestB787Window : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetForWindowTest(); }

    void runMeasureAndReport();
    void fileDialogsNameThisStandard();
    void opensInDcMode();
    void sweepAndReportBlocks();
    void loadOnEmulatedSource_data();
    void loadOnEmulatedSource();
    void limitsByLoadBeforeJudging_data();
    void limitsByLoadBeforeJudging();
    void measurementPageWithoutAdvancedOption();
    void totalAndUnbalanceCaptions();
    void graphSettingsTakePresentCount();
    void autoAcquireKeepsAnUnchangedFrequency();
    void dcEntryChosenInAcMode();
    void groupChoiceKeepsUnsavedEdits();
    void commaWorkstationMeasurement();
    void harmonicGraphAxes();
    void reportStatusNamesRevisionsGroup_data();
    void reportStatusNamesRevisionsGroup();
};

// Revision B of the sample library, three phases at 400 Hz: the first test
// runs, the EUT is measured with the B787 verdicts, the data file holds it,
// and the report carries every bookmark family of the 115 V group.
void TestB787Window::runMeasureAndReport()
{
    FakeClock clock;
    ScriptedDialogs dlg;
    threePhaseSimulated();
    SampleFolder lib;
    lib.reportHere();

    const TablesOpened wOpened(B787(), lib.path(), 1);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    w.resize(1280, 900);
    w.show();
    w.Form_Activate();
    QCOMPARE(w.windowTitle(), QString("Boeing 787B3-0147 Test Tables"));
    QCOMPARE(w.findChild<QComboBox*>("cmbAirFrame")->currentText(), QString("B787_RevB"));
    QCOMPARE(text(w, "lblTestGroup"), QString("B787B, 115VAC"));
    QCOMPARE(w.findChild<QComboBox*>("cmbTestFrequency")->currentText(), QString("400_Hz"));
    QVERIFY(w.findChild<QComboBox*>("cmbTestFrequency")->isEnabled());
    QCOMPARE(w.findChild<QTableWidget*>("grdTestNumbers")->rowCount(), 3);
    QVERIFY(w.sequence().rowSequencePath().endsWith("B787B_115VAC_Normal.ini"));
    // Three-phase activation: table 2 of the revision's limits.
    QCOMPARE(text(w, "txtCDistLimit"), QString("10.00"));
    shoot(w, 0, -1, "frmB787_Tables-selection");

    // The run, then the measurement it asks for at its end.
    w.findChild<QCheckBox*>("chkAutoAcquire")->setChecked(true);
    w.cmdStart_Click();
    QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
    QCOMPARE(w.statusBar()->currentMessage(), QString("Test Completed."));
    QCOMPARE(w.reportRecord().TestResult, QString("Test completed"));
    shoot(w, 1, -1, "frmB787_Tables-control");

    // Simulated powers 805, 815 and 825 VA: 2445 VA, 0.82 % unbalance
    // (within 200 VA); lag limit 0.41 at 400 Hz, power factor 0.7 lagging.
    QCOMPARE(text(w, "txtVATotal"), QString("2445.0"));
    QCOMPARE(text(w, "txtInrush(0)"), QString("10.00"));  // the simulated peak is the current limit
    QCOMPARE(text(w, "txtPowerLev(3)"), QString("0.82 %"));
    QCOMPARE(text(w, "txtPFLeadLimit"), QString("0.98"));
    QCOMPARE(text(w, "txtPFLagLimit"), QString("0.41"));
    QCOMPARE(text(w, "txtPFResult"), QString("Pass"));
    QCOMPARE(text(w, "txtCDistResult"), QString("Pass"));
    const QString data = QDir(lib.path()).filePath("Reports/MeasData_B787_400_Hz.txt");
    QFile f(data);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.size(), 29);  // 26 lines and the power-factor record, each ended by CR LF
    QCOMPARE(lines.at(27).trimmed(), QByteArray("\"0.98\",\"0.41\",\"Pass\""));
    QVERIFY(lines.at(1).startsWith("\"400.0 Hz\",\"2445.0\",\"0.82 %\",\"10.00\",\"Pass\""));
    QCOMPARE(lines.at(16).trimmed(), QByteArray("\"Phase A Voltage Spectrum Data\""));
    QCOMPARE(lines.at(17).split(',').size(), 41);
    f.close();
    shoot(w, 2, 0, "frmB787_Tables-parameters");
    shoot(w, 2, 1, "frmB787_Tables-waveforms");
    shoot(w, 2, 3, "frmB787_Tables-spectrum");

    // The report.
    w.findChild<QTabWidget*>("tabSections")->setCurrentIndex(0);
    w.mnuFPrint_Click();
    const QString report = w.lastReport();
    QVERIFY2(!report.isEmpty(), qPrintable(dlg.messages().join(" | ")));
    QVERIFY2(QFileInfo(report).fileName().startsWith("B787_AC115-"), qPrintable(report));
    const QMap<QString, BookmarkContent> m = BookmarkContents(report);
    QCOMPARE(m["Bk102"].text, QString("Boeing B787B3-0147 Test Report"));
    QCOMPARE(m["Bk107"].text, QString("Test completed"));
    QCOMPARE(m["Bk104"].text, QString("AC Frequency and Voltage test"));
    QCOMPARE(m["Bk114"].text, QString("Three phase mode"));
    QCOMPARE(m["Bk504"].text, QString("Rev B, 115VAC"));
    QCOMPARE(m["Bk511"].text, QString("B787_RevB"));
    // The test row's sequence by its name, in Bk103 and Bk513 alike.
    QCOMPARE(m["Bk103"].text, QString("B787B_115VAC_Normal"));
    QCOMPARE(m["Bk513"].text, QString("B787B_115VAC_Normal"));
    QCOMPARE(m["Ts0103"].text, QString("Sample - normal 115 V operation at 400 Hz"));
    QCOMPARE(m["S0103"].text, QString("115.0"));
    // Only 400 Hz was measured: block 2, from its data file.
    QCOMPARE(m["Bk2m10"].text, QString("400.0 Hz"));
    QCOMPARE(m["Bk2m40"].text, QString("805.00"));
    QCOMPARE(m["Bk2m42"].text, QString("825.00"));
    QCOMPARE(m["Bk2m50"].text, QString("2445.0"));
    QCOMPARE(m["Bk2m52"].text, QString("0.82 %"));
    QCOMPARE(m["Bk2m100"].text, QString("0.98"));
    QCOMPARE(m["Bk2m101"].text, QString("0.41"));
    QCOMPARE(m["Bk2m102"].text, QString("Pass"));
    QCOMPARE(m["Bk2m90"].text, QString("10.00"));
    QCOMPARE(m["Bk2m92"].text, QString("Pass"));
    QCOMPARE(m["Bk4m10"].text, QString());  // 800 Hz not measured
    for (int p = 0; p < 3; ++p) {
        QCOMPARE(m[QString("Gbkvi%1").arg(p)].pictures, 1);
        QCOMPARE(m[QString("Gbkch%1").arg(p)].pictures, 1);
    }
    // Harmonic tables of the 400 Hz grid, from column 1.
    QCOMPARE(m["Bk4h11p0"].text, QString("400.0"));
    QCOMPARE(m["Bk4h401p2"].text, QString("16000.0"));
    QCOMPARE(m["Bk4h17p1"].text, QString("Pass"));
    QVERIFY(m.contains("Bk510"));
    shoot(w, 0, -1, "frmB787_Tables-after-report");
    QVERIFY(w.close());
}

// Open and Save As list the sequence files under the 704 tables' label,
// starting in the revision folder.
void TestB787Window::fileDialogsNameThisStandard()
{
    FakeClock clock;
    ScriptedDialogs dlg;
    threePhaseSimulated();
    SampleFolder lib;
    const TablesOpened wOpened(B787(), lib.path(), 2);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    w.mnuFOpen_Click();
    w.mnuFSAs_Click();
    QCOMPARE(dlg.shown.size(), 2);
    for (const ScriptedDialogs::Shown& s : dlg.shown) {
        QCOMPARE(s.file.filter, QString("MS704 Test File (*.ini)|*.ini|All Files (*.*)|*.*"));
        QVERIFY2(s.file.fileName.startsWith(QDir(lib.path()).filePath("B787_RevC")), qPrintable(s.file.fileName));
    }
    QVERIFY(w.close());
}

// In DC mode the window opens on DC type 1 with the list on "DC" and
// disabled, and table 0 of the limits, whose zero limit is no limit. Type 2
// at revision A is the 24 V group: its report is named so; a DC report has
// section 0 alone, no spectrum pictures and no harmonic tables.
void TestB787Window::opensInDcMode()
{
    FakeClock clock;
    ScriptedDialogs dlg;
    threePhaseSimulated();
    gOutputMode = OutputMode::Dc;
    gThreePhase = PhaseMode::Single;
    for (auto& p : gPhaseSettings)
        p.DCVolt = 24;
    SampleFolder lib;
    lib.reportHere();
    const TablesOpened wOpened(B787(), lib.path(), 0);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    w.Form_Activate();
    QCOMPARE(text(w, "lblTestGroup"), QString("B787A, TYPE1DC"));
    auto* freq = w.findChild<QComboBox*>("cmbTestFrequency");
    QCOMPARE(freq->currentText(), QString("DC"));
    QVERIFY(!freq->isEnabled());
    QCOMPARE(w.limits().ithdText, QString("0.00"));
    QCOMPARE(text(w, "txtCDistLimit"), QString("n/a"));

    w.optTestTable_Click(5);
    QCOMPARE(text(w, "lblTestGroup"), QString("B787A, TYPE2DC"));
    w.cmdUpdateMeas_Click();
    QCOMPARE(text(w, "txtPFResult"), QString("n/a"));
    QCOMPARE(text(w, "txtPFLagLimit"), QString("n/a"));
    w.mnuFPrint_Click();
    QVERIFY2(QFileInfo(w.lastReport()).fileName().startsWith("B787_DC24T2-"), qPrintable(w.lastReport()));
    const QMap<QString, BookmarkContent> m = BookmarkContents(w.lastReport());
    QCOMPARE(m["Bk105"].text, QString("24.0 V DC"));
    QCOMPARE(m["Bk106"].text, QString("DC"));
    QCOMPARE(m["Bk114"].text, QString("Output A"));
    QCOMPARE(m["Bk504"].text, QString("Rev A, TYPE2DC"));
    QCOMPARE(m["Bk0m10"].text, QString("DC"));
    QCOMPARE(m["Bk0m20"].text, QString("24.00"));
    QCOMPARE(m["Bk0m102"].text, QString("n/a"));
    QCOMPARE(m["Gbkvi0"].pictures, 1);
    QCOMPARE(m.value("Gbkch0").pictures, 0);
    QVERIFY(!m.contains("Bk4h11p0") || m["Bk4h11p0"].text.isEmpty());
    QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
    QVERIFY(w.close());
}

// "Acquire data at all frequencies" on an AC group: twelve data files,
// the list back on its entry, and report blocks 4, 3, 2, 1 each from its own
// frequency with that frequency's lag limit.
void TestB787Window::sweepAndReportBlocks()
{
    FakeClock clock;
    ScriptedDialogs dlg;
    threePhaseSimulated();
    gThreePhase = PhaseMode::Single;
    gFrequency = 440;
    SampleFolder lib;
    lib.reportHere();
    const TablesOpened wOpened(B787(), lib.path(), 2);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    w.Form_Activate();
    auto* freq = w.findChild<QComboBox*>("cmbTestFrequency");
    QCOMPARE(freq->currentText(), QString("440_Hz"));
    w.cmdAutoAcquire_Click();
    QCOMPARE(w.statusBar()->currentMessage(), QString("Data acquisition completed."));
    QCOMPARE(freq->currentText(), QString("440_Hz"));
    QCOMPARE(gFrequency, 440.0f);
    for (int k = 9; k <= 20; ++k)
        QVERIFY(QFile::exists(QDir(lib.path()).filePath(QString("Reports/MeasData_B787_%1_Hz.txt").arg(40 * k))));
    QVERIFY(!QFile::exists(QDir(lib.path()).filePath("Reports/MeasData_B787_DC.txt")));

    w.mnuFPrint_Click();
    QVERIFY2(!w.lastReport().isEmpty(), qPrintable(dlg.messages().join(" | ")));
    const QMap<QString, BookmarkContent> m = BookmarkContents(w.lastReport());
    QCOMPARE(m["Bk504"].text, QString("Rev C, 115VAC"));
    QCOMPARE(m["Bk114"].text, QString("Phase A"));
    const QList<std::array<const char*, 3>> blocks{
        {"4", "800.0 Hz", "0.70"}, {"3", "600.0 Hz", "0.70"}, {"2", "400.0 Hz", "0.41"}, {"1", "360.0 Hz", "0.30"}};
    for (const auto& b : blocks) {
        const QString k = QString::fromLatin1(b[0]);
        QCOMPARE(m["Bk" + k + "m10"].text, QString::fromLatin1(b[1]));
        QCOMPARE(m["Bk" + k + "m100"].text, QString("0.98"));
        QCOMPARE(m["Bk" + k + "m101"].text, QString::fromLatin1(b[2]));
        QCOMPARE(m["Bk" + k + "m102"].text, QString("Pass"));
        QCOMPARE(m["Bk" + k + "m21"].text, QString());  // single phase: phase A only
    }
    // The harmonic tables show the selected 440 Hz: inside the
    // single-phase bandwidth (3 x Int(16000 / 440) = 108) every row.
    QCOMPARE(m["Bk4h11p0"].text, QString("440.0"));
    QCOMPARE(m["Bk4h402p0"].text.isEmpty(), false);
    QVERIFY(m["Bk4h402p0"].text != "BWL");
    QVERIFY(!m.value("Bk4h11p1").text.size());
    QVERIFY(w.close());
}

void TestB787Window::loadOnEmulatedSource_data()
{
    QTest::addColumn<bool>("clipFileGone");
    QTest::addColumn<int>("distLastIndex");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("golden");
    QTest::newRow("the missing one sent") << false << 1023 << QStringList() << "B787_load.txt";
    // B787CLIP is on the source, so its file is not looked for; B787DIST's
    // file is there but cut short: the message says so, nothing is sent.
    QTest::newRow("held one's file gone, missing one's cut short")
        << true << 511
        << QStringList{"The file ends after index 511 of 1023\r\nThe required arbitrary waveform file \r\n%1\r\n"
                       "could not be found. Test will be aborted."}
        << "B787_load_nowave.txt";
}

// Opening on the emulated source, three phases at 430 Hz with the
// advanced-features option: the whole load transcript against its golden
// file. The source moves to the 400 Hz entry below its frequency, only the
// library waveform it lacks is downloaded, then the volts are sent again.
void TestB787Window::loadOnEmulatedSource()
{
    QFETCH(bool, clipFileGone);
    QFETCH(int, distLastIndex);
    QFETCH(QStringList, messages);
    QFETCH(QString, golden);
    ListFixture fx;
    threePhaseSimulated();
    gInterfaceType = LinkKind::Gpib;
    gFrequency = 430;
    gWaveAcqPeriod = 0;
    gAsciiMeasMode = true;
    gWaveformNames[4] = "B787CLIP";
    gWaveformLast = 4;
    fx.src->setThreePhase(true);
    fx.src->withState([](EmulatedSource::State& s) {
        s.arrayMode = QStringLiteral("ASC");
        s.out.frequency = 430;
        s.out.outputOn = true;
        s.waveforms.append({"B787CLIP", {1, 2, 3}});
        for (auto& p : s.out.phases)
            p.acVolt = 115;
    });
    SampleFolder lib;
    const QString dist = QDir(lib.path()).filePath("B787_RevB/B787DIST.abw");
    if (clipFileGone)
        QVERIFY(QFile::remove(QDir(lib.path()).filePath("B787_RevB/B787CLIP.abw")));
    if (distLastIndex < 1023) {
        QFile f(dist);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        f.close();
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (int i = 0; i <= distLastIndex + 1; ++i)
            f.write(lines.at(i) + '\n');
    }
    for (QString& m : messages)
        m = m.arg(dist);
    fx.clearLog();
    const TablesOpened wOpened(B787(), lib.path(), 1);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    QCOMPARE(fx.dlg->messages(), messages);
    QCOMPARE(gFrequency, 400.0f);
    QStringList log = fx.log();
    // The waveform's 1024 points stand in the golden file as their count.
    for (QString& line : log)
        if (line.size() > 200)
            line = line.left(line.indexOf(QLatin1Char(','))) + QString(",... (%1 points)").arg(line.count(QLatin1Char(',')));
    CompareGolden(log, golden);
    QVERIFY(w.close());
}

void TestB787Window::limitsByLoadBeforeJudging_data()
{
    QTest::addColumn<bool>("three");
    QTest::addColumn<double>("currentLimit");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("verdict");
    // Simulated phases draw 0.7 x limit x 115 V (+10 VA, +20 VA).
    QTest::newRow("2445 VA: table 2") << true << 10.0 << "2445.0" << "10.00" << "Pass";
    QTest::newRow("7275 VA: table 3") << true << 30.0 << "7275.0" << "2.00" << "Fail";
    // One phase keeps table 1 whatever its load; it has no total.
    QTest::newRow("one phase, 5635 VA: table 1") << false << 70.0 << "" << "10.00" << "Pass";
}

// Three phases above 5000 VA are judged against table 3 in the same
// measurement: the limit is loaded once the total is known and before the
// distortion is judged, so the read-out, its verdict and the data file agree.
void TestB787Window::limitsByLoadBeforeJudging()
{
    QFETCH(bool, three);
    QFETCH(double, currentLimit);
    QFETCH(QString, total);
    QFETCH(QString, limit);
    QFETCH(QString, verdict);
    FakeClock clock;
    ScriptedDialogs dlg;
    threePhaseSimulated();
    if (!three)
        gThreePhase = PhaseMode::Single;
    for (auto& p : gPhaseSettings)
        p.CurrLimit = float(currentLimit);
    SampleFolder lib;
    // Table 3 of this copy allows 2 % (the simulated distortion is 2.3 %).
    const QString limits = QDir(lib.path()).filePath("B787_RevB/B787_Distortion_Limits.ini");
    QFile f(limits);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    const int at = int(text.indexOf("[PHASES_3]"));
    QVERIFY(at > 0);
    text.replace(text.indexOf("Ithd=8.00", at), 9, "Ithd=2.00");
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();

    const TablesOpened wOpened(B787(), lib.path(), 1);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    w.Form_Activate();
    QCOMPARE(w.limits().ithdText, QString("10.00"));  // activation: table 2 (one phase: 1)
    w.cmdUpdateMeas_Click();
    QCOMPARE(w.findChild<QLabel*>("txtVATotal")->text(), total);
    if (!three)
        QCOMPARE(w.findChild<QLabel*>("txtPowerLev(0)")->text(), QString("5635.00"));
    QCOMPARE(w.findChild<QLabel*>("txtCDistLimit")->text(), limit);
    QCOMPARE(w.findChild<QLabel*>("txtCDistResult")->text(), verdict);
    const MeasDataRead read = ReadMeasDataFile(QDir(lib.path()).filePath("Reports/MeasData_B787_400_Hz.txt"),
                                               MeasDataLayoutOf(B787Profile()), MeasBlocks::Scalars);
    QVERIFY(read.ok());
    QCOMPARE(read.record.totals[3], limit);
    QCOMPARE(read.record.totals[4], verdict);
    QVERIFY(w.close());
}

// Without the advanced-features option the measurement page shows the
// parameters alone: no tab strip, no distortion read-outs or their labels.
// The unbalance box has no "Unbalance:" label below the total.
void TestB787Window::measurementPageWithoutAdvancedOption()
{
    FakeClock clock;
    ScriptedDialogs dlg;
    threePhaseSimulated();
    gOptions[Option::Advanced] = false;
    SampleFolder lib;
    const TablesOpened wOpened(B787(), lib.path(), 1);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    w.resize(1280, 800);
    w.show();
    w.Form_Activate();
    w.findChild<QTabWidget*>("tabSections")->setCurrentIndex(2);
    QCoreApplication::processEvents();
    auto* tabs = w.findChild<QTabWidget*>("tabLoadMeas");
    QVERIFY(tabs->isVisible());
    QVERIFY(!tabs->tabBar()->isVisible());
    QCOMPARE(tabs->currentIndex(), 0);
    for (const char* name : {"lblCurrDistortion", "lblVoltDistortion", "lblCDistLimit", "txtCDistLimit", "lblCDistResult"})
        QVERIFY2(!w.findChild<QWidget*>(name)->isVisible(), name);
    for (QLabel* l : w.findChildren<QLabel*>())
        QVERIFY(l->text() != "Unbalance:");
    QVERIFY(w.findChild<QWidget*>("txtPowerLev(3)")->isVisible());
    shoot(w, 2, -1, "frmB787_Tables-basic-parameters");
}

// The total's caption "Total VA                Unbal." names two boxes: at
// 1280 x 800 "Total VA" stands left of the total's box and "Unbal." between
// that box and the unbalance box, each label whole; in DC "Total W" alone.
void TestB787Window::totalAndUnbalanceCaptions()
{
    FakeClock clock;
    ScriptedDialogs dlg;
    threePhaseSimulated();
    SampleFolder lib;
    const TablesOpened wOpened(B787(), lib.path(), 1);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    w.resize(1280, 800);
    w.show();
    w.Form_Activate();
    w.findChild<QTabWidget*>("tabSections")->setCurrentIndex(2);
    QCoreApplication::processEvents();
    QCOMPARE(text(w, "lblUnBal"), QString("Total VA"));
    QCOMPARE(text(w, "lblUnbalance"), QString("Unbal."));
    auto rect = [&](const char* name) {
        QWidget* c = w.findChild<QWidget*>(name);
        return QRect(c->mapTo(&w, QPoint(0, 0)), c->size());
    };
    const QRect total = rect("lblUnBal"), totalBox = rect("txtVATotal"), unbal = rect("lblUnbalance"),
                unbalBox = rect("txtPowerLev(3)");
    QVERIFY(total.right() < totalBox.left());
    QVERIFY(totalBox.right() < unbal.left());
    QVERIFY(unbal.right() < unbalBox.left());
    QVERIFY(unbalBox.left() - unbal.right() < 20);  // beside its box, not across the page
    for (const QRect& r : {total, totalBox, unbal})
        QVERIFY(r.top() < unbalBox.bottom() && unbalBox.top() < r.bottom());  // one row
    for (const char* name : {"lblUnBal", "lblUnbalance"}) {
        auto* l = w.findChild<QLabel*>(name);
        QVERIFY2(l->contentsRect().width() >= l->fontMetrics().horizontalAdvance(l->text()), name);
    }
    shoot(w, 2, 0, "frmB787_Tables-totals");

    gOutputMode = OutputMode::Dc;
    w.Form_Activate();
    QCOMPARE(text(w, "lblUnBal"), QString("Total W         "));
    QCOMPARE(text(w, "lblUnbalance"), QString());
    w.sequence().setModified(false);
    QVERIFY(w.close());
}

// The status line of the report's power-group table names the group by
// its code at the revision: 230VAC at revision A, 235VAC after it.
void TestB787Window::reportStatusNamesRevisionsGroup_data()
{
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("code");
    QTest::newRow("A") << 0 << "230VAC";
    QTest::newRow("B") << 1 << "235VAC";
}
void TestB787Window::reportStatusNamesRevisionsGroup()
{
    QFETCH(int, revision);
    QFETCH(QString, code);
    FakeClock clock;
    ScriptedDialogs dlg;
    threePhaseSimulated();
    SampleFolder lib;
    lib.reportHere();
    const TablesOpened wOpened(B787(), lib.path(), revision);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    w.show();
    w.optTestTable_Click(1);
    QCOMPARE(text(w, "lblTestGroup"), QString("B787%1, %2").arg(QChar('A' + revision)).arg(code));
    QStringList statuses;
    connect(w.statusBar(), &QStatusBar::messageChanged, this, [&](const QString& m) { statuses << m; });
    w.mnuFPrint_Click();
    QVERIFY2(!w.lastReport().isEmpty(), qPrintable(dlg.messages().join(" | ")));
    QVERIFY2(statuses.contains("Print processing: B787 Test Power Group " + code), qPrintable(statuses.join(" | ")));
    QCOMPARE(BookmarkContents(w.lastReport()).value("Bk504").text, QString("Rev %1, %2").arg(QChar('A' + revision)).arg(code));
    QVERIFY(w.close());
}

// The waveform graph settings, cancelled or not, set the graphs up again
// with the point count of the present interval and frequency: 512 at
// 360 Hz with 10.4 us, before any capture.
void TestB787Window::graphSettingsTakePresentCount()
{
    FakeClock clock;
    ScriptedDialogs dlg;
    threePhaseSimulated();
    gFrequency = 360;
    SampleFolder lib;
    const TablesOpened wOpened(B787(), lib.path(), 1);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    w.show();
    w.Form_Activate();
    w.findChild<QTabWidget*>("tabSections")->setCurrentIndex(2);
    w.findChild<QTabWidget*>("tabLoadMeas")->setCurrentIndex(1);
    w.cmdDispSettings_Click();
    // The settings open beside the window and set the graphs up as they close.
    auto* settings = w.findChild<QDialog*>("frmMeasGraphSetup");
    QVERIFY(settings);
    QVERIFY(settings->close());
    for (int p = 0; p < 3; ++p)
        QCOMPARE(w.findChild<PlotView*>(QString("pegoCurrent(%1)").arg(p))->pointCount(), 512);
    QVERIFY(w.close());
}

// A run with automatic acquisition on the emulated source at 400 Hz: the
// source's frequency matches the entry shown, so nothing re-programs it
// before the measurement. The whole transcript stands in its golden file.
void TestB787Window::autoAcquireKeepsAnUnchangedFrequency()
{
    ListFixture fx;
    threePhaseSimulated();
    gInterfaceType = LinkKind::Gpib;
    gOptions[Option::Advanced] = false;
    gAsciiMeasMode = true;
    fx.src->setThreePhase(true);
    fx.src->withState([](EmulatedSource::State& s) {
        s.arrayMode = QStringLiteral("ASC");
        s.out.frequency = 400;
        s.out.outputOn = true;
        s.waveforms.append({"B787DIST", {1, 2, 3}});  // the library's waveform a step names
        for (auto& p : s.out.phases)
            p.acVolt = 115;
    });
    SampleFolder lib;
    const TablesOpened wOpened(B787(), lib.path(), 1);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    w.Form_Activate();
    QCOMPARE(w.findChild<QComboBox*>("cmbTestFrequency")->currentText(), QString("400_Hz"));
    w.findChild<QCheckBox*>("chkAutoAcquire")->setChecked(true);
    fx.clearLog();
    w.cmdStart_Click();
    QCOMPARE(w.statusBar()->currentMessage(), QString("Test Completed."));
    QVERIFY2(fx.dlg->messages().isEmpty(), qPrintable(fx.dlg->messages().join(" | ")));
    const QStringList log = fx.log();
    QVERIFY(!log.filter("freq:slew 440").size());
    CompareGolden(log, "B787_run_acquire.txt");
    QVERIFY(w.close());
}

// "DC" chosen in the frequency list in AC mode: 360 Hz is chosen in its
// place, its choice runs nested and the first one then goes on with it, so
// the 360 Hz commands go out twice. In DC mode a choice sends nothing.
void TestB787Window::dcEntryChosenInAcMode()
{
    ListFixture fx;
    threePhaseSimulated();
    gInterfaceType = LinkKind::Gpib;
    gOptions[Option::Advanced] = false;
    fx.src->setThreePhase(true);
    fx.src->withState([](EmulatedSource::State& s) {
        s.out.frequency = 400;
        for (auto& p : s.out.phases)
            p.acVolt = 115;
    });
    SampleFolder lib;
    const TablesOpened wOpened(B787(), lib.path(), 1);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    auto* list = w.findChild<QComboBox*>("cmbTestFrequency");
    QCOMPARE(list->currentText(), QString("400_Hz"));
    fx.clearLog();
    list->setCurrentIndex(0);
    emit list->activated(0);
    const QStringList once{"freq:slew 440;:freq 360.0", "freq:slew max"};
    QCOMPARE(fx.log(), once + once);
    QCOMPARE(list->currentText(), QString("360_Hz"));
    QCOMPARE(gFrequency, 360.0f);

    gOutputMode = OutputMode::Dc;
    fx.clearLog();
    list->setCurrentIndex(0);
    emit list->activated(0);
    list->setCurrentIndex(5);
    emit list->activated(5);
    QCOMPARE(fx.log(), QStringList());
    QCOMPARE(gFrequency, 360.0f);
    QVERIFY(w.close());
}

// A group choice would load its table's first test over edited steps: it
// asks first. Yes with the Save As cancelled keeps the edits in the step
// grid (the group and its table change); No loads the first test.
void TestB787Window::groupChoiceKeepsUnsavedEdits()
{
    FakeClock clock;
    ScriptedDialogs dlg;
    threePhaseSimulated();
    SampleFolder lib;
    const TablesOpened wOpened(B787(), lib.path(), 1);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    w.show();
    auto* steps = w.findChild<QTableWidget*>("grdSettings");
    QVERIFY(w.sequence().rowSequencePath().endsWith("B787B_115VAC_Normal.ini"));
    steps->item(0, 2)->setText("99.0");
    QVERIFY(w.sequence().modified());
    dlg.answers = {true};
    dlg.files.push_back(std::nullopt);
    w.findChild<QRadioButton*>("optTestTable(1)")->setChecked(true);
    w.optTestTable_Click(1);
    QCOMPARE(dlg.shown.first().text, kSaveChangesQuestion);
    QCOMPARE(dlg.shown.last().kind, QString("save"));
    QCOMPARE(text(w, "lblTestGroup"), QString("B787B, 235VAC"));
    QCOMPARE(steps->item(0, 2)->text(), QString("99.0"));
    QVERIFY(w.sequence().modified());

    dlg.shown.clear();
    dlg.answers = {false};
    w.findChild<QRadioButton*>("optTestTable(0)")->setChecked(true);
    w.optTestTable_Click(0);
    QCOMPARE(dlg.shown.size(), 1);
    QVERIFY(w.sequence().rowSequencePath().endsWith("B787B_115VAC_Normal.ini"));
    QVERIFY(steps->item(0, 2)->text() != QString("99.0"));
    QVERIFY(!w.sequence().modified());
    QVERIFY(w.close());
}

// On a workstation whose decimal character is ",", the read-outs and the
// results the measurement writes itself take the comma; the data file keeps
// the read-outs' texts and writes its numbers with a point.
void TestB787Window::commaWorkstationMeasurement()
{
    FakeClock clock;
    ScriptedDialogs dlg;
    threePhaseSimulated();
    struct CommaWorkstation {
        QLocale before;
        CommaWorkstation()
        {
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
            gDecimalChar = ',';
        }
        ~CommaWorkstation() { QLocale::setDefault(before); }
    } comma;
    SampleFolder lib;
    const TablesOpened wOpened(B787(), lib.path(), 1);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    w.show();
    w.Form_Activate();
    w.cmdUpdateMeas_Click();
    QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
    QCOMPARE(text(w, "txtVATotal"), QString("2445,0"));
    QCOMPARE(text(w, "txtPowerLev(0)"), QString("805,00"));
    QCOMPARE(text(w, "txtPowerLev(3)"), QString("0,82 %"));
    QCOMPARE(text(w, "txtPowerFactor(0)"), QString("0,700"));
    QCOMPARE(text(w, "txtPFLeadLimit"), QString("0,98"));
    QCOMPARE(text(w, "txtPFLagLimit"), QString("0,41"));
    QCOMPARE(text(w, "txtPFResult"), QString("Pass"));
    QCOMPARE(text(w, "txtFreqMeas"), QString("400,0 Hz"));
    // 256 points at 10.4 us: a label every 24 points, 0.2496 ms apart.
    const QMap<int, QString> labels = w.findChild<PlotView*>("pegoCurrent(0)")->pointLabels();
    QCOMPARE(labels.value(24), QString("0,2 ms"));
    QCOMPARE(labels.value(240), QString("2,5 ms"));
    QFile f(QDir(lib.path()).filePath("Reports/MeasData_B787_400_Hz.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QVERIFY2(lines.at(1).startsWith("\"400,0 Hz\",\"2445,0\",\"0,82 %\""), lines.at(1).constData());
    QCOMPARE(lines.at(17).split(',').size(), 41);
    QVERIFY(lines.at(17).contains('.'));
    QVERIFY(w.close());
}

// The harmonic graphs open on the fixed axis 0..maximum whatever the scale
// setting; the first data drawn apply the setting (automatic here). A fixed
// setting whose maximum is 0 keeps the axis automatic: 0..0 shows nothing.
void TestB787Window::harmonicGraphAxes()
{
    FakeClock clock;
    ScriptedDialogs dlg;
    threePhaseSimulated();
    gGraphSettings.YScale[0] = 0;
    gGraphSettings.YMaximum[0] = 50;
    SampleFolder lib;
    const TablesOpened wOpened(B787(), lib.path(), 1);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    w.show();
    auto* graph = w.findChild<PlotView*>("pegoSpectrum(0)");
    QVERIFY(graph->isFixedScale(PlotView::ValueAxis::Left));
    w.cmdUpdateMeas_Click();
    QVERIFY(!graph->isFixedScale(PlotView::ValueAxis::Left));
    gGraphSettings.YScale[0] = 2;
    w.cmdUpdateMeas_Click();
    QVERIFY(graph->isFixedScale(PlotView::ValueAxis::Left));
    gGraphSettings.YMaximum[0] = 0;
    w.cmdUpdateMeas_Click();
    QVERIFY(!graph->isFixedScale(PlotView::ValueAxis::Left));
    QVERIFY(w.close());
}

QTEST_MAIN(TestB787Window)
#include "tst_b787window.moc"

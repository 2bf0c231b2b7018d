// The MIL-STD-704 test-table window on the shipped sample library: a run,
// the acquisition at every frequency of a variable-frequency group and the
// report read back through its XML, bookmark family by bookmark family; the
// EUT category by revision and mode; and the engine's guards as this window
// shows them (refused start, data files replaced only when whole, bounded
// captures, short harmonic replies, step edits never lost unasked).
#include "support/DocxReader.h"
#include <compliance/tables/TableSettings.h>
#include "transients/ListFixture.h"
#include "compliance/tables/TableTestHelpers.h"
#include <compliance/tables/MeasData.h>
#include <compliance/tables/TableReport.h>
#include <compliance/tables/frmTestTables.h>
#include <compliance/tables/profiles/Ms704Profile.h>
#include <core/SourceState.h>
#include <platform/Paths.h>
#include <support/FakeClock.h>
#include <support/ScriptedDialogs.h>
#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <platform/IniFile.h>

using namespace tables;

namespace {

constexpr int Sac = 0, Tac = 1, Svf = 2, Tvf = 3, Sxf = 4, Hdc = 6;

// A program folder holding the shipped MIL-STD-704 sample library and limits.
struct SampleFolder {
    QTemporaryDir dir;
    SampleFolder()
    {
        const QDir res(qEnvironmentVariable("TORVIMO_RESOURCES"));
        QDirIterator it(res.filePath("MS704_RevF"), QDir::Files);
        QDir().mkpath(dir.filePath("MS704_RevF"));
        while (it.hasNext()) {
            const QString f = it.next();
            QFile::copy(f, dir.filePath("MS704_RevF/" + QFileInfo(f).fileName()));
        }
        QFile::copy(res.filePath("MS704_Distortion_Limits.ini"), dir.filePath("MS704_Distortion_Limits.ini"));
        QDir().mkpath(dir.filePath("Reports"));
        QDir().mkpath(dir.filePath("out"));
    }
    QString path() const { return dir.path(); }
    QString data(const QString& tag) const { return dir.filePath("Reports/MeasData_MS704_" + tag + ".txt"); }
};

void prepareSource(bool three)
{
    gOutputMode = OutputMode::Ac;
    gThreePhase = three ? PhaseMode::Three : PhaseMode::Single;
    gVoltRange = VoltRange::Low;
    gFrequency = 400;
    gOutputOn = RelayState::Closed;
    gOptions[Option::Advanced] = true;
    gReportFormat = ReportFormat::WordProcessor;
    gFileNamePrompt = ReportNaming::Automatic;
    gAcVoltLimitLow = 150;
    gAcVoltLimitHigh = 300;
    gDcVoltLimitLow = 80;
    gDcVoltLimitHigh = 400;
    gFreqMin = 45;
    gFreqMax = 1200;
    gWaveAcqPeriod = 10.4f;
    for (auto& p : gPhaseSettings) {
        p.ACVolt = 115;
        p.DCVolt = 28;
        p.CurrLimit = 10;
    }
}

// The emulated source at 400 Hz, output on, 115 V and 5 A on every phase,
// its arrays in ASCII as the program set them at start.
void prepareEmulatedLoad(ListFixture& fx, bool three)
{
    prepareSource(three);
    gAsciiMeasMode = true;
    fx.src->withState([](EmulatedSource::State& s) {
        s.arrayMode = QStringLiteral("ASC");
        s.out.frequency = 400;
        s.out.outputOn = true;
        for (auto& p : s.out.phases) {
            p.acVolt = 115;
            p.current = 5;
        }
    });
}

template <typename T>
T* child(QWidget& w, const QString& name)
{
    T* c = w.findChild<T*>(name);
    if (!c)
        qWarning() << "no" << name;
    return c;
}

// The window on the sample library with the simulated source.
struct SampleWindow {
    FakeClock clock;
    ScriptedDialogs dlg;
    SampleFolder lib;
    // As the menu item opens it; closed through the close path at the end.
    std::optional<TablesOpened> opened;
    QPointer<frmTestTables> w;
    SampleWindow(bool three, int storedRevision)
    {
        prepareSource(three);
        gReportFolder = lib.dir.filePath("out");
        opened.emplace(Ms704(), lib.path(), storedRevision);
        w = opened->get();
        if (!w)
            qFatal("the menu's opener did not open the MIL-STD-704 tables");
        w->Form_Activate();
    }
    // Closed as its close box closes it. An edit left unsaved brings the
    // save question, answered No here: an answer a test lined up and did not
    // use would else save and keep the window open (as it stays for the
    // operator), and the next test would get this window again.
    ~SampleWindow()
    {
        dlg.answers.clear();
        opened.reset();
        if (w)
            QTest::qFail("the window stayed open after its close", __FILE__, __LINE__);
    }
};

}  // namespace

class TestMs704Window : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        ResetSourceStateForTests();
        tables::ResetTableSettingsForTests();
        gAppTitle = "Torvimo";
        gDecimalChar = '.';
        gInterfaceType = LinkKind::None;
    }

    void sampleLibraryRunSweepAndReport();
    void phasesReportedOnAThreePhaseSource_data();
    void phasesReportedOnAThreePhaseSource();
    void missingPowerFactorIsNotAvailable();
    void eutCategoryByRevisionAndMode();
    void refusedStartMeasuresNothing();
    void dataFileReplacedOnlyWhenWhole();
    void capturesStayBounded();
    void shortHarmonicReplyIsNotMeasured();
    void stepEditsAreNotLostUnasked();
    void libraryFilesOnTheWindow();
    void testRowWithoutSequence();
    void stopOutsideARunRestoresTheSteadyState();
    void testFileNamedBeforeARun();
    void fileReadShowsPresentFrequency();
    void frequencyKeepsTwoDecimals();
    void presentSettingsTexts();
    void presentSettingsFrame_data();
    void presentSettingsFrame();
    void placesTheTemplateLacksAskedOneByOne();
    void selectionTextsAndModeWarnings();
    void loadActivateAndCloseOnTheSource();
};

// TVF on a three-phase simulated source at revision F: a run of the
// sample's frequency steps, the acquisition at all twelve frequencies, and
// the report read back: every fixed bookmark, the test table, the sequence
// with its phase-angle columns, the four frequency blocks each from its own
// file and frequency, the graphs and the harmonic tables.
void TestMs704Window::sampleLibraryRunSweepAndReport()
{
    SampleWindow sw(true, 5);
    frmTestTables& w = *sw.w;
    ScriptedDialogs& dlg = sw.dlg;
    const SampleFolder& lib = sw.lib;
    QCOMPARE(w.revision().listIndex(), 5);
    // The run triggers at the beginning of each sublist unless told otherwise.
    QVERIFY(child<QRadioButton>(w, "optTrigOut")->isChecked());
    QCOMPARE(child<QRadioButton>(w, "optTrigOut")->text(), QString("Trig BOT"));
    QCOMPARE(child<QRadioButton>(w, "optFuncStrobe")->text(), QString("Trig List"));
    QCOMPARE(w.GetSelectedGroupIndex(), Tac);  // three-phase at 400 Hz
    child<QRadioButton>(w, "optTestTable(3)")->setChecked(true);
    w.optTestTable_Click(Tvf);
    QCOMPARE(child<QLabel>(w, "lblTestGroup")->text(), QString("MS704F, TVF"));
    QVERIFY(child<QComboBox>(w, "cmbTestFrequency")->isEnabled());
    w.grdTestNumbers_Click(2);
    QCOMPARE(w.sequence().grid().findColumn("PhsB").has_value(), true);
    child<QPlainTextEdit>(w, "txtObservations")->setPlainText("sample run");

    w.cmdStart_Click();
    QCOMPARE(w.statusBar()->currentMessage(), QString("Test Completed."));
    QCOMPARE(w.reportRecord().TestResult, QString("Test completed"));

    // Each of the twelve entries is named as it is measured, after five
    // seconds without a link (and the second the entry's frequency settles).
    QStringList measuring;
    QList<quint64> at;
    const auto watch = connect(w.statusBar(), &QStatusBar::messageChanged, &w, [&](const QString& t) {
        if (t.startsWith("Measuring EUT")) {
            measuring << t;
            at << sw.clock.ms;
        }
    });
    w.cmdAutoAcquire_Click();
    disconnect(watch);
    QCOMPARE(measuring.size(), 12);
    QCOMPARE(measuring.first(), QString("Measuring EUT Performance Data at 360_Hz, please wait..."));
    QCOMPARE(measuring.last(), QString("Measuring EUT Performance Data at 800_Hz, please wait..."));
    for (int i = 1; i < at.size(); ++i)
        QVERIFY2(at[i] - at[i - 1] >= 6000 && at[i] - at[i - 1] < 7000, qPrintable(QString::number(at[i] - at[i - 1])));
    QCOMPARE(w.statusBar()->currentMessage(), QString("Data acquisition completed."));
    QCOMPARE(child<QComboBox>(w, "cmbTestFrequency")->currentIndex(), 2);
    QCOMPARE(double(gFrequency), 400.0);  // the output is back at its frequency
    // One data file per frequency: scalars, waveforms and the current
    // spectrum of orders 0..50 (no voltage spectrum), at the frequency it names.
    for (const char* tag : {"360_Hz", "600_Hz", "800_Hz"}) {
        const MeasDataRead read = ReadMeasDataFile(lib.data(tag), MeasDataLayoutOf(Ms704Profile()), MeasBlocks::All);
        QVERIFY2(read.ok() && read.scalars && read.waveform && read.spectrum, tag);
        QCOMPARE(read.record.currentSpectrum[2].size(), 51);
        QVERIFY(read.record.currentSpectrum[2].at(1) > 0.0f);
        QCOMPARE(read.record.totals[0], QString(tag).replace("_Hz", ".0 Hz"));
    }
    // 805, 815 and 825 VA: 0.82 % unbalance, within its limit; lagging (the
    // simulated angle is 30 degrees) at 0.700 against revision F's 0.85.
    QCOMPARE(child<QLabel>(w, "txtVATotal")->text(), QString("2445.0"));
    QCOMPARE(child<QLabel>(w, "txtPowerLev(3)")->text(), QString("0.82 %"));
    QCOMPARE(child<QLabel>(w, "txtPFLeadLimit")->text(), QString("1.00"));
    QCOMPARE(child<QLabel>(w, "txtPFLagLimit")->text(), QString("0.85"));
    QCOMPARE(child<QLabel>(w, "txtPFResult")->text(), QString("Fail"));
    // The harmonic grids: five columns, a limit as it stands (no revised
    // limit, no voltage spectrum), one row per order 1..50.
    for (int p = 0; p < 3; ++p) {
        auto* grid = child<QTableWidget>(w, QString("grdSpectrum(%1)").arg(p));
        QVERIFY(grid);
        QCOMPARE(grid->columnCount(), 5);
        QCOMPARE(grid->rowCount(), 50);
        QStringList headers;
        for (int c = 0; c < grid->columnCount(); ++c)
            headers << grid->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"Freq (Hz)", "Curr (A)", "% Fund", "Limit", "P/F"}));
        // The sweep's last acquisition, 800 Hz, stays shown (the list is
        // back on 400 Hz), from order 1 to 50.
        QCOMPARE(grid->item(0, 0)->text(), QString("800.0"));
        QCOMPARE(grid->item(49, 0)->text(), QString("40000.0"));
    }
    ShootTableWindow(w, 2, 0, "ms704_parameters");
    ShootTableWindow(w, 2, 1, "ms704_waveforms");
    ShootTableWindow(w, 2, 3, "ms704_spectrum");
    ShootTableWindow(w, 1, -1, "ms704_sequence");
    ShootTableWindow(w, 0, -1, "ms704_table");

    w.mnuFPrint_Click();
    QVERIFY2(!w.lastReport().isEmpty(), qPrintable(dlg.messages().join(" | ")));
    QVERIFY(QFileInfo(w.lastReport()).fileName().startsWith("MS704_TVF-"));
    const QMap<QString, BookmarkContent> m = BookmarkContents(w.lastReport());
    auto text = [&](const QString& b) { return m.value(b).text; };
    // Fixed bookmarks.
    QCOMPARE(text("Bk102"), QString("Mil-Std 704 Test Report"));
    QCOMPARE(text("Bk107"), QString("Test completed"));
    QCOMPARE(text("Bk104"), QString("AC Frequency and Voltage test"));
    QCOMPARE(text("Bk105"), QString("115.0 V AC"));
    QCOMPARE(text("Bk106"), QString("400.0 Hz"));
    QCOMPARE(text("Bk114"), QString("Three phase mode"));
    QCOMPARE(text("Bk504"), QString("Rev F, TVF"));
    QCOMPARE(text("Bk511"), QString("MS704_RevF"));
    QVERIFY(text("Bk512").contains("variable frequency steps"));
    QCOMPARE(text("Bk513"), QString("MS704F_TVF_Frequencies.ini"));
    QCOMPARE(text("Bk108"), QString(" "));
    QCOMPARE(text("Bk510"), QString("sample run"));
    QVERIFY(!m.contains("bkInput"));
    // The test table and the sequence: PhsB and PhsC at their own columns,
    // the comment (second-last) at its own.
    QCOMPARE(text("Ts0101"), QString("1.1"));
    QCOMPARE(text("Ts0203"), w.testTable().table().grid.cell(2, 3));
    QCOMPARE(TestTableBookmark(Ms704Profile(), 100, 1), QString("Ts10001"));
    const CellGrid& g = w.sequence().grid();
    const int n = g.columnCount();
    QCOMPARE(text("S0101"), g.cell(1, 1));
    QCOMPARE(text("S0112"), g.cell(1, 12));
    QCOMPARE(text(QString("S01%1").arg(*g.findColumn("PhsB"), 2, 10, QChar('0'))), g.cell(1, *g.findColumn("PhsB")));
    QCOMPARE(text(QString("S01%1").arg(n - 1, 2, 10, QChar('0'))), g.cell(1, n - 1));
    // Four frequency blocks, each from its own file: the frequency the
    // output ran at (a plain number), the verdicts of that measurement.
    const QList<QPair<int, QString>> blocks{{4, "800"}, {3, "600"}, {2, "400"}, {1, "360"}};
    for (const auto& b : blocks) {
        const QString k = QString("Bk%1m").arg(b.first);
        QCOMPARE(text(k + "10"), b.second);
        for (int p = 0; p < 3; ++p)
            QCOMPARE(text(k + "2" + QString::number(p)), QString("115.00"));
        QCOMPARE(text(k + "50"), QString("2445.0"));
        QCOMPARE(text(k + "52"), QString("0.82 %"));
        QCOMPARE(text(k + "100"), QString("1.00"));
        QCOMPARE(text(k + "101"), QString("0.85"));
        QCOMPARE(text(k + "102"), QString("Fail"));
        QCOMPARE(text(k + "90"), w.limits().ithdText);
        QVERIFY(!text(k + "92").isEmpty());
    }
    // Graphs of the three phases and the harmonic tables from column 1.
    for (int p = 0; p < 3; ++p) {
        QCOMPARE(m.value(QString("Gbkvi%1").arg(p)).pictures, 1);
        QCOMPARE(m.value(QString("Gbkch%1").arg(p)).pictures, 1);
        // The tables of the data on display (the last frequency measured).
        QCOMPARE(text(QString("Bk4h11p%1").arg(p)) + " Hz", w.readings().data.totals[0]);
        QVERIFY(!text(QString("Bk4h12p%1").arg(p)).isEmpty());
    }
}

// On a three-phase source only TAC and TVF report phases B and C; the
// single-phase and DC groups report phase A alone (block, graphs, harmonic
// table), so their templates are filled without a missing place or a
// question. Total power and power-factor verdict still judge every phase,
// as the window did: revision A, category C lags at 0.50 for the 2445 VA
// of three phases (0.49 for phase A's 805 VA alone).
void TestMs704Window::phasesReportedOnAThreePhaseSource_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("revision");
    QTest::addColumn<bool>("dc");
    QTest::addColumn<int>("phases");
    QTest::addColumn<QString>("lag");
    QTest::addColumn<QString>("verdict");
    // The simulated load lags (30 degrees) at 0.700.
    QTest::newRow("SAC, revision A, category C") << Sac << 0 << false << 1 << "0.50" << "Pass";
    QTest::newRow("SVF") << Svf << 5 << false << 1 << "0.00" << "Pass";
    QTest::newRow("SXF") << Sxf << 5 << false << 1 << "0.00" << "Pass";
    QTest::newRow("HDC, three outputs") << Hdc << 5 << true << 1 << "n/a" << "n/a";
    QTest::newRow("TAC") << Tac << 5 << false << 3 << "0.85" << "Fail";
}

void TestMs704Window::phasesReportedOnAThreePhaseSource()
{
    QFETCH(int, group);
    QFETCH(int, revision);
    QFETCH(bool, dc);
    QFETCH(int, phases);
    QFETCH(QString, lag);
    QFETCH(QString, verdict);
    SampleWindow sw(true, revision);
    frmTestTables& w = *sw.w;
    if (dc) {
        gOutputMode = OutputMode::Dc;
        w.Form_Activate();
    }
    child<QRadioButton>(w, QString("optTestTable(%1)").arg(group))->setChecked(true);
    w.optTestTable_Click(group);
    QCOMPARE(w.GetSelectedGroupIndex(), group);
    if (revision == 0)
        child<QRadioButton>(w, "optEUTCategory(2)")->setChecked(true);
    w.cmdUpdateMeas_Click();
    QCOMPARE(child<QLabel>(w, "txtPFLagLimit")->text(), lag);
    sw.dlg.shown.clear();
    w.mnuFPrint_Click();
    // No box for a complete report: no missing place, no question. SVF
    // writes every block of its plan: those of the frequencies not measured
    // read "not measured", whatever data files lie in the folder.
    QCOMPARE(sw.dlg.shown.size(), 0);
    if (group == Svf)
        QCOMPARE(BookmarkContents(w.lastReport()).value("Bk4m20").text, QString("not measured"));
    QCOMPARE(w.statusBar()->currentMessage(), QString("Ready..."));
    QVERIFY(QFileInfo(w.lastReport()).fileName().startsWith("MS704_" + Ms704Profile().groupCode(group) + "-"));
    QVERIFY(w.lastReport().endsWith(".docx"));
    const QMap<QString, BookmarkContent> m = BookmarkContents(w.lastReport());
    auto text = [&](const QString& b) { return m.value(b).text; };
    QCOMPARE(text("Bk114"), dc ? QString("Three outputs") : QString("Three phase mode"));
    const QString k = dc ? "Bk0m" : "Bk2m";
    for (int p = 0; p < 3; ++p) {
        QCOMPARE(m.contains(k + "2" + QString::number(p)), p < phases);
        QCOMPARE(m.value(QString("Gbkvi%1").arg(p)).pictures, p < phases ? 1 : 0);
        QCOMPARE(m.value(QString("Gbkch%1").arg(p)).pictures, p < phases && !dc ? 1 : 0);
        QCOMPARE(!text(QString("Bk4h12p%1").arg(p)).isEmpty(), p < phases && !dc);
    }
    QCOMPARE(text(k + "20"), child<QLabel>(w, "txtVoltRMS(0)")->text());
    QCOMPARE(text(k + "50"), child<QLabel>(w, "txtVATotal")->text());
    QCOMPARE(text(k + "101"), lag);
    QCOMPARE(text(k + "102"), verdict);
    QCOMPARE(child<QLabel>(w, "txtPFResult")->text(), verdict);
}

// A power factor the source does not give reads "n/a" on screen, in the
// data file and in the report, and its verdict is "not measured" there,
// never a pass or a fail of 0.
void TestMs704Window::missingPowerFactorIsNotAvailable()
{
    ListFixture fx;
    prepareEmulatedLoad(fx, true);
    fx.src->overrideReply("fetc:pow:ac:pfac?", "");
    SampleFolder lib;
    gReportFolder = lib.dir.filePath("out");
    const TablesOpened wOpened(Ms704(), lib.path(), 5);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    w.show();
    w.Form_Activate();
    QCOMPARE(w.GetSelectedGroupIndex(), Tac);
    w.cmdUpdateMeas_Click();
    for (int p = 0; p < 3; ++p)
        QCOMPARE(child<QLabel>(w, QString("txtPowerFactor(%1)").arg(p))->text(), QString("n/a"));
    QVERIFY(child<QLabel>(w, "txtVoltRMS(0)")->text() != QString("n/a"));
    // The emulated load is small (1.8 VA): both limits are 0.00, which a
    // power factor read as 0 would have passed.
    QCOMPARE(child<QLabel>(w, "txtPFLeadLimit")->text(), QString("0.00"));
    QCOMPARE(child<QLabel>(w, "txtPFLagLimit")->text(), QString("0.00"));
    QCOMPARE(child<QLabel>(w, "txtPFResult")->text(), QString("n/a"));
    // No angle asked for a power factor that cannot be judged.
    QVERIFY(fx.log().filter("harm:phas?").isEmpty());
    const MeasDataRead read =
        ReadMeasDataFile(lib.data("400_Hz"), MeasDataLayoutOf(Ms704Profile()), MeasBlocks::Scalars);
    QVERIFY2(read.ok(), qPrintable(read.error));
    for (int p = 0; p < 3; ++p)
        QCOMPARE(read.record.phaseScalars[size_t(p)][4], QString("n/a"));
    w.mnuFPrint_Click();
    QVERIFY(!w.lastReport().isEmpty());
    const QMap<QString, BookmarkContent> m = BookmarkContents(w.lastReport());
    for (int p = 0; p < 3; ++p)
        QCOMPARE(m.value(QString("Bk2m7%1").arg(p)).text, QString("n/a"));
    QCOMPARE(m.value("Bk2m102").text, QString("n/a"));
}

// The EUT category shows in AC at revision A only, and its choice reaches
// the lagging limit of a measurement.
void TestMs704Window::eutCategoryByRevisionAndMode()
{
    SampleWindow sw(false, 0);
    frmTestTables& w = *sw.w;
    gOptions[Option::Advanced] = false;
    auto* frame = child<QGroupBox>(w, "fraEUTCategory");
    w.findChild<QTabWidget*>("tabLoadMeas")->setCurrentIndex(0);
    QVERIFY(!frame->isHidden());
    // 805 VA on phase A: category A lags at 0.75 ...
    w.cmdUpdateMeas_Click();
    QCOMPARE(child<QLabel>(w, "txtPFLagLimit")->text(), QString("0.75"));
    QCOMPARE(child<QLabel>(w, "txtPFLeadLimit")->text(), QString("0.95"));
    // ... category C at ln(805) / 13.64.
    child<QRadioButton>(w, "optEUTCategory(2)")->setChecked(true);
    w.cmdUpdateMeas_Click();
    QCOMPARE(child<QLabel>(w, "txtPFLagLimit")->text(), QString("0.49"));
    child<QComboBox>(w, "cmbAirFrame")->setCurrentIndex(5);
    w.cmbAirFrame_Click(5);
    QVERIFY(frame->isHidden());
    w.cmbAirFrame_Click(0);
    QVERIFY(!frame->isHidden());
    gOutputMode = OutputMode::Dc;
    w.Form_Activate();
    QVERIFY(frame->isHidden());
    QCOMPARE(w.GetSelectedGroupIndex(), Hdc);
}

// A start refused for want of a sequence measures nothing, writes no data
// file and does not call itself completed.
void TestMs704Window::refusedStartMeasuresNothing()
{
    SampleWindow sw(false, 5);
    frmTestTables& w = *sw.w;
    w.grdTestNumbers_Click(3);  // the row without a sequence file
    child<QCheckBox>(w, "chkAutoAcquire")->setChecked(true);
    w.cmdStart_Click();
    QVERIFY(w.statusBar()->currentMessage() != QString("Test Completed."));
    QVERIFY(!QFile::exists(sw.lib.data("400_Hz")));
    QVERIFY(child<QPushButton>(w, "cmdStart")->isEnabled());
}

// A data file is replaced only by a whole new one: where it cannot be
// written, the old stays, the operator is told, and the report does not
// take the entry as measured.
void TestMs704Window::dataFileReplacedOnlyWhenWhole()
{
    SampleWindow sw(false, 5);
    QVERIFY(QDir().mkpath(sw.lib.data("400_Hz")));  // a folder where the file should go
    sw.w->cmdUpdateMeas_Click();
    QCOMPARE(sw.dlg.messages().size(), 1);
    // The error's own text, then the module line.
    QVERIFY2(sw.dlg.messages().first().endsWith("\r\nError occurred in module AcquireMeasData."),
             qPrintable(sw.dlg.messages().first()));
    QVERIFY(!sw.dlg.messages().first().startsWith("\r\n"));
    QVERIFY(QFileInfo(sw.lib.data("400_Hz")).isDir());
}

// A frequency far below the sample interval's reach asks for more samples
// than a record holds: the capture stays within the record.
void TestMs704Window::capturesStayBounded()
{
    SampleWindow sw(false, 5);
    frmTestTables& w = *sw.w;
    gFrequency = 2;  // 2 Hz at 10.4 us: 188 blocks of 256 samples
    w.cmdUpdateMeas_Click();
    QVERIFY(w.readings().samplesPerChannel >= 256);
    QVERIFY(w.readings().samplesPerChannel <= 4096);
    QVERIFY(w.readings().data.waveform[0].size() <= 8192);
    gFrequency = 0;  // no frequency: no division by zero, one block
    w.cmdUpdateMeas_Click();
    QCOMPARE(w.readings().samplesPerChannel, 256);
}

// On the emulated source, a harmonic reply shorter than the spectrum leaves
// the orders it did not carry "not measured" in this window's grid.
void TestMs704Window::shortHarmonicReplyIsNotMeasured()
{
    ListFixture fx;
    prepareEmulatedLoad(fx, false);
    fx.src->withState([](EmulatedSource::State& s) { s.harmonics.valueCount = 3; });
    SampleFolder lib;
    const TablesOpened wOpened(Ms704(), lib.path(), 5);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    w.show();
    w.Form_Activate();
    w.cmdUpdateMeas_Click();
    QCOMPARE(w.readings().current(0).measuredOrders, 2);
    auto* grid = child<QTableWidget>(w, "grdSpectrum(0)");
    QVERIFY(grid);
    QCOMPARE(grid->columnCount() >= 5, true);
    QCOMPARE(grid->item(2, 1)->text(), QString("n/a"));  // order 3
    QVERIFY(grid->item(1, 1)->text() != QString("n/a"));
    QVERIFY(QFile::exists(lib.data("400_Hz")));
}

// An edited step grid is not thrown away by a row click, a revision or a
// group change without the question; "Yes" keeps the window on the edits
// when the save is cancelled.
void TestMs704Window::stepEditsAreNotLostUnasked()
{
    SampleWindow sw(true, 5);
    frmTestTables& w = *sw.w;
    ScriptedDialogs& dlg = sw.dlg;
    w.grdTestNumbers_Click(1);
    const QString before = w.sequence().grid().cell(1, 3);
    auto* steps = child<QTableWidget>(w, "grdSettings");
    steps->item(0, 2)->setText("99.0");
    QVERIFY(w.sequence().modified());
    dlg.answers.push_back(true);    // save them?
    dlg.files.push_back(std::nullopt);  // ... but the Save As dialog is cancelled
    w.grdTestNumbers_Click(2);
    QCOMPARE(dlg.shown.first().kind, QString("question"));
    QCOMPARE(dlg.shown.first().text, kSaveChangesQuestion);
    QCOMPARE(dlg.shown.last().kind, QString("save"));
    QCOMPARE(w.sequence().grid().cell(1, 3), QString("99.0"));
    dlg.answers.push_back(false);  // No: the edits go
    w.grdTestNumbers_Click(2);
    QVERIFY(w.sequence().grid().cell(1, 3) != QString("99.0"));
    QVERIFY(!before.isEmpty());
}

// The library's files as the window shows them and the File menu takes
// them: the test table's columns 1 and 2 centred; the sequence's column 0
// heading the corner cell, its width the row numbers'; Save As presets no
// name until Save (of steps with no file) or Open points the dialog at the
// revision's folder; a name that holds ".ini" is taken as it is.
void TestMs704Window::libraryFilesOnTheWindow()
{
    SampleWindow sw(true, 5);
    frmTestTables& w = *sw.w;
    ScriptedDialogs& dlg = sw.dlg;
    auto* table = child<QTableWidget>(w, "grdTestNumbers");
    QCOMPARE(table->item(0, 0)->textAlignment(), int(Qt::AlignCenter));
    QCOMPARE(table->item(0, 1)->textAlignment(), int(Qt::AlignCenter));

    w.grdTestNumbers_Click(1);
    auto* steps = child<QTableWidget>(w, "grdSettings");
    QCOMPARE(steps->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)->text(), QString("Step"));
    QVERIFY(steps->verticalHeader()->width() >= int(0.06 * (steps->width() - 30)));

    const QString folder = QDir(sw.lib.path()).filePath("MS704_RevF");
    dlg.shown.clear();
    dlg.files = {std::nullopt, std::nullopt};
    w.mnuFSAs_Click();  // nothing preset
    w.mnuFSave_Click();  // no file yet: the revision's folder, then Save As
    QCOMPARE(dlg.shown.size(), 2);
    QCOMPARE(dlg.shown[0].file.title, QString("Save Test File As..."));
    QCOMPARE(dlg.shown[0].file.fileName, QString());
    QCOMPARE(dlg.shown[1].file.title, QString("Save Test File As..."));
    QCOMPARE(QDir::cleanPath(dlg.shown[1].file.fileName), QDir::cleanPath(folder + "/*.ini"));

    const QString saved = sw.lib.dir.filePath("out/steps.ini");
    dlg.files = {saved};
    QVERIFY(SavedAs(w));
    QCOMPARE(w.statusBar()->currentMessage(), QString("Test sequence file saved as steps.ini"));

    const QString kept = sw.lib.dir.filePath("out/steps.ini.old");
    QVERIFY(QFile::copy(saved, kept));
    dlg.files = {kept};
    w.mnuFOpen_Click();
    QCOMPARE(w.sequence().fileName(), kept);
}

// A test row that names no sequence file leaves one empty step column
// headed "A" and says so in the description box, which Save then writes.
void TestMs704Window::testRowWithoutSequence()
{
    SampleWindow sw(true, 5);
    frmTestTables& w = *sw.w;
    {
        QFile f(sw.lib.dir.filePath("MS704_RevF/MS704_Structure_Tbl_TAC.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Dimensions]\r\nNoRows=2\r\nNoCols=4\r\nDescription=Two\r\n[GridData]\r\nHeader0=No.\r\n"
                "Header1=Section\r\nHeader2=Test\r\nHeader3=Title\r\nHeader4=Sequence File\r\n"
                "[RowData1]\r\nSection=1.1\r\nTest=.1\r\nTitle=Normal\r\nSequence File=MS704F_TAC_Normal\r\n"
                "[RowData2]\r\nSection=1.2\r\nTest=.2\r\nTitle=Nothing to run\r\n");
    }
    w.optTestTable_Click(Sac);
    w.optTestTable_Click(Tac);
    w.grdTestNumbers_Click(1);
    w.grdTestNumbers_Click(2);
    auto* steps = child<QTableWidget>(w, "grdSettings");
    QCOMPARE(steps->columnCount(), 1);
    QCOMPARE(steps->rowCount(), 1);
    QCOMPARE(steps->horizontalHeaderItem(0)->text(), QString("A"));
    const QString cleared = "No test sequence file selected, test settings cleared.";
    QCOMPARE(child<QLineEdit>(w, "txtTestFileHeader")->text(), cleared);
    QCOMPARE(w.statusBar()->currentMessage(),
             QString("No test sequence file available for this entry, test settings cleared."));
    QVERIFY(!w.sequence().modified());
    // The report names no sequence that the grid no longer holds.
    QVERIFY(w.sequence().rowSequencePath().isEmpty());
    const QString saved = sw.lib.dir.filePath("out/none.ini");
    sw.dlg.files = {saved};
    QVERIFY(SavedAs(w));
    QCOMPARE(IniSnapshot(saved).string("Dimensions", "Description", QString()), cleared);
}

// Run > Stop with no run going stops the source's lists, reads its errors
// and, with "Revert to Steady State on Abort" ticked (as the window opens),
// programs the present steady state again.
void TestMs704Window::stopOutsideARunRestoresTheSteadyState()
{
    ListFixture fx;
    prepareEmulatedLoad(fx, true);
    gPhaseSettings[1].ACVolt = 116;
    SampleFolder lib;
    const TablesOpened w(Ms704(), lib.path(), 5);
    QVERIFY(w);
    w->Form_Activate();
    QVERIFY(child<QCheckBox>(*w, "chkReturnSteady")->isChecked());
    fx.clearLog();
    fx.dlg->shown.clear();
    w->cmdAbort_Click();
    QCOMPARE(fx.log(), (QStringList{"abort", "syst:err? ",
                                    "inst:coup none;:inst:nsel 1;:volt:mode fix;:volt:ac 115.0;:func sin",
                                    "inst:nsel 2;:volt:mode fix;:volt:ac 116.0;:func sin",
                                    "inst:nsel 3;:volt:mode fix;:volt:ac 115.0;:func sin",
                                    "freq:mode fix;:freq 400.00"}));
    QVERIFY(fx.dlg->shown.isEmpty());
}

// A window opened afresh (closed and opened again) names its test file in
// the report before any run: the first test row's sequence, by its whole
// path, and its name alone beside it.
void TestMs704Window::testFileNamedBeforeARun()
{
    SampleWindow sw(true, 5);
    frmTestTables& w = *sw.w;
    const QString path = w.sequence().rowSequencePath();
    QVERIFY(!path.isEmpty());
    QCOMPARE(w.reportRecord().TestFileName, path);
    w.cmdUpdateMeas_Click();
    sw.dlg.shown.clear();
    w.mnuFPrint_Click();
    QVERIFY(!w.lastReport().isEmpty());
    const QMap<QString, BookmarkContent> m = BookmarkContents(w.lastReport());
    QCOMPARE(m.value("Bk103").text, path);
    QCOMPARE(m.value("Bk513").text, QFileInfo(path).fileName());
}

// Reading a data file back shows the present programmed frequency as plain
// number text in the measured-frequency box, not the stored text; the
// other boxes take the stored texts.
void TestMs704Window::fileReadShowsPresentFrequency()
{
    SampleWindow sw(false, 5);
    frmTestTables& w = *sw.w;
    w.cmdUpdateMeas_Click();
    auto* freq = child<QLabel>(w, "txtFreqMeas");
    const QString va = child<QLabel>(w, "txtVATotal")->text();
    QFile f(sw.lib.data("400_Hz"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    const int line2 = int(text.indexOf("\r\n")) + 2;
    QVERIFY(text.mid(line2).startsWith("\"" + freq->text().toLatin1() + "\""));
    text.replace(line2, freq->text().size() + 2, "\"799.9 Hz\"");
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    freq->clear();
    sw.dlg.shown.clear();
    w.cmdFileRead_Click();
    QVERIFY2(sw.dlg.messages().isEmpty(), qPrintable(sw.dlg.messages().join(" | ")));
    QCOMPARE(freq->text(), QString("400"));
    QCOMPARE(child<QLabel>(w, "txtVATotal")->text(), va);
    // The frequency's own digits, in the workstation's notation.
    gFrequency = 400.1f;
    w.cmdFileRead_Click();
    QCOMPARE(freq->text(), QString("400.1"));
    gDecimalChar = ',';
    gFrequency = 402.5f;
    w.cmdFileRead_Click();
    QCOMPARE(freq->text(), QString("402,5"));
}

// The frequency cells keep two decimals: what the grid shows is what the
// run sends and what Save writes; the voltages and slews take the file
// formats (one decimal; three in the file for a slew).
void TestMs704Window::frequencyKeepsTwoDecimals()
{
    SampleWindow sw(false, 5);
    frmTestTables& w = *sw.w;
    const QString path = sw.lib.dir.filePath("fine.ini");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Dimensions]\r\nNoRows=1\r\nNoCols=5\r\nDescription=Fine\r\n[GridData]\r\n"
                "Header1=Freq\r\nHeader2=Freq_Slew\r\nHeader3=Volt_A\r\nHeader4=Dwell\r\nHeader5=Description\r\n"
                "[RowData1]\r\nFreq=400.25\r\nFreq_Slew=0.0005\r\nVolt_A=115.26\r\nDwell=1\r\nDescription=fine\r\n");
    }
    sw.dlg.files.push_back(path);
    w.mnuFOpen_Click();
    auto* steps = child<QTableWidget>(w, "grdSettings");
    QCOMPARE(steps->item(0, 0)->text(), QString("400.25"));
    QCOMPARE(steps->item(0, 1)->text(), QString("0.0005"));
    QCOMPARE(steps->item(0, 2)->text(), QString("115.3"));
    const QString out = sw.lib.dir.filePath("saved.ini");
    sw.dlg.files.push_back(out);
    w.mnuFSAs_Click();
    QCOMPARE(GetPrivateProfileString("RowData1", "Freq", "", out), QString("400.25"));
    QCOMPARE(GetPrivateProfileString("RowData1", "Volt_A", "", out), QString("115.3"));
    QCOMPARE(GetPrivateProfileString("RowData1", "Freq_Slew", "", out), QString("0.0005"));
}

// The present-settings frame's own texts.
void TestMs704Window::presentSettingsTexts()
{
    SampleWindow sw(false, 5);
    auto* frame = child<QGroupBox>(*sw.w, "fraSteadyState");
    QVERIFY(frame);
    QCOMPARE(frame->title(), QString("Present Power Source Output Settings:"));
    QCOMPARE(frame->toolTip(), QString("Source output settings (display only)"));
    QStringList labels;
    for (QLabel* l : frame->findChildren<QLabel*>())
        labels << l->text();
    QVERIFY2(labels.contains("Current Limit (A):"), qPrintable(labels.join(" | ")));
    QVERIFY(!labels.contains("Current (A):"));
}

// The present-settings frame by output and phase mode, in the workstation's
// notation: phases not in use read "n/a" and hide their waveform lists; in
// DC no angle and no list. A phase whose waveform is the catalogue's next
// name (its index one past the list) finds the list topped up and the
// waveform shown, not an error box.
void TestMs704Window::presentSettingsFrame_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("three");
    QTest::addColumn<QChar>("decimal");
    QTest::addColumn<QStringList>("texts");  // mode, freq, then per phase volts, current, angle
    QTest::addColumn<QList<bool>>("lists");  // waveform list shown, per phase
    QTest::newRow("AC one phase") << 0 << false << QChar('.')
                                  << QStringList{"AC", "400.0", "115.0", "10.0", "0.0", "n/a", "n/a", "n/a",
                                                 "n/a", "n/a", "n/a"}
                                  << QList<bool>{true, false, false};
    QTest::newRow("AC+DC three, comma") << 2 << true << QChar(',')
                                        << QStringList{"AC+DC", "400,0", "115,0", "10,0", "0,0", "115,0", "10,0",
                                                       "240,0", "115,0", "10,0", "120,0"}
                                        << QList<bool>{true, true, true};
    QTest::newRow("DC three") << 1 << true << QChar('.')
                              << QStringList{"DC", "DC", "28.0", "10.0", "n/a", "28.0", "10.0", "n/a", "28.0", "10.0",
                                             "n/a"}
                              << QList<bool>{false, false, false};
}

void TestMs704Window::presentSettingsFrame()
{
    QFETCH(int, mode);
    QFETCH(bool, three);
    QFETCH(QChar, decimal);
    QFETCH(QStringList, texts);
    QFETCH(QList<bool>, lists);
    gDecimalChar = decimal;
    for (int k = 0; k < 3; ++k)
        gWaveformNames[size_t(k)] = QStringList{"SINUSOID", "SQUARE", "CSINUSOID"}[k];
    gWaveformLast = 2;
    SampleWindow sw(three, 5);
    frmTestTables& w = *sw.w;
    gOutputMode = OutputMode(mode);
    gPhaseSettings[1].PhaseAngle = 240;
    gPhaseSettings[2].PhaseAngle = 120;
    // A waveform sent since the window opened: the catalogue's next name.
    gWaveformNames[3] = "CLIPPED";
    gWaveformLast = 3;
    gPhaseSettings[0].WaveIndex = 3;
    w.Form_Activate();
    QStringList shown{child<QLabel>(w, "txtOprnMode")->text(), child<QLabel>(w, "txtFrequency")->text()};
    for (int p = 0; p < 3; ++p)
        for (const char* box : {"txtAmplitude", "txtCurrent", "txtPhaseAngle"})
            shown << child<QLabel>(w, QString("%1(%2)").arg(box).arg(p))->text();
    QCOMPARE(shown, texts);
    auto* frame = child<QGroupBox>(w, "fraSteadyState");
    for (int p = 0; p < 3; ++p)
        QCOMPARE(child<QComboBox>(w, QString("cmbWaveform(%1)").arg(p))->isVisibleTo(frame), lists[p]);
    if (mode != 1) {
        QCOMPARE(child<QComboBox>(w, "cmbWaveform(0)")->currentText(), QString("CLIPPED"));
    }
    for (const QString& m : sw.dlg.messages())
        QVERIFY2(!m.contains("Display_Steady_State_Settings"), qPrintable(m));
    gDecimalChar = '.';
}

// A place the template lacks (a step row past the template's fifty) is
// asked about as it is met, under the report procedure's name: Yes goes on
// without typing the text anywhere else, No stops and writes nothing.
void TestMs704Window::placesTheTemplateLacksAskedOneByOne()
{
    SampleWindow sw(false, 5);
    frmTestTables& w = *sw.w;
    ScriptedDialogs& dlg = sw.dlg;
    QCOMPARE(w.GetSelectedGroupIndex(), Sac);
    w.findChild<QTabWidget*>("tabSections")->setCurrentIndex(1);
    while (w.sequence().grid().rowCount() < 51)
        w.mnuEInsert_Click();
    const int columns = w.sequence().grid().columnCount();
    QVERIFY(columns >= 16);
    auto question = [](int column) {
        return QString("Error in function Print_MS704T_Word of module frmMS704_Tables.\r\n"
                       "The template has no bookmark S51%1.\r\nDo you wish to continue?")
            .arg(column, 2, 10, QChar('0'));
    };
    const QString out = sw.lib.dir.filePath("out");
    const auto reports = [&] { return QDir(out).entryList(QDir::Files); };

    // Yes, then No: nothing written.
    dlg.answers = {true, false};
    w.mnuFPrint_Click();
    QCOMPARE(dlg.shown.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(dlg.shown[i].kind, QString("question"));
        QCOMPARE(dlg.shown[i].icon, MsgIcon::Critical);
        QCOMPARE(dlg.shown[i].text, question(i + 1));
    }
    QVERIFY(w.lastReport().isEmpty());
    QVERIFY(reports().isEmpty());
    QCOMPARE(w.statusBar()->currentMessage(), QString("Ready..."));

    // Yes to each: the report is kept, no further box.
    dlg.shown.clear();
    for (int i = 0; i < 100; ++i)
        dlg.answers.push_back(true);
    w.mnuFPrint_Click();
    QStringList asked;
    for (const auto& s : dlg.shown)
        asked << s.text;
    QStringList expected;
    for (int c = 1; c <= 14; ++c)
        expected << question(c);
    expected << question(columns - 1);  // the comment column, at its own number
    QCOMPARE(asked, expected);
    QVERIFY(!w.lastReport().isEmpty());
    QCOMPARE(reports().size(), 1);
    const QMap<QString, BookmarkContent> m = BookmarkContents(w.lastReport());
    QCOMPARE(m.value("Bk102").text, QString("Mil-Std 704 Test Report"));
    QCOMPARE(m.value("S5001").text, w.sequence().grid().cell(50, 1));
    QCOMPARE(w.statusBar()->currentMessage(), QString("Ready..."));
}

// The selection page and the start state of the controls, then the output
// mode against the group: a refused click and the correction at activation,
// each with its whole warning.
void TestMs704Window::selectionTextsAndModeWarnings()
{
    SampleWindow sw(false, 0);
    frmTestTables& w = *sw.w;
    QCOMPARE(w.windowTitle(), QString("Mil-Std 704 Test Tables"));
    auto* frame = child<QGroupBox>(w, "fraTableSelect");
    QCOMPARE(frame->title(), QString("Power Group Test Table:"));
    QCOMPARE(frame->toolTip(), QString("Power Group Selections"));
    QCOMPARE(child<QComboBox>(w, "cmbAirFrame")->toolTip(), QString("Select test file database"));
    const QStringList captions{"SAC: 115V/400 Hz CF AC 1 Phs", "TAC: 115V/400 Hz CF AC 3 Phs",
                               "SVF: 115V/360-800 Hz VF AC 1 Phs", "TVF: 115V/360-800 Hz VF AC 3 Phs",
                               "SXF: 115V/60 Hz CF AC 1 Phs", "LDC: 28V DC", "HDC: 270V DC"};
    // Revision A on one phase: only SAC and LDC can be chosen.
    const QList<bool> enabled{true, false, false, false, false, true, false};
    for (int k = 0; k < captions.size(); ++k) {
        auto* b = child<QRadioButton>(w, QString("optTestTable(%1)").arg(k));
        QCOMPARE(b->text(), captions[k]);
        QCOMPARE(b->isEnabled(), enabled[k]);
        QCOMPARE(b->isChecked(), k == Sac);
    }
    QCOMPARE(child<QLabel>(w, "lblTestGroup")->text(), QString("MS704A, SAC"));
    QVERIFY(child<QCheckBox>(w, "chkReturnSteady")->isChecked());
    QVERIFY(!child<QCheckBox>(w, "chkAutoAcquire")->isChecked());
    QVERIFY(!child<QCheckBox>(w, "chkPhaseDisplay")->isChecked());
    QVERIFY(!child<QCheckBox>(w, "chkPhaseDisplay")->isEnabled());
    QVERIFY(child<QRadioButton>(w, "optExecutionControl(0)")->isChecked());
    QVERIFY(child<QRadioButton>(w, "optTrigOut")->isChecked());
    QVERIFY(child<QRadioButton>(w, "optEUTCategory(0)")->isChecked());
    auto* freq = child<QComboBox>(w, "cmbTestFrequency");
    QCOMPARE(freq->count(), 13);
    QCOMPARE(freq->itemText(1), QString("360_Hz"));
    QCOMPARE(freq->itemText(12), QString("800_Hz"));
    QCOMPARE(freq->currentText(), QString("400_Hz"));
    QVERIFY(!freq->isEnabled());
    QVERIFY(sw.dlg.messages().isEmpty());

    // LDC in AC: refused, SAC stays, the list too.
    child<QRadioButton>(w, "optTestTable(5)")->click();
    QCOMPARE(sw.dlg.messages(),
             QStringList{"WARNING: Power source is in AC mode.\r\nThe power group selected requires the power\r\n"
                         "source to be in DC mode instead.\r\nSwitch output mode from main program\r\n"
                         "screen before selecting this test."});
    QCOMPARE(w.GetSelectedGroupIndex(), Sac);
    QCOMPARE(freq->currentText(), QString("400_Hz"));

    // The source turned to DC: HDC at the next activation, told once.
    gOutputMode = OutputMode::Dc;
    w.Form_Activate();
    QCOMPARE(w.GetSelectedGroupIndex(), Hdc);
    QCOMPARE(sw.dlg.messages().size(), 2);
    QCOMPARE(sw.dlg.messages().at(1),
             QString("WARNING: Power source mode has been changed\r\nto DC mode. Power group HDC has been\r\n"
                     "selected since previously selected group\r\nwas valid for AC or AC+DC mode only.\r\n"
                     "Switch output mode from main program if\r\nthis was not your intention."));
    QCOMPARE(freq->currentText(), QString("DC"));
    QVERIFY(!freq->isEnabled());
    QCOMPARE(child<QLabel>(w, "lblAmplitude")->text(), QString("Volts (DC):"));
    QCOMPARE(child<QLabel>(w, "lblUnBal")->text(), QString("Total W         "));
    w.Form_Activate();
    QCOMPARE(sw.dlg.messages().size(), 2);

    // Back to AC: TAC, though this source has one phase.
    gOutputMode = OutputMode::Ac;
    w.Form_Activate();
    QCOMPARE(w.GetSelectedGroupIndex(), Tac);
    QCOMPARE(sw.dlg.messages().value(2),
             QString("WARNING: Power source mode has been changed\r\nto AC or AC+DC mode. Power group TAC has\r\n"
                     "been selected since previously selected group\r\nwas valid for DC mode only.\r\n"
                     "Switch output mode from main program if\r\nthis was not your intention."));
}

// Opening on the emulated three-phase source with the advanced-features
// option: the frequency slew of the 400 Hz entry, the library waveform the
// source lacks, the volts of every phase sent again (an error they raise is
// shown by the list defaults' read, not dropped), the list defaults, the
// sweep set-up; then the activation's error read and the closing's list
// defaults. The whole exchange stands in its golden file.
void TestMs704Window::loadActivateAndCloseOnTheSource()
{
    ListFixture fx;
    SimulatedThreePhaseSource();
    gInterfaceType = LinkKind::Gpib;
    gWaveAcqPeriod = 0;
    gAsciiMeasMode = true;
    gWaveformNames[3] = "MS704CLIP";
    gWaveformLast = 3;
    gPhaseSettings[1].ACVolt = 116;
    gPhaseSettings[2].ACVolt = 117;
    fx.src->setThreePhase(true);
    fx.src->withState([](EmulatedSource::State& s) {
        s.arrayMode = QStringLiteral("ASC");
        s.out.frequency = 400;
        s.out.outputOn = true;
        s.waveforms.append({"MS704CLIP", {1, 2, 3}});
    });
    fx.src->onLine("inst:nsel 3;:volt:ac 117.0", [&fx] { fx.src->pushError(-222, "Data out of range"); });
    SampleFolder lib;
    fx.clearLog();
    gMs704TestRev = 5;
    const TablesOpened w(Ms704(), lib.path(), 5);
    QVERIFY(w);
    QStringList log = fx.log();
    log << "-- activated";
    fx.clearLog();
    w->Form_Activate();
    log << fx.log() << "-- closed";
    fx.clearLog();
    QVERIFY(w->close());
    log << fx.log();
    for (QString& line : log)
        if (line.size() > 200)
            line = line.left(line.indexOf(QLatin1Char(','))) + QString(",... (%1 points)").arg(line.count(QLatin1Char(',')));
    QCOMPARE(fx.dlg->messages(), QStringList{"\r\n-222,\"Data out of range\""});
    QCOMPARE(child<QLabel>(*w, "lblTestGroup")->text(), QString("MS704F, TAC"));
    QCOMPARE(gMs704TestRev, 5);
    QCOMPARE(gWaveAcqPeriod, 10.4f);
    CompareGolden(log, "MS704_load.txt");
}

QTEST_MAIN(TestMs704Window)
#include "tst_ms704window.moc"

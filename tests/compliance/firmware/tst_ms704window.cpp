#include "FirmwareFixture.h"
#include <compliance/firmware/FirmwareWindows.h>
#include <compliance/firmware/Ms704MeasArea.h>
#include <compliance/firmware/FirmwareReport.h>
#include <compliance/firmware/GroupTestFile.h>
#include <platform/PlotView.h>
#include <support/DocxReader.h>
#include <core/SourceState.h>
#include <QTabBar>
#include <compliance/firmware/frmMS704.h>
#include <core/ui/WindowRegistry.h>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <platform/IniFile.h>
#include <support/OpenAsTheMenuDoes.h>
#include <QtTest>

// The advanced MIL-STD-704 window: registered with the main window, its
// activation against the source, the measurement area during a run.
class TestMs704Window : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterFirmwareTestWindows(); }
    void registeredWithTheMainWindow();
    void singlePhaseActivation();
    void measurementAreaLockedDuringRun();
    void acquisitionSettingsRestoredOnClose();
    void intervalReplyIsNotSentBackUnlessANumber();
    void layoutBySourceAndOption_data();
    void layoutBySourceAndOption();
    void skipGoesToTheSource();
    void limitsProblemsAreTold_data();
    void limitsProblemsAreTold();
    void graphsAndTablesFromDataFile();
    void reportOfVariableGroupShowsSelectedFrequency();
    void screenshotsAfterMeasurement_data();
    void screenshotsAfterMeasurement();
    void stateLastsBetweenOpenings();
    void openedFileAppliesItsRevision();
    void everyActivationReadsTheSource();
    void printedReportHasEutSummary();
    void busyPointerWhileMeasuring();
    void completedRunKeepsItsStatus_data();
    void completedRunKeepsItsStatus();

private:
    // The window's limits, durations and data folder from the test's hand.
    static void prepare(frmMS704& w, const QString& folder)
    {
        w.ms().limitsPath = QFINDTESTDATA("../../../resources/MS704_Distortion_Limits.ini");
        auto* run = static_cast<Ms704Run*>(w.run.get());
        run->reportsFolder = folder;
        run->durationsPath = QFINDTESTDATA("../../../resources/MS704_Durations.ini");
    }
    // A screenshot at the window's own size, or at its size as laid out.
    static void shoot(QWidget& w, const QString& name, bool fit = true)
    {
        const QString dir = qEnvironmentVariable("TORVIMO_SCREENSHOTS");
        if (dir.isEmpty())
            return;
        QCoreApplication::processEvents();
        if (fit)
            w.adjustSize();
        w.grab().save(QDir(dir).filePath(name + ".png"));
    }
};

void TestMs704Window::registeredWithTheMainWindow()
{
    RegisterFirmwareTestWindows();
    QVERIFY(HasWindowOpener("frmMS704"));
    QVERIFY(PendingWindows().filter("(frmMS704)").isEmpty());
}

void TestMs704Window::singlePhaseActivation()
{
    FirmwareFixture fx;
    gThreePhase = PhaseMode::Single;
    fx.src->withState([](EmulatedSource::State& s) { s.firmware.ms704Group = "TVF"; });
    const OpenedAsTheMenuDoes<frmMS704> wOpened("frmMS704");
    QVERIFY(wOpened);
    frmMS704& w = *wOpened;
    w.ms().limitsPath = QFINDTESTDATA("../../../resources/MS704_Distortion_Limits.ini");
    w.show();
    QCOMPARE(fx.sent(), (QStringList{"ms704:rev? ", "ms704:freq? ", "ms704:gro? "}));
    // TVF is not for a single-phase source: SAC stays selected.
    QVERIFY(w.findChild<QRadioButton*>("optPowerGroup(2)")->isChecked());
    QVERIFY(!w.findChild<QRadioButton*>("optPowerGroup(0)")->isEnabled());
    QVERIFY(!w.findChild<QRadioButton*>("optPowerGroup(1)")->isEnabled());
    QVERIFY(w.findChild<QCheckBox*>("chkNormal(3)")->isHidden());
    QVERIFY(!w.findChild<QCheckBox*>("chkNormal(4)")->isEnabled());
    QCOMPARE(w.findChild<QLabel*>("txtCDistLimit")->text(), QString("12.0"));
    shoot(w, "frmMS704");
}

void TestMs704Window::measurementAreaLockedDuringRun()
{
    FirmwareFixture fx;
    gInterfaceType = LinkKind::None;
    QTemporaryDir dir;
    const OpenedAsTheMenuDoes<frmMS704> wOpened("frmMS704");
    QVERIFY(wOpened);
    frmMS704& w = *wOpened;
    w.ms().limitsPath = QFINDTESTDATA("../../../resources/MS704_Distortion_Limits.ini");
    static_cast<Ms704Run*>(w.run.get())->reportsFolder = dir.path();
    static_cast<Ms704Run*>(w.run.get())->durationsPath = QFINDTESTDATA("../../../resources/MS704_Durations.ini");
    w.show();
    w.selection.box(2, 0).value = 1;  // Power Interrupt
    QWidget* meas = w.findChild<QWidget*>("fraMeas");
    QList<bool> enabledDuringTest;
    static_cast<Ms704Run*>(w.run.get())->logged = [&] { enabledDuringTest << meas->isEnabled(); };
    w.run->RunTestSequence();
    QVERIFY(!enabledDuringTest.isEmpty());
    QVERIFY(!enabledDuringTest.contains(true));
    QVERIFY(meas->isEnabled());
    w.tabs()->setCurrentWidget(meas);
    // Relay closed after the run: 0 VA plus the simulated 10 VA step per phase.
    QCOMPARE(w.findChild<QLabel*>("txtVATotal")->text(), QString("30.0"));
    QVERIFY(QFile::exists(dir.filePath("MeasData_400_Hz.txt")));
    shoot(w, "frmMS704_measurements");
}

void TestMs704Window::acquisitionSettingsRestoredOnClose()
{
    FirmwareFixture fx;
    gOptions[Option::Advanced] = true;
    gWaveAcqPeriod = 20.8f;
    gWaveAcqOffset = 5;
    {
        const OpenedAsTheMenuDoes<frmMS704> wOpened("frmMS704");
        QVERIFY(wOpened);
        frmMS704& w = *wOpened;
        w.show();
        QVERIFY(fx.sent().contains("sens:swe:offs 0.000"));
        QVERIFY(qAbs(gWaveAcqPeriod - 10.4f) < 0.01f);
        QCOMPARE(gWaveAcqOffset, 0);
        fx.sent();
        w.close();
    }
    QCOMPARE(gWaveAcqPeriod, 20.8f);
    QCOMPARE(gWaveAcqOffset, 5);
    // Only the shared settings: the close sends the abort alone.
    QCOMPARE(fx.sent(), (QStringList{"ABORT ", "syst:err? "}));
}

// The shortest interval the source names goes back to it only when the reply
// is wholly a number: a reply carrying more never becomes part of a command.
void TestMs704Window::intervalReplyIsNotSentBackUnlessANumber()
{
    FirmwareFixture fx;
    gOptions[Option::Advanced] = true;
    fx.src->overrideReply("sens:swe:tint? min", "1.04e-05;*RST");
    {
        const OpenedAsTheMenuDoes<frmMS704> wOpened("frmMS704");
        QVERIFY(wOpened);
        frmMS704& w = *wOpened;
        w.show();
        const QStringList sent = fx.sent();
        QVERIFY2(sent.contains("sens:swe:tint? min ") && sent.contains("sens:swe:offs 0.000"),
                 qPrintable(sent.join('|')));
        for (const QString& cmd : sent)
            QVERIFY2(!cmd.contains("*RST"), qPrintable(cmd));
        w.close();
    }
    fx.src->clearOverrides();
}

void TestMs704Window::layoutBySourceAndOption_data()
{
    QTest::addColumn<bool>("three");
    QTest::addColumn<bool>("advanced");
    QTest::newRow("three-phase, advanced") << true << true;
    QTest::newRow("three-phase, plain") << true << false;
    QTest::newRow("single-phase, advanced") << false << true;
    QTest::newRow("single-phase, plain") << false << false;
}

void TestMs704Window::layoutBySourceAndOption()
{
    QFETCH(bool, three);
    QFETCH(bool, advanced);
    FirmwareFixture fx;
    gInterfaceType = LinkKind::None;
    gThreePhase = three ? PhaseMode::Three : PhaseMode::Single;
    gOptions[Option::Advanced] = advanced;
    const OpenedAsTheMenuDoes<frmMS704> wOpened("frmMS704");
    QVERIFY(wOpened);
    frmMS704& w = *wOpened;
    w.ms().limitsPath = QFINDTESTDATA("../../../resources/MS704_Distortion_Limits.ini");
    w.show();
    auto hidden = [&](const char* name) {
        QWidget* c = w.findChild<QWidget*>(name);
        if (!c)
            qFatal("no control %s", name);
        return c->isHidden();
    };
    auto enabled = [&](const char* name) { return w.findChild<QWidget*>(name)->isEnabled(); };
    // Phase mode: B and C read-outs, the unbalance, the phase choices and
    // the phase-B and -C graphs and tables.
    QCOMPARE(enabled("txtVoltRMS(1)"), three);
    QCOMPARE(enabled("txtPowerLev(2)"), three);
    QVERIFY(enabled("txtVoltRMS(0)"));
    QCOMPARE(hidden("txtPowerLev(3)"), !three);
    QCOMPARE(hidden("lblUnBal"), !three);
    for (const char* f : {"fraDispWave", "fraDispSpectrum", "fraDispTable"})
        QCOMPARE(hidden(f), !three);
    QCOMPARE(hidden("chkNormal(3)"), !three);
    QCOMPARE(enabled("fraPhase"), three);
    QVERIFY(!hidden("pegoCurrent(0)"));
    QVERIFY(!hidden("grdSpectrum(0)"));
    QVERIFY(hidden("pegoCurrent(1)"));
    QVERIFY(hidden("pegoSpectrum(2)"));
    // The advanced-features option: distortion read-outs and the graph pages.
    for (const char* d : {"txtCurrDistortion(0)", "txtCurrDistortion(2)", "lblCurrDistortion", "lblCDistLimit",
                          "txtCDistLimit", "txtCDistResult"})
        QCOMPARE(hidden(d), !advanced);
    QCOMPARE(hidden("tabLoadMeas"), !advanced);
    QVERIFY(!hidden("cmdSkip"));
}

void TestMs704Window::skipGoesToTheSource()
{
    FirmwareFixture fx;
    const OpenedAsTheMenuDoes<frmMS704> wOpened("frmMS704");
    QVERIFY(wOpened);
    frmMS704& w = *wOpened;
    w.ms().limitsPath = QFINDTESTDATA("../../../resources/MS704_Distortion_Limits.ini");
    w.show();
    fx.sent();
    auto* skip = w.findChild<QPushButton*>("cmdSkip");
    QCOMPARE(skip->text(), QString("Skip to Next"));
    skip->click();
    QCOMPARE(fx.sent(), QStringList{"ms704:skip"});
    // The window's own captions and tool tips beside the shared skeleton.
    QCOMPARE(w.findChild<QLabel*>("lblFType")->text(), QString("Fprog:"));
    QCOMPARE(w.findChild<QLabel*>("lblTestTime")->toolTip(),
             QString("Estimated test duration and time + date of completion."));
    QStringList missingTips;
    for (int t = 0; t < w.tabs()->count(); ++t)
        if (w.tabs()->tabToolTip(t).isEmpty())
            missingTips << w.tabs()->tabText(t);
    QVERIFY2(missingTips.isEmpty(), qPrintable(missingTips.join(", ")));
    QCOMPARE(w.tabs()->tabToolTip(w.tabs()->indexOf(w.measurementArea())), QString("EUT Validation tests"));
}

void TestMs704Window::limitsProblemsAreTold_data()
{
    QTest::addColumn<QString>("ithd");  // SAC's total limit; empty: no file
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("shownLimit");
    QTest::newRow("file missing") << QString()
                                  << "WARNING: The distortion limits file MS704_Distortion_Limits.ini was not "
                                     "found: current distortion is not judged."
                                  << "n/a";
    QTest::newRow("no number") << "abc"
                               << "WARNING: The distortion limits file MS704_Distortion_Limits.ini has "
                                  "[MS704_Group_2] Ithd = \"abc\" is no limit from 0 to 1000: those limits "
                                  "are not judged."
                               << "n/a";
    QTest::newRow("sound") << "10.0" << "" << "10.0";
}

namespace {
// The program's folder and the user's data folder at `folder` for a while.
struct FoldersAt {
    const QByteArray resources = qgetenv("TORVIMO_RESOURCES");
    const QByteArray data = qgetenv("TORVIMO_DATA_DIR");
    explicit FoldersAt(const QString& folder)
    {
        qputenv("TORVIMO_RESOURCES", QFile::encodeName(folder));
        qputenv("TORVIMO_DATA_DIR", QFile::encodeName(folder));
    }
    ~FoldersAt()
    {
        for (const auto& [name, value] : {std::pair{"TORVIMO_RESOURCES", resources}, {"TORVIMO_DATA_DIR", data}})
            value.isNull() ? void(qunsetenv(name)) : void(qputenv(name, value));
    }
};
}  // namespace

// A limits file that cannot judge a group's distortion is named in the status
// line as the test tables do; moving to a group whose limits read well clears it.
void TestMs704Window::limitsProblemsAreTold()
{
    QFETCH(QString, ithd);
    QFETCH(QString, status);
    QFETCH(QString, shownLimit);
    FirmwareFixture fx;
    gThreePhase = PhaseMode::Single;
    QTemporaryDir dir;
    const QString path = dir.filePath("MS704_Distortion_Limits.ini");
    if (!ithd.isEmpty()) {
        QFile in(QFINDTESTDATA("../../../resources/MS704_Distortion_Limits.ini"));
        QVERIFY(in.open(QIODevice::ReadOnly));
        QString text = QString::fromLatin1(in.readAll());
        const qsizetype sac = text.indexOf("[MS704_Group_2]");
        const qsizetype key = text.indexOf("Ithd=", sac);
        text.replace(key, text.indexOf('\n', key) - key, "Ithd=" + ithd);
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text.toLatin1());
    }
    // The window reads its limits as it opens, from the user's data folder
    // or the program's: both the test's folder here.
    const FoldersAt folders(dir.path());
    const OpenedAsTheMenuDoes<frmMS704> wOpened("frmMS704");
    QVERIFY(wOpened);
    frmMS704& w = *wOpened;
    QVERIFY(w.findChild<QRadioButton*>("optPowerGroup(2)")->isChecked());
    QCOMPARE(w.findChild<QLabel*>("txtCDistLimit")->text(), shownLimit);
    if (status.isEmpty())
        QVERIFY2(!w.statusText().startsWith("WARNING"), qPrintable(w.statusText()));
    else
        QCOMPARE(w.statusText(), status);
    w.findChild<QRadioButton*>("optPowerGroup(3)")->click();
    QVERIFY(w.findChild<QRadioButton*>("optPowerGroup(3)")->isChecked());
    if (ithd.isEmpty())
        QCOMPARE(w.statusText(), status);  // no file for any group
    else
        QVERIFY2(!w.statusText().startsWith("WARNING"), qPrintable(w.statusText()));
}

void TestMs704Window::graphsAndTablesFromDataFile()
{
    FirmwareFixture fx;
    gInterfaceType = LinkKind::None;
    gOptions[Option::Advanced] = true;
    gWaveAcqPeriod = 10.4f;
    QTemporaryDir dir;
    const OpenedAsTheMenuDoes<frmMS704> wOpened("frmMS704");
    QVERIFY(wOpened);
    frmMS704& w = *wOpened;
    w.ms().limitsPath = QFINDTESTDATA("../../../resources/MS704_Distortion_Limits.ini");
    static_cast<Ms704Run*>(w.run.get())->reportsFolder = dir.path();
    w.show();
    // A stored 360 Hz measurement (512 samples per channel) read while the
    // graphs were set up for 400 Hz (256): the split follows the file.
    int spectrumDialogs = 0;
    w.measurementArea()->openSpectrumSettings = [&](std::function<void()> closed) {
        ++spectrumDialogs;
        closed();
    };
    w.ms().base.testFreq = 3;
    Ms704Readings stored;
    stored.frequency = "360.0";
    stored.phase[0][0] = "115.00";
    for (int p = 0; p < 3; ++p) {
        for (int k = 0; k < 512; ++k) {
            stored.wave[p][k] = float(10 * (p + 1));
            stored.wave[p][512 + k] = float(-(p + 1));
        }
        stored.harm[p][1] = 4.0f;
        stored.harm[p][3] = 0.4f;  // 10 % against TAC's 0.5 %
    }
    QVERIFY(!tables::WriteMeasDataFile(Ms704MeasDataPath(dir.path(), 3), stored.record(), Ms704MeasDataLayout()));
    w.cmdFileRead_Click();

    QCOMPARE(w.findChild<QLabel*>("txtVoltRMS(0)")->text(), QString("115.00"));
    auto* waveB = w.findChild<PlotView*>("pegoCurrent(1)");
    QCOMPARE(waveB->pointCount(), 512);
    QCOMPARE(waveB->seriesValues(0).last(), 20.0);
    QCOMPARE(waveB->seriesValues(1).first(), -2.0);
    auto* spectrumC = w.findChild<PlotView*>("pegoSpectrum(2)");
    QCOMPARE(spectrumC->seriesValues(0).mid(0, 2), (QVector<double>{4.0, double(0.4f)}));
    auto* table = w.findChild<QTableWidget*>("grdSpectrum(0)");
    QCOMPARE(table->rowCount(), 50);
    QCOMPARE(table->item(2, 0)->text(), QString("1080.0"));  // the file's 360 Hz
    QCOMPARE(table->item(2, 4)->text(), QString("Fail"));
    QCOMPARE(table->item(2, 4)->background().color(), QColor(255, 0, 0));

    // Page choices: Settings only on the graph pages; each page keeps its phase.
    auto* tabs = w.findChild<QTabBar*>("tabLoadMeas");
    auto* settings = w.findChild<QPushButton*>("cmdDispSettings");
    const QList<bool> settingsByTab{false, true, true, false};
    for (int t = 0; t < 4; ++t) {
        tabs->setCurrentIndex(t);
        QCOMPARE(settings->isEnabled(), settingsByTab.at(t));
    }
    tabs->setCurrentIndex(1);
    w.findChild<QRadioButton*>("optPhsWave(1)")->click();
    QVERIFY(w.findChild<QWidget*>("pegoCurrent(0)")->isHidden());
    QVERIFY(!waveB->isHidden());
    QVERIFY(!w.findChild<QWidget*>("pegoSpectrum(0)")->isHidden());
    // Settings on the waveform page opens the main window's waveform graph
    // settings and rebuilds the three graphs with the stored data.
    int waveDialogs = 0;
    RegisterWindowOpener("frmMSGraphSetup", [&] {
        ++waveDialogs;
        gWaveSettings.YScale[0] = 2;
        gWaveSettings.YMaximum[0] = 300.0f;
    });
    settings->click();
    QCOMPARE(waveDialogs, 1);
    QVERIFY(waveB->isFixedScale(PlotView::ValueAxis::Left));
    QCOMPARE(waveB->pointCount(), 512);
    QCOMPARE(waveB->seriesValues(0).last(), 20.0);
    // Settings on the spectrum page rebuilds the graphs from the settings and the stored data.
    tabs->setCurrentIndex(2);
    gGraphSettings.YScale[0] = 2;
    gGraphSettings.YMaximum[0] = 100;
    settings->click();
    QCOMPARE(spectrumDialogs, 1);
    QVERIFY(spectrumC->isFixedScale(PlotView::ValueAxis::Left));
    QCOMPARE(spectrumC->seriesValues(0).first(), 4.0);

    // A missing file changes nothing shown.
    w.ms().base.testFreq = 0;
    w.cmdFileRead_Click();
    QCOMPARE(fx.dlg->messages().size(), 1);
    QVERIFY(fx.dlg->messages().first().startsWith("File MeasData_800_Hz.txt not found."));
    QCOMPARE(waveB->seriesValues(0).last(), 20.0);
    QCOMPARE(table->item(2, 4)->text(), QString("Fail"));
}

void TestMs704Window::reportOfVariableGroupShowsSelectedFrequency()
{
    // TVF at 400 Hz: the report holds the run's measurement of each
    // frequency and draws the 400 Hz graphs, whatever the data files hold
    // since (rewritten by hand, or gone); the measurement area ends showing
    // that frequency.
    FirmwareFixture fx;
    gInterfaceType = LinkKind::None;
    gOptions[Option::Advanced] = true;
    gWaveAcqPeriod = 10.4f;
    QTemporaryDir dir;
    qputenv("TORVIMO_RESOURCES", QFINDTESTDATA("../../../resources").toLocal8Bit());
    gReportFormat = ReportFormat::WordProcessor;
    gFileNamePrompt = ReportNaming::Automatic;
    gReportFolder = dir.path();
    const OpenedAsTheMenuDoes<frmMS704> wOpened("frmMS704");
    QVERIFY(wOpened);
    frmMS704& w = *wOpened;
    prepare(w, dir.path());
    w.show();
    w.findChild<QRadioButton*>("optPowerGroup(1)")->click();
    w.findChild<QRadioButton*>("optTestFreq(2)")->click();
    w.selection.box(2, 0).value = 1;
    w.cmdStart_Click();
    const QMap<int, Ms704Readings> ran = static_cast<Ms704Run*>(w.run.get())->ranMeasurements;
    QCOMPARE(ran.keys(), (QList<int>{0, 1, 2, 3}));
    for (int f : {0, 2}) {
        Ms704Readings m;
        m.frequency = f == 0 ? "800.0" : "400.0";
        m.phase[0][0] = f == 0 ? "80.00" : "40.00";
        m.harm[0][1] = 2.0f;
        QVERIFY(!tables::WriteMeasDataFile(Ms704MeasDataPath(dir.path(), f), m.record(), Ms704MeasDataLayout()));
    }
    QFile::remove(Ms704MeasDataPath(dir.path(), 1));
    QFile::remove(Ms704MeasDataPath(dir.path(), 3));
    fx.dlg->shown.clear();
    w.cmdPrint_Click();
    const QStringList made = QDir(dir.path()).entryList({"MS704_TVF-*.docx"});
    QCOMPARE(made.size(), 1);
    QCOMPARE(fx.dlg->messages(), QStringList());
    QCOMPARE(w.statusText(), QString("Print processing: Completed."));
    const QMap<QString, BookmarkContent> m = BookmarkContents(dir.filePath(made.first()));
    for (int p = 0; p < 3; ++p) {
        QCOMPARE(m.value(QString("Gbkvi%1").arg(p)).pictures, 1);
        QCOMPARE(m.value(QString("Gbkch%1").arg(p)).pictures, 1);
    }
    for (int b = 0; b < 4; ++b) {
        QCOMPARE(m.value(QString("Bk%1m10").arg(b)).text, ran.value(b).frequency);
        QCOMPARE(m.value(QString("Bk%1m20").arg(b)).text, ran.value(b).phase[0][0]);
    }
    QVERIFY(m.value("Bk0m20").text != "80.00");
    QCOMPARE(w.findChild<QLabel*>("txtVoltRMS(0)")->text(), ran.value(2).phase[0][0]);
    QCOMPARE(w.findChild<QLabel*>("txtFreqMeas")->text(), ran.value(2).frequency);
}

void TestMs704Window::screenshotsAfterMeasurement_data()
{
    QTest::addColumn<bool>("three");
    QTest::newRow("three-phase") << true;
    QTest::newRow("single-phase") << false;
}

void TestMs704Window::screenshotsAfterMeasurement()
{
    // Simulated source, advanced option, a measurement: every page filled.
    QFETCH(bool, three);
    FirmwareFixture fx;
    gInterfaceType = LinkKind::None;
    gThreePhase = three ? PhaseMode::Three : PhaseMode::Single;
    gOptions[Option::Advanced] = true;
    gWaveAcqPeriod = 10.4f;
    gOutputOn = RelayState::Closed;
    gWaveSettings.Color = {14, 12, 0};
    gGraphSettings.Color = {9, 12, 1, 4};
    for (auto& p : gPhaseSettings) {
        p.ACVolt = 115;
        p.CurrLimit = 5;
    }
    QTemporaryDir dir;
    const OpenedAsTheMenuDoes<frmMS704> wOpened("frmMS704");
    QVERIFY(wOpened);
    frmMS704& w = *wOpened;
    w.ms().limitsPath = QFINDTESTDATA("../../../resources/MS704_Distortion_Limits.ini");
    static_cast<Ms704Run*>(w.run.get())->reportsFolder = dir.path();
    w.show();
    w.tabs()->setCurrentWidget(w.measurementArea());
    w.cmdUpdateMeas_Click();
    QVERIFY(!w.findChild<QLabel*>("txtVoltRMS(0)")->text().isEmpty());
    QCOMPARE(w.findChild<QLabel*>("txtVoltRMS(1)")->text().isEmpty(), !three);
    const QString tag = three ? "three" : "single";
    w.resize(1200, 900);
    auto* tabs = w.findChild<QTabBar*>("tabLoadMeas");
    const QStringList pages{"parameters", "waveforms", "spectrum", "table"};
    for (int t = 0; t < 4; ++t) {
        tabs->setCurrentIndex(t);
        shoot(w, "ms704-" + tag + "-" + pages.at(t), false);
    }
}

// Opened from the menu twice: the group test file and the measurements of
// the first opening are there at the second (Save writes the file of the
// Save As without a dialog); the test boxes start afresh.
void TestMs704Window::stateLastsBetweenOpenings()
{
    FirmwareFixture fx;
    gInterfaceType = LinkKind::None;
    QTemporaryDir dir;
    qputenv("TORVIMO_RESOURCES", QFINDTESTDATA("../../../resources").toLocal8Bit());
    qputenv("TORVIMO_DATA_DIR", dir.path().toLocal8Bit());
    RegisterFirmwareTestWindows();
    const QString path = dir.filePath("kept.704");
    // Runs `act` on the window the menu opens, then closes it.
    auto opening = [](const std::function<void(frmMS704&)>& act) {
        QTimer::singleShot(0, [act] {
            auto* w = qobject_cast<frmMS704*>(QApplication::activeModalWidget());
            QVERIFY(w);
            act(*w);
            w->close();
        });
        bool closed = false;
        QVERIFY(OpenRegisteredWindow("frmMS704", [&] { closed = true; }));
        QTRY_VERIFY(closed);
    };
    QString volts;
    opening([&](frmMS704& w) {
        w.cmdUpdateMeas_Click();
        volts = w.readings().phase[0][0];
        w.selection.box(0, 0).value = 1;
        fx.dlg->files.push_back(path);
        w.mnuFSAs_Click();
    });
    QVERIFY(!volts.isEmpty());
    QCOMPARE(GetPrivateProfileString("Normal State test", "Steady State Limits, Nominal Voltage (Method 102)", "", path),
             QString("1"));
    opening([&](frmMS704& w) {
        QCOMPARE(w.readings().phase[0][0], volts);
        QVERIFY(!w.selection.box(0, 0).ticked());
        w.mnuFSave_Click();
    });
    QCOMPARE(fx.dlg->shown.size(), 1);  // the one Save As dialog
    QCOMPARE(GetPrivateProfileString("Normal State test", "Steady State Limits, Nominal Voltage (Method 102)", "", path),
             QString("0"));
    // New forgets the file for the openings after it as well.
    opening([](frmMS704& w) { w.mnuFNew_Click(); });
    opening([&](frmMS704& w) { w.mnuFSave_Click(); });
    QCOMPARE(fx.dlg->shown.size(), 2);
    QCOMPARE(fx.dlg->shown.last().kind, QString("save"));
}

// A file of revision 704A opened while TVF is chosen: the revision's rules
// apply as when the operator chooses 704A (TAC and SAC only, TAC chosen,
// 400 Hz, no test-frequency frame, no auto cycle), and the run sends the
// group the revision has.
void TestMs704Window::openedFileAppliesItsRevision()
{
    FirmwareFixture fx;
    QTemporaryDir dir;
    fx.src->withState([](EmulatedSource::State& s) {
        s.firmware.ms704Group = "TVF";
        s.firmware.testSeconds = 0.5;
    });
    const OpenedAsTheMenuDoes<frmMS704> wOpened("frmMS704");
    QVERIFY(wOpened);
    frmMS704& w = *wOpened;
    prepare(w, dir.path());
    w.show();
    auto* tvf = w.findChild<QRadioButton*>("optPowerGroup(1)");
    QVERIFY(tvf->isChecked());
    QVERIFY(w.findChild<QGroupBox*>("fraTestFreq")->isVisibleTo(&w));

    Ms704Selection file = MakeMs704Selection();
    file.base.standard = 0;        // 704A
    file.base.box(0, 0).value = 1;  // Steady State Limits, Nominal Voltage
    const QString path = dir.filePath("rev-a.704");
    QVERIFY(SaveTestFile(file.base, path));
    fx.dlg->files.push_back(path);
    w.mnuFOpen_Click();
    QCOMPARE(fx.dlg->messages(), QStringList());
    QVERIFY(w.findChild<QRadioButton*>("optStandard(0)")->isChecked());
    QVERIFY(w.findChild<QRadioButton*>("optPowerGroup(0)")->isChecked());
    QVERIFY(!tvf->isChecked());
    QVERIFY(!tvf->isEnabled());
    QList<bool> groups;
    for (int g = 0; g < 5; ++g)
        groups << w.findChild<QRadioButton*>(QString("optPowerGroup(%1)").arg(g))->isEnabled();
    QCOMPARE(groups, (QList<bool>{true, false, true, false, false}));
    QVERIFY(w.findChild<QRadioButton*>("optTestFreq(2)")->isChecked());
    QVERIFY(!w.findChild<QGroupBox*>("fraTestFreq")->isVisibleTo(&w));
    QVERIFY(!w.findChild<QCheckBox*>("chkVarFreqRepeat")->isEnabled());
    QVERIFY(w.selection.box(0, 0).ticked());

    fx.sent();
    w.cmdStart_Click();
    QCOMPARE(w.run->info.TestResult, QString("COMPLETED"));
    const QStringList sent = fx.sent();
    QCOMPARE(sent.mid(0, 7), (QStringList{"ABORT", "inst:coup all", "ms704:rev A", "ms704:gro TAC", "ms704:freq 400",
                                          "ms704:step cont", "freq 400.0"}));
    QCOMPARE(sent.filter("ms704:gro "), QStringList{"ms704:gro TAC"});
    QCOMPARE(fx.src->state().firmware.started, QStringList{"MS704:NORM:SSL:NOM"});
    w.close();
}

// Each time the window becomes active again after another window of the
// program it reads the source's set-up again and ends on the group's test
// frequency; a message box of its own does not count.
void TestMs704Window::everyActivationReadsTheSource()
{
    FirmwareFixture fx;
    fx.src->withState([](EmulatedSource::State& s) { s.firmware.ms704Group = "TVF"; });
    const OpenedAsTheMenuDoes<frmMS704> wOpened("frmMS704");
    QVERIFY(wOpened);
    frmMS704& w = *wOpened;
    w.ms().limitsPath = QFINDTESTDATA("../../../resources/MS704_Distortion_Limits.ini");
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const QStringList queries{"ms704:rev? ", "ms704:freq? ", "ms704:gro? "};
    QCOMPARE(fx.sent(), queries);
    w.findChild<QRadioButton*>("optTestFreq(0)")->click();  // 800 Hz
    QCOMPARE(gFrequency, 800.0f);

    auto away = [&](QWidget& other) {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        other.close();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    };
    QMessageBox box(QMessageBox::Information, "Torvimo", "note", QMessageBox::Ok, &w);
    away(box);
    QCOMPARE(fx.sent(), QStringList());
    QVERIFY(w.findChild<QRadioButton*>("optTestFreq(0)")->isChecked());

    // Another window of the program, as a graph set-up: modal too, over the
    // window its menu item shows modal.
    QDialog setup;
    setup.setWindowModality(Qt::ApplicationModal);
    away(setup);
    QCOMPARE(fx.sent(), queries);
    QVERIFY(w.findChild<QRadioButton*>("optTestFreq(2)")->isChecked());
    QCOMPARE(gFrequency, 400.0f);
    w.close();
}

// The printed page shows the EUT read-outs as the window shows them.
void TestMs704Window::printedReportHasEutSummary()
{
    FirmwareFixture fx;
    gInterfaceType = LinkKind::None;
    gOutputOn = RelayState::Closed;
    QTemporaryDir dir;
    const OpenedAsTheMenuDoes<frmMS704> wOpened("frmMS704");
    QVERIFY(wOpened);
    frmMS704& w = *wOpened;
    prepare(w, dir.path());
    w.show();
    w.selection.box(2, 0).value = 1;
    w.cmdStart_Click();
    w.cmdUpdateMeas_Click();
    const QStringList text = PageText(w.printedPage().lines);
    const qsizetype at = text.indexOf("         EUT PERFORMANCE DATA SUMMARY:");
    QVERIFY2(at > 0, qPrintable(text.join('\n')));
    QVERIFY(at < text.indexOf("         TEST OPTIONS:"));
    // Each read-out at its phase's column, as its box shows it.
    for (const auto& [row, box] : {std::pair{4, "txtVoltRMS"}, {5, "txtCurrRMS"}, {6, "txtPowerLev"}}) {
        const QString line = text.value(at + row);
        for (int p = 0; p < 3; ++p) {
            const QString shown = w.findChild<QLabel*>(QString("%1(%2)").arg(box).arg(p))->text();
            QVERIFY(!shown.isEmpty());
            QCOMPARE(line.mid(39 + 17 * p, shown.size()), shown);
        }
    }
    const QString freq = w.findChild<QLabel*>("txtFreqMeas")->text();
    QCOMPARE(text.value(at + 4).mid(99), freq);
    QCOMPARE(text.value(at + 6).mid(99), QString("%1").arg(w.findChild<QLabel*>("txtVATotal")->text()));
}

// "Update" shows the busy pointer from the start of the measurement to its
// end, also while it waits for the source, and the normal pointer after.
void TestMs704Window::busyPointerWhileMeasuring()
{
    FirmwareFixture fx;
    gOptions[Option::Advanced] = true;
    gWaveAcqPeriod = 10.4f;
    fx.src->withState([](EmulatedSource::State& s) { s.arrayMode = QStringLiteral("BIN"); });
    QTemporaryDir dir;
    const OpenedAsTheMenuDoes<frmMS704> wOpened("frmMS704");
    QVERIFY(wOpened);
    frmMS704& w = *wOpened;
    prepare(w, dir.path());
    w.show();
    QList<bool> busyWhileWaiting;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        busyWhileWaiting << (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    });
    sample.start(0);
    w.cmdUpdateMeas_Click();
    sample.stop();
    QVERIFY(!busyWhileWaiting.isEmpty());
    QVERIFY(!busyWhileWaiting.contains(false));
    QVERIFY(!QApplication::overrideCursor());
}

// A run that went to its end shows "Completed" in the window's status bar
// once it has ended, also after the EUT measurements that follow the tests
// (at each frequency of a variable-frequency group) have shown their own
// progress ("Ready..." at the end of each capture) there.
void TestMs704Window::completedRunKeepsItsStatus_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("group");
    QTest::newRow("source, fixed frequency") << true << "TAC";
    QTest::newRow("source, variable frequency") << true << "TVF";
    QTest::newRow("no source") << false << "TAC";
}

void TestMs704Window::completedRunKeepsItsStatus()
{
    QFETCH(bool, linked);
    QFETCH(QString, group);
    FirmwareFixture fx;
    gThreePhase = PhaseMode::Three;
    gOptions[Option::Advanced] = true;  // the waveform capture tells its progress
    gWaveAcqPeriod = 10.4f;
    if (!linked)
        gInterfaceType = LinkKind::None;
    fx.src->withState([group](EmulatedSource::State& s) {
        s.firmware.ms704Group = group;
        s.firmware.testSeconds = 1;
        s.arrayMode = QStringLiteral("BIN");
    });
    QTemporaryDir dir;
    const OpenedAsTheMenuDoes<frmMS704> wOpened("frmMS704");
    QVERIFY(wOpened);
    frmMS704& w = *wOpened;
    prepare(w, dir.path());
    w.show();
    const int groupIndex = group == "TVF" ? 1 : 0;
    QVERIFY(w.findChild<QRadioButton*>(QString("optPowerGroup(%1)").arg(groupIndex))->isChecked());
    w.selection.box(0, 0).value = 1;  // Steady State Limits, Nominal Voltage
    w.cmdStart_Click();
    QCOMPARE(w.run->info.TestResult, QString("COMPLETED"));
    QVERIFY(QFile::exists(dir.filePath("MeasData_400_Hz.txt")));
    QVERIFY2(fx.dlg->messages().isEmpty(), qPrintable(fx.dlg->messages().join('\n')));
    QCOMPARE(w.statusText(), QString("Completed"));
    w.close();
}

QTEST_MAIN(TestMs704Window)
#include "tst_ms704window.moc"

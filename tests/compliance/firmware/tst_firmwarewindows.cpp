#include "FirmwareFixture.h"
#include <compliance/firmware/FirmwareWindows.h>
#include <compliance/firmware/frmDCRipple.h>
#include <compliance/firmware/GroupTestFile.h>
#include <compliance/firmware/frmMS704.h>
#include <compliance/firmware/frmMil704.h>
#include <compliance/firmware/frmRTCA.h>
#include <core/Exchange.h>
#include <core/ui/WindowRegistry.h>
#include <platform/GridPrint.h>
#include <support/DocxReader.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <support/OpenAsTheMenuDoes.h>
#include <QtTest>
#include <QRegularExpression>
#include <core/LinkHealth.h>
#include <support/LanFixture.h>
#include <support/PressWhen.h>
#include <support/QuickWaitClock.h>

Q_DECLARE_METATYPE(FirmwareWindow)

// The firmware-driven test windows over the emulated source: registration,
// activation, selection handling, closing during a run, print before a run.
class TestFirmwareWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterFirmwareTestWindows(); }
    void registeredWithTheMainWindow();
    void do160ActivationFollowsTheSource();
    void do160ActivationPhaseShowsItsTests();
    void mil704ActivationInDcMode();
    void runningBoxReadsWhileLocked();
    void closingDuringARunWaitsForItToUnwind_data();
    void closingDuringARunWaitsForItToUnwind();
    void abortBeforeTheSecondTestNamesIt_data();
    void abortBeforeTheSecondTestNamesIt();
    void printBeforeAnyRun();
    void dcRippleWindow();
    void wordReportAfterARun();
    void reportNamesTheOpenedFile_data();
    void reportNamesTheOpenedFile();
    void refusedOpenChangesNothing_data();
    void refusedOpenChangesNothing();
    void tabToolTips_data();
    void tabToolTips();
    void wordReportName_data();
    void wordReportName();
    void textOutputRefused_data();
    void textOutputRefused();
    void wordReportFailureNamesItsWindow_data();
    void wordReportFailureNamesItsWindow();
    void wordReportBeforeAnyRun_data();
    void wordReportBeforeAnyRun();
    void do160EstimateFollowsOpenAndRepeat();
    void advancedMenusSetApart();

private:
    // A window of the kind after a run of one test, its reports and data
    // files in `folder`.
    // Opened as its menu item opens it; closed by the caller's
    // RegistryWindowsClosedAtScopeEnd.
    static frmFirmwareTest* afterARun(FirmwareWindow window, const QString& folder)
    {
        frmFirmwareTest* w = nullptr;
        int group = 0;
        if (window == FirmwareWindow::Do160) {
            w = OpenAsTheMenuDoes<frmRTCA>("frmRTCA");
            group = 2;
        } else if (window == FirmwareWindow::Mil704) {
            w = OpenAsTheMenuDoes<frmMil704>("frmMil704");
        } else {
            frmMS704* ms = OpenAsTheMenuDoes<frmMS704>("frmMS704");
            ms->ms().limitsPath = QFINDTESTDATA("../../../resources/MS704_Distortion_Limits.ini");
            auto* run = static_cast<Ms704Run*>(ms->run.get());
            run->reportsFolder = folder;
            run->durationsPath = QFINDTESTDATA("../../../resources/MS704_Durations.ini");
            w = ms;
            group = 2;
        }
        w->show();
        w->selection.box(group, 0).value = 1;
        w->refreshFromSelection();
        w->cmdStart_Click();
        return w;
    }
    template <class T> static T* child(QWidget& w, const QString& name)
    {
        return w.findChild<T*>(name);
    }
    // Saves a picture of the window when TORVIMO_SCREENSHOTS names a folder.
    static void shoot(QWidget& w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("TORVIMO_SCREENSHOTS");
        if (dir.isEmpty())
            return;
        QCoreApplication::processEvents();  // the layout of what activation showed
        w.adjustSize();
        w.grab().save(QDir(dir).filePath(name + ".png"));
    }
};

void TestFirmwareWindows::registeredWithTheMainWindow()
{
    RegisterFirmwareTestWindows();
    for (const char* w : {"frmRTCA", "frmMil704", "frmDCRipple"}) {
        QVERIFY(HasWindowOpener(w));
        QVERIFY(PendingWindows().filter(QString("(%1)").arg(w)).isEmpty());
    }
}

void TestFirmwareWindows::do160ActivationFollowsTheSource()
{
    FirmwareFixture fx;
    fx.src->withState([](EmulatedSource::State& s) {
        s.firmware.do160Standard = "EUR";
        s.firmware.do160Group = "3";
    });
    gThreePhase = PhaseMode::Single;
    gVoltRange = VoltRange::Low;
    const OpenedAsTheMenuDoes<frmRTCA> wOpened("frmRTCA");
    QVERIFY(wOpened);
    frmRTCA& w = *wOpened;
    w.show();
    QCOMPARE(fx.sent(), QStringList({"do160:stan? ", "do160:gro? "}));
    QVERIFY(child<QRadioButton>(w, "optStandard(2)")->isChecked());
    QVERIFY(child<QRadioButton>(w, "optGroup(2)")->isChecked());
    QCOMPARE(child<QRadioButton>(w, "optGroup(2)")->text(), QString("Group 3"));
    QCOMPARE(child<QComboBox>(w, "cmbInt")->count(), 24);
    QVERIFY(!child<QRadioButton>(w, "optPhase(3)")->isEnabled());
    QVERIFY(child<QRadioButton>(w, "optPhase(0)")->isChecked());
    QVERIFY(child<QCheckBox>(w, "chkNormal(2)")->isHidden());      // single phase
    QVERIFY(!child<QCheckBox>(w, "chkNormal(9)")->isHidden());     // Frequency Variations
    QCheckBox* surge = child<QCheckBox>(w, "chkAbnormal(3)");
    QCOMPARE(surge->text(), QString("Voltage Surge - Requires High V Range"));
    QVERIFY(!surge->isEnabled());
    QCOMPARE(child<QLabel>(w, "lblFNom")->text(), QString("400 Hz"));
    shoot(w, "frmRTCA");

    // Select All on the abnormal tab leaves the disabled surge box alone.
    w.findChild<QTabWidget*>("tabSections")->setCurrentIndex(2);
    child<QPushButton>(w, "cmdSelect")->click();
    QVERIFY(!surge->isChecked());
    QVERIFY(child<QCheckBox>(w, "chkAbnormal(0)")->isChecked());
    QVERIFY(w.testTimeText().startsWith("Times: hh:mm:ss\nTotal:   00:20:13"));  // 602 + 602 + 9 s (group 3)
    // Switching to RTCA hides and clears the group tests.
    child<QRadioButton>(w, "optStandard(0)")->click();
    QVERIFY(child<QCheckBox>(w, "chkNormal(9)")->isHidden());
    QVERIFY(child<QGroupBox>(w, "fraGroup")->isHidden());
    QCOMPARE(w.selection.box(0, 9).value, 0);
}

// The phase that activation chooses runs its click handling: with RTCA2
// kept from the source, "All" shows the three-phase unbalance test again
// (still cleared).
void TestFirmwareWindows::do160ActivationPhaseShowsItsTests()
{
    FirmwareFixture fx;
    fx.src->withState([](EmulatedSource::State& s) { s.firmware.do160Standard = "RTCA2"; });
    FirmwareSelection s = MakeDo160Selection();
    Do160SetStandard(s, 1);
    s.box(2, 4).value = 1;
    Do160SetPhase(s, 0);
    QVERIFY(!s.box(2, 4).visible);
    Do160Activate(s, CurrentFirmwareFacts());
    QCOMPARE(fx.sent(), QStringList({"do160:stan? ", "do160:gro? "}));
    QCOMPARE(s.phase, 3);
    QVERIFY(s.box(2, 4).visible);
    QCOMPARE(s.box(2, 4).value, 0);
}

void TestFirmwareWindows::mil704ActivationInDcMode()
{
    FirmwareFixture fx;
    gOutputMode = OutputMode::Dc;
    fx.src->withState([](EmulatedSource::State& s) { s.firmware.mil704Version = "f"; });
    const OpenedAsTheMenuDoes<frmMil704> wOpened("frmMil704");
    QVERIFY(wOpened);
    frmMil704& w = *wOpened;
    w.show();
    QCOMPARE(fx.sent(), QStringList({"mil704:vers? ", "mil704:freq? "}));
    QVERIFY(child<QRadioButton>(w, "optStandard(2)")->isChecked());
    QVERIFY(child<QGroupBox>(w, "fraTestFreq")->isHidden());  // DC: never shown
    QCOMPARE(child<QLabel>(w, "lblFNom")->text(), QString("DC"));
    QCOMPARE(child<QCheckBox>(w, "chkNormal(2)")->text(), QString("Voltage Ripple Test"));
    QStringList visible;
    for (QCheckBox* c : w.findChildren<QCheckBox*>())
        if (!c->isHidden())
            visible << c->text();
    visible.sort();
    QStringList expected{"Voltage Test (5.2.3)", "Voltage Ripple Test", "Voltage High (5.2.3)", "Voltage Low (5.2.3)",
                         "Voltage Test (5.2.5)", "Over Voltage Test (5.2.4)", "Under Voltage Test (5.2.4)"};
    expected.sort();
    QCOMPARE(visible, expected);
    shoot(w, "frmMil704");
}

// The box under test is marked while the run locks its frame: its text is
// drawn dark on the cyan, not in the grey of a disabled box.
void TestFirmwareWindows::runningBoxReadsWhileLocked()
{
    FirmwareFixture fx;
    const OpenedAsTheMenuDoes<frmRTCA> wOpened("frmRTCA");
    QVERIFY(wOpened);
    frmRTCA& w = *wOpened;
    w.show();
    w.selection.box(0, 0).value = 1;
    w.refreshFromSelection();
    QCheckBox* box = child<QCheckBox>(w, "chkNormal(0)");
    QVERIFY(box);
    QImage img;
    bool locked = false;
    // Looked at during the first countdown (the test has reached the
    // source), then the run is aborted.
    PressOnce look([&] { return !fx.src->state().firmware.started.isEmpty(); },
                   [&] {
                       locked = !box->isEnabled();
                       shoot(w, "frmRTCA-running");
                       img = box->grab().toImage();
                       w.cmdAbort_Click();
                   });
    w.cmdStart_Click();
    QVERIFY(look.done());
    QVERIFY(locked);
    QVERIFY(!img.isNull());
    int cyan = 0, dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() < 40 && c.green() > 215 && c.blue() > 215)
                ++cyan;
            else if (c.red() < 60 && c.green() < 60 && c.blue() < 60)
                ++dark;
        }
    QVERIFY2(cyan > img.width() * img.height() / 2, qPrintable(QString::number(cyan)));
    QVERIFY2(dark > 30, qPrintable(QString::number(dark)));
    QVERIFY(box->styleSheet().isEmpty());  // unmarked once the run is over
}

void TestFirmwareWindows::closingDuringARunWaitsForItToUnwind_data()
{
    QTest::addColumn<bool>("ignoresAbort");
    QTest::addColumn<QString>("result");
    QTest::newRow("the source stops") << false << "USER ABORT";
    QTest::newRow("the source goes on") << true << "USER ABORT: the source did not confirm the end of the test";
}

// Closing during a run aborts and closes once the run has unwound; a source
// that never reported the end of the aborted test is told in a box, since
// the status line goes with the window.
void TestFirmwareWindows::closingDuringARunWaitsForItToUnwind()
{
    QFETCH(bool, ignoresAbort);
    QFETCH(QString, result);
    FirmwareFixture fx;
    fx.src->withState([&](EmulatedSource::State& s) {
        s.firmware.testSeconds = 60;
        s.firmware.ignoresAbort = ignoresAbort;
    });
    const OpenedAsTheMenuDoes<frmRTCA> wOpened("frmRTCA");
    QVERIFY(wOpened);
    frmRTCA& w = *wOpened;
    w.show();
    w.selection.box(0, 0).value = 1;
    w.selection.box(0, 1).value = 1;
    w.refreshFromSelection();
    fx.sent();
    // The close request arrives during the first countdown (the test has
    // reached the source).
    PressOnce close([&] { return !fx.src->state().firmware.started.isEmpty(); }, [&w] { w.close(); });
    w.cmdStart_Click();
    QVERIFY(close.done());
    QVERIFY(!w.isVisible());
    QVERIFY(!w.run->running());
    QCOMPARE(w.run->info.TestResult, result);
    if (ignoresAbort) {
        QCOMPARE(fx.dlg->messages().size(), 1);
        QCOMPARE(fx.dlg->shown.last().icon, MsgIcon::Exclamation);
        QCOMPARE(fx.dlg->messages().first(),
                 QString("The test sequence was aborted, but the source did not report the end of the aborted "
                         "test.\r\nIt may still be running the test: check the source and the EUT."));
    } else {
        QVERIFY(fx.dlg->shown.isEmpty());
    }
    const QStringList l = collapsed(fx.sent());
    QCOMPARE(fx.src->state().firmware.started, QStringList({"DO160:NORM:VOLT_FREQ:MIN"}));
    QVERIFY(l.contains("ABORT "));
}

void TestFirmwareWindows::abortBeforeTheSecondTestNamesIt_data()
{
    QTest::addColumn<FirmwareWindow>("window");
    QTest::addColumn<QString>("test");
    QTest::newRow("DO-160") << FirmwareWindow::Do160 << "Normal State: Voltage and Frequency Maximum (16.5.1.1)";
    QTest::newRow("legacy MIL-STD-704") << FirmwareWindow::Mil704 << "Steady State: Voltage Modulation Test (5.2.3)";
}

// Two tests ticked, over LAN with replies 120 ms late: the first runs in
// full, and Abort comes in the completion poll before the second test's
// command. Only the abort and the polls for the end follow; the record and
// the status say the run was aborted before the second test, named.
void TestFirmwareWindows::abortBeforeTheSecondTestNamesIt()
{
    QFETCH(FirmwareWindow, window);
    QFETCH(QString, test);
    LanFixture lan;
    QVERIFY(lan.connect(false));
    QuickWaitClock clock;
    gCmdDelay = 0;
    gAppTitle = "Torvimo";
    gDecimalChar = '.';
    gFrequency = 400;
    gOutputMode = OutputMode::Ac;
    gPhaseSettings[0].ACVolt = 115;
    gVoltRange = VoltRange::High;
    lan.src.withState([](EmulatedSource::State& s) { s.firmware.testSeconds = 1; });
    const RegistryWindowsClosedAtScopeEnd closesAtEnd;
    QPointer<frmFirmwareTest> w;
    if (window == FirmwareWindow::Do160)
        w = OpenAsTheMenuDoes<frmRTCA>("frmRTCA");
    else
        w = OpenAsTheMenuDoes<frmMil704>("frmMil704");
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->selection.box(0, 0).value = 1;
    w->selection.box(0, 1).value = 1;
    w->refreshFromSelection();
    QCoreApplication::processEvents();
    lan.src.clearLog();
    lan.src.setReplyDelay(120);
    // Pressed once the relay of the second test is closed, in the poll
    // that comes before its command.
    qsizetype atPress = -1;
    const auto secondTestsPoll = [&] {
        const QStringList log = lan.src.log();
        // The first test's command (an exact match of the whole line).
        const qsizetype first = log.indexOf(QRegularExpression("\\*OPC;:.*"));
        const qsizetype relay = first < 0 ? -1 : log.indexOf("outp 1", first);
        return relay >= 0 && log.mid(relay).contains("*OPC?");
    };
    PressOnce press(secondTestsPoll, [&] {
        atPress = lan.src.log().size();
        w->cmdAbort_Click();
    });
    w->cmdStart_Click();
    QVERIFY2(atPress >= 0, "the press did not come during the run");
    lan.src.setReplyDelay(0);
    // The abort may be the last line sent: it arrives after the run returns.
    QTRY_VERIFY(lan.src.log().mid(atPress).contains("ABORT"));
    const EmulatedSource::State s = lan.src.state();
    QCOMPARE(s.firmware.started.size(), 1);
    QVERIFY(!s.firmware.running);
    for (const QString& line : lan.src.log().mid(atPress))
        QVERIFY2(QStringList({"ABORT", "syst:err?", "*OPC?"}).contains(line) || exchange::IsProbeLine(line), qPrintable(line));
    QVERIFY(!w->run->running());
    QCOMPARE(w->run->info.TestResult, "USER ABORT: aborted before " + test + " started");
    QCOMPARE(w->run->info.TimeEnded, QString("NONE"));
    QCOMPARE(w->statusText(), "Test sequence aborted by user before " + test + " started...");
    w->hide();
}

void TestFirmwareWindows::printBeforeAnyRun()
{
    FirmwareFixture fx;
    gReportFormat = ReportFormat::Printer;
    SetPrintToPdf(true);
    QTemporaryDir dir;
    fx.dlg->files = {dir.filePath("page.pdf")};
    const OpenedAsTheMenuDoes<frmMil704> wOpened("frmMil704");
    QVERIFY(wOpened);
    frmMil704& w = *wOpened;
    w.show();
    w.cmdPrint_Click();
    SetPrintToPdf(false);
    // The page's first lines come out; the status line tells where it stopped.
    QVERIFY(fx.dlg->messages().isEmpty());
    QVERIFY(QFileInfo(dir.filePath("page.pdf")).size() > 0);
    QVERIFY(child<QPushButton>(w, "cmdPrint")->isEnabled());
    QCOMPARE(w.statusText(), QString("Print operation failed. The nominal frequency \"\" is not a number."));
    const QString text = PdfText(dir.filePath("page.pdf"));
    if (!text.isEmpty()) {
        QVERIFY(text.contains("TEST CONDITIONS:"));
        QVERIFY(!text.contains("Nominal voltage"));
    }

    // A printer that cannot be used is told in the status line as well.
    SetPrintToPdf(true);
    fx.dlg->files = {dir.filePath("no such folder/page.pdf")};
    w.cmdPrint_Click();
    SetPrintToPdf(false);
    QVERIFY(fx.dlg->messages().isEmpty());
    // The file and the system's reason.
    QCOMPARE(w.statusText(), "Print operation failed. The file " + QDir::toNativeSeparators(dir.filePath("no such folder/page.pdf"))
                                 + " could not be written: No such file or directory.");
    QVERIFY(child<QPushButton>(w, "cmdPrint")->isEnabled());
}

void TestFirmwareWindows::dcRippleWindow()
{
    FirmwareFixture fx;
    gThreePhase = PhaseMode::Single;
    const OpenedAsTheMenuDoes<frmDCRipple> wOpened("frmDCRipple");
    QVERIFY(wOpened);
    frmDCRipple& w = *wOpened;
    w.show();
    QVERIFY(!child<QCheckBox>(w, "chkPhase(1)")->isEnabled());
    QVERIFY(child<QCheckBox>(w, "chkPhase(0)")->isChecked());
    QVERIFY(child<QPushButton>(w, "cmdStart")->isEnabled());
    QCOMPARE(w.statusText(), QString("Ready..."));
    QCOMPARE(gOutputMode, OutputMode::AcDc);
    shoot(w, "frmDCRipple");
    w.close();
    QCOMPARE(gOutputMode, OutputMode::Ac);
}

void TestFirmwareWindows::wordReportAfterARun()
{
    FirmwareFixture fx;
    QTemporaryDir dir;
    qputenv("TORVIMO_RESOURCES", QFINDTESTDATA("../../../resources").toLocal8Bit());
    gReportFormat = ReportFormat::WordProcessor;
    gFileNamePrompt = ReportNaming::Automatic;
    gReportFolder = dir.path();
    const OpenedAsTheMenuDoes<frmRTCA> wOpened("frmRTCA");
    QVERIFY(wOpened);
    frmRTCA& w = *wOpened;
    w.show();
    w.selection.box(2, 2).value = 1;
    w.refreshFromSelection();
    w.cmdStart_Click();
    QCOMPARE(w.run->info.TestResult, QString("COMPLETED"));
    w.cmdPrint_Click();
    const QStringList made = QDir(dir.path()).entryList({"DO160-*.docx"});
    QCOMPARE(made.size(), 1);
    // No box after a report written whole; the status line ends ready.
    QCOMPARE(fx.dlg->messages(), QStringList());
    QCOMPARE(w.statusText(), QString("Ready..."));

    // The text-file choice is refused with its message.
    gReportFormat = ReportFormat::TextFile;
    w.cmdPrint_Click();
    QCOMPARE(fx.dlg->messages().last(), QString("Sorry, text file output in RTCA/DO-160\r\nmode not supported."));
}

void TestFirmwareWindows::reportNamesTheOpenedFile_data()
{
    QTest::addColumn<FirmwareWindow>("window");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("DO-160") << FirmwareWindow::Do160 << "abnormal.160";
    QTest::newRow("legacy MIL-STD-704") << FirmwareWindow::Mil704 << "steady.704";
    QTest::newRow("advanced MIL-STD-704") << FirmwareWindow::Ms704 << "interrupt.704";
}

// A run started after File > Open names in its report the file it ran,
// however the file came to the window (Open, Save or Save As), and a run
// after New names none.
void TestFirmwareWindows::reportNamesTheOpenedFile()
{
    QFETCH(FirmwareWindow, window);
    QFETCH(QString, fileName);
    FirmwareFixture fx;
    gInterfaceType = LinkKind::None;
    QTemporaryDir dir;
    const RegistryWindowsClosedAtScopeEnd closesAtEnd;
    QPointer<frmFirmwareTest> w;
    FirmwareSelection made;
    int group = 0;
    switch (window) {
    case FirmwareWindow::Do160:
        w = OpenAsTheMenuDoes<frmRTCA>("frmRTCA");
        made = MakeDo160Selection();
        group = 2;
        break;
    case FirmwareWindow::Mil704:
        w = OpenAsTheMenuDoes<frmMil704>("frmMil704");
        made = MakeMil704Selection();
        break;
    case FirmwareWindow::Ms704: {
        frmMS704* ms = OpenAsTheMenuDoes<frmMS704>("frmMS704");
        ms->ms().limitsPath = QFINDTESTDATA("../../../resources/MS704_Distortion_Limits.ini");
        auto* run = static_cast<Ms704Run*>(ms->run.get());
        run->reportsFolder = dir.path();
        run->durationsPath = QFINDTESTDATA("../../../resources/MS704_Durations.ini");
        w = ms;
        made = MakeMs704Selection().base;
        group = 2;
        break;
    }
    }
    made.box(group, 0).value = 1;
    const QString path = dir.filePath(fileName);
    QVERIFY(SaveTestFile(made, path));
    w->show();
    fx.dlg->files.push_back(path);
    w->mnuFOpen_Click();
    QVERIFY(w->selection.box(group, 0).ticked());
    w->cmdStart_Click();
    QCOMPARE(w->run->info.TestResult, QString("COMPLETED"));
    QCOMPARE(w->run->info.TestFileName, fileName);

    w->mnuFNew_Click();
    w->selection.box(group, 0).value = 1;
    w->refreshFromSelection();
    w->cmdStart_Click();
    QCOMPARE(w->run->info.TestFileName, QString(" "));
    w->close();
}

void TestFirmwareWindows::refusedOpenChangesNothing_data()
{
    QTest::addColumn<FirmwareWindow>("window");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("message");
    const QString wrong160 = "File type selected is not a valid for this test mode.\r\nEN 61000-4 file type must be .160.";
    const QString wrong704 = "File type selected is not a valid for this test mode.\r\nEN 61000-4 file type must be .704.";
    QTest::newRow("DO-160, cancelled") << FirmwareWindow::Do160 << true << QString();
    QTest::newRow("DO-160, wrong type") << FirmwareWindow::Do160 << false << wrong160;
    QTest::newRow("legacy MIL-STD-704, cancelled") << FirmwareWindow::Mil704 << true << QString();
    QTest::newRow("legacy MIL-STD-704, wrong type") << FirmwareWindow::Mil704 << false << wrong704;
    QTest::newRow("advanced MIL-STD-704, cancelled") << FirmwareWindow::Ms704 << true << QString();
    QTest::newRow("advanced MIL-STD-704, wrong type") << FirmwareWindow::Ms704 << false << wrong704;
}

// After a run, File > Open cancelled or refused for its type leaves the
// window as it was: the run just made can still be printed. A file tried
// disables printing until the next run, whether it loads or not (a damaged
// file changes nothing else).
void TestFirmwareWindows::refusedOpenChangesNothing()
{
    QFETCH(FirmwareWindow, window);
    QFETCH(bool, cancelled);
    QFETCH(QString, message);
    FirmwareFixture fx;
    QTemporaryDir dir;
    const RegistryWindowsClosedAtScopeEnd closesAtEnd;
    frmFirmwareTest* const w = afterARun(window, dir.path());
    QCOMPARE(w->run->info.TestResult, QString("COMPLETED"));
    auto* print = child<QPushButton>(*w, "cmdPrint");
    QVERIFY(print->isEnabled());
    const FirmwareSelection before = w->selection;
    fx.dlg->files.push_back(cancelled ? std::nullopt : std::optional<QString>(dir.filePath("tests.txt")));
    w->mnuFOpen_Click();
    QCOMPARE(fx.dlg->messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(print->isEnabled());
    for (int g = 0; g < before.groups.size(); ++g)
        for (int b = 0; b < before.groups.at(g).boxes.size(); ++b)
            QCOMPARE(w->selection.box(g, b).value, before.groups.at(g).boxes.at(b).value);
    QCOMPARE(w->selection.testFileName, before.testFileName);

    const QString ext = window == FirmwareWindow::Do160 ? ".160" : ".704";
    const QString damaged = dir.filePath("damaged" + ext);
    {
        QFile f(damaged);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[General Settings]\r\nTest_Standard=abc\r\n");
    }
    fx.dlg->files.push_back(damaged);
    w->mnuFOpen_Click();
    QCOMPARE(fx.dlg->messages().size(), message.isEmpty() ? 1 : 2);
    QVERIFY(!print->isEnabled());
    for (int g = 0; g < before.groups.size(); ++g)
        for (int b = 0; b < before.groups.at(g).boxes.size(); ++b)
            QCOMPARE(w->selection.box(g, b).value, before.groups.at(g).boxes.at(b).value);
    QCOMPARE(w->selection.testFileName, before.testFileName);

    const QString path = dir.filePath(window == FirmwareWindow::Do160 ? "saved.160" : "saved.704");
    QVERIFY(SaveTestFile(w->selection, path));
    fx.dlg->files.push_back(path);
    w->mnuFOpen_Click();
    QVERIFY(!print->isEnabled());
    QCOMPARE(w->selection.testFileName, path);
    w->close();
}

void TestFirmwareWindows::tabToolTips_data()
{
    QTest::addColumn<FirmwareWindow>("window");
    QTest::addColumn<QStringList>("captions");  // in tab order
    QTest::addColumn<QStringList>("tips");
    QTest::newRow("DO-160") << FirmwareWindow::Do160
                            << QStringList{"Normal State", "Emergency", "Abnormal", "Observations"}
                            << QStringList{"Test selections for Normal State Tests",
                                           "Test selections for Emergency tests", "Test selections for Abnormal tests",
                                           "User observations made during test"};
    QTest::newRow("legacy MIL-STD-704")
        << FirmwareWindow::Mil704 << QStringList{"Steady State", "Transient", "Emergency", "Abnormal", "Observations"}
        << QStringList{"Test selections for Steady State Tests", "Test selections for Transient State Tests",
                       "Test selections for Emergency tests", "Test selections for Abnormal tests",
                       "User observations during the test"};
    QTest::newRow("advanced MIL-STD-704")
        << FirmwareWindow::Ms704
        << QStringList{"Test Settings", "EUT Performance Test", "Normal (1)", "Norm Transients (1)", "Transfer (2)",
                       "Abnormal (3)", "Emergency (4)", "Power Failure (6)", "Observations"}
        << QStringList{"Standard Revision and EUT group selections", "EUT Validation tests",
                       "Test selections for Steady State Tests", "Test selections for Normal Transients Tests",
                       "Test selections for Transfer Interrupts", "Test selections for Abnormal tests",
                       "Test selections for Emergency tests", "Test selections for Power Failure tests",
                       "User observations during the test"};
}

// The tabs in their order with their tool tips; the advanced window's
// settings frames lie on its first tab, its measurements on the second,
// and Select All on a test tab ticks that tab's boxes.
void TestFirmwareWindows::tabToolTips()
{
    QFETCH(FirmwareWindow, window);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, tips);
    FirmwareFixture fx;
    gInterfaceType = LinkKind::None;
    const RegistryWindowsClosedAtScopeEnd closesAtEnd;
    QPointer<frmFirmwareTest> w;
    if (window == FirmwareWindow::Do160)
        w = OpenAsTheMenuDoes<frmRTCA>("frmRTCA");
    else if (window == FirmwareWindow::Mil704)
        w = OpenAsTheMenuDoes<frmMil704>("frmMil704");
    else
        w = OpenAsTheMenuDoes<frmMS704>("frmMS704");
    QTabWidget* tabs = w->findChild<QTabWidget*>("tabSections");
    QStringList shownCaptions, shownTips;
    for (int t = 0; t < tabs->count(); ++t) {
        shownCaptions << tabs->tabText(t);
        shownTips << tabs->tabToolTip(t);
    }
    QCOMPARE(shownCaptions, captions);
    QCOMPARE(shownTips, tips);
    if (window != FirmwareWindow::Ms704)
        return;
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(w->findChild<QPlainTextEdit*>("txtObservations")->toPlainText(), QString("Observations:\n"));
    QCOMPARE(w->findChild<QGroupBox*>("fraRevision")->title(), QString("Mil-Std 704 &Rev:"));
    for (const char* frame : {"fraPowerGroup", "fraTestFreq", "fraRevision", "fraPhase"})
        QVERIFY2(tabs->widget(0)->isAncestorOf(w->findChild<QWidget*>(frame)), frame);
    QCOMPARE(tabs->widget(1)->objectName(), QString("fraMeas"));
    // Select All on the settings and measurement tabs ticks nothing; on
    // "Abnormal (3)" the abnormal boxes.
    auto* selectAll = w->findChild<QPushButton*>("cmdSelect");
    for (int t : {0, 1}) {
        tabs->setCurrentIndex(t);
        selectAll->click();
        for (const TestGroup& g : w->selection.groups)
            for (const TestBox& b : g.boxes)
                QVERIFY(!b.ticked());
    }
    tabs->setCurrentIndex(5);
    selectAll->click();
    QVERIFY(w->selection.box(3, 1).ticked());
    QVERIFY(!w->selection.box(0, 0).ticked());
}

void TestFirmwareWindows::wordReportName_data()
{
    QTest::addColumn<FirmwareWindow>("window");
    QTest::addColumn<QString>("typed");     // after the proposed answer; "/" first: a complete path instead
    QTest::addColumn<QString>("expected");  // "data/", "settings/" or "other/" and the file (a pattern when automatic)
    QTest::newRow("legacy, name after the prefix") << FirmwareWindow::Mil704 << "run1" << "settings/MIL704-run1.docx";
    QTest::newRow("legacy, complete path") << FirmwareWindow::Mil704 << "/other/r5" << "other/r5.docx";
    QTest::newRow("legacy, automatic") << FirmwareWindow::Mil704 << QString() << "settings/MIL704-*.docx";
    QTest::newRow("advanced, name after the prefix") << FirmwareWindow::Ms704 << "run1" << "data/MS704_TAC-run1.docx";
    QTest::newRow("advanced, complete path") << FirmwareWindow::Ms704 << "/other/r5" << "other/r5.docx";
    // The advanced report's automatic names lie beside its measurement data,
    // whatever the report folder setting.
    QTest::newRow("advanced, automatic") << FirmwareWindow::Ms704 << QString() << "data/MS704_TAC-*.docx";
}

// The MIL-STD-704 windows propose the folder and prefix for the report's
// name and take a complete path as well.
void TestFirmwareWindows::wordReportName()
{
    QFETCH(FirmwareWindow, window);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    FirmwareFixture fx;
    gInterfaceType = LinkKind::None;
    QTemporaryDir dir;
    for (const char* sub : {"data", "settings", "other"})
        QVERIFY(QDir(dir.path()).mkdir(sub));
    qputenv("TORVIMO_RESOURCES", QFINDTESTDATA("../../../resources").toLocal8Bit());
    gReportFormat = ReportFormat::WordProcessor;
    gReportFolder = dir.filePath("settings");
    gFileNamePrompt = typed.isEmpty() ? ReportNaming::Automatic : ReportNaming::Ask;
    const RegistryWindowsClosedAtScopeEnd closesAtEnd;
    frmFirmwareTest* const w = afterARun(window, dir.filePath("data"));
    const QString proposed = window == FirmwareWindow::Mil704 ? dir.filePath("settings/MIL704-")
                                                              : dir.filePath("data/MS704_TAC-");
    if (!typed.isEmpty())
        fx.dlg->inputs.push_back(typed.startsWith('/') ? dir.path() + typed : proposed + typed);
    w->cmdPrint_Click();
    const QString folder = dir.filePath(expected.section('/', 0, 0));
    const QStringList made = QDir(folder).entryList({expected.section('/', 1)}, QDir::Files);
    QCOMPARE(made.size(), 1);
    QCOMPARE(fx.dlg->messages(), QStringList());
    QCOMPARE(w->statusText(), window == FirmwareWindow::Ms704 ? QString("Print processing: Completed.")
                                                              : QString("Ready..."));
    if (typed.isEmpty())
        return;
    const ScriptedDialogs::Shown& asked = fx.dlg->shown.first();
    QCOMPARE(asked.kind, QString("input"));
    QCOMPARE(asked.caption, QString("Test Report Filename Input Request"));
    QCOMPARE(asked.text, QString("Enter filename for test report. The '.docx' extension,\r\n"
                                 "directory path shown and an '%1'\r\npre-fix will be added automatically.\r\n"
                                 "You can also type in a complete path + filename.")
                             .arg(window == FirmwareWindow::Mil704 ? "MIL704-" : "MS704_GRP-"));
    QCOMPARE(asked.proposed, QDir::toNativeSeparators(proposed));
}

void TestFirmwareWindows::textOutputRefused_data()
{
    QTest::addColumn<FirmwareWindow>("window");
    QTest::addColumn<QString>("message");
    QTest::newRow("DO-160") << FirmwareWindow::Do160 << "Sorry, text file output in RTCA/DO-160\r\nmode not supported.";
    QTest::newRow("legacy MIL-STD-704") << FirmwareWindow::Mil704
                                        << "Sorry, text file output in MIL-STD 704\r\nmode not supported.";
    QTest::newRow("advanced MIL-STD-704") << FirmwareWindow::Ms704
                                          << "Sorry, text file output in MIL-STD 704\r\nMIL-STD 704 mode not "
                                             "supported. Select\r\nMS Word setting in Options menu.";
}

void TestFirmwareWindows::textOutputRefused()
{
    QFETCH(FirmwareWindow, window);
    QFETCH(QString, message);
    FirmwareFixture fx;
    gInterfaceType = LinkKind::None;
    QTemporaryDir dir;
    gReportFormat = ReportFormat::TextFile;
    const RegistryWindowsClosedAtScopeEnd closesAtEnd;
    frmFirmwareTest* const w = afterARun(window, dir.path());
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);  // the run's data files
    w->cmdPrint_Click();
    QCOMPARE(fx.dlg->messages(), QStringList{message});
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), files);
    QCOMPARE(w->statusText(), QString("Ready..."));
}

void TestFirmwareWindows::wordReportFailureNamesItsWindow_data()
{
    QTest::addColumn<FirmwareWindow>("window");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("status");
    QTest::newRow("DO-160") << FirmwareWindow::Do160 << "Error in function Print_DO160_Word of module frmRTCA."
                            << "Ready...";
    QTest::newRow("legacy MIL-STD-704") << FirmwareWindow::Mil704
                                        << "Error in function Print_MIL704_Word of module frmMil704." << "Ready...";
    QTest::newRow("advanced MIL-STD-704") << FirmwareWindow::Ms704
                                          << "Error in function Print_MS704_Word of module frmMS704."
                                          << "Print processing: Initializing MS word file.";
}

// A Word report that cannot be written (no template) says so in one
// critical box that names the window's own report procedure.
void TestFirmwareWindows::wordReportFailureNamesItsWindow()
{
    QFETCH(FirmwareWindow, window);
    QFETCH(QString, first);
    FirmwareFixture fx;
    gInterfaceType = LinkKind::None;
    QTemporaryDir dir, empty;
    qputenv("TORVIMO_RESOURCES", empty.path().toLocal8Bit());
    gReportFormat = ReportFormat::WordProcessor;
    gFileNamePrompt = ReportNaming::Automatic;
    gReportFolder = dir.path();
    const RegistryWindowsClosedAtScopeEnd closesAtEnd;
    frmFirmwareTest* const w = afterARun(window, dir.path());
    w->cmdPrint_Click();
    qunsetenv("TORVIMO_RESOURCES");
    QCOMPARE(fx.dlg->shown.size(), 1);
    QCOMPARE(fx.dlg->shown.first().icon, MsgIcon::Critical);
    QCOMPARE(fx.dlg->shown.first().text.section("\r\n", 0, 0), first);
    QVERIFY(QDir(dir.path()).entryList({"*.docx"}).isEmpty());
    // The report ended before its first part: the status keeps the text
    // shown while the file name was settled.
    QFETCH(QString, status);
    QCOMPARE(w->statusText(), status);
}

void TestFirmwareWindows::wordReportBeforeAnyRun_data()
{
    QTest::addColumn<FirmwareWindow>("window");
    QTest::addColumn<QString>("first");  // the error box's first line; empty: a report is written
    QTest::addColumn<QString>("pattern");
    QTest::newRow("DO-160") << FirmwareWindow::Do160 << QString() << "DO160-*.docx";
    QTest::newRow("legacy MIL-STD-704") << FirmwareWindow::Mil704
                                        << "Error in function Print_MIL704_Word of module frmMil704." << "*.docx";
    QTest::newRow("advanced MIL-STD-704") << FirmwareWindow::Ms704
                                          << "Error in function Print_MS704_Word of module frmMS704." << "*.docx";
}

// Before any run the record has no nominal frequency: the MIL-STD-704
// reports, which tell AC from DC by it, fail with their window's error box
// and write nothing; the DO-160 report, always AC, is written.
void TestFirmwareWindows::wordReportBeforeAnyRun()
{
    QFETCH(FirmwareWindow, window);
    QFETCH(QString, first);
    QFETCH(QString, pattern);
    FirmwareFixture fx;
    gInterfaceType = LinkKind::None;
    QTemporaryDir dir;
    qputenv("TORVIMO_RESOURCES", QFINDTESTDATA("../../../resources").toLocal8Bit());
    gReportFormat = ReportFormat::WordProcessor;
    gFileNamePrompt = ReportNaming::Automatic;
    gReportFolder = dir.path();
    const RegistryWindowsClosedAtScopeEnd closesAtEnd;
    QPointer<frmFirmwareTest> w;
    if (window == FirmwareWindow::Do160) {
        w = OpenAsTheMenuDoes<frmRTCA>("frmRTCA");
    } else if (window == FirmwareWindow::Mil704) {
        w = OpenAsTheMenuDoes<frmMil704>("frmMil704");
    } else {
        frmMS704* ms = OpenAsTheMenuDoes<frmMS704>("frmMS704");
        ms->ms().limitsPath = QFINDTESTDATA("../../../resources/MS704_Distortion_Limits.ini");
        static_cast<Ms704Run*>(ms->run.get())->reportsFolder = dir.path();
        w = ms;
    }
    w->show();
    w->cmdPrint_Click();
    const QStringList made = QDir(dir.path()).entryList({pattern});
    if (first.isEmpty()) {
        QCOMPARE(made.size(), 1);
        QCOMPARE(fx.dlg->messages(), QStringList());
    } else {
        QVERIFY(made.isEmpty());
        QCOMPARE(fx.dlg->shown.size(), 1);
        QCOMPARE(fx.dlg->shown.first().icon, MsgIcon::Critical);
        QCOMPARE(fx.dlg->shown.first().text,
                 first + "\r\nThe nominal frequency \"\" is not a number.");
    }
    // The report writes a copy of the record: the record itself keeps its
    // empty result (no run), as before the Print.
    QCOMPARE(w->run->info.TestResult, QString());
    QVERIFY(child<QPushButton>(*w, "cmdPrint")->isEnabled());
}

// The DO-160 estimate follows an opened file's standard and group as it
// follows the operator's choice of them, and the repeat box once its entry
// ends.
void TestFirmwareWindows::do160EstimateFollowsOpenAndRepeat()
{
    FirmwareFixture fx;
    gInterfaceType = LinkKind::None;
    QTemporaryDir dir;
    const QString path = dir.filePath("eurocae3.160");
    FirmwareSelection s = MakeDo160Selection();
    Do160SetStandard(s, 2);
    Do160SetGroup(s, 2);
    s.box(0, 0).value = 1;
    QVERIFY(SaveTestFile(s, path));

    // The estimate of the same selection made by hand.
    const OpenedAsTheMenuDoes<frmRTCA> byHandOpened("frmRTCA");
    QVERIFY(byHandOpened);
    frmRTCA& byHand = *byHandOpened;
    byHand.show();
    child<QRadioButton>(byHand, "optStandard(2)")->click();
    child<QRadioButton>(byHand, "optGroup(2)")->click();
    child<QCheckBox>(byHand, "chkNormal(0)")->click();
    const QString expected = byHand.testTimeText().section("\n", 1, 1);
    QVERIFY2(expected.startsWith("Total:   "), qPrintable(expected));

    const OpenedAsTheMenuDoes<frmRTCA> wOpened("frmRTCA");

    QVERIFY(wOpened);

    frmRTCA& w = *wOpened;
    w.show();
    fx.dlg->files.push_back(path);
    w.mnuFOpen_Click();
    QVERIFY2(fx.dlg->messages().isEmpty(), qPrintable(fx.dlg->messages().join(" | ")));
    QVERIFY(child<QRadioButton>(w, "optGroup(2)")->isChecked());
    QCOMPARE(w.testTimeText().section("\n", 1, 1), expected);

    // The repeated interruptions: a repeat count counts once its entry
    // ends, taken by its rule; one out of range is refused, naming the box,
    // and the count before it stays.
    child<QCheckBox>(w, "chkNormal(0)")->click();
    child<QCheckBox>(w, "chkNormal(7)")->click();
    auto* repeat = child<QLineEdit>(w, "txtRepeat");
    QCOMPARE(repeat->text(), QString("2"));
    const QString twice = w.testTimeText();
    repeat->setFocus();
    repeat->selectAll();
    QTest::keyClicks(repeat, "4");
    QCOMPARE(repeat->text(), QString("4"));
    QCOMPARE(w.testTimeText(), twice);  // not yet taken
    QTest::keyClick(repeat, Qt::Key_Return);
    const QString four = w.testTimeText();
    QVERIFY(four != twice);
    QCOMPARE(w.selection.repeat, QString("4"));
    // Never corrected as it is typed: "47" is more than 9.
    QTest::keyClicks(repeat, "7");
    QCOMPARE(repeat->text(), QString("47"));
    QTest::keyClick(repeat, Qt::Key_Return);
    QCOMPARE(fx.dlg->messages().value(0), QString("Repeat: \"47\" is outside 1 to 9. "
                                                  "The power interruption test is repeated 1 to 9 times."));
    QCOMPARE(repeat->text(), QString("4"));
    QCOMPARE(w.selection.repeat, QString("4"));
    QCOMPARE(w.testTimeText(), four);
}

// The advanced window's File menu sets Print apart from the file commands
// and from Exit, and its Run menu Stop from All.
void TestFirmwareWindows::advancedMenusSetApart()
{
    FirmwareFixture fx;
    gInterfaceType = LinkKind::None;
    const OpenedAsTheMenuDoes<frmMS704> msOpened("frmMS704");
    QVERIFY(msOpened);
    frmMS704& ms = *msOpened;
    const OpenedAsTheMenuDoes<frmRTCA> rtcaOpened("frmRTCA");
    QVERIFY(rtcaOpened);
    frmRTCA& rtca = *rtcaOpened;
    const auto items = [](QWidget& w, const QString& menu) {
        QStringList out;
        for (QAction* top : w.findChild<QMenuBar*>()->actions())
            if (top->text() == menu)
                for (QAction* a : top->menu()->actions())
                    out << (a->isSeparator() ? "-" + a->objectName() : a->text());
        return out;
    };
    QCOMPARE(items(ms, "&File"), (QStringList{"&New", "&Open...", "&Save", "Save &As...", "-mnuFBar1", "&Print...",
                                              "-mnuFBar2", "E&xit"}));
    QCOMPARE(items(ms, "&Run"), (QStringList{"&All", "-mnuRBar1", "St&op"}));
    // The DO-160 window's menus have none.
    QCOMPARE(items(rtca, "&File"), (QStringList{"&New", "&Open...", "&Save", "Save &As...", "&Print...", "E&xit"}));
    QCOMPARE(items(rtca, "&Run"), (QStringList{"&All", "St&op"}));
}

QTEST_MAIN(TestFirmwareWindows)
#include "tst_firmwarewindows.moc"

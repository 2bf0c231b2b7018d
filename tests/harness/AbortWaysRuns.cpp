// Rows of the abort table: the IEC 61000-4-11 dips, the DC ripple list, the
// firmware-driven DO-160 and MIL-STD-704 windows, the transient program,
// modulation, the sequencer, a test-table run and a transient list. Each
// runs in its window (or its runner where the window adds no way out) and
// presses as the operator does, from inside the run's wait.
#include "AbortWaysCase.h"
#include <support/RegisteredWindowProbe.h>
#include "RunSetups.h"
#include "TableSteps.h"
#include <QtTest>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <support/PersonPress.h>
#include <QTableWidget>
#include <compliance/firmware/Ms704Run.h>
#include <compliance/firmware/frmDCRipple.h>
#include <compliance/switching/frmABD0100Dips.h>
#include <compliance/firmware/frmMS704.h>
#include <compliance/firmware/frmMil704.h>
#include <compliance/firmware/frmRTCA.h>
#include <compliance/iec/frmIEC411Test.h>
#include <compliance/tables/TableRun.h>
#include <compliance/tables/profiles/Do160Profile.h>
#include <core/LinkHealth.h>
#include <transients/ListRun.h>
#include <transients/frmModulation.h>
#include <transients/frmSequencer.h>
#include <transients/frmTrans.h>
#include "compliance/iec/IecRunFixture.h"
#include "RunWindowSetups.h"
#include <calibration/CalibrationWindows.h>
#include <compliance/firmware/FirmwareWindows.h>
#include <compliance/iec/IecWindows.h>
#include <compliance/switching/SwitchingWindows.h>
#include <compliance/tables/TableWindows.h>
#include <measurement/MeasurementWindows.h>
#include <measurement/TraceWindows.h>
#include <transients/TransientsWindows.h>
#include <QPointer>
#include <QTemporaryDir>
#include <utility>

namespace {

// Leaves a dialog or window the given way, as the operator does: `abort`
// is its Abort or Stop button, `menu` its menu's Abort or Stop, `off` its
// relay's Off (the run's question answered Yes).
void leave(QWidget& w, Way way, const std::function<void()>& abort, const std::function<void()>& menu = {},
           const std::function<void()>& off = {})
{
    switch (way) {
    case Way::Abort: abort(); break;
    case Way::Menu:
        QVERIFY2(menu, "the row has no menu item that ends the run");
        menu();
        break;
    case Way::Close: w.close(); break;
    case Way::Escape: QTest::keyClick(&w, Qt::Key_Escape); break;
    case Way::Signal:
    case Way::Exit:
    case Way::ExitNo:
    case Way::CloseBox: break;  // the bench ends the program in place of the press
    case Way::Off:
        QVERIFY2(off, "the row has no relay switch that ends the run");
        AbortBench::current()->dlg().answers = {true};  // the run is aborted
        off();
        break;
    }
}

// The reply delay of a case: 100 to 150 ms, different from case to case.
int lateMs(Stage s, Way w) { return 100 + (int(s) * 17 + int(w) * 23) % 51; }

}  // namespace

namespace abortways {

void RegisterRowWindows()
{
    RegisterOpenersOnce<RegisterTransientsWindows, RegisterMeasurementWindows, RegisterIecWindows,
                        RegisterTraceWindows, RegisterCalibrationWindows, RegisterFirmwareTestWindows,
                        RegisterTableWindows, RegisterSwitchingWindows>();
}

// The dips after a 50 % dip of 2 s at 230 V / 50 Hz. A run still armed
// after the press is ticked by hand: the dips it would then send show.
void iec(Stage stage, Way way, AbortSeen& seen)
{
    AbortBench b(lateMs(stage, way));
    QVERIFY(b.connected);
    const RowWindowsClosedAtEnd closed;
    gFrequency = 50;
    gPhaseSettings[0].ACVolt = 230;
    gUserLimits = {65, 45, 300, 150, 0, 0, 0, 0, 0};
    gVoltRange = VoltRange::High;
    gPcSecond = 970;
    QPointer<frmIEC411Test> w = OpenRowWindow<frmIEC411Test>("frmIEC411Test");
    QVERIFY_OPENED_BY_REGISTRY(w);
    w->measTimer()->stop();
    w->grdSequence->item(0, 0)->setText("50");
    w->grdSequence->item(0, 3)->setText("1");
    w->grdSequence->item(0, 4)->setText("2");
    w->txtPreTest->setText(stage == Stage::BetweenSteps ? "5" : "0");
    b.settledLog();
    b.src().clearLog();
    std::function<bool()> ready;
    switch (stage) {
    case Stage::LateReply: ready = Received(b.src(), "syst:err?"); break;
    case Stage::Measurement: ready = Received(b.src(), "meas:volt:ac?"); break;
    default:
        ready = [&w] { return w->panels[0]->text().startsWith("Executing 5 second Pre-test delay"); };
        break;
    }
    PressWhen press(ready, [&] {
        b.mark();
        leave(*w, way, [&] { w->cmdAbort->click(); }, [&] { w->mnuRAbort->trigger(); });
    });
    w->cmdStart->click();
    // The run, had it been left armed, ticks: its dips would go out.
    for (int i = 0; i < 3 && w && w->run().active(); ++i)
        w->run().onTimer();
    // A window closed by the press goes once its run has unwound: what it
    // shows is read before, and again while it is still there.
    const auto read = [&] {
        if (!w)
            return;
        seen.record = w->run().info.TestResult;
        seen.stillRunning = w->run().active();
    };
    read();
    b.end(seen);
    read();
}

// The ripple list, the relay closed, on a 28 V DC output.
void dcRipple(Stage stage, Way way, AbortSeen& seen)
{
    AbortBench b(lateMs(stage, way));
    QVERIFY(b.connected);
    gOutputOn = RelayState::Closed;
    gOutputMode = OutputMode::Dc;
    gFrequency = 60;
    gOptions[Option::Advanced] = true;
    const RowWindowsClosedAtEnd closed;
    QPointer<frmDCRipple> w = OpenRowWindow<frmDCRipple>("frmDCRipple");
    QVERIFY_OPENED_BY_REGISTRY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w.data()));
    QCoreApplication::processEvents();
    b.settledLog();
    b.src().clearLog();
    // A close during the list asks first; the operator agrees.
    b.dlg().answers = {true};
    PressWhen press(stage == Stage::LateReply ? Received(b.src(), "syst:err?") : Received(b.src(), "trig:stat?", 2),
                    [&] {
                        b.mark();
                        leave(*w, way, [&] { w->cmdAbort_Click(); }, {},
                              [&] { w->findChild<QPushButton*>("cmdOutputOff")->click(); });
                    });
    // A list the press left running (it plays for over an hour) is
    // aborted a second time after a while: the transcript then shows it.
    QTimer again;
    again.setInterval(3000);
    QObject::connect(&again, &QTimer::timeout, [&] {
        if (press.done() && w && w->test.testInProgress())
            w->cmdAbort_Click();
    });
    again.start();
    w->cmdStart_Click();
    const auto read = [&] {
        if (!w)
            return;
        seen.record = w->statusText();
        seen.stillRunning = w->test.testInProgress();
    };
    read();
    b.end(seen);
    read();
    if ((way == Way::Abort || way == Way::Off) && w)
        StartAgain(b, seen, Received(b.src(), "trig:stat?", 2), [&] { w->cmdAbort_Click(); },
                   [&] { w->cmdStart_Click(); }, [&] { return w->statusText(); });
}

namespace {
// One ticked box of a firmware window, its test two minutes long; pressed
// in the status query before the test's command, in the EUT measurement
// before the first test (the advanced window), or in the test's countdown
// polls. With two boxes ticked the first test is three seconds long and
// runs to its end; the press comes in the status query before the second
// test's command.
void firmwareWindow(frmFirmwareTest& w, AbortBench& b, Stage stage, Way way, AbortSeen& seen, int group = 0,
                    int ticked = 1)
{
    b.src().withState([ticked](EmulatedSource::State& s) { s.firmware.testSeconds = ticked == 1 ? 120 : 3; });
    const QPointer<frmFirmwareTest> alive = &w;
    QVERIFY_OPENED_BY_REGISTRY(alive);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (int box = 0; box < ticked; ++box)
        w.selection.box(group, box).value = 1;
    w.refreshFromSelection();
    QCoreApplication::processEvents();
    b.settledLog();
    b.src().clearLog();
    const auto advanced = dynamic_cast<frmMS704*>(&w) != nullptr;
    const QString poll = advanced ? "ms704:stat?" : "*OPC?";
    // The second test's relay comes after the first test's polls; its
    // status query follows.
    const auto secondTestsQuery = [&src = b.src()] {
        const QStringList log = src.log();
        const qsizetype firstPoll = log.indexOf("*OPC?");
        const qsizetype relay = firstPoll < 0 ? -1 : log.indexOf("outp 1", firstPoll);
        return relay >= 0 && log.indexOf("*OPC?", relay) >= 0;
    };
    PressWhen press(stage == Stage::Measurement  ? Received(b.src(), "fetc:freq?")
                    : stage == Stage::LateReply ? (ticked == 1 ? Received(b.src(), "*OPC?")
                                                               : std::function<bool()>(secondTestsQuery))
                                                : Received(b.src(), poll, 3),
                    [&] {
        b.mark();
        leave(w, way, [&] { w.cmdAbort_Click(); }, [&] {
            // The Run menu's Stop.
            const QList<QAction*> actions = w.findChildren<QAction*>();
            const auto stop = std::find_if(actions.begin(), actions.end(),
                                           [](QAction* a) { return a->text() == QStringLiteral("St&op"); });
            QVERIFY(stop != actions.end());
            (*stop)->trigger();
        });
    });
    // The record of a press before the test's command names that test.
    const QString beforeTheTest = "USER ABORT: aborted before " + w.selection.groups.at(group).tabCaption + ": " +
                                  w.selection.box(group, ticked - 1).caption + " started";
    w.cmdStart_Click();
    // A window closed by the press goes once its run has unwound.
    const auto read = [&] {
        if (!alive)
            return;
        seen.record = w.run->info.TestResult;
        seen.stillRunning = w.run->running();
    };
    read();
    b.end(seen);
    read();
    // Pressed before the test's command: the record names the test that
    // never started, or, pressed in the set-up before any test was in hand,
    // says no test started (ended by the program's close, it names the
    // close instead).
    if (stage == Stage::LateReply && !ProgramWay(way) && !MomentMode())
        QCOMPARE(seen.record, beforeTheTest);
    if (stage == Stage::Measurement && !ProgramWay(way) && !MomentMode())
        QCOMPARE(seen.record, QString("USER ABORT: aborted before the test started"));
    if ((way == Way::Abort || way == Way::Menu) && alive)
        StartAgain(b, seen, Received(b.src(), poll, 3), [&] { w.cmdAbort_Click(); }, [&] { w.cmdStart_Click(); },
                   [&] { return w.run->info.TestResult; });
}
}  // namespace

namespace {
// A firmware window on a 115 V, 400 Hz single-phase source.
template <class Window>
void firmwareSinglePhase(const QString& name, Stage stage, Way way, AbortSeen& seen, int ticked)
{
    AbortBench b(lateMs(stage, way));
    QVERIFY(b.connected);
    const RowWindowsClosedAtEnd closed;
    gFrequency = 400;
    gOutputMode = OutputMode::Ac;
    gPhaseSettings[0].ACVolt = 115;
    gVoltRange = VoltRange::High;
    const QPointer<Window> w = OpenRowWindow<Window>(name);
    QVERIFY_OPENED_BY_REGISTRY(w);
    firmwareWindow(*w, b, stage, way, seen, 0, ticked);
}
}  // namespace

void firmwareDo160(Stage stage, Way way, AbortSeen& seen) { firmwareSinglePhase<frmRTCA>("frmRTCA", stage, way, seen, 1); }

// Two tests ticked, the first run in full.
void firmwareDo160TwoTests(Stage stage, Way way, AbortSeen& seen)
{
    firmwareSinglePhase<frmRTCA>("frmRTCA", stage, way, seen, 2);
}

namespace {
// The advanced MIL-STD-704 window as its menu item opens it (nullptr when
// it did not open) on a three-phase 115 V source with the advanced option,
// binary arrays, its relay closed; its reports into `folder`.
QPointer<frmMS704> AdvancedMs704Window(AbortBench& b, const QTemporaryDir& folder)
{
    SetOutputForEveryWindow();
    gOutputOn = RelayState::Closed;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Three;
    gPhaseLimit = 120;
    gVoltRange = VoltRange::High;
    gOptions[Option::Advanced] = true;
    gWaveAcqPeriod = 10.4f;
    b.src().setThreePhase(true);
    b.src().withState([](EmulatedSource::State& s) { s.arrayMode = QStringLiteral("BIN"); });
    const QPointer<frmMS704> w = OpenRowWindow<frmMS704>("frmMS704");
    if (!w || !OpenedByRegistry(w))
        return w;
    w->ms().limitsPath = QFINDTESTDATA("../../resources/MS704_Distortion_Limits.ini");
    auto* run = static_cast<Ms704Run*>(w->run.get());
    run->reportsFolder = folder.path();
    run->durationsPath = QFINDTESTDATA("../../resources/MS704_Durations.ini");
    run->random = [] { return 0.5; };
    return w;
}
}  // namespace

// The advanced MIL-STD-704 window: a test of the first group, its EUT
// measured before and after, on a three-phase 115 V source.
void firmwareMs704Advanced(Stage stage, Way way, AbortSeen& seen)
{
    AbortBench b(lateMs(stage, way));
    QVERIFY(b.connected);
    const RowWindowsClosedAtEnd closed;
    QTemporaryDir folder;
    const QPointer<frmMS704> w = AdvancedMs704Window(b, folder);
    QVERIFY_OPENED_BY_REGISTRY(w);
    firmwareWindow(*w, b, stage, way, seen, 2);
}

void firmwareMil704(Stage stage, Way way, AbortSeen& seen) { firmwareSinglePhase<frmMil704>("frmMil704", stage, way, seen, 1); }

void firmwareMil704TwoTests(Stage stage, Way way, AbortSeen& seen)
{
    firmwareSinglePhase<frmMil704>("frmMil704", stage, way, seen, 2);
}

// One 2-s voltage step, the relay open: the operator agrees to close it,
// and Stop comes in the relay's wait, in the error read before the list is
// programmed, in the steady-state reading, or in the status polls after the
// step's time. (The run waits out the step's time on the real tick: a
// longer step only makes every case that reaches the polls longer.)
void transientProgram(Stage stage, Way way, AbortSeen& seen)
{
    AbortBench b(lateMs(stage, Way::Abort));
    QVERIFY(b.connected);
    const RowWindowsClosedAtEnd closed;
    const QPointer<frmTrans> window = TransientProgramWindow(QStringLiteral("2"));
    QVERIFY_OPENED_BY_REGISTRY(window);
    frmTrans& w = *window;
    gOutputOn = RelayState::Open;
    b.dlg().answers = {true};
    b.settledLog();
    b.src().clearLog();
    std::function<bool()> ready;
    switch (stage) {
    case Stage::BeforeFirstCommand: ready = Received(b.src(), "outp 1"); break;
    case Stage::LateReply: ready = Received(b.src(), "syst:err?"); break;
    case Stage::Measurement: ready = Received(b.src(), "inst:nsel 1;:volt:ac?"); break;
    case Stage::BetweenSteps: ready = Received(b.src(), "trig:stat?", 2); break;
    case Stage::AfterAReading: QFAIL("not a stage of this row");
    }
    PressWhen press(ready, [&] {
        b.mark();
        if (way == Way::Menu)
            w.mnuTStop->trigger();
        else
            w.cmdStop->click();
    });
    w.cmdStart_Click();
    b.end(seen);
    seen.record = w.StatusBar1->text();
    seen.stillRunning = w.RunInProgress();
    StartAgain(b, seen, Received(b.src(), "trig:stat?", 2), [&] { w.cmdStop->click(); }, [&] { w.cmdStart_Click(); },
               [&] { return w.StatusBar1->text(); });
}

// A voltage modulation of three seconds on all three phases: pressed in
// the error read before the modulation starts, or in its count-down.
void modulation(Stage stage, Way way, AbortSeen& seen)
{
    AbortBench b(lateMs(stage, way));
    QVERIFY(b.connected);
    gOutputOn = RelayState::Closed;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Three;
    gFrequency = 60;
    gOptions[Option::Advanced] = true;
    const RowWindowsClosedAtEnd closed;
    QPointer<frmModulation> w = OpenRowWindow<frmModulation>("frmModulation");
    QVERIFY_OPENED_BY_REGISTRY(w);
    w->tabModulation->setCurrentIndex(0);
    for (QCheckBox* c : w->chkPhase)
        c->setChecked(true);
    w->txtRunTime[0]->setText("3");
    QCoreApplication::processEvents();
    b.settledLog();
    b.src().clearLog();
    PressWhen press(stage == Stage::LateReply ? Received(b.src(), "syst:err?") : Received(b.src(), ":init"), [&] {
        b.mark();
        leave(*w, way, [&] { w->cmdAbort->click(); });
    });
    w->cmdStart_Click();
    // A window closed by the press goes once its run has unwound.
    if (w)
        seen.record = w->lblStatus->text();
    b.end(seen);
    if (w)
        seen.record = w->lblStatus->text();
    if (way == Way::Abort && w)
        StartAgain(b, seen, Received(b.src(), ":init"), [&] { w->cmdAbort->click(); }, [&] { w->cmdStart_Click(); },
                   [&] { return w->lblStatus->text(); });
}

namespace {
// Three steps of 120 V, 60 Hz, 5 A, the relay opened at the end; pressed in
// step 1's readings, in step 2's dwell, or a moment after step 1's last
// reading has come (the press waits in the event queue as the run goes on
// to step 2). The record names the step.
void sequencerRun(const QString& dwell, Stage stage, Way way, AbortSeen& seen)
{
    AbortBench b(lateMs(stage, way));
    QVERIFY(b.connected);
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    gFrequency = 60;
    gCurrentMax = 20;
    const RowWindowsClosedAtEnd closed;
    QPointer<frmSequencer> w = OpenRowWindow<frmSequencer>("frmSequencer");
    QVERIFY_OPENED_BY_REGISTRY(w);
    for (int n = 1; n <= 3; ++n) {
        const int r = sequence::StepRow(n);
        const QStringList cells{"60", "120", "5", dwell};
        for (int c = 0; c < cells.size(); ++c)
            w->grdSequence->item(r - 1, c + 1)->setText(cells.at(c));
    }
    w->chkTestOption[3]->setChecked(true);  // the relay opened at the end
    QCoreApplication::processEvents();
    b.settledLog();
    b.src().clearLog();
    const int pressedIn = stage == Stage::BetweenSteps ? 2 : 1;
    // Step 1's readings, taken as the run takes them; the press is due from
    // the moment they have all come.
    bool read = false;
    sequence::SetSequenceReadings([&read](int phase, OutputMode mode) {
        const sequence::Readings r = sequence::QuerySequenceReadings(phase, mode);
        read = true;
        return r;
    });
    const struct Restore {
        ~Restore() { sequence::SetSequenceReadings({}); }
    } restore;
    std::function<bool()> ready;
    switch (stage) {
    case Stage::BetweenSteps:
        ready = [&w] { return w->StatusBar1[0]->text().startsWith("Executing 1 of 2 second dwell time for step 2"); };
        break;
    case Stage::AfterAReading: ready = [&read] { return read; }; break;
    default: ready = Received(b.src(), "meas:volt:ac?"); break;
    }
    PressWhen press(ready, [&] {
        b.mark();
        leave(*w, way, [&] { w->mnuTStop->trigger(); });
    });
    w->mnuTRun_Click();
    const qint64 ranOn = b.sinceSignal.isValid() ? b.sinceSignal.elapsed() : -1;
    // A window closed by the press goes once its run has unwound: what it
    // shows is read before, and again while it is still there.
    const int unread = stage == Stage::AfterAReading ? 2 : pressedIn;
    QString unreadStep, firstStep;
    const auto shown = [&] {
        if (!w)
            return;
        seen.record = w->StatusBar1[0]->text();
        unreadStep = w->grid().text(sequence::StepRow(unread), 6);
        firstStep = w->grid().text(sequence::StepRow(1), 6);
    };
    shown();
    b.end(seen);
    shown();
    // Asked to end, the program waits for the run: the run ends at its
    // wait, never dwelling on (over a second is left of the dwell).
    if (ProgramWay(way))
        QVERIFY2(ranOn >= 0 && ranOn < 1500, qPrintable(QString::number(ranOn) + " ms"));
    // At a moment of the transcript the row's own press is not made.
    if (MomentMode())
        return;
    if (!ProgramWay(way))
        QCOMPARE(seen.record, "Test sequence aborted by user at step " + QString::number(pressedIn));
    // Nothing of the step pressed in is judged or recorded as measured;
    // pressed after step 1's readings, step 1 is whole and step 2 not set.
    QCOMPARE(unreadStep, QString());
    if (stage == Stage::AfterAReading)
        QVERIFY(!firstStep.isEmpty());
}
}  // namespace

void sequencer(Stage stage, Way way, AbortSeen& seen) { sequencerRun("2", stage, way, seen); }

void sequencerShortDwell(Stage stage, Way way, AbortSeen& seen) { sequencerRun("0.5", stage, way, seen); }

QString sequencerBesideAnIdleWindowClosed(Way way)
{
    AbortBench b(lateMs(Stage::Measurement, way));
    if (!b.connected)
        return QStringLiteral("not connected");
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    gFrequency = 60;
    gCurrentMax = 20;
    gOutputOn = RelayState::Closed;
    const RowWindowsClosedAtEnd closed;
    const QPointer<frmSequencer> w = OpenRowWindow<frmSequencer>("frmSequencer");
    if (!w || !OpenedByRegistry(w))
        return QStringLiteral("frmSequencer was not opened by the window registry's opener");
    for (int n = 1; n <= 3; ++n) {
        const QStringList cells{"60", "120", "5", "0.5"};
        for (int c = 0; c < cells.size(); ++c)
            w->grdSequence->item(sequence::StepRow(n) - 1, c + 1)->setText(cells.at(c));
    }
    // Idle windows of other runs, shown, each left the given way (Abort:
    // its Abort button, as far as it is enabled) while the sequencer reads
    // step 1.
    const QPointer<frmModulation> modulation = OpenRowWindow<frmModulation>("frmModulation");
    const QPointer<frmIEC411Test> dips = OpenRowWindow<frmIEC411Test>("frmIEC411Test");
    const QPointer<frmDCRipple> ripple = OpenRowWindow<frmDCRipple>("frmDCRipple");
    const QPointer<frmABD0100Dips> switchingWindow = OpenRowWindow<frmABD0100Dips>("frmABD0100Dips");
    for (QWidget* idle : std::initializer_list<QWidget*>{modulation, dips, ripple, switchingWindow})
        if (!idle || !OpenedByRegistry(idle))
            return QStringLiteral("an idle window was not opened by the window registry's opener");
    dips->measTimer()->stop();
    QCoreApplication::processEvents();
    b.settledLog();
    b.src().clearLog();
    qsizetype atPress = -1;
    PressWhen press(Received(b.src(), "meas:volt:ac?"), [&] {
        atPress = b.src().log().size();
        const Way mainWindowWay = way == Way::Escape ? Way::Close : way;
        leave(*modulation, mainWindowWay, [&] { modulation->cmdAbort->click(); });
        leave(*dips, way, [&] { dips->cmdAbort->click(); });
        leave(*ripple, mainWindowWay, [&] { ripple->cmdAbort_Click(); });
        leave(*switchingWindow, mainWindowWay, [&] { switchingWindow->cmdAbort_Click(); });
    });
    w->mnuTRun_Click();
    b.settledLog();
    QString seen = w->StatusBar1[0]->text();
    for (int n = 1; n <= 3; ++n)
        seen += " | step " + QString::number(n) + " " + w->grid().text(sequence::StepRow(n), 6);
    // What the idle windows sent from the press on (their aborts, resets,
    // list and mode commands would change the source under the run).
    static const QRegularExpression idle(QStringLiteral("^(abort|list:|sour:mode|trac:|volt:mode|freq:mode)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QStringList sent = atPress < 0 ? QStringList{"no press"} : b.settledLog().mid(atPress).filter(idle);
    seen += " | idle windows sent: " + sent.join(", ");
    return seen;
}

// Three DO-160 steps of two seconds, run by the table runner: Abort in the
// first error read, before any list is programmed, or in the status polls
// of a step.
void tableDo160(Stage stage, Way way, AbortSeen& seen)
{
    AbortBench b(lateMs(stage, Way::Abort));
    QVERIFY(b.connected);
    gFrequency = 400;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Three;
    gOutputOn = RelayState::Closed;
    RecordingTableView view;
    tables::TableRun run(tables::Do160(), &view);
    const tables::RunSource source = tableSource();
    b.src().clearLog();
    PressWhen press(stage == Stage::LateReply ? Received(b.src(), "syst:err?") : Received(b.src(), "trig:stat?", 2),
                    [&] {
                        b.mark();
                        if (way == Way::Off) {
                            b.dlg().answers = {true};  // the run is aborted
                            run.outputOff();
                        } else {
                            run.abort();
                        }
                    });
    const tables::RunOutcome outcome = run.run(Do160ThreeSteps("2"), 1, tables::RunOptions(), source);
    b.end(seen);
    // The program's close stops the run as a lost link does: from outside.
    if (gMoment.leftByPress())
        QCOMPARE(outcome, ProgramWay(way) ? tables::RunOutcome::LinkLost : tables::RunOutcome::Aborted);
    seen.record = run.testResult();
    StartAgain(b, seen, Received(b.src(), "trig:stat?", 2), [&] { run.abort(); },
               [&] { run.run(Do160ThreeSteps("2"), 1, tables::RunOptions(), source); },
               [&] { return run.testResult(); });
}

// A phase-A voltage list that runs until it is aborted; Abort in its
// status polls.
void transientList(Stage stage, Way, AbortSeen& seen)
{
    using namespace lists;
    AbortBench b(lateMs(stage, Way::Abort));
    QVERIFY(b.connected);
    gOutputMode = OutputMode::Ac;
    gFrequency = 60;
    gOptions[Option::Advanced] = true;
    gOutputOn = RelayState::Closed;
    PhaseAVoltRun list(QStringLiteral("2"));
    list.trig.retrigger = true;
    RecordingListView view;
    ListRunner runner(&view);
    b.src().clearLog();
    PressWhen press(Received(b.src(), stage == Stage::LateReply ? "syst:err?" : "trig:stat?",
                             stage == Stage::LateReply ? 1 : 2),
                    [&] {
                        b.mark();
                        runner.requestStop();
                    });
    runner.run(list.data, ListSource::fromSourceState(), list.sel, list.trig);
    b.end(seen);
    seen.stillRunning = runner.running();
    seen.record = view.statuses.isEmpty() ? QString() : view.statuses.last();
    StartAgain(b, seen, Received(b.src(), "trig:stat?", 2), [&] { runner.requestStop(); },
               [&] { runner.run(list.data, ListSource::fromSourceState(), list.sel, list.trig); },
               [&] { return view.statuses.isEmpty() ? QString() : view.statuses.last(); });
}

// The advanced MIL-STD-704 window on a variable-frequency group (TVF, the
// run at 400 Hz): one test of a second, then the EUT measured after it at
// 400, 360, 600 and 800 Hz and the run's frequency put back. Its Abort
// (or its close) pressed as the operator does. What the window shows of the
// frequency at the end: its nominal label and its test frequency option.
void firmwareMs704AfterTests(Way way, AbortSeen& seen)
{
    AbortBench b(lateMs(Stage::Measurement, way));
    QVERIFY(b.connected);
    const RowWindowsClosedAtEnd closed;
    QTemporaryDir folder;
    gFrequency = 400;
    b.src().withState([](EmulatedSource::State& s) {
        s.firmware.ms704Group = QStringLiteral("TVF");
        s.firmware.testSeconds = 1;
        s.out.frequency = 400;
    });
    const QPointer<frmMS704> w = AdvancedMs704Window(b, folder);
    QVERIFY_OPENED_BY_REGISTRY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto* tvf = w->findChild<QRadioButton*>(QStringLiteral("optPowerGroup(1)"));
    QVERIFY(tvf && tvf->isEnabled());
    if (!tvf->isChecked())
        QVERIFY(person::click(tvf, QPoint(6, tvf->height() / 2)));
    QVERIFY(tvf->isChecked());
    auto* at400 = w->findChild<QRadioButton*>(QStringLiteral("optTestFreq(2)"));
    QVERIFY(at400);
    if (!at400->isChecked())
        QVERIFY(person::click(at400, QPoint(6, at400->height() / 2)));
    if (auto* repeat = w->findChild<QCheckBox*>(QStringLiteral("chkVarFreqRepeat")); repeat && repeat->isChecked())
        QVERIFY(person::click(repeat, QPoint(6, repeat->height() / 2)));
    w->selection.box(2, 0).value = 1;
    w->refreshFromSelection();
    QCoreApplication::processEvents();
    b.settledLog();
    b.src().clearLog();
    const QPointer<frmMS704> alive = w;
    auto* abort = w->findChild<QPushButton*>(QStringLiteral("cmdAbort"));
    QVERIFY(abort);
    // Outside the moments the press comes in the measurement at 360 Hz.
    PressWhen press(ReceivedAfter(b.src(), QStringLiteral("freq 360"), QStringLiteral("fetc:freq?")), [&] {
        b.mark();
        leave(*w, way, [&] { QVERIFY(person::click(abort)); });
    });
    QVERIFY(person::click(w->findChild<QPushButton*>(QStringLiteral("cmdStart"))));
    QVERIFY(QTest::qWaitFor([&] { return !alive || !w->run->running(); }, 120000));
    b.end(seen);
    // A window closed by the press goes with its run.
    if (!alive) {
        seen.record = QStringLiteral("closed");
        return;
    }
    seen.record = w->run->info.TestResult;
    seen.stillRunning = w->run->running();
    if (const auto* nominal = w->findChild<QLabel*>(QStringLiteral("lblFNom")))
        seen.nominalShown = nominal->text();
    for (int i = 0; i < 5; ++i)
        if (const auto* o = w->findChild<QRadioButton*>(QStringLiteral("optTestFreq(%1)").arg(i)); o && o->isChecked())
            seen.optionShown = i;
}

}  // namespace abortways

// Rows of the abort table driven through the windows themselves: the
// test-table, switching-transient and transient-list windows, each run
// started by its own Start and ended by one of the window's own controls
// (its Abort or Stop button, its menu's Abort or Stop, its relay Off, its
// close box), so that every control is seen to reach the run's one
// closing path.
#include "AbortWaysCase.h"
#include "RunWindowSetups.h"
#include "TableSteps.h"
#include <compliance/switching/frmABD0100Dips.h>
#include <compliance/tables/frmTestTables.h>
#include <compliance/tables/profiles/Do160Profile.h>
#include <transients/frmTrnstList.h>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The reply delay of a case: 100 to 150 ms, different from case to case.
int lateMs(Stage s, Way w) { return 100 + (int(s) * 13 + int(w) * 31) % 51; }

// A window's own control, found by its name as the operator finds it.
QPushButton* button(QWidget* w, const char* name) { return w->findChild<QPushButton*>(QLatin1String(name)); }
QAction* action(QWidget* w, const char* name) { return w->findChild<QAction*>(QLatin1String(name)); }

// Presses the control of `w` that `way` names: `abort` is the window's
// Abort or Stop button, `menu` its menu's, Off the relay's.
void pressIn(QWidget* w, Way way, const char* abort, const char* menu)
{
    QPushButton* b = nullptr;
    switch (way) {
    case Way::Menu:
        if (QAction* a = action(w, menu))
            a->trigger();
        else
            QFAIL(menu);
        return;
    case Way::Close: w->close(); return;
    case Way::Off: b = button(w, "cmdOutputOff"); break;
    default: b = button(w, abort); break;
    }
    if (!b)
        QFAIL("no such button");
    QVERIFY2(b->isEnabled(), qPrintable(b->objectName() + " is not enabled during the run"));
    b->click();
}

// One window's run: started by its own Start, the window's control that
// `way` names pressed once `ready` holds (questions answered Yes), then,
// unless the window was closed, a next Start ended by its Abort or Stop
// once `readyAgain` holds. The window, opened as its menu opens it, is not
// deleted under its run; closed, it goes once its run has unwound.
struct WindowRun {
    std::function<bool()> ready, readyAgain;
    const char* stop;  // the Abort or Stop button's name
    const char* menu;  // the menu's Abort or Stop
    std::function<void()> start;
    std::function<QString()> record;
    std::function<bool()> running;
};
void runInWindow(AbortBench& b, AbortSeen& seen, QWidget* window, Way way, const WindowRun& r)
{
    const QPointer<QWidget> w = window;
    QVERIFY_OPENED_BY_REGISTRY(w);
    QCoreApplication::processEvents();
    b.settledLog();
    b.src().clearLog();
    b.dlg().answers = {true, true, true};
    // Whether the window's control was pressed: at a moment where the run
    // has already ended by itself there is no run to leave and no press.
    bool pressed = false;
    PressWhen press(r.ready, [&] {
        // At a moment before the run has closed the relay its Off is off:
        // no way out there.
        if (gMoment.active && way == Way::Off && !button(w, "cmdOutputOff")->isEnabled()) {
            seen.noWayOut = QStringLiteral("the relay button is off at this line: the relay is not closed yet");
            return;
        }
        b.mark();
        b.dlg().answers = {true, true};  // Off, the close: the run is aborted
        pressed = true;
        pressIn(w, way, r.stop, r.menu);
    });
    r.start();
    QVERIFY2(w, "the window was deleted under its run");
    const auto read = [&] {
        if (!w)
            return;
        seen.record = r.record();
        seen.stillRunning = r.running();
    };
    read();
    b.end(seen);
    read();
    // Closed, it goes as the menu's attributes say, once its run is over.
    // (Not closed where the run had ended before the press: it stays open.)
    if (way == Way::Close && pressed)
        QTRY_VERIFY2(!w, "the window closed during its run was never deleted");
    else if (way != Way::Close)
        StartAgain(b, seen, r.readyAgain, [&] { button(w, r.stop)->click(); },
                   [&] {
                       b.dlg().answers = {true, true, true};
                       r.start();
                   },
                   r.record);
}

}  // namespace

namespace abortways {

// The DO-160 test-table window with three steps of two seconds: its Abort,
// Run > Stop, relay Off or close box (answered Yes) pressed in the run's
// first error read or in a step's status polls.
void tableDo160Window(Stage stage, Way way, AbortSeen& seen)
{
    AbortBench b(lateMs(stage, way));
    QVERIFY(b.connected);
    gFrequency = 400;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Three;
    gOutputOn = RelayState::Closed;
    gVoltRange = VoltRange::High;
    QTemporaryDir files;
    const RowWindowsClosedAtEnd closed;
    frmTestTables* w = OpenTestTableWindow(QStringLiteral("frmDO160Tables"), files.path());
    QVERIFY_OPENED_BY_REGISTRY(w);
    w->sequence().setSequence(Do160ThreeSteps("2"));
    runInWindow(b, seen, w, way,
                {stage == Stage::LateReply ? Received(b.src(), "syst:err?") : Received(b.src(), "trig:stat?", 2),
                 Received(b.src(), "trig:stat?", 2), "cmdAbort", "mnuRAbort", [w] { w->cmdStart_Click(); },
                 [w] { return QString(w->reportRecord().TestResult); },
                 [w] { return button(w, "cmdAbort")->isEnabled(); }});
}

// The switching-transient window's run: its Abort, Run > Stop, relay Off
// (answered Yes) or close box pressed while a status poll waits for its
// late reply.
void switchingWindow(Stage stage, Way way, AbortSeen& seen)
{
    AbortBench b(lateMs(stage, way));
    QVERIFY(b.connected);
    const RowWindowsClosedAtEnd closed;
    auto* w = SwitchingWindow();
    QVERIFY_OPENED_BY_REGISTRY(w);
    // Each row's transient ends with an abort and an error read: the run's
    // own end is the last row's (the moment table).
    gMoment.atLastStage = [w] {
        const auto* preview = w->findChild<QLabel*>(QStringLiteral("lblPreViewNo"));
        return w->test.ran() && preview &&
               preview->text().section(' ', 0, 4) ==
                   "Graph preview = Row " + QString::number(w->test.ran()->values.rows.size());
    };
    struct Forget {
        ~Forget() { gMoment.atLastStage = {}; }
    } forget;
    runInWindow(b, seen, w, way,
                {Received(b.src(), "trig:stat?"), Received(b.src(), "trig:stat?"), "cmdAbort", "mnuRAbort",
                 [w] { w->cmdStart_Click(); }, [w] { return w->test.record().info.TestResult; },
                 [w] { return w->test.running(); }});
}

// The transient-list window with a three-row list of long steps: its Stop
// button, Transient > Stop or close box pressed while a status poll waits
// for its late reply.
void transientListWindow(Stage stage, Way way, AbortSeen& seen)
{
    AbortBench b(lateMs(stage, way));
    QVERIFY(b.connected);
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    gFrequency = 60;
    gOutputOn = RelayState::Closed;
    gOptions[Option::Advanced] = true;
    const RowWindowsClosedAtEnd closed;
    auto* w = ListWindow(QStringLiteral("2"), QStringLiteral("2"));
    QVERIFY_OPENED_BY_REGISTRY(w);
    runInWindow(b, seen, w, way,
                {Received(b.src(), "trig:stat?", 2), Received(b.src(), "trig:stat?", 2), "cmdStop", "mnuTStop",
                 [w] { w->mnuTRun->trigger(); }, [w] { return w->StatusBar1->text(); },
                 [w] { return w->cmdStop->isEnabled(); }});
}

}  // namespace abortways

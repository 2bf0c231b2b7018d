// Rows of the fault table around one run at a time: a Start pressed inside
// another exchange's wait (the read-back of the source's settings), the
// switching-transients window opened and started during a test-table run,
// the switching run lost, silent or stopped by the main window's close, and
// a source that never leaves BUSY.
#include "LinkLossCase.h"
#include "MainWindowOnBus.h"
#include <QtTest>
#include <compliance/switching/SwitchingRun.h>
#include "compliance/switching/SwitchingRunFake.h"
#include <compliance/switching/frmABD0100Dips.h>
#include <compliance/tables/TableRun.h>
#include <compliance/tables/profiles/Do160Profile.h>
#include <core/Discovery.h>
#include <mainwindow/frmMain.h>
#include <transients/ListRun.h>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include "RowWindows.h"
#include <compliance/switching/SwitchingWindows.h>

namespace {

struct TableView : tables::TableRunView {
    QStringList statuses;
    std::function<void(const QString&)> onStatus;
    std::function<void()> onBox;
    void setStatus(const QString& t) override
    {
        statuses << t;
        if (onStatus)
            onStatus(t);
    }
    void tell(const QString& text, MsgIcon icon) override
    {
        if (onBox)
            onBox();
        tables::TableRunView::tell(text, icon);
    }
};

using SwitchView = FakeSwitchingView;

using ListView = RecordingListView;

// Three transients of Table 2 on phase A.
switching::Snapshot threeTransients() { return ThreeTable2Transients({true, false, false}); }

}  // namespace

namespace loss {

// The read-back of the source's settings runs, as the main window's
// activation starts it; `start` is pressed inside its first wait. What the
// start sent, the boxes it showed and how long it took are the row's.
void insideTheReadBack(EmulatedSource& src, ScriptedDialogs& dlg, LossSeen& seen, const std::function<void()>& start)
{
    QTimer::singleShot(0, [&] {
        const qsizetype at = src.log().size();
        seen.faulted = true;
        seen.faultMs = programClock().tickMs();
        start();
        seen.endMs = programClock().tickMs();
        seen.after = src.log().mid(at);
        seen.boxes = dlg.shown;
    });
    seen.boundMs = 1000;
    QuerySourceSettings(gModelIndex);
    QVERIFY2(seen.faulted, "Start was never pressed inside the read-back");
}

void tableInsideAWait(Fault, LossSeen& seen)
{
    LossFixture fx;
    TableView view;
    tables::TableRun run(tables::Do160(), &view);
    tables::RunOutcome outcome = tables::RunOutcome::Completed;
    insideTheReadBack(*fx.src, *fx.dlg, seen, [&] { outcome = run.run(Do160ThreeSteps(), 1, tables::RunOptions(), tableSource()); });
    QCOMPARE(outcome, tables::RunOutcome::AlreadyRunning);
    QVERIFY(!view.statuses.isEmpty());
    seen.result = view.statuses.last();
}

void switchingInsideAWait(Fault, LossSeen& seen)
{
    LossFixture fx;
    SwitchView view;
    view.snap = threeTransients();
    switching::SwitchingTest test(view);
    insideTheReadBack(*fx.src, *fx.dlg, seen, [&] { test.start(); });
    QCOMPARE(test.lastEnd(), switching::RunEnd::None);
    QVERIFY(!view.status.isEmpty());
    seen.result = view.status.last();
}

void transientListInsideAWait(Fault, LossSeen& seen)
{
    using namespace lists;
    LossFixture fx;
    PhaseAVoltRun list(QStringLiteral("1"));
    ListView view;
    ListRunner runner(&view);
    insideTheReadBack(*fx.src, *fx.dlg, seen,
                      [&] { runner.run(list.data, ListSource::fromSourceState(), list.sel, list.trig); });
    QVERIFY(!view.statuses.isEmpty());
    seen.result = view.statuses.last();
}

void iecInsideAWait(Fault, LossSeen& seen)
{
    IecRunFixture fx;
    SequenceGridText grid = ThreeDips();
    insideTheReadBack(fx.src, fx.dlg, seen, [&] { fx.run.start(grid, NominalInputs()); });
    QVERIFY(!fx.run.active());
    QVERIFY(!fx.view.status.isEmpty());
    seen.result = fx.view.status.last();
}

// The switching-transients window opened (as its menu item opens it) while
// step 2 of a test-table run goes on, and its Start pressed: the table run's
// transcript is the one it has alone, the window sets the source up once
// the run has ended.
void switchingDuringATableRun(Fault, LossSeen& seen)
{
    gOutputOn = RelayState::Closed;
    QStringList alone;
    {
        LossFixture fx;
        TableView view;
        tables::TableRun run(tables::Do160(), &view);
        QCOMPARE(run.run(Do160ThreeSteps("5"), 1, tables::RunOptions(), tableSource()), tables::RunOutcome::Completed);
        alone = fx.src->log();
    }
    LossFixture fx;
    gAcVoltLimitHigh = 300;
    gAcVoltLimitLow = 150;
    TableView view;
    tables::TableRun run(tables::Do160(), &view);
    std::unique_ptr<frmABD0100Dips> window;
    view.onStatus = [&](const QString& t) {
        if (t != "Executing test step 2 of 3" || window)
            return;
        seen.faulted = true;
        seen.faultMs = programClock().tickMs();
        RegisterSwitchingWindows();
        window = OwnedAsTheMenuOpens<frmABD0100Dips>(QStringLiteral("frmABD0100Dips"));
        QVERIFY_OPENED_BY_REGISTRY(window.get());
        QCOMPARE(window->statusText(), SetUpWaitsText);
        window->cmdStart_Click();
        seen.result = window->statusText();
    };
    seen.boundMs = 30000;
    QCOMPARE(run.run(Do160ThreeSteps("5"), 1, tables::RunOptions(), tableSource()), tables::RunOutcome::Completed);
    seen.endMs = programClock().tickMs();
    QCOMPARE(run.testResult(), tables::kResultCompleted);
    const QStringList during = fx.src->log();
    seen.after = during == alone ? QStringList() : during;
    seen.boxes = fx.dlg->shown;
    // Back in the event loop the window sets the source up.
    QTRY_COMPARE(window->statusText(), QString("Ready..."));
    QCOMPARE(fx.src->log().mid(during.size()).value(0), QString("list:dwell 1"));
    QCOMPARE(fx.src->log().last(), QString("list:ttlt 0"));
}

// Three transients; the fault comes as row 2 is built and sent. Unplugged,
// row 2 never starts. Silent, its unanswered status poll counts it as
// finished (no verdict) and row 3 starts; the poll of row 3 is the third
// unanswered query in a row, and the probe finds the source silent.
void switching(Fault f, LossSeen& seen)
{
    LossFixture fx;
    SwitchView view;
    view.snap = threeTransients();
    view.onStatus = [&](const QString& t) {
        if (t == "Executing row 2")
            fx.inject(f, seen);
    };
    switching::SwitchingTest test(view);
    seen.boundMs = 5000;
    test.start();
    fx.end(seen);
    // Silent, row 2's poll and error read go unanswered: the source is
    // probed at the unread error read, and row 3 never starts.
    QCOMPARE(fx.src->state().lists.initCount, f == Fault::Silent ? 2 : 1);
    if (f == Fault::Silent)
        seen.unansweredBeforeProbe = 2;
    seen.result = test.record().info.TestResult;
    QCOMPARE(test.lastEnd(), switching::RunEnd::Stopped);
    QCOMPARE(view.status.last(), "Test stopped: " + FaultText(f) + ".");
}

// The main window is closed while the switching run polls its first
// transient's status: the run's abort reaches the source before the
// shut-down's own lines, its result says the program is closing, no box.
void switchingClosed(Fault, LossSeen& seen)
{
    MainWindowOnBus fx;
    EmulatedSource& src = fx.src;
    ScriptedDialogs& dlg = *fx.dlg;
    frmMain w;
    QVERIFY(w.FormLoad({"Torvimo"}));
    gOutputOn = RelayState::Closed;
    SwitchView view;
    view.snap = threeTransients();
    switching::SwitchingTest test(view);
    qsizetype at = -1;
    view.onStatus = [&](const QString& t) {
        if (t != "Transient in progress, polling status..." || seen.faulted)
            return;
        seen.faulted = true;
        seen.faultMs = programClock().tickMs();
        at = src.log().size();
        dlg.shown.clear();
        // The close comes as an event inside the poll's wait.
        QMetaObject::invokeMethod(&w, [&w] { w.close(); }, Qt::QueuedConnection);
    };
    seen.boundMs = 5000;
    test.start();
    seen.endMs = programClock().tickMs();
    QTRY_VERIFY(w.isShutDown());
    seen.after = at >= 0 ? src.log().mid(at) : QStringList();
    seen.boxes = dlg.shown;
    seen.result = test.record().info.TestResult;
    QCOMPARE(test.lastEnd(), switching::RunEnd::Stopped);
    QCOMPARE(view.status.last(), QString("Test stopped: The program is closing."));
    // The shut-down's lines follow the abort.
    QVERIFY2(seen.after.contains("*cls"), qPrintable(seen.after.join(" | ")));
}

// A source whose transient never ends: the first busy time-out ends the
// run, one box, and the steps after it are never programmed.
void tableBusyForever(Fault, LossSeen& seen)
{
    LossFixture fx;
    fx.src->overrideReply("trig:stat?", "BUSY");
    TableView view;
    qsizetype boxAt = -1;
    view.onBox = [&] {
        if (boxAt < 0)
            boxAt = fx.src->log().size();
    };
    tables::TableRun run(tables::Do160(), &view);
    seen.faulted = true;
    seen.faultMs = programClock().tickMs();
    seen.boundMs = 32000;
    QCOMPARE(run.run(Do160ThreeSteps("5"), 1, tables::RunOptions(), tableSource()), tables::RunOutcome::Stuck);
    seen.endMs = programClock().tickMs();
    seen.boxes = fx.dlg->shown;
    seen.after = boxAt >= 0 ? fx.src->log().mid(boxAt) : QStringList();
    seen.result = run.testResult();
    QCOMPARE(view.statuses.last(), QString("Test stopped: The power source stayed busy for 30 s."));
}

}  // namespace loss

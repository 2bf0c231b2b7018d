// Rows of the link-loss table: transient lists, the transient program, the
// sequencer and modulation.
#include "LinkLossCase.h"
#include <core/Exchange.h>
#include "RunSetups.h"
#include <QtTest>
#include <QLabel>
#include <QCheckBox>
#include <transients/ListRun.h>
#include <transients/Modulation.h>
#include "transients/ModulationLimits.h"
#include <transients/SequenceRun.h>
#include <transients/TransientMonitor.h>
#include <transients/frmTrans.h>

using ListView = RecordingListView;

namespace loss {

// A list that runs until it is aborted; the fault comes as its polling starts.
void transientList(Fault f, LossSeen& seen)
{
    using namespace lists;
    LossFixture fx;
    PhaseAVoltRun list(QStringLiteral("2"));
    list.trig.retrigger = true;
    ListView view;
    view.onStatus = [&](const QString& t) {
        if (t.startsWith("Transient in progress"))
            fx.inject(f, seen);
    };
    ListRunner runner(&view);
    seen.boundMs = 5000;
    runner.run(list.data, ListSource::fromSourceState(), list.sel, list.trig);
    fx.end(seen);
    QVERIFY(!runner.running());
    QCOMPARE(view.statuses.last(), "Test stopped: " + FaultText(f) + ".");
    seen.result = view.statuses.last();
}

// A program of one 20-s step, monitored; the fault comes at the third
// reading. The run waits out the list it started (nothing goes to the source
// meanwhile), then finds the loss at its first status poll.
void transientProgram(Fault f, LossSeen& seen)
{
    LossFixture fx;
    OneVoltStepProgram program(QStringLiteral("20"));
    frmTrans& w = program.w;
    w.chkMonitor->setChecked(true);
    fx.clearLog();
    int readings = 0;
    transient::SetMeasDataReader([&](int) {
        fx.clock->advance(100);
        if (++readings == 3)
            fx.inject(f, seen);
    });
    seen.boundMs = 25000;
    w.cmdStart_Click();
    transient::SetMeasDataReader({});
    fx.end(seen);
    QCOMPARE(w.StatusBar1->text(), "Test stopped: " + FaultText(f) + ".");
    seen.result = w.StatusBar1->text();
    // Silent, the pass's error read goes unanswered: the source is probed
    // there, an unread error read being no "no error".
    if (f == Fault::Silent)
        seen.unansweredBeforeProbe = 1;
    w.close();
}

// Three steps with a five-second dwell, measured by the source; the fault
// comes in step 2's dwell. Step 2 is not measured, step 3 never runs.
void sequencer(Fault f, LossSeen& seen)
{
    using namespace sequence;
    LossFixture fx;
    SequenceGrid g = ThreeSequencerSteps(QStringLiteral("5"));
    QStringList statuses;
    SequenceView view;
    view.status = [&](const QString& s) {
        statuses << s;
        if (s.startsWith("Executing 1 of 5 second dwell time for step 2"))
            fx.inject(f, seen);
    };
    SequenceRunner runner(g, view);
    RunOptions opt;
    opt.outputOff = true;
    opt.loop = true;
    seen.boundMs = 10000;
    runner.run(0, OutputMode::Ac, opt, QString());
    fx.end(seen);
    QVERIFY(!g.text(StepRow(1), 6).isEmpty());  // step 1 measured
    for (int c = 6; c <= 10; ++c)
        QCOMPARE(g.text(StepRow(2), c), QString());  // step 2 not
    QVERIFY(!statuses.contains("Checking phase A output at 120.00 Volt...") ||
            statuses.count("Checking phase A output at 120.00 Volt...") <= 2);
    QCOMPARE(statuses.last(), "Test stopped: " + FaultText(f) + ".");
    seen.result = statuses.last();
}

// A minute of voltage modulation; the fault comes five seconds in. Nothing
// goes to the source during the count-down, so the loss is found when the
// run ends its list: unplugged, at the first command; silent, when the
// error queue is not answered and the probe asked at once is not either.
void modulation(Fault f, LossSeen& seen)
{
    using namespace modulation;
    LossFixture fx;
    const ModulationLimits l = acModulationLimits();
    QStringList statuses;
    RunView view;
    view.status = [&](const QString& s) { statuses << s; };
    view.progress = [&](int v) {
        if (v == 5)
            fx.inject(f, seen);
    };
    ModulationRunner runner(view);
    ModulationRec r{120, 6, 10, 60, 7};
    seen.boundMs = 60000;
    runner.start(Tab::Voltage, r, l);
    fx.end(seen);
    seen.result = statuses.last();
    if (f == Fault::Silent) {
        QCOMPARE(seen.after, QStringList({"abort", "inst:coup all;:inst:coup all;:volt 120.0", "abort", "syst:err? ",
                                          exchange::ProbeLine(1) + " "}));
        seen.unansweredBeforeProbe = 1;
    }
    QCOMPARE(statuses.last(), "Test stopped: " + FaultText(f) + ".");
}

void modulationInsideAWait(Fault, LossSeen& seen)
{
    using namespace modulation;
    LossFixture fx;
    QStringList statuses;
    RunView view;
    view.status = [&](const QString& s) { statuses << s; };
    ModulationRunner runner(view);
    ModulationRec r{120, 6, 10, 60, 7};
    bool started = true;
    insideTheReadBack(*fx.src, *fx.dlg, seen, [&] { started = runner.start(Tab::Voltage, r, acModulationLimits()); });
    QVERIFY(!started);
    QVERIFY(!statuses.isEmpty());
    seen.result = statuses.last();
}

}  // namespace loss

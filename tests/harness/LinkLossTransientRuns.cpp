// Rows of the link-loss table: transient lists, the transient program, the
// sequencer and modulation.
#include "LinkLossCase.h"
#include "transients/ListFixture.h"
#include <QtTest>
#include <QLabel>
#include <QCheckBox>
#include <transients/ListRun.h>
#include <transients/Modulation.h>
#include <transients/SequenceRun.h>
#include <transients/TransientMonitor.h>
#include <transients/frmTrans.h>

namespace {

struct ListView : lists::ListRunView {
    QStringList statuses;
    std::function<void(const QString&)> onStatus;
    void setRunning(bool) override {}
    void setStatus(const QString& t) override
    {
        statuses << t;
        if (onStatus)
            onStatus(t);
    }
    void showOutputState() override {}
};

}  // namespace

namespace loss {

// A list that runs until it is aborted; the fault comes as its polling starts.
void transientList(Fault f, LossSeen& seen)
{
    using namespace lists;
    ListFixture fx;
    fx.bus->setMaxWaitMs(5);
    gOutputOn = RelayState::Closed;
    ListTable data;
    setList(data, 1, {N(0.5), N(0.25), N(0.25)});
    setList(data, 13, {N(0), N(0), N(0)});
    setList(data, 14, {N(0), N(1), N(0)});
    setList(data, 4, {N(120), N(80), N(120)});
    setList(data, 5, {T("max"), T("max"), T("max")});
    setList(data, 6, {T("SINUSOID"), T("SINUSOID"), T("SINUSOID")});
    ListSelections sel;
    sel.volt = {true, false, false};
    TriggerSettings trig;
    trig.repeatText = "2";
    trig.retrigger = true;
    ListView view;
    qsizetype atFault = -1;
    view.onStatus = [&](const QString& t) {
        if (t.startsWith("Transient in progress"))
            InjectFault(f, *fx.bus, *fx.src, seen, atFault);
    };
    ListRunner runner(&view);
    seen.boundMs = 5000;
    runner.run(data, ListSource::fromSourceState(), sel, trig);
    EndSeen(seen, *fx.src, atFault, *fx.dlg);
    QVERIFY(!runner.running());
    QCOMPARE(view.statuses.last(), "Test stopped: " + FaultText(f) + ".");
    seen.result = view.statuses.last();
}

// A program of one 20-s step, monitored; the fault comes at the third
// reading. The run waits out the list it started (nothing goes to the source
// meanwhile), then finds the loss at its first status poll.
void transientProgram(Fault f, LossSeen& seen)
{
    ListFixture fx;
    fx.bus->setMaxWaitMs(5);
    gOutputOn = RelayState::Closed;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    gWaveAcqMode = false;
    gWaveformLast = 3;
    QFile::remove(frmTrans::AutosaveFile());
    frmTrans w;
    w.show();
    const QStringList cells{"V Step", "20", "100", "", "0", "", ""};
    for (int c = 0; c < cells.size(); ++c)
        w.grid().setText(1, c + 1, cells.at(c));
    w.grid().setRowType(1, steps::StepTypeIndex(cells.at(0)));
    w.SetRowCells(1);
    w.chkMonitor->setChecked(true);
    fx.clearLog();
    qsizetype atFault = -1;
    int readings = 0;
    transient::SetMeasDataReader([&](int) {
        fx.clock->advance(100);
        if (++readings == 3)
            InjectFault(f, *fx.bus, *fx.src, seen, atFault);
    });
    seen.boundMs = 25000;
    w.cmdStart_Click();
    transient::SetMeasDataReader({});
    EndSeen(seen, *fx.src, atFault, *fx.dlg);
    QCOMPARE(w.StatusBar1->text(), "Test stopped: " + FaultText(f) + ".");
    seen.result = w.StatusBar1->text();
    w.close();
}

// Three steps with a five-second dwell, measured by the source; the fault
// comes in step 2's dwell. Step 2 is not measured, step 3 never runs.
void sequencer(Fault f, LossSeen& seen)
{
    using namespace sequence;
    ListFixture fx;
    fx.bus->setMaxWaitMs(5);
    SequenceGrid g;
    for (int n = 1; n <= 3; ++n) {
        const int r = StepRow(n);
        g.setText(r, 2, "60");
        g.setText(r, 3, "120");
        g.setText(r, 4, "5");
        g.setText(r, 5, "5");
    }
    QStringList statuses;
    qsizetype atFault = -1;
    SequenceView view;
    view.status = [&](const QString& s) {
        statuses << s;
        if (s.startsWith("Executing 1 of 5 second dwell time for step 2"))
            InjectFault(f, *fx.bus, *fx.src, seen, atFault);
    };
    SequenceRunner runner(g, view);
    RunOptions opt;
    opt.outputOff = true;
    opt.loop = true;
    seen.boundMs = 10000;
    runner.run(0, OutputMode::Ac, opt, QString());
    EndSeen(seen, *fx.src, atFault, *fx.dlg);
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
// error queue is not answered.
void modulation(Fault f, LossSeen& seen)
{
    using namespace modulation;
    ListFixture fx;
    fx.bus->setMaxWaitMs(5);
    gOutputOn = RelayState::Closed;
    ModulationLimits l;
    l.acVoltLow = 150;
    l.acVoltHigh = 300;
    l.highRange = true;
    l.dcVoltLow = 200;
    l.dcVoltHigh = 400;
    l.freqMin = 45;
    l.freqMax = 1200;
    QStringList statuses;
    qsizetype atFault = -1;
    RunView view;
    view.status = [&](const QString& s) { statuses << s; };
    view.progress = [&](int v) {
        if (v == 5)
            InjectFault(f, *fx.bus, *fx.src, seen, atFault);
    };
    ModulationRunner runner(view);
    ModulationRec r{120, 6, 10, 60, 7};
    seen.boundMs = 60000;
    runner.start(Tab::Voltage, r, l);
    EndSeen(seen, *fx.src, atFault, *fx.dlg);
    seen.result = statuses.last();
    if (f == Fault::Silent) {
        // Only the error-queue read of the end goes unanswered: too few
        // queries to call the source silent, enough not to call the run
        // completed.
        QCOMPARE(seen.after, QStringList({"abort", "inst:coup all;:inst:coup all;:volt 120.0", "abort", "syst:err? ",
                                          "volt:mode fix;:volt:slew:mode fix"}));
        seen.ownReason = "Modulation not confirmed: the AC source did not answer.";
        return;
    }
    QCOMPARE(statuses.last(), "Test stopped: " + FaultText(f) + ".");
}

}  // namespace loss

// Rows of the one-run table: the watt-hour meter open and ticking while the
// sequencer measures, on a source that answers at once and on one that
// takes 150 ms for every reply.
#include "LinkLossCase.h"
#include <QtTest>
#include <measurement/frmWattHour.h>
#include <platform/ProgramTimer.h>
#include <support/LanFixture.h>
#include <support/QuickWaitClock.h>
#include <transients/SequenceRun.h>

namespace {

using sequence::SequenceGrid;

// What one sequencer run sent and read.
struct SequencerRun {
    QStringList transcript;
    QStringList readings;      // columns Vrms to PF of each step
    QString status;            // the run's last status
    QString meterCaption;      // the meter's caption as each step is checked
    int ticksDuringRun = 0;    // meter ticks that came while the run went on
};

// Two steps of 120 V, 60 Hz, 10 A on phase A with a one-second dwell each.
SequencerRun runSequencer(EmulatedSource& src, frmWattHour* meter)
{
    SequenceGrid g;
    for (int n = 1; n <= 2; ++n) {
        const int r = sequence::StepRow(n);
        g.setText(r, int(sequence::Col::Freq), "60");
        g.setText(r, int(sequence::Col::Volt), "120");
        g.setText(r, int(sequence::Col::CurLim), "10");
        g.setText(r, int(sequence::Col::Dwell), "1");
    }
    SequencerRun out;
    QMetaObject::Connection counting;
    if (meter)
        counting = QObject::connect(meter->tmrUpdate, &ProgramTimer::timeout, [&out] {
            if (AnyRunInProgress())
                ++out.ticksDuringRun;
        });
    sequence::SequenceView view;
    view.status = [&](const QString& s) {
        out.status = s;
        if (meter && s.startsWith("Checking phase A"))
            out.meterCaption = meter->windowTitle();
    };
    SettledLog(src);
    src.clearLog();
    sequence::SequenceRunner runner(g, view);
    sequence::RunOptions opt;
    opt.outputOff = true;
    runner.run(0, OutputMode::Ac, opt, QString());
    if (meter) {
        // Nothing more of the meter's into the run's transcript.
        meter->tmrUpdate->stop();
        QObject::disconnect(counting);
    }
    out.transcript = SettledLog(src);
    for (int n = 1; n <= 2; ++n)
        for (int c = int(sequence::Col::Vrms); c <= int(sequence::Col::PF); ++c)
            out.readings << g.text(sequence::StepRow(n), c);
    return out;
}

// The sequencer measures phase A of a three-phase source (loads: A 24 ohm,
// B 48, C 96) twice, once with the watt-hour meter closed and once with it
// open and ticking every 100 ms, so that its ticks come in the dwells and,
// on the slow source, inside the waits for replies. The run beside the meter
// sends and reads exactly what the run alone does: the meter holds through
// the run, says so, and reads again once it has ended.
void sequencerBesideTheMeter(int replyDelayMs, Fault, LossSeen& seen)
{
    LanFixture fx;
    QVERIFY(fx.connect(false));
    gAppTitle = "Torvimo";
    gThreePhase = PhaseMode::Three;
    gPhaseLimit = 120;
    gModelIndex = 4;
    gFrequency = 60;
    gDecimalChar = '.';
    gCmdDelay = 0;
    gMonitorCommands = false;
    gMonitorResponses = false;
    fx.src.setThreePhase(true);
    fx.src.withState([](EmulatedSource::State& s) {
        s.meas.loadOhms = {24.0, 48.0, 96.0};
        s.meas.whmRunning = true;
    });
    fx.src.setReplyDelay(replyDelayMs);
    QuickWaitClock clock;

    const SequencerRun alone = runSequencer(fx.src, nullptr);
    const QStringList step = {"syst:err?", "meas:volt:ac?", "fetc:curr:ac?", "fetc:curr:ampl:max?",
                              "fetc:pow:ac?", "fetc:pow:ac:pfac?"};
    const QStringList transcript = QStringList{":INST:COUP ALL;NSEL 1", "outp 1", "freq 60.00;:volt:ac 120.00;:curr 10.00"} +
                                   step + QStringList{"freq 60.00;:volt:ac 120.00;:curr 10.00"} + step +
                                   QStringList{"outp 0"};
    QCOMPARE(alone.transcript, transcript);
    const QStringList readings = {"120.00", "5.000", "7.071", "0.600", "1.000"};
    QCOMPARE(alone.readings, readings + readings);

    frmWattHour meter;
    QVERIFY(meter.tmrUpdate->isActive());  // found running as it opened
    meter.tmrUpdate->setInterval(100);
    meter.tmrUpdate->start();
    seen.faulted = true;
    seen.faultMs = programClock().tickMs();
    seen.boundMs = 60000;
    const SequencerRun beside = runSequencer(fx.src, &meter);
    seen.endMs = programClock().tickMs();
    seen.after = beside.transcript;
    seen.boxes = fx.dlg.shown;
    seen.result = beside.meterCaption;
    QCOMPARE(beside.transcript, alone.transcript);
    QCOMPARE(beside.readings, alone.readings);
    QCOMPARE(beside.status, alone.status);
    QVERIFY2(beside.ticksDuringRun >= 2, qPrintable(QString::number(beside.ticksDuringRun)));
    QCOMPARE(beside.meterCaption, meas::WattHourMeter::HeldForRunText);

    // After the run the meter reads again, as it did before.
    fx.src.clearLog();
    meter.tmrUpdate->start();
    QTRY_COMPARE_WITH_TIMEOUT(meter.windowTitle(), QString("Watt Hour Measurement"), 5000);
    meter.tmrUpdate->stop();
    const QStringList tick = {"whm:etim?", "inst:coup none", "inst:nsel 1", "whm:who?", "inst:nsel 2", "whm:who?",
                              "inst:nsel 3", "whm:who?", "inst:coup all", "whm:who?"};
    QCOMPARE(SettledLog(fx.src).mid(0, tick.size()), tick);
    fx.src.setReplyDelay(0);
}

}  // namespace

namespace loss {

void sequencerBesideTheMeterFast(Fault f, LossSeen& seen) { sequencerBesideTheMeter(0, f, seen); }
void sequencerBesideTheMeterSlow(Fault f, LossSeen& seen) { sequencerBesideTheMeter(150, f, seen); }

}  // namespace loss

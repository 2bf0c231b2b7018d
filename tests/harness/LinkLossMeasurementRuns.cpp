// Rows of the link-loss table: the harmonic capture, the trace capture in
// continuous mode and the watt-hour meter.
#include "LinkLossCase.h"
#include "transients/ListFixture.h"
#include <QtTest>
#include <QLabel>
#include <measurement/HarmonicAcquisition.h>
#include <measurement/TraceComposition.h>
#include <measurement/frmWattHour.h>
#include <platform/ProgramTimer.h>

namespace loss {

// One spectrum of phase A; the fault comes as its amplitudes are asked.
// The capture fails and says why; the table keeps nothing made up.
void harmonicCapture(Fault f, LossSeen& seen)
{
    ListFixture fx;
    fx.bus->setMaxWaitMs(5);
    gOutputOn = RelayState::Closed;
    meas::HarmonicAcquirer acq([] { return 0.5; });
    QStringList statuses;
    qsizetype atFault = -1;
    acq.status = [&](const QString& s) {
        statuses << s;
        if (s.startsWith("Retrieving Phase A Harmonic Amplitude"))
            InjectFault(f, *fx.bus, *fx.src, seen, atFault);
    };
    meas::HarmonicTable table;
    const meas::HarmonicTable before = table;
    meas::HarmonicHeader header;
    seen.boundMs = 5000;
    QVERIFY(!acq.acquire(table, meas::HarmParam::Voltage, 0, header));
    EndSeen(seen, *fx.src, atFault, *fx.dlg);
    QVERIFY(table.amplitude == before.amplitude);
    QVERIFY(!statuses.contains("Ready..."));
    QCOMPARE(statuses.last(), "Test stopped: " + FaultText(f) + ".");
    seen.result = statuses.last();
}

// Continuous capture of phase A's voltage; the fault comes in the third
// pass. The run fails at once; unplugged, on the loss; silent, on the
// record that did not come.
void traceCapture(Fault f, LossSeen& seen)
{
    ListFixture fx;
    fx.bus->setMaxWaitMs(5);
    gOutputMode = OutputMode::Ac;
    gOutputOn = RelayState::Closed;
    gWaveAcqPeriod = 10.4f;
    gWaveAcqOffset = 0;
    gWaveAcqMode = false;
    gAsciiMeasMode = false;
    gWaveSettings.BufferSize = 16;
    gWaveSettings.BufferOffset = 0;
    fx.src->withState([](EmulatedSource::State& s) {
        s.out.outputOn = true;
        s.arrayMode = QStringLiteral("BIN");
    });
    TraceState st;
    TraceRunSettings run;
    run.param = TraceParam::Voltage;
    run.phase = 0;
    QStringList statuses;
    qsizetype atFault = -1;
    int passes = 0;
    TraceRunHooks h;
    h.capture.status = [&](const QString& s) {
        statuses << s;
        if (s.startsWith("Retrieving Phase A Timing Data") && ++passes == 3)
            InjectFault(f, *fx.bus, *fx.src, seen, atFault);
    };
    h.continuous = [&] { return passes < 100; };
    seen.boundMs = 10000;
    QCOMPARE(int(AcquireWaveforms(st, run, h)), int(TraceRunEnd::Failed));
    EndSeen(seen, *fx.src, atFault, *fx.dlg);
    QCOMPARE(passes, 3);
    seen.result = statuses.last();
    if (f == Fault::Silent) {
        // The record that never came ends the run with its own box; the
        // error queue is read once and nothing follows.
        QCOMPARE(seen.after, QStringList({"fetch:arr:volt?", "*cls", "*cls", "syst:err? "}));
        QCOMPARE(seen.boxes.first().text,
                 QString("The waveform record of phase A could not be read:\r\nNo data block arrived in time."));
        seen.result += " " + seen.boxes.first().text;
        seen.ownReason = "No data block arrived in time.";
        seen.ownBoxes = 1;
        return;
    }
    QCOMPARE(statuses.last(), "Test stopped: " + FaultText(f) + ".");
}

// The meter read once a second; the fault comes at the fourth tick. The
// reading stops, the readouts keep what was read last.
void wattHour(Fault f, LossSeen& seen)
{
    ListFixture fx;
    fx.bus->setMaxWaitMs(5);
    gThreePhase = PhaseMode::Single;
    fx.src->withState([](EmulatedSource::State& s) {
        s.out.outputOn = true;
        s.meas.whmRunning = true;
    });
    frmWattHour w;
    w.cmdStart_Click();
    qsizetype atFault = -1;
    QString elapsed, total;
    seen.boundMs = 5000;
    for (int tick = 1; tick <= 100 && w.tmrUpdate->isActive(); ++tick) {
        if (tick == 4) {
            elapsed = w.lblMELT->text();
            total = w.lblMWattHour[0]->text();
            InjectFault(f, *fx.bus, *fx.src, seen, atFault);
        }
        fx.clock->advance(1000);
        w.tmrUpdate->poll();
    }
    EndSeen(seen, *fx.src, atFault, *fx.dlg);
    QVERIFY(!w.tmrUpdate->isActive());
    QCOMPARE(w.lblMELT->text(), elapsed);
    QCOMPARE(w.lblMWattHour[0]->text(), total);
    QVERIFY(total != "0.000 ");
    QCOMPARE(w.windowTitle(), "Test stopped: " + FaultText(f) + ".");
    seen.result = w.windowTitle();
}

}  // namespace loss

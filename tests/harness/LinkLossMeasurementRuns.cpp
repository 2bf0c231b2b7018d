// Rows of the link-loss table: the harmonic capture, the trace capture in
// continuous mode and the watt-hour meter.
#include "LinkLossCase.h"
#include "ReadingSetups.h"
#include <core/Exchange.h>
#include <QtTest>
#include <QLabel>
#include <measurement/HarmonicAcquisition.h>
#include <measurement/TraceComposition.h>
#include <measurement/frmHMeas.h>
#include <measurement/frmWattHour.h>
#include <QStatusBar>
#include <QTemporaryDir>
#include <platform/ProgramTimer.h>
#include <QTimer>
#include "RowWindows.h"
#include <measurement/MeasurementWindows.h>

namespace loss {

// One spectrum of phase A; the fault comes as its amplitudes are asked.
// The capture fails and says why; the table keeps nothing made up.
void harmonicCapture(Fault f, LossSeen& seen)
{
    LossFixture fx;
    meas::HarmonicAcquirer acq([] { return 0.5; });
    QStringList statuses;
    acq.status = [&](const QString& s) {
        statuses << s;
        if (s.startsWith("Retrieving Phase A Harmonic Amplitude"))
            fx.inject(f, seen);
    };
    meas::HarmonicTable table;
    const meas::HarmonicTable before = table;
    meas::HarmonicHeader header;
    seen.boundMs = 5000;
    QVERIFY(!acq.acquire(table, meas::HarmParam::Voltage, 0, header));
    fx.end(seen);
    QVERIFY(table.amplitude == before.amplitude);
    QVERIFY(!statuses.contains("Ready..."));
    QCOMPARE(statuses.last(), "Test stopped: " + FaultText(f) + ".");
    seen.result = statuses.last();
    // Silent, the spectrum and the error read after it go unanswered: the
    // unread error read has the source probed.
    if (f == Fault::Silent)
        seen.unansweredBeforeProbe = 2;
}

// The harmonic log of phase A, a spectrum a second; the fault comes at the
// third. The log ends there and holds the two spectra that came.
void harmonicLog(Fault f, LossSeen& seen)
{
    LossFixture fx;
    QTemporaryDir dir;
    LogSettingRec& rec = HarmonicLogOfPhaseA(dir.filePath("harm.txt"));
    const auto window = OwnedAsTheMenuOpens<frmHMeas, RegisterMeasurementWindows>(QStringLiteral("frmHMeas"));
    QVERIFY_OPENED_BY_REGISTRY(window.get());
    frmHMeas& w = *window;
    w.acquirer() = meas::HarmonicAcquirer([] { return 0.5; });
    int spectra = 0;
    w.acquirer().status = [&](const QString& s) {
        w.StatusBar1->showMessage(s);
        if (s.startsWith("Retrieving Phase A Harmonic Amplitude") && ++spectra == 3)
            fx.inject(f, seen);
    };
    seen.boundMs = 5000;
    w.mnuMLog_Click();
    fx.end(seen);
    QVERIFY(!w.isLogging());
    QCOMPARE(spectra, 3);
    QFile file(rec.FileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2 + 2);  // creation and header lines, the two spectra before the loss
    seen.written = lines.mid(4);
    QCOMPARE(w.StatusBar1->currentMessage(), "Test stopped: " + FaultText(f) + ".");
    seen.result = w.StatusBar1->currentMessage();
    if (f == Fault::Silent)
        seen.unansweredBeforeProbe = 2;
    rec = LogSettingRec();
}

namespace {

// Where in a pass of the trace capture the fault comes.
enum class TracePoint {
    Fetch,  // while the record is fetched
    SetUp,  // before the set-up: right after the last pass's readouts
};

// Continuous capture of phase A's voltage; the fault comes in the third
// pass, at its set-up or its fetch. The run fails at once with one message:
// unplugged, on the loss; silent, on the check or the record that did not
// come.
void traceCaptureFaultedAt(TracePoint at, Fault f, LossSeen& seen)
{
    LossFixture fx;
    TraceRunSettings run = PhaseAVoltageTrace(*fx.src);
    gWaveAcqOffset = 0;
    run.phase = 0;
    TraceState st;
    QStringList statuses;
    int passes = 0;
    TraceRunHooks h;
    h.capture.status = [&](const QString& s) {
        statuses << s;
        if (s.startsWith("Retrieving Phase A Timing Data") && ++passes == 3 && at == TracePoint::Fetch)
            fx.inject(f, seen);
    };
    h.readoutsChanged = [&] {
        if (passes == 2 && at == TracePoint::SetUp)
            fx.inject(f, seen);
    };
    h.continuous = [&] { return passes < 100; };
    seen.boundMs = 10000;
    QCOMPARE(int(AcquireWaveforms(st, run, h)), int(TraceRunEnd::Failed));
    fx.end(seen);
    QCOMPARE(passes, at == TracePoint::Fetch ? 3 : 2);
    seen.result = statuses.last();
    if (f == Fault::Silent && at == TracePoint::Fetch) {
        // The record that never came is no verdict: the error queue goes
        // unanswered too, and the probe it has asked finds the source
        // silent; nothing follows it.
        QCOMPARE(seen.after, QStringList({"fetch:arr:volt?", "*cls", "*cls", "syst:err? ",
                                          exchange::ProbeLine(1) + " "}));
        seen.unansweredBeforeProbe = 2;
        QVERIFY(statuses.contains("Ready..."));
    }
    if (f == Fault::Silent && at == TracePoint::SetUp) {
        // The error queue goes unanswered; the probe it has asked finds
        // the source silent and the set-up stops there.
        QCOMPARE(seen.after, QStringList({"syst:err? ", exchange::ProbeLine(1) + " "}));
        seen.unansweredBeforeProbe = 1;
    }
    QCOMPARE(statuses.last(), "Test stopped: " + FaultText(f) + ".");
}

}  // namespace

void traceCapture(Fault f, LossSeen& seen) { traceCaptureFaultedAt(TracePoint::Fetch, f, seen); }
void traceCaptureAtItsSetUp(Fault f, LossSeen& seen) { traceCaptureFaultedAt(TracePoint::SetUp, f, seen); }

// The meter read once a second; the fault comes at the fourth tick. The
// reading stops, the readouts keep what was read last.
void wattHour(Fault f, LossSeen& seen)
{
    LossFixture fx;
    gThreePhase = PhaseMode::Single;
    fx.src->withState([](EmulatedSource::State& s) {
        s.out.outputOn = true;
        s.meas.whmRunning = true;
    });
    const auto window = OwnedAsTheMenuOpens<frmWattHour, RegisterMeasurementWindows>(QStringLiteral("frmWattHour"));
    QVERIFY_OPENED_BY_REGISTRY(window.get());
    frmWattHour& w = *window;
    w.cmdStart_Click();
    QString elapsed, total;
    seen.boundMs = 5000;
    for (int tick = 1; tick <= 100 && w.tmrUpdate->isActive(); ++tick) {
        if (tick == 4) {
            elapsed = w.lblMELT->text();
            total = w.lblMWattHour[0]->text();
            fx.inject(f, seen);
        }
        fx.clock->advance(1000);
        w.tmrUpdate->poll();
    }
    fx.end(seen);
    QVERIFY(!w.tmrUpdate->isActive());
    QCOMPARE(w.lblMELT->text(), elapsed);
    QCOMPARE(w.lblMWattHour[0]->text(), total);
    QVERIFY(total != "0.000 ");
    QCOMPARE(w.windowTitle(), "Test stopped: " + FaultText(f) + ".");
    seen.result = w.windowTitle();
}

void harmonicCaptureInsideAWait(Fault, LossSeen& seen)
{
    LossFixture fx;
    const auto window = OwnedAsTheMenuOpens<frmHMeas, RegisterMeasurementWindows>(QStringLiteral("frmHMeas"));
    QVERIFY_OPENED_BY_REGISTRY(window.get());
    frmHMeas& w = *window;
    w.acquirer() = meas::HarmonicAcquirer([] { return 0.5; });
    w.acquirer().status = [&](const QString& s) { w.StatusBar1->showMessage(s); };
    insideTheReadBack(*fx.src, *fx.dlg, seen, [&] { w.cmdMeas_Click(); });
    seen.result = w.StatusBar1->currentMessage();
}

// Refused before its file is opened: no log is written.
void harmonicLogInsideAWait(Fault, LossSeen& seen)
{
    LossFixture fx;
    QTemporaryDir dir;
    LogSettingRec& rec = HarmonicLogOfPhaseA(dir.filePath("harm.txt"));
    const auto window = OwnedAsTheMenuOpens<frmHMeas, RegisterMeasurementWindows>(QStringLiteral("frmHMeas"));
    QVERIFY_OPENED_BY_REGISTRY(window.get());
    frmHMeas& w = *window;
    w.acquirer() = meas::HarmonicAcquirer([] { return 0.5; });
    w.acquirer().status = [&](const QString& s) { w.StatusBar1->showMessage(s); };
    insideTheReadBack(*fx.src, *fx.dlg, seen, [&] {
        // A log that did start would end at its first wait.
        QTimer::singleShot(0, &w, [&] {
            if (w.isLogging())
                w.mnuMLog_Click();
        });
        w.mnuMLog_Click();
    });
    QVERIFY(!w.isLogging());
    QVERIFY(!QFile::exists(rec.FileName));
    seen.result = w.StatusBar1->currentMessage();
    rec = LogSettingRec();
}

void traceCaptureInsideAWait(Fault, LossSeen& seen)
{
    LossFixture fx;
    gOutputMode = OutputMode::Ac;
    gWaveSettings.BufferSize = 16;
    TraceState st;
    TraceRunSettings run;
    run.param = TraceParam::Voltage;
    QStringList statuses;
    TraceRunHooks h;
    h.capture.status = [&](const QString& s) { statuses << s; };
    TraceRunEnd end = TraceRunEnd::Done;
    insideTheReadBack(*fx.src, *fx.dlg, seen, [&] { end = AcquireWaveforms(st, run, h); });
    QCOMPARE(int(end), int(TraceRunEnd::Refused));
    QVERIFY(!statuses.isEmpty());
    seen.result = statuses.last();
}

// The meter's ticks are not started: nothing is read later either.
void wattHourInsideAWait(Fault, LossSeen& seen)
{
    LossFixture fx;
    gThreePhase = PhaseMode::Single;
    const auto window = OwnedAsTheMenuOpens<frmWattHour, RegisterMeasurementWindows>(QStringLiteral("frmWattHour"));
    QVERIFY_OPENED_BY_REGISTRY(window.get());
    frmWattHour& w = *window;
    insideTheReadBack(*fx.src, *fx.dlg, seen, [&] { w.cmdStart_Click(); });
    QVERIFY(!w.tmrUpdate->isActive());
    seen.result = w.windowTitle();
}

}  // namespace loss

// Rows of the one-run table: the watt-hour meter open and ticking while the
// sequencer measures, on a source that answers at once and on one that
// takes 150 ms for every reply; the meter beside the measurement log cycle.
#include "LinkLossCase.h"
#include "ReadingSetups.h"
#include <QtTest>
#include <core/InputHold.h>
#include <measurement/MeasurementState.h>
#include <measurement/frmMeas.h>
#include <measurement/frmWattHour.h>
#include <platform/ProgramTimer.h>
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <support/LanFixture.h>
#include <support/QuickWaitClock.h>
#include <transients/SequenceRun.h>
#include "RowWindows.h"
#include <measurement/MeasurementWindows.h>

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
SequenceGrid twoSteps()
{
    SequenceGrid g;
    for (int n = 1; n <= 2; ++n) {
        const int r = sequence::StepRow(n);
        g.setText(r, int(sequence::Col::Freq), "60");
        g.setText(r, int(sequence::Col::Volt), "120");
        g.setText(r, int(sequence::Col::CurLim), "10");
        g.setText(r, int(sequence::Col::Dwell), "1");
    }
    return g;
}

// The readings of the two steps, columns Vrms to PF.
QStringList readingsOf(const SequenceGrid& g)
{
    QStringList out;
    for (int n = 1; n <= 2; ++n)
        for (int c = int(sequence::Col::Vrms); c <= int(sequence::Col::PF); ++c)
            out << g.text(sequence::StepRow(n), c);
    return out;
}

// Runs the two steps; `insideAWait` is called once, the first time a query
// of the run waits for its reply.
SequencerRun runSequencer(EmulatedSource& src, frmWattHour* meter, const std::function<void()>& insideAWait = {})
{
    SequenceGrid g = twoSteps();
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
    QTimer poll;
    if (insideAWait) {
        poll.setInterval(2);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (AnyRunInProgress() && gQueryBusy) {
                poll.stop();
                insideAWait();
            }
        });
        poll.start();
    }
    runner.run(0, OutputMode::Ac, opt, QString());
    if (insideAWait && poll.isActive())
        QTest::qFail("no query of the run waited", __FILE__, __LINE__);
    QObject::disconnect(counting);
    // Nothing more of the meter's into the run's transcript (a stop that
    // waits for the run still goes out on the meter's timer).
    if (meter && !insideAWait)
        meter->tmrUpdate->stop();
    out.transcript = SettledLog(src);
    out.readings = readingsOf(g);
    return out;
}

const QStringList kTick = {"whm:etim?", "inst:coup none", "inst:nsel 1", "whm:who?", "inst:nsel 2", "whm:who?",
                           "inst:nsel 3", "whm:who?", "inst:coup all", "whm:who?"};

// A three-phase source on the LAN (loads: A 24 ohm, B 48, C 96) whose
// watt-hour meter runs, answering every query after `replyDelayMs`, and the
// two steps run on it with the meter closed: what the run alone sends and
// reads.
void meterBench(LanFixture& fx, int replyDelayMs, SequencerRun& alone)
{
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

    alone = runSequencer(fx.src, nullptr);
    const QStringList step = {"syst:err?", "meas:volt:ac?", "fetc:curr:ac?", "fetc:curr:ampl:max?",
                              "fetc:pow:ac?", "fetc:pow:ac:pfac?"};
    const QStringList transcript = QStringList{":INST:COUP ALL;NSEL 1", "outp 1", "freq 60.00;:volt:ac 120.00;:curr 10.00"} +
                                   step + QStringList{"freq 60.00;:volt:ac 120.00;:curr 10.00"} + step +
                                   QStringList{"outp 0"};
    QCOMPARE(alone.transcript, transcript);
    const QStringList readings = {"120.00", "5.000", "7.071", "0.600", "1.000"};
    QCOMPARE(alone.readings, readings + readings);
}

// The meter window, found running as it opens, ticking every 100 ms so that
// its ticks come in the run's dwells and, on the slow source, inside the
// waits for replies.
void tickQuickly(frmWattHour& meter)
{
    QVERIFY(meter.tmrUpdate->isActive());
    meter.tmrUpdate->setInterval(100);
    meter.tmrUpdate->start();
}

// The sequencer measures phase A twice, once with the watt-hour meter closed
// and once with it open and ticking. The run beside the meter sends and reads
// exactly what the run alone does: the meter holds through the run, says so,
// and reads again once it has ended.
void sequencerBesideTheMeter(int replyDelayMs, Fault, LossSeen& seen)
{
    LanFixture fx;
    QuickWaitClock clock;
    SequencerRun alone;
    meterBench(fx, replyDelayMs, alone);
    if (QTest::currentTestFailed())
        return;

    const auto meterWindow =
        OwnedAsTheMenuOpens<frmWattHour, RegisterMeasurementWindows>(QStringLiteral("frmWattHour"));
    QVERIFY_OPENED_BY_REGISTRY(meterWindow.get());
    frmWattHour& meter = *meterWindow;
    tickQuickly(meter);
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
    QCOMPARE(SettledLog(fx.src).mid(0, kTick.size()), kTick);
    fx.src.setReplyDelay(0);
}

// The meter's Stop pressed while a query of the sequencer's run waits for
// its reply (slow source). The meter's window, as its menu opens it, stands
// behind the door: the press is refused there and told in the window, the
// run is not cut (its transcript, readings and status are those of the run
// alone), nothing of the meter's goes out during it and the meter holds on.
// Pressed again once the run has ended, Stop sends "whm:stat 0" and the
// meter stops.
void meterStoppedInsideTheRun(Fault, LossSeen& seen)
{
    LanFixture fx;
    QuickWaitClock clock;
    SequencerRun alone;
    meterBench(fx, 150, alone);
    if (QTest::currentTestFailed())
        return;

    const auto meterWindow =
        OwnedAsTheMenuOpens<frmWattHour, RegisterMeasurementWindows>(QStringLiteral("frmWattHour"));
    QVERIFY_OPENED_BY_REGISTRY(meterWindow.get());
    frmWattHour& meter = *meterWindow;
    tickQuickly(meter);
    seen.boundMs = 60000;
    QString told;
    const SequencerRun beside = runSequencer(fx.src, &meter, [&] {
        seen.faulted = true;
        seen.faultMs = programClock().tickMs();
        QTest::mouseClick(meter.cmdStop, Qt::LeftButton);
        told = meter.windowTitle();
    });
    seen.endMs = programClock().tickMs();
    seen.boxes = fx.dlg.shown;
    seen.result = beside.meterCaption;
    QCOMPARE(beside.status, alone.status);
    QCOMPARE(beside.readings, alone.readings);
    QCOMPARE(beside.meterCaption, meas::WattHourMeter::HeldForRunText);
    QVERIFY2(told.startsWith(QStringLiteral("Not done:")), qPrintable(told));
    QVERIFY(meter.cmdStop->isEnabled());
    const QStringList during = SettledLog(fx.src);
    QCOMPARE(during.mid(0, alone.transcript.size()), alone.transcript);
    seen.after = during.mid(0, alone.transcript.size());

    // Once the run has ended the meter reads again; its Stop goes out now.
    QTRY_COMPARE_WITH_TIMEOUT(meter.windowTitle(), QString("Watt Hour Measurement"), 5000);
    QTest::mouseClick(meter.cmdStop, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(meter.cmdStart->isEnabled(), 5000);
    QVERIFY(!meter.cmdStop->isEnabled());
    QVERIFY(!meter.tmrUpdate->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(SettledLog(fx.src).last(), QString("whm:stat 0"), 5000);
    bool running = true;
    fx.src.withState([&](EmulatedSource::State& s) { running = s.meas.whmRunning; });
    QVERIFY(!running);
    fx.src.setReplyDelay(0);
}

// A Start of the sequencer pressed while a tick of the meter waits for a
// reply (slow source): the run starts once the tick is over, instead of
// being refused for the tick's exchange, and sends and reads what the run
// alone does.
void sequencerStartedInsideATick(Fault, LossSeen& seen)
{
    LanFixture fx;
    QuickWaitClock clock;
    SequencerRun alone;
    meterBench(fx, 150, alone);
    if (QTest::currentTestFailed())
        return;

    const auto meterWindow =
        OwnedAsTheMenuOpens<frmWattHour, RegisterMeasurementWindows>(QStringLiteral("frmWattHour"));
    QVERIFY_OPENED_BY_REGISTRY(meterWindow.get());
    frmWattHour& meter = *meterWindow;
    tickQuickly(meter);
    fx.src.clearLog();
    QPushButton start(QStringLiteral("Run"));
    start.show();
    SequenceGrid g = twoSteps();
    sequence::SequenceView view;
    QString status;
    bool ran = false;
    view.status = [&](const QString& s) {
        status = s;
        if (s.startsWith("Checking phase A"))
            seen.result = meter.windowTitle();
    };
    sequence::SequenceRunner runner(g, view);
    QObject::connect(&start, &QPushButton::clicked, [&] {
        sequence::RunOptions opt;
        opt.outputOff = true;
        runner.run(0, OutputMode::Ac, opt, QString());
        meter.tmrUpdate->stop();
        ran = true;
    });
    QTimer poll;
    poll.setInterval(2);
    qsizetype pressedAt = -1;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (meter.meter().inTick() && gQueryBusy) {
            poll.stop();
            pressedAt = fx.src.log().size();
            seen.faulted = true;
            seen.faultMs = programClock().tickMs();
            QTest::mouseClick(&start, Qt::LeftButton);
        }
    });
    poll.start();
    seen.boundMs = 60000;
    QTRY_VERIFY_WITH_TIMEOUT(ran, 30000);
    seen.endMs = programClock().tickMs();
    seen.boxes = fx.dlg.shown;
    QCOMPARE(status, alone.status);
    QCOMPARE(readingsOf(g), alone.readings);
    // What the source received from the press on: the rest of the tick,
    // then the run whole.
    const QStringList log = SettledLog(fx.src);
    QVERIFY(pressedAt > 0);
    const qsizetype runAt = log.indexOf(alone.transcript.first());
    QVERIFY2(runAt >= pressedAt, qPrintable(log.join(" | ")));
    const QStringList restOfTick = log.mid(0, runAt).mid(log.mid(0, runAt).lastIndexOf("whm:etim?"));
    QCOMPARE(restOfTick, kTick);
    QCOMPARE(log.mid(runAt), alone.transcript);
    seen.after = log.mid(runAt);
    fx.src.setReplyDelay(0);
}

// The single-phase tick of a running meter.
const QStringList kSingleTick = {"whm:etim?", "inst:coup none", "inst:nsel 1", "whm:who?"};
// One pass of the voltage readout of phase A.
const QStringList kVoltagePass = {"meas:freq?", "fetc:volt:ac?"};

// The watt-hour meter and the measurement log cycle (1 s, phase A's
// voltage, logged) on a single-phase source on the LAN that takes 150 ms
// for every reply; the one started second is started during the first
// one's run (the meter's Start while a query of the cycle's second pass
// waits, the cycle's Meas. half a second into the meter's ticks). Both run
// side by side: the start reaches the source (the meter's once that pass
// is over), and from then on what the source receives is whole passes and
// whole ticks, neither cut into by the other; the log holds a line for
// every pass.
void meterBesideTheLogCycle(bool meterFirst, LossSeen& seen)
{
    LanFixture fx;
    QuickWaitClock clock;
    SlowLanSource(fx, 150);
    if (QTest::currentTestFailed())
        return;
    gThreePhase = PhaseMode::Single;
    gVoltAverage = 1;
    gCurrAverage = 1;
    QTemporaryDir dir;
    LogSettingRec& rec = VoltageLogOfPhaseA(dir.filePath("meas.txt"));

    const auto meterWindow =
        OwnedAsTheMenuOpens<frmWattHour, RegisterMeasurementWindows>(QStringLiteral("frmWattHour"));
    QVERIFY_OPENED_BY_REGISTRY(meterWindow.get());
    frmWattHour& meter = *meterWindow;
    QVERIFY(!meter.tmrUpdate->isActive());
    const auto window = OwnedAsTheMenuOpens<frmMeas, RegisterMeasurementWindows>(QStringLiteral("frmMeas"));
    QVERIFY_OPENED_BY_REGISTRY(window.get());
    frmMeas& w = *window;
    w.optMode[1]->setChecked(true);
    QCOMPARE(w.chkLog->isChecked(), true);
    fx.src.clearLog();
    qsizetype startAt = -1;
    QString captionAtPress;
    const auto startSecond = [&] {
        seen.faulted = true;
        seen.faultMs = programClock().tickMs();
        startAt = fx.src.log().size();
        if (meterFirst) {
            QTest::mouseClick(w.cmdMeas, Qt::LeftButton);  // runs until stopped below
        } else {
            QTest::mouseClick(meter.cmdStart, Qt::LeftButton);
            QVERIFY(HeldInputCount() > 0);
        }
    };
    // The meter's Start, pressed inside the pass's query wait, is held until
    // that pass has ended and taken then.
    bool pendingAtPress = false;
    QObject::connect(meter.cmdStart, &QPushButton::clicked, [&] {
        captionAtPress = meter.windowTitle();
        pendingAtPress = meter.startPending();
    });
    QTimer second;
    second.setSingleShot(true);
    QObject::connect(&second, &QTimer::timeout, startSecond);
    QTimer inAPass;
    inAPass.setInterval(2);
    QObject::connect(&inAPass, &QTimer::timeout, [&] {
        if (gMeasBusy && gQueryBusy && fx.src.log().count("meas:freq?") >= 2) {
            inAPass.stop();
            startSecond();
        }
    });
    // The cycle is stopped after some seconds of both.
    QTimer stop;
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, [&] { w.cmdStop_Click(); });
    seen.boundMs = 60000;
    if (meterFirst) {
        QTest::mouseClick(meter.cmdStart, Qt::LeftButton);
        meter.tmrUpdate->setInterval(100);
        meter.tmrUpdate->start();
        second.start(500);
        stop.start(4000);
        QTRY_VERIFY_WITH_TIMEOUT(seen.faulted && gIdle, 20000);
    } else {
        inAPass.start();
        stop.start(4000);
        QTimer quick;  // the meter ticks every 100 ms once it runs
        quick.setInterval(5);
        QObject::connect(&quick, &QTimer::timeout, [&] {
            if (meter.tmrUpdate->isActive() && meter.tmrUpdate->interval() != 100) {
                meter.tmrUpdate->setInterval(100);
                meter.tmrUpdate->start();
            }
        });
        quick.start();
        w.cmdMeas_Click();
    }
    meter.tmrUpdate->stop();
    fx.src.setReplyDelay(0);
    seen.endMs = programClock().tickMs();
    seen.boxes = fx.dlg.shown;
    seen.result = meter.windowTitle();
    const QStringList log = SettledLog(fx.src);
    QVERIFY(startAt >= 0);
    // Handed on once the pass it came in has ended (the cycle is a monitor:
    // input made in a pass waits for the pass's end), the Start finds the
    // cycle between two passes and starts the meter at once, right after
    // the pass's last reading.
    if (!meterFirst) {
        QCOMPARE(captionAtPress, QString("Watt Hour Measurement"));
        QVERIFY(!pendingAtPress);
        const qsizetype meterAt = log.indexOf("whm:stat 1", startAt);
        QVERIFY(meterAt > startAt);
        QCOMPARE(log.at(meterAt - 1), QString("fetc:volt:ac?"));
    }
    seen.after = log.mid(startAt);

    // The meter's start first when it came first; every line after it
    // belongs to a whole pass or a whole tick.
    QCOMPARE(log.count("whm:stat 1"), 1);
    if (meterFirst)
        QCOMPARE(log.first(), QString("whm:stat 1"));
    int passes = 0, ticks = 0, passesAfter = 0, ticksAfter = 0;
    for (qsizetype i = 0; i < log.size();) {
        if (log[i] == "whm:stat 1") {
            ++i;
            continue;
        }
        const bool tick = log.mid(i, kSingleTick.size()) == kSingleTick;
        const bool pass = log.mid(i, kVoltagePass.size()) == kVoltagePass;
        QVERIFY2(tick || pass, qPrintable(QString("at line %1: ").arg(i) + log.mid(i).join(" | ")));
        (tick ? ticks : passes) += 1;
        if (i >= startAt)
            (tick ? ticksAfter : passesAfter) += 1;
        i += tick ? kSingleTick.size() : kVoltagePass.size();
    }
    QVERIFY2(ticksAfter >= 2 && passesAfter >= 2, qPrintable(log.join(" | ")));
    QCOMPARE(meter.windowTitle(), QString("Watt Hour Measurement"));
    QVERIFY(meter.cmdStop->isEnabled());
    bool running = false;
    fx.src.withState([&](EmulatedSource::State& s) { running = s.meas.whmRunning; });
    QVERIFY(running);

    QFile file(rec.FileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(int(lines.size()), 2 + passes);  // creation and header lines, a line a pass
    seen.written = lines.mid(2);
    rec = LogSettingRec();
}

}  // namespace

namespace loss {

void sequencerBesideTheMeterFast(Fault f, LossSeen& seen) { sequencerBesideTheMeter(0, f, seen); }
void sequencerBesideTheMeterSlow(Fault f, LossSeen& seen) { sequencerBesideTheMeter(150, f, seen); }
void meterStoppedInsideASequencerWait(Fault f, LossSeen& seen) { meterStoppedInsideTheRun(f, seen); }
void sequencerStartedInsideAMeterTick(Fault f, LossSeen& seen) { sequencerStartedInsideATick(f, seen); }
void meterStartedDuringTheLogCycle(Fault, LossSeen& seen) { meterBesideTheLogCycle(false, seen); }
void logCycleStartedBesideTheMeter(Fault, LossSeen& seen) { meterBesideTheLogCycle(true, seen); }

}  // namespace loss

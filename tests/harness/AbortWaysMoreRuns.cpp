// Rows of the abort table: the command macro and the switching-transient
// run. Each presses as the operator does, from inside the run's wait.
#include "AbortWaysCase.h"
#include "compliance/switching/SwitchingRunFake.h"
#include "ReadingSetups.h"
#include <measurement/frmHMeas.h>
#include <measurement/frmTMeas.h>
#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <compliance/switching/SwitchingRun.h>
#include <transients/frmMacro.h>
#include <calibration/HfCalibration.h>
#include <calibration/frmHighFreqCal.h>
#include <calibration/frmCalCheck.h>
#include <calibration/frmMcJrs.h>
#include <QTableWidget>
#include <QStatusBar>

namespace {

// The reply delay of a case: 100 to 150 ms, different from case to case.
int lateMs(Stage s, Way w) { return 100 + (int(s) * 19 + int(w) * 29) % 51; }

}  // namespace

namespace abortways {

// A macro with Error Check that waits, sets the voltage, reads it back,
// measures, waits again and sets and measures once more: pressed in its
// first delay, in the read-back's late reply, in the measurement, or in
// the delay between the two settings. A macro has no closing steps.
void macro(Stage stage, Way way, AbortSeen& seen)
{
    AbortBench b(lateMs(stage, way));
    QVERIFY(b.connected);
    const RowWindowsClosedAtEnd closed;
    QPointer<frmMacro> w = OpenRowWindow<frmMacro>("frmMacro");
    QVERIFY_OPENED_BY_REGISTRY(w);
    w->lstMacro->addItems({"#DELAY 1", "volt:ac 120", "volt:ac?", "meas:volt:ac?", "#DELAY 1", "volt:ac 121",
                           "meas:curr:ac?", "outp 0"});
    w->lstMacro->setCurrentRow(0);
    w->chkErrorCheck->setChecked(true);
    QCoreApplication::processEvents();
    b.settledLog();
    b.src().clearLog();
    const auto inDelay = [&w] { return w && w->runner.status.startsWith("Executing 1 sec delay"); };
    std::function<bool()> ready;
    switch (stage) {
    case Stage::BeforeFirstCommand: ready = [&] { return inDelay() && b.src().log().isEmpty(); }; break;
    case Stage::LateReply: ready = Received(b.src(), "volt:ac?"); break;
    case Stage::Measurement: ready = Received(b.src(), "meas:volt:ac?"); break;
    case Stage::BetweenSteps: ready = [&] { return inDelay() && b.src().log().contains("meas:volt:ac?"); }; break;
    case Stage::AfterAReading: QFAIL("not a stage of this row");
    }
    PressWhen press(ready, [&] {
        b.mark();
        if (way == Way::Close)
            w->close();
        else
            w->cmdAbort->click();
    });
    w->cmdRun->click();
    // A window closed by the press goes once its run has unwound: what it
    // shows is read before, and again while it is still there.
    const auto read = [&] {
        if (!w)
            return;
        seen.record = w->runner.status;
        seen.stillRunning = w->cmdAbort->isEnabled();
    };
    read();
    b.end(seen);
    read();
}

// Three transients of Table 2 on phase A, the relay closed: Abort (or the
// window's close, or Off, which stop the run the same way) in the pause after the
// first transient's first status poll was answered, or in a poll's late
// reply.
void switchingRun(Stage stage, Way way, AbortSeen& seen)
{
    AbortBench b(lateMs(stage, way));
    QVERIFY(b.connected);
    gOutputOn = RelayState::Closed;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    gFrequency = 400;
    FakeSwitchingView view;
    view.snap = ThreeTable2Transients({true, false, false});
    switching::SwitchingTest test(view);
    // Each row's transient ends with an abort and an error read: the run's
    // own end is the last row's.
    gMoment.atLastStage = [&view] { return view.builtRows.size() >= view.snap.values.rows.size(); };
    struct Forget {
        ~Forget() { gMoment.atLastStage = {}; }
    } forget;
    b.src().clearLog();
    std::function<bool()> ready = stage == Stage::LateReply
                                      ? Received(b.src(), "trig:stat?")
                                      : std::function<bool()>([&] {
                                            // In the run's own pause, no query waiting: the
                                            // poll's answer came, the transient still runs.
                                            // (The poll's exchange waits already while its
                                            // line is being sent, the source holding it, before
                                            // the query counts as busy.)
                                            return !view.status.isEmpty() &&
                                                   view.status.last() == "Transient in progress, polling status..." &&
                                                   view.builtRows == QList<int>({1}) && !QueryInProgress() &&
                                                   b.src().log().contains("trig:stat?");
                                        });
    PressWhen press(ready, [&] {
        b.mark();
        // The source holds an error from the transient: the closing steps'
        // error read must take it out of its queue, or the next Start stops
        // on it. (At the run's own end the transients have played out as
        // the run alone's did, which left none.)
        if (!gQueuedError && !gMoment.ownEnd)
            b.src().withState([](EmulatedSource::State& st) { st.errors.append({-222, "Data out of range"}); });
        if (way == Way::Close) {
            test.stopForClose();
        } else if (way == Way::Off) {
            b.dlg().answers = {true};  // the run is aborted
            test.outputOff();
        } else {
            test.abort();
        }
    });
    // Between steps the press is due in the pause after a poll that found
    // the first transient still playing. The source plays it on the test's
    // time, which runs on in real time as well: a machine that takes long
    // over the first poll's wait (beside other work) found it over already,
    // and the run went on with no such pause. There the source's time
    // stands while the run goes on, so every poll finds the transient
    // playing until a way out stops it (and, should none ever come, it
    // plays out a minute of the program's waits later).
    const bool timeStands = stage == Stage::BetweenSteps && !MomentMode();
    if (timeStands) {
        const quint64 at = b.clock.testMs();
        b.src().withState([&b, at](EmulatedSource::State& s) {
            s.lists.clockMs = [&b, at] {
                const quint64 now = b.clock.testMs();
                return now - at < 60000 ? at : now - 60000;
            };
        });
    }
    test.start();
    if (timeStands)
        b.src().withState([&b](EmulatedSource::State& s) { s.lists.clockMs = [&b] { return b.clock.testMs(); }; });
    b.end(seen);
    seen.record = test.record().info.TestResult;
    seen.stillRunning = test.running();
    // At a moment of the transcript the press may come before any row.
    if (MomentMode())
        return;
    // No row after the press is programmed or run.
    QVERIFY2(seen.pressed, "the press did not come during the first row");
    QCOMPARE(view.builtRows, QList<int>({1}));
    QCOMPARE(view.status.last(),
             ProgramWay(way) ? QString("Test stopped: The program is closing.") : QString("Execution aborted..."));
    if (way != Way::Close) {
        FakeSwitchingView next;
        next.snap = view.snap;
        switching::SwitchingTest again(next);
        StartAgain(b, seen, Received(b.src(), "trig:stat?"), [&] { again.abort(); }, [&] { again.start(); },
                   [&] { return again.record().info.TestResult; });
    }
}

// A voltage calibration of phase A against a typed reference of 120.5 V,
// the relay closed: pressed in the error read of the calibration's unlock,
// before the cycle is started; in the cycle's count-down; or in the late
// reply of its completion query.
void measurementCalibration(Stage stage, Way way, AbortSeen& seen)
{
    AbortBench b(lateMs(stage, way));
    QVERIFY(b.connected);
    gOutputOn = RelayState::Closed;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    gFrequency = 400;
    gPhaseSettings[0].ACVolt = 120;
    b.src().withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
    const RowWindowsClosedAtEnd closed;
    QPointer<frmMcJrs> w = OpenRowWindow<frmMcJrs>("frmMcJrs");
    QVERIFY_OPENED_BY_REGISTRY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w.data()));
    w->chkManualVolt->setChecked(true);
    w->txtDMMVolt[0]->setText("120.5");
    QCoreApplication::processEvents();
    b.settledLog();
    b.src().clearLog();
    std::function<bool()> ready;
    switch (stage) {
    case Stage::LateReply: ready = Received(b.src(), "syst:err?"); break;
    case Stage::Measurement: ready = Received(b.src(), "*OPC?"); break;
    default: ready = Received(b.src(), "cal:meas:volt 120.500"); break;
    }
    PressWhen press(ready, [&] {
        b.mark();
        switch (way) {
        case Way::Abort: w->cmdVoltAbort->click(); break;
        case Way::Close: w->close(); break;
        case Way::Escape: QTest::keyClick(w.data(), Qt::Key_Escape); break;
        case Way::Signal:
        case Way::Exit:
        case Way::ExitNo:
        case Way::CloseBox: break;  // the bench ends the program in place of the press
        case Way::Off:
        case Way::Menu: break;
        }
    });
    w->cmdCalVolt[0]->click();
    // A window closed by the press goes once its run has unwound: what it
    // shows is read before, and again while it is still there.
    if (w)
        seen.record = w->StatusBar1->currentMessage();
    b.end(seen);
    if (w)
        seen.record = w->StatusBar1->currentMessage();
    // Pressed before the cycle was started: none is started.
    if (stage == Stage::LateReply)
        QVERIFY2(!b.src().log().join('\n').contains("cal:meas:volt 120"), qPrintable(b.src().log().join(" | ")));
}

// An automatic high-frequency calibration of phase 1 at 115 V, 800 Hz:
// pressed in its 2-s settling wait or in the late reply of one of its
// readings. Abort is the window's relay button, which aborts the
// calibration in progress; the close and Escape close the window once the
// calibration has ended. Either way no reading is taken after the press and
// no factor is stored.
void hfCalibration(Stage stage, Way way, AbortSeen& seen)
{
    AbortBench b(lateMs(stage, way));
    QVERIFY(b.connected);
    gOutputOn = RelayState::Open;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    const RowWindowsClosedAtEnd closed;
    QPointer<frmHighFreqCal> w = OpenRowWindow<frmHighFreqCal>("frmHighFreqCal");
    QVERIFY_OPENED_BY_REGISTRY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w.data()));
    w->txtSetVolt->setText("115.0");
    w->txtSetFreq->setText("800.0");
    const QString before = w->txtFHVCoef[3]->text();
    bool relayButtonOff = false;
    QCoreApplication::processEvents();
    b.settledLog();
    b.src().clearLog();
    // Between steps the press comes in the settling wait, or at the latest
    // in the pause after a reading: never while a reading's query is on its
    // way, which the source may log only after the press is counted.
    const auto inSettling = [trg = Received(b.src(), "*trg")] { return trg() && !QueryInProgress(); };
    PressWhen press(stage == Stage::Measurement ? Received(b.src(), "meas:volt:ac?") : inSettling, [&] {
        b.mark();
        // The relay button is off until the calibration has closed the
        // relay: pressed before, it is no way out.
        relayButtonOff = way == Way::Abort && !w->cmdOutputOff->isEnabled();
        switch (way) {
        case Way::Abort: w->cmdOutputOff->click(); break;
        case Way::Close: w->close(); break;
        case Way::Escape: QTest::keyClick(w.data(), Qt::Key_Escape); break;
        case Way::Signal:
        case Way::Exit:
        case Way::ExitNo:
        case Way::CloseBox: break;  // the bench ends the program in place of the press
        case Way::Off:
        case Way::Menu: break;
        }
    });
    w->cmdAutoCal->click();
    SignalMomentRunReturned();
    // A window closed by the press goes once its calibration has ended:
    // its factor and whether it holds a change are read before, and again
    // while it is still there.
    QString factor;
    bool changed = false;
    const auto read = [&] {
        if (!w)
            return;
        factor = w->txtFHVCoef[3]->text();
        changed = w->changed();
    };
    read();
    b.end(seen);
    read();
    // The window's last word (the shut-down's relay question is the
    // program's, not the calibration's).
    const QList<ScriptedDialogs::Shown>& shown = b.dlg().shown;
    for (qsizetype i = shown.size() - 1; i >= b.boxesAtPress && seen.record.isEmpty(); --i)
        if (shown.at(i).kind == QStringLiteral("message"))
            seen.record = shown.at(i).text;
    // Not left by the press, the calibration runs to its end and stores
    // its factor.
    if (relayButtonOff || !gMoment.leftByPress()) {
        if (relayButtonOff)
            seen.noWayOut = QStringLiteral("the relay button is off at this line: the relay is not closed yet");
        return;
    }
    QCOMPARE(factor, before);
    QVERIFY(!changed);
    // Ended with the program, the window keeps no record: it went, with
    // no factor stored.
    if (ProgramWay(way) && seen.record.isEmpty() && (!w || !w->isVisible()))
        seen.record = QStringLiteral("closed");
    // Closed: the window goes once the calibration has ended.
    if (way != Way::Abort)
        QTRY_VERIFY(!w || !w->isVisible());
}

// The output check of phase A in its 150-V range at 115 V, 400 Hz: Abort
// in the settling wait of the second step or in its voltage reading. The
// window cannot be closed while it runs. Its closing step sets the phase
// back to 115 V; the step pressed in shows no readings.
void outputCheck(Stage stage, Way, AbortSeen& seen)
{
    AbortBench b(lateMs(stage, Way::Abort));
    QVERIFY(b.connected);
    OutputCheckSource();
    const RowWindowsClosedAtEnd closed;
    const QPointer<frmCalCheck> w = OpenRowWindow<frmCalCheck>("frmCalCheck");
    QVERIFY_OPENED_BY_REGISTRY(w);
    QCoreApplication::processEvents();
    b.settledLog();
    b.src().clearLog();
    b.dlg().answers = {true};  // the operator agrees to the check
    PressWhen press(stage == Stage::Measurement ? Received(b.src(), "meas:volt:ac?", 2)
                                                : Received(b.src(), "volt:ac 20.00"),
                    [&] {
                        b.mark();
                        w->cmdTest->click();
                    });
    w->cmdTest->click();
    b.end(seen);
    seen.record = w->StatusBar1->currentMessage();
    seen.stillRunning = w->cmdTest->text() != "Acquir&e";
    if (MomentMode())
        return;
    // Step 1 read whole; step 2, pressed in, shows its programmed voltage only.
    QVERIFY(w->grdCalCheck->item(0, 1) && !w->grdCalCheck->item(0, 1)->text().isEmpty());
    QVERIFY(w->grdCalCheck->item(1, 0));
    QVERIFY(!w->grdCalCheck->item(1, 1));
}

// The harmonic log of phase A's voltage, a spectrum a second, the sense
// coupling switched for the log: stopped (the menu's Stop) or closed in the
// second spectrum's amplitude reading or in the count-down after the first.
// The coupling is set back; the log holds the first spectrum only, and the
// window's record keeps it, never a spectrum cut short.
void harmonicLog(Stage stage, Way way, AbortSeen& seen)
{
    AbortBench b(lateMs(stage, way));
    QVERIFY(b.connected);
    gOutputMode = OutputMode::Ac;
    gSenseCoupDC = SenseCoupling::Ac;
    gOutputOn = RelayState::Closed;
    QTemporaryDir dir;
    LogSettingRec& rec = HarmonicLogOfPhaseA(dir.filePath("harm.txt"));
    const RowWindowsClosedAtEnd closed;
    QPointer<frmHMeas> w = OpenRowWindow<frmHMeas>("frmHMeas");
    QVERIFY_OPENED_BY_REGISTRY(w);
    w->acquirer() = meas::HarmonicAcquirer([] { return 0.5; });
    QCoreApplication::processEvents();
    b.settledLog();
    b.src().clearLog();
    const QString amplitudes = QStringLiteral("inst:nsel 1;:meas:arr:volt:harm?");
    std::function<bool()> ready = stage == Stage::Measurement
                                      ? Received(b.src(), amplitudes, 2)
                                      : std::function<bool()>([&] {
                                            return w && w->StatusBar1->currentMessage() ==
                                                            "Counting down Acquisition Interval..." &&
                                                   b.src().log().count(amplitudes) == 1;
                                        });
    PressWhen press(ready, [&] {
        b.mark();
        if (way == Way::Close)
            w->close();
        else
            w->mnuMLog_Click();
    });
    w->mnuMLog_Click();
    b.end(seen);
    if (w) {
        seen.record = w->StatusBar1->currentMessage();
        seen.stillRunning = w->isLogging();
        w->close();
    } else {
        seen.record = QStringLiteral("closed");
    }
    QTRY_VERIFY(!w);
    QFile file(rec.FileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    // Creation and header lines, the first spectrum (at a moment of the
    // transcript before it, none).
    if (MomentMode())
        QVERIFY2(lines.size() == 2 || lines.size() == 3, qPrintable(lines.join('\n')));
    else
        QCOMPARE(lines.size(), 2 + 1);
    QCOMPARE(gSenseCoupDC, SenseCoupling::Ac);
    rec = LogSettingRec();
}

// The continuous capture of phase A's voltage: aborted (the toolbar's
// Abort) or closed in the late reply of the sampling interval's read-back,
// in the record's fetch, or in the readouts after the first record. No
// set-up, fetch or readout follows the press; the status says aborted.
void traceCapture(Stage stage, Way way, AbortSeen& seen)
{
    AbortBench b(lateMs(stage, way));
    QVERIFY(b.connected);
    PhaseAVoltageTrace(b.src());
    gWaveAcqOffset = 0;
    gOutputOn = RelayState::Closed;
    const RowWindowsClosedAtEnd closed;
    QPointer<frmTMeas> w = OpenRowWindow<frmTMeas>("frmTMeas");
    QVERIFY_OPENED_BY_REGISTRY(w);
    w->Form_Activate();
    w->cmbParam->setCurrentIndex(int(TraceParam::Voltage));
    w->chkContinuous->setChecked(true);
    QCoreApplication::processEvents();
    b.settledLog();
    b.src().clearLog();
    const QString line = stage == Stage::LateReply     ? QStringLiteral("sens:swe:tint?")
                         : stage == Stage::Measurement ? QStringLiteral("fetch:arr:volt?")
                                                       : QStringLiteral("fetc:volt:ac?");
    PressWhen press(Received(b.src(), line), [&] {
        b.mark();
        if (way == Way::Close)
            w->close();
        else
            w->Abort();
    });
    const TraceRunEnd end = w->AcquireWaveforms();
    b.end(seen);
    QCOMPARE(int(end), int(TraceRunEnd::Stopped));
    if (w) {
        seen.record = w->statusText();
        seen.stillRunning = w->capturing();
        w->close();
    } else {
        seen.record = QStringLiteral("closed");
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w);
    // No second record was asked for.
    QVERIFY(b.src().log().count("init:seq3") <= 1);
}

}  // namespace abortways

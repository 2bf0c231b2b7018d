// Every run against a source that is lost part-way (unplugged from the bus)
// or goes silent: the run ends at the loss within its bound (test clock),
// with a result that says why, never a pass or a "completed", with exactly
// one box, nothing more reaches the source once the loss was found, and no
// file it writes holds a reading that did not come.
#include "LinkLossCase.h"
#include "MainWindowOnBus.h"
#include <QtTest>
#include <core/Exchange.h>
#include <core/UiHooks.h>
#include <mainwindow/frmMain.h>
#include <support/MemorySettingsStore.h>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

struct Row {
    const char* name;
    LossRunner run;
};

const Row kRunners[] = {
    {"DO-160 test table", loss::tableDo160},
    {"MIL-STD-704 test table", loss::tableMs704},
    {"EN 61000-4-11", loss::iec},
    {"measurement cycle", loss::measurementCycle},
    {"firmware DO-160", loss::firmwareDo160},
    {"firmware MIL-STD-704", loss::firmwareMil704},
    {"advanced MIL-STD-704", loss::firmwareMs704Advanced},
    {"DC ripple", loss::dcRipple},
    {"transient list", loss::transientList},
    {"transient program", loss::transientProgram},
    {"sequencer", loss::sequencer},
    {"modulation", loss::modulation},
    {"output check", loss::outputCheck},
    {"calibration measurement", loss::calMeasurement},
    {"harmonic capture", loss::harmonicCapture},
    {"harmonic log", loss::harmonicLog},
    {"trace capture", loss::traceCapture},
    {"trace capture, at its set-up", loss::traceCaptureAtItsSetUp},
    {"watt-hour meter and log", loss::wattHour},
    {"switching transients", loss::switching},
};

// Rows of one fault: one run at a time, the close, the busy bound.
struct FaultRow {
    const char* name;
    LossRunner run;
    Fault fault;
};

const FaultRow kFaultRows[] = {
    {"test table started inside the read-back", loss::tableInsideAWait, Fault::InsideAWait},
    {"switching run started inside the read-back", loss::switchingInsideAWait, Fault::InsideAWait},
    {"transient list started inside the read-back", loss::transientListInsideAWait, Fault::InsideAWait},
    {"EN 61000-4-11 started inside the read-back", loss::iecInsideAWait, Fault::InsideAWait},
    {"DC ripple started inside the read-back", loss::dcRippleInsideAWait, Fault::InsideAWait},
    {"modulation started inside the read-back", loss::modulationInsideAWait, Fault::InsideAWait},
    {"output check started inside the read-back", loss::outputCheckInsideAWait, Fault::InsideAWait},
    {"harmonic capture started inside the read-back", loss::harmonicCaptureInsideAWait, Fault::InsideAWait},
    {"harmonic log started inside the read-back", loss::harmonicLogInsideAWait, Fault::InsideAWait},
    {"trace capture started inside the read-back", loss::traceCaptureInsideAWait, Fault::InsideAWait},
    {"watt-hour meter started inside the read-back", loss::wattHourInsideAWait, Fault::InsideAWait},
    {"measurement cycle started inside the read-back", loss::measurementCycleInsideAWait, Fault::InsideAWait},
    {"switching window opened and started during a table run", loss::switchingDuringATableRun, Fault::DuringARun},
    {"switching run, main window closed during its poll", loss::switchingClosed, Fault::Closed},
    {"DO-160 test table, source busy forever", loss::tableBusyForever, Fault::BusyForever},
    {"DO-160 test table, report printed during the run", loss::tablePrintedDuringARun, Fault::PrintedDuringARun},
    {"sequencer beside the ticking watt-hour meter, quick source", loss::sequencerBesideTheMeterFast,
     Fault::MeterTicks},
    {"sequencer beside the ticking watt-hour meter, slow source", loss::sequencerBesideTheMeterSlow,
     Fault::MeterTicks},
    {"watt-hour meter stopped inside a wait of the sequencer", loss::meterStoppedInsideASequencerWait,
     Fault::MeterTicks},
    {"sequencer started inside a wait of the watt-hour meter's tick", loss::sequencerStartedInsideAMeterTick,
     Fault::MeterTicks},
    {"watt-hour meter started while the log cycle runs", loss::meterStartedDuringTheLogCycle, Fault::BesideTheCycle},
    {"log cycle started while the watt-hour meter runs", loss::logCycleStartedBesideTheMeter, Fault::BesideTheCycle},
    {"Update Meas. MIL-STD-704, unplugged", loss::updateMeasMs704, Fault::Unplugged},
    {"Update Meas. ABD0100.1.8, unplugged", loss::updateMeasAbd, Fault::Unplugged},
    {"Update Meas. A350, unplugged", loss::updateMeasA350, Fault::Unplugged},
    {"Update Meas. AMD24, unplugged", loss::updateMeasAmd24, Fault::Unplugged},
    {"Update Meas. B787, unplugged", loss::updateMeasB787, Fault::Unplugged},
    {"Update Meas. MIL-STD-704, silent", loss::updateMeasMs704, Fault::Silent},
    {"Update Meas. ABD0100.1.8, silent", loss::updateMeasAbd, Fault::Silent},
    {"Update Meas. A350, silent", loss::updateMeasA350, Fault::Silent},
    {"Update Meas. AMD24, silent", loss::updateMeasAmd24, Fault::Silent},
    {"Update Meas. B787, silent", loss::updateMeasB787, Fault::Silent},
};

// The operator's ways back to a link marked silent, in the order of the
// recovery table's rows.
const RecoveryRunner kRecoveries[] = {loss::verifyOnLan, loss::terminalOnLan, loss::verifyOnSerial,
                                      loss::terminalOnSerial, loss::simulationThenTheTerminal};

// A field that reads as a measured zero: "0", "0.00", "-0.000", "0,00".
bool looksLikeZero(const QString& field)
{
    static const QRegularExpression zero(QStringLiteral("^-?0+([.,]0+)?$"));
    return zero.match(field.trimmed()).hasMatch();
}

}  // namespace

class TestLinkLoss : public QObject {
    Q_OBJECT

    // What the source received after the fault: nothing when unplugged;
    // when silent, only the unanswered queries that had it probed (and the
    // commands between them), then the probe, and nothing after it.
    static void checkNoTrafficAfterLoss(Fault fault, const QStringList& after, int unansweredBeforeProbe)
    {
        if (fault == Fault::Unplugged) {
            QCOMPARE(after, QStringList());
            return;
        }
        QVERIFY2(int(after.filter("?").size()) == unansweredBeforeProbe + 1, qPrintable(after.join(" | ")));
        QVERIFY2(exchange::IsProbeLine(after.last()), qPrintable(after.last()));
    }

    // The faults of the link's peers: a refused start sends nothing and
    // shows no box; a close lets the run's abort out first and shows no box;
    // a source busy forever ends the run at its first time-out, one box; a
    // ticking watt-hour meter holds through the run.
    static void checkOtherFault(Fault fault, const QStringList& after, const QStringList& boxes)
    {
        switch (fault) {
        case Fault::InsideAWait:
        case Fault::DuringARun:
            QCOMPARE(after, QStringList());
            QCOMPARE(boxes, QStringList());
            break;
        case Fault::Closed:
            QVERIFY2(!after.isEmpty() && after.first() == "abort", qPrintable(after.join(" | ")));
            QVERIFY2(!after.contains(":init"), qPrintable(after.join(" | ")));
            QCOMPARE(boxes, QStringList());
            break;
        case Fault::BusyForever:
            QCOMPARE(boxes.size(), 1);
            QVERIFY2(boxes.first().contains(FaultText(fault)), qPrintable(boxes.first()));
            // Nothing is programmed or started after the time-out.
            QVERIFY2(after.filter(QRegularExpression("^(:init|list:)")).isEmpty(), qPrintable(after.join(" | ")));
            break;
        case Fault::MeterTicks:
            // The run's own transcript (its runner compares it whole with
            // the run's alone): nothing of the meter's, no box.
            QVERIFY2(after.filter(QRegularExpression("^(whm:|inst:coup none|inst:nsel)")).isEmpty(),
                     qPrintable(after.join(" | ")));
            QCOMPARE(boxes, QStringList());
            break;
        case Fault::BesideTheCycle:
            // Both read from the second's start on (their runner checks
            // that ticks and passes never cut into each other); no box.
            QVERIFY2(after.contains("whm:etim?") && after.contains("meas:freq?"), qPrintable(after.join(" | ")));
            QCOMPARE(boxes, QStringList());
            break;
        case Fault::PrintedDuringARun:
            // No box; the run went on to its last step (its runner checks
            // that printing sent nothing).
            QCOMPARE(boxes, QStringList());
            QVERIFY2(after.contains(":init"), qPrintable(after.join(" | ")));
            break;
        case Fault::Unplugged:
        case Fault::Silent: break;
        }
    }

private slots:
    void runEndsAtTheLoss_data()
    {
        QTest::addColumn<int>("runner");
        QTest::addColumn<int>("fault");
        for (int r = 0; r < int(std::size(kRunners)); ++r) {
            QTest::addRow("%s, unplugged", kRunners[r].name) << r << int(Fault::Unplugged);
            QTest::addRow("%s, silent", kRunners[r].name) << r << int(Fault::Silent);
        }
        for (int r = 0; r < int(std::size(kFaultRows)); ++r)
            QTest::addRow("%s", kFaultRows[r].name) << int(std::size(kRunners)) + r << int(kFaultRows[r].fault);
    }
    void runEndsAtTheLoss()
    {
        QFETCH(int, runner);
        QFETCH(int, fault);
        const Fault f = Fault(fault);
        const QString why = FaultText(f);
        LossSeen seen;
        const int runners = int(std::size(kRunners));
        (runner < runners ? kRunners[runner].run : kFaultRows[runner - runners].run)(f, seen);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(seen.faulted, "the run ended before the point of the fault");
        QVERIFY2(seen.endMs - seen.faultMs <= seen.boundMs,
                 qPrintable(QString("ran %1 ms past the fault").arg(seen.endMs - seen.faultMs)));
        static const QRegularExpression success(QStringLiteral("pass|complete"),
                                                QRegularExpression::CaseInsensitiveOption);
        QVERIFY2(!seen.result.contains(success), qPrintable(seen.result));
        QStringList boxes;
        for (const auto& b : seen.boxes)
            boxes << b.kind + ": " + b.text;
        for (const QString& line : seen.written)
            for (const QString& field : line.split(QRegularExpression(QStringLiteral("[\t,;]"))))
                QVERIFY2(!looksLikeZero(field), qPrintable("made up: " + line));
        if (!seen.ownReason.isEmpty()) {
            // Found by the run itself (its own transcript is checked there).
            QVERIFY(f == Fault::Silent);
            QVERIFY2(seen.result.contains(seen.ownReason), qPrintable(seen.result));
            QCOMPARE(boxes.size(), seen.ownBoxes);
            return;
        }
        QVERIFY2(seen.result.contains(why), qPrintable(seen.result));
        if (!LinkFault(f)) {
            checkOtherFault(f, seen.after, boxes);
            return;
        }
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(seen.boxes.first().text.startsWith(why), qPrintable(boxes.first()));
        checkNoTrafficAfterLoss(f, seen.after, seen.unansweredBeforeProbe);
        QVERIFY(LinkIsDown());
        QCOMPARE(ui::StatusText(1), why);
    }

    // A link marked silent blocks nothing of its own recovery: Verify and
    // the terminal reopen it (a new LAN connection, the port opened again)
    // and try afresh; the answer brings the link back, and the program's
    // own queries go out again. The box of the loss names the port tried.
    void operatorRecoversTheLink_data()
    {
        QTest::addColumn<int>("runner");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QStringList>("transcript");
        QTest::addColumn<QStringList>("tryBoxes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("newConnections");
        const QString found = "Found : \r\nNORVANE Instruments,Zq-E,HK1234,REV 1.05\r\n on selected port.";
        const QString idn = "NORVANE Instruments,Zq-E,HK1234,REV 1.05\n";
        QTest::newRow("LAN, Verify") << 0 << QString("IP# 127.0.0.1")
                                     << QStringList{"*cls", "*idn?", "*idn?", "freq?"} << QStringList{found}
                                     << QString() << 1;
        QTest::newRow("LAN, terminal") << 1 << QString("IP# 127.0.0.1")
                                       << QStringList{"*IDN?", "syst:err?", "freq?"} << QStringList() << idn << 1;
        QTest::newRow("RS-232, Verify") << 2 << QString("COM2")
                                        << QStringList{"*CLS", "*CLS", "*IDN?", "*CLS", "*CLS", "*IDN?", "freq?"}
                                        << QStringList{found} << QString() << 0;
        QTest::newRow("RS-232, terminal") << 3 << QString("COM2")
                                          << QStringList{"*IDN?", "syst:err?", "freq?"} << QStringList() << idn
                                          << 0;
        QTest::newRow("simulation, then the terminal on another port")
            << 4 << QString("COM2")
            << QStringList{"*IDN?", "syst:err?", "freq?"} << QStringList() << idn << 0;
    }
    void operatorRecoversTheLink()
    {
        QFETCH(int, runner);
        QFETCH(QString, place);
        QFETCH(QStringList, transcript);
        QFETCH(QStringList, tryBoxes);
        QFETCH(QString, shown);
        QFETCH(int, newConnections);
        LossRecovered seen;
        kRecoveries[runner](seen);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(seen.downBefore);
        QCOMPARE(seen.lossBoxes, QStringList{"The AC source stopped answering (" + place +
                                             ").\r\nNothing more is sent to it until the link is opened again "
                                             "in Interface Settings."});
        QCOMPARE(seen.transcript, transcript);
        QCOMPARE(seen.tryBoxes, tryBoxes);
        QCOMPARE(seen.shown, shown);
        QCOMPARE(seen.newConnections, newConnections);
        QVERIFY(!seen.downAfter);
        QCOMPARE(seen.answer, QString("60"));
        if (!tryBoxes.isEmpty())
            QVERIFY(seen.verified >= 0);
    }

    // The main window closes between two ticks of an IEC 61000-4-11 run:
    // the shut-down stops the run first, its abort reaches the source before
    // the shut-down's own lines, and its result says why it ended.
    void iecRunStopsAtTheProgramsClose()
    {
        MainWindowOnBus fx;
        EmulatedSource& src = fx.src;
        ScriptedDialogs& dlg = *fx.dlg;
        QuickClock& clock = fx.clock;
        frmMain w;
        QVERIFY(w.FormLoad({"Torvimo"}));
        gOutputOn = RelayState::Closed;
        RecordingView view;
        ManualTimer timer;
        IecRun run(view, timer);
        SequenceGridText grid = ThreeDips();
        run.start(grid, NominalInputs());
        for (int tick = 0; tick < 2; ++tick) {  // sequence 1 and its delay
            QVERIFY(timer.ticking());
            clock.advance(quint64(timer.ms));
            run.onTimer();
        }
        QVERIFY(run.active());
        QVERIFY(timer.ticking());
        src.clearLog();
        dlg.shown.clear();

        w.close();
        QVERIFY(w.isShutDown());
        QVERIFY(!run.active());
        QVERIFY(!timer.ticking());
        // The run's Stop (abort, error queue, fixed mode, read-back), then
        // the shut-down's lines.
        const QStringList log = src.log();
        QCOMPARE(log, (QStringList{"abort", "syst:err? ", "abort;:volt:mode fix;:volt:slew:mode fix", "volt 230.00",
                                   "meas:volt:ac? ", "fetc:curr:ac? ", "syst:err? ", "*CLS", "sens:swe:tint min",
                                   "OUTP? ", "*cls"}));
        QCOMPARE(run.info.TestResult, QString("NONE, The program is closing"));
        QCOMPARE(view.status.last(), QString("Test stopped: The program is closing."));
        QCOMPARE(view.result, QString("ABORT"));
        QVERIFY(!view.status.contains("Test Sequence Completed"));
        // Only the shut-down's own question of the closed relay.
        QCOMPARE(dlg.shown.size(), 1);
        QVERIFY(dlg.shown.first().text.startsWith("WARNING : Output relay of the AC source is still closed."));
        // A tick that was already on its way changes nothing.
        run.onTimer();
        QCOMPARE(src.log(), log);
        gpib::resetDriver();
        ResetPorts();
    }
};

QTEST_MAIN(TestLinkLoss)
#include "tst_linkloss.moc"

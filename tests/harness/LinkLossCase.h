#pragma once
// One row of the link-loss table: a runner started against the emulated
// source, the fault applied part-way, and what the run left behind. The
// table (tst_linkloss) checks the same things of every row; a runner's own
// function checks what only that runner has (its record, its file, its
// grid) with the QtTest macros.
#include "TableSteps.h"
#include "transients/ListFixture.h"
#include <compliance/tables/SequenceGrid.h>
#include <core/LinkHealth.h>
#include <platform/Clock.h>
#include <support/EmulatedSource.h>
#include <support/FakeGpibBus.h>
#include <support/ScriptedDialogs.h>
#include <QString>
#include <QStringList>
#include <QTest>
#include <functional>

enum class Fault {
    Unplugged,    // the source is unplugged from the bus part-way
    Silent,       // the source stops answering part-way
    BusyForever,  // the source never leaves BUSY
    Closed,       // the main window is closed part-way
    InsideAWait,  // Start comes while another exchange waits (the read-back)
    DuringARun,   // a second window opens and starts while a run goes on
    MeterTicks,   // the watt-hour meter is open and ticking while the run goes on
    PrintedDuringARun,  // the window's report is printed while its run goes on
    BesideTheCycle,  // the watt-hour meter and the measurement log cycle run side by side
};

// The link itself fails (the link's one box, the link marked down).
inline bool LinkFault(Fault f) { return f == Fault::Unplugged || f == Fault::Silent; }

// What the status bar, the box and the results say of the fault.
inline QString FaultText(Fault f)
{
    switch (f) {
    case Fault::Unplugged: return QStringLiteral("Connection to the AC source lost");
    case Fault::Silent: return QStringLiteral("The AC source stopped answering");
    case Fault::BusyForever: return QStringLiteral("The power source stayed busy for");
    case Fault::Closed: return QStringLiteral("The program is closing");
    case Fault::InsideAWait: return ExchangeWaitingText;
    case Fault::DuringARun: return RunRefusedText;
    case Fault::MeterTicks: return QStringLiteral("waiting for the test in progress to end");
    case Fault::PrintedDuringARun: return QStringLiteral("Test in progress");
    case Fault::BesideTheCycle: return QStringLiteral("Watt Hour Measurement");
    }
    return {};
}

struct LossSeen {
    QString result;          // the result or final status the run recorded
    QStringList after;       // what the source received from the fault on
    QList<ScriptedDialogs::Shown> boxes;  // every box the run showed
    quint64 faultMs = 0;     // program clock at the fault
    quint64 endMs = 0;       // ... and when the run returned
    quint64 boundMs = 0;     // the most the run may take from the fault to its end
    bool faulted = false;    // the fault was applied during the run
    QStringList written;     // data lines a file received after the fault (no made-up zeros)
    // A run that meets a silent source with too few queries to call it
    // silent ends on its own finding: what its result says instead of the
    // loss, and the boxes it shows for it. The link is then not marked down.
    QString ownReason;
    int ownBoxes = 0;
    // Silent: the unanswered queries before the probe. A run whose wait asks
    // the source nothing probes at once after its one unanswered check.
    int unansweredBeforeProbe = MaxUnansweredQueries;
};

// Applies the fault; a silent source still takes what it is sent. Marks
// the point in the source's log and on the clock.
inline void InjectFault(Fault fault, FakeGpibBus& bus, EmulatedSource& src, LossSeen& seen, qsizetype& logAt)
{
    if (seen.faulted)
        return;
    seen.faulted = true;
    logAt = src.log().size();
    seen.faultMs = programClock().tickMs();
    if (fault == Fault::Unplugged)
        bus.setNoListener(true);
    else
        src.setSilentAfter(0);
}

// The source's log once what is on its way has arrived (a command over a
// byte-stream link needs no reply, so nothing says when it has come).
inline QStringList SettledLog(const EmulatedSource& src)
{
    QStringList before;
    for (int i = 0; i < 50; ++i) {
        before = src.log();
        QTest::qWait(10);
        if (src.log() == before)
            break;
    }
    return src.log();
}

// Fills what every row reports from the fixture at the end of the run.
inline void EndSeen(LossSeen& seen, const EmulatedSource& src, qsizetype logAt, const ScriptedDialogs& dlg)
{
    seen.endMs = programClock().tickMs();
    seen.after = logAt >= 0 ? src.log().mid(logAt) : QStringList();
    seen.boxes = dlg.shown;
}

// The emulated source on the fake GPIB bus (ListFixture) with read
// time-outs of 5 ms and the output relay closed, and the fault's mark.
struct LossFixture : ListFixture {
    qsizetype atFault = -1;
    LossFixture()
    {
        bus->setMaxWaitMs(5);
        gOutputOn = RelayState::Closed;
    }
    void inject(Fault f, LossSeen& seen) { InjectFault(f, *bus, *src, seen, atFault); }
    void end(LossSeen& seen) { EndSeen(seen, *src, atFault, *dlg); }
};

// What the operator's recovery of a link marked silent left behind: the
// box that reported the loss, then, from the try on (Verify or the
// terminal), what the source received, the boxes and replies of the try, and
// the answer to a query of the program's own after it.
struct LossRecovered {
    QStringList lossBoxes;
    bool downBefore = false;
    QStringList transcript;
    QStringList tryBoxes;
    QString shown;           // the terminal's receive box
    int verified = -1;       // the model index Verify found (-2: refused)
    bool downAfter = true;
    QString answer;
    int newConnections = 0;  // LAN connections the try made
};
using RecoveryRunner = void (*)(LossRecovered&);

// The runners of the table, one function each (LinkLoss*Runs.cpp).
using LossRunner = void (*)(Fault, LossSeen&);
namespace loss {
void tableDo160(Fault, LossSeen&);
void tableMs704(Fault, LossSeen&);
void iec(Fault, LossSeen&);
void measurementCycle(Fault, LossSeen&);
void firmwareDo160(Fault, LossSeen&);
void firmwareMil704(Fault, LossSeen&);
void firmwareMs704Advanced(Fault, LossSeen&);
void dcRipple(Fault, LossSeen&);
void transientList(Fault, LossSeen&);
void transientProgram(Fault, LossSeen&);
void sequencer(Fault, LossSeen&);
void modulation(Fault, LossSeen&);
void outputCheck(Fault, LossSeen&);
void calMeasurement(Fault, LossSeen&);
void harmonicCapture(Fault, LossSeen&);
void harmonicLog(Fault, LossSeen&);
void traceCapture(Fault, LossSeen&);
void traceCaptureAtItsSetUp(Fault, LossSeen&);
void wattHour(Fault, LossSeen&);
// The switching-transients run (LinkLossExclusiveRuns.cpp).
void switching(Fault, LossSeen&);
// Rows of one fault each (LinkLossExclusiveRuns.cpp): a start inside the
// read-back's wait, a second window during a table run, the main window
// closed during the switching poll, a source busy forever.
void tableInsideAWait(Fault, LossSeen&);
void switchingInsideAWait(Fault, LossSeen&);
void transientListInsideAWait(Fault, LossSeen&);
void iecInsideAWait(Fault, LossSeen&);
void dcRippleInsideAWait(Fault, LossSeen&);
void modulationInsideAWait(Fault, LossSeen&);
void outputCheckInsideAWait(Fault, LossSeen&);
void harmonicCaptureInsideAWait(Fault, LossSeen&);
void harmonicLogInsideAWait(Fault, LossSeen&);
void traceCaptureInsideAWait(Fault, LossSeen&);
void wattHourInsideAWait(Fault, LossSeen&);
void measurementCycleInsideAWait(Fault, LossSeen&);
void switchingDuringATableRun(Fault, LossSeen&);
void switchingClosed(Fault, LossSeen&);
// Print Report during a DO-160 table run (LinkLossPrintRuns.cpp).
void tablePrintedDuringARun(Fault, LossSeen&);
// The sequencer beside a ticking watt-hour meter, on a source that answers
// at once and on a slow one (LinkLossMeterRuns.cpp).
void sequencerBesideTheMeterFast(Fault, LossSeen&);
void sequencerBesideTheMeterSlow(Fault, LossSeen&);
// The meter's Stop pressed inside a wait of the sequencer's run, and the
// sequencer's Start pressed inside a wait of the meter's tick (slow source).
void meterStoppedInsideASequencerWait(Fault, LossSeen&);
void sequencerStartedInsideAMeterTick(Fault, LossSeen&);
// The watt-hour meter started while the measurement log cycle runs, and the
// cycle started while the meter runs (LinkLossMeterRuns.cpp).
void meterStartedDuringTheLogCycle(Fault, LossSeen&);
void logCycleStartedBesideTheMeter(Fault, LossSeen&);
void tableBusyForever(Fault, LossSeen&);
// The read-back of the source's settings runs, as the main window's
// activation starts it; `start` is pressed inside its first wait. What the
// start sent, the boxes it showed and how long it took are the row's
// (LinkLossExclusiveRuns.cpp).
void insideTheReadBack(EmulatedSource& src, ScriptedDialogs& dlg, LossSeen& seen, const std::function<void()>& start);
// "Update Meas." of the five standards' windows (LinkLossAcquisitionRuns.cpp).
void updateMeasMs704(Fault, LossSeen&);
void updateMeasAbd(Fault, LossSeen&);
void updateMeasA350(Fault, LossSeen&);
void updateMeasAmd24(Fault, LossSeen&);
void updateMeasB787(Fault, LossSeen&);
// The link marked silent, brought back by Verify or the terminal
// (LinkLossRecoveryRuns.cpp).
void verifyOnLan(LossRecovered&);
void terminalOnLan(LossRecovered&);
void verifyOnSerial(LossRecovered&);
void terminalOnSerial(LossRecovered&);
void simulationThenTheTerminal(LossRecovered&);
}  // namespace loss

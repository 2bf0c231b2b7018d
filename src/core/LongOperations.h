#pragma once
#include <QString>
#include <array>

// The program's long operations: everything that waits on the source over
// more than one exchange (a loop of queries, a dwell, a poll, a timer that
// talks). Each has one kind, declared here and nowhere else:
// - a run owns the source from its Start to the end of its closing steps:
//   every other origin's line is refused meanwhile (see SourceOwner.h);
// - a monitor only takes each of its passes in turn: between them every
//   other window works, and input made during a pass is handed on once the
//   pass is over (see MonitorPass in LinkHealth.h).
// A run's Start beside a monitor, and a monitor's beside a run or another
// monitor, is refused (RunStartRefusal names the one that goes on).
enum class OperationKind { Run, Monitor };

// How a close of the program stops the operation: the source's abort (the
// run has the source execute a list, a transient or a test program, and its
// own Abort sends one), or the operation's next wait alone (one whose own
// Abort sends no abort: readings, set points, a macro).
enum class RunStop { Abort, NextWait };

struct LongOperation {
    // What the status texts call it ("the <name> holds the AC source").
    const char* name;
    OperationKind kind;
    RunStop stop;
    QString text() const { return QString::fromLatin1(name); }
};

namespace ops {
// Monitors.
inline constexpr LongOperation MeasurementCycle{"measurement cycle", OperationKind::Monitor, RunStop::NextWait};
inline constexpr LongOperation HarmonicLog{"harmonic log", OperationKind::Monitor, RunStop::NextWait};
inline constexpr LongOperation TraceCapture{"trace capture", OperationKind::Monitor, RunStop::NextWait};
// The watt-hour meter's reading: each timer tick is one pass. Between its
// ticks it claims nothing (the meter in the source counts on its own), so
// it takes turns with the measurement cycle, and a run started between two
// ticks holds the ticks until it has ended.
inline constexpr LongOperation WattHourMeter{"watt-hour meter", OperationKind::Monitor, RunStop::NextWait};
// The IEC 61000-4-11 window's readings every second while no test runs:
// each reading is one pass, taken in line with the other windows' held
// readings (HeldTick).
inline constexpr LongOperation IecReadings{"IEC window's readings", OperationKind::Monitor, RunStop::NextWait};
// Runs.
inline constexpr LongOperation TransientListRun{"transient list run", OperationKind::Run, RunStop::Abort};
inline constexpr LongOperation TransientProgramRun{"transient program run", OperationKind::Run, RunStop::Abort};
inline constexpr LongOperation ModulationRun{"modulation run", OperationKind::Run, RunStop::Abort};
inline constexpr LongOperation SequencerRun{"sequencer run", OperationKind::Run, RunStop::NextWait};
inline constexpr LongOperation CommandMacro{"command macro", OperationKind::Run, RunStop::NextWait};
inline constexpr LongOperation TestTableRun{"test-table run", OperationKind::Run, RunStop::Abort};
inline constexpr LongOperation IecTest{"IEC 61000-4-11 test", OperationKind::Run, RunStop::Abort};
inline constexpr LongOperation SwitchingTest{"switching transients test", OperationKind::Run, RunStop::Abort};
inline constexpr LongOperation FirmwareTest{"firmware test", OperationKind::Run, RunStop::Abort};
inline constexpr LongOperation DcRippleTest{"DC ripple test", OperationKind::Run, RunStop::Abort};
inline constexpr LongOperation MeasurementCalibration{"measurement calibration", OperationKind::Run,
                                                      RunStop::Abort};
inline constexpr LongOperation OutputCheck{"output check", OperationKind::Run, RunStop::NextWait};
inline constexpr LongOperation HfCalibration{"high-frequency calibration", OperationKind::Run, RunStop::NextWait};
// A test table's measurement (Update Meas.) and its sweep over the entries
// (acquire all): from the first line to the last, only the measurement's
// abort acts.
inline constexpr LongOperation EutAcquisition{"EUT acquisition", OperationKind::Run, RunStop::NextWait};
}  // namespace ops

// Every long operation of the program, each once.
inline constexpr std::array<const LongOperation*, 19> LongOperationList{
    &ops::MeasurementCycle, &ops::HarmonicLog,   &ops::TraceCapture,  &ops::WattHourMeter,
    &ops::IecReadings,
    &ops::TransientListRun, &ops::TransientProgramRun, &ops::ModulationRun,
    &ops::SequencerRun,     &ops::CommandMacro,  &ops::TestTableRun,
    &ops::IecTest,          &ops::SwitchingTest, &ops::FirmwareTest,
    &ops::DcRippleTest,     &ops::MeasurementCalibration, &ops::OutputCheck,
    &ops::HfCalibration,    &ops::EutAcquisition,
};

// The entry of the list with this name; nullptr for none.
inline const LongOperation* FindLongOperation(const QString& name)
{
    for (const LongOperation* op : LongOperationList)
        if (op->text() == name)
            return op;
    return nullptr;
}

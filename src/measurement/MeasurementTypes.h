#pragma once
#include <core/SourceTypes.h>
#include <QString>
#include <array>

// The coded values of the standard measurements, as the measurement code
// works with them. Those the shared state keeps are its own types; the
// adapter in MeasurementState.cpp reads them from the shared state.
namespace meas {

// The source's output as the readouts depend on it.
using OutputKind = ::OutputMode;

// How a data-log line is stamped: DayCount, one "Time_serial" field;
// DateTime, "Date" and "Time" fields.
using StampStyle = ::LogStamp;

// How the log file is opened at the start of a logging cycle: Overwrite,
// created or emptied with a creation line and a header; Append, data lines
// only.
using FileMode = ::LogFileMode;

// The per-phase readouts, by their row in the window and their column order in the log.
enum class Readout : int {
    Voltage = 0,
    Current = 1,
    PhaseAngle = 2,
    Power = 3,
    ApparentPower = 4,
    PowerFactor = 5,
    PeakCurrent = 6,
    CrestFactor = 7,
    DcOffset = 8,
};

constexpr int ReadoutCount = 9;
constexpr int PhaseCount = 3;

// The line-to-line voltages, in the order the pass computes and logs them.
enum class LineVoltage : int {
    Vac = 0,
    Vab = 1,
    Vbc = 2,
};

constexpr int LineVoltageCount = 3;

constexpr int indexOf(Readout r) { return static_cast<int>(r); }
constexpr Readout readoutAt(int i) { return static_cast<Readout>(i); }

// Phase letter A, B, C of a phase index 0..2.
inline QChar phaseLetter(int phase) { return QChar('A' + phase); }

}  // namespace meas

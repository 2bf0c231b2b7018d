#pragma once
#include <QString>
#include <array>

// The coded values of the standard measurements, as the measurement code
// works with them. The shared state keeps its own stored forms; the adapter
// in MeasurementState.cpp converts between the two.
namespace meas {

// The source's output as the readouts depend on it.
enum class OutputKind : int {
    Ac = 0,
    Dc = 1,
    AcDc = 2,
};

// How a data-log line is stamped.
enum class StampStyle : int {
    DayCount = 0,  // one "Time_serial" field
    DateTime = 1,  // "Date" and "Time" fields
};

// How the log file is opened at the start of a logging cycle.
enum class FileMode : int {
    Overwrite = 0,  // created or emptied, creation line and header written
    Append = 1,     // data lines only
};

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

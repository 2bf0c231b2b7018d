#pragma once
#include "SequenceGrid.h"
#include <core/SourceTypes.h>
#include <QDateTime>
#include <QString>
#include <optional>
#include <functional>

// One pass over the sequence grid's steps: program each step, dwell, read
// the response of one phase and check it against the step's limits; then the
// end-of-test actions. Windowless: the sequencer window supplies a view.

namespace sequence {

// One set of readings of the selected phase after a step's dwell; a reading
// that did not arrive (no reply, or one that is no number) has no value: its
// cell reads NoReadingText, never 0, and the step fails.
struct Readings {
    std::optional<double> volt, curr, ipeak, power, pf;
};
inline const QString NoReadingText = QStringLiteral("No reading");
// Reads one set of readings of phase (0..2) in the given output mode.
using ReadingsSource = std::function<Readings(int phase, OutputMode mode)>;
// The readings the sequencer takes; the measurement subsystem installs its
// own at registration, nullptr puts back the default, which queries the
// source directly ("meas:volt:ac?" and the four fetches of that measurement).
void SetSequenceReadings(ReadingsSource source);
ReadingsSource SequenceReadings();
// The default: the queries, each with a 1 s time-out (no reply gives no value).
Readings QuerySequenceReadings(int phase, OutputMode mode);

// The run options of the window's check boxes, in their index order.
struct RunOptions {
    bool printReport = false;
    bool failOnly = false;
    bool saveData = false;
    bool outputOff = false;
    bool loop = false;
    bool abortOnFail = false;
    bool autoRange = false;
};

struct SequenceView {
    std::function<void(const QString&)> status;      // panel 1 of the status bar
    std::function<void(int row)> selectRow;           // -1 removes the highlight
    std::function<void()> showOutputState;
    // Single Step mode is checked (read at each step).
    std::function<bool()> singleStep;
    // The Stop item was used (read at every dwell second and between passes).
    std::function<bool()> stopRequested;
    // Prints the pass's report without asking anything; the reason when it
    // could not be printed, empty text when it was.
    std::function<QString()> printReport;
};

// The name itself when no file has it yet, else the first of
// <base>_2.<ext>, <base>_3.<ext>, ... that no file has.
QString FreeFileName(const QString& path);

// Builds the result file name of a sequence file: <base>_yyyymmdd_hhmmss.seq
// in its folder, or nullopt when the name holds no ".seq". A second result
// within the same second takes a free name (FreeFileName), so no result file
// is overwritten.
std::optional<QString> ResultFileName(const QString& seqPath, const QDateTime& now);

// Switches the voltage range for a step voltage; returns the source's error
// text ("" when none).
QString SelectVoltageRange(float volts, OutputMode mode);

class SequenceRunner {
public:
    SequenceRunner(SequenceGrid& grid, SequenceView view) : m_grid(grid), m_view(std::move(view)) {}

    // Clears earlier results and runs passes until loop mode is off, Stop was
    // used or a single step was cancelled.
    // The limits the step voltages are checked against before they are sent.
    void setRangeLimits(const RangeLimits& l) { m_limits = l; }
    void run(int phase, OutputMode mode, const RunOptions& opt, const QString& currentFileName);
    // One pass; true when any limit failed.
    bool runPass(int phase, OutputMode mode, const RunOptions& opt, const QString& currentFileName);
    bool abortRequested() const { return m_abort; }
    void requestAbort() { m_abort = true; }

private:
    void status(const QString& t) { if (m_view.status) m_view.status(t); }
    bool stop() const { return m_view.stopRequested && m_view.stopRequested(); }
    SequenceGrid& m_grid;
    SequenceView m_view;
    bool m_abort = false;
    std::optional<RangeLimits> m_limits;
};

}  // namespace sequence

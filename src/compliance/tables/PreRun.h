#pragma once
#include "SequenceGrid.h"
#include "core/SourceTypes.h"
#include <QStringList>
#include <optional>

// Checks a sequence before it runs and the expected duration of a run.
namespace tables {

// The source limits the voltage check needs (volts RMS).
struct RangeLimits {
    double acLow = 0.0;     // highest voltage of the low range
    double acHigh = 0.0;    // ... of the high range
    double dcLow = 0.0;
    double dcHigh = 0.0;
    double acRange2 = 0.0;  // ... of a third range (0 where the source has none)
    // The limits the source reported (the shared source state).
    static RangeLimits fromSourceState();
};

// Which limits the DC mode is checked against.
enum class DcRangeCheck : int {
    AcLimits = 0,   // DC steps checked against the AC range maxima
    DcLimits = 1,
};

// The maximum voltage of the selected range. rangeTwo: the third range has
// its own maximum in AC (else it counts as the low range); DC has no third
// range.
double RangeMaxVoltage(OutputMode mode, VoltRange range, const RangeLimits& limits,
                       DcRangeCheck dcCheck = DcRangeCheck::AcLimits, bool rangeTwo = true);
// The same for the source's present mode and range: the highest voltage a
// window of the program may send.
double GetRangeMaxVoltage(DcRangeCheck dcCheck, bool rangeTwo = true);

// The outcome of one check: the first offending row, and the columns the
// check looks for that the sequence lacks (read as empty: a voltage check
// still checks the voltage columns present; a frequency check with no
// frequency column checks nothing).
struct CheckResult {
    std::optional<int> row;      // first row found
    QStringList missingColumns;  // needed headers that no column begins with
    bool ok() const { return !row && missingColumns.isEmpty(); }
};

// First step whose Volt_A (and Volt_B, Volt_C on a three-phase source) is
// above max. A missing voltage column is reported, not read as column 0.
CheckResult CheckVoltageLimits(const CellGrid& grid, double max, bool threePhase);

// First step whose Freq lies outside fmin..fmax; nothing in DC mode.
CheckResult CheckFrequencyLimits(const CellGrid& grid, OutputMode mode, double fmin, double fmax);

// Expected duration of the whole sequence in seconds. A row with Link n
// covers rows r..r+n, repeated by its own Loop count; an empty Dwell counts
// 0.001 s, an empty Loop 1, an empty or missing Link 0. Text that is not a
// number in Link or Loop counts as 0 (Link) or 1 (Loop). Without a Dwell
// column there is no duration: missingColumns names it.
struct Duration {
    double seconds = 0.0;
    QStringList missingColumns;
};
Duration ComputeTotalTestTime(const CellGrid& grid);

// The rows r..last that one list executes: last = r + Link(r), clipped to
// the grid. tooLong when the range holds more than maxPoints rows.
struct LinkRange {
    int first = 1;
    int last = 1;
    bool tooLong = false;
    int count() const { return last - first + 1; }
};
LinkRange GetLinkRange(const CellGrid& grid, int row, int maxPoints = 100);

}  // namespace tables

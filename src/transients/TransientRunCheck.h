#pragma once
#include <QString>

namespace steps {
class StepGrid;
}

namespace transient {

// The most points one list of the source holds.
inline constexpr int MaxListPoints = 99;

// Points the list for grid rows first to last takes: two for a V Drop,
// V Srg/Sag or F Srg/Sag step (the step and its return), one for every
// other step. This is the list the transient run downloads, whatever start
// phases the rows carry, so the check counts exactly what is sent.
int SentListPoints(const steps::StepGrid& grid, int first, int last);
// The row at which the list for rows first to last passes the limit; 0 when
// it fits.
int CheckSentListCapacity(const steps::StepGrid& grid, int first, int last);
// The message shown for a program that does not fit, naming that row, the
// limit and what shortens the list.
QString CapacityErrorText(int row);

} // namespace transient

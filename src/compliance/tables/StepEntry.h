#pragma once
#include "SequenceGrid.h"
#include <QString>
#include <variant>

// What the operator types into a step cell: numbers are rounded once, to
// their column's decimals, as the cell is accepted; the run and Save then
// use that text as it stands. Frequencies take freqMask's decimals (one when
// it is empty), voltages and phase angles one, slews and dwells four, and
// counts, links and trigger flags none. A slew of "MAX" stays MAX; shapes and
// descriptions are kept as typed.
namespace tables {

struct StepEntryRefused {
    QString message;  // row and column named, and why
};

// The cell text to keep, or why the entry is refused. An empty entry is kept
// (the run judges the cells it reads).
std::variant<QString, StepEntryRefused> AcceptStepEntry(const CellGrid& grid, int row, int col, const QString& text,
                                                        const QString& freqMask);

// The mask a step column's numbers are shown, sent and saved with; empty for
// a column of texts.
QString StepEntryMask(const CellGrid& grid, int col, const QString& freqMask);

}  // namespace tables

/*
 * Decides what a step cell keeps of a typed entry. StepEntryMask chooses a number mask from the
 * column's position or its header, and AcceptStepEntry formats the entry with that mask and then
 * checks it against the column's range. An empty mask marks a column of texts, whose entries pass
 * through unchanged. Loading a sequence file uses the same masks to find the whole-number columns,
 * so changing a mask here also changes how stored cells are shown.
 */
#include "StepEntry.h"
#include "StepCells.h"
#include "core/NumberEntry.h"

namespace tables {

QString StepEntryMask(const CellGrid& grid, int col, const QString& freqMask)
{
    const QString h = grid.header(col);
    // The last column is the step's description.
    if (col >= grid.columnCount() || h.isEmpty())
        return {};
    // These columns go by position, whatever their header says. Link, Trig, PhsB and PhsC match
    // none of these cases and are found by header after the switch.
    switch (StepColumn(col)) {
    case StepColumn::Freq:
        return freqMask.isEmpty() ? QStringLiteral("#0.0") : freqMask;
    case StepColumn::FreqSlew:
    case StepColumn::VoltSlewA:
    case StepColumn::VoltSlewB:
    case StepColumn::VoltSlewC:
    case StepColumn::Dwell:
        return QStringLiteral("#0.0000");
    case StepColumn::VoltA:
    case StepColumn::VoltB:
    case StepColumn::VoltC:
        return QStringLiteral("#0.0");
    case StepColumn::Loop:
        return QStringLiteral("0");
    case StepColumn::ShapeA:
    case StepColumn::ShapeB:
    case StepColumn::ShapeC:
        return {};
    }
    if (h.compare(header::Link, Qt::CaseInsensitive) == 0 || h.compare(QLatin1String("Trig"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("0");
    if (h.compare(QLatin1String("PhsB"), Qt::CaseInsensitive) == 0 ||
        h.compare(QLatin1String("PhsC"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("#0.0");
    return {};
}

std::variant<QString, StepEntryRefused> AcceptStepEntry(const CellGrid& grid, int row, int col, const QString& text,
                                                        const QString& freqMask)
{
    const QString mask = StepEntryMask(grid, col, freqMask);
    const QString t = text.trimmed();
    // A text column keeps its blanks as typed; in a number column an entry of blanks alone becomes
    // an empty cell.
    if (mask.isEmpty() || t.isEmpty())
        return mask.isEmpty() ? text : QString();
    const QString h = grid.header(col);
    const bool slew = col == column(StepColumn::FreqSlew) || col == voltSlewColumn(0) || col == voltSlewColumn(1) ||
                      col == voltSlewColumn(2);
    // This must come before AcceptEntry, which takes numbers: "max" or " Max " is stored as "MAX".
    if (slew && t.compare(QLatin1String("max"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("MAX");
    const std::optional<AcceptedEntry> e = AcceptEntry(t, mask);
    if (!e)
        return StepEntryRefused{CellRefusal(row, h, EntryRefusal(t))};
    // A number the run would refuse is refused here, before it is shown,
    // saved or sent; the run's check says the same of a file that holds one.
    // The trigger flags go by the header their mask goes by.
    if (const std::optional<StepCellRange> range = StepCellRangeOf(grid, col, QStringLiteral("Trig"));
        range && (e->value < range->low || e->value > range->high))
        return StepEntryRefused{CellRefusal(
            row, h, QStringLiteral("\"%1\" is out of range; the column takes %2.").arg(t, range->expected))};
    return e->text;
}

}  // namespace tables

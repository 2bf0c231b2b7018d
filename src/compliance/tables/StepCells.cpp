#include "StepCells.h"
#include <core/LineEnds.h>
#include "core/Numbers.h"
#include <algorithm>
#include <cmath>

namespace tables {

namespace {

enum class CellKind {
    Number,     // a finite number of 0 or more; an empty cell is refused
    Frequency,  // as Number, but an empty cell is left to the frequency check
    Slew,       // "MAX" or a finite number of 0 or more
    Shape,      // a waveform the source knows
    Count,      // a number from 0 to the largest list count
    Link,       // a whole number of rows; 0 or less runs the row alone
    Angle,      // a number from -360 to 360
    Trigger,    // 0 or 1
};

constexpr double kLargestCount = 2147483647.0;

QString expectedText(CellKind kind)
{
    switch (kind) {
    case CellKind::Number:
    case CellKind::Frequency:
        return QStringLiteral("a number of 0 or more");
    case CellKind::Slew:
        return QStringLiteral("MAX or a number of 0 or more");
    case CellKind::Shape:
        return QStringLiteral("the name of a waveform the power source holds");
    case CellKind::Count:
        return QStringLiteral("a number from 0 to 2147483647");
    case CellKind::Link:
        return QStringLiteral("a number from -2147483647 to 2147483647");
    case CellKind::Angle:
        return QStringLiteral("a number from -360 to 360");
    case CellKind::Trigger:
        return QStringLiteral("0 or 1");
    }
    return {};
}

// The numbers a kind of column takes; nothing for the shapes.
std::optional<StepCellRange> rangeOf(CellKind kind)
{
    const QString expected = expectedText(kind);
    switch (kind) {
    case CellKind::Number:
    case CellKind::Frequency:
    case CellKind::Slew:
        return StepCellRange{0.0, HUGE_VAL, expected};
    case CellKind::Count:
        return StepCellRange{0.0, kLargestCount, expected};
    case CellKind::Link:
        return StepCellRange{-kLargestCount, kLargestCount, expected};
    case CellKind::Angle:
        return StepCellRange{-360.0, 360.0, expected};
    case CellKind::Trigger:
        return StepCellRange{0.0, 1.0, expected};
    case CellKind::Shape:
        break;
    }
    return std::nullopt;
}

// An empty cell that has a meaning of its own takes it (a slew of 0, one
// pass, a sine, no link, no angle, no trigger); a voltage or dwell must be
// written out. An empty frequency reads as 0 Hz, which the frequency check
// reports with its row, and the operator decides there.
bool sound(const QString& text, CellKind kind, const StepCellRules& rules)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return kind != CellKind::Number;
    if (kind == CellKind::Shape)
        return IsKnownShape(t, rules.waveforms);
    if (kind == CellKind::Slew && t.compare(QLatin1String("max"), Qt::CaseInsensitive) == 0)
        return true;
    float v = 0.0f;
    if (!TryParseSingle(t, v) || !std::isfinite(v))
        return false;
    if (kind == CellKind::Trigger)
        return v == 0.0f || v == 1.0f;
    const std::optional<StepCellRange> range = rangeOf(kind);
    return range && double(v) >= range->low && double(v) <= range->high;
}

struct CheckedColumn {
    int column;
    CellKind kind;
};

// The columns the run reads: the list columns by position, the others by header.
QList<CheckedColumn> checkedColumns(const CellGrid& grid, const StepCellRules& rules)
{
    QList<CheckedColumn> out;
    const int phases = rules.threePhase ? 3 : 1;
    if (!rules.dc)
        out << CheckedColumn{column(StepColumn::Freq), CellKind::Frequency}
            << CheckedColumn{column(StepColumn::FreqSlew), CellKind::Slew};
    for (int p = 0; p < phases; ++p) {
        out << CheckedColumn{voltColumn(p), CellKind::Number} << CheckedColumn{voltSlewColumn(p), CellKind::Slew};
        if (!rules.dc)
            out << CheckedColumn{shapeColumn(p), CellKind::Shape};
    }
    out << CheckedColumn{column(StepColumn::Dwell), CellKind::Number}
        << CheckedColumn{column(StepColumn::Loop), CellKind::Count};
    auto byHeader = [&](const QString& name, CellKind kind) {
        if (const auto c = grid.findColumn(name))
            out << CheckedColumn{*c, kind};
    };
    byHeader(header::Link, CellKind::Link);
    if (rules.threePhase) {
        byHeader(QStringLiteral("PhsB"), CellKind::Angle);
        byHeader(QStringLiteral("PhsC"), CellKind::Angle);
    }
    if (!rules.triggerColumn.isEmpty())
        byHeader(rules.triggerColumn, CellKind::Trigger);
    // The last column is the step's description, never sent.
    QList<CheckedColumn> read;
    for (const CheckedColumn& c : out)
        if (c.column >= 1 && c.column < grid.columnCount())
            read << c;
    std::sort(read.begin(), read.end(), [](const CheckedColumn& a, const CheckedColumn& b) { return a.column < b.column; });
    return read;
}

// A long cell is shown by its beginning.
QString shown(const QString& value)
{
    constexpr int kShown = 40;
    return value.size() > kShown ? value.left(kShown) + QStringLiteral("...") : value;
}

}  // namespace

bool IsKnownShape(const QString& name, const QStringList& waveforms)
{
    static const QStringList standard = {QStringLiteral("SIN"),  QStringLiteral("SINE"),   QStringLiteral("SINUSOID"),
                                         QStringLiteral("SQU"),  QStringLiteral("SQUARE"), QStringLiteral("CSIN"),
                                         QStringLiteral("CSINUSOID")};
    const QString n = name.trimmed();
    if (n.isEmpty())
        return false;
    if (standard.contains(n, Qt::CaseInsensitive))
        return true;
    for (const QString& w : waveforms)
        if (!w.isEmpty() && w.compare(n, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

std::optional<BadStepCell> FindBadStepCell(const CellGrid& grid, const StepCellRules& rules)
{
    const QList<CheckedColumn> columns = checkedColumns(grid, rules);
    for (int r = 1; r <= grid.rowCount(); ++r) {
        for (const CheckedColumn& c : columns) {
            const QString text = grid.cell(r, c.column);
            if (!sound(text, c.kind, rules))
                return BadStepCell{r, c.column, grid.header(c.column), text, expectedText(c.kind)};
        }
    }
    return std::nullopt;
}

std::optional<StepCellRange> StepCellRangeOf(const CellGrid& grid, int col, const QString& triggerColumn)
{
    // Every column the run may read: phases B and C and the frequency
    // columns too, whatever the source is now.
    const StepCellRules all{false, true, triggerColumn, {}};
    for (const CheckedColumn& c : checkedColumns(grid, all))
        if (c.column == col)
            return rangeOf(c.kind);
    return std::nullopt;
}

bool HasStepData(const CellGrid& grid)
{
    for (int r = 1; r <= grid.rowCount(); ++r)
        for (int c = 1; c < grid.columnCount(); ++c)
            if (!grid.cell(r, c).trimmed().isEmpty())
                return true;
    return false;
}

QString BadStepCellMessage(const BadStepCell& bad)
{
    return QStringLiteral("WARNING: Row %1, column %2 holds \"%3\".").arg(bad.row).arg(bad.header, shown(bad.value)) +
           CrLf + QStringLiteral("The column takes %1. Execution process will be aborted.").arg(bad.expected);
}

}  // namespace tables

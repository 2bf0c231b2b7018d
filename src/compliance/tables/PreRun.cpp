/*
 * Judges a sequence grid against voltage and frequency limits, adds up its expected run time and
 * finds the rows that one linked list covers. RangeMaxVoltage chooses among limits passed to it,
 * while GetRangeMaxVoltage feeds it the shared source state, so its answer follows the present
 * mode and range. The two checks stop at the first offending row and take their limits as
 * arguments. Grid rows count from 1. Run time and link range read Link alike but treat the grid's
 * end differently: the first counts the rows beyond it, the second cuts them off.
 */
#include "PreRun.h"
#include "core/Numbers.h"
#include "core/SourceState.h"
#include "platform/NumberText.h"
#include <cmath>

namespace tables {

double RangeMaxVoltage(OutputMode mode, VoltRange range, const RangeLimits& limits, DcRangeCheck dcCheck,
                       bool rangeTwo)
{
    // DC folds the third range into the low one before any limit is read, so acRange2 can never be
    // the answer in DC.
    if (mode == OutputMode::Dc)
        range = range == VoltRange::High ? VoltRange::High : VoltRange::Low;
    else if (range == VoltRange::Range2 && !rangeTwo)
        range = VoltRange::Low;
    // With AcLimits a DC run falls through to the switch and is held to acLow or acHigh.
    if (mode == OutputMode::Dc && dcCheck == DcRangeCheck::DcLimits)
        return range == VoltRange::High ? limits.dcHigh : limits.dcLow;
    switch (range) {
    case VoltRange::High:
        return limits.acHigh;
    case VoltRange::Range2:
        return limits.acRange2;
    case VoltRange::Low:
        break;
    }
    return limits.acLow;
}

RangeLimits RangeLimits::fromSourceState()
{
    // The values are matched by position, so their order must follow the field order of
    // RangeLimits.
    return {gAcVoltLimitLow, gAcVoltLimitHigh, gDcVoltLimitLow, gDcVoltLimitHigh, gAcVoltLimitRange2};
}

double GetRangeMaxVoltage(DcRangeCheck dcCheck, bool rangeTwo)
{
    return RangeMaxVoltage(gOutputMode, gVoltRange, RangeLimits::fromSourceState(), dcCheck, rangeTwo);
}

namespace {

bool emptyCell(const QString& t)
{
    return t.trimmed().isEmpty();
}

// A whole-number cell (Link, Loop): rounded, halves to even; nullopt when
// the text is empty or no number at all.
std::optional<qint64> wholeCell(const QString& t)
{
    if (emptyCell(t))
        return std::nullopt;
    float v = 0.0f;
    // Infinity and NaN are refused here because they have no whole number to round to. "2.5" then
    // gives 2 and "3.5" gives 4.
    if (!TryParseSingle(t, v) || !std::isfinite(v))
        return std::nullopt;
    return numtext::roundHalfEven(v);
}

}  // namespace

CheckResult CheckVoltageLimits(const CellGrid& grid, double max, bool threePhase)
{
    CheckResult res;
    QList<int> cols;
    QStringList names{header::VoltA};
    if (threePhase)
        names << header::VoltB << header::VoltC;
    for (const QString& n : names) {
        if (const auto c = grid.findColumn(n))
            cols.append(*c);
        else
            res.missingColumns.append(n);
    }
    // A missing column reads as empty: the columns present are still checked.
    for (int r = 1; r <= grid.rowCount(); ++r) {
        for (int c : cols) {
            // A value equal to max passes.
            if (ParseSingle(grid.cell(r, c)) > max) {
                res.row = r;
                return res;
            }
        }
    }
    return res;
}

CheckResult CheckFrequencyLimits(const CellGrid& grid, OutputMode mode, double fmin, double fmax)
{
    CheckResult res;
    // DC returns before the column lookup, so a missing Freq column is not reported there.
    if (mode == OutputMode::Dc)
        return res;
    const auto col = grid.findColumn(header::Freq);
    if (!col) {
        res.missingColumns.append(header::Freq);
        return res;
    }
    for (int r = 1; r <= grid.rowCount(); ++r) {
        const double f = ParseSingle(grid.cell(r, *col));
        if (f > fmax || f < fmin) {
            res.row = r;
            return res;
        }
    }
    return res;
}

Duration ComputeTotalTestTime(const CellGrid& grid)
{
    Duration d;
    const auto dwellCol = grid.findColumn(header::Dwell);
    const auto loopCol = grid.findColumn(header::Loop);
    const auto linkCol = grid.findColumn(header::Link);
    if (!dwellCol) {
        d.missingColumns.append(header::Dwell);
        return d;
    }
    const int rows = grid.rowCount();
    auto dwellOf = [&](int r) -> double {
        if (r > rows)
            return 0.001;
        const QString t = grid.cell(r, *dwellCol);
        return emptyCell(t) ? 0.001 : double(ParseSingle(t));
    };
    double total = 0.0;
    int r = 1;
    while (r <= rows) {
        qint64 link = 0;
        if (linkCol) {
            const QString t = grid.cell(r, *linkCol);
            link = wholeCell(t).value_or(0);  // not a number: no link
            // A Link of -1 would leave r unchanged below and the loop would never end.
            if (link < 0)
                link = 0;
        }
        qint64 loop = 1;
        if (loopCol) {
            const QString t = grid.cell(r, *loopCol);
            if (!emptyCell(t))
                loop = wholeCell(t).value_or(1);  // not a number: once
        }
        double sum = dwellOf(r);
        // With 5 rows, r = 4 and Link 3, inside is 1: rows 4 and 5 are read, two more count 0.001
        // s each, and r moves to 6, which ends the loop.
        const qint64 inside = qMin<qint64>(link, qint64(rows) - r);
        for (qint64 k = 1; k <= inside; ++k)
            sum += dwellOf(int(r + k));
        sum += double(link - inside) * 0.001;  // rows beyond the grid count as empty
        // Only the first row's Loop multiplies the range; those of the linked rows are not read.
        total += double(loop) * sum;
        r = int(qMin<qint64>(qint64(r) + link + 1, qint64(rows) + 1));
    }
    d.seconds = total;
    return d;
}

LinkRange GetLinkRange(const CellGrid& grid, int row, int maxPoints)
{
    LinkRange range{row, row, false};
    if (const auto col = grid.findColumn(header::Link)) {
        const std::optional<qint64> link = wholeCell(grid.cell(row, *col));
        const qint64 n = qMax<qint64>(0, link.value_or(0));
        // The sum is formed in 64 bits so that a huge Link is clipped instead of overflowing int.
        range.last = int(qMin<qint64>(qint64(row) + n, grid.rowCount()));
    }
    // A row past the grid's end would give a negative or zero count; the range then holds that row
    // alone.
    if (range.last < range.first)
        range.last = range.first;
    range.tooLong = range.count() > maxPoints;
    return range;
}

}  // namespace tables

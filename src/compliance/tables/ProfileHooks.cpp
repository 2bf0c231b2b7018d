#include "ProfileHooks.h"
#include "Profile.h"

namespace tables {

int ProfileHooks::initialGroup(const TestTableProfile& profile, const SourceView& source) const
{
    if (source.mode == OutputMode::Dc)
        return profile.dcFallbackGroup;
    // The low range opens on the first AC group, the high range on the next.
    return profile.acFallbackGroup + (source.range == VoltRange::High ? 1 : 0);
}

std::optional<LimitsSections> ProfileHooks::limitsTable(const TestTableProfile& /*profile*/,
                                                        const LimitsQuery& query) const
{
    // Section number by EUT configuration: 0 DC, 1 single-phase AC, 3 three-phase AC.
    // Every trigger reloads, so limits never outlive a revision or group change.
    const int n = query.mode == OutputMode::Dc ? 0 : (query.threePhase ? 3 : 1);
    return LimitsSections{QStringLiteral("PHASES_%1").arg(n), QStringLiteral("TABLE_%1").arg(n)};
}

PowerJudgement ProfileHooks::judgePower(const TestTableProfile& /*profile*/, const PowerInputs& in) const
{
    PowerJudgement j;
    // The total is the sum of the three phase fields, as the window shows
    // them; a field without a reading leaves no total.
    if (in.va[0] && in.va[1] && in.va[2])
        j.totalVa = *in.va[0] + *in.va[1] + *in.va[2];
    // No unbalance or power-factor limits in the engine's own rules.
    return j;
}

RangeExtras ProfileHooks::rangeExtras(const TestTableProfile& /*profile*/, const RangeQuery& /*query*/) const
{
    return {};
}

QList<BookmarkColumn> ProfileHooks::sequenceBookmarks(const TestTableProfile& /*profile*/,
                                                      const SequenceGrid& sequence, int /*group*/,
                                                      bool /*triggerColumn*/) const
{
    // Columns 1..N-1: the last (description) column is not reported.
    QList<BookmarkColumn> out;
    for (int c = 1; c < sequence.grid.columnCount(); ++c)
        out.append({c, c});
    return out;
}

std::unique_ptr<ProfileControls> ProfileHooks::makeControls() const
{
    return std::make_unique<ProfileControls>();
}

}  // namespace tables

#include "core/Numbers.h"
#include "platform/NumberText.h"
#include <algorithm>
#include <cmath>

namespace tables {

QStringList PhaseAngleCommands(const CellGrid& grid, int row)
{
    QStringList out;
    const char* headers[] = {"PhsB", "PhsC"};
    for (int k = 0; k < 2; ++k) {
        const auto col = grid.findColumn(QString::fromLatin1(headers[k]));
        if (!col)
            continue;
        const QString cell = grid.cell(row, *col).trimmed();
        if (cell.isEmpty())
            continue;
        out << QStringLiteral("inst:nsel %1;:phas ").arg(k + 2) +
                   FormatForInstrument(ParseSingle(cell), QStringLiteral("##0.0"));
    }
    return out;
}

RangeExtras PhaseAngleHooks::rangeExtras(const TestTableProfile& profile, const RangeQuery& query) const
{
    RangeExtras extras = ProfileHooks::rangeExtras(profile, query);
    if (query.sequence && query.threePhase)
        extras.beforeLists << PhaseAngleCommands(query.sequence->grid, query.firstRow);
    return extras;
}

}  // namespace tables

namespace tables {

std::optional<PhasePowers> PhasePowersOf(const PowerInputs& in)
{
    PhasePowers out;
    for (int p = 0; p < (in.threePhase ? 3 : 1); ++p) {
        const std::optional<double> va = in.va[size_t(p)];
        if (!va || !std::isfinite(*va))
            return std::nullopt;
        out.total += *va;
        out.largest = p == 0 ? *va : std::max(out.largest, *va);
        out.smallest = p == 0 ? *va : std::min(out.smallest, *va);
    }
    return out;
}

PowerJudgement PowerWithoutTotal(const PowerInputs& in)
{
    PowerJudgement j;
    if (in.threePhase)
        j.unbalance = Verdict::NotMeasured;  // shown as not judged, "-- %"
    if (in.mode != OutputMode::Dc)
        j.powerFactor = Verdict::NotMeasured;
    return j;
}

std::optional<double> LowestPowerFactor(const PowerInputs& in)
{
    std::optional<double> lowest;
    for (int p = 0; p < (in.threePhase ? 3 : 1); ++p) {
        const std::optional<double> pf = in.pf[size_t(p)];
        if (!pf || !std::isfinite(*pf))
            return std::nullopt;
        if (!lowest || std::fabs(*pf) < std::fabs(*lowest))
            lowest = *pf;
    }
    return lowest;
}

QString UnbalanceText(const PhasePowers& powers)
{
    return UnbalancePercentText(powers.spread(), powers.total);
}

QString UnbalancePercentText(double spread, double total)
{
    const double percent = total == 0.0 ? 0.0 : spread * 100.0 / total;
    return numtext::formatMask(percent, QStringLiteral("#0.00"), numtext::workstationDecimalChar()) + QStringLiteral(" %");
}

QString PowerFactorLimitText(double limit)
{
    return numtext::formatMask(limit, QStringLiteral("0.00"), numtext::workstationDecimalChar());
}

Verdict PowerFactorByAngle(const PowerInputs& in, double leadLimit, double lagLimit)
{
    // A phase without a reading is never judged as a power factor of 0.
    const std::optional<double> lowest = LowestPowerFactor(in);
    if (!lowest)
        return Verdict::NotMeasured;
    const double smallest = std::fabs(*lowest);
    auto against = [smallest](double limit) { return smallest < std::fabs(limit) ? Verdict::Fail : Verdict::Pass; };
    const std::optional<double> angle = in.angleA ? in.angleA() : std::nullopt;
    if (!angle)
        return Verdict::NotMeasured;
    return against(*angle < 0.0 ? leadLimit : lagLimit);
}

}  // namespace tables

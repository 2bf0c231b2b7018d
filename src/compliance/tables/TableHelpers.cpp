#include "TableHelpers.h"
#include "core/CommandServices.h"
#include "core/Numbers.h"
#include "core/SourceState.h"
#include "platform/NumberText.h"
#include <cmath>

namespace tables {

QString FormatDuration(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    const qint64 days = seconds / 86400;
    const qint64 rest = seconds - days * 86400;
    const int h = int(rest / 3600);
    const int m = int((rest % 3600) / 60);
    const int s = int(rest % 60);
    return QStringLiteral("%1:%2:%3:%4")
        .arg(days, 3, 10, QLatin1Char('0'))
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

QString FormatElapsedOfTotal(const QString& prefix, double elapsed, qint64 total)
{
    return prefix + FormatDuration(numtext::roundHalfEven(elapsed)) + QStringLiteral(" / ") + FormatDuration(total);
}

QString PowerGroupCode(const TestTableProfile& profile, int index)
{
    return profile.groupCode(index);
}

QString PowerGroupName(const TestTableProfile& profile, int index)
{
    return profile.groupName(index);
}

bool GroupFitsMode(const TestTableProfile& profile, int group, OutputMode mode, bool threePhase)
{
    if (group < 0 || group >= profile.groups.size())
        return false;
    const PowerGroup& g = profile.groups[group];
    if (g.threePhaseOnly && !threePhase)
        return false;
    return (mode == OutputMode::Dc) == (g.kind == GroupKind::Dc);
}

int MatchFrequencyIndex(const TestTableProfile& profile, OutputMode mode, double freq)
{
    const auto& list = profile.frequencies;
    if (list.isEmpty())
        return 0;
    if (mode == OutputMode::Dc)
        return 0;
    // AC entries are the ones with a frequency; the list is ascending.
    int first = -1;
    int last = -1;
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].hz > 0.0) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return 0;
    if (!(freq >= list[first].hz))  // also not-a-number
        return first;
    int found = first;
    for (int i = first; i <= last; ++i) {
        if (list[i].hz <= freq)
            found = i;
    }
    return found;
}

std::optional<FrequencyChoice> FrequencyAfterGroup(const TestTableProfile& profile, int group,
                                                   OutputMode mode)
{
    if (group < 0 || group >= profile.groups.size())
        return std::nullopt;
    const PowerGroup& g = profile.groups[group];
    const bool dcMode = mode == OutputMode::Dc;
    if (g.kind == GroupKind::Dc) {
        if (!dcMode)
            return std::nullopt;
        return FrequencyChoice{0, false};
    }
    if (dcMode)
        return std::nullopt;
    return FrequencyChoice{profile.frequencyAtLoad, g.frequency == FrequencyCategory::Variable};
}

QString HarmonicPhaseQuery(int phase)
{
    return QStringLiteral("inst:nsel %1;:fetc:curr:harm:phas? 1").arg(qBound(0, phase, 2) + 1);
}

double HarmonicPhaseFromReply(const QString& reply)
{
    const std::optional<double> v = ReplyNumber(reply);
    if (!v || !std::isfinite(*v))
        return 0.0;
    double angle = *v;
    if (angle > 180.0)
        angle -= 360.0;
    return angle;
}

double QueryHarmonicPhase(int phase)
{
    if (gInterfaceType == LinkKind::None)
        return 30.0;
    return HarmonicPhaseFromReply(Query(0, HarmonicPhaseQuery(phase), 1));
}

int CaptureBlockCount(OutputMode mode, double periodUs, double frequency)
{
    if (mode == OutputMode::Dc)
        return 1;
    if (!(periodUs > 0.0) || !(frequency > 0.0) || !std::isfinite(periodUs) || !std::isfinite(frequency))
        return 1;
    const double blocks = std::floor(3906.25 / (periodUs * frequency)) + 1.0;
    if (!(blocks >= 1.0))
        return 1;
    return blocks > 16.0 ? 16 : int(blocks);
}

}  // namespace tables

/*
 * Supports the test-table windows with duration texts, choices of power group and frequency entry,
 * step times, graph data and a few exchanges with the source. The choice functions read a
 * TestTableProfile and return an index or entry, leaving it to the caller to apply it. The
 * acquisition functions share gWaveAcqPeriod, in which 0 means that no period has been set yet.
 */
#include "TableHelpers.h"
#include "core/CommandServices.h"
#include "core/Numbers.h"
#include "core/SourceState.h"
#include "measurement/TraceAcquisition.h"
#include "platform/NumberText.h"
#include <cmath>

namespace tables {

// Splits seconds into days, hours, minutes and seconds: 93784 gives 001:02:03:04. The widths are
// minimums, so 1000 days or more simply take more digits. Negative input shows as zero.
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

// Only fills a period that is still exactly 0, so one read back from the source by
// PrepareWaveformAcquisition is kept. A fallback of 0 or less leaves it unset.
void ApplyDefaultSamplePeriod(const AcquisitionOptions& options, bool threePhase)
{
    const double fallback = threePhase ? options.defaultPeriodUsThree : options.defaultPeriodUsSingle;
    if (gWaveAcqPeriod == 0.0f && fallback > 0.0)
        gWaveAcqPeriod = float(fallback);
}

QString PowerGroupCode(const TestTableProfile& profile, int index)
{
    return profile.groupCode(index);
}

QString PowerGroupName(const TestTableProfile& profile, int index)
{
    return profile.groupName(index);
}

// A group fits when it is DC exactly if the mode is DC, and when a three-phase-only group has
// three phases to work with. Any index outside the list is refused, so -1 may be passed.
bool GroupFitsMode(const TestTableProfile& profile, int group, OutputMode mode, bool threePhase)
{
    if (group < 0 || group >= profile.groups.size())
        return false;
    const PowerGroup& g = profile.groups[group];
    if (g.threePhaseOnly && !threePhase)
        return false;
    return (mode == OutputMode::Dc) == (g.kind == GroupKind::Dc);
}

// The profile's preferred group wins if it fits; otherwise the lowest fitting index is taken. The
// caller must handle -1, which means that no group fits.
int FallbackGroup(const TestTableProfile& profile, OutputMode mode, bool threePhase)
{
    const int preferred = mode == OutputMode::Dc ? profile.dcFallbackGroup : profile.acFallbackGroup;
    if (GroupFitsMode(profile, preferred, mode, threePhase))
        return preferred;
    for (int g = 0; g < profile.groups.size(); ++g)
        if (GroupFitsMode(profile, g, mode, threePhase))
            return g;
    return -1;
}

QString PresentFrequencyText()
{
    // The single-precision value's own digits (seven at most): 400.1, not
    // the nearest double's 400.100006103516.
    return QString::number(double(gFrequency), 'g', 7).replace(QLatin1Char('.'), DisplayDecimalChar());
}

// Finds the last AC entry at or below freq. With entries 0, 50, 60 and 400 Hz, 55 gives index 1,
// and so does 45, because anything below the first AC entry takes that entry. DC mode and a list
// without AC entries give 0.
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
    // Above the profile's top frequency the last AC entry is taken even if its own frequency is
    // higher than freq. A top of 0 turns this rule off.
    if (profile.frequencyMatchTopHz > 0.0 && freq > profile.frequencyMatchTopHz)
        return last;
    int found = first;
    for (int i = first; i <= last; ++i) {
        if (list[i].hz <= freq)
            found = i;
    }
    return found;
}

namespace {
// Int(freq / step) less the entries below the list's first AC entry, limited
// to the AC entries; the step is the spacing of the first two AC entries.
int StepEntryOf(const QList<TestFrequency>& list, double freq)
{
    if (list.isEmpty())
        return 0;
    int first = 0;
    while (first < list.size() && !(list[first].hz > 0.0))
        ++first;
    const int last = int(list.size()) - 1;
    // Without two rising AC entries there is no step to divide by. The minimum keeps the index
    // inside the list when no entry has a frequency.
    if (first + 1 > last || !(list[first + 1].hz > list[first].hz))
        return std::min(first, last);
    const double step = list[first + 1].hz - list[first].hz;
    // With entries 0, 45, 50 and 55 Hz the step is 5 and the offset is 9 - 1 = 8, so 57 Hz gives
    // 11 - 8 = 3, the 55 Hz entry.
    const double entry = std::floor(freq / step) - (std::floor(list[first].hz / step) - first);
    if (!(entry >= first))  // also not-a-number
        return first;
    // Limited while still a double, since converting a value too large for int is undefined.
    return entry > last ? last : int(entry);
}
}  // namespace

FrequencyAtLoad FrequencyEntryAtLoad(const TestTableProfile& profile, OutputMode mode, double freq)
{
    FrequencyAtLoad out;
    switch (profile.loadFrequency) {
    case LoadFrequency::LoadEntry:
        // Returns before listEnabled is set from the mode, so here it keeps its default.
        out.entry = LoadFrequencyEntry;
        return out;
    case LoadFrequency::SourceEntry:
        out.entry = MatchFrequencyIndex(profile, mode, freq);
        break;
    case LoadFrequency::StepEntry:
        out.entry = mode == OutputMode::Dc ? 0 : StepEntryOf(profile.frequencies, freq);
        break;
    }
    out.listEnabled = mode != OutputMode::Dc;
    return out;
}

// Gives nothing when the group is out of range or does not match the mode, so the caller has no
// new choice to apply. A DC group selects entry 0 with the flag false; an AC group selects the
// load entry, with the flag true only for a variable-frequency group.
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
    return FrequencyChoice{LoadFrequencyEntry, g.frequency == FrequencyCategory::Variable};
}

QString HarmonicPhaseQuery(int phase)
{
    // Phases count from 0 here and from 1 in the command: 0 asks for 1, and an index of 5 is
    // limited to 3.
    return QStringLiteral("inst:nsel %1;:fetc:curr:harm:phas? 1").arg(qBound(0, phase, 2) + 1);
}

std::optional<double> HarmonicPhaseFromReply(const QString& reply)
{
    const std::optional<double> v = ReplyNumber(reply);
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    double angle = *v;
    // Brings 0..360 replies into -180..180: 270 becomes -90, while 180 itself stays.
    if (angle > 180.0)
        angle -= 360.0;
    return angle;
}

std::optional<double> QueryHarmonicPhase(int phase)
{
    // With no link there is nothing to query, so a fixed angle stands in for the reply.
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
    // At 1 us and 400 Hz, 3906.25 / 400 is 9.77, giving 10 blocks. At 50 Hz the result is 79,
    // which the limit below cuts to 16.
    const double blocks = std::floor(3906.25 / (periodUs * frequency)) + 1.0;
    if (!(blocks >= 1.0))
        return 1;
    return blocks > 16.0 ? 16 : int(blocks);
}

QString StepTimeText(const CellGrid& grid, int row)
{
    const QString prefix = QStringLiteral("Selected step: ");
    const auto dwellCol = grid.findColumn(QStringLiteral("Dwell"));
    if (!dwellCol)
        return prefix + QStringLiteral("00:00:00 / 00:00:00");
    auto number = [&](int r, std::optional<int> col) {
        return col ? double(ParseSingle(grid.cell(r, *col))) : 0.0;
    };
    double d = number(row, dwellCol);
    qint64 loops = numtext::roundHalfEven(number(row, grid.findColumn(QStringLiteral("Loop"))));
    // A missing Loop column or a count of 0 still means one pass.
    if (loops == 0)
        loops = 1;
    const qint64 link = numtext::roundHalfEven(number(row, grid.findColumn(QStringLiteral("Link"))));
    // Rows past the grid read as empty cells; the link is bounded by the grid.
    for (qint64 k = 1; k <= link && row + k <= grid.rowCount(); ++k)
        d += number(int(row + k), dwellCol);
    // The linked rows' dwells are summed first and the sum is then repeated: dwells of 1 and 2 s
    // with Link 1 and Loop 4 give 12 s. The cap keeps the product within qint64 before it is
    // converted.
    const double total = std::min(double(numtext::roundHalfEven(d)) * double(loops), 9.0e15);
    return prefix + FormatDuration(0) + QStringLiteral(" / ") + FormatDuration(qint64(std::max(0.0, total)));
}

QVector<float> SpectrumGraphBlock(const QVector<float>& spectrum, int points)
{
    // Odd orders fill the first half and even orders the second: 3 points give orders 1, 3, 5, 2,
    // 4, 6. Order 0 is left out, and orders past the end of the spectrum read as 0.
    QVector<float> out(2 * std::max(0, points), 0.0f);
    auto at = [&](int order) { return order >= 0 && order < spectrum.size() ? spectrum.at(order) : 0.0f; };
    for (int k = 0; k < points; ++k) {
        out[k] = at(2 * k + 1);
        out[points + k] = at(2 * k + 2);
    }
    return out;
}

QList<QPair<int, QString>> WaveformTimeLabels(int points, double periodUs, double offsetMs)
{
    QList<QPair<int, QString>> out;
    // 4096 points give a step of 390, so the eleven labels run from point 0 to 3900. Fewer than 11
    // points round down to a step of 0 and get no labels.
    const int step = int(std::floor(390.625 * points / 4096.0));
    if (step <= 0)
        return out;
    const QChar dec = numtext::workstationDecimalChar();
    for (int k = 0; k <= 10; ++k) {
        const double ms = k * step * periodUs / 1000.0 + offsetMs;
        out.append({k * step, numtext::formatMask(ms, QStringLiteral("##0.0"), dec) + QStringLiteral(" ms")});
    }
    return out;
}

void PrepareWaveformAcquisition(const QString& offsetText)
{
    const QString shortest = Query(0, QStringLiteral("sens:swe:tint? min"), 1).trimmed();
    // The reply goes back to the source only when it is wholly a number.
    bool ok = false;
    shortest.toDouble(&ok);
    const std::optional<float> shortestUs = ok ? ReadBackInterval(shortest) : std::nullopt;
    if (shortestUs) {
        SendCommand(0, QStringLiteral("sens:swe:tint ") + shortest);
        // Stored before the read-back, so the shortest interval still stands if the next query
        // gives no number.
        gWaveAcqPeriod = *shortestUs;
    }
    Wait(0.05);
    if (const std::optional<float> present = ReadBackInterval(Query(0, QStringLiteral("sens:swe:tint?"), 1)))
        gWaveAcqPeriod = *present;
    gWaveAcqOffset = 0;
    SendCommand(0, QStringLiteral("sens:swe:offs ") + offsetText);
}

QString ModeChangeWarning(const TestTableProfile& profile, bool toDc, int revisionIndex, int group)
{
    // A negative group means the profile's fallback for the new mode, so the warning names that
    // group's code.
    if (group < 0)
        group = toDc ? profile.dcFallbackGroup : profile.acFallbackGroup;
    const QString code = profile.groupCodeAt(group, revisionIndex);
    QStringList naming = toDc ? profile.dcFallbackLines : profile.acFallbackLines;
    // The profile's own lines replace these whole, and the code looked up above then appears only
    // if those lines already hold it.
    if (naming.isEmpty())
        naming = toDc ? QStringList{QStringLiteral("to DC mode. Power group ") + code + QStringLiteral(" has been"),
                                    QStringLiteral("selected since previously selected group")}
                      : QStringList{QStringLiteral("to AC or AC+DC mode. Power group ") + code + QStringLiteral(" has"),
                                    QStringLiteral("been selected since previously selected group")};
    QStringList lines{QStringLiteral("WARNING: Power source mode has been changed")};
    lines << naming;
    lines << (toDc ? QStringLiteral("was valid for AC or AC+DC mode only.") : QStringLiteral("was valid for DC mode only."))
          << QStringLiteral("Switch output mode from main program if") << QStringLiteral("this was not your intention.");
    return lines.join(QStringLiteral("\r\n"));
}

}  // namespace tables

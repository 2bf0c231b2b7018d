/*
 * Moves the log settings between the stored records and the form the dialog edits. loggerFormFrom
 * fills the form, intervalRule gives the limits of each interval, and storeLoggerForm writes the
 * form back. The LogRecord values serve as indexes into both arrays, so their numbers must match
 * the order of the records.
 */
#include "LoggerSettings.h"
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <platform/NumberText.h>
#include <algorithm>

namespace meas {

QString withLogExtension(const QString& name, QChar separator)
{
    if (name.contains(QLatin1Char('.')))
        return name;
    return name + (separator == QLatin1Char(',') ? QStringLiteral(".csv") : QStringLiteral(".txt"));
}

EntryRule intervalRule(LogRecord record)
{
    const bool standard = record == LogRecord::Standard;
    const QString high = standard ? QStringLiteral("3600") : QStringLiteral("60");
    EntryRange range{standard ? 1.0 : 0.0, high.toDouble(), standard ? QStringLiteral("1") : QStringLiteral("0"), high,
                     true};
    return EntryRule{QStringLiteral("0"), range,
                   standard ? QStringLiteral("Standard measurement interval") : QStringLiteral("Harmonic data interval"),
                   QStringLiteral("The interval takes whole seconds from %1 to %2.").arg(range.lowText, high)};
}

LoggerForm loggerFormFrom(const std::array<LogSettingRec, 2>& recs)
{
    LoggerForm f;
    for (size_t k = 0; k < 2; ++k) {
        const LogSettingRec& r = recs[k];
        LoggerEntries& e = f.records[k];
        e.fileName = r.FileName;
        e.comment = r.Comment;
        // A stored interval outside its box's range comes in at the nearest
        // end, as the box always showed it.
        const EntryRange range = intervalRule(static_cast<LogRecord>(k)).range;
        // A stored standard interval of 0 comes in as 1, and a harmonic one of 90 as 60.
        e.interval = std::clamp(r.Interval, int(range.low), int(range.high));
        e.overwrite = r.Mode == LogFileMode::Overwrite;
        e.serialStamp = r.Stamp == LogStamp::DayCount;
    }
    for (size_t p = 0; p < 3; ++p)
        f.harmonicPhases[p] = recs[1].Phase[p];
    // Phases and phase angles exist for the harmonic record only; its Enabled flag holds the
    // phase-angle choice.
    f.harmonicPhaseAngles = recs[1].Enabled;
    return f;
}

std::optional<LogRecord> storeLoggerForm(LoggerForm& form, std::array<LogSettingRec, 2>& recs, QChar separator)
{
    // A Close refused for a missing file name stores nothing: the records
    // stay as they were, whole.
    for (size_t k = 0; k < 2; ++k)
        if (form.records[k].fileName.isEmpty())
            return static_cast<LogRecord>(k);
    for (size_t k = 0; k < 2; ++k) {
        LogSettingRec& r = recs[k];
        LoggerEntries& e = form.records[k];
        r.Mode = e.overwrite ? LogFileMode::Overwrite : LogFileMode::Append;
        r.Stamp = e.serialStamp ? LogStamp::DayCount : LogStamp::DateTime;
        // The completed name goes back into the form too, so both hold the same: "run1" becomes
        // "run1.csv" with a comma as separator.
        e.fileName = withLogExtension(e.fileName, separator);
        r.FileName = e.fileName;
        r.Comment = e.comment;
        r.Interval = e.interval;
    }
    for (size_t p = 0; p < 3; ++p)
        recs[1].Phase[p] = form.harmonicPhases[p];
    recs[1].Enabled = form.harmonicPhaseAngles;
    return std::nullopt;
}

}  // namespace meas

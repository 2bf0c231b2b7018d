#include "LoggerSettings.h"
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <platform/NumberText.h>

namespace meas {

QString withLogExtension(const QString& name, QChar separator)
{
    if (name.contains(QLatin1Char('.')))
        return name;
    return name + (separator == QLatin1Char(',') ? QStringLiteral(".csv") : QStringLiteral(".txt"));
}

std::optional<QString> intervalCorrection(LogRecord record, const QString& text)
{
    const qint64 v = numtext::roundHalfEven(ParseSingle(text));
    const qint64 lo = record == LogRecord::Standard ? 1 : 0;
    const qint64 hi = record == LogRecord::Standard ? 3600 : 60;
    if (v < lo)
        return QString::number(lo);
    if (v > hi)
        return QString::number(hi);
    return std::nullopt;
}

LoggerForm loggerFormFrom(const std::array<LogSettingRec, 2>& recs)
{
    LoggerForm f;
    for (size_t k = 0; k < 2; ++k) {
        const LogSettingRec& r = recs[k];
        LoggerEntries& e = f.records[k];
        e.fileName = r.FileName;
        e.comment = r.Comment;
        e.interval = QString::number(r.Interval);
        e.overwrite = r.Mode == LogFileMode::Overwrite;
        e.serialStamp = r.Stamp == LogStamp::DayCount;
    }
    for (size_t p = 0; p < 3; ++p)
        f.harmonicPhases[p] = recs[1].Phase[p];
    f.harmonicPhaseAngles = recs[1].Enabled;
    return f;
}

std::optional<LogRecord> storeLoggerForm(LoggerForm& form, std::array<LogSettingRec, 2>& recs, QChar separator)
{
    for (size_t k = 0; k < 2; ++k) {
        LogSettingRec& r = recs[k];
        LoggerEntries& e = form.records[k];
        r.Mode = e.overwrite ? LogFileMode::Overwrite : LogFileMode::Append;
        r.Stamp = e.serialStamp ? LogStamp::DayCount : LogStamp::DateTime;
        if (e.fileName.isEmpty())
            return static_cast<LogRecord>(k);
        e.fileName = withLogExtension(e.fileName, separator);
        r.FileName = e.fileName;
        r.Comment = e.comment;
        r.Interval = int(numtext::roundHalfEven(ParseSingle(e.interval)));
    }
    for (size_t p = 0; p < 3; ++p)
        recs[1].Phase[p] = form.harmonicPhases[p];
    recs[1].Enabled = form.harmonicPhaseAngles;
    return std::nullopt;
}

}  // namespace meas

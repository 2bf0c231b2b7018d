/*
 * Builds the text parts of a measurement log and writes its lines to disk. headerColumns and
 * stampFields both follow the stamp style, so the header has as many stamp columns as a data line
 * has stamp fields. MeasurementLog needs open() to succeed before writeLine(), and adds the CR LF
 * itself; callers pass lines without it.
 */
#include "MeasurementLog.h"
#include <platform/WholeFile.h>
#include "ReadoutTable.h"
#include <platform/NumberText.h>

namespace meas {

QStringList headerColumns(const LogColumns& c, PhaseTag tag)
{
    QStringList out;
    if (c.stamp == StampStyle::DateTime)
        out << QStringLiteral("Date") << QStringLiteral("Time");
    else
        out << QStringLiteral("Time_serial");
    out << QStringLiteral("F (Hz)");
    // Phase by phase, and within a phase readout by readout: the order in which
    // MeasurementPass::run appends its fields. A change here must be made there as well, or values
    // land under the wrong names.
    for (int p = 0; p < PhaseCount; ++p) {
        if (!c.phases[size_t(p)])
            continue;
        for (int r = 0; r < ReadoutCount; ++r) {
            if (!c.readouts[size_t(r)])
                continue;
            QString name = headerName(readoutAt(r));
            if (tag == PhaseTag::Ph && readoutAt(r) != Readout::DcOffset)
                name.replace(QStringLiteral("[Phs"), QStringLiteral("[Ph"));
            out << name + phaseLetter(p) + QLatin1Char(']');
        }
    }
    // Same order as the line voltages of the pass: A to C, A to B, B to C.
    if (c.lineVoltages)
        out << QStringLiteral("Vac (V)") << QStringLiteral("Vab (V)") << QStringLiteral("Vbc (V)");
    return out;
}

QString headerLine(const QStringList& columns, QChar separator)
{
    // Built as a quote, the names with quote-separator-quote between them and
    // a closing quote unless the text already ends in one.
    QString text = QStringLiteral("\"");
    text += columns.join(QStringLiteral("\"") + separator + QStringLiteral("\""));
    // The size test is for an empty column list: the text is then the opening quote alone, which
    // must not be taken for the closing one. The result is a pair of quotes.
    if (!text.endsWith(QLatin1Char('"')) || text.size() == 1)
        text += QLatin1Char('"');
    return text;
}

QString creationLine(const QDateTime& created, const QString& comment)
{
    QString stamp = created.date().toString(QStringLiteral("yyyy-MM-dd"));
    if (created.time() != QTime(0, 0))
        stamp += QLatin1Char(' ') + created.time().toString(QStringLiteral("HH:mm:ss"));
    return QLatin1Char('#') + stamp + QStringLiteral("#,\"") + comment + QLatin1Char('"');
}

double dayCount(const QDateTime& t)
{
    // Noon on 1 January 1900 gives 2.5: two whole days after the epoch and half a day.
    static const QDate epoch(1899, 12, 30);
    const double days = double(epoch.daysTo(t.date()));
    return days + t.time().msecsSinceStartOfDay() / 86400000.0;
}

QStringList stampFields(const QDateTime& t, StampStyle stamp, QChar decimalChar)
{
    if (stamp == StampStyle::DateTime)
        return {t.date().toString(QStringLiteral("MM-dd-yyyy")), t.time().toString(QStringLiteral("HH:mm:ss"))};
    // Five decimals resolve 0.864 seconds, so stamps a second apart still differ.
    return {numtext::formatMask(dayCount(t), QStringLiteral("####0.00000"), decimalChar)};
}

// ------------------------------------------------------------------ file

MeasurementLog::~MeasurementLog() { close(); }

bool MeasurementLog::open(const QString& path, FileMode mode, const QStringList& firstLines, QString* error)
{
    // A log still open is closed first, even if opening the new one then fails.
    close();
    if (path.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("No file name is given.");
        return false;
    }
    if (mode == FileMode::Overwrite) {
        // The new start of the file replaces the old file in one step; a
        // file that cannot be written keeps what it held.
        QByteArray start;
        for (const QString& line : firstLines)
            start += (line + QStringLiteral("\r\n")).toUtf8();
        if (const auto why = WriteWholeFile(path, start)) {
            if (error)
                *error = *why;
            return false;
        }
    }
    // Both modes end up here and add their lines at the end of the file; in append mode firstLines
    // is not used.
    if (const auto why = m_file.open(path)) {
        if (error)
            *error = *why;
        return false;
    }
    return true;
}

bool MeasurementLog::writeLine(const QString& line, QString* error)
{
    if (!isOpen()) {
        if (error)
            *error = QStringLiteral("The log file is not open.");
        return false;
    }
    // A line goes in whole or not at all: a disk that fills part-way
    // leaves no half line.
    if (const auto why = m_file.append((line + QStringLiteral("\r\n")).toUtf8())) {
        if (error)
            *error = *why;
        return false;
    }
    return true;
}

void MeasurementLog::close() { m_file.close(); }

}  // namespace meas

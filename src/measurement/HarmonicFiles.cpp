/*
 * Writes and reads the harmonic data file and formats the harmonic log. Both writers share fill
 * and both readers share readFrom, so text in memory and a file on disk follow the same record
 * order. The reader takes fields by position, so fill and readFrom have to change together. The
 * log functions pair up in the same way, column names with line fields.
 */
#include "HarmonicFiles.h"
#include "MeasurementLog.h"
#include <platform/RecordFile.h>
#include <cmath>
#include <limits>

namespace meas {

bool titleIsCurrent(const QString& title) { return title.left(7) == QLatin1String("Current"); }

namespace {
void fill(RecordWriter& w, const HarmonicFileData& d)
{
    w.add(d.header.stamp);
    w.endRecord();
    w.add(d.header.title);
    w.endRecord();
    w.addGeneral(d.header.frequency);
    w.endRecord();
    // What was not measured is written as an empty field, never as 0.
    const auto value = [&w](std::optional<float> v) {
        // An unmeasured value still takes up its place, so the fields after it keep their
        // position.
        if (v)
            w.addGeneral(*v);
        else
            w.addEmpty();
    };
    value(d.voltThd);
    value(d.currThd);
    w.endRecord();
    for (size_t k = 0; k < size_t(HarmonicCount); ++k) {
        value(d.table.amplitudeMissing[k] ? std::nullopt : std::optional<float>(d.table.amplitude[k]));
        value(d.table.phaseMissing[k] ? std::nullopt : std::optional<float>(d.table.phase[k]));
        w.endRecord();
    }
}
}  // namespace

QString harmonicFileText(const HarmonicFileData& d)
{
    RecordWriter w;
    fill(w, d);
    return w.text();
}

bool writeHarmonicFile(const QString& path, const HarmonicFileData& d, QString* error)
{
    RecordWriter w;
    fill(w, d);
    return w.save(path, error);
}

namespace {
bool nextSingle(RecordReader& r, float& v)
{
    double d = 0;
    if (!r.nextNumber(d))
        return false;
    // Tested before the cast, because converting a double beyond the float range is undefined in
    // C++.
    if (std::abs(d) > double(std::numeric_limits<float>::max())) {
        // Reported as the reader reports a number too large.
        return false;
    }
    v = float(d);
    return true;
}

// A single, or none for an empty field (a value that was not measured).
bool nextStored(RecordReader& r, std::optional<float>& v)
{
    v.reset();
    std::optional<double> d;
    if (!r.nextNumberOrEmpty(d))
        return false;
    // True with v empty means the field was there but blank; false means it could not be read.
    if (!d)
        return true;
    if (std::abs(*d) > double(std::numeric_limits<float>::max()))
        return false;
    v = float(*d);
    return true;
}

HarmonicFileRead readFrom(RecordReader& r)
{
    HarmonicFileRead out;
    // Returns a copy of what out holds so far. The fallback serves when the reader itself reports
    // nothing, as with a number it accepted but that is too large for a float, such as 1E+39.
    auto failed = [&](const QString& fallback) {
        out.error = r.error().isEmpty() ? fallback : r.error();
        return out;
    };
    QString text;
    if (!r.next(text))
        return failed(QStringLiteral("Input past end of file"));
    out.stamp = text;
    if (!r.next(text))
        return failed(QStringLiteral("Input past end of file"));
    out.title = text;
    float v = 0;
    if (!nextSingle(r, v))
        return failed(QStringLiteral("Overflow"));
    out.frequency = v;
    std::optional<float> thd;
    if (!nextStored(r, thd))
        return failed(QStringLiteral("Overflow"));
    out.voltThd = thd;
    if (!nextStored(r, thd))
        return failed(QStringLiteral("Overflow"));
    out.currThd = thd;
    // Set once both THD fields are in; if the second fails, voltThd may hold a value while thdRead
    // stays false.
    out.thdRead = true;
    for (int k = 0; k < HarmonicCount; ++k) {
        std::optional<float> a, p;
        if (!nextStored(r, a))
            return failed(QStringLiteral("Overflow"));
        if (a)
            out.amplitude[size_t(k)] = *a;
        out.amplitudeMissing[size_t(k)] = !a;
        if (!nextStored(r, p))
            return failed(QStringLiteral("Overflow"));
        if (p)
            out.phase[size_t(k)] = *p;
        out.phaseMissing[size_t(k)] = !p;
        // Counts a line once both its fields are read: if the phase of order 3 fails, amplitude[3]
        // may be set but entries stays 3. Later orders then still have their missing flags at
        // false, so entries must bound any use of the arrays.
        out.entries = k + 1;
    }
    return out;
}
}  // namespace

HarmonicFileRead readHarmonicText(const QString& text)
{
    RecordReader r(text);
    return readFrom(r);
}

HarmonicFileRead readHarmonicFile(const QString& path)
{
    RecordReader r;
    if (!r.open(path)) {
        HarmonicFileRead out;
        out.error = r.error();
        return out;
    }
    return readFrom(r);
}

QString withExtension(const QString& path, const QString& extension)
{
    return path.contains(QLatin1Char('.')) ? path : path + extension;
}

QString scientificText(double v, QChar decimalChar)
{
    // QString::number writes "." whatever the locale, hence the replacement: 230 gives 2.30E+02,
    // or 2,30E+02 with a comma.
    QString s = QString::number(v, 'E', 2);
    if (decimalChar != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), decimalChar);
    return s;
}

QStringList harmonicLogColumns(const HarmonicLogFormat& f)
{
    QStringList c;
    if (f.stamp == StampStyle::DateTime)
        c << QStringLiteral("Date") << QStringLiteral("Time");
    else
        c << QStringLiteral("Time_serial");
    c << QStringLiteral("Phase") << QStringLiteral("DC");
    // The phase of DC needs a column too, headed "blank". With date and time there are 54 columns,
    // 105 with angles, and formatHarmonicLogLine must yield as many fields.
    if (f.phaseAngles)
        c << QStringLiteral("blank");
    for (int n = 1; n <= HighestHarmonic; ++n) {
        c << QString::number(n);
        if (f.phaseAngles)
            c << QStringLiteral("Phs") + QString::number(n);
    }
    return c;
}

QString formatHarmonicLogLine(const HarmonicTable& t, int phase, const QDateTime& now, const HarmonicLogFormat& f)
{
    QStringList fields = stampFields(now, f.stamp, f.decimalChar);
    fields << QString(QChar(65 + phase));
    for (size_t k = 0; k < size_t(HarmonicCount); ++k) {
        // A missing order adds an empty string, so the join still puts its separator and later
        // columns stay aligned.
        fields << (t.amplitudeMissing[k] ? QString() : scientificText(t.amplitude[k], f.decimalChar));
        if (f.phaseAngles)
            fields << (t.phaseMissing[k] ? QString() : scientificText(t.phase[k], f.decimalChar));
    }
    return fields.join(f.separator);
}

}  // namespace meas

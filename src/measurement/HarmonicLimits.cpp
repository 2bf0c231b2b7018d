/*
 * Holds the present harmonic limit set and converts limit sets to and from their text form. fill
 * writes the comment, the parameter and one record per order that has a limit; readFrom takes them
 * back in that sequence and checks the numbers before storing them. The readers fill the set the
 * caller passes and do not touch gHarmLimitFile.
 */
#include "HarmonicLimits.h"
#include <platform/RecordFile.h>
#include <cmath>
#include <limits>

namespace meas {

HarmonicLimitSet gHarmLimitSet;
QString gHarmLimitFile;

QStringList limitTypeNames()
{
    // The position in the list equals the stored number: index 3 is LimitType::PerWatt. A new kind
    // needs its place here, in the enum and in LimitTypeCount.
    return {QStringLiteral("None"), QStringLiteral("Absolute Value"), QStringLiteral("Percent of Fund."),
            QStringLiteral("mA or mV per Watt"), QStringLiteral("Percent of Fund * PF")};
}

std::optional<LimitType> limitTypeFromStored(int v)
{
    if (v < 0 || v >= LimitTypeCount)
        return std::nullopt;
    return static_cast<LimitType>(v);
}

namespace {
void fill(RecordWriter& w, const HarmonicLimitSet& s)
{
    w.add(s.comment);
    w.endRecord();
    w.add(static_cast<int>(s.parameter));
    w.endRecord();
    for (int n = 0; n < HarmonicCount; ++n) {
        // An order of type None gets no record, so its value is not kept: it reads back as None
        // and 0.
        if (s.types[size_t(n)] == LimitType::None)
            continue;
        w.add(n);
        w.add(toStored(s.types[size_t(n)]));
        w.add(s.values[size_t(n)]);
        w.endRecord();
    }
}
}  // namespace

QString limitFileText(const HarmonicLimitSet& s)
{
    RecordWriter w;
    fill(w, s);
    return w.text();
}

bool writeHarmonicLimitFile(const QString& path, const HarmonicLimitSet& s, QString* error)
{
    if (path.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("Bad file name or number");
        return false;
    }
    RecordWriter w;
    fill(w, s);
    return w.save(path, error);
}

namespace {
bool readFrom(RecordReader& r, HarmonicLimitSet& out, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Filled apart from out, which is assigned after the last record, so a failure half-way cannot
    // leave a mixed set.
    HarmonicLimitSet set;
    int parameter = 0;
    if (!r.next(set.comment) || !r.nextInt(parameter))
        return fail(r.error());
    if (parameter != 0 && parameter != 1)
        return fail(QStringLiteral("Line %1: the parameter must be 0 (voltage) or 1 (current).").arg(r.line()));
    set.parameter = static_cast<HarmParam>(parameter);
    while (!r.atEnd()) {
        int n = 0, type = 0;
        double value = 0;
        if (!r.nextInt(n) || !r.nextInt(type) || !r.nextNumber(value))
            return fail(r.error());
        // Negative numbers must be refused before the cast to size_t; high ones are clamped
        // further down, so 63 lands in slot 50.
        if (n < 0)
            return fail(QStringLiteral("Line %1: harmonic number %2 is below 0.").arg(r.line()).arg(n));
        const std::optional<LimitType> t = limitTypeFromStored(type);
        if (!t)
            return fail(QStringLiteral("Line %1: limit type %2 is not known.").arg(r.line()).arg(type));
        // isfinite is needed for NaN, which would get past the size test because an ordered
        // comparison with NaN is false.
        if (!std::isfinite(value) || std::fabs(value) > double(std::numeric_limits<float>::max()))
            return fail(QStringLiteral("Line %1: Overflow").arg(r.line()));
        n = std::min(n, HighestHarmonic);
        set.types[size_t(n)] = *t;
        set.values[size_t(n)] = float(value);
    }
    out = set;
    return true;
}
}  // namespace

bool readHarmonicLimitText(const QString& text, HarmonicLimitSet& out, QString* error)
{
    RecordReader r(text);
    return readFrom(r, out, error);
}

bool readHarmonicLimitFile(const QString& path, HarmonicLimitSet& out, QString* error)
{
    RecordReader r;
    if (!r.open(path)) {
        if (error)
            *error = r.error();
        return false;
    }
    return readFrom(r, out, error);
}

}  // namespace meas

/*
 * Computes the standard shapes into a buffer the caller owns and checks the texts of their
 * parameter fields. CheckedText and SpinText take their limits from ruleOf and their number from
 * FieldNumber; Compute works on the numbers in Params and does not check them again. Goto
 * overwrites one stretch and leaves the other points as they were, while the other shapes fill all
 * 1024 points.
 */
#include "StandardShapes.h"
#include <core/Numbers.h>
#include <platform/Clock.h>
#include <platform/NumberText.h>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <memory>

namespace shapes {

Uniform ClockSeededUniform()
{
    // One generator per shape, seeded once: seeding again for every point
    // from a clock that has not moved would repeat the same number.
    auto gen = std::make_shared<QRandomGenerator>(quint32(programClock().tickMs()) ^ quint32(QRandomGenerator::global()->generate()));
    // The lambda holds the shared pointer, so copies of the returned function draw on one
    // generator and continue one sequence instead of repeating each other.
    return [gen] { return gen->generateDouble(); };
}

namespace {

// sin(2 pi m j / 1024) with 2 pi taken as 8 arctan(1).
double cycleSine(int m, int j) { return std::sin(8.0 * m * j * std::atan(1.0) / 1024.0); }
double unitSine(int j) { return cycleSine(1, j); }

}  // namespace

void Compute(Shape shape, const Params& p, float* points, const Uniform& uniform)
{
    switch (shape) {
    case Shape::Sine: {
        const double level = p.sinePercent / 100.0;
        for (int j = 0; j < PointCount; ++j)
            points[j] = float(level * cycleSine(p.multiplier, j));
        break;
    }
    case Shape::Triangle:
        for (int j = 0; j <= 256; ++j)
            points[j] = float(4.0 * j / 1024.0);
        // Neighbouring ramps share points 256 and 768, where both formulas agree (1 and -1), so
        // the order of writing does not matter.
        for (int j = 256; j <= 768; ++j)
            points[j] = float(1.0 - 4.0 * (j - 256) / 1024.0);
        for (int j = 768; j < PointCount; ++j)
            points[j] = float(4.0 * (j - 768) / 1024.0 - 1.0);
        break;
    case Shape::TwelveStep: {
        // Five overlapping stretches per half period; later writes win.
        const int tenth = int(0.1 * 1024);
        const int offsets[5] = {0, int(0.1 * 1024), int(0.2 * 1024), int(0.3 * 1024), int(0.4 * 1024)};
        const float values[5] = {0.25f, 0.75f, 1.0f, 0.75f, 0.25f};
        for (int half = 0; half < 2; ++half) {
            const int start = half == 0 ? 0 : int(0.5 * 1024);
            const float sign = half == 0 ? 1.0f : -1.0f;
            // Each stretch covers 103 points and j runs outermost, so a shared point keeps the
            // value of the earlier stretch: point 102 first gets 0.75 (j = 0, s = 1), then 0.25 (j
            // = 102, s = 0). The highest point written is 512 + 409 + 102 = 1023.
            for (int j = 0; j <= tenth; ++j)
                for (int s = 0; s < 5; ++s)
                    points[start + offsets[s] + j] = sign * values[s];
        }
        break;
    }
    case Shape::NoisySine: {
        const double n = p.noisePercent / 100.0;
        for (int j = 0; j < PointCount; ++j) {
            const double s = unitSine(j);
            const double r = uniform();
            points[j] = float((2 * r - 1) * n + (1 - n) * s);
        }
        break;
    }
    case Shape::ClippedSine: {
        const double c = 1 - p.clipPercent / 100.0;
        for (int j = 0; j < PointCount; ++j)
            points[j] = float(std::clamp(unitSine(j), -c, c));
        break;
    }
    case Shape::Goto: {
        const float a = float(p.angleDegrees) * 1024.0f / 360.0f;
        const qint64 first = numtext::roundHalfEven(a);
        // Both ends are written: 90 degrees with a width of 6 gives a = 256 and int(17.07) = 17,
        // so points 256 to 273 are set.
        const qint64 last = numtext::roundHalfEven(double(int(1024.0 / 360.0 * p.widthDegrees)) + double(a));
        for (qint64 j = first; j <= last; ++j)
            points[j] = float(p.levelPercent * 0.01);
        break;
    }
    }
}

namespace {

struct Rule {
    int min;
    int max;
    int fallback;
};

Rule ruleOf(Field f, int width)
{
    switch (f) {
    case Field::Sine: return {20, 100, 100};
    case Field::Noise: return {1, 50, 1};
    case Field::Clipped: return {1, 50, 1};
    case Field::Level: return {-100, 100, 0};
    case Field::Width: return {1, 12, 6};
    case Field::Angle: return {0, 360 - std::clamp(width, 1, 12), 90};
    }
    return {0, 0, 0};
}

}  // namespace

std::optional<int> FieldNumber(const QString& text)
{
    float v = 0;
    if (text.trimmed().isEmpty() || !TryParseSingle(text, v))
        return std::nullopt;
    const qint64 n = numtext::roundHalfEven(v);
    // A number beyond this range counts as no number, so CheckedText gives the fallback and not a
    // bound: level "500" becomes "100", but "40000" becomes "0".
    if (n < -32768 || n > 32767)
        return std::nullopt;
    return int(n);
}

QString CheckedText(Field f, const QString& text, int width)
{
    const Rule r = ruleOf(f, width);
    const std::optional<int> v = FieldNumber(text);
    if (!v)
        return QString::number(r.fallback);
    switch (f) {
    case Field::Level:
    case Field::Width:
        // Always shown as the whole number in use.
        return QString::number(std::clamp(*v, r.min, r.max));
    case Field::Noise:
    case Field::Clipped:
        // The percentage is read as typed when the shape is made.
        if (*v < r.min)
            return QString::number(r.min);
        // The test sees the rounded number: "49.5" rounds to 50 and becomes "50", while "49.4"
        // rounds to 49 and stays as typed.
        if (*v > r.max - 1)
            return QString::number(r.max);
        return text;
    case Field::Sine:
    case Field::Angle:
        break;
    }
    if (*v < r.min)
        return QString::number(r.min);
    if (*v > r.max)
        return QString::number(r.max);
    return text;
}

QString SpinText(Field f, const QString& text, bool up, int width)
{
    const Rule r = ruleOf(f, width);
    // CheckedText goes first so that the step starts from a usable number: "abc" in the width
    // field gives 6, and one step up gives 7.
    const int v = FieldNumber(CheckedText(f, text, width)).value_or(r.fallback);
    return QString::number(std::clamp(v + (up ? 1 : -1), r.min, r.max));
}

}  // namespace shapes

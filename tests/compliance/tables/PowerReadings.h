#pragma once
// Readings as the power-verdict tables write them: NaN stands for a reading
// that did not come (the data column of a row cannot hold "none").
#include <QList>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

inline std::optional<double> ReadingOrNone(double v)
{
    return std::isnan(v) ? std::nullopt : std::optional<double>(v);
}

inline std::array<std::optional<double>, 3> ReadingsOrNone(const std::array<double, 3>& v)
{
    return {ReadingOrNone(v[0]), ReadingOrNone(v[1]), ReadingOrNone(v[2])};
}

inline std::array<std::optional<double>, 3> ReadingsOrNone(const QList<double>& v)
{
    return {ReadingOrNone(v.value(0)), ReadingOrNone(v.value(1)), ReadingOrNone(v.value(2))};
}

// A judged value back in a column's terms: NaN for none.
inline double ValueOrNan(std::optional<double> v) { return v ? *v : std::numeric_limits<double>::quiet_NaN(); }

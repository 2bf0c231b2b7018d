#pragma once
#include <QString>
#include <functional>
#include <optional>

// The standard waveform shapes that fill the 1024 points of the shared
// buffer (1.0 = peak), and the rules of their parameter fields.
namespace shapes {

constexpr int PointCount = 1024;

enum class Shape { Sine = 0, Triangle = 1, TwelveStep = 2, NoisySine = 3, ClippedSine = 4, Goto = 5 };

struct Params {
    int sinePercent = 100;   // 20..100
    int multiplier = 1;      // sine cycles per waveform: 1, 2, 4 ... 128
    float noisePercent = 1;  // 1..50
    float clipPercent = 1;   // 1..50
    int levelPercent = 0;    // -100..100
    int widthDegrees = 1;    // 1..12
    int angleDegrees = 90;   // 0..360 - width
};

// A uniform random number in [0, 1).
using Uniform = std::function<double()>;
// A generator seeded once from the clock.
Uniform ClockSeededUniform();

// Writes the shape into points (at least 1024 + 32 values: the Goto stretch
// does not wrap and may reach past the waveform; a start angle entered
// before a wider stretch may run up to point 1055). The noisy sine draws one random
// number per point from uniform.
void Compute(Shape shape, const Params& p, float* points, const Uniform& uniform);

// The parameter fields and their rules.
enum class Field { Sine, Noise, Clipped, Level, Width, Angle };

// The whole number a field's text holds (workstation's decimal separator,
// halves to even); nothing when the text is no number.
std::optional<int> FieldNumber(const QString& text);
// The text a field holds after its text was entered: a number outside the
// field's range gives the nearest bound (the angle's upper bound is
// 360 - width; noise and clipping take 50 from 49.5 on); the level and width
// are always rewritten as their whole number, the others keep a number in
// range as typed; a text that is no number gives the field's fallback.
QString CheckedText(Field f, const QString& text, int width);
// The text after one step of the field's spin buttons (up true: +1).
QString SpinText(Field f, const QString& text, bool up, int width);

}  // namespace shapes

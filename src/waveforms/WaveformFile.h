#pragma once
#include <QByteArray>
#include <QString>
#include <array>

// The waveform data file (".abw", also ".csv"): one user waveform of 1024
// normalised points (1.0 = peak), one point per line after a header line.
//
//   "D:/Waves/STEP.abw"," "
//   0,0
//   1,0.25
//   ...
//   1023,-0.25
//
// Lines end in CR LF. Values are written with "." as decimal point and at
// most seven significant digits (0.006135885, 1.5E-05).
namespace wavefile {

constexpr int LastIndex = 1023;      // index of the last point of a waveform
constexpr int PointCount = 1024;
constexpr int BufferSize = 4096;     // the shared point buffer
using Buffer = std::array<float, BufferSize>;

// The waveform name a file gives: the file name (after the last "/" or "\"),
// cut before its first ".", in upper case; the whole file name when it holds
// no "."; empty for an empty path. "D:/Waves/step.ver2.abw" gives "STEP".
QString NameFromPath(const QString& path);

// The file content for points[0..count-1], header naming headerPath.
QByteArray Format(const QString& headerPath, const float* points, int count);
// Writes the file whole or not at all; the error text, or empty on success.
QString Write(const QString& path, const float* points, int count = PointCount);

struct ReadResult {
    bool ok = false;
    QString error;       // why the file could not be used (ok false)
    int pairs = 0;       // index/value pairs applied
};

// Reading rules:
// - The first line is a header and is skipped, unless it is a plain pair of
//   numbers (a file without header starts with its first point).
// - Every further line holds one index and one value, separated by "," (or
//   by ";", in which case "," is the decimal separator of the value); fields
//   may be quoted, blanks around them are ignored, blank lines are skipped.
//   Numbers use "."; a quoted value may use "," instead.
// - The index is rounded to a whole number and names the point that gets the
//   value; 0 to 4095 are accepted, lines need not be in order, points the
//   file does not name keep their values.
// - Reading stops after the pair whose index is 1023 or more, or at the end.
// On any fault (unreadable field, index out of range, a line that is no
// pair, an empty file) nothing is applied and error says where.
ReadResult Parse(const QByteArray& content, Buffer& buffer);
ReadResult Read(const QString& path, Buffer& buffer);

}  // namespace wavefile

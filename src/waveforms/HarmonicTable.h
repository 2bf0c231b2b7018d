#pragma once
#include <QByteArray>
#include <QChar>
#include <QString>
#include <QVector>
#include <array>
#include <functional>

// The harmonic table: amplitude (per cent, 0 to 100) and phase (degrees,
// -360 to 360) of harmonics 1 to 50, kept as the cell texts of two grids of
// 25 rows: row r of the odd grid holds harmonic 2r + 1 (row 0 the
// fundamental), row r of the even grid harmonic 2r + 2. An empty cell counts
// as 0. Cell texts carry two decimals and the workstation's decimal
// separator.
namespace harmonics {

constexpr int Rows = 25;
constexpr int LastIndex = 1023;
constexpr int SampleCount = 1024;
constexpr double AmplitudeMax = 100;
constexpr double PhaseLimit = 360;

struct Cell {
    QString amplitude;
    QString phase;
    bool operator==(const Cell&) const = default;
};

struct Table {
    std::array<Cell, Rows> odd;
    std::array<Cell, Rows> even;
    bool operator==(const Table&) const = default;
};

// The text a grid cell shows for a value: two decimals with decimalChar.
QString CellText(double value, QChar decimalChar);
// The value of a cell text read with the workstation's separator; empty or
// unreadable text gives 0.
double CellValue(const QString& text);

// A new table: empty, or with a fundamental of 100 % while the source's
// waveform limits are in force (arbRestriction false).
Table NewTable(bool arbRestriction, QChar decimalChar);

// The fundamental rule: while the waveform limits are in force, a
// fundamental amplitude below 50 becomes "50" (two decimals). True when the
// cell changed.
bool EnforceFundamentalMinimum(Table& t, bool arbRestriction, QChar decimalChar);

struct Synthesis {
    QVector<float> preview;   // volts, centred: largest +peak, smallest -peak
    QVector<float> download;  // peak-to-peak span 2, mean where the sum puts it
};

// The 1024 samples of one period of the harmonic sum, normalised. yield runs
// once per table row (may be empty).
Synthesis Synthesize(const Table& t, float peakVolts, const std::function<void()>& yield = {});

// The harmonic table file (".hwv"): 25 lines ended by CR LF, each holding
// the four quoted cell texts of one row (odd amplitude, odd phase, even
// amplitude, even phase).
QByteArray Format(const Table& t);
QString Write(const QString& path, const Table& t);

struct ReadResult {
    bool ok = false;
    QString error;
};
// Reads a table file. Each field is a double-quoted text or, unquoted, the
// text up to the next comma; an empty field is an empty cell. Values written
// with either "." or "," as decimal separator are read and shown with
// decimalChar. Lines after the 25th are ignored. On any fault (fewer than 25
// lines, a line without four fields, a value that is no number or lies out
// of its range) the table is left as it was and error says where.
ReadResult Parse(const QByteArray& content, Table& t, QChar decimalChar);
ReadResult Read(const QString& path, Table& t, QChar decimalChar);

// The name a table file gives: file name cut before its first ".", upper case.
QString NameFromPath(const QString& path);

// The companion waveform file of a table file: the file's extension replaced
// by ".abw" (or ".abw" added when the file name has none).
QString CompanionWaveformPath(const QString& tablePath);

// The last-table file, kept between sessions in the per-user data folder.
QString LastTablePath();

}  // namespace harmonics

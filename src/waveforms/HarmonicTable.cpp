/*
 * Holds a table of harmonic amplitudes and phases as cell texts, turns it into one period of a
 * waveform, and moves it to and from a quoted, comma-separated file. Synthesize sums the sines and
 * scales the sum twice, once for display and once for download. Format and Parse agree on the
 * field order, so what Write stores Read can take back; Parse replaces the caller's table only
 * after the whole content has passed. Cells show the workstation's decimal sign, while files are
 * written with a point.
 */
#include "HarmonicTable.h"
#include <platform/WholeFile.h>
#include "WaveformFile.h"
#include <core/Numbers.h>
#include <platform/NumberText.h>
#include <platform/Paths.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <optional>

namespace harmonics {

QString CellText(double value, QChar decimalChar) { return numtext::formatMask(value, "0.00", decimalChar); }

double CellValue(const QString& text)
{
    if (text.trimmed().isEmpty())
        return 0;
    return ParseSingle(text);
}

// Row 0 of the odd half is the fundamental. It starts at 100 percent, or blank like all other
// cells under the restriction.
Table NewTable(bool arbRestriction, QChar decimalChar)
{
    Table t;
    if (!arbRestriction)
        t.odd[0].amplitude = CellText(100, decimalChar);
    return t;
}

// Returns true only when it changed the table, so a caller can tell that the cell needs redrawing.
// A blank amplitude counts as 0 and is raised to 50 as well.
bool EnforceFundamentalMinimum(Table& t, bool arbRestriction, QChar decimalChar)
{
    if (arbRestriction)
        return false;
    if (CellValue(t.odd[0].amplitude) >= 50)
        return false;
    t.odd[0].amplitude = CellText(50, decimalChar);
    return true;
}

namespace {

// Adds a * sin(h k step + phi) to every sample, each term in double
// precision and added to the single-precision sample.
void addHarmonic(QVector<float>& wave, int h, const Cell& c, double step)
{
    // Amplitudes are percentages: 50 becomes a factor of 0.5. Blank or zero leaves the samples
    // untouched and skips the sine loop.
    const double a = c.amplitude.trimmed().isEmpty() ? 0.0 : double(ParseSingle(c.amplitude)) / 100.0;
    if (a == 0)
        return;
    // One turn is added to a negative phase, so -90 is computed as 270 degrees.
    float p = c.phase.trimmed().isEmpty() ? 0.0f : ParseSingle(c.phase);
    if (p < 0)
        p = p + 360;
    const double phi = 2 * (4 * std::atan(1.0)) * double(p) / 360.0;
    for (int k = 0; k <= LastIndex; ++k)
        wave[k] = float(double(wave[k]) + a * std::sin(double(h) * k * step + phi));
}

}  // namespace

Synthesis Synthesize(const Table& t, float peakVolts, const std::function<void()>& yield)
{
    const double pi = 4 * std::atan(1.0);
    // The period is divided into LastIndex + 1 steps, so the point after the last sample would be
    // the first one again and the wave repeats without a doubled sample.
    const double step = 2 * pi / (LastIndex + 1);
    Synthesis s;
    QVector<float> sum(SampleCount, 0.0f);
    for (int r = 0; r < Rows; ++r) {
        // Called once before each table row, giving the caller a chance to do other work during
        // the sum.
        if (yield)
            yield();
        // Row 0 carries harmonics 1 and 2, row 3 carries 7 and 8. Each term is rounded into a
        // single-precision sample, so another order of adding could change the last digits.
        addHarmonic(sum, 2 * r + 1, t.odd[r], step);
        addHarmonic(sum, 2 * r + 2, t.even[r], step);
    }
    float mx = 0, mn = 0;
    for (float y : sum) {
        if (y > mx)
            mx = y;
        if (y < mn)
            mn = y;
    }
    s.preview = QVector<float>(SampleCount, 0.0f);
    s.download = QVector<float>(SampleCount, 0.0f);
    const double span = double(mx) - double(mn);
    // A table without any amplitude sums to a flat zero; both results then stay zero and the
    // division by span is avoided.
    if (span > 0) {
        for (int k = 0; k < SampleCount; ++k) {
            const double y = sum[k];
            // With extremes 1.5 and -0.5 the span is 2. The download keeps 1.5 and -0.5, a span of
            // 2 that is not centred; the preview is centred, and at a peak of 100 V runs from 100
            // to -100.
            s.download[k] = float(2 * y / span);
            s.preview[k] = float((span / 2 - double(mx) + y) * 2 * double(peakVolts) / span);
        }
    }
    return s;
}

QByteArray Format(const Table& t)
{
    QByteArray out;
    // A cell's number keeps "." whatever the workstation shows.
    auto q = [](const QString& s) { return '"' + numtext::inNotation(s, QLatin1Char('.')).toLocal8Bit() + '"'; };
    for (int r = 0; r < Rows; ++r)
        out += q(t.odd[r].amplitude) + ',' + q(t.odd[r].phase) + ',' + q(t.even[r].amplitude) + ','
            + q(t.even[r].phase) + "\r\n";
    return out;
}

QString Write(const QString& path, const Table& t)
{
    // A value here is the reason for failure; an empty result means the table was written.
    if (const auto why = WriteWholeFile(path, Format(t)))
        return QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), *why);
    return {};
}

namespace {

// Fields of one line: a double-quoted text, or unquoted the text up to the
// next comma; blanks before a field are skipped.
QStringList lineFields(const QString& line)
{
    QStringList out;
    int i = 0;
    const int n = int(line.size());
    while (true) {
        while (i < n && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        QString field;
        if (i < n && line[i] == '"') {
            const int close = int(line.indexOf('"', i + 1));
            // Without a closing quote the rest of the line becomes the field.
            if (close < 0) {
                field = line.mid(i + 1);
                i = n;
            } else {
                field = line.mid(i + 1, close - i - 1);
                i = close + 1;
                // Anything between the closing quote and the next comma is dropped.
                while (i < n && line[i] != ',')
                    ++i;
            }
        } else {
            // A decimal comma survives only inside quotes: an unquoted 1,5 becomes two fields, and
            // Parse then refuses the line for its field count.
            const int comma = int(line.indexOf(',', i));
            field = (comma < 0 ? line.mid(i) : line.mid(i, comma - i)).trimmed();
            i = comma < 0 ? n : comma;
        }
        out << field;
        // A comma at the very end does not stop the loop, so it yields one more, empty field.
        if (i >= n)
            break;
        ++i;  // past the comma
    }
    return out;
}

// The value of a cell text written with "." or "," as decimal separator.
std::optional<double> cellNumber(const QString& text)
{
    // Exponents and grouping are not accepted. A single comma is taken as the decimal sign, so
    // "1,000" reads as 1.
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    QString c = t;
    c.replace(',', '.');
    bool ok = false;
    const double v = QLocale::c().toDouble(c, &ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

}  // namespace

ReadResult Parse(const QByteArray& content, Table& t, QChar decimalChar)
{
    ReadResult r;
    QStringList lines = QString::fromLocal8Bit(content).split('\n');
    for (QString& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    // A final line end leaves one empty piece behind, which is no line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Too few lines is an error, while lines beyond the table's rows are ignored.
    if (lines.size() < Rows) {
        r.error = QStringLiteral("The harmonic table ends after line %1; a table has %2 lines.")
                      .arg(lines.size())
                      .arg(Rows);
        return r;
    }
    static const char* const names[4] = {"odd amplitude", "odd phase", "even amplitude", "even phase"};
    // Filled in place of t, so an error in a late line leaves the caller's table as it was.
    Table read;
    for (int row = 0; row < Rows; ++row) {
        const QStringList f = lineFields(lines[row]);
        const QString where = QStringLiteral("Line %1: ").arg(row + 1);
        if (f.size() != 4) {
            r.error = where + QStringLiteral("a table line holds four fields; this line holds %1.").arg(f.size());
            return r;
        }
        QString cells[4];
        for (int k = 0; k < 4; ++k) {
            // A blank field stays a blank cell instead of turning into "0.00".
            if (f[k].trimmed().isEmpty())
                continue;
            const std::optional<double> v = cellNumber(f[k]);
            const bool amplitude = k % 2 == 0;
            const double lo = amplitude ? 0 : -PhaseLimit;
            const double hi = amplitude ? AmplitudeMax : PhaseLimit;
            if (!v) {
                r.error = where + QStringLiteral("the %1 \"%2\" is not a number.").arg(names[k], f[k]);
                return r;
            }
            if (*v < lo || *v > hi) {
                r.error = where + QStringLiteral("the %1 %2 lies outside %3 to %4.")
                                      .arg(names[k], f[k])
                                      .arg(lo)
                                      .arg(hi);
                return r;
            }
            // The text is rebuilt from the number: "7,5" in the file becomes "7.50" where the
            // workstation uses a point.
            cells[k] = CellText(*v, decimalChar);
        }
        read.odd[row] = {cells[0], cells[1]};
        read.even[row] = {cells[2], cells[3]};
    }
    t = read;
    r.ok = true;
    return r;
}

ReadResult Read(const QString& path, Table& t, QChar decimalChar)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ReadResult r;
        r.error = QStringLiteral("Cannot open %1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
        return r;
    }
    ReadResult r = Parse(f.readAll(), t, decimalChar);
    // Parse knows only line numbers, so the path is put in front here; the open error above
    // already names it.
    if (!r.ok)
        r.error = QDir::toNativeSeparators(path) + QStringLiteral("\r\n") + r.error;
    return r;
}

QString NameFromPath(const QString& path) { return wavefile::NameFromPath(path); }

QString CompanionWaveformPath(const QString& tablePath)
{
    // The dot is looked for in the file name alone, so one in a folder name is left be:
    // "sets.v2/tone" becomes "sets.v2/tone.abw".
    const QString file = FileNameOf(tablePath);
    const QString folder = tablePath.left(tablePath.size() - file.size());
    const int dot = int(file.lastIndexOf('.'));
    return folder + (dot < 0 ? file : file.left(dot)) + QStringLiteral(".abw");
}

QString LastTablePath() { return paths::userDataFolder() + QStringLiteral("/lastsave.$$$"); }

}  // namespace harmonics

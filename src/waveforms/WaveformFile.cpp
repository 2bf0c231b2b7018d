/*
 * Writes waveform points as text lines of index and value, and reads such files back, including
 * ones with semicolons or decimal commas. Write puts the text from Format on disk; Read hands the
 * file's bytes to Parse, which splits each line with readPair and gathers the points before it
 * touches the buffer. A failed read therefore leaves the buffer unchanged. Write returns the fault
 * as text, empty on success, while Read reports through ok and error.
 */
#include "WaveformFile.h"
#include <platform/WholeFile.h>
#include <core/Numbers.h>
#include <platform/NumberText.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QLocale>
#include <QPair>
#include <QStringList>
#include <cmath>
#include <limits>
#include <optional>

namespace wavefile {

QString NameFromPath(const QString& path)
{
    const QString file = FileNameOf(path);
    const int dot = file.indexOf('.');
    // Cuts at the first dot, not the last: "a.b.abw" gives "A".
    return (dot < 0 ? file : file.left(dot)).toUpper();
}

QByteArray Format(const QString& headerPath, const float* points, int count)
{
    // A double quote in the path would end the quoted header field early.
    QString header = headerPath;
    header.replace('"', '\'');
    QByteArray out = '"' + header.toLocal8Bit() + "\",\" \"\r\n";
    out.reserve(out.size() + count * 16);
    for (int j = 0; j < count; ++j) {
        out += QByteArray::number(j);
        out += ',';
        out += numtext::generalText(points[j]).toLatin1();
        out += "\r\n";
    }
    return out;
}

QString Write(const QString& path, const float* points, int count)
{
    if (const auto why = WriteWholeFile(path, Format(path, points, count)))
        return QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), *why);
    return {};
}

namespace {

struct Field {
    QString text;
    bool quoted = false;
};

// Splits one line at sep outside double quotes; blanks around a field are
// dropped, the quotes of a quoted field taken off.
QList<Field> splitFields(const QString& line, QChar sep)
{
    QList<Field> fields;
    Field cur;
    bool inQuote = false;
    QString raw;
    auto finish = [&] {
        const QString t = raw.trimmed();
        // The length test keeps a lone quote, which both starts and ends with one, from being
        // taken as a quoted field.
        if (t.size() >= 2 && t.startsWith('"') && t.endsWith('"')) {
            cur.text = t.mid(1, t.size() - 2);
            cur.quoted = true;
        } else {
            cur.text = t;
            cur.quoted = false;
        }
        fields << cur;
        raw.clear();
    };
    for (QChar ch : line) {
        if (ch == '"')
            inQuote = !inQuote;
        if (ch == sep && !inQuote)
            finish();
        else
            raw += ch;
    }
    finish();
    return fields;
}

bool hasSeparatorOutsideQuotes(const QString& line, QChar sep)
{
    bool inQuote = false;
    for (QChar ch : line) {
        if (ch == '"')
            inQuote = !inQuote;
        else if (ch == sep && !inQuote)
            return true;
    }
    return false;
}

std::optional<double> number(QString text, bool commaDecimal)
{
    text = text.trimmed();
    if (commaDecimal) {
        // With the comma as decimal sign a point has no place in the number, so "1.234,5" is
        // refused rather than misread.
        if (text.contains('.'))
            return std::nullopt;
        text.replace(',', '.');
    }
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

struct Pair {
    std::optional<double> index;
    std::optional<double> value;
    int fieldCount = 0;
    bool quoted = false;  // a field was in quotes
};

Pair readPair(const QString& line)
{
    Pair p;
    // A semicolon outside quotes settles the separator and frees the comma for decimals. So 5;0,25
    // gives 0.25, as does 5,"0,25" with its quoted value, but 5,0,25 splits into three fields.
    const bool semicolons = hasSeparatorOutsideQuotes(line, ';');
    const QList<Field> f = splitFields(line, semicolons ? QChar(';') : QChar(','));
    p.fieldCount = int(f.size());
    for (const Field& x : f)
        p.quoted = p.quoted || x.quoted;
    if (f.size() != 2)
        return p;
    p.index = number(f[0].text, false);
    // A value written with "," as decimal separator: quoted, or in a line
    // whose fields are separated by ";".
    const bool comma = semicolons || (f[1].quoted && f[1].text.contains(',') && !f[1].text.contains('.'));
    p.value = number(f[1].text, comma);
    return p;
}

}  // namespace

ReadResult Parse(const QByteArray& content, Buffer& buffer)
{
    ReadResult r;
    QStringList lines = QString::fromLocal8Bit(content).split('\n');
    for (QString& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty()) {
        r.error = QStringLiteral("The file is empty.");
        return r;
    }

    // The header is skipped unless the first line is already a point.
    int first = 1;
    {
        const Pair p = readPair(lines.first());
        // A header written by Format is quoted and so fails this test. A quoted first line is
        // skipped even when it holds two numbers.
        if (p.fieldCount == 2 && !p.quoted && p.index && p.value)
            first = 0;
    }

    // Points wait here until reading has ended without a fault. They are applied in file order, so
    // a later line wins over an earlier one with the same index, and points the file does not name
    // keep their old values.
    QList<QPair<int, float>> writes;
    for (int n = first; n < lines.size(); ++n) {
        const QString& line = lines[n];
        if (line.trimmed().isEmpty())
            continue;
        const QString where = QStringLiteral("Line %1: ").arg(n + 1);
        const Pair p = readPair(line);
        if (p.fieldCount != 2) {
            r.error = where + QStringLiteral("a point line holds an index and a value; this line holds %1 fields.")
                                  .arg(p.fieldCount);
            return r;
        }
        if (!p.index) {
            r.error = where + QStringLiteral("the index is not a number.");
            return r;
        }
        const qint64 index = numtext::roundHalfEven(*p.index);
        if (index < 0 || index >= BufferSize) {
            r.error = where + QStringLiteral("the index %1 lies outside 0 to %2.").arg(index).arg(BufferSize - 1);
            return r;
        }
        // The limit is tested before the cast to float below, since converting a double beyond the
        // float range has no defined result.
        if (!p.value || std::fabs(*p.value) > double(std::numeric_limits<float>::max())) {
            r.error = where + QStringLiteral("the value is not a number.");
            return r;
        }
        writes.append({int(index), float(*p.value)});
        // The last index ends the data: lines after it are not examined, so a fault there is not
        // reported.
        if (index >= LastIndex)
            break;
    }
    for (const auto& w : writes)
        buffer[size_t(w.first)] = w.second;
    r.ok = true;
    // Counts the point lines taken, so a repeated index counts each time.
    r.pairs = int(writes.size());
    return r;
}

ReadResult Read(const QString& path, Buffer& buffer)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ReadResult r;
        r.error = QStringLiteral("Cannot open %1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
        return r;
    }
    ReadResult r = Parse(f.readAll(), buffer);
    if (!r.ok)
        r.error = QDir::toNativeSeparators(path) + QStringLiteral("\r\n") + r.error;
    return r;
}

}  // namespace wavefile

/*
 * Writes and reads text records of comma-separated fields, one record to a line. The writer
 * gathers the text in memory, each add putting its separator first, and save hands it over in one
 * piece. The reader holds the whole text and moves a single position forward through it. Its typed
 * reads get their field from take, which removes quotes, steps over the separator and notes line
 * and field number for messages; only a blank line among the last ones is handled by
 * nextNumberOrEmpty itself. A field that fails to convert is already consumed, so the next read
 * goes on behind it.
 */
#include "RecordFile.h"
#include "NumberText.h"
#include "WholeFile.h"
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <climits>
#include <cmath>

// ---------------------------------------------------------------- writer

void RecordWriter::separate()
{
    // The comma goes before a field, not after it, so a record has none at its end: adding 1 and
    // then the text a gives 1,"a".
    if (m_inRecord)
        m_text += QLatin1Char(',');
    m_inRecord = true;
}

void RecordWriter::add(const QString& text)
{
    separate();
    QString t = text;
    // Doubled quotes are what take turns back into one: a"b is stored as "a""b". Commas and line
    // breaks need no such care inside the quotes.
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    m_text += QLatin1Char('"') + t + QLatin1Char('"');
}

void RecordWriter::add(double value)
{
    separate();
    // The point is fixed because parseNumber accepts no other decimal sign, and a decimal comma
    // would split the field in two.
    m_text += numtext::shortestDoubleText(value, QLatin1Char('.'));
}

void RecordWriter::add(float value)
{
    separate();
    m_text += numtext::shortestText(value, QLatin1Char('.'));
}

void RecordWriter::addGeneral(float value)
{
    separate();
    m_text += numtext::generalText(value);
}

void RecordWriter::add(int value)
{
    separate();
    m_text += QString::number(value);
}

void RecordWriter::add(qint64 value)
{
    separate();
    m_text += QString::number(value);
}

void RecordWriter::add(bool value)
{
    separate();
    m_text += value ? QStringLiteral("#TRUE#") : QStringLiteral("#FALSE#");
}

void RecordWriter::add(const QDateTime& value)
{
    separate();
    QString s = value.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QTime t = value.time();
    // Midnight is written as the date alone, and fractions of a second are dropped.
    if (t.hour() != 0 || t.minute() != 0 || t.second() != 0)
        s += QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
    m_text += QLatin1Char('#') + s + QLatin1Char('#');
}

// Leaves nothing between the separators. A record made of one such field is a bare line end, which
// nextNumberOrEmpty reads back as no value.
void RecordWriter::addEmpty() { separate(); }

void RecordWriter::endRecord()
{
    m_text += QStringLiteral("\r\n");
    m_inRecord = false;
}

bool RecordWriter::save(const QString& path, QString* error)
{
    // Closes a record still open, so the last line ends in CR LF too. The text is kept after
    // saving, so later records are added to it.
    if (m_inRecord)
        endRecord();
    if (const auto why = WriteWholeFile(path, m_text.toUtf8())) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, *why);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- reader

RecordReader::RecordReader(const QString& text) : m_text(text) {}

bool RecordReader::open(const QString& path)
{
    *this = RecordReader();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Cannot open %1: %2").arg(path, f.errorString());
        return false;
    }
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        m_error = QStringLiteral("Cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    // Removed before decoding, since the Latin-1 fallback below would turn the mark into three
    // stray characters at the start of the first field.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Stateless makes a sequence cut off at the end of the bytes count as an error, as there is no
    // later call to complete it.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    m_text = dec.decode(bytes);
    // One invalid byte switches the whole file to Latin-1, where each byte is a character and
    // decoding cannot fail: a lone 0xE9 becomes é.
    if (dec.hasError())
        m_text = QString::fromLatin1(bytes);
    return true;
}

static bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
static bool isLineEnd(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

// Looks ahead without moving, and trailing blank lines count as the end. After the comma of "5,"
// it is already true, although take still delivers one empty field.
bool RecordReader::atEnd() const
{
    for (qsizetype i = m_pos; i < m_text.size(); ++i)
        if (!isBlank(m_text[i]) && !isLineEnd(m_text[i]))
            return false;
    return true;
}

bool RecordReader::fail(const QString& what, const QString& detail)
{
    // Line and field are those noted by take when the field began, not the current position, which
    // may already be on the next line.
    m_error = QStringLiteral("%1 at line %2, field %3").arg(what).arg(m_fieldLine).arg(m_fieldNo);
    if (!detail.isEmpty())
        m_error += QStringLiteral(": ") + detail;
    return false;
}

bool RecordReader::take(QString& field, bool& quoted)
{
    field.clear();
    quoted = false;
    m_lastField.clear();
    // A comma ends no record: after one, even at the end of the text, an
    // (empty) field follows.
    if (m_afterComma && atEnd()) {
        // Cleared so that this empty field is delivered once; the next call reports the end of the
        // text.
        m_afterComma = false;
        m_fieldLine = m_line;
        m_fieldNo = m_nextField;
        m_pos = m_text.size();
        return true;
    }
    if (atEnd()) {
        m_fieldLine = m_line;
        m_fieldNo = m_nextField;
        m_pos = m_text.size();
        return fail(QStringLiteral("Input past end of file"));
    }
    const qsizetype n = m_text.size();
    while (m_pos < n && isBlank(m_text[m_pos]))
        ++m_pos;
    m_fieldLine = m_line;
    m_fieldNo = m_nextField;

    if (m_pos < n && m_text[m_pos] == QLatin1Char('"')) {
        quoted = true;
        ++m_pos;
        // Each pass takes the text up to the next quote. For "a""b" the first adds a and one
        // quote, the second adds b and ends at the closing quote.
        for (;;) {
            const qsizetype q = m_text.indexOf(QLatin1Char('"'), m_pos);
            if (q < 0) {
                m_pos = n;
                return fail(QStringLiteral("Input past end of file"),
                            QStringLiteral("the closing quote is missing"));
            }
            const QString part = m_text.mid(m_pos, q - m_pos);
            // Line breaks inside quotes belong to the field, so they are counted here to keep
            // later messages right. Counting LF alone takes CR LF as one line.
            m_line += int(part.count(QLatin1Char('\n')));
            field += part;
            m_pos = q + 1;
            if (m_pos < n && m_text[m_pos] == QLatin1Char('"')) {  // "" stands for one quote
                field += QLatin1Char('"');
                ++m_pos;
                continue;
            }
            break;
        }
        // Anything between the closing quote and the separator is ignored.
        while (m_pos < n && m_text[m_pos] != QLatin1Char(',') && !isLineEnd(m_text[m_pos]))
            ++m_pos;
    } else {
        const qsizetype start = m_pos;
        while (m_pos < n && m_text[m_pos] != QLatin1Char(',') && !isLineEnd(m_text[m_pos]))
            ++m_pos;
        field = m_text.mid(start, m_pos - start).trimmed();
    }

    m_lastField = quoted ? field : field.trimmed();

    // The separator: a comma, or a line end (CR LF, LF or CR); the end of
    // the text ends the field as well.
    m_afterComma = false;
    if (m_pos >= n) {
        ++m_nextField;
    } else {
        if (m_text[m_pos] == QLatin1Char(',')) {
            ++m_pos;
            ++m_nextField;
            m_afterComma = true;
        } else {
            // CR LF is stepped over as one line end; otherwise the LF would be read as an extra
            // empty record and the line count would run ahead.
            if (m_text[m_pos] == QLatin1Char('\r') && m_pos + 1 < n
                && m_text[m_pos + 1] == QLatin1Char('\n'))
                ++m_pos;
            ++m_pos;
            ++m_line;
            m_nextField = 1;
        }
    }
    return true;
}

bool RecordReader::next(QString& field)
{
    bool quoted = false;
    return take(field, quoted);
}

// A number in the file's spelling: sign, digits with "." as decimal point,
// exponent with E or D. 0 when read, 1 when no number, 2 when too large.
static int parseNumber(const QString& text, double& value)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([EeDd][+-]?[0-9]+)?$"));
    value = 0;
    if (!number.match(text).hasMatch())
        return 1;
    QString c = text;
    c.replace(QLatin1Char('D'), QLatin1Char('E'));
    c.replace(QLatin1Char('d'), QLatin1Char('E'));
    // The syntax is checked above, so a refusal here is only about range:
    // too small reads as 0 (or a subnormal), too large is an overflow.
    const double v = c.toDouble();  // always "." as decimal point
    // 1E400 comes back as infinity and is refused here, with value left at 0.
    if (!std::isfinite(v))
        return 2;
    value = v;
    return 0;
}

// A field as a message shows it: its text in quotes (a long one cut short),
// or nothing when it holds characters that are no text (a binary file read
// as a record file), whose bytes would only garble the message.
static std::optional<QString> shownField(const QString& f)
{
    constexpr qsizetype Longest = 40;
    for (const QChar c : f) {
        const char16_t u = c.unicode();
        // 0x7f to 0x9f are control characters, which the Latin-1 fallback in open can produce. A
        // line break within a quoted field also leads to nothing being shown.
        if ((u < 0x20 && u != '\t') || (u >= 0x7f && u < 0xa0) || u == 0xfffd || c.isNonCharacter())
            return std::nullopt;
    }
    return QLatin1Char('"') + (f.size() > Longest ? f.left(Longest) + QStringLiteral("...") : f) + QLatin1Char('"');
}

// An empty field is a type mismatch here, unlike in nextNumberOrEmpty. On failure value is 0.
bool RecordReader::nextNumber(double& value)
{
    value = 0;
    QString f;
    bool quoted = false;
    if (!take(f, quoted))
        return false;
    // take trims only unquoted fields, so blanks inside the quotes are cut here and " 12 " reads
    // as 12.
    if (quoted)
        f = f.trimmed();
    switch (parseNumber(f, value)) {
    case 1: {
        const auto shown = shownField(f);
        return fail(QStringLiteral("Type mismatch"), shown ? QStringLiteral("%1 is not a number").arg(*shown)
                                                           : QStringLiteral("the field holds no text, so no number"));
    }
    case 2:
        // Text that passed the number pattern has only digits, signs, a point and an exponent
        // letter, so shownField has something to return.
        return fail(QStringLiteral("Overflow"), QStringLiteral("%1 is too large").arg(shownField(f).value_or(QString())));
    default:
        return true;
    }
}

bool RecordReader::nextNumberOrEmpty(std::optional<double>& value)
{
    value.reset();
    // An empty line is an empty field, also where only empty lines are
    // left: a record of one value that was not measured, at the end.
    if (!m_afterComma && atEnd() && m_pos < m_text.size()) {
        const qsizetype n = m_text.size();
        while (m_pos < n && isBlank(m_text[m_pos]))
            ++m_pos;
        // Blanks without a line end are no record, so they fall through to take, which reports the
        // end. With 5 and two line ends, the first call gives 5, the second no value, and the
        // third fails.
        if (m_pos < n) {
            m_fieldLine = m_line;
            m_fieldNo = m_nextField;
            m_lastField.clear();
            if (m_text[m_pos] == QLatin1Char('\r') && m_pos + 1 < n && m_text[m_pos + 1] == QLatin1Char('\n'))
                ++m_pos;
            ++m_pos;
            ++m_line;
            m_nextField = 1;
            return true;
        }
    }
    QString f;
    bool quoted = false;
    if (!take(f, quoted))
        return false;
    // Only an unquoted field can be empty in this sense; a pair of quotes with nothing between
    // them goes on to parseNumber and is a type mismatch.
    if (!quoted && f.isEmpty())
        return true;
    if (quoted)
        f = f.trimmed();
    double v = 0;
    switch (parseNumber(f, v)) {
    case 1: return fail(QStringLiteral("Type mismatch"), QStringLiteral("\"%1\" is not a number").arg(f));
    case 2: return fail(QStringLiteral("Overflow"), QStringLiteral("\"%1\" is too large").arg(f));
    default: value = v; return true;
    }
}

bool RecordReader::nextInt(int& value)
{
    value = 0;
    double v = 0;
    if (!nextNumber(v))
        return false;
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(v);  // halves to even
    // Checked as double, because converting a value outside the range to int is undefined.
    // Rounding comes first: 2147483647.4 still fits, 2147483647.5 does not.
    if (r < double(INT_MIN) || r > double(INT_MAX))
        return fail(QStringLiteral("Overflow"),
                    QStringLiteral("%1 is outside the range of whole numbers")
                        .arg(numtext::shortestDoubleText(v, QLatin1Char('.'))));
    value = int(r);
    return true;
}

bool RecordReader::nextBool(bool& value)
{
    value = false;
    QString f;
    bool quoted = false;
    if (!take(f, quoted))
        return false;
    // The two words count only without quotes; a quoted "#TRUE#" is tried as a number and fails.
    if (!quoted) {
        if (f.compare(QStringLiteral("#TRUE#"), Qt::CaseInsensitive) == 0) {
            value = true;
            return true;
        }
        if (f.compare(QStringLiteral("#FALSE#"), Qt::CaseInsensitive) == 0)
            return true;
    }
    double v = 0;
    const int r = parseNumber(f.trimmed(), v);
    if (r == 1) {
        const auto shown = shownField(f);
        return fail(QStringLiteral("Type mismatch"),
                    shown ? QStringLiteral("%1 is neither #TRUE#, #FALSE# nor a number").arg(*shown)
                          : QStringLiteral("the field holds no text, so neither #TRUE#, #FALSE# nor a number"));
    }
    // A number too large for a double is certainly not 0, so it counts as true instead of failing.
    // One too small, such as 1E-400, reads as 0 and gives false.
    value = r == 2 || v != 0;
    return true;
}

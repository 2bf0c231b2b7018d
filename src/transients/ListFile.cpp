/*
 * Writes the transient list settings as text lines and reads them back with a check of each line.
 * Saving builds the whole text in ListFileText and hands it to WriteWholeFile; loading decodes the
 * bytes and passes them to ParseListFileText, which walks the lines through the Lines reader. The
 * reader holds the current record, the position in it and the first error, so fields must be
 * fetched in file order after expectLine. Parsing fills a local copy and hands it over at the end.
 * Writer and parser have to change together, since the line numbers and field counts are fixed in
 * both.
 */
#include "ListFile.h"
#include <platform/WholeFile.h>
#include <core/LineEnds.h>
#include <platform/NumberText.h>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>

namespace lists {

namespace {

// A number as the write convention gives it: "." as decimal point, the
// exponent form for magnitudes below 1E-04 (1E-05) and from 1E+15 on.
QString numberField(double v)
{
    // Zero is kept out of the exponent form, though it too is below the limit. 0.00005 comes out
    // as 5E-05.
    if (v != 0 && std::fabs(v) < 1e-4)
        return QString::number(v, 'E', QLocale::FloatingPointShortest);
    return numtext::shortestDoubleText(v, QLatin1Char('.'));
}

QString textField(QString t)
{
    // A record is one line: a line break inside a text becomes a blank.
    t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Doubled before the outer quotes are added, so that those stay single: 5"x becomes "5""x",
    // which splitFields turns back into 5"x.
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QString pointField(const ListPoint& p)
{
    switch (p.kind) {
    case ListPoint::Kind::Number:
        return numberField(p.number);
    case ListPoint::Kind::Text:
        return textField(p.text);
    default:
        return QString();
    }
}

QString option(bool on) { return on ? QStringLiteral("-1") : QStringLiteral("0"); }

// One field of a record: its text and whether it was quoted.
struct Field {
    QString text;
    bool quoted = false;
};

// Splits a record at the commas outside double quotes; "" inside quotes is
// one quote. False when a quote is not closed.
bool splitFields(const QString& line, QList<Field>& out)
{
    out.clear();
    qsizetype i = 0;
    const qsizetype n = line.size();
    // Each pass reads one field and then steps over its comma, so a comma at the end of the line
    // still yields a last empty field: "1,," gives three. An empty line gives one empty field, not
    // none.
    for (;;) {
        Field f;
        // Blanks are skipped first, so a quote that follows a comma and a blank still opens a
        // quoted field.
        while (i < n && (line.at(i) == QLatin1Char(' ') || line.at(i) == QLatin1Char('\t')))
            ++i;
        if (i < n && line.at(i) == QLatin1Char('"')) {
            f.quoted = true;
            ++i;
            for (;;) {
                if (i >= n)
                    return false;
                if (line.at(i) == QLatin1Char('"')) {
                    // Two quotes in a row stand for one and the field goes on; a single one closes
                    // it. "a""b" is read as a"b.
                    if (i + 1 < n && line.at(i + 1) == QLatin1Char('"')) {
                        f.text += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                f.text += line.at(i++);
            }
            while (i < n && line.at(i) != QLatin1Char(','))
                ++i;  // anything between the closing quote and the comma is ignored
        } else {
            const qsizetype start = i;
            while (i < n && line.at(i) != QLatin1Char(','))
                ++i;
            // Bare fields lose the blanks around them; a quoted text keeps those inside its
            // quotes.
            f.text = line.mid(start, i - start).trimmed();
        }
        out << f;
        if (i >= n)
            return true;
        ++i;  // the comma
    }
}

// Accepts forms such as "5.", ".5" and "1D5", the D being read as E, so the last is 100000. The
// pattern keeps out words like "inf" that a general conversion might take, and a value too large
// for a double, such as 1E999, is refused after conversion. v may be changed even when the result
// is false.
bool isNumber(const QString& t, double& v)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([EeDd][+-]?[0-9]+)?$"));
    if (!number.match(t).hasMatch())
        return false;
    QString c = t;
    c.replace(QLatin1Char('D'), QLatin1Char('E')).replace(QLatin1Char('d'), QLatin1Char('E'));
    bool ok = false;
    v = c.toDouble(&ok);
    return ok && std::isfinite(v);
}

// A point: a number in the file's spelling, else a text; nothing for an
// empty field.
ListPoint pointFromField(const Field& f)
{
    double v = 0;
    if (f.text.isEmpty())
        return {};
    // Quotes play no part in the choice: a quoted "12" becomes a number just as a bare 12 does. A
    // spelling that isNumber refuses is kept as text instead of being an error.
    if (isNumber(f.text.trimmed(), v))
        return ListPoint::num(v);
    return ListPoint::txt(f.text);
}

// The records of lines 2 onwards, each checked for the number of fields its
// line must have.
class Lines {
public:
    explicit Lines(const QString& text)
    {
        // CR LF stands first in the pattern so that it counts as one line end, not two. The split
        // gives at least one element even for an empty text, which lets expectLine look at the
        // last one.
        m_lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    }

    QString error;
    QString lastText;  // the text of the last number read

    // Starts record `fileLine`, which must have `fields` fields.
    bool expectLine(int fileLine, int fields)
    {
        m_fileLine = fileLine;
        m_next = 0;
        const int index = fileLine - 2;
        // The text after the last line end is no line.
        if (index >= m_lines.size() - (m_lines.last().isEmpty() ? 1 : 0))
            return fail(QStringLiteral("the file ends before line %1").arg(fileLine));
        if (!splitFields(m_lines.at(index), m_fields))
            return fail(QStringLiteral("a quote on line %1 is not closed").arg(fileLine));
        // The count must match exactly, so the field calls that follow find the fields they ask
        // for.
        if (m_fields.size() != fields)
            return fail(QStringLiteral("line %1 holds %2 fields instead of %3").arg(fileLine).arg(m_fields.size()).arg(fields));
        return true;
    }
    Field field() { return m_fields.value(m_next++); }
    bool number(double& v)
    {
        const Field f = field();
        lastText = f.text.trimmed();
        // field() has already moved m_next on, so it now holds the field's position counted from
        // 1, as the message needs it.
        if (!isNumber(f.text.trimmed(), v))
            return fail(QStringLiteral("field %1 of line %2 is no number").arg(m_next).arg(m_fileLine));
        return true;
    }
    bool whole(int& v, int lo, int hi, const QString& what)
    {
        double d = 0;
        if (!number(d))
            return false;
        // The range is tested on the rounded value, before the conversion to int, so a huge number
        // cannot overflow it. With an upper limit of 100, 100.4 is taken as 100, while 100.6
        // rounds to 101 and is refused; the message shows the number as read.
        const double r = std::nearbyint(d);
        if (r < lo || r > hi)
            return fail(QStringLiteral("%1 on line %2 is %3, outside %4 to %5")
                            .arg(what)
                            .arg(m_fileLine)
                            .arg(numberField(d))
                            .arg(lo)
                            .arg(hi));
        v = int(r);
        return true;
    }

private:
    // Keeps the first reason and drops later ones. It returns false so that a check can report and
    // fail in one statement.
    bool fail(const QString& why)
    {
        if (error.isEmpty())
            error = why;
        return false;
    }

    QStringList m_lines;
    QList<Field> m_fields;
    int m_fileLine = 0;
    int m_next = 0;
};
}  // namespace

QString ListFileText(const ListFileContents& c)
{
    QString comment = c.comment;
    // The comment is written unquoted and read back up to the first line end, so a break inside it
    // would shift the lines that follow.
    comment.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString t = comment + CrLf;
    QStringList opts{QString::number(c.listCount)};
    for (int v : c.select)
        opts << QString::number(v);
    opts << option(c.phaseOption[0]) << option(c.phaseOption[1]);
    t += opts.join(QLatin1Char(',')) + CrLf;
    t += numtext::shortestText(c.phaseAngle, QLatin1Char('.')) + CrLf;
    t += QString::number(c.triggerIndex) + CrLf;
    t += option(c.autoStep) + CrLf;
    t += option(c.onceStep) + CrLf;
    QStringList counts;
    for (int l = 1; l <= ListCount; ++l)
        counts << QString::number(c.lists.count(l));
    t += counts.join(QLatin1Char(',')) + CrLf;
    // Writes a line for each possible row whatever the counts say, because the parser expects the
    // full number of lines.
    for (int r = 1; r <= MaxPoints; ++r) {
        QStringList f;
        for (int l = 1; l <= ListCount; ++l)
            f << pointField(c.lists.at(l, r));
        t += f.join(QLatin1Char(',')) + CrLf;
    }
    return t;
}

QString SaveListFile(const QString& path, const ListFileContents& c)
{
    const QByteArray bytes = ListFileText(c).toUtf8();
    const auto why = WriteWholeFile(path, bytes);
    if (!why)
        return QString();
    return QStringLiteral("The list file %1 could not be written: %2.").arg(QFileInfo(path).fileName(), *why) +
           CrLf + QStringLiteral("A file of that name that existed before is unchanged.");
}

QString ParseListFileText(const QString& text, ListFileContents& out)
{
    // Results gather in a local copy, so an early return with an error leaves the caller's
    // contents untouched.
    ListFileContents c;
    qsizetype eol = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (eol < 0)
        return QStringLiteral("the file ends after its first line");
    c.comment = text.left(eol);
    qsizetype rest = eol + 1;
    if (text.at(eol) == QLatin1Char('\r') && rest < text.size() && text.at(rest) == QLatin1Char('\n'))
        ++rest;
    Lines in(text.mid(rest));

    int v = 0;
    double d = 0;
    if (!in.expectLine(2, 7) || !in.whole(c.listCount, MinFileListCount, MaxFileListCount, QStringLiteral("the list count")))
        return in.error;
    for (int i = 0; i < 4; ++i) {
        // The selections accept 0 to 2 and are stored as the number read, unlike the options
        // below, which are reduced to yes or no.
        if (!in.whole(v, 0, 2, QStringLiteral("a list selection")))
            return in.error;
        c.select[size_t(i)] = v;
    }
    for (int i = 0; i < 2; ++i) {
        if (!in.whole(v, -32768, 32767, QStringLiteral("a phase option")))
            return in.error;
        // Any value other than zero counts as chosen, so 1 is read like the -1 that the writer
        // puts out.
        c.phaseOption[size_t(i)] = v != 0;
    }
    if (!in.expectLine(3, 1) || !in.number(d))
        return in.error;
    c.phaseAngle = float(d);
    // Has to be taken right after the angle is read, since the next number overwrites lastText.
    c.phaseAngleText = in.lastText;
    if (!in.expectLine(4, 1) || !in.whole(c.triggerIndex, -32768, 32767, QStringLiteral("the trigger source")))
        return in.error;
    if (!in.expectLine(5, 1) || !in.whole(v, -32768, 32767, QStringLiteral("the Auto option")))
        return in.error;
    c.autoStep = v != 0;
    if (!in.expectLine(6, 1) || !in.whole(v, -32768, 32767, QStringLiteral("the Once option")))
        return in.error;
    c.onceStep = v != 0;

    if (!in.expectLine(7, ListCount))
        return in.error;
    for (int l = 1; l <= ListCount; ++l) {
        if (!in.whole(v, 0, MaxPoints,
                      QStringLiteral("the point count of the \"%1\" list").arg(QString::fromLatin1(Info(l).header))))
            return in.error;
        c.lists.setCount(l, v);
    }
    for (int r = 1; r <= MaxPoints; ++r) {
        if (!in.expectLine(7 + r, ListCount))
            return in.error;
        for (int l = 1; l <= ListCount; ++l)
            c.lists.at(l, r) = pointFromField(in.field());
    }
    // Reached only when each check has passed; this is the one place where out changes.
    out = c;
    return QString();
}

QString LoadListFile(const QString& path, ListFileContents& out)
{
    const QString name = QFileInfo(path).fileName();
    QFile f(path);
    QString why;
    QString text;
    if (!f.open(QIODevice::ReadOnly)) {
        why = f.errorString();
    } else {
        QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError)
            why = f.errorString();
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = dec.decode(bytes);
        // Bytes that are not valid UTF-8 are read again as Latin-1, in which each byte is a
        // character. An é stored as the single byte E9 before a comma fails as UTF-8 and comes out
        // right this way.
        if (dec.hasError())
            text = QString::fromLatin1(bytes);
    }
    // The text is parsed only if opening and reading went well, so a file read in part is reported
    // with its read error and not with a missing line.
    if (why.isEmpty())
        why = ParseListFileText(text, out);
    if (why.isEmpty())
        return QString();
    return QStringLiteral("The list file %1 cannot be read: %2.").arg(name, why) + CrLf +
           QStringLiteral("Nothing was loaded.");
}

}  // namespace lists

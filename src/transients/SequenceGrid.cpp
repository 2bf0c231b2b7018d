/*
 * Fills, judges and stores the sequencer's table of cells. Headers, labels, settings, limits and
 * readings are all texts in one array, so a number is parsed out of its cell whenever it is
 * judged. A run calls clearRunResults first and CheckAgainstLimits once a step's readings are in,
 * and the marks go into the same grid that SaveSequenceFile writes. Saving and loading mirror each
 * other: what one escapes or leaves out, the other must restore.
 */
#include "SequenceGrid.h"
#include <platform/WholeFile.h>
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <platform/NumberText.h>
#include <platform/IniFile.h>
#include <QFile>
#include <QTextStream>

namespace sequence {

namespace {
const char* const kHeaders[] = {"", "Status", "F (Hz)", "Volt", "Cur Lim.", "Dwell (s)",
                                "Vrms (V)", "Irms (A)", "Ipeak (A)", "Pwr(kW)", "PF"};
const QByteArray kMagic = "Torvimo sequence grid 1";

// Keeps a cell on one line of the file. The backslash is doubled so that a typed backslash
// followed by n comes back as those two characters and not as a line break. Commas stay as they
// are, since the text is the last field of its line.
QString escaped(const QString& t)
{
    QString out;
    for (QChar ch : t) {
        if (ch == '\\')
            out += QStringLiteral("\\\\");
        else if (ch == '\n')
            out += QStringLiteral("\\n");
        else if (ch == '\r')
            out += QStringLiteral("\\r");
        else
            out += ch;
    }
    return out;
}

std::optional<QString> unescaped(const QString& t)
{
    QString out;
    for (int i = 0; i < t.size(); ++i) {
        if (t.at(i) != '\\') {
            out += t.at(i);
            continue;
        }
        if (++i >= t.size())
            return std::nullopt;
        const QChar e = t.at(i);
        if (e == '\\')
            out += '\\';
        else if (e == 'n')
            out += '\n';
        else if (e == 'r')
            out += '\r';
        else
            return std::nullopt;
    }
    return out;
}

bool readNumber(const QString& text, double& v)
{
    // Cells hold numbers as the workstation writes them.
    float f = 0;
    if (!TryParseSingle(text.trimmed(), f))
        return false;
    v = ParseDouble(text.trimmed());
    return true;
}
}  // namespace

void SequenceGrid::init(bool dcMode)
{
    for (int c = 0; c <= Columns; ++c)
        setText(0, c, QString::fromLatin1(kHeaders[c]));
    // Step n takes rows 3n-2 to 3n: step 2 has its high limits in row 4, its own values in row 5
    // and its low limits in row 6.
    for (int n = 1; n <= Steps; ++n) {
        setText(3 * n - 2, 0, "Hi lim " + QString::number(n));
        setText(3 * n - 1, 0, "Step #" + QString::number(n));
        setText(3 * n, 0, "Lo lim " + QString::number(n));
    }
    applyOutputMode(dcMode);
    clear();
}

void SequenceGrid::applyOutputMode(bool dcMode)
{
    setColumnHidden(int(Col::Freq), dcMode);
    setColumnHidden(int(Col::PF), dcMode);
    setText(0, int(Col::Vrms), dcMode ? QStringLiteral("Vdc (V)") : QStringLiteral("Vrms (V)"));
    setText(0, int(Col::Irms), dcMode ? QStringLiteral("Idc (A)") : QStringLiteral("Irms (A)"));
}

void SequenceGrid::clear()
{
    for (int r = 1; r <= Rows; ++r) {
        for (int c = 1; c <= Columns; ++c) {
            Cell& x = cell(r, c);
            x.text.clear();
            x.colour = (KindOfRow(r) != RowKind::Step && c >= 2 && c <= 5) ? Grey : White;
        }
    }
}

void SequenceGrid::clearRunResults()
{
    for (int r = 1; r <= Rows; ++r) {
        // Column 1 goes in every row, because limit rows hold pass or FAIL there. Columns 6 to 10
        // go only in step rows: in the limit rows they hold the entered limits, which must outlast
        // a run.
        cell(r, 1) = Cell{};
        if (KindOfRow(r) == RowKind::Step)
            for (int c = 6; c <= 10; ++c)
                cell(r, c) = Cell{};
    }
}

QString NumberCellText(double v)
{
    return numtext::formatMask(v, QStringLiteral("##0.000"), DisplayDecimalChar());
}

ValueRange ColumnRange(int col, const RangeLimits& l)
{
    switch (Col(col)) {
    case Col::Freq: return {l.freqMin, l.freqMax};
    case Col::Volt: return l.dcMode ? ValueRange{-l.dcVoltHigh, l.dcVoltHigh} : ValueRange{0, l.acVoltHigh};
    case Col::CurLim: return {0, l.currentMax};
    case Col::Dwell: return {0, 99999};
    default: return {-1000, 1000};
    }
}

// r must be a step row, since the rows directly above and below are read as its limits. One bad
// column is enough to turn a limit row to FAIL.
bool CheckAgainstLimits(SequenceGrid& g, int r, QString* error)
{
    bool highFail = false, lowFail = false, unread = false;
    for (int c = 6; c <= 10; ++c) {
        double m = 0, hi = 0, lo = 0;
        const QString hiText = g.text(r - 1, c).trimmed();
        const QString loText = g.text(r + 1, c).trimmed();
        // A value that was never read fails its step: nothing is passed that
        // was not measured, and each limit of its column could not be met.
        // An empty cell with no limits has nothing to judge.
        if (!readNumber(g.text(r, c), m)) {
            if (g.text(r, c).trimmed().isEmpty() && hiText.isEmpty() && loText.isEmpty())
                continue;
            unread = true;
            g.cell(r, c).colour = LightRed;
            highFail = highFail || !hiText.isEmpty();
            lowFail = lowFail || !loText.isEmpty();
            continue;
        }
        const bool hiOk = hiText.isEmpty() || readNumber(hiText, hi);
        const bool loOk = loText.isEmpty() || readNumber(loText, lo);
        if (!hiOk || !loOk) {
            // A limit that is no number cannot be met either.
            if (error)
                *error = "Step " + QString::number(StepOfRow(r)) + ", column \"" + g.header(c)
                         + "\": a limit is not a number.";
            highFail = highFail || !hiOk;
            lowFail = lowFail || !loOk;
            g.cell(r, c).colour = LightRed;
        }
        // A value equal to its limit passes: with limits 220 and 230, a reading of 230 passes and
        // 230.5 fails the high row only. The test for an empty text is needed because hi is still
        // 0 then and would fail any positive reading.
        if (hiOk && !hiText.isEmpty() && m > hi) {
            highFail = true;
            g.cell(r, c).colour = LightRed;
        }
        if (loOk && !loText.isEmpty() && m < lo) {
            lowFail = true;
            g.cell(r, c).colour = LightRed;
        }
    }
    g.cell(r - 1, 1) = highFail ? Cell{QStringLiteral("FAIL"), LightRed} : Cell{QStringLiteral("pass"), White};
    g.cell(r + 1, 1) = lowFail ? Cell{QStringLiteral("FAIL"), LightRed} : Cell{QStringLiteral("pass"), White};
    // unread counts separately: a reading that is no number in a column without limits leaves both
    // limit rows at pass, yet the step still fails.
    return highFail || lowFail || unread;
}

QString SaveSequenceFile(const QString& path, const SequenceGrid& g, const QString& note)
{
    QStringList lines;
    for (int r = 0; r <= Rows; ++r)
        for (int c = 0; c <= Columns; ++c) {
            const Cell& x = g.cell(r, c);
            if (!x.text.isEmpty() || x.colour != White)
                lines << QString::number(r) + ',' + QString::number(c) + ',' + x.colour.name() + ','
                             + escaped(numtext::inNotation(x.text, QLatin1Char('.')));
        }
    QStringList hidden;
    for (int c = 0; c <= Columns; ++c)
        if (g.columnHidden(c))
            hidden << QString::number(c);
    QByteArray out = kMagic + "\r\n";
    out += "hidden=" + hidden.join(',').toUtf8() + "\r\n";
    out += "cells=" + QByteArray::number(lines.size()) + "\r\n";
    for (const QString& l : lines)
        out += l.toUtf8() + "\r\n";
    out += "end\r\n";
    if (!note.isEmpty())
        out += "note=" + escaped(note).toUtf8() + "\r\n";
    return WriteWholeFile(path, out).value_or(QString());
}

std::optional<SequenceGrid> LoadSequenceFile(const QString& path, QString* error)
{
    auto fail = [&](const QString& why) -> std::optional<SequenceGrid> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(f.errorString());
    QList<QByteArray> lines = f.readAll().split('\n');
    for (QByteArray& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    if (lines.value(0) != kMagic)
        return fail(QStringLiteral("The file is not a sequence file."));
    if (!lines.value(1).startsWith("hidden=") || !lines.value(2).startsWith("cells="))
        return fail(QStringLiteral("The sequence file is cut short or damaged."));
    SequenceGrid g;
    // The constructor has filled in headers, labels and grey cells. They are wiped because the
    // file leaves out empty white cells: one saved in a limit row would otherwise come back grey.
    for (int r = 0; r <= Rows; ++r)
        for (int c = 0; c <= Columns; ++c)
            g.cell(r, c) = Cell{};
    for (int c = 0; c <= Columns; ++c)
        g.setColumnHidden(c, false);
    const QByteArray hidden = lines.at(1).mid(7);
    // Splitting an empty array gives one empty item, which would be refused as a damaged column
    // number.
    if (!hidden.isEmpty())
        for (const QByteArray& h : hidden.split(',')) {
            bool ok = false;
            const int c = h.toInt(&ok);
            if (!ok || c < 0 || c > Columns)
                return fail(QStringLiteral("The sequence file is damaged (hidden columns)."));
            g.setColumnHidden(c, true);
        }
    bool ok = false;
    // Compared with the lines the file holds without adding to it, so no
    // count, however large, wraps around.
    const qint64 count = lines.at(2).mid(6).toLongLong(&ok);
    // Three lines stand before the cells and end follows them, so a count of 2 needs end at index
    // 5 and at least 6 lines. The bound is tested before at() so that the index stays inside the
    // list.
    if (!ok || count < 0 || count > qint64(lines.size()) - 4 || lines.at(3 + count) != "end")
        return fail(QStringLiteral("The sequence file is cut short or damaged."));
    for (int i = 0; i < count; ++i) {
        const QString l = QString::fromUtf8(lines.at(3 + i));
        // Only the first three commas separate fields, so the text may hold commas itself. In
        // 2,3,#ffffff,230.000 they stand at 1, 3 and 11.
        const int a = l.indexOf(','), b = l.indexOf(',', a + 1), c3 = l.indexOf(',', b + 1);
        bool okR = false, okC = false;
        const int r = l.left(a).toInt(&okR), c = l.mid(a + 1, b - a - 1).toInt(&okC);
        const QColor colour = QColor::fromString(l.mid(b + 1, c3 - b - 1));
        const auto text = c3 < 0 ? std::nullopt : unescaped(l.mid(c3 + 1));
        // Row and column must be checked before cell() is used: the index is row * 11 + column, so
        // column 11 of row 2 would land on the label of row 3.
        if (a < 0 || b < 0 || c3 < 0 || !okR || !okC || r < 0 || r > Rows || c < 0 || c > Columns
            || !colour.isValid() || !text)
            return fail("The sequence file is damaged (line " + QString::number(4 + i) + ").");
        // Numbers are kept with "." and shown in the workstation's notation.
        g.cell(r, c) = Cell{numtext::inNotation(*text, DisplayDecimalChar()), colour};
    }
    return g;
}

QString CompanionIniName(const QString& seqPath) { return seqPath.left(seqPath.size() - 4) + QStringLiteral(".ini"); }

void LoadSequenceUserData(const QString& iniPath, UserData& u)
{
    const auto read = [&](const char* key, QString& target) {
        const QString v = GetPrivateProfileString(QStringLiteral("UserData"), QString::fromLatin1(key), QString(), iniPath)
                              .trimmed();
        if (!v.isEmpty())
            target = v;
    };
    read("TestedBy", u.testedBy);
    read("EUT", u.eut);
    read("Comment", u.comment);
}

bool SaveSequenceUserData(const QString& iniPath, const UserData& u, QString* why)
{
    const QString s = QStringLiteral("UserData");
    // The section and key names must match those LoadSequenceUserData asks for, or the values
    // would silently not come back.
    return WritePrivateProfileStrings({{s, QStringLiteral("TestedBy"), u.testedBy},
                                       {s, QStringLiteral("EUT"), u.eut},
                                       {s, QStringLiteral("Comment"), u.comment}},
                                      iniPath, why);
}

}  // namespace sequence

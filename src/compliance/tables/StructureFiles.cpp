#include "StructureFiles.h"
#include "Library.h"
#include "StepCells.h"
#include "StepEntry.h"
#include "core/NumberEntry.h"
#include "platform/FileKind.h"
#include "platform/IniFile.h"
#include "platform/NumberText.h"
#include "platform/WholeFile.h"
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace tables {

namespace {

const QString kDimensions = QStringLiteral("Dimensions");
const QString kGridData = QStringLiteral("GridData");

QString rowSection(int r)
{
    return QStringLiteral("RowData%1").arg(r);
}

// A text that is wholly a number: optional sign, digits, one decimal point
// ("." or decimalChar), digits; blanks around it allowed.
struct Number {
    double value = 0.0;
};

std::optional<Number> wholeNumber(const QString& text, QChar decimalChar)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    int i = 0;
    QString ascii;
    if (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))
        ascii += t[i++];
    int digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit() && c.unicode() < 128) {
            ascii += c;
            ++digits;
        } else if (!point && (c == QLatin1Char('.') || c == decimalChar)) {
            point = true;
            ascii += QLatin1Char('.');
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0)
        return std::nullopt;
    bool ok = false;
    const double v = ascii.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return Number{v};
}

// The fixed masks of the stored and shown step values: what the grid shows
// is what the run sends and what Save writes.
const QString kShownDwell = QStringLiteral("#0.0000");
const QString kShownSlew = QStringLiteral("#0.0000");
const QString kShownNumber = QStringLiteral("#0.0");
const QString kSavedDwell = QStringLiteral("#0.0000");
const QString kSavedSlew = QStringLiteral("#0.0000");
const QString kSavedNumber = QStringLiteral("##0.0");

bool hasPoint(const QString& t)
{
    return t.contains(QLatin1Char('.'));
}

// A cell's number in the workstation's notation only: on a "," workstation
// "1.000" is no number (it is kept as written), never one point nought.
std::optional<Number> cellNumber(const QString& text, QChar decimalChar)
{
    if (decimalChar != QLatin1Char('.') && text.contains(QLatin1Char('.')))
        return std::nullopt;
    return wholeNumber(text, decimalChar);
}

}  // namespace

ValueFormat FormatOfHeader(const QString& header)
{
    if (header == QLatin1String("Dwell"))
        return ValueFormat::Dwell;
    if (header.contains(QLatin1String("slew"), Qt::CaseInsensitive))
        return ValueFormat::Slew;
    if (header == QLatin1String("Comment") || header == QLatin1String("Description"))
        return ValueFormat::Text;
    return ValueFormat::Number;
}

QString DisplayValue(ValueFormat format, const QString& fileText, QChar decimalChar)
{
    switch (format) {
    case ValueFormat::Text:
        return fileText;
    case ValueFormat::Dwell: {
        if (fileText.trimmed().isEmpty())
            return numtext::formatMask(0.0, kShownDwell, decimalChar);
        // A damaged value stays as written: the run refuses it rather than
        // dwelling 0 s on the number it might begin with.
        const auto n = wholeNumber(fileText, QLatin1Char('.'));
        if (!n)
            return fileText;
        return numtext::formatMask(n->value, kShownDwell, decimalChar);
    }
    case ValueFormat::Slew: {
        const auto n = hasPoint(fileText) ? wholeNumber(fileText, QLatin1Char('.')) : std::nullopt;
        if (!n)
            return fileText;
        return numtext::formatMask(n->value, kShownSlew, decimalChar);
    }
    case ValueFormat::Number: {
        const auto n = hasPoint(fileText) ? wholeNumber(fileText, QLatin1Char('.')) : std::nullopt;
        if (!n)
            return fileText;
        return numtext::formatMask(n->value, kShownNumber, decimalChar);
    }
    }
    return fileText;
}

QString FileValue(ValueFormat format, const QString& cellText, QChar decimalChar)
{
    const QChar point = QLatin1Char('.');
    switch (format) {
    case ValueFormat::Text:
        return cellText;
    case ValueFormat::Dwell: {
        const auto n = cellNumber(cellText, decimalChar);
        if (!n)
            return cellText;
        return numtext::formatMask(n->value, kSavedDwell, point);
    }
    case ValueFormat::Slew: {
        if (cellText.trimmed().compare(QLatin1String("MAX"), Qt::CaseInsensitive) == 0)
            return cellText;
        const auto n = cellNumber(cellText, decimalChar);
        if (!n)
            return cellText;
        return numtext::formatMask(n->value, kSavedSlew, point);
    }
    case ValueFormat::Number: {
        if (!cellText.contains(decimalChar))
            return cellText;
        const auto n = cellNumber(cellText, decimalChar);
        if (!n)
            return cellText;
        return numtext::formatMask(n->value, kSavedNumber, point);
    }
    }
    return cellText;
}

namespace {

// The file a library path names, with the ".ini" test done without regard to
// letter case; an error text when there is none.
std::optional<QString> existingIni(const QString& path, QString* error)
{
    const std::optional<QString> found = FindFileNoCase(path);
    if (!found) {
        *error = QStringLiteral("File not found: %1").arg(QFileInfo(path).fileName());
        return std::nullopt;
    }
    return found;
}

// Values longer than 254 characters are cut to 254.
QString cell(const IniSnapshot& ini, const QString& section, const QString& key)
{
    if (key.isEmpty())
        return {};
    return ini.string(section, key, QString()).left(254);
}

// A structure table or sequence file opened with its dimensions checked:
// `what` names the file's kind and `rowWord` its rows in the messages.
struct OpenedGrid {
    std::optional<IniSnapshot> ini;
    int rows = 0;
    int cols = 0;
};

OpenedGrid openGrid(const QString& path, int maxColumns, const char* what, const char* rowWord, QString* error)
{
    OpenedGrid g;
    const std::optional<QString> file = existingIni(path, error);
    if (!file)
        return g;
    const QString name = QFileInfo(*file).fileName();
    // The dimensions first, from the head of the file: a file declaring
    // more than can be loaded is refused before it is read whole.
    const IniSnapshot head = IniSnapshot::sectionOf(*file, kDimensions);
    if (!head.readable()) {
        *error = QStringLiteral("Cannot read %1").arg(name);
        return g;
    }
    // Only a file of its kind: one with its dimensions, whole text, and
    // numbers where numbers belong.
    const QString kind = QLatin1String(what) == QLatin1String("table") ? QStringLiteral("structure table")
                                                                        : QStringLiteral("test sequence");
    using filekind::Number;
    std::optional<QString> fault;
    if (!head.hasSection(kDimensions))
        fault = filekind::refusal(*file, kind, QStringLiteral("it holds no [%1] section.").arg(kDimensions));
    if (!fault)
        fault = filekind::numbersFault(head, *file, kind, kDimensions,
                                       {QStringLiteral("NoRows"), QStringLiteral("NoCols"), QStringLiteral("PhaseDisplay")},
                                       Number::Whole);
    if (fault) {
        *error = *fault;
        return g;
    }
    const int rows = head.integer(kDimensions, QStringLiteral("NoRows"), 1);
    const int cols = head.integer(kDimensions, QStringLiteral("NoCols"), 1);
    if (cols < 1 || cols > maxColumns) {
        *error = QStringLiteral("%1: the %2 has %3 columns; %4 at most can be loaded.")
                     .arg(name, QLatin1String(what))
                     .arg(cols)
                     .arg(maxColumns);
        return g;
    }
    if (rows < 0 || rows > 10000) {
        *error = QStringLiteral("%1: %2 is no %3 count.").arg(name).arg(rows).arg(QLatin1String(rowWord));
        return g;
    }
    if (const auto bad = filekind::textFileFault(*file, kind)) {
        *error = *bad;
        return g;
    }
    IniSnapshot ini(*file);
    if (!ini.readable()) {
        *error = QStringLiteral("Cannot read %1").arg(name);
        return g;
    }
    for (int c = 0; c <= cols; ++c)
        if (const auto bad = filekind::numberFault(ini, *file, kind, kGridData, QStringLiteral("ColWidth%1").arg(c),
                                                   Number::Decimal)) {
            *error = *bad;
            return g;
        }
    g.ini.emplace(std::move(ini));
    g.rows = rows;
    g.cols = cols;
    return g;
}

}  // namespace

Loaded<StructureTable> LoadStructureTable(const QString& path, int maxColumns, int firstColumn)
{
    Loaded<StructureTable> out;
    const OpenedGrid opened = openGrid(path, maxColumns, "table", "row", &out.error);
    if (!opened.ini)
        return out;
    const IniSnapshot& ini = *opened.ini;
    const int rows = opened.rows;
    const int cols = opened.cols;
    StructureTable t;
    t.description = ini.string(kDimensions, QStringLiteral("Description"), QStringLiteral("Table X"));
    t.grid.resize(rows, cols);
    for (int c = qBound(0, firstColumn, 1); c <= cols; ++c) {
        t.grid.setHeader(c, ini.string(kGridData, QStringLiteral("Header%1").arg(c), QString()));
        t.grid.setWidth(c, numtext::leadingNumber(ini.string(kGridData, QStringLiteral("ColWidth%1").arg(c),
                                                             QStringLiteral("8"))));
    }
    for (int r = 1; r <= rows; ++r) {
        const QString sec = rowSection(r);
        for (int c = 1; c <= cols; ++c)
            t.grid.setCell(r, c, cell(ini, sec, t.grid.header(c)));
    }
    out.value = std::move(t);
    return out;
}

namespace {
// A cell of a whole-number column (loop count, link, trigger flag) as the
// file holds it, through the column's rule as a typed one goes: "2.5" shows
// and runs as 3, as typed, not 2.5 shown and 2 run ("2,5" alike). Nothing for the other
// columns, an empty cell, and a text the column does not take: that stays
// as written, and the run's check refuses it naming its row and column.
std::optional<QString> wholeStepCell(const CellGrid& grid, int col, const QString& fileText, const QString& freqMask,
                                     QChar decimalChar)
{
    const QString mask = StepEntryMask(grid, col, freqMask);
    QString t = fileText.trimmed();
    if (mask != QLatin1String("0") || t.isEmpty())
        return std::nullopt;
    // Files hold "."; a "," alone is the point of an older file written on
    // a "," workstation.
    if (!t.contains(QLatin1Char('.')))
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<AcceptedEntry> e = AcceptEntry(t, mask, QLatin1Char('.'));
    if (!e)
        return std::nullopt;
    if (const std::optional<StepCellRange> range = StepCellRangeOf(grid, col, QStringLiteral("Trig"));
        range && (e->value < range->low || e->value > range->high))
        return std::nullopt;
    return numtext::formatMask(e->value, mask, decimalChar);
}
}  // namespace

Loaded<SequenceGrid> LoadSequenceFile(const QString& path, QChar decimalChar, int maxColumns, const QString& freqMask,
                                      const RecordProgress& record)
{
    Loaded<SequenceGrid> out;
    const OpenedGrid opened = openGrid(path, maxColumns, "sequence", "step", &out.error);
    if (!opened.ini)
        return out;
    const IniSnapshot& ini = *opened.ini;
    const int rows = opened.rows;
    const int cols = opened.cols;
    SequenceGrid s;
    s.description = ini.string(kDimensions, QStringLiteral("Description"), QStringLiteral("Table X"));
    s.phaseDisplay = ini.integer(kDimensions, QStringLiteral("PhaseDisplay"), 1) != 0;
    s.grid.resize(rows, cols);
    for (int c = 0; c <= cols; ++c) {
        s.grid.setHeader(c, ini.string(kGridData, QStringLiteral("Header%1").arg(c), QString()));
        s.grid.setWidth(c, numtext::leadingNumber(ini.string(kGridData, QStringLiteral("ColWidth%1").arg(c),
                                                             QStringLiteral("8"))));
    }
    for (int r = 1; r <= rows; ++r) {
        if (record)
            record(r, rows);
        const QString sec = rowSection(r);
        for (int c = 1; c <= cols; ++c) {
            const QString h = s.grid.header(c);
            const QString v = cell(ini, sec, h);
            if (!freqMask.isEmpty() && h == QLatin1String("Freq")) {
                const auto n = wholeNumber(v, QLatin1Char('.'));
                s.grid.setCell(r, c, n || v.trimmed().isEmpty()
                                         ? numtext::formatMask(n ? n->value : 0.0, freqMask, decimalChar)
                                         : v);
                continue;
            }
            if (const auto taken = wholeStepCell(s.grid, c, v, freqMask, decimalChar)) {
                s.grid.setCell(r, c, *taken);
                continue;
            }
            s.grid.setCell(r, c, DisplayValue(FormatOfHeader(h), v, decimalChar));
        }
    }
    out.value = std::move(s);
    return out;
}

std::optional<QString> SaveSequenceFile(const QString& path, const SequenceGrid& sequence, QChar decimalChar,
                                        const QString& freqMask, const RecordProgress& record)
{
    const CellGrid& g = sequence.grid;
    QList<IniWrite> writes;
    writes.append({kDimensions, QStringLiteral("NoRows"), QString::number(g.rowCount())});
    writes.append({kDimensions, QStringLiteral("NoCols"), QString::number(g.columnCount())});
    writes.append({kDimensions, QStringLiteral("Description"), sequence.description});
    writes.append({kDimensions, QStringLiteral("PhaseDisplay"), QString::number(sequence.phaseDisplay ? 1 : 0)});
    for (int c = 0; c <= g.columnCount(); ++c)
        writes.append({kGridData, QStringLiteral("Header%1").arg(c), g.header(c)});
    for (int c = 0; c <= g.columnCount(); ++c)
        writes.append({kGridData, QStringLiteral("ColWidth%1").arg(c),
                       QString::number(numtext::roundHalfEven(g.width(c)))});
    for (int r = 1; r <= g.rowCount(); ++r) {
        if (record)
            record(r, g.rowCount());
        const QString sec = rowSection(r);
        for (int c = 1; c <= g.columnCount(); ++c) {
            const QString h = g.header(c);
            if (h.trimmed().isEmpty())
                continue;  // a cell without a header has no key to live under
            const QString text = g.cell(r, c);
            if (!freqMask.isEmpty() && h == QLatin1String("Freq")) {
                if (const auto n = cellNumber(text, decimalChar)) {
                    writes.append({sec, h, numtext::formatMask(n->value, freqMask, QLatin1Char('.'))});
                    continue;
                }
            }
            writes.append({sec, h, FileValue(FormatOfHeader(h), text, decimalChar)});
        }
    }
    // One read and one replacement of the whole file: a failure leaves the
    // old file as it was.
    QString why;
    if (!WritePrivateProfileStrings(writes, path, &why))
        return FileNotWrittenMessage(path, why);
    return std::nullopt;
}

}  // namespace tables

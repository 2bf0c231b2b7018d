/*
 * Converts the sequence tables of a dips or variations test to grid text and back, and estimates
 * how long the test takes. One column table per mode holds headers, decimals and limits, and the
 * typing rule, the grid copy and the check before a start draw on it, so a limit changed there
 * changes in each of them. Tables go out through FillSequenceGrid and come back through
 * ReadSequenceGrid, with ApplySharedColumn keeping a column that stands for one single value the
 * same in the rows in use. Numbers are written with the locale's decimal character and read with
 * the same one. The rest turns tables into a test time and handles the nominal and delay entries.
 */
#include "IecTables.h"
#include <algorithm>
#include <core/Numbers.h>
#include <platform/NumberText.h>
#include <QLocale>
#include <cmath>

QChar DecimalChar()
{
    const QString p = QLocale().decimalPoint();
    return p.isEmpty() ? QLatin1Char('.') : p.at(0);
}

// The value is narrowed to float first because the tables hold floats: 0.1f widened to double
// carries extra digits, and the shortest text is wanted for the float, not for that double.
QString GridNumberText(double v) { return numtext::shortestText(float(v), DecimalChar()); }

// The order of the entries is the order of the grid's columns, and other functions address them by
// fixed numbers, so moving an entry here means changing FillSequenceGrid, ReadSequenceGrid and
// ApplySharedColumn too. The static arrays let callers keep the returned reference.
const std::array<SequenceColumn, kSequenceColumns>& SequenceColumns(IecMode mode)
{
    static const std::array<SequenceColumn, kSequenceColumns> dips = {{
        {QStringLiteral("Dip to % Unom"), 0, 0, 100},
        {QStringLiteral("Cycles"), 1, 0.0, 2000.0},
        // The trigger takes the angle with one decimal: the cell rounds to
        // it, so the angle shown is the one sent and saved.
        {QStringLiteral("Start Phase"), 1, -360.0, 360.0},
        {QStringLiteral("No. Dips"), 0, 1, 30},
        {QStringLiteral("Gap (s)"), 0, 1, 30},
        {QStringLiteral("Delay (s)"), 0, -1, 60},
    }};
    static const std::array<SequenceColumn, kSequenceColumns> variations = {{
        {QStringLiteral("Level %Unom"), 0, 0, 99},
        {QStringLiteral("Td (cycles)"), 1, 0.0, 1000.0},
        {QStringLiteral("Ts (cycles)"), 1, 0.0, 1000.0},
        {QStringLiteral("Ti (cycles)"), 1, 0.0, 1000.0},
        {QStringLiteral("No. Vars"), 0, 1, 30},
        {QStringLiteral("Delay (s)"), 0, -1, 60},
    }};
    return mode == IecMode::Dips ? dips : variations;
}

EntryRule SequenceCellRule(IecMode mode, int col)
{
    // Columns count from 1 here while the array counts from 0. A number outside the grid is
    // clamped, so 0 gives the first column's rule and 9 the last one's.
    const SequenceColumn& c = SequenceColumns(mode)[size_t(qBound(1, col, kSequenceColumns) - 1)];
    // One decimal gives the mask "0.0", none gives "0".
    const QString mask = c.decimals == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(c.decimals, QLatin1Char('0'));
    EntryRange range{c.minimum, c.maximum, GridNumberText(c.minimum), GridNumberText(c.maximum), c.decimals == 0};
    return EntryRule{mask, range, c.header};
}

// Checks a typed cell against its column's limits as well as its notation, unlike GridCell below.
// The row is the one named in the refusal, so it counts from 1.
std::variant<AcceptedEntry, QString> TakeSequenceCell(const QString& text, IecMode mode, int row, int col)
{
    const EntryRule rule = SequenceCellRule(mode, col);
    auto taken = AcceptEntryInRange(text.trimmed(), rule.mask, DecimalChar(), rule.range);
    if (auto* refused = std::get_if<QString>(&taken))
        return CellRefusal(row, rule.name, *refused);
    return taken;
}

int SequenceDataRows(IecMode mode) { return mode == IecMode::Dips ? 100 : 2; }

int SequenceCount(const IecTestTables& t, IecMode mode) { return mode == IecMode::Dips ? t.SeqNumberDips : 2; }

// The grid has the mode's full number of rows whatever the tables hold. Rows past the sequences in
// use stay blank, and in dips mode that blank first cell is what ends the list when the grid is
// read back.
SequenceGridText FillSequenceGrid(const IecTestTables& t, IecMode mode)
{
    SequenceGridText g;
    for (int r = 0; r < SequenceDataRows(mode); ++r)
        g << QStringList(kSequenceColumns);
    if (mode == IecMode::Dips) {
        // SeqRepeat and SeqDuration are single values, so each used row shows the same number in
        // those two columns.
        for (int r = 0; r < qMin(t.SeqNumberDips, int(g.size())); ++r)
            g[r] = QStringList{QString::number(t.TestLevel[size_t(r)]), GridNumberText(t.CycleTime[size_t(r)]),
                               GridNumberText(t.StartPhase[size_t(r)]), QString::number(t.SeqRepeat),
                               QString::number(t.SeqDuration), QString::number(t.GapDelay[size_t(r)])};
    } else {
        // A level of -1 marks a variation without a level and is shown as an empty cell;
        // ReadSequenceGrid turns the empty cell back into -1.
        for (int r = 0; r < 2; ++r)
            g[r] = QStringList{t.VarLevel[size_t(r)] == -1 ? QString() : QString::number(t.VarLevel[size_t(r)]),
                               GridNumberText(t.FallTimeVar), GridNumberText(t.HoldTimeVar),
                               GridNumberText(t.RiseTimeVar), QString::number(t.SeqRepeat),
                               QString::number(t.InterVarDelay[size_t(r)])};
    }
    return g;
}

namespace {
// A cell's text as the grid holds it: its column's decimals in the
// workstation's notation. The limits were held as the cell was typed or the
// file read; tables of a fresh window hold values outside them (no count
// of dips yet) and are copied as they are.
std::variant<AcceptedEntry, QString> GridCell(const QString& text, IecMode mode, int row, int col)
{
    const EntryRule rule = SequenceCellRule(mode, col);
    if (auto e = AcceptEntry(text.trimmed(), rule.mask, DecimalChar()))
        return *e;
    return CellRefusal(row, rule.name, EntryRefusal(text.trimmed(), DecimalChar()));
}

// The value of a cell in its column's notation: an empty cell reads 0; a
// text that is no number stops the copy.
struct CellReader {
    // A reference, not a copy: cells corrected during the reading are seen by later reads, and the
    // grid must outlive the reader.
    const SequenceGridText& g;
    IecMode mode;
    QString error;
    bool number(int row, int col, float& v)
    {
        // value() gives an empty text for a row or cell that does not exist, so a short row reads
        // as 0 instead of failing.
        const QString text = g.value(row).value(col - 1).trimmed();
        if (text.isEmpty()) {
            v = 0;
            return true;
        }
        const auto taken = GridCell(text, mode, row + 1, col);
        if (const auto* refused = std::get_if<QString>(&taken)) {
            error = *refused;
            return false;
        }
        v = float(std::get<AcceptedEntry>(taken).value);
        return true;
    }
    bool integer(int row, int col, int& v)
    {
        float f = 0;
        if (!number(row, col, f))
            return false;
        // Rounded rather than cut off, so a value a hair below a whole number does not lose one.
        v = int(std::lround(f));
        return true;
    }
};
}  // namespace

QString TsTiWarningText()
{
    return QStringLiteral("WARNING: One or more Ts or Ti values entered\r\nwere found to be out of range and have been\r\n"
                          "set back to 0.5 cycles.");
}

// An empty result means nothing was refused. In dips mode the check ends at the first row without
// a level, as the reading does; in variations mode both rows are checked, with or without a level.
QString EmptyCellRefusal(const SequenceGridText& grid, IecMode mode)
{
    const auto& columns = SequenceColumns(mode);
    const int rows = mode == IecMode::Dips ? qMin(int(grid.size()), kIecDipRows) : qMin(int(grid.size()), 2);
    for (int r = 0; r < rows; ++r) {
        if (mode == IecMode::Dips && grid.at(r).value(0).trimmed().isEmpty())
            break;
        for (int c = 0; c < kSequenceColumns; ++c) {
            const SequenceColumn& column = columns[size_t(c)];
            // An empty cell reads as 0, which these columns allow. Only columns that start at 1,
            // such as the number of dips, need a filled cell.
            if (column.minimum <= 0)
                continue;
            const QString text = grid.at(r).value(c).trimmed();
            const QString range = GridNumberText(column.minimum) + QStringLiteral(" to ") + GridNumberText(column.maximum);
            if (text.isEmpty())
                return CellRefusal(r + 1, column.header, QStringLiteral("the cell is empty; the test takes ") + range +
                                                             QStringLiteral(" there."));
            // A fresh window's tables show 0 here until a count is typed.
            const std::optional<AcceptedEntry> e = AcceptEntry(text, SequenceCellRule(mode, c + 1).mask, DecimalChar());
            // Only values under the minimum are caught: "0" in a column of 1 to 30 is refused. A
            // text that is no number passes here and is refused by ReadSequenceGrid.
            if (e && e->value < column.minimum)
                return CellRefusal(r + 1, column.header, QStringLiteral("\"%1\" is outside %2.").arg(text, range));
        }
    }
    return {};
}

// Values go into the tables as they are read, so after a failure the tables hold the cells read up
// to that point. For single values shown in several rows, the last row read wins. In variations
// mode the rows must have all six cells, since corrections are written by index.
SequenceReadResult ReadSequenceGrid(SequenceGridText& grid, IecMode mode, IecTestTables& t)
{
    SequenceReadResult res;
    CellReader cell{grid, mode, {}};
    auto fail = [&] {
        res.ok = false;
        res.error = cell.error;
        return res;
    };
    if (mode == IecMode::Dips) {
        int r = 0;
        for (; r < grid.size() && r < kIecDipRows; ++r) {
            // The first row without a level ends the list: with rows 1 to 3 filled, 4 blank and 5
            // filled, the count is 3 and row 5 is ignored.
            if (grid.at(r).value(0).trimmed().isEmpty())
                break;
            if (!cell.integer(r, 1, t.TestLevel[size_t(r)]) || !cell.number(r, 2, t.CycleTime[size_t(r)]) ||
                !cell.number(r, 3, t.StartPhase[size_t(r)]) || !cell.integer(r, 4, t.SeqRepeat) ||
                !cell.integer(r, 5, t.SeqDuration) || !cell.integer(r, 6, t.GapDelay[size_t(r)])) {
                // Counts only the rows read completely, leaving out the one that failed.
                t.SeqNumberDips = r;
                return fail();
            }
        }
        t.SeqNumberDips = r;
        return res;
    }
    for (int r = 0; r < 2 && r < grid.size(); ++r) {
        QStringList& row = grid[r];
        // The rest of the row is still read when the level is blank, because its times and repeat
        // count are shared by both variations.
        if (row.value(0).trimmed().isEmpty()) {
            t.VarLevel[size_t(r)] = -1;
            row[0].clear();
        } else if (!cell.integer(r, 1, t.VarLevel[size_t(r)])) {
            return fail();
        }
        if (!cell.number(r, 2, t.FallTimeVar) || !cell.number(r, 3, t.HoldTimeVar))
            return fail();
        // An empty cell arrives here as 0 too and becomes 0.5 cycles. The grid is corrected along
        // with the table so both agree, and the flag tells the caller to warn. The fall time has
        // no such step and may stay 0.
        if (t.HoldTimeVar == 0.0f) {
            t.HoldTimeVar = 0.5f;
            row[2] = GridNumberText(0.5);
            res.tsTiReset = true;
        }
        if (!cell.number(r, 4, t.RiseTimeVar))
            return fail();
        if (t.RiseTimeVar == 0.0f) {
            t.RiseTimeVar = 0.5f;
            row[3] = GridNumberText(0.5);
            res.tsTiReset = true;
        }
        if (!cell.integer(r, 5, t.SeqRepeat) || !cell.integer(r, 6, t.InterVarDelay[size_t(r)]))
            return fail();
        // Only 0 is raised to 1 second; -1 is kept as it is.
        if (t.InterVarDelay[size_t(r)] == 0) {
            t.InterVarDelay[size_t(r)] = 1;
            row[5] = QStringLiteral("1");
        }
    }
    return res;
}

bool ApplySharedColumn(SequenceGridText& grid, IecMode mode, int col, int row, const IecTestTables& t,
                       const std::optional<QString>& typed)
{
    // These are the columns backed by one table value for the whole test; the level and the delay
    // belong to their own row.
    const bool shared = mode == IecMode::Dips ? (col == 4 || col == 5) : (col >= 2 && col <= 5);
    if (!shared || row < 0 || row >= grid.size())
        return false;
    QString& changed = grid[row][col - 1];
    // Compares the text, not the number: exactly "0" becomes "1", while "0.0" is left alone.
    // Without a typed text the cell's own content is compared.
    if (typed.value_or(changed) == QLatin1String("0"))
        changed = QStringLiteral("1");
    // The cell holds what its rule took; a text that is no number (set
    // other than by typing) spreads as the column's minimum, as an empty
    // cell does.
    const auto taken = GridCell(changed, mode, row + 1, col);
    const double v = std::holds_alternative<AcceptedEntry>(taken) ? std::get<AcceptedEntry>(taken).value
                                                                    : SequenceColumns(mode)[size_t(col - 1)].minimum;
    // Only rows in use are filled. A blank row past the dip count must stay as it is.
    const int n = mode == IecMode::Dips ? t.SeqNumberDips : 2;
    for (int r = 0; r < n && r < grid.size(); ++r)
        grid[r][col - 1] = GridNumberText(v);
    return true;
}

namespace {
// Converts cycles to seconds: 25 cycles at 50 Hz give 0.5. A frequency of 0 gives 0 instead of a
// division by zero.
double cycles(double c, double fnom) { return fnom > 0 ? c / fnom : 0.0; }

double variationEstimate(const IecTestTables& t, double fnom, double extra)
{
    // With 25 cycles for each of the three times at 50 Hz and a duration of 10, one variation
    // takes 11.5 s. Three repeats and a pause of 10 make 44.5 s, doubled to 89 s for the two rows
    // before the extra is added.
    const double one = cycles(t.FallTimeVar, fnom) + t.SeqDuration + cycles(t.HoldTimeVar, fnom) +
                       cycles(t.RiseTimeVar, fnom);
    return 2.0 * (one * t.SeqRepeat + t.InterSeqDelay) + extra;
}

// Returns the seconds spent in the dips themselves and puts the sum of the delays in extra. Delays
// of 0 and -1 add nothing.
double dipCycles(const IecTestTables& t, double fnom, double* extra)
{
    double sum = 0;
    *extra = 0;
    for (int r = 0; r < t.SeqNumberDips && r < kIecDipRows; ++r) {
        if (t.GapDelay[size_t(r)] > 0)
            *extra += t.GapDelay[size_t(r)];
        sum += t.SeqRepeat * cycles(t.CycleTime[size_t(r)], fnom);
    }
    return sum;
}
}  // namespace

double ModeChangeEstimate(const IecTestTables& t, IecMode mode, double fnom)
{
    double extra = 0;
    if (mode == IecMode::Dips) {
        // Called on its own line because it also fills extra; inside the sum below, extra could be
        // read before it was set.
        const double c = dipCycles(t, fnom, &extra);
        // A wide product: 30 x 30 x 100 does not fit 16 bits.
        return double(qint64(t.SeqDuration) * t.SeqRepeat * t.SeqNumberDips) + extra + c;
    }
    // A delay that is 0 or negative counts as 10 seconds here, whereas OpenedFileEstimate leaves
    // it out.
    for (int r = 0; r < kIecVarRows; ++r)
        extra += t.InterVarDelay[size_t(r)] > 0 ? t.InterVarDelay[size_t(r)] : 10;
    return variationEstimate(t, fnom, extra);
}

double OpenedFileEstimate(const IecTestTables& t, IecMode mode, double fnom)
{
    double extra = 0;
    if (mode == IecMode::Dips) {
        const double c = dipCycles(t, fnom, &extra);
        // Unlike ModeChangeEstimate, this adds InterSeqDelay once per sequence: 3 sequences of 3
        // dips with a duration and a pause of 10 give 120 s here and 90 s there, before delays and
        // dip times.
        return double((qint64(t.SeqDuration) * t.SeqRepeat + t.InterSeqDelay) * t.SeqNumberDips) + extra + c;
    }
    for (int r = 0; r < 2; ++r)
        if (t.InterVarDelay[size_t(r)] > 0)
            extra += t.InterVarDelay[size_t(r)];
    return variationEstimate(t, fnom, extra);
}

QString TestTimeText(double seconds)
{
    // Rounded once to whole seconds before the split, so the seconds part cannot show 60. There is
    // no hours part: 3725 s reads 62:05.
    const qint64 s = numtext::roundHalfEven(seconds);
    return QStringLiteral("Test time = %1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Returns the value to use and whether it had to be changed. A value equal to a limit is accepted
// unchanged.
NominalCheck CheckNominal(double value, double minimum, double maximum)
{
    if (value < minimum)
        return {minimum, true};
    if (value > maximum)
        return {maximum, true};
    return {value, false};
}

QString NominalWarningText()
{
    return QStringLiteral("WARNING: User Limit violation data entry.\r\nValue reset to maximum user limit setting.");
}

EntryRule NominalRule(int index)
{
    // Decimals enough that the fraction cut off is the one typed: 50.96
    // shows 50, not a 51 of a value rounded first.
    // A file's value keeps the text it is held in ("230.55" stays so), in
    // the workstation's decimal, so the box shows what the file holds.
    const QString mask = QStringLiteral("##0.######");
    // The range is left at its default; limits for nominal values are applied by CheckNominal,
    // which replaces the value instead of refusing the entry.
    EntryRule rule{mask, {}, index == 0 ? QStringLiteral("Unom") : QStringLiteral("Fnom")};
    rule.text = EntryText::PlainAsTyped;
    return rule;
}

EntryRule PreTestDelayRule()
{
    // The upper limit is the largest signed 32-bit number, so an accepted delay fits an int.
    EntryRange range{0, 2147483647, QStringLiteral("0"), QStringLiteral("2147483647"), true};
    return EntryRule{QStringLiteral("0"), range, QStringLiteral("Pre-Test delay"),
                     QStringLiteral("The delay takes whole seconds.")};
}

// Drops the fraction before formatting, so 230.7 shows as 230; NominalText alone hands the
// fraction to the mask.
QString EnteredNominalText(double value) { return NominalText(std::floor(value)); }

QString NominalText(double value) { return numtext::formatMask(value, QStringLiteral("##0"), DecimalChar()); }

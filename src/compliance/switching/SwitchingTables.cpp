/*
 * Turns the texts of table files, grid cells and entry boxes into checked values, and writes or
 * reads a whole test as an ini file. A table file becomes a TransientTable, and FillTransientGrid
 * permutes one type of it into grid rows, which stay texts until a check needs their numbers. The
 * Checked functions run a box's EntryRule through TakeEntry, so a typed value and one from a file
 * meet the same limits. Both loaders fill a local copy and hand it over in their last step. The
 * voltage and frequency limits follow the source's present state, so a check holds for the moment
 * of the call.
 */
#include "SwitchingTables.h"
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <compliance/tables/PreRun.h>
#include <platform/FileKind.h>
#include <platform/IniFile.h>
#include <platform/WholeFile.h>
#include <platform/NumberText.h>
#include <QFileInfo>
#include <cmath>

namespace switching {

namespace {
// The numeral is only a label; the type number comes from the place in the list, so "IV" at index
// 3 is type 4.
const QStringList& romanTypes()
{
    static const QStringList l{"I", "II", "III", "IV", "V", "VI"};
    return l;
}
// Counts from 1, so each text equals its type number: 5 gives "1" to "5". A count of 0 or less
// gives an empty list.
QStringList numberedTypes(int n)
{
    QStringList l;
    for (int i = 1; i <= n; ++i)
        l << QString::number(i);
    return l;
}

// Sections and keys count from 1 while the arrays count from 0, so callers add the 1: grid row 0,
// column 2 is Time3 of [Row1].
QString typeSection(int type) { return QStringLiteral("TransientType") + QString::number(type); }
QString rowSection(int row) { return QStringLiteral("Row") + QString::number(row); }
QString timeKey(int k) { return QStringLiteral("Time") + QString::number(k); }

// A whole number written in a file or typed: an optional sign and digits.
std::optional<int> wholeNumber(const QString& text)
{
    // toInt leaves ok false for empty text, for a fraction such as "2.5" and for a number beyond
    // the int range. Such a text gives no value, which callers can tell from a written 0.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// What is wrong with one value a file holds: its key, section, file and
// text, and why it cannot be taken.
QString valueFault(const QString& path, const QString& section, const QString& key, const QString& text,
                   const QString& why)
{
    // The five texts go into one arg call, which fills the markers in a single pass: a "%1" inside
    // the file's own text stays as it is. A chain of single calls would replace it.
    return QStringLiteral("%1 of [%2] in %3 is \"%4\": %5").arg(key, section, QFileInfo(path).fileName(), text, why);
}
}  // namespace

// The enumerator is the index into this array, so the entries must stand in the order of
// TestSelection. There is no range check here; a raw number goes through SelectionFromIndex first.
// A type list must not be longer than kTypeCount, and the last field of an entry is its grid's row
// count, at most 5 as FillTransientGrid gives no more.
const SelectionInfo& InfoOf(TestSelection s)
{
    static const std::array<SelectionInfo, kSelectionCount> infos{{
        {"Figure A", "Transparancy time tests conform Figure A", "ABD010018_TransTableA.ini",
         {"1", "2", "3", "4", "5", "10", "20", "50", "100", "200"}, "Time Tt:", true, 5},
        {"Fig B: Table 1.1", "Switching tests confirm Figure B, Table 1.1 for AC or DC Networks",
         "ABD010018_TransTable11.ini", numberedTypes(11), "Type No:", false, 4},
        {"Fig B: Table 1.2", "Switching tests confirm Figure B, Table 1.2 for NBPT DC Networks",
         "ABD010018_TransTable12.ini", numberedTypes(5), "Type No:", false, 4},
        {"Fig B: Table 2", "Additional switching tests confirm Figure B, Table 2 for VF networks",
         "ABD010018_TransTable2.ini", romanTypes(), "Type No:", false, 1},
    }};
    return infos[size_t(int(s))];
}

// Keeps InfoOf inside its array: 0 to 3 pass, while -1 or 4 gives Table11.
TestSelection SelectionFromIndex(int index)
{
    return index >= 0 && index < kSelectionCount ? TestSelection(index) : TestSelection::Table11;
}

bool SelectionEnabled(TestSelection s, OutputMode mode)
{
    switch (s) {
    case TestSelection::Table12: return mode == OutputMode::Dc;
    case TestSelection::Table2: return mode != OutputMode::Dc;
    // Figure A and Table 1.1 go with every output mode, which makes Table 1.1 the choice to fall
    // back on when a mode change rules out the present one.
    default: return true;
    }
}

bool LoadTransientTable(const QString& path, TransientTable& table, QString* error)
{
    const IniSnapshot ini(path);
    if (!ini.exists() || !ini.readable()) {
        if (error)
            *error = QStringLiteral("The transient table file %1 was not found or cannot be read.").arg(path);
        return false;
    }
    // Starting from the present table is what lets an empty frequency keep its earlier text.
    // Working on a copy means that a bad time in type 7 does not leave types 1 to 6 already
    // replaced.
    TransientTable t = table;
    // The loop covers eleven types whichever table is read: a file with sections for five types
    // leaves types 6 to 11 at 1 ms and "400".
    for (int type = 1; type <= kTypeCount; ++type) {
        const QString section = typeSection(type);
        for (int k = 1; k <= 5; ++k) {
            const int v = ini.integer(section, timeKey(k), 1);
            // Tested as int before the value is narrowed: 40000 put straight into a qint16 would
            // come out as -25536. The message reads the key again as text, to quote it as the file
            // has it.
            if (v < -32768 || v > 32767) {
                if (error)
                    *error = valueFault(path, section, timeKey(k),
                                        ini.string(section, timeKey(k), QString()).trimmed(),
                                        QStringLiteral("a time takes a whole number of ms from -32768 to 32767. "
                                                       "The table was not loaded."));
                return false;
            }
            t.times[size_t(type - 1)][size_t(k - 1)] = qint16(v);
        }
        // The default serves a missing key. A key that is there without a value comes back empty,
        // and the test below then leaves the frequency alone.
        const QString f1 = ini.string(section, QStringLiteral("FreqF1"), QStringLiteral("400")).trimmed();
        if (!f1.isEmpty())
            t.freqF1[size_t(type - 1)] = f1;
        const QString f2 = ini.string(section, QStringLiteral("FreqF2"), QStringLiteral("400")).trimmed();
        if (!f2.isEmpty())
            t.freqF2[size_t(type - 1)] = f2;
    }
    table = t;
    return true;
}

// The grid's spin boxes, CellValue and the file loader all take their limits from here: 150 passes
// as a duration or a fall time and is refused as a rise time.
ColumnLimits LimitsOf(int column)
{
    return column == 2 ? ColumnLimits{1, 100} : ColumnLimits{1, 5000};
}

// The index is the grid column, so the order must match GridRow. The save and load messages also
// name a column through this list.
const QStringList& ColumnHeaders()
{
    static const QStringList h{"T1 (Duration)", "T2 (Fall)", "T3 (Rise)"};
    return h;
}

// Both limits are inside the range: column 2 takes 1 and 100 and refuses 0 and 101. Text that is
// no whole number is refused before the limits are looked at.
std::optional<int> CellValue(int column, const QString& text)
{
    const std::optional<int> v = wholeNumber(text);
    const ColumnLimits lim = LimitsOf(column);
    if (!v || *v < lim.minimum || *v > lim.maximum)
        return std::nullopt;
    return v;
}

// With the times 10, 20, 30, 40 and 50 for a type, the rows are 10/20/40, 10/20/50, 10/30/40 and
// 10/30/50: the duration is constant and the rise time changes fastest.
FilledGrid FillTransientGrid(const TransientTable& table, int type, int rows)
{
    FilledGrid g;
    // Clamped before it becomes an index: type 0 reads the first entry and type 15 the eleventh.
    const size_t t = size_t(qBound(1, type, kTypeCount) - 1);
    const auto& tm = table.times[t];
    // Takes the number of the Time key, from 1 to 5, and not the array index, so the two lists
    // below can name the keys.
    auto text = [&](int k) { return QString::number(tm[size_t(k - 1)]); };
    // Rows 1 to 4: the two fall times by the two rise times; a fifth row
    // (Figure A) repeats the fourth.
    static const int fall[5] = {2, 2, 3, 3, 3};
    static const int rise[5] = {4, 5, 4, 5, 5};
    // Asking for more than five rows gives five. The single row of Table 2 gets just the first
    // pair, Time2 with Time4.
    for (int r = 0; r < rows && r < 5; ++r)
        g.rows << GridRow{text(1), text(fall[r]), text(rise[r])};
    g.freqF1 = table.freqF1[t];
    g.freqF2 = table.freqF2[t];
    return g;
}

float GetRangeMaxVoltage()
{
    return float(tables::GetRangeMaxVoltage(tables::DcRangeCheck::DcLimits, true));
}

// Any result other than an accepted entry gives nothing and no reason, so a caller that wants a
// message has to word its own.
std::optional<QString> CheckedVnom(const QString& text, float rangeMax)
{
    const auto r = TakeEntry(text, VnomRule(rangeMax), DisplayDecimalChar());
    if (const auto* e = std::get_if<AcceptedEntry>(&r))
        return e->text;
    return std::nullopt;
}

namespace {
// The limits quoted in messages get the mask of the box, so 45 reads "45.0" or "45,0" by the
// workstation's decimal character.
QString oneDecimal(float v) { return numtext::formatMask(v, QStringLiteral("##0.0"), DisplayDecimalChar()); }
}  // namespace

// The range lies evenly around zero because a voltage may be negative: a rangeMax of 150 allows
// -150.0 to 150.0.
EntryRule VnomRule(float rangeMax)
{
    EntryRange range{-rangeMax, rangeMax, oneDecimal(-rangeMax), oneDecimal(rangeMax)};
    return EntryRule{QStringLiteral("##0.0"), range, QStringLiteral("Unom"),
                     QStringLiteral("No change in settings made.")};
}

EntryRule FrequencyRule(const QString& name, float freqMin, float freqMax)
{
    EntryRange range{freqMin, freqMax, oneDecimal(freqMin), oneDecimal(freqMax)};
    return EntryRule{QStringLiteral("##0.0"), range, name, QStringLiteral("No change in settings made.")};
}

EntryRule FnomRule(float freqMin, float freqMax) { return FrequencyRule(QStringLiteral("Freq"), freqMin, freqMax); }

// No limits are given here, since a delay that is too short is raised by CheckedDelay and not
// refused.
EntryRule DelayRule()
{
    return EntryRule{QStringLiteral("##0.000"), {}, QStringLiteral("Delay after each trans")};
}

// The rule deals with numbers, so saving and loading both look for "DC" before they call this.
std::optional<QString> CheckedFnom(const QString& text, float freqMin, float freqMax)
{
    const auto r = TakeEntry(text, FnomRule(freqMin, freqMax), DisplayDecimalChar());
    if (const auto* e = std::get_if<AcceptedEntry>(&r))
        return e->text;
    return std::nullopt;
}

QString CheckedDelay(const QString& text)
{
    float d = ParseSingle(text);
    // Written as a negated comparison so that it also catches NaN, for which every ordering test
    // is false; "d < 0.001f" would let it through. A delay of 0 or -2 becomes 0.001.
    if (!(d >= 0.001f))
        d = 0.001f;
    return numtext::formatMask(d, "##0.000", DisplayDecimalChar());
}

// The limits stand here as numbers and as texts, and again in the sentence. A change has to reach
// them all, and the messages of SaveUserTestFile and LoadUserTestFile that name 1 and 9999.
EntryRule RepeatRule()
{
    EntryRange range{1, 9999, QStringLiteral("1"), QStringLiteral("9999"), true};
    return EntryRule{QStringLiteral("0"), range, QStringLiteral("Repeat"),
                   QStringLiteral("The repeat count takes a whole number from 1 to 9999.")};
}

std::optional<QString> CheckedRepeat(const QString& text)
{
    const auto r = TakeEntry(text, RepeatRule(), DisplayDecimalChar());
    if (const auto* e = std::get_if<AcceptedEntry>(&r))
        return e->text;
    return std::nullopt;
}

// Checks and collects first: the writes gather in a list, and the file is touched only by the one
// call near the end. A refusal on the way therefore needs nothing undone.
bool SaveUserTestFile(const QString& path, const TestValues& v, QString* error)
{
    QList<IniWrite> writes;
    for (int r = 0; r < v.rows.size(); ++r) {
        for (int c = 0; c < kColumnCount; ++c) {
            // The number is written back from the int, so a cell " 07 " is stored as "7". An empty
            // cell is no number and ends the save.
            const std::optional<int> n = wholeNumber(v.rows.at(r)[size_t(c)]);
            if (!n) {
                if (error)
                    *error = QStringLiteral("Row %1, %2: \"%3\" is no whole number. The file was not saved.")
                                 .arg(r + 1)
                                 .arg(ColumnHeaders().at(c), v.rows.at(r)[size_t(c)]);
                return false;
            }
            writes.append({rowSection(r + 1), timeKey(c + 1), QString::number(*n)});
        }
    }
    const QString us = QStringLiteral("UserSettings");
    // The boxes' numbers go into the file with "." as decimal point, so the
    // file reads the same on a workstation of the other notation.
    const auto point = [](const QString& text) { return numtext::inNotation(text, QLatin1Char('.')); };
    writes.append({us, QStringLiteral("Vnom"), point(v.vnom)});
    // Nor a frequency Open would refuse: "DC", or one the source can give.
    if (v.fnom.compare(QLatin1String("DC"), Qt::CaseInsensitive) != 0 && !CheckedFnom(v.fnom, gFreqMin, gFreqMax)) {
        if (error)
            *error = QStringLiteral("Freq: \"%1\" is no frequency from %2 to %3 Hz. The file was not saved.")
                         .arg(v.fnom, FnomRule(gFreqMin, gFreqMax).range.lowText,
                              FnomRule(gFreqMin, gFreqMax).range.highText);
        return false;
    }
    writes.append({us, QStringLiteral("Fnom"), point(v.fnom)});
    writes.append({us, QStringLiteral("Delay"), point(v.delay)});
    // What Open would refuse is not written: the count goes into the file
    // only as a whole number from 1 to 9999.
    const std::optional<QString> repeat = CheckedRepeat(v.repeat);
    if (!repeat) {
        if (error)
            *error = QStringLiteral("Repeat: \"%1\" is no whole number from 1 to 9999. The file was not saved.")
                         .arg(v.repeat);
        return false;
    }
    writes.append({us, QStringLiteral("Repeat"), *repeat});
    // Flags are stored as 1 or 0; the loader takes any number other than 0 as set.
    writes.append({us, QStringLiteral("RetriggerFlag"), QString::number(v.retrigger ? 1 : 0)});
    writes.append({us, QStringLiteral("FreqF1"), point(v.freqF1)});
    writes.append({us, QStringLiteral("FreqF2"), point(v.freqF2)});
    // Phase keys count from 0, Phase0 to Phase2, unlike the Row and Time names, which begin at 1.
    for (int p = 0; p < 3; ++p)
        writes.append({QStringLiteral("PhaseSelection"), QStringLiteral("Phase") + QString::number(p),
                       QString::number(v.phases[size_t(p)] ? 1 : 0)});
    QString why;
    if (!WritePrivateProfileStrings(writes, path, &why)) {
        if (error)
            *error = FileNotWrittenMessage(path, why);
        return false;
    }
    return true;
}

// Goes from the whole file to its single values: is it there, is it of this kind, then the rows,
// then each setting. The first thing that cannot be taken ends the load.
bool LoadUserTestFile(const QString& path, int rowCount, const TestValues& current, TestValues& out, QString* error)
{
    const IniSnapshot ini(path);
    if (!ini.exists() || !ini.readable()) {
        if (error)
            *error = QStringLiteral("The user test file %1 was not found or cannot be read.").arg(path);
        return false;
    }
    // Returns false so that a check can report and leave in one statement.
    auto refuse = [&](const QString& section, const QString& key, const QString& text, const QString& why) {
        if (error)
            *error = valueFault(path, section, key, text, why + QStringLiteral(" Nothing was loaded."));
        return false;
    };
    // A file of another kind (empty, no text, cut short, none of the
    // sections a user test file holds) or a setting that is no number.
    const QString kind = QStringLiteral("switching user test");
    const QString us = QStringLiteral("UserSettings");
    const QString ps = QStringLiteral("PhaseSelection");
    QStringList sections{us, ps};
    for (int r = 1; r <= rowCount; ++r)
        sections << rowSection(r);
    // Each test runs only while no fault is found, so the first one is reported. The delay gets
    // its number check here, as its text is taken further down without another; the voltage,
    // frequencies and repeat count have their own checks below.
    std::optional<QString> fault = filekind::iniFault(path, kind, sections);
    if (!fault)
        fault = filekind::numbersFault(ini, path, kind, us, {QStringLiteral("Delay")}, filekind::Number::Decimal);
    if (!fault)
        fault = filekind::numbersFault(ini, path, kind, us, {QStringLiteral("RetriggerFlag")}, filekind::Number::Whole);
    if (!fault)
        fault = filekind::numbersFault(ini, path, kind, ps,
                                       {QStringLiteral("Phase0"), QStringLiteral("Phase1"), QStringLiteral("Phase2")},
                                       filekind::Number::Whole);
    if (fault) {
        if (error)
            *error = *fault;
        return false;
    }
    // What an empty text in the file leaves alone comes from this copy.
    TestValues v = current;
    // The rows up to the last the file names: a row after it is no row of
    // the file's test (it neither runs nor prints). A file that names no row
    // has every row of the grid, each time at its default, as it reads
    // without the rows' sections: a test always has rows to run.
    int fileRows = 0;
    // The highest section counts, not how many there are: with Row1 and Row3 present the test has
    // three rows, and the second reads 1 in each column.
    for (int r = 1; r <= rowCount; ++r)
        if (ini.hasSection(rowSection(r)))
            fileRows = r;
    if (fileRows == 0)
        fileRows = rowCount;
    v.rows.clear();
    v.rows.resize(fileRows);
    for (int r = 0; r < fileRows; ++r) {
        for (int c = 0; c < kColumnCount; ++c) {
            const QString text = ini.string(rowSection(r + 1), timeKey(c + 1), QStringLiteral("1")).trimmed();
            // A time of 0 is read as written: the list counts it as 1 ms.
            std::optional<int> n = CellValue(c, text);
            // CellValue refuses 0 because the columns begin at 1, so 0 is let in separately. An
            // empty optional does not equal 0, so "-1" and "abc" stay refused.
            if (!n && wholeNumber(text) == 0)
                n = 0;
            if (!n) {
                const ColumnLimits lim = LimitsOf(c);
                return refuse(rowSection(r + 1), timeKey(c + 1), text,
                              QStringLiteral("%1 takes a whole number from %2 to %3.")
                                  .arg(ColumnHeaders().at(c))
                                  .arg(lim.minimum)
                                  .arg(lim.maximum));
            }
            v.rows[r][size_t(c)] = QString::number(*n);
        }
    }
    // A number of the file, written with either decimal point, comes into
    // the box in the workstation's notation.
    auto text = [&](const char* key, const QString& def) {
        return numtext::inNotation(ini.string(us, QString::fromLatin1(key), def).trimmed(), DisplayDecimalChar());
    };
    // A missing key gives 5 V; only a key with an empty text keeps the present voltage.
    const QString vnom = text("Vnom", QStringLiteral("5"));
    if (!vnom.isEmpty()) {
        // The limit is that of the present mode and range, so a file may load in one range and not
        // in another: at a limit of 150, "200.0" is refused.
        const float max = GetRangeMaxVoltage();
        const auto ok = CheckedVnom(vnom, max);
        if (!ok)
            return refuse(us, QStringLiteral("Vnom"), vnom,
                          QStringLiteral("the nominal voltage takes a number of at most %1 V.").arg(double(max)));
        v.vnom = *ok;  // as the box shows a typed voltage
    }
    const bool dc = gOutputMode == OutputMode::Dc;
    const QString fnom = text("Fnom", dc ? QStringLiteral("DC") : QStringLiteral("400"));
    if (!fnom.isEmpty()) {
        // "DC" names no frequency: it stands in DC output mode and leaves the
        // present frequency in the AC modes.
        if (fnom.compare(QLatin1String("DC"), Qt::CaseInsensitive) == 0) {
            if (dc)
                v.fnom = QStringLiteral("DC");
        } else if (dc) {
            // In DC mode a number in the file gives way to "DC" without a check against the
            // frequency limits.
            v.fnom = QStringLiteral("DC");
        } else {
            // By the box's own rule: shown, run and saved again as typed.
            const auto ok = CheckedFnom(fnom, gFreqMin, gFreqMax);
            if (!ok)
                return refuse(us, QStringLiteral("Fnom"), fnom,
                              QStringLiteral("the nominal frequency takes a number from %1 to %2 Hz.")
                                  .arg(double(gFreqMin))
                                  .arg(double(gFreqMax)));
            v.fnom = *ok;
        }
    }
    // The delay is taken as written: a run reads any text as a delay of
    // 0 or more.
    const QString delay = text("Delay", QStringLiteral("1"));
    if (!delay.isEmpty())
        v.delay = delay;
    const QString repeat = text("Repeat", QStringLiteral("1"));
    if (!repeat.isEmpty()) {
        const auto ok = CheckedRepeat(repeat);
        if (!ok)
            return refuse(us, QStringLiteral("Repeat"), repeat, QStringLiteral("the repeat count takes a whole number from 1 to 9999."));
        v.repeat = *ok;
    }
    // A missing flag reads as off, whereas a missing phase below reads as selected.
    v.retrigger = ini.integer(us, QStringLiteral("RetriggerFlag"), 0) != 0;
    for (const char* key : {"FreqF1", "FreqF2"}) {
        const QString f = text(key, QStringLiteral("400"));
        if (f.isEmpty())
            continue;
        // The number serves only the test; the text itself is kept, so "400" does not turn into
        // "400.0".
        float value = 0;
        if (!TryParseSingle(f, value) || value < 0)
            return refuse(us, QString::fromLatin1(key), f, QStringLiteral("a frequency takes a number of 0 or more."));
        (QLatin1String(key) == QLatin1String("FreqF1") ? v.freqF1 : v.freqF2) = f;
    }
    for (int p = 0; p < 3; ++p)
        v.phases[size_t(p)] =
            ini.integer(ps, QStringLiteral("Phase") + QString::number(p), 1) != 0;
    out = v;
    return true;
}

}  // namespace switching

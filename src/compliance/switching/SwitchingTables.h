#pragma once
#include <core/SourceTypes.h>
#include <core/ui/EntryBox.h>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The data behind the switching-transients window: the four test
// selections, the transient tables they load, the grid of transient
// permutations filled from a table, and the operator's user test files.

namespace switching {

// The test selections; the enumerator is the option button's index.
enum class TestSelection : int {
    FigureA = 0,
    Table11 = 1,   // Figure B, Table 1.1
    Table12 = 2,   // Figure B, Table 1.2 (DC networks)
    Table2 = 3,    // Figure B, Table 2 (variable-frequency networks)
};
inline constexpr int kSelectionCount = 4;

struct SelectionInfo {
    const char* caption;
    const char* toolTip;
    const char* tableFile;  // in the program folder
    QStringList types;      // the type list's texts; the type number is the position from 1
    const char* typeLabel;
    bool msShown;           // the "ms" label beside the type list
    int rows;               // rows of the permutation grid
};
const SelectionInfo& InfoOf(TestSelection s);
TestSelection SelectionFromIndex(int index);  // out of range: Table11
// Table 1.2 only in DC output mode, Table 2 only outside it.
bool SelectionEnabled(TestSelection s, OutputMode mode);

// A transient table: per type 1..11 the duration T1, the two fall times and
// the two rise times (ms), and the frequencies F1 and F2 as texts.
inline constexpr int kTypeCount = 11;
struct TransientTable {
    std::array<std::array<qint16, 5>, kTypeCount> times{};
    std::array<QString, kTypeCount> freqF1, freqF2;
};

// Reads a table file into `table`. A missing or unreadable file, or a time
// outside the 16-bit range, is an error (`table` unchanged); a missing
// section or key takes its default (1 ms, "400"); an empty frequency keeps
// the table's previous text.
bool LoadTransientTable(const QString& path, TransientTable& table, QString* error);

// One grid row: the texts of T1 (Duration), T2 (Fall), T3 (Rise).
using GridRow = std::array<QString, 3>;
inline constexpr int kColumnCount = 3;
struct ColumnLimits {
    int minimum;
    int maximum;
};
ColumnLimits LimitsOf(int column);  // column 0..2
const QStringList& ColumnHeaders();
// A cell text accepted by its column: a whole number within the limits.
std::optional<int> CellValue(int column, const QString& text);

struct FilledGrid {
    QList<GridRow> rows;
    QString freqF1, freqF2;
};
// The grid of `rows` rows for type 1..11 (clamped) from the table.
FilledGrid FillTransientGrid(const TransientTable& table, int type, int rows);

// The values of one test that a user test file keeps.
struct TestValues {
    QList<GridRow> rows;
    QString vnom = QStringLiteral("100.0");
    QString fnom = QStringLiteral("400.0");
    QString delay = QStringLiteral("1");
    QString repeat = QStringLiteral("1");
    QString freqF1 = QStringLiteral("400.0");
    QString freqF2 = QStringLiteral("400.0");
    bool retrigger = true;
    std::array<bool, 3> phases{true, true, true};
};

inline constexpr const char* kUserFileExtension = ".ABD0100_1_8";
inline constexpr const char* kUserFileFilter =
    "ABD100 Section 1.8 Voltage Dip Test (*.ABD0100_1_8)|*.ABD0100_1_8|All Files (*.*)|*.*";

// The checks of the window's entry boxes, shared by typed entries and values
// read from a user test file. Each gives the text the box shows, or nothing
// when the entry is refused.
std::optional<QString> CheckedVnom(const QString& text, float rangeMax);
// The rules of the window's number boxes, for typed values and the file's
// alike. The nominal voltage: one decimal, its magnitude at most rangeMax.
EntryRule VnomRule(float rangeMax);
// A frequency box (the nominal frequency "Freq", "Freq F1", "Freq F2"): one
// decimal, from freqMin to freqMax; the run never sets a frequency the
// source cannot give.
EntryRule FrequencyRule(const QString& name, float freqMin, float freqMax);
EntryRule FnomRule(float freqMin, float freqMax);
// The delay after each transient: three decimals (CheckedDelay then holds
// it to 0.001 s at least).
EntryRule DelayRule();
std::optional<QString> CheckedFnom(const QString& text, float freqMin, float freqMax);  // workstation notation
QString CheckedDelay(const QString& text);  // never refused: below 0.001 gives 0.001
// The repeat count's rule: a whole count 1..9999, typed or read from a file.
EntryRule RepeatRule();
std::optional<QString> CheckedRepeat(const QString& text);  // in the workstation's notation
// The highest nominal voltage of the present output mode and range.
float GetRangeMaxVoltage();

// Writes the grid and the values, keeping other sections and keys of an
// existing file. Whole or not at all: a cell that is no whole number, or a
// file that cannot be written, is an error and the file stays as it was.
bool SaveUserTestFile(const QString& path, const TestValues& v, QString* error);
// Reads a user test file for a grid of `rowCount` rows over `current`: a
// missing key keeps its default, an empty text keeps the present value,
// and a text is taken as written. Every value but the delay passes the
// checks of the typed entries; a refused value, or a missing file, is an
// error and nothing is taken (`out` unchanged).
bool LoadUserTestFile(const QString& path, int rowCount, const TestValues& current, TestValues& out,
                      QString* error);

}  // namespace switching

#pragma once
#include <core/NumberEntry.h>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The EN 61000-4-11 test tables and the sequence grid's rules, without the
// window: the window shows the grid and calls these.

// The test mode; stored (and passed to the grid procedures) as 0 and 1.
enum class IecMode { Dips = 0, Variations = 1 };

inline constexpr int kIecDipRows = 101;  // rows 0 to 100 of the dip tables
inline constexpr int kIecVarRows = 3;    // rows 0 to 2 of the variation tables

struct IecTestTables {
    std::array<int, kIecDipRows> TestLevel{};     // dip level, % of Unom
    std::array<float, kIecDipRows> CycleTime{};   // dip duration, cycles
    std::array<float, kIecDipRows> StartPhase{};  // degrees
    std::array<int, kIecDipRows> GapDelay{};      // wait after the sequence, s; -1 operator pause
    std::array<int, kIecVarRows> VarLevel{};      // % of Unom; -1 no variation
    std::array<int, kIecVarRows> InterVarDelay{}; // s; -1 operator pause
    int SeqRepeat = 0;                            // repetitions of each sequence
    int SeqDuration = 0;                          // gap at Unom between repeats, s
    int SeqNumberDips = 0;                        // dip rows in use
    int InterSeqDelay = 0;                        // counted by the estimates only, s
    QString UserPrompt;                           // text of an operator pause
    int MeasUpdateRate = 0;                       // read-back interval, ms
    float FallTimeVar = 0, HoldTimeVar = 0, RiseTimeVar = 0;  // Td, Ts, Ti in cycles
};

// One column of the sequence grid (columns 1 to 6).
struct SequenceColumn {
    QString header;
    int decimals = 0;  // 0: an integer cell
    double minimum = 0;
    double maximum = 0;
};
inline constexpr int kSequenceColumns = 6;
const std::array<SequenceColumn, kSequenceColumns>& SequenceColumns(IecMode mode);
// The rule of a cell of the column (col counts from 1): its decimals (an
// integer column takes whole numbers only), its limits and its header. A
// typed cell and a cell read for a run or Save go through it alike.
EntryRule SequenceCellRule(IecMode mode, int col);
// A cell's text through its column's rule, in the workstation's notation;
// else the refusal naming the row (from 1) and the column.
std::variant<AcceptedEntry, QString> TakeSequenceCell(const QString& text, IecMode mode, int row, int col);
// Data rows of the grid: 100 for dips, 2 for variations.
int SequenceDataRows(IecMode mode);
// The number of sequences a run of the mode has.
int SequenceCount(const IecTestTables& t, IecMode mode);

// The grid's data rows as text (row r holds grid row r + 1, six cells each).
using SequenceGridText = QList<QStringList>;

// The tables as grid text: every row empty, then the rows in use written.
SequenceGridText FillSequenceGrid(const IecTestTables& t, IecMode mode);

// Copies the grid into the tables. Corrected cells are written back into
// the grid. A cell that is not a number where one is needed ends the copy:
// `error` then holds the message and the tables keep what was read.
struct SequenceReadResult {
    bool ok = true;
    QString error;
    bool tsTiReset = false;  // a zero Ts or Ti was set to 0.5
};
SequenceReadResult ReadSequenceGrid(SequenceGridText& grid, IecMode mode, IecTestTables& t);
QString TsTiWarningText();

// Start's look at the rows a run takes (dip rows up to the first empty
// level, both variation rows): a cell reads as 0 when empty, and a column
// starting at 1 (the count of dips or variations, the gap between dips)
// holds no 0: the source refuses a list count of 0, and a gap of 0 runs the
// repeated dips into one. The refusal names the first row and column that
// is empty or below its least value; empty when there is none.
QString EmptyCellRefusal(const SequenceGridText& grid, IecMode mode);

// After a change of a cell in a shared column (dips 4 and 5, variations 2 to
// 5): the column's value in every row in use. False when the column is not
// shared (nothing changes). `col` counts from 1, `row` from 0 (data rows).
// A text typed as exactly "0" becomes 1; `typed` is the text as the operator
// typed it (before the cell was rounded to its column's format), else the
// cell's text is taken, so "0.0" typed in Ts stays 0 for the reset to 0.5.
bool ApplySharedColumn(SequenceGridText& grid, IecMode mode, int col, int row, const IecTestTables& t,
                       const std::optional<QString>& typed = std::nullopt);

// Test-time estimates in seconds: the one shown after a mode change and the
// one shown after a test file was opened.
double ModeChangeEstimate(const IecTestTables& t, IecMode mode, double fnom);
double OpenedFileEstimate(const IecTestTables& t, IecMode mode, double fnom);
// "Test time = mm:ss" for an estimate.
QString TestTimeText(double seconds);

// A nominal entry held within its limits: index 0 Unom (0 to the range's
// highest voltage), 1 Fnom (the operator's frequency limits).
struct NominalCheck {
    double value = 0;
    bool corrected = false;
};
NominalCheck CheckNominal(double value, double minimum, double maximum);
QString NominalWarningText();
// The rule reading a nominal value, typed or from a test file or its
// companion: Unom (index 0) or Fnom (1), any number. A typed value shows
// whole volts or hertz (EnteredNominalText), its fraction held for the
// test-time estimate; a file's value shows as the file holds it ("230.55").
// The run sends and Save writes what the box shows. The limits are the
// window's, held by CheckNominal.
EntryRule NominalRule(int index);
// A nominal box's text for a typed value: whole volts or hertz, the
// fraction cut off, in "##0" ("230.55" shows "230", "45.7" shows "45").
QString EnteredNominalText(double value);
// A nominal box's text for the source's own setting shown when the window
// loads: rounded to whole volts or hertz, in "##0" (230.5 shows "231").
QString NominalText(double value);
// The pre-test delay's rule: whole seconds from 0, as the test file keeps
// them, so the delay shown is the one run, saved and read back.
EntryRule PreTestDelayRule();

// A number as the grid shows it: plain decimal text with the separator.
QString GridNumberText(double v);
// The workstation's decimal separator.
QChar DecimalChar();

#pragma once
#include <QColor>
#include <QString>
#include <QVector>
#include <optional>

// The sequence grid's contents without a window: 50 test steps of three rows
// each (high limits, the step, low limits), ten data columns, the headers,
// row labels, hidden columns and cell colours. The sequencer window shows it;
// the run writes into it; the sequence file stores all of it.

namespace sequence {

constexpr int Columns = 10;  // data columns 1..10; column 0 holds the row labels
constexpr int Steps = 50;
constexpr int Rows = 3 * Steps;  // data rows 1..150; row 0 holds the headers

enum class Col : int { Status = 1, Freq = 2, Volt = 3, CurLim = 4, Dwell = 5,
                       Vrms = 6, Irms = 7, Ipeak = 8, Power = 9, PF = 10 };
enum class RowKind { HighLimit, Step, LowLimit };

inline const QColor White{255, 255, 255};
inline const QColor Grey{192, 192, 192};
inline const QColor LightRed{255, 192, 192};

inline RowKind KindOfRow(int row) { return row % 3 == 1 ? RowKind::HighLimit : row % 3 == 2 ? RowKind::Step : RowKind::LowLimit; }
inline int StepRow(int step) { return 3 * step - 1; }
inline int StepOfRow(int row) { return (row + 2) / 3; }

struct Cell {
    QString text;
    QColor colour = White;
    friend bool operator==(const Cell& a, const Cell& b) { return a.text == b.text && a.colour == b.colour; }
};

class SequenceGrid {
public:
    SequenceGrid() { init(false); }
    // The layout: headers (DC names in DC mode), row labels, hidden columns
    // 2 and 10 in DC mode; then cleared.
    void init(bool dcMode);
    // Empties every cell, whitens the grid and greys the stimulus columns of
    // the limit rows.
    void clear();
    // The headers and hidden columns of the output mode; cells stay.
    void applyOutputMode(bool dcMode);
    // Measured values, status texts and their marks of an earlier run.
    void clearRunResults();

    Cell& cell(int row, int col) { return m_cells[index(row, col)]; }
    const Cell& cell(int row, int col) const { return m_cells[index(row, col)]; }
    QString text(int row, int col) const { return cell(row, col).text; }
    void setText(int row, int col, const QString& t) { cell(row, col).text = t; }
    // Header text (row 0) of a column, label (column 0) of a row.
    QString header(int col) const { return text(0, col); }
    QString rowLabel(int row) const { return text(row, 0); }
    bool columnHidden(int col) const { return m_hidden.at(col); }
    void setColumnHidden(int col, bool hidden) { m_hidden[col] = hidden; }

    friend bool operator==(const SequenceGrid& a, const SequenceGrid& b)
    {
        return a.m_cells == b.m_cells && a.m_hidden == b.m_hidden;
    }

private:
    static int index(int row, int col) { return row * (Columns + 1) + col; }
    QVector<Cell> m_cells = QVector<Cell>((Rows + 1) * (Columns + 1));
    QVector<bool> m_hidden = QVector<bool>(Columns + 1, false);
};


// The values a cell of a data column accepts, by the output mode and limits
// in force. The Volt column takes the DC range limit in DC mode (either
// sign), the AC one otherwise.
struct RangeLimits {
    bool dcMode = false;
    float freqMin = 0, freqMax = 0;
    float acVoltHigh = 0, dcVoltHigh = 0;
    float currentMax = 0;
};
// What a number cell (columns 2 to 10) shows of a value: three decimals in
// the workstation's notation.
QString NumberCellText(double v);

struct ValueRange {
    double low, high;
};
ValueRange ColumnRange(int col, const RangeLimits& l);

// Checks a step row's measured values (columns 6 to 10) against the limit
// rows above and below; failed values and limit statuses turn light red,
// the limit rows' status cells read "pass" or "FAIL". True when a limit was
// violated or a value was not measured: a measured cell that holds a text
// that is no number (the run's "No reading"), or an empty one under a limit,
// fails the step and every limit of its column.
// A limit that is no number fails as well, and *error says which.
bool CheckAgainstLimits(SequenceGrid& g, int stepRow, QString* error = nullptr);

// The sequence file: our own text format holding every cell's text and
// colour, the headers, row labels and hidden columns (see README). Save
// writes the file whole or not at all and returns the error text ("" when
// written); Load returns nullopt with the error when the file cannot be read
// or is cut short or malformed. A note (a result copy whose report could not
// be printed says so) follows the "end" line, where readers do not look.
QString SaveSequenceFile(const QString& path, const SequenceGrid& g, const QString& note = QString());
std::optional<SequenceGrid> LoadSequenceFile(const QString& path, QString* error = nullptr);

// The companion user-data file of a sequence file: its last four characters
// replaced by ".ini".
QString CompanionIniName(const QString& seqPath);
struct UserData {
    QString testedBy, eut, comment;
};
// Non-empty values replace the texts; missing file or keys change nothing.
void LoadSequenceUserData(const QString& iniPath, UserData& u);
// Writes the three values in one replacement of the file; false and the
// reason when it cannot be written (it is then left as it was).
bool SaveSequenceUserData(const QString& iniPath, const UserData& u, QString* why = nullptr);

}  // namespace sequence

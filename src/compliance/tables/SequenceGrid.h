#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// The step grid of a test sequence and the test table of a power group, as
// plain data. Cells hold the texts the operator sees (numbers with the
// workstation's decimal separator); the file layer converts at the border.
namespace tables {

// Step columns by position, as the run reads them.
enum class StepColumn : int {
    Freq = 1,
    FreqSlew = 2,
    VoltA = 3,
    VoltSlewA = 4,
    ShapeA = 5,
    VoltB = 6,
    VoltSlewB = 7,
    ShapeB = 8,
    VoltC = 9,
    VoltSlewC = 10,
    ShapeC = 11,
    Dwell = 12,
    Loop = 13,
};
constexpr int column(StepColumn c) { return static_cast<int>(c); }
// Voltage, voltage-slew and shape column of phase p (0..2).
constexpr int voltColumn(int p) { return 3 + 3 * p; }
constexpr int voltSlewColumn(int p) { return 4 + 3 * p; }
constexpr int shapeColumn(int p) { return 5 + 3 * p; }

// Headers the engine looks columns up by.
namespace header {
inline const QString Link = QStringLiteral("Link");
inline const QString Dwell = QStringLiteral("Dwell");
inline const QString Loop = QStringLiteral("Loop");
inline const QString Freq = QStringLiteral("Freq");
inline const QString VoltA = QStringLiteral("Volt_A");
inline const QString VoltB = QStringLiteral("Volt_B");
inline const QString VoltC = QStringLiteral("Volt_C");
}

// The first column (1..) whose header begins with name, compared without
// regard to case; nullopt when there is none (never the row-label column 0).
std::optional<int> FindColumnByHeader(const QStringList& headers, const QString& name);

// A grid of rows 1..rowCount() and columns 1..columnCount(); index 0 of
// headers and widths is the row-label column, rows are stored from 1.
class CellGrid {
public:
    CellGrid() = default;
    CellGrid(int rows, int columns);

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    int columnCount() const { return m_columns; }

    // Cell text; "" outside the grid. Row 0 gives the header.
    QString cell(int row, int col) const;
    // False (nothing changed) outside rows 1..rowCount, columns 1..columnCount.
    bool setCell(int row, int col, const QString& text);

    QString header(int col) const;
    void setHeader(int col, const QString& text);
    const QStringList& headers() const { return m_headers; }  // 0..columnCount

    // Width of a column in percent of the grid's usable width.
    double width(int col) const;
    void setWidth(int col, double percent);

    // Row texts 1..columnCount (index 0 of the list is column 1).
    QStringList rowCells(int row) const;
    void setRowCells(int row, const QStringList& cells);

    void resize(int rows, int columns);
    void insertRow(int row);  // an empty row at row (1..rowCount+1)
    void removeRow(int row);  // rows below move up
    std::optional<int> findColumn(const QString& name) const { return FindColumnByHeader(m_headers, name); }

private:
    int m_columns = 0;
    QStringList m_headers{QString()};
    QList<double> m_widths{8.0};
    QList<QStringList> m_rows;
};

// Which step columns the grid shows (index 0..columnCount; 0 is the row
// labels): frequency and frequency slew (1, 2) only when frequency is on,
// the voltage, slew and shape of phases B and C (6..11) only when phasesBC
// is on, and never the last column (the step description, shown apart)
// unless it is the only one.
QVector<bool> StepColumnsShown(int columnCount, bool frequency, bool phasesBC);

// A test table (structure table): one test per row; the last column names
// the test's sequence file (without folder and extension).
struct StructureTable {
    QString description = QStringLiteral("Table X");
    CellGrid grid{1, 1};

    QString sequenceName(int row) const { return grid.cell(row, grid.columnCount()); }
    // Cells 1 and 2 joined, a TAB, then cell 3 (empty cells add nothing).
    QString testDescription(int row) const;
};

// A test sequence: the step grid and its two header settings.
struct SequenceGrid {
    QString description = QStringLiteral("Table X");
    bool phaseDisplay = true;  // PhaseDisplay (0 clears "Show Phase B, C data")
    CellGrid grid{1, 1};

    // The last cell of a row: the step's description.
    QString stepDescription(int row) const { return grid.cell(row, grid.columnCount()); }
};

}  // namespace tables

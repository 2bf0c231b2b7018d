#pragma once
#include <QColor>
#include <QString>
#include <QStringList>
#include <array>

class QTableWidget;

// The transient editor's step grid as the list expansion, the validation and
// the report print see it. The editor owns the grid; these services read its
// cells by row (1..100) and column (1 "Type" .. 7 "Strt Phs") and rewrite
// texts and colours.

namespace steps {

enum class StepType : int {
    Empty = 0, VDrop = 1, VStep = 2, VSurgeSag = 3, VSweep = 4,
    FStep = 5, FSurgeSag = 6, FSweep = 7, VFStep = 8, VFSweep = 9, Delay = 10,
};

namespace col {
constexpr int Type = 1, Time = 2, Volt = 3, Freq = 4, Repeat = 5, Wave = 6, Phase = 7;
constexpr int Last = 7;
}

constexpr int StepRows = 100;
// The shortest step and the dwell of every return point, s.
constexpr float MinStepTime = 0.001f;
// The slew entry of an instant change.
inline const QString InstantSlew = QStringLiteral("max");

// The type number of a type text, compared in lower case; 0 for any text
// that is no type ("Empty" included).
int StepTypeIndex(const QString& text);
// The type texts the type cell offers: all eleven in AC and AC+DC, the
// voltage types and "Delay" in DC.
QStringList StepTypeTexts(bool dcMode);
// True when a step of the type uses the column (its cell is then white).
bool StepUsesColumn(int type, int column);

class StepGrid {
public:
    virtual ~StepGrid() = default;
    virtual int lastRow() const { return StepRows; }
    virtual QString text(int row, int column) const = 0;
    // The column's header as the grid shows it.
    virtual QString header(int column) const = 0;
    virtual void setText(int row, int column, const QString& text) = 0;
    virtual void setBackground(int row, int column, const QColor& colour) = 0;
    // Makes the cell the grid's active cell.
    virtual void selectCell(int row, int column) = 0;
    // RowTypes: the step type number of each row as the validation found it.
    virtual int rowType(int row) const = 0;
    virtual void setRowType(int row, int type) = 0;
    // Paints the row by its RowTypes entry: used cells white, the others
    // light grey with their text cleared.
    virtual void applyRowTypeLayout(int row) = 0;
};

// The last row of the run of non-empty rows that starts at `start`.
int FindSegmentEnd(const StepGrid& grid, int start);
// The row at which the program would need more than 99 list points (two per
// V Drop, V Srg/Sag and F Srg/Sag, one per other step; the count restarts at
// a row with a start phase; the scan ends at the first row that is no
// step); 0 when it fits.
int CheckListCapacity(const StepGrid& grid);

// The step grid over a QTableWidget whose row r-1 and column c-1 hold grid
// row r and column c; the vertical header carries the row numbers.
class TableStepGrid : public StepGrid {
public:
    explicit TableStepGrid(QTableWidget* table);
    // Sets the table up as a step grid: 100 rows, 7 columns and headers.
    void setUp(bool dcMode, bool cycles, bool relative);

    QString text(int row, int column) const override;
    QString header(int column) const override;
    void setText(int row, int column, const QString& text) override;
    void setBackground(int row, int column, const QColor& colour) override;
    QColor background(int row, int column) const;
    void selectCell(int row, int column) override;
    int rowType(int row) const override { return m_rowTypes.at(size_t(row)); }
    void setRowType(int row, int type) override { m_rowTypes.at(size_t(row)) = type; }
    void applyRowTypeLayout(int row) override;
    QTableWidget* table() const { return m_table; }

private:
    QTableWidget* m_table;
    std::array<int, StepRows + 1> m_rowTypes{};
};

inline const QColor UnusedCellColour = QColor(224, 224, 224);
inline const QColor PhaseMarkColour = QColor(255, 255, 0);

}  // namespace steps

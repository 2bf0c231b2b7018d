/*
 * Holds the rules of the transient step table and the grid class that keeps them on a
 * QTableWidget. A step's type text is turned into a type number, and that number decides which
 * columns the step uses, where a segment ends and how many list points it takes. The free
 * functions read through the StepGrid interface, while TableStepGrid maps its rows and columns,
 * counted from 1, to the widget's, counted from 0.
 */
#include "StepGrid.h"
#include <QSignalBlocker>
#include <QTableWidget>

namespace steps {

namespace {
const QStringList& typeTexts()
{
    // The position in this list is the type number that the numeric tests here and in the
    // expansion rely on, so entries must not be reordered.
    static const QStringList t = {"Empty", "V Drop", "V Step", "V Srg/Sag", "V Sweep", "F Step",
                                  "F Srg/Sag", "F Sweep", "VF Step", "VF Sweep", "Delay"};
    return t;
}
}  // namespace

// Ignores case but not surrounding blanks. The search starts at 1, so "Empty", an empty cell and
// unknown text all give 0, "no step".
int StepTypeIndex(const QString& text)
{
    const QString t = text.toLower();
    const QStringList& all = typeTexts();
    for (int i = 1; i < all.size(); ++i)
        if (all.at(i).toLower() == t)
            return i;
    return 0;
}

QStringList StepTypeTexts(bool dcMode)
{
    const QStringList& all = typeTexts();
    if (!dcMode)
        return all;
    // Positions in this shorter list are not type numbers: Delay is sixth here but remains type
    // 10. Go from text to type with StepTypeIndex.
    return {all.at(0), all.at(1), all.at(2), all.at(3), all.at(4), all.at(10)};
}

bool StepUsesColumn(int type, int column)
{
    if (type < 1 || type > 10)
        return column == col::Type;
    switch (column) {
    case col::Type:
    case col::Time:
        return true;
    case col::Wave:
        return type != 10;
    case col::Volt:
        return type == 2 || type == 3 || type == 4 || type == 8 || type == 9;
    case col::Freq:
        return type >= 5 && type <= 9;
    case col::Repeat:
        // Drops, surges, sags and delays take no repeat count.
        return type != 1 && type != 3 && type != 6 && type != 10;
    case col::Phase:
        return type != 10;
    default:
        return false;
    }
}

// Returns the last row of the unbroken run of steps after start. The start row itself is not
// tested and is returned when no step follows it.
int FindSegmentEnd(const StepGrid& grid, int start)
{
    int row = start;
    while (row < grid.lastRow() && StepTypeIndex(grid.text(row + 1, col::Type)) != 0)
        ++row;
    return row;
}

// Returns 0 when every segment fits in 99 points, else the row that exceeds them. Text in the
// Phase column starts a new count.
int CheckListCapacity(const StepGrid& grid)
{
    int points = 0;
    for (int row = 1; row <= grid.lastRow(); ++row) {
        if (!grid.text(row, col::Phase).isEmpty())
            points = 0;
        const int type = StepTypeIndex(grid.text(row, col::Type));
        if (type == 0)
            break;  // the program ends at the first row that is no step
        // Drops, surges and sags expand to two points, the step and the return. 49 drops and one V
        // Step fill 99 points; a further step in row 51 makes 100, and 51 is returned.
        points += (type == 1 || type == 3 || type == 6) ? 2 : 1;
        if (points > 99)
            return row;
    }
    return 0;
}

TableStepGrid::TableStepGrid(QTableWidget* table) : m_table(table) {}

void TableStepGrid::setUp(bool dcMode, bool cycles, bool relative)
{
    m_table->setRowCount(StepRows);
    m_table->setColumnCount(col::Last);
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Type"), cycles && !dcMode ? QStringLiteral("Cycles") : QStringLiteral("Time (s)"),
         relative ? QStringLiteral("Volt (%)") : QStringLiteral("Voltage"),
         relative ? QStringLiteral("Freq. (%)") : QStringLiteral("Freq."), QStringLiteral("Repeat"),
         QStringLiteral("Waveform"), dcMode ? QStringLiteral("Break") : QStringLiteral("Strt Phs")});
    QStringList rows;
    for (int r = 1; r <= StepRows; ++r)
        rows << QString::number(r);
    m_table->setVerticalHeaderLabels(rows);
    m_rowTypes.fill(0);
}

QString TableStepGrid::text(int row, int column) const
{
    const QTableWidgetItem* it = m_table->item(row - 1, column - 1);
    return it ? it->text() : QString();
}

QString TableStepGrid::header(int column) const
{
    const QTableWidgetItem* it = m_table->horizontalHeaderItem(column - 1);
    return it ? it->text() : QString();
}

void TableStepGrid::setText(int row, int column, const QString& text)
{
    QTableWidgetItem* it = m_table->item(row - 1, column - 1);
    // A cell has no item until something is stored in it; the table takes ownership of the new
    // one.
    if (!it) {
        it = new QTableWidgetItem;
        m_table->setItem(row - 1, column - 1, it);
    }
    it->setText(text);
}

void TableStepGrid::setBackground(int row, int column, const QColor& colour)
{
    QTableWidgetItem* it = m_table->item(row - 1, column - 1);
    if (!it) {
        it = new QTableWidgetItem;
        m_table->setItem(row - 1, column - 1, it);
    }
    it->setBackground(colour);
}

QColor TableStepGrid::background(int row, int column) const
{
    const QTableWidgetItem* it = m_table->item(row - 1, column - 1);
    // An item whose background was never set has an empty brush with black as its colour, so it is
    // reported as white instead.
    if (!it || it->background().style() == Qt::NoBrush)
        return Qt::white;
    return it->background().color();
}

void TableStepGrid::selectCell(int row, int column)
{
    // Moving the active cell from code is no leaving of a cell by the
    // operator: the grid's cell signals stay quiet.
    const QSignalBlocker quiet(m_table);
    m_table->setCurrentCell(row - 1, column - 1);
}

// Greys out and empties the cells the row's type does not use. Values there are lost: changing a
// row to V Drop clears its voltage, frequency and repeat. The row's type must be set beforehand.
void TableStepGrid::applyRowTypeLayout(int row)
{
    const int type = rowType(row);
    for (int c = col::Time; c <= col::Last; ++c) {
        if (StepUsesColumn(type, c)) {
            setBackground(row, c, Qt::white);
        } else {
            setBackground(row, c, UnusedCellColour);
            setText(row, c, QString());
        }
    }
}

}  // namespace steps

/*
 * Stores table cells as text and keeps the headers, widths and row lists the same length, so that
 * other code can address cells by row and column numbers counted from 1. Resizing sets that shape,
 * and the range checks in the accessors rely on it: reads outside the grid give empty text, and
 * writes outside it do nothing. Free functions beside the grid find a column by its header and
 * decide which step columns are visible.
 */
#include "SequenceGrid.h"

namespace tables {

std::optional<int> FindColumnByHeader(const QStringList& headers, const QString& name)
{
    for (int c = 1; c < headers.size(); ++c) {
        // A prefix is enough and the leftmost match wins: "volt" finds "Volt_A" before "Volt_B".
        if (headers[c].startsWith(name, Qt::CaseInsensitive))
            return c;
    }
    return std::nullopt;
}

CellGrid::CellGrid(int rows, int columns)
{
    resize(rows, columns);
}

QString CellGrid::cell(int row, int col) const
{
    if (col < 0 || col > m_columns)
        return {};
    if (row == 0)
        return m_headers.value(col);
    if (row < 1 || row > rowCount())
        return {};
    return m_rows[row - 1].value(col);
}

bool CellGrid::setCell(int row, int col, const QString& text)
{
    if (row < 1 || row > rowCount() || col < 1 || col > m_columns)
        return false;
    m_rows[row - 1][col] = text;
    return true;
}

QString CellGrid::header(int col) const
{
    return m_headers.value(col);
}

void CellGrid::setHeader(int col, const QString& text)
{
    if (col >= 0 && col <= m_columns)
        m_headers[col] = text;
}

double CellGrid::width(int col) const
{
    return m_widths.value(col, 8.0);
}

void CellGrid::setWidth(int col, double percent)
{
    if (col >= 0 && col <= m_columns)
        m_widths[col] = percent;
}

QStringList CellGrid::rowCells(int row) const
{
    if (row < 1 || row > rowCount())
        return QStringList(m_columns);
    return m_rows[row - 1].mid(1);
}

void CellGrid::setRowCells(int row, const QStringList& cells)
{
    if (row < 1 || row > rowCount())
        return;
    // A short list clears the rest of the row: two texts for three columns leave column 3 empty.
    for (int c = 1; c <= m_columns; ++c)
        m_rows[row - 1][c] = cells.value(c - 1);
}

void CellGrid::resize(int rows, int columns)
{
    rows = qMax(0, rows);
    columns = qMax(0, columns);
    m_columns = columns;
    while (m_headers.size() < columns + 1)
        m_headers.append(QString());
    while (m_headers.size() > columns + 1)
        m_headers.removeLast();
    while (m_widths.size() < columns + 1)
        m_widths.append(8.0);
    while (m_widths.size() > columns + 1)
        m_widths.removeLast();
    while (m_rows.size() < rows)
        m_rows.append(QStringList(columns + 1));
    while (m_rows.size() > rows)
        m_rows.removeLast();
    // Kept rows still have the old width. Each must end with columns + 1 entries, because setCell
    // indexes the list directly. Narrowing drops the texts on the right for good.
    for (QStringList& r : m_rows) {
        while (r.size() < columns + 1)
            r.append(QString());
        while (r.size() > columns + 1)
            r.removeLast();
    }
}

void CellGrid::insertRow(int row)
{
    // A row past the end appends: with 5 rows, 99 becomes 6 and is inserted at list index 5.
    row = qBound(1, row, rowCount() + 1);
    m_rows.insert(row - 1, QStringList(m_columns + 1));
}

void CellGrid::removeRow(int row)
{
    if (row >= 1 && row <= rowCount())
        m_rows.removeAt(row - 1);
}

QVector<bool> StepColumnsShown(int columnCount, bool frequency, bool phasesBC)
{
    QVector<bool> shown(qMax(0, columnCount) + 1, true);
    for (int c = 1; c <= columnCount; ++c) {
        if (c <= 2)
            shown[c] = frequency;
        else if (c >= 6 && c <= 11)
            shown[c] = phasesBC;
    }
    // The last column holds the steps' descriptions; a grid of one column
    // (a test row without a sequence) shows that column.
    if (columnCount > 1)
        shown[columnCount] = false;
    else if (columnCount == 1)
        shown[1] = true;
    return shown;
}

QString StructureTable::testDescription(int row) const
{
    // The TAB is added even when cell 3 is empty or the grid has fewer columns.
    return grid.cell(row, 1) + grid.cell(row, 2) + QLatin1Char('\t') + grid.cell(row, 3);
}

}  // namespace tables

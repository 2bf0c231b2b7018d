/*
 * Holds the loaded test table and step sequence, and applies the operator's edits to them. Row
 * commands go through a row editor whose buffer outlives a single command, so a row cut in one
 * place can be pasted in another. The sequence model also loads and saves files, tracks unsaved
 * changes and emits signals after its own state is updated, so a directly connected slot reads the
 * new values.
 */
#include "SequenceModel.h"

namespace tables {

void RowEditor::widen(int columns)
{
    // Only grows the buffer, so texts from an earlier, wider copy stay beyond the columns of a
    // narrower grid.
    while (m_buffer.size() < columns + 1)
        m_buffer.append(QString());
}

void RowEditor::copy(const CellGrid& grid, int row)
{
    if (row < 1 || row > grid.rowCount())
        return;
    widen(grid.columnCount());
    for (int c = 1; c <= grid.columnCount(); ++c)
        m_buffer[c] = grid.cell(row, c);
}

bool RowEditor::cut(CellGrid& grid, int row)
{
    if (grid.rowCount() < 1 || row < 1 || row > grid.rowCount())
        return false;
    // The copy must come first, since removal destroys the row's texts.
    copy(grid, row);
    grid.removeRow(row);
    return true;
}

void RowEditor::paste(CellGrid& grid, int row)
{
    // Clamped here as well as in insertRow, because the cell writes below need the row number
    // actually used: pasting at 9 into 3 rows fills row 4.
    row = qBound(1, row, grid.rowCount() + 1);
    grid.insertRow(row);
    // The grid may be wider than anything copied so far; without this the index into the buffer
    // could run past its end. Columns never copied paste as empty text.
    widen(grid.columnCount());
    for (int c = 1; c <= grid.columnCount(); ++c)
        grid.setCell(row, c, m_buffer[c]);
}

void RowEditor::insert(CellGrid& grid, int row)
{
    grid.insertRow(qBound(1, row, grid.rowCount() + 1));
}

bool RowEditor::remove(CellGrid& grid, int row)
{
    if (row < 1 || row > grid.rowCount())
        return false;
    grid.removeRow(row);
    return true;
}

void TestTableModel::cutRow(int row)
{
    if (m_editor.cut(m_table.grid, row))
        m_changed = true;
}

void TestTableModel::pasteRow(int row)
{
    m_editor.paste(m_table.grid, row);
    m_changed = true;
}

void TestTableModel::insertRow(int row)
{
    m_editor.insert(m_table.grid, row);
    m_changed = true;
}

void TestTableModel::deleteRow(int row)
{
    m_editor.remove(m_table.grid, row);
    m_changed = true;
}

SequenceModel::SequenceModel(QChar decimalChar, int maxColumns, QObject* parent)
    : QObject(parent), m_decimal(decimalChar), m_maxColumns(maxColumns), m_editor(maxColumns)
{
}

void SequenceModel::setModified(bool on)
{
    // Repeated edits emit the signal once, at the change from unmodified to modified.
    if (m_modified == on)
        return;
    m_modified = on;
    emit modifiedChanged(on);
}

void SequenceModel::setDescription(const QString& text)
{
    if (m_sequence.description == text)
        return;
    m_sequence.description = text;
    setModified(true);
}

bool SequenceModel::setCell(int row, int col, const QString& text)
{
    // Rewriting the same text counts as no edit: no flag, no signal, and false is returned just as
    // for a cell outside the grid.
    if (m_sequence.grid.cell(row, col) == text)
        return false;
    if (!m_sequence.grid.setCell(row, col, text))
        return false;
    markEdited(col);
    emit cellChanged(row, col);
    return true;
}

void SequenceModel::markEdited(int col)
{
    // The trigger flags are run settings, not edits of the test.
    const std::optional<int> trig = triggerColumn();
    if (!trig || *trig != col)
        setModified(true);
}

std::optional<int> SequenceModel::triggerColumn() const
{
    if (m_options.triggerColumn.isEmpty())
        return std::nullopt;
    const std::optional<int> col = m_sequence.grid.findColumn(m_options.triggerColumn);
    // The header is matched by its beginning, and a match in column 1 counts as no trigger column.
    if (!col || *col <= 1)
        return std::nullopt;
    return col;
}

bool SequenceModel::load(const QString& path, SequenceSource source, QString* error)
{
    Loaded<SequenceGrid> loaded =
        LoadSequenceFile(path, m_decimal, m_maxColumns, m_options.freqMask, [this](int r, int n) {
            emit recordReached(QStringLiteral("Loading test sequence file record %1 of %2").arg(r).arg(n));
        });
    if (!loaded) {
        if (error)
            *error = loaded.error;
        // A refused file leaves the steps and their changed mark as they were.
        return false;
    }
    // Reached only after a successful read, so the old steps are replaced in one move and never
    // left half loaded.
    m_sequence = std::move(*loaded.value);
    // The two paths are separate so that clicking a test row does not redirect File Save; the name
    // from the last File Open or Save As survives it.
    if (source == SequenceSource::TestRow)
        m_rowPath = path;
    else if (source == SequenceSource::FileMenu)
        m_fileName = path;
    m_source = source;
    setModified(false);
    emit gridReset();
    return true;
}

bool SequenceModel::save(const QString& path, QString* error)
{
    const auto record = [this](int r, int n) {
        emit recordReached(QStringLiteral("Saving test sequence file record %1 of %2").arg(r).arg(n));
    };
    if (const std::optional<QString> failed =
            SaveSequenceFile(path, m_sequence, m_decimal, m_options.freqMask, record)) {
        if (error)
            *error = *failed;
        return false;
    }
    // Steps that came from a test row count as File-menu steps once saved, while the row path is
    // kept. The grid itself is unchanged, so no reset is emitted.
    m_fileName = path;
    m_source = SequenceSource::FileMenu;
    setModified(false);
    return true;
}

void SequenceModel::clearToEmptyStep()
{
    // Built aside so the description and phase display setting can be carried over from the old
    // sequence before it is replaced. The File-menu name also stays.
    SequenceGrid s;
    s.description = m_sequence.description;
    s.phaseDisplay = m_sequence.phaseDisplay;
    s.grid = CellGrid(1, 1);
    s.grid.setHeader(1, QStringLiteral("A"));
    m_sequence = std::move(s);
    m_rowPath.clear();
    setModified(false);
    emit gridReset();
}

void SequenceModel::clearData()
{
    CellGrid& g = m_sequence.grid;
    // Cells are emptied one by one instead of resizing, which keeps headers, widths and row count.
    for (int r = 1; r <= g.rowCount(); ++r) {
        for (int c = 1; c <= g.columnCount(); ++c)
            g.setCell(r, c, QString());
    }
    m_sequence.description = QStringLiteral("Test File Description");
    m_fileName.clear();
    emit gridReset();
}

void SequenceModel::setSequence(SequenceGrid sequence)
{
    // Replaces the steps only; the changed flag, both paths and the source stay as they were.
    m_sequence = std::move(sequence);
    emit gridReset();
}

void SequenceModel::cutRow(int row)
{
    m_editor.cut(m_sequence.grid, row);
    setModified(true);
    emit gridReset();
}

void SequenceModel::pasteRow(int row)
{
    m_editor.paste(m_sequence.grid, row);
    setModified(true);
    emit gridReset();
}

void SequenceModel::insertRow(int row)
{
    m_editor.insert(m_sequence.grid, row);
    setModified(true);
    // Rows below the new one shift down, so views need a full reset; a cellChanged for one cell
    // would not cover that.
    emit gridReset();
}

void SequenceModel::deleteRow(int row)
{
    m_editor.remove(m_sequence.grid, row);
    setModified(true);
    emit gridReset();
}

}  // namespace tables

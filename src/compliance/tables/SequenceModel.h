#pragma once
#include "Profile.h"
#include "SequenceGrid.h"
#include "StructureFiles.h"
#include <QObject>
#include <QString>
#include <QStringList>

// The Edit-menu row commands and the changed flag of a grid, without a window.
namespace tables {

// Copy/Cut/Paste/Insert/Delete on whole rows of a CellGrid, with the row
// buffer of the last Copy or Cut. The buffer keeps columns a narrower copy
// did not overwrite; it always covers every column of the grid.
class RowEditor {
public:
    explicit RowEditor(int bufferColumns) : m_buffer(bufferColumns + 1) {}

    void copy(const CellGrid& grid, int row);
    // Copy, then delete the row; false (nothing done) for a grid without rows.
    bool cut(CellGrid& grid, int row);
    // An empty row at row, filled from the buffer.
    void paste(CellGrid& grid, int row);
    void insert(CellGrid& grid, int row);
    // Deletes the row when it exists; false when nothing was deleted.
    bool remove(CellGrid& grid, int row);

    QString buffered(int col) const { return col >= 0 && col < m_buffer.size() ? m_buffer[col] : QString(); }

private:
    void widen(int columns);
    QStringList m_buffer;  // index 0 unused
};

// The loaded test table of a power group. Its edits live in memory only.
class TestTableModel {
public:
    const StructureTable& table() const { return m_table; }
    void setTable(StructureTable table) { m_table = std::move(table); }
    bool changed() const { return m_changed; }  // TableChanged

    void copyRow(int row) { m_editor.copy(m_table.grid, row); }
    void cutRow(int row);
    void pasteRow(int row);
    void insertRow(int row);
    void deleteRow(int row);

private:
    StructureTable m_table;
    RowEditor m_editor{12};
    bool m_changed = false;
};

// Asked before unsaved step edits would be lost (closing, a test-row click,
// another library or group).
inline const QString kSaveChangesQuestion =
    QStringLiteral("You made changes to the test parameters.\r\nWould you like to save these changes?");

// Where a sequence came from.
enum class SequenceSource : int {
    None = 0,
    TestRow = 1,   // a click on a test row
    FileMenu = 2,  // File Open or Save As
};

// The step grid with its file names and its changed flag.
class SequenceModel : public QObject {
    Q_OBJECT
public:
    explicit SequenceModel(QChar decimalChar, int maxColumns = 25, QObject* parent = nullptr);
    // The profile's load and edit rules.
    void setOptions(const SequenceOptions& options) { m_options = options; }
    // The column of the per-step trigger flags, when the sequence has one.
    std::optional<int> triggerColumn() const;

    const SequenceGrid& sequence() const { return m_sequence; }
    const CellGrid& grid() const { return m_sequence.grid; }
    int rowCount() const { return m_sequence.grid.rowCount(); }
    int columnCount() const { return m_sequence.grid.columnCount(); }
    QString cell(int row, int col) const { return m_sequence.grid.cell(row, col); }
    std::optional<int> findColumn(const QString& name) const { return m_sequence.grid.findColumn(name); }
    QString stepDescription(int row) const { return m_sequence.stepDescription(row); }

    // SequenceChanged.
    bool modified() const { return m_modified; }
    void setModified(bool on);

    // SequenceFileName: the file File Save writes; "" = none (Save asks a name).
    QString fileName() const { return m_fileName; }
    // RowSequencePath: the file the last test-row click loaded.
    QString rowSequencePath() const { return m_rowPath; }
    // Where the steps came from last: a test row, or the File menu (opened
    // or saved to); None before either.
    SequenceSource source() const { return m_source; }

    QString description() const { return m_sequence.description; }
    void setDescription(const QString& text);
    bool phaseDisplay() const { return m_sequence.phaseDisplay; }
    void setPhaseDisplay(bool on) { m_sequence.phaseDisplay = on; }

    // Operator edit of one cell: sets SequenceChanged when the text changes.
    bool setCell(int row, int col, const QString& text);
    // A cell of the column left editing: SequenceChanged, whether or not
    // its text changed (the trigger flags excepted).
    void markEdited(int col);

    // Loads a sequence. A test row sets RowSequencePath and leaves the
    // File-menu name alone; File Open sets the File-menu name. Both clear the
    // changed flag on success. On failure nothing changes and error is set.
    bool load(const QString& path, SequenceSource source, QString* error);
    // Saves to path (File Save / Save As); on success that path becomes the
    // File-menu name and the changed flag is cleared.
    bool save(const QString& path, QString* error);

    // A test row without a sequence: one column headed "A", one empty cell.
    void clearToEmptyStep();
    // File New: every data cell emptied, headers and dimensions kept; the
    // description becomes "Test File Description" and the File-menu name "".
    void clearData();
    // Takes a whole sequence (for tests and for callers that build one).
    void setSequence(SequenceGrid sequence);

    // Edit menu on the step grid; each sets SequenceChanged.
    void copyRow(int row) { m_editor.copy(m_sequence.grid, row); }
    void cutRow(int row);
    void pasteRow(int row);
    void insertRow(int row);
    void deleteRow(int row);

signals:
    void modifiedChanged(bool modified);
    // The grid was replaced or rows were added or removed.
    void gridReset();
    // One cell changed.
    void cellChanged(int row, int col);
    // A load or save reached a step: "Loading test sequence file record r of
    // n" or "Saving test sequence file record r of n".
    void recordReached(const QString& text);

private:
    QChar m_decimal;
    int m_maxColumns;
    SequenceOptions m_options;
    SequenceGrid m_sequence;
    RowEditor m_editor{25};
    bool m_modified = false;
    QString m_fileName;
    QString m_rowPath;
    SequenceSource m_source = SequenceSource::None;
};

}  // namespace tables

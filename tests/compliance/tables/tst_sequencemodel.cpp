// The step grid's edit commands, changed flag and file names, without a window.
#include "compliance/tables/SequenceModel.h"
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace tables;

namespace {

// Drives the step grid's model, and briefly the test table's, through row edits, loads and saves,
// then checks the cells, the changed flag and the file names kept. Most grids are built in memory
// with cells that name their own origin, such as "r3c2", so a moved or pasted row shows where it
// came from. The load and save tests write small sequence files to a temporary folder instead.
// Rows and columns count from 1 throughout.
SequenceGrid steps(int rows, int cols)
{
    SequenceGrid s;
    s.grid.resize(rows, cols);
    for (int c = 1; c <= cols; ++c)
        s.grid.setHeader(c, QStringLiteral("H%1").arg(c));
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            s.grid.setCell(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
    return s;
}

// Writes one step of two columns; the keys under [RowData1] repeat the header texts. The file is
// closed when f goes out of scope, so its content is on disk before the caller loads it.
void writeSequence(const QString& path, const QByteArray& rowValue)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Dimensions]\r\nNoRows=1\r\nNoCols=2\r\n[GridData]\r\nHeader1=Volt_A\r\nHeader2=Description\r\n"
            "[RowData1]\r\nVolt_A=" + rowValue + "\r\nDescription=step one\r\n");
}

}  // namespace

class TestSequenceModel : public QObject {
    Q_OBJECT
private slots:
    void cutAndPaste();
    void deleteOnEmptyGridStillMarks();
    void pasteKeepsWiderBuffer();
    void insertAndTableEdits();
    void cellEditsMark();
    void rowClickKeepsFileMenuName();
    void failedLoadKeepsGrid();
    void fileNewAndEmptyStep();
    void columnsShown();
};

void TestSequenceModel::cutAndPaste()
{
    SequenceModel m('.');
    m.setSequence(steps(5, 3));
    QVERIFY(!m.modified());
    // Created after setSequence, so the spy counts only what the cut emits.
    QSignalSpy spy(&m, &SequenceModel::modifiedChanged);
    m.cutRow(3);
    QCOMPARE(m.rowCount(), 4);
    QCOMPARE(m.cell(3, 1), QStringLiteral("r4c1"));
    QVERIFY(m.modified());
    QCOMPARE(spy.count(), 1);
    // The cut row is the one pasted: it goes in above row 1, so "r1c1" moves down to row 2 and the
    // count returns to 5.
    m.pasteRow(1);
    QCOMPARE(m.rowCount(), 5);
    QCOMPARE(m.cell(1, 2), QStringLiteral("r3c2"));
    QCOMPARE(m.cell(2, 1), QStringLiteral("r1c1"));
}

void TestSequenceModel::deleteOnEmptyGridStillMarks()
{
    SequenceModel m('.');
    m.setSequence(steps(0, 3));
    // No row is there to remove, yet the delete request alone sets the changed flag.
    m.deleteRow(1);
    QCOMPARE(m.rowCount(), 0);
    QVERIFY(m.modified());
    // Cut on a grid without rows leaves it as it was.
    m.setModified(false);
    m.cutRow(1);
    QCOMPARE(m.rowCount(), 0);
}

void TestSequenceModel::pasteKeepsWiderBuffer()
{
    SequenceModel m('.');
    m.setSequence(steps(2, 13));
    // The copy buffer outlives setSequence. This copy fills columns 1 to 13 from the wide grid,
    // and the narrower copy below replaces only the first five.
    m.copyRow(1);
    m.setSequence(steps(2, 5));
    m.copyRow(2);  // overwrites columns 1..5 only
    m.pasteRow(1);
    QCOMPARE(m.cell(1, 5), QStringLiteral("r2c5"));
    m.setSequence(steps(1, 13));
    // Row 2 is one past the single row, so the paste appends. The new row mixes both copies:
    // column 1 holds "r2c1" from the second, columns 6 and 13 hold "r1c6" and "r1c13" from the
    // first.
    m.pasteRow(2);
    QCOMPARE(m.cell(2, 1), QStringLiteral("r2c1"));
    QCOMPARE(m.cell(2, 6), QStringLiteral("r1c6"));
    QCOMPARE(m.cell(2, 13), QStringLiteral("r1c13"));
    // A grid wider than any copy so far gets empty cells, not garbage.
    SequenceModel wide('.');
    wide.setSequence(steps(1, 25));
    wide.pasteRow(1);
    QCOMPARE(wide.rowCount(), 2);
    QCOMPARE(wide.cell(1, 25), QString());
}

void TestSequenceModel::insertAndTableEdits()
{
    SequenceModel m('.');
    m.setSequence(steps(2, 2));
    m.insertRow(2);
    QCOMPARE(m.rowCount(), 3);
    QCOMPARE(m.cell(2, 1), QString());
    QCOMPARE(m.cell(3, 1), QStringLiteral("r2c1"));

    TestTableModel t;
    StructureTable table;
    table.grid = steps(2, 4).grid;
    t.setTable(table);
    QVERIFY(!t.changed());
    t.insertRow(1);
    QVERIFY(t.changed());
    QCOMPARE(t.table().grid.rowCount(), 3);
    QCOMPARE(t.table().sequenceName(1), QString());  // clicking it clears the steps
    // After the insert the old first row is row 2. Pasting it at 4, one past the last of three
    // rows, appends it, and its sequence name is the text of column 4, "r1c4".
    t.copyRow(2);
    t.pasteRow(4);
    QCOMPARE(t.table().sequenceName(4), QStringLiteral("r1c4"));
}

void TestSequenceModel::cellEditsMark()
{
    SequenceModel m('.');
    m.setSequence(steps(1, 2));
    // setCell returns true only when the text really changes; the flag must stay clear after a
    // refused edit.
    QVERIFY(!m.setCell(1, 1, "r1c1"));  // same text: no change
    QVERIFY(!m.modified());
    QVERIFY(!m.setCell(2, 1, "x"));     // outside the grid
    QVERIFY(m.setCell(1, 1, "120.0"));
    QVERIFY(m.modified());
}

void TestSequenceModel::rowClickKeepsFileMenuName()
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.ini");
    const QString b = dir.filePath("b.ini");
    writeSequence(a, "115.0");
    writeSequence(b, "230.0");
    SequenceModel m('.');
    QString error;
    QVERIFY(m.load(a, SequenceSource::FileMenu, &error));
    QCOMPARE(m.fileName(), a);
    QVERIFY(m.load(b, SequenceSource::TestRow, &error));
    // File Save still writes the file opened through the File menu; the
    // row's file is kept apart.
    QCOMPARE(m.fileName(), a);
    QCOMPARE(m.rowSequencePath(), b);
    QCOMPARE(m.cell(1, 1), QStringLiteral("230.0"));
    QCOMPARE(m.stepDescription(1), QStringLiteral("step one"));
    // Sets the changed flag again, so that the check after the save shows that saving clears it.
    // Saving to b also makes b the File menu's name.
    m.setCell(1, 1, "240.0");
    QVERIFY(m.save(b, &error));
    QVERIFY(!m.modified());
    QCOMPARE(m.fileName(), b);
}

void TestSequenceModel::failedLoadKeepsGrid()
{
    QTemporaryDir dir;
    SequenceModel m('.');
    m.setSequence(steps(3, 4));
    m.setCell(1, 1, "edited");
    QString error;
    // A load that fails must leave everything as it was: the edited cell, the changed flag and the
    // still empty row path.
    QVERIFY(!m.load(dir.filePath("missing.ini"), SequenceSource::TestRow, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(m.rowCount(), 3);
    QCOMPARE(m.cell(1, 1), QStringLiteral("edited"));
    QVERIFY(m.modified());
    QCOMPARE(m.rowSequencePath(), QString());
}

void TestSequenceModel::fileNewAndEmptyStep()
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.ini");
    writeSequence(a, "115.0");
    SequenceModel m('.');
    QString error;
    QVERIFY(m.load(a, SequenceSource::FileMenu, &error));
    // Drops the file name and the cell texts but keeps both columns with their headers;
    // clearToEmptyStep below goes further, down to one row and one column headed "A".
    m.clearData();
    QCOMPARE(m.fileName(), QString());
    QCOMPARE(m.columnCount(), 2);
    QCOMPARE(m.cell(1, 1), QString());
    QCOMPARE(m.grid().header(1), QStringLiteral("Volt_A"));
    QCOMPARE(m.description(), QStringLiteral("Test File Description"));
    m.clearToEmptyStep();
    QCOMPARE(m.columnCount(), 1);
    QCOMPARE(m.rowCount(), 1);
    QCOMPARE(m.grid().header(1), QStringLiteral("A"));
}

void TestSequenceModel::columnsShown()
{
    // 15 columns: DC single-phase hides 1-2 and 6-11; the description always.
    QVector<bool> shown = StepColumnsShown(15, false, false);
    // One entry more than the columns, because the vector is indexed by column number; entry 0
    // stands for no column and stays true.
    QCOMPARE(shown.size(), 16);
    // This leaves columns 3 to 5 and 12 to 14 shown; 15 is hidden as the last column, the
    // description.
    const QList<int> hidden{1, 2, 6, 7, 8, 9, 10, 11, 15};
    for (int c = 0; c <= 15; ++c)
        QCOMPARE(shown[c], !hidden.contains(c));
    shown = StepColumnsShown(15, true, true);
    for (int c = 0; c <= 14; ++c)
        QVERIFY(shown[c]);
    QVERIFY(!shown[15]);
    // One column (a test row without a sequence): that column shows, in DC too.
    QCOMPARE(StepColumnsShown(1, true, true), (QVector<bool>{true, true}));
    QCOMPARE(StepColumnsShown(1, false, false), (QVector<bool>{true, true}));
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc file comes after the
// class because Q_OBJECT is used in this source file.
QTEST_GUILESS_MAIN(TestSequenceModel)
#include "tst_sequencemodel.moc"

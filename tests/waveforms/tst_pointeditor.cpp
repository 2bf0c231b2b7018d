/*
 * Checks how the point editor turns 1024 stored points into texts in volts and such texts back
 * into points, without opening a window. Points are fractions of a peak voltage, so a cell shows
 * the point times the peak, and reading back divides by it. Reading back rounds to whole volts, so
 * the round trip loses decimals. The decimal sign depends on the process-wide default locale,
 * which cleanup puts back after every test.
 */
#include <QtTest>
#include <QLocale>
#include <waveforms/PointEditor.h>
#include <cmath>

namespace {
const float Peak = 212.13f;
}

// The point editor's table of whole volts: its range, rows going in and
// out, and reading the points back.
class TestPointEditor : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void cellRange()
    {
        // Both bounds are rounded down: -212.13 gives -213 and 212.13 gives 212. The range is
        // symmetric only for a whole peak such as 169.
        QCOMPARE(pointedit::CellMinimum(Peak), -213);
        QCOMPARE(pointedit::CellMaximum(Peak), 212);
        QCOMPARE(pointedit::CellMinimum(169.0f), -169);
        QCOMPARE(pointedit::CellMaximum(169.0f), 169);
    }

    void cellTextsShowVolts()
    {
        float pts[1024] = {};
        pts[0] = 0.5f;
        pts[1] = -1.0f;
        pts[2] = 0.123456f;
        const QStringList t = pointedit::CellTexts(pts, Peak, '.');
        QCOMPARE(t.size(), 1024);
        QCOMPARE(t[0], QString("106.065"));
        QCOMPARE(t[1], QString("-212.13"));
        QCOMPARE(t[3], QString("0"));
        QLocale::setDefault(QLocale(QLocale::German));
        QCOMPARE(pointedit::CellTexts(pts, Peak, ',')[0], QString("106,065"));
    }

    void insertAndDeleteRows()
    {
        QStringList cells;
        for (int r = 0; r < 1024; ++r)
            cells << QString::number(r);
        QStringList in = cells;
        pointedit::InsertRow(in, 0);
        QCOMPARE(in.size(), 1024);
        QCOMPARE(in[0], QString("0"));
        // Rows 0 and 1 both read "0", one being the new row and one the old first row; it takes
        // the "1" in row 2 to show that the rows moved down.
        QCOMPARE(in[1], QString("0"));
        QCOMPARE(in[2], QString("1"));
        QCOMPARE(in[1023], QString("1022"));  // the former last row dropped out
        QStringList out = cells;
        pointedit::DeleteRow(out, 1023);
        QCOMPARE(out.mid(0, 1023), cells.mid(0, 1023));
        QCOMPARE(out[1023], QString("0"));
        out = cells;
        pointedit::DeleteRow(out, 5);
        QCOMPARE(out[5], QString("6"));
        QCOMPARE(out[1022], QString("1023"));
        QCOMPARE(out[1023], QString("0"));
    }

    void readBack()
    {
        QStringList cells(1024, "0");
        cells[0] = "212";
        cells[1] = "-213";   // the grid's minimum lies beyond the peak
        cells[2] = "106.5";  // whole volts, halves to even
        cells[3] = "107.5";
        cells[4] = "300";    // beyond the peak: limited to 1
        const pointedit::ReadBack r = pointedit::PointsFromCells(cells, Peak);
        QCOMPARE(r.badRow, 0);
        QCOMPARE(r.points.size(), 1024);
        QCOMPARE(r.points[0], float(212 / double(Peak)));
        // -213 / 212.13 is about -1.004, which is limited to -1 and not reported as a bad row.
        QCOMPARE(r.points[1], -1.0f);
        QCOMPARE(r.points[2], float(106 / double(Peak)));
        QCOMPARE(r.points[3], float(108 / double(Peak)));
        QCOMPARE(r.points[4], 1.0f);
        QCOMPARE(r.points[5], 0.0f);
    }

    // Every cell is checked before any point is given back.
    void badCells_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::newRow("text") << 10 << "abc";
        QTest::newRow("empty") << 1 << "";
        // badRow counts from 1, with 0 kept for no error. 40000 does not fit into 16 bits and is
        // bad, whereas the 300 in readBack is merely limited.
        QTest::newRow("beyond 16 bits") << 1024 << "40000";
        QTest::newRow("below 16 bits") << 500 << "-32769";
    }
    void badCells()
    {
        QFETCH(int, row);
        QFETCH(QString, text);
        QStringList cells(1024, "5");
        cells[row - 1] = text;
        const pointedit::ReadBack r = pointedit::PointsFromCells(cells, Peak);
        QCOMPARE(r.badRow, row);
        QVERIFY(r.points.isEmpty());
    }

    void commaWorkstation()
    {
        QLocale::setDefault(QLocale(QLocale::German));
        QStringList cells(1024, "0");
        cells[0] = "10,5";
        // 10.5 goes to the even 10, and 10 / 100 gives 0.1.
        const pointedit::ReadBack r = pointedit::PointsFromCells(cells, 100);
        QCOMPARE(r.badRow, 0);
        QCOMPARE(r.points[0], 0.1f);
    }
};

QTEST_GUILESS_MAIN(TestPointEditor)
#include "tst_pointeditor.moc"

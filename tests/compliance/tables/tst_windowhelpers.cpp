#include <QtTest>
#include <compliance/tables/ColumnWidths.h>
#include <compliance/tables/TableHelpers.h>
#include <core/SourceState.h>

using namespace tables;

// What the test-table window shows computed without a window: the step time
// of the selected step, the spectrum graph's data and the waveform graph's
// time labels.
class TestWindowHelpers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { gDecimalChar = '.'; }

    // The test table's widths: the whole column (3) on one line where the
    // other columns keep their shares, else on two lines, and every other
    // column, before it or after it, narrowed in proportion to stay inside
    // the usable width, never below its least width.
    void testTableWidths_data()
    {
        QTest::addColumn<int>("usable");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("room for one line") << 500 << QList<int>{0, 200, 100, 150, 40};
        QTest::newRow("two lines, shares narrowed") << 400 << QList<int>{0, 188, 94, 80, 37};
        QTest::newRow("a share held at its least") << 300 << QList<int>{0, 126, 63, 80, 30};
        QTest::newRow("least widths past the room") << 200 << QList<int>{0, 50, 50, 80, 30};
    }
    void testTableWidths()
    {
        QFETCH(int, usable);
        QFETCH(QList<int>, widths);
        const QList<int> least{0, 50, 50, 50, 30};
        const QList<double> share{0, 200, 100, 50, 40};
        QCOMPARE(TestTableColumnWidths(least, share, 3, 150, 80, usable), widths);
    }

    // Step-grid widths narrowed toward their least in proportion to what
    // each shown column can spare; a hidden column keeps its width.
    void stepGridWidths_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("fits") << 250 << QList<int>{0, 100, 60, 40, 90};
        QTest::newRow("narrowed") << 150 << QList<int>{0, 68, 46, 35, 90};
        QTest::newRow("no further than the least") << 50 << QList<int>{0, 30, 30, 30, 90};
    }
    void stepGridWidths()
    {
        QFETCH(int, view);
        QFETCH(QList<int>, widths);
        QCOMPARE(FittedStepWidths({0, 30, 30, 30, 20}, {0, 100, 60, 40, 90}, {false, true, true, true, false}, view),
                 widths);
    }

    // A text broken at its best space; a single word stays whole.
    void twoLineWidth()
    {
        const QFontMetrics fm(QFont("Sans Serif", 9));
        const QString link = "Click here to Open Switching Transients Screen ";
        const int two = TwoLineWidth(fm, link);
        QVERIFY(two < fm.horizontalAdvance(link.trimmed()));
        QVERIFY(two >= fm.horizontalAdvance(link.trimmed()) / 2);
        QVERIFY(two <= std::max(fm.horizontalAdvance("Click here to Open"), fm.horizontalAdvance("Switching Transients Screen")));
        QCOMPARE(TwoLineWidth(fm, "Word"), fm.horizontalAdvance("Word"));
    }

    void stepTime_data()
    {
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        const QStringList dll{"Dwell", "Loop", "Link"};
        QTest::newRow("one step") << dll << QList<QStringList>{{"2.4", "", ""}} << 1
                                  << "Selected step: 000:00:00:00 / 000:00:00:02";
        QTest::newRow("loop 0 counts once") << dll << QList<QStringList>{{"3", "0", ""}} << 1
                                            << "Selected step: 000:00:00:00 / 000:00:00:03";
        QTest::newRow("linked rows, looped")
            << dll << QList<QStringList>{{"1", "3", "2"}, {"2", "", ""}, {"4", "", ""}, {"100", "", ""}} << 1
            << "Selected step: 000:00:00:00 / 000:00:00:21";
        // A link past the last row adds nothing for the missing rows.
        QTest::newRow("link past the grid") << dll << QList<QStringList>{{"1", "", ""}, {"2", "", "5"}} << 2
                                            << "Selected step: 000:00:00:00 / 000:00:00:02";
        QTest::newRow("no dwell column") << QStringList{"Freq"} << QList<QStringList>{{"400"}} << 1
                                         << "Selected step: 00:00:00 / 00:00:00";
    }
    void stepTime()
    {
        QFETCH(QStringList, headers);
        QFETCH(QList<QStringList>, rows);
        QFETCH(int, row);
        QFETCH(QString, text);
        CellGrid g(int(rows.size()), int(headers.size()));
        for (int c = 0; c < headers.size(); ++c)
            g.setHeader(c + 1, headers.at(c));
        for (int r = 0; r < rows.size(); ++r)
            g.setRowCells(r + 1, rows.at(r));
        QCOMPARE(StepTimeText(g, row), text);
    }

    // Odd orders first, even orders second; a short spectrum reads 0.
    void spectrumGraph()
    {
        QVector<float> s(41, 0.0f);
        for (int k = 0; k <= 40; ++k)
            s[k] = float(k);
        const QVector<float> b = SpectrumGraphBlock(s, 20);
        QCOMPARE(b.size(), 40);
        QCOMPARE(b.at(0), 1.0f);
        QCOMPARE(b.at(19), 39.0f);
        QCOMPARE(b.at(20), 2.0f);
        QCOMPARE(b.at(39), 40.0f);
        const QVector<float> shortOne = SpectrumGraphBlock({0.0f, 5.0f}, 20);
        QCOMPARE(shortOne.at(0), 5.0f);
        QCOMPARE(std::count(shortOne.begin(), shortOne.end(), 0.0f), qsizetype(39));
    }

    // 256 samples of 10.4 us: a label every 24 points, 0.2496 ms apart.
    void waveformLabels()
    {
        const auto l = WaveformTimeLabels(256, 10.4, 0.0);
        QCOMPARE(l.size(), 11);
        QCOMPARE(l.at(0), qMakePair(0, QString("0.0 ms")));
        QCOMPARE(l.at(1), qMakePair(24, QString("0.2 ms")));
        QCOMPARE(l.at(2), qMakePair(48, QString("0.5 ms")));
        QCOMPARE(l.at(10), qMakePair(240, QString("2.5 ms")));
        QCOMPARE(WaveformTimeLabels(256, 10.4, 1.0).at(0).second, QString("1.0 ms"));
        QVERIFY(WaveformTimeLabels(8, 10.4, 0.0).isEmpty());
    }
};

QTEST_MAIN(TestWindowHelpers)
#include "tst_windowhelpers.moc"

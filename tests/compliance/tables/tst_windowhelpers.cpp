#include <QtTest>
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

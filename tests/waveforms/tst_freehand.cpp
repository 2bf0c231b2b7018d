/*
 * Replays short series of pointer events on a FreehandStroke and compares the points and the
 * anchor that come out. strokes_data() fills the table, and strokes() runs each row on a stroke of
 * its own, so no row depends on another. A row checks what its last movement returned, not the sum
 * of its movements. releaseEndsOnlyAStroke() covers the press and release state separately.
 */
#include <QtTest>
#include <waveforms/Freehand.h>
#include <cmath>

using Point = FreehandStroke::Point;
using Points = QList<Point>;
// One pointer event: 'd' right button down, 'l' left button down, 'm' move, 'u' up.
struct Event {
    char kind;
    // Position as a waveform index and as volts; strokes() ignores both for 'u'.
    double x;
    double y;
};
using Events = QList<Event>;
Q_DECLARE_METATYPE(Events)

namespace {
const float Peak = 169.7056f;  // 120 V range
}

// The freehand drawing rule as a table of strokes: each row is a series of
// pointer events and the points the last movement sets.
class TestFreehand : public QObject {
    Q_OBJECT

private slots:
    void strokes_data()
    {
        QTest::addColumn<Events>("events");
        QTest::addColumn<Points>("last");      // what the last movement sets
        QTest::addColumn<int>("anchorIndex");
        QTest::addColumn<double>("anchorVolts");
        // A rightward stroke divides the voltage difference by the number of points: 100 V over
        // points 100 to 104 is 100 / 5 = 20 V each, so point 104 gets 80 V.
        QTest::newRow("to the right ends one step short")
            << Events{{'d', 100, 0}, {'m', 104, 100}}
            << Points{{100, 0}, {101, 20}, {102, 40}, {103, 60}, {104, 80}} << 100 << 0.0;
        // A leftward stroke divides by the number of steps instead, 100 / 4 = 25 V, and so reaches
        // the pointer's voltage.
        QTest::newRow("to the left ends on the pointer")
            << Events{{'d', 104, 0}, {'m', 100, 100}}
            << Points{{104, 0}, {103, 25}, {102, 50}, {101, 75}, {100, 100}} << 104 << 0.0;
        QTest::newRow("straight up at the anchor keeps the anchor's voltage")
            << Events{{'d', 10, 50}, {'m', 10, 120}} << Points{{10, 50}} << 10 << 50.0;
        QTest::newRow("fractional index rounds half to even")
            << Events{{'d', 10.5, 0}, {'m', 12.5, 30}} << Points{{10, 0}, {11, 10}, {12, 20}} << 10 << 0.0;
        // The second movement starts from point 0 at 10 V again: (90 - 10) / 2 = 40 V a point,
        // which puts point 1 at 50 V.
        QTest::newRow("the anchor stays for the whole stroke")
            << Events{{'d', 0, 10}, {'m', 3, 50}, {'m', 1, 90}} << Points{{0, 10}, {1, 50}} << 0 << 10.0;
        QTest::newRow("a press outside the valid area keeps the fresh anchor at 0 V")
            << Events{{'d', -5, 20}, {'m', 2, 30}} << Points{{0, 0}, {1, 10}, {2, 20}} << 0 << 0.0;
        QTest::newRow("a press outside keeps the previous stroke's anchor")
            << Events{{'d', 50, 40}, {'u', 0, 0}, {'d', 1023, 0}, {'m', 49, 0}} << Points{{50, 40}, {49, 0}} << 50 << 40.0;
        QTest::newRow("point 1023 is never drawn")
            << Events{{'d', 1020, 0}, {'m', 1023, 100}} << Points{} << 1020 << 0.0;
        // Rounding half up would give 1023, which the row above shows to be refused.
        QTest::newRow("1022.5 rounds to 1022 and is drawn")
            << Events{{'d', 1020, 0}, {'m', 1022.5, 90}} << Points{{1020, 0}, {1021, 30}, {1022, 60}} << 1020 << 0.0;
        // 169.5 V and the peak of 169.7056 V both round to 170. In the next row -169.4 V rounds to
        // -169 and is drawn.
        QTest::newRow("voltage rounding to the peak is not drawn")
            << Events{{'d', 5, 0}, {'m', 6, 169.5}} << Points{} << 5 << 0.0;
        QTest::newRow("voltage just below the peak is drawn")
            << Events{{'d', 5, 0}, {'m', 6, -169.4}} << Points{{5, 0}, {6, -84.7}} << 5 << 0.0;
        QTest::newRow("negative index is not drawn") << Events{{'d', 5, 0}, {'m', -0.6, 0}} << Points{} << 5 << 0.0;
        QTest::newRow("moves without a pressed right button draw nothing")
            << Events{{'l', 5, 0}, {'m', 8, 10}} << Points{} << 0 << 0.0;
        QTest::newRow("after the release nothing is drawn")
            << Events{{'d', 5, 0}, {'u', 0, 0}, {'m', 8, 10}} << Points{} << 5 << 0.0;
    }
    void strokes()
    {
        QFETCH(Events, events);
        QFETCH(Points, last);
        QFETCH(int, anchorIndex);
        QFETCH(double, anchorVolts);
        FreehandStroke s(1023, Peak);
        Points got;
        for (const Event& e : events) {
            switch (e.kind) {
            case 'd': s.press(FreehandStroke::RightButton, e.x, e.y); break;
            case 'l': s.press(1, e.x, e.y); break;
            case 'u': s.release(); break;
            // Each movement replaces the result of the one before.
            case 'm': got = s.move(e.x, e.y); break;
            }
        }
        // The sizes must agree before the loop indexes the expected points.
        QCOMPARE(got.size(), last.size());
        for (int i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].index, last[i].index);
            QVERIFY2(std::fabs(got[i].volts - last[i].volts) < 1e-9,
                     qPrintable(QString("point %1: %2").arg(got[i].index).arg(got[i].volts)));
        }
        QCOMPARE(s.anchorIndex(), anchorIndex);
        QCOMPARE(s.anchorVolts(), anchorVolts);
    }

    void releaseEndsOnlyAStroke()
    {
        FreehandStroke s(1023, Peak);
        QVERIFY(!s.release());
        s.press(FreehandStroke::RightButton, 1, 1);
        QVERIFY(s.drawing());
        s.press(FreehandStroke::RightButton, 9, 9);  // a second press changes nothing
        QCOMPARE(s.anchorIndex(), 1);
        QVERIFY(s.release());
        QVERIFY(!s.drawing());
    }
};

QTEST_GUILESS_MAIN(TestFreehand)
#include "tst_freehand.moc"

#include <QtTest>
#include <core/SelfTimer.h>
#include <support/FakeClock.h>

// The window-less interval timer. The ticks come from a real timer with a
// short period; the seconds they carry come from the fake clock, which moves
// only when a test advances it, so the values are exact.
class TestSelfTimer : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeClock> clock;

    // The seconds of the next tick.
    static double nextTick(SelfTimer& t)
    {
        QSignalSpy spy(&t, &SelfTimer::Timer);
        if (!spy.wait(5000))
            return -1;
        return spy.last().at(0).toDouble();
    }
    // True when no tick comes within a few periods.
    static bool quiet(SelfTimer& t)
    {
        QSignalSpy spy(&t, &SelfTimer::Timer);
        QTest::qWait(5 * qMax(10, int(t.Interval())));
        return spy.isEmpty();
    }

private slots:
    void init()
    {
        clock = std::make_unique<FakeClock>();
        clock->ms = 5000;
    }
    void cleanup() { clock.reset(); }

    void newTimerWaitsForAnInterval()
    {
        SelfTimer t;
        QCOMPARE(t.Enabled(), true);
        QCOMPARE(t.Interval(), 0);
        QVERIFY(!t.isRunning());
        t.setEnabled(true);
        QVERIFY(!t.isRunning());
        QCOMPARE(t.Enabled(), true);
        QVERIFY(quiet(t));
    }

    void secondsCountFromTheFirstTick()
    {
        SelfTimer t;
        t.setInterval(10);
        QVERIFY(t.isRunning());
        QCOMPARE(nextTick(t), 0.0);
        clock->advance(1000);
        QCOMPARE(nextTick(t), 1.0);
        clock->advance(1234);
        QCOMPARE(nextTick(t), 2.234);
        clock->advance(1);
        QCOMPARE(nextTick(t), 2.235);  // millisecond resolution
    }

    // Writing the interval, even the same one, makes the next tick a first tick.
    void writingTheIntervalStartsCountingAgain()
    {
        SelfTimer t;
        t.setInterval(10);
        QCOMPARE(nextTick(t), 0.0);
        clock->advance(3000);
        QCOMPARE(nextTick(t), 3.0);
        t.setInterval(10);
        QCOMPARE(nextTick(t), 0.0);
        clock->advance(500);
        QCOMPARE(nextTick(t), 0.5);
    }

    // A pause stops the ticks, but the first tick stays the reference.
    void pauseKeepsCountingFromTheFirstTick()
    {
        SelfTimer t;
        t.setInterval(10);
        QCOMPARE(nextTick(t), 0.0);
        clock->advance(1000);
        QCOMPARE(nextTick(t), 1.0);

        t.setEnabled(false);
        QVERIFY(!t.isRunning());
        QCOMPARE(t.Enabled(), false);
        clock->advance(5000);
        QVERIFY(quiet(t));

        t.setEnabled(true);
        QVERIFY(t.isRunning());
        clock->advance(1000);
        QCOMPARE(nextTick(t), 7.0);
        t.setEnabled(true);  // enabling again while running restarts only the period
        clock->advance(100);
        QCOMPARE(nextTick(t), 7.1);
    }

    void intervalWrites_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("running");
        QTest::newRow("zero stops") << 0 << 0 << false;
        QTest::newRow("negative is ignored") << -5 << 10 << true;
        QTest::newRow("new period") << 20 << 20 << true;
    }
    void intervalWrites()
    {
        QFETCH(int, value);
        QFETCH(int, interval);
        QFETCH(bool, running);
        SelfTimer t;
        t.setInterval(10);
        QCOMPARE(nextTick(t), 0.0);
        clock->advance(2000);
        QCOMPARE(nextTick(t), 2.0);
        t.setInterval(value);
        QCOMPARE(t.Interval(), interval);
        QCOMPARE(t.isRunning(), running);
        QCOMPARE(t.Enabled(), true);
        clock->advance(2000);
        if (running)
            QCOMPARE(nextTick(t), 0.0);  // every write clears the reference
        else
            QVERIFY(quiet(t));
        t.setEnabled(true);
        QCOMPARE(t.isRunning(), running);
    }

    void disabledTimerStartsOnlyWhenEnabled()
    {
        SelfTimer t;
        t.setEnabled(false);
        t.setInterval(10);
        QVERIFY(!t.isRunning());
        QCOMPARE(t.Interval(), 10);
        QVERIFY(quiet(t));
        t.setEnabled(true);
        QVERIFY(t.isRunning());
        QCOMPARE(nextTick(t), 0.0);
    }

    void elapsedTimeSurvivesTheTickCountWrapping()
    {
        clock->ms = 0xFFFFFFFFull - 499;
        SelfTimer t;
        t.setInterval(10);
        QCOMPARE(nextTick(t), 0.0);
        clock->advance(1500);
        QCOMPARE(clock->tickMs(), quint32(1000));
        QCOMPARE(nextTick(t), 1.5);
    }

    void firstTickAtTickCountZeroIsKept()
    {
        clock->ms = 0;
        SelfTimer t;
        t.setInterval(10);
        QCOMPARE(nextTick(t), 0.0);
        clock->advance(250);
        QCOMPARE(nextTick(t), 0.25);
    }

    void destroyedTimerTicksNoMore()
    {
        int ticks = 0;
        QObject receiver;
        auto* t = new SelfTimer;
        connect(t, &SelfTimer::Timer, &receiver, [&ticks] { ++ticks; });
        t->setInterval(5);
        QTRY_VERIFY(ticks > 0);
        delete t;
        const int seen = ticks;
        QTest::qWait(50);
        QCOMPARE(ticks, seen);
    }
};

QTEST_MAIN(TestSelfTimer)
#include "tst_selftimer.moc"

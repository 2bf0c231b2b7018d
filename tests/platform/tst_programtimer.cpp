// The interval timer on the program clock.
#include <platform/ProgramTimer.h>
#include <support/FakeClock.h>
#include <QtTest>

class TestProgramTimer : public QObject {
    Q_OBJECT
private slots:
    void firesOncePerPeriodOfTheProgramClock()
    {
        FakeClock clock;
        ProgramTimer t;
        int fired = 0;
        connect(&t, &ProgramTimer::timeout, this, [&] { ++fired; });
        t.start();  // no interval: does not run
        QVERIFY(!t.isActive());
        t.setInterval(1000);
        t.start();
        QVERIFY(t.isActive());
        clock.advance(999);
        t.poll();
        QCOMPARE(fired, 0);
        clock.advance(1);
        t.poll();
        t.poll();
        QCOMPARE(fired, 1);
        // Periods keep their spacing when a check comes late.
        clock.advance(1300);
        t.poll();
        QCOMPARE(fired, 2);
        clock.advance(700);
        t.poll();
        QCOMPARE(fired, 3);
        // A long stall gives one timeout, and the next period counts from then.
        clock.advance(10000);
        t.poll();
        QCOMPARE(fired, 4);
        clock.advance(999);
        t.poll();
        QCOMPARE(fired, 4);
        t.stop();
        clock.advance(5000);
        t.poll();
        QCOMPARE(fired, 4);
        QVERIFY(!t.isActive());
    }

    void checksTheClockByItself()
    {
        FakeClock clock;
        ProgramTimer t;
        int fired = 0;
        connect(&t, &ProgramTimer::timeout, this, [&] { ++fired; });
        t.setInterval(1000);
        t.start();
        clock.advance(1000);
        QTRY_COMPARE_WITH_TIMEOUT(fired, 1, 2000);
    }
};

QTEST_MAIN(TestProgramTimer)
#include "tst_programtimer.moc"

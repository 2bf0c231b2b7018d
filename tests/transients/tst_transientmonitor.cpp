/*
 * Checks the wait loop that measures while a transient runs, on a fake clock that advances just
 * when the reader or the loop moves it. The reader is installed globally and captures locals, so
 * each test removes it before returning.
 */
#include <support/FakeClock.h>
#include <transients/TransientMonitor.h>
#include <QtTest>

using namespace transient;

class TstTransientMonitor : public QObject {
    Q_OBJECT
private slots:
    void measuresBackToBackUntilTheEnd()
    {
        FakeClock clock;
        QList<int> files;
        quint64 lastMs = 0;
        SetMeasDataReader([&](int fileNo) {
            files << fileNo;
            clock.advance(250);   // one measurement pass takes a quarter second
            lastMs = clock.ms;
        });
        // Four passes of 250 ms fill the 1000 ms exactly, and no fifth begins.
        const int n = WaitAndMonitor(1.0, true, 3, {});
        QCOMPARE(n, 4);
        QCOMPARE(files, (QList<int>{3, 3, 3, 3}));
        QVERIFY(lastMs >= 1000);
        SetMeasDataReader({});
    }

    void zeroWaitStillMeasuresOnceAndStopEndsEarly()
    {
        FakeClock clock;
        int calls = 0;
        SetMeasDataReader([&](int) { ++calls; clock.advance(100); });
        QCOMPARE(WaitAndMonitor(0, true, 0, {}), 1);
        calls = 0;
        // The stop condition holds after 200 ms, well before the 10 s are over.
        QCOMPARE(WaitAndMonitor(10, true, 0, [&] { return calls == 2; }), 2);
        // Without monitoring nothing is measured but the time still passes.
        const quint64 t0 = clock.ms;
        QCOMPARE(WaitAndMonitor(0.5, false, 0, {}), 0);
        QVERIFY(clock.ms - t0 >= 500);
        SetMeasDataReader({});
    }
};

QTEST_MAIN(TstTransientMonitor)
#include "tst_transientmonitor.moc"

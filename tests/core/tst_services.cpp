#include <QtTest>
#include <core/BusTrace.h>
#include <core/CommandServices.h>
#include <core/Lan.h>
#include <core/SourceState.h>
#include <support/FakeClock.h>
#include <QTimer>

// The command services without a link, and the waits on a test clock.
class TestServices : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        ResetSourceStateForTests();
        ResetCommandServicesForTests();
        BusTrace::instance().load();  // both view filters on, list empty
    }

    void simulatedSourceTracesOnly()
    {
        SendCommand(0, "volt 120");
        QCOMPARE(Query(0, "volt?", 1), QString());
        QCOMPARE(SendCommandChecked(0, "freq 50"), QString());
        QCOMPARE(BusTrace::instance().lines(),
                 (QStringList{"volt 120", "volt?", "<-- ", "freq 50", "syst:err?", "<-- "}));
    }

    void viewFiltersDecideWhatIsTraced()
    {
        gMonitorCommands = false;
        SendCommand(0, "outp 1");
        Query(0, "outp?", 1);
        gMonitorResponses = false;
        gMonitorCommands = true;
        Query(0, "freq?", 1);
        QCOMPARE(BusTrace::instance().lines(), (QStringList{"<-- ", "freq?"}));
    }

    void commandsWaitingQueryAreHeldBack()
    {
        gQueryBusy = true;
        SendCommand(0, "outp 1");
        SendCommandUntraced(0, "outp 1");
        QCOMPARE(SendCommandChecked(0, "outp 1"), QString("Query in progress, command aborted"));
        QVERIFY(BusTrace::instance().lines().isEmpty());
    }

    void traceListEmptiesPastItsCap()
    {
        for (int i = 0; i <= BusTrace::MaxLines; ++i)
            TraceLine("x");
        QCOMPARE(BusTrace::instance().lines().size(), BusTrace::MaxLines + 1);
        TraceLine("next");
        QCOMPARE(BusTrace::instance().lines(), QStringList{"next"});
    }

    void delayAndWaitRunOnTheProgramClock()
    {
        FakeClock fc;
        DelayMs(250);
        QVERIFY(fc.ms > 250 && fc.ms < 260);
        const quint64 before = fc.ms;
        Wait(2.5);
        QVERIFY(fc.ms - before >= 2500 && fc.ms - before < 2600);
    }

    void waitNearMidnightUsesTheDateClock()
    {
        FakeClock fc;
        fc.midnightOffset = 23 * 3600 + 29 * 60 + 58;  // 23:29:58
        fc.start = QDateTime(QDate(2026, 1, 5), QTime(23, 29, 58));
        Wait(5);
        QVERIFY(fc.ms >= 5000);
        QVERIFY(fc.ms < 7000);
    }

    void waitsSpanTheTickWrap()
    {
        FakeClock fc;
        fc.ms = 0xFFFFFFFFull - 50;  // the tick wraps 50 ms into the wait
        const quint64 start = fc.ms;
        DelayMs(200);
        QVERIFY(fc.ms - start > 200 && fc.ms - start < 210);
        fc.ms = 0x7FFFFFFFull - 20;  // the signed reading turns negative
        const quint64 s2 = fc.ms;
        WaitMs(100);
        QVERIFY(fc.ms - s2 > 100 && fc.ms - s2 < 110);
    }

    // On the system clock a wait sleeps on the event loop: events that come
    // during it still run at once, and a wait for events returns once one has
    // run (one that only woke at its end would hang here for a minute).
    // Nothing is timed.
    void systemClockWaitsRunEventsAndSeeStops()
    {
        bool ran = false;
        int depth = -1;
        QTimer::singleShot(0, [&] {
            ran = true;
            depth = Clock::eventPassDepth();
        });
        Wait(0.05);
        QVERIFY(ran);
        QCOMPARE(depth, 1);

        ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        programClock().processEventsFor(60000);
        QVERIFY(ran);

        // The waits without window events leave them pending.
        ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        DelayMs(5);
        WaitMs(5);
        QVERIFY(!ran);
        QCoreApplication::processEvents();
        QVERIFY(ran);
    }

    void serialSendOffTheSerialLinkOnlyPauses()
    {
        FakeClock fc;
        gCmdDelay = 40;
        QVERIFY(!SerialSend("syst:rem"));
        QVERIFY(fc.ms > 40 && fc.ms < 45);
        fc.ms = 0;
        QVERIFY(!SerialSendRaw(QByteArray(300, 'x')));
        QVERIFY(fc.ms > 150 && fc.ms < 155);  // half a millisecond per character
        fc.ms = 0;
        QVERIFY(!SerialSendRaw(QByteArray(100, 'x')));
        QVERIFY(fc.ms > 40 && fc.ms < 45);
    }

    void lanTimeoutKeepsLongValues()
    {
        SetLanTimeout(45000);
        QCOMPARE(gLanTimeout, 45000);
        SetLanTimeout(0);
        QCOMPARE(gLanTimeout, 0);
    }
};

QTEST_MAIN(TestServices)
#include "tst_services.moc"

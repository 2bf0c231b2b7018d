// The command services while a run holds the source, over LAN to the
// emulated source answering 150 ms late: who gets through from inside the
// run's waits, and from between the ticks of a run that goes on by timer.
#include <QtTest>
#include <QDialog>
#include <core/CommandServices.h>
#include <core/Exchange.h>
#include <core/InputHold.h>
#include <core/LinkHealth.h>
#include <core/SourceOwner.h>
#include <core/UiHooks.h>
#include <support/LanFixture.h>
#include <functional>
#include <optional>

namespace {

// Runs `beside` once from inside the wait for the reply of the next query
// (or, with `inQuery` false, from a wait outside any query).
struct InsideTheWait {
    std::function<void()> beside;
    QTimer timer;
    bool done = false;
    explicit InsideTheWait(std::function<void()> f, bool inQuery = true) : beside(std::move(f))
    {
        QObject::connect(&timer, &QTimer::timeout, [this, inQuery] {
            if (done || (inQuery ? !gQueryBusy : QueryInProgress()))
                return;
            done = true;
            timer.stop();
            beside();
        });
        timer.start(1);
    }
};

const QString Refusal = QStringLiteral("Not sent to the AC source: the list run holds it until it ends.");

}  // namespace

class TestSourceHold : public QObject, LanFixtureTest {
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(setUpFixture());
        QVERIFY(fx->connect(false));
        ui::SetHooks({});
        ui::SetStatusText(1, QString());
        src->setReplyDelay(150);
    }
    void cleanup()
    {
        src->setReplyDelay(0);
        tearDownFixture();
    }

    // Who talks to the source from inside the run's wait for a reply (a
    // guest: from its dwell, where the meter takes its turn), and what
    // reaches it: the run's own lines always; another sender's never (the
    // status bar names the run); the run's own Abort once it has noted the
    // operator's abort, with its closing steps, from where it was pressed; a
    // guest of a run that lets guests in; the program's shut-down.
    void whoGetsThrough_data()
    {
        QTest::addColumn<QString>("beside");
        QTest::addColumn<QStringList>("received");
        QTest::addColumn<QString>("status");
        const QStringList run{"freq?", "volt 1"};
        QTest::newRow("another window's command") << "command" << run << Refusal;
        QTest::newRow("another window's query") << "query" << run << Refusal;
        QTest::newRow("another window's abort") << "urgent" << run << Refusal;
        QTest::newRow("another window's closing steps") << "closing steps" << run << Refusal;
        QTest::newRow("the run's own abort")
            << "operator abort" << QStringList{"freq?", "abort", "the probe", "syst:err?"} << QString();
        QTest::newRow("a guest, the run letting guests in") << "admitted guest" << QStringList{"freq?", "whm:stat 1", "volt 1"} << QString();
        QTest::newRow("a guest, the run keeping them out") << "guest" << run << Refusal;
        QTest::newRow("the program's shut-down") << "shut-down" << QStringList{"freq?", "abort", "volt 1"} << QString();
    }
    void whoGetsThrough()
    {
        QFETCH(QString, beside);
        QFETCH(QStringList, received);
        QFETCH(QString, status);
        std::optional<RunScope> run(std::in_place, QStringLiteral("list run"));
        if (beside == "admitted guest")
            run->hold().admitGuests();
        const bool guestRow = beside.contains("guest");
        InsideTheWait inside([&] {
            if (beside == "command") {
                SendCommand(0, "outp 0");
            } else if (beside == "query") {
                QCOMPARE(Query(0, "volt?", 1), QString());
            } else if (beside == "urgent") {
                SendUrgentCommand(0, "abort");
            } else if (beside == "closing steps") {
                const ClosingSteps closing;
                SendUrgentCommand(0, "abort");
                SendCommand(0, "outp 0");
            } else if (beside == "operator abort") {
                NoteOperatorAbort();
                const ClosingSteps closing;
                SendUrgentCommand(0, "abort");
            } else if (beside.contains("guest")) {
                const GuestTurn guest;
                SendCommand(0, "whm:stat 1");
            } else if (beside == "shut-down") {
                const ShutDownTurn shutDown;
                SendUrgentCommand(0, "abort");
            }
        }, !guestRow);
        (void)Query(0, "freq?", 1);
        if (guestRow)
            Wait(0.2);
        QVERIFY(inside.done);
        if (beside == "operator abort") {
            // After the abort only the closing steps: the run's own error read.
            const ClosingSteps closing;
            (void)ReadErrorQueue();
        } else {
            SendCommand(0, "volt 1");
        }
        run.reset();
        QTest::qWait(50);
        // The probe that puts the link back in step after the abort numbers
        // itself anew each time: known by its form.
        QStringList log = src->log();
        for (QString& line : log)
            if (exchange::IsProbeLine(line))
                line = QStringLiteral("the probe");
        QVERIFY2(log == received, qPrintable(src->log().join(" | ")));
        QCOMPARE(ui::StatusText(1), status);
        // Once the run has ended anyone may talk again.
        src->clearLog();
        SendCommand(0, "outp 0");
        QTRY_COMPARE(src->log(), QStringList{"outp 0"});
    }

    // A window closed twice inside a query's wait (its close box used
    // again, or Cancel pressed twice, while the source answers late): both
    // closes are held, and once the query has answered the window goes and
    // nothing stays held. Handing on the first close must not hold the close
    // it sets off on the window behind the second (the two went round for
    // ever, the program spinning and the window staying).
    void aWindowClosedTwiceInAWait()
    {
        QDialog d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        InsideTheWait inside([&] {
            d.close();
            d.close();
            QVERIFY(d.isVisible());  // held until the query has ended
        });
        QVERIFY(!Query(0, "freq?", 1).isEmpty());
        QVERIFY(inside.done);
        QTRY_VERIFY(!d.isVisible());
        QTRY_COMPARE(HeldInputCount(), 0);
        QCOMPARE(src->log(), QStringList{"freq?"});
    }

    // A run that goes on between timer ticks takes its turn at each tick:
    // its tick talks, another window between two ticks does not.
    void aRunBetweenTicks()
    {
        auto hold = std::make_unique<SourceHold>(QStringLiteral("list run"));
        QTimer::singleShot(0, [] { SendCommand(0, "volt 2"); });
        QTimer::singleShot(10, [&] {
            const OwnerTurn turn(*hold);
            SendCommand(0, "volt 1");
        });
        QTest::qWait(100);
        hold.reset();
        QTest::qWait(50);
        QCOMPARE(src->log(), QStringList{"volt 1"});
        QCOMPARE(ui::StatusText(1), Refusal);
    }
};

QTEST_MAIN(TestSourceHold)
#include "tst_sourcehold.moc"

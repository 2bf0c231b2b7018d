// Every button that ends a switching run (Abort, Off answered Yes, the
// window's close) pressed while the run's status poll waits for its late
// reply, on each link (between the polls on GPIB): the abort and the error
// read (and for Off the relay opened after them) reach the source once the
// poll is over, the error the source holds is read out of its queue, and
// the next Start runs every row.
#include "SwitchingRunFake.h"
#include <compliance/switching/SwitchingRun.h>
#include <core/CommandServices.h>
#include <support/TraceLinkFixture.h>
#include <QCoreApplication>
#include <QTimer>
#include <QtTest>

class TestSwitchingAbortLinks : public QObject, private TraceLinkFixture {
    Q_OBJECT

private slots:
    void abortInThePollsWait_data()
    {
        QTest::addColumn<Link>("link");
        QTest::addColumn<QString>("way");
        for (Link l : {Link::Lan, Link::Serial, Link::Gpib})
            for (const char* way : {"Abort", "Off", "close"})
                QTest::addRow("%s, %s", linkName(l), way) << l << QString(way);
    }
    void abortInThePollsWait()
    {
        QFETCH(Link, link);
        QFETCH(QString, way);
        QVERIFY(startLink(link));
        gOutputOn = RelayState::Closed;
        src->withState([](EmulatedSource::State& st) { st.out.outputOn = true; });
        dlg->answers = {true};  // Off's question: the run is aborted
        gThreePhase = PhaseMode::Single;
        gFrequency = 400;
        src->setReplyDelay(150);
        FakeSwitchingView view;
        view.snap = ThreeTable2Transients({true, false, false});
        switching::SwitchingTest test(view);

        // Pressed once the first poll has gone out and waits for its reply
        // (the source then holds an error of the transient); the GPIB read
        // lets nothing in while it waits, so there the press comes between
        // the polls.
        qsizetype atPress = -1;
        QTimer press;
        press.setInterval(2);
        QObject::connect(&press, &QTimer::timeout, [&] {
            const QStringList log = src->log();
            if (!log.contains(checked("trig:stat?")) || (link != Link::Gpib && !QueryInProgress()))
                return;
            press.stop();
            atPress = log.size();
            src->pushError(-222, "Data out of range");
            if (way == "Off")
                test.outputOff();
            else if (way == "close")
                test.stopForClose();
            else
                test.abort();
        });
        press.start();
        test.start();
        press.stop();
        QVERIFY2(atPress >= 0, "the press did not come in the poll's wait");
        const QStringList after = settled().mid(atPress);
        QCOMPARE(test.record().info.TestResult, QString("Test aborted by the operator"));
        QCOMPARE(view.builtRows, QList<int>({1}));
        QVERIFY2(after.contains("abort") && after.contains(checked("syst:err?")), qPrintable(after.join(", ")));
        QVERIFY2(src->errors().isEmpty(), qPrintable(after.join(", ")));
        // Off opens the relay after the closing steps; the others leave it.
        const qsizetype relay = after.indexOf("outp 0");
        if (way == "Off")
            QVERIFY2(relay > after.indexOf(checked("syst:err?")), qPrintable(after.join(", ")));
        else
            QVERIFY2(relay < 0, qPrintable(after.join(", ")));
        QCOMPARE(src->state().out.outputOn, way != "Off");
        QCOMPARE(gOutputOn, way == "Off" ? RelayState::Open : RelayState::Closed);
        gOutputOn = RelayState::Closed;

        // The next Start is not stopped by an error of the aborted one.
        src->setReplyDelay(0);
        FakeSwitchingView next;
        next.snap = ThreeTable2Transients({true, false, false});
        switching::SwitchingTest again(next);
        again.start();
        QCOMPARE(again.record().info.TestResult, QString("Test completed"));
        QCOMPARE(next.builtRows, QList<int>({1, 2, 3}));
        stopLink();
    }

    // The same ways out pressed while the first row's lists go out (a
    // command pause of 50 ms lets the press in between two of them): after
    // the press only the closing steps reach the source (one abort, one
    // error read, the relay opened after them for Off), no row runs after
    // it, and the relay the program keeps and shows is the source's. After
    // Off the next Start closes the relay again before its rows.
    void wayOutWhileTheListsGoOut_data() { abortInThePollsWait_data(); }
    void wayOutWhileTheListsGoOut()
    {
        QFETCH(Link, link);
        QFETCH(QString, way);
        QVERIFY(startLink(link));
        gCmdDelay = 50;
        gOutputOn = RelayState::Closed;
        dlg->answers = {true, true};  // Off's question; the next Start's relay question
        gThreePhase = PhaseMode::Single;
        gFrequency = 400;
        FakeSwitchingView view;
        view.relayClosed = true;
        view.snap = ThreeTable2Transients({true, false, false});
        switching::SwitchingTest test(view);

        qsizetype atPress = -1;
        src->onLine("freq:mode list", [&] {
            QMetaObject::invokeMethod(qApp, [&] {
                atPress = src->log().size();
                if (way == "Off")
                    test.outputOff();
                else if (way == "close")
                    test.stopForClose();
                else
                    test.abort();
            }, Qt::QueuedConnection);
        });
        test.start();
        QVERIFY2(atPress >= 0, "the press did not come while the lists went out");
        const QStringList log = settled();
        const QStringList after = log.mid(atPress);
        QStringList closing{"abort", checked("syst:err?")};
        if (way == "Off")
            closing << "outp 0";
        QCOMPARE(after, closing);
        QCOMPARE(log.count(":init"), 0);
        QCOMPARE(view.builtRows, QList<int>({1}));
        QCOMPARE(test.record().info.TestResult, QString("Test aborted by the operator"));
        const bool closed = way != "Off";
        QCOMPARE(src->state().out.outputOn, closed);
        QCOMPARE(gOutputOn, closed ? RelayState::Closed : RelayState::Open);
        QCOMPARE(view.relayClosed, closed);

        // The next Start: after Off it asks to close the relay and closes
        // it first; every row plays.
        gCmdDelay = 0;
        src->clearLog();
        FakeSwitchingView next;
        next.relayClosed = view.relayClosed;
        next.snap = ThreeTable2Transients({true, false, false});
        switching::SwitchingTest again(next);
        again.start();
        const QStringList run = settled();
        QCOMPARE(run.count("outp 1"), closed ? 0 : 1);
        if (!closed)
            QCOMPARE(run.first(), QString("outp 1"));
        QCOMPARE(run.count(":init"), 3);
        QCOMPARE(again.record().info.TestResult, QString("Test completed"));
        QVERIFY(src->state().out.outputOn);
        QCOMPARE(gOutputOn, RelayState::Closed);
        QVERIFY(next.relayClosed);
        stopLink();
    }
};

QTEST_MAIN(TestSwitchingAbortLinks)
#include "tst_switchingabortlinks.moc"

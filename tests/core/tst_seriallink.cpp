/*
 * Drives the serial path from the command services down to the port and judges it by the text
 * returned, the lines the emulated source logged, and the trace and dialogs. The fixture starts
 * without a link and init then sets up the terminal. A test either lets InitInterface open the
 * port or sets the link kind and port number itself before it sends.
 */
#include <QtTest>
#include <core/BusTrace.h>
#include <core/CommandServices.h>
#include <core/Identification.h>
#include <core/LinkHealth.h>
#include <core/Links.h>
#include <core/UiHooks.h>
#include <core/SourceState.h>
#include <support/EmulatedSource.h>
#include <support/FakeClock.h>
#include <support/LanFixture.h>
#include <support/PtyEmulator.h>
#include <support/ScriptedDialogs.h>

// Exchanges with the emulated source over the serial link (a pseudo terminal).
class TestSerialLink : public QObject, LanFixtureTest {
    Q_OBJECT

private slots:
    void init()
    {
        setUpFixture(LanFixture::Start::Nothing);
        QVERIFY2(startSerial(), qPrintable(pty->errorString()));
        gHandshake = false;
    }
    void cleanup() { tearDownFixture(); }

    void identificationClosesThePort()
    {
        QString text;
        QCOMPARE(InitInterface(LinkKind::Rs232, 2, 6, text), 4);
        // Two rounds of the same three lines. The next test, which gets no answer, logs a single
        // round.
        QCOMPARE(src->log(), (QStringList{"*CLS", "*CLS", "*IDN?", "*CLS", "*CLS", "*IDN?"}));
        QVERIFY(!ports().serialPort.isOpen());
        QCOMPARE(ports().serialPort.settings(), QString("460800,n,8,1"));
        QCOMPARE(gSerialNumber, QString("HK1234"));
    }

    void identificationWithoutAnswerTriesOnce()
    {
        src->setNoReply(true);
        QString text;
        QCOMPARE(InitInterface(LinkKind::Rs232, 2, 0, text), -1);
        QCOMPARE(src->log(), (QStringList{"*CLS", "*CLS", "*IDN?"}));
        QVERIFY(text.startsWith("Unable to find supported AC Source"));
        QVERIFY(!ports().serialPort.isOpen());
    }

    void missingPortIsReported()
    {
        // The variable gives the device path for COM7. It stays set for the rest of the run, so
        // the number must differ from the 2 that the other tests use.
        qputenv("TORVIMO_COM7", "/dev/nonexistent-tty");
        QString text;
        QCOMPARE(InitInterface(LinkKind::Rs232, 7, 0, text), -1);
        QCOMPARE(text, QString("Device unavailable error.\r\nComm port in use by other Program\r\nor not available on this PC!\r\nInterface will be set to No Connection."));
    }

    void queryAndReplyForms_data()
    {
        QTest::addColumn<bool>("crlf");
        QTest::addColumn<int>("split");
        QTest::newRow("LF") << false << -1;
        QTest::newRow("CR LF cut at the CR") << true << -1;
        QTest::newRow("split in two writes") << false << 30;
    }
    void queryAndReplyForms()
    {
        gInterfaceType = LinkKind::Rs232;
        gCommPort = 2;
        ports().serialPort.setPortNumber(2);
        QFETCH(bool, crlf);
        QFETCH(int, split);
        src->setCrLf(crlf);
        src->setSplitReply(split);
        QCOMPARE(Query(0, "lim:volt:high?", 1), QString("300"));
        QCOMPARE(Query(0, "*idn?", 1), QString("NORVANE Instruments,Zq-E,HK1234,REV 1.05"));
    }

    void offsetQuerySendsNothing()
    {
        gInterfaceType = LinkKind::Rs232;
        ports().serialPort.setPortNumber(2);
        BusTrace::instance().load();
        QCOMPARE(Query(1, "freq?", 1), QString());
        // The nonzero first argument keeps the query off the wire, yet the trace shows it with an
        // empty reply.
        QCOMPARE(BusTrace::instance().lines(), (QStringList{"freq?", "<-- "}));
        QVERIFY(src->log().isEmpty());
    }

    void lateReplyIsDiscardedBeforeTheNextQuery()
    {
        gInterfaceType = LinkKind::Rs232;
        ports().serialPort.setPortNumber(2);
        src->setReplyDelay(1400);
        QCOMPARE(Query(0, "freq?", 1), QString());
        src->setReplyDelay(0);
        // The query gives up after 1 s and the reply takes 1.4 s, so it arrives about 0.4 s too
        // late; 600 ms lets it land. If it were kept, the next query would return the frequency,
        // 60, instead of 10.
        QTest::qWait(600);
        QCOMPARE(Query(0, "lim:curr?", 1), QString("10"));
    }

    void longTimeoutDoesNotOverflow()
    {
        gInterfaceType = LinkKind::Rs232;
        ports().serialPort.setPortNumber(2);
        src->overrideReply("freq?", QByteArray(), true);
        FakeClock fc;
        // 40 s is 40000 ms, more than a signed 16-bit number holds (32767). The fake clock
        // supplies the time, so the test need not last that long.
        QCOMPARE(Query(0, "freq?", 40), QString());
        QVERIFY(fc.ms >= 40000);
        QVERIFY(dlg->shown.isEmpty());
    }

    void commandsGoOutAsLines()
    {
        gInterfaceType = LinkKind::Rs232;
        ports().serialPort.setPortNumber(2);
        SendCommand(0, "volt 120");
        QCOMPARE(SendCommandChecked(0, "freq 400"), QString());
        QVERIFY(!SerialSendRaw("#3abc"));
        SendCommand(0, "outp 1");
        // The last command brings no reply to wait for, so the test waits for the log itself. Four
        // lines, not five: the raw bytes carry no line end and run into the next command.
        QVERIFY(src->waitForLog(4));
        QCOMPARE(src->log(), (QStringList{"volt 120", "freq 400", "syst:err?", "#3abcoutp 1"}));
    }

    // The far end goes away (adapter unplugged): one report, the link marked
    // lost, and every later send and query fails at once without a box,
    // until the link is opened again.
    void farEndGoneIsReportedOnce()
    {
        gInterfaceType = LinkKind::Rs232;
        gCommPort = 2;
        ports().serialPort.setPortNumber(2);
        QCOMPARE(Query(0, "freq?", 1), QString("60"));
        pty->hangUp();
        // The loss may not show on the first write, so up to five rounds are tried, ending as soon
        // as the link is down.
        for (int i = 0; i < 5 && !LinkIsDown(); ++i) {
            SendCommand(0, "volt 1");
            Query(0, "volt?", 1);
        }
        QCOMPARE(CurrentLinkHealth(), LinkHealth::Lost);
        QCOMPARE(dlg->messages(), QStringList{"Connection to the AC source lost (COM2).\r\n"
                                              "Nothing more is sent to it until the link is opened again in Interface Settings."});
        QCOMPARE(ui::StatusText(1), QString("Connection to the AC source lost"));
        BusTrace::instance().load();
        QCOMPARE(Query(0, "volt?", 1), QString());
        SendCommand(0, "volt 1");
        // True means failure; the raw send that works in the test above returns false.
        QVERIFY(SerialSend("volt 1"));
        QCOMPARE(SendCommandChecked(0, "volt 1"), QString("ERROR: RS232 command send failure."));
        QVERIFY(BusTrace::instance().lines().isEmpty());
        QCOMPARE(dlg->messages().size(), 1);
    }
};

QTEST_MAIN(TestSerialLink)
#include "tst_seriallink.moc"

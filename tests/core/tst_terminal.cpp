/*
 * Drives the terminal's send path over LAN, IEEE-488 and RS-232 against an emulated source and
 * compares four records with exact expectations: the receive box, the source's log, the bus trace
 * and the message boxes shown. Some tests type into a real frmInter and click Send; the others
 * call TerminalSend directly with a RecordingView, which keeps the order of box updates. In both
 * cases attach must run first where a link is needed, because it starts the emulator and fills the
 * globals that the dialog and choiceFor read. Those globals and the ports are shared by the whole
 * process, so cleanup closes the ports after each test.
 */
#include <QtTest>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <core/BusTrace.h>
#include <core/CommandServices.h>
#include <core/Exchange.h>
#include <core/Identification.h>
#include <core/Lan.h>
#include <core/LinkHealth.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <core/Terminal.h>
#include <core/ui/frmInter.h>
#include <platform/Gpib.h>
#include <memory>
#include <support/EmulatedSource.h>
#include <support/FakeClock.h>
#include <support/FakeGpibBus.h>
#include <support/LanFixture.h>
#include <support/PtyEmulator.h>
#include <support/QuickWaitClock.h>
#include <support/ScriptedDialogs.h>
#include <support/TcpEmulator.h>

namespace {
void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center()); }

// Records what the terminal does to the receive box.
struct RecordingView : TerminalView {
    // One entry per call in the order made, as "set:" or "insert:" plus the text, so a test can
    // tell replacing the box from adding to it even when the final text is the same.
    QStringList calls;
    QString text;
    void setReceiveText(const QString& t) override
    {
        calls << "set:" + t;
        text = t;
    }
    void insertReceiveText(const QString& t) override
    {
        calls << "insert:" + t;
        // There is no caret here, so inserted text goes to the end.
        text += t;
    }
    void selectSimulation() override { calls << "simulation"; }
};

// Listening on port 0 lets the system pick a free port; closing the server at once leaves a number
// that refuses connections. Nothing reserves it afterwards, so use it right away.
quint16 closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 p = s.serverPort();
    s.close();
    return p;
}

// Trace form of an empty error queue: the trace puts "<-- " in front of what was received.
const QString kNoErrorReply = "<-- 0,\"No error\"";
}

// The command terminal of the interface dialog on each link, against the
// emulated source.
class TestTerminal : public QObject, LanFixtureTest {
    Q_OBJECT

    std::unique_ptr<FakeGpibBus> bus;

    // Puts the emulator on the link and the link's settings in the globals
    // the dialog loads.
    void attach(LinkKind link)
    {
        // The checks below return from attach alone when they fail; the calling test carries on
        // after it.
        gInterfaceType = link;
        if (link == LinkKind::Lan) {
            gSocketPort = startLan();
            QVERIFY(gSocketPort != 0);
            gIpAddress = "127.0.0.1";
        } else if (link == LinkKind::Gpib) {
            // The same 5 goes to the fake bus and to gGpibAddress, which choiceFor passes on;
            // change both together.
            bus = std::make_unique<FakeGpibBus>(*src, 5);
            gpib::resetDriver();
            gGpibAddress = 5;
            gGpibBoard = 0;
        } else if (link == LinkKind::Rs232) {
            QVERIFY2(startSerial(), qPrintable(pty->errorString()));
            gCommPort = 2;
            gBaudIndex = 0;
        }
    }
    // Builds from the globals what the dialog would hand over, for tests that call TerminalSend
    // without a window. Call it after attach, otherwise it picks up the settings of an earlier
    // test.
    InterfaceChoice choiceFor(LinkKind link) const
    {
        InterfaceChoice c;
        c.linkType = link;
        c.commPort = gCommPort;
        c.baudIndex = gBaudIndex;
        c.gpibAddress = gGpibAddress;
        c.boardText = "0";
        c.ipAddress = gIpAddress;
        c.ipPortText = QString::number(gSocketPort);
        return c;
    }
    static void send(frmInter& w, const QString& command)
    {
        // the previous command is selected: typing replaces it
        QTest::keyClicks(w.cboSend()->lineEdit(), command);
        // Fails if the earlier command was still in the field and the new one was only added to
        // it.
        QCOMPARE(w.cboSend()->currentText(), command);
        click(w.cmdSend());
        QVERIFY(w.cmdSend()->isEnabled());
        // The selection left by this send is what lets the next call type over the old command.
        QCOMPARE(w.cboSend()->lineEdit()->selectedText(), command);
    }

private slots:
    // Qt Test runs this before each test function and each data row. No emulator is started yet,
    // since the link is known only once the test calls attach.
    void init()
    {
        setUpFixture(LanFixture::Start::Nothing);
        SetLanTimeout(1000);
    }
    void cleanup()
    {
        // Ports are reset first, while the fake bus and the emulators they talk to still exist.
        ResetPorts();
        // Only IEEE-488 rows create a bus. The driver is reset before the bus object is destroyed.
        if (bus) {
            gpib::resetDriver();
            bus.reset();
        }
        tearDownFixture();
    }

    void queriesAndCommandsThroughTheDialog_data()
    {
        QTest::addColumn<LinkKind>("link");
        QTest::addColumn<QString>("afterTwoQueries");
        QTest::addColumn<QString>("afterCommand");
        QTest::addColumn<QString>("errorQuery");
        // replies gather at the caret on the LAN and IEEE-488, a command
        // empties the box; on the serial link each reply replaces the box
        // and a command leaves it
        QTest::newRow("LAN") << LinkKind::Lan << "60\n10\n" << "" << "syst:err?";
        // The source logs the IEEE-488 error query with a trailing space, although the bus trace
        // shows it without one on all three links.
        QTest::newRow("IEEE-488") << LinkKind::Gpib << "60\n10\n" << "" << "syst:err? ";
        QTest::newRow("serial") << LinkKind::Rs232 << "10\n" << "10\n" << "syst:err?";
    }
    // Sends two queries and a command and follows the box. On the LAN it goes "60\n", "60\n10\n",
    // then empty; on the serial link "60\n", "10\n", and "10\n" again after the command.
    void queriesAndCommandsThroughTheDialog()
    {
        QFETCH(LinkKind, link);
        QFETCH(QString, afterTwoQueries);
        QFETCH(QString, afterCommand);
        QFETCH(QString, errorQuery);
        attach(link);
        frmInter w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        gInterfaceType = LinkKind::None;  // the terminal takes the link type from the dialog
        BusTrace::instance().load();

        send(w, "freq?");
        QCOMPARE(w.txtReceive()->toPlainText(), QString("60\n"));
        // The global was set to None above, so this value can only have come from the dialog's
        // choice during the send.
        QCOMPARE(gInterfaceType, link);
        send(w, "lim:curr?");
        QCOMPARE(w.txtReceive()->toPlainText(), afterTwoQueries);
        send(w, "volt 100");
        QCOMPARE(w.txtReceive()->toPlainText(), afterCommand);

        // Three sends with one error query each make six entries. The emulator works on its own
        // thread, so the log is compared only after the last has arrived.
        QVERIFY(src->waitForLog(6));
        QCOMPARE(src->log(), (QStringList{"freq?", errorQuery, "lim:curr?", errorQuery, "volt 100", errorQuery}));
        QCOMPARE(src->phase(0).acVolt, 100.0);
        // A query takes four trace lines (query, reply, error query, its reply) and a command
        // three, as it has no reply of its own: 4 + 4 + 3 = 11.
        QCOMPARE(BusTrace::instance().lines(),
                 (QStringList{"freq?", "<-- 60", "syst:err?", kNoErrorReply, "lim:curr?", "<-- 10", "syst:err?",
                              kNoErrorReply, "volt 100", "syst:err?", kNoErrorReply}));
        QVERIFY(dlg->shown.isEmpty());
    }

    // The first error read brings the -113 entry, which is shown, and the queue is then read once
    // more. Hence two error queries in the log but a single box.
    void errorsOfTheSourceAreShown()
    {
        attach(LinkKind::Lan);
        frmInter w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        send(w, "bogus:cmd 1");
        QCOMPARE(dlg->messages(), QStringList{"\r\n-113,\"Undefined header\""});
        QCOMPARE(dlg->shown[0].icon, MsgIcon::Exclamation);
        QCOMPARE(dlg->shown[0].caption, QString("Torvimo"));
        QCOMPARE(src->log(), (QStringList{"bogus:cmd 1", "syst:err?", "syst:err?"}));
    }

    void emptyCommandOnlyReadsTheErrorQueue()
    {
        attach(LinkKind::Lan);
        QString text = "127.0.0.1";
        QCOMPARE(InitInterface(LinkKind::Lan, gSocketPort, 0, text), 4);
        // The link is opened beforehand and the log emptied, so that what remains comes from the
        // click alone.
        src->clearLog();
        frmInter w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Clicked directly instead of through send, because there is no text to type.
        click(w.cmdSend());
        QCOMPARE(src->log(), QStringList{"syst:err?"});
        QVERIFY(dlg->shown.isEmpty());
        QVERIFY(w.cmdSend()->isEnabled());
    }

    // Each wait sets a notice and then clears it. A bare reset ends with one more "set:", since a
    // command without a query empties the box; with the self-test query the reply "0" is inserted
    // instead. The waits add up: 1000 ms for the reset plus 10000 ms for the self-test gives
    // 11000.
    void resetAndSelfTestWaits_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("waitedMs");
        QTest::newRow("reset in lower case")
            << "*rst" << QStringList{"set:Waiting for RESET completion...", "set:", "set:"} << 1000;
        QTest::newRow("reset and self-test query")
            << "*rst;*tst?"
            << QStringList{"set:Waiting for RESET completion...", "set:",
                           "set:Waiting 10 secs for Selftest completion...", "set:", "insert:0\n"}
            << 11000;
    }
    void resetAndSelfTestWaits()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, calls);
        QFETCH(int, waitedMs);
        attach(LinkKind::Gpib);
        RecordingView view;
        bool changed = false;
        // Must exist before TerminalSend runs: the waits then advance fc.ms instead of holding up
        // the test for eleven seconds.
        FakeClock fc;
        TerminalSend(choiceFor(LinkKind::Gpib), command, changed, view);
        QCOMPARE(view.calls, calls);
        // A lower bound only, so other short waits during the send do not break the test.
        QVERIFY(fc.ms >= quint64(waitedMs));
        // The compound command reaches the source as one line; the waits do not split it.
        QCOMPARE(src->log(), (QStringList{command, "syst:err? "}));
    }

    void repliesEndingInCrLfShowWithoutIt_data()
    {
        QTest::addColumn<LinkKind>("link");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("errorQuery");
        QTest::newRow("LAN") << LinkKind::Lan << QStringList{"insert:60\n"} << "syst:err?";
        QTest::newRow("IEEE-488") << LinkKind::Gpib << QStringList{"insert:60\n"} << "syst:err? ";
        QTest::newRow("serial") << LinkKind::Rs232 << QStringList{"set:Waiting for Response...", "set:60\n"} << "syst:err?";
    }
    // With CR LF line ends switched on in the emulator, the carriage return must show up neither
    // in the box nor in the trace. The serial link first shows a notice and then replaces it with
    // the reply.
    void repliesEndingInCrLfShowWithoutIt()
    {
        QFETCH(LinkKind, link);
        QFETCH(QStringList, calls);
        QFETCH(QString, errorQuery);
        attach(link);
        src->setCrLf(true);
        BusTrace::instance().load();
        RecordingView view;
        bool changed = false;
        TerminalSend(choiceFor(link), "freq?", changed, view);
        QCOMPARE(view.calls, calls);
        QCOMPARE(src->log(), (QStringList{"freq?", errorQuery}));
        QCOMPARE(BusTrace::instance().lines(), (QStringList{"freq?", "<-- 60", "syst:err?", kNoErrorReply}));
        QVERIFY(dlg->shown.isEmpty());
    }

    void gpibSendFailureIsReported()
    {
        attach(LinkKind::Gpib);
        bus->setNoListener(true);
        RecordingView view;
        bool changed = false;
        TerminalSend(choiceFor(LinkKind::Gpib), "freq?", changed, view);
        // The count is checked first because a failure returns here, and the next lines index the
        // first entry.
        QCOMPARE(dlg->messages().size(), 1);
        // Only the start is compared, as the status digits after "&H" depend on the driver state.
        QVERIFY(dlg->messages()[0].startsWith("Error sending Command freq?\r\nibsta = &H"));
        QCOMPARE(dlg->shown[0].icon, MsgIcon::Exclamation);
        QVERIFY(view.calls.isEmpty());
        QVERIFY(src->log().isEmpty());  // no error-queue read after it
    }

    // The box, then the error queue is read all the same. Nothing reaches a
    // source; on the LAN the send of the error query finds no connection,
    // which is reported as the link's loss (once).
    void noLinkSaysSo_data()
    {
        QTest::addColumn<LinkKind>("link");
        QTest::addColumn<QStringList>("boxes");
        const QString noInterface = "No Interface to AC Source available!";
        QTest::newRow("simulation") << LinkKind::None << QStringList{noInterface};
        QTest::newRow("LAN that does not connect")
            << LinkKind::Lan
            << QStringList{noInterface, "Connection to the AC source lost (IP# 127.0.0.1).\r\nNothing more is sent "
                                        "to it until the link is opened again in Interface Settings."};
    }
    // The command itself never gets into the trace: only the error query does, followed by an
    // empty reply.
    void noLinkSaysSo()
    {
        QFETCH(LinkKind, link);
        QFETCH(QStringList, boxes);
        InterfaceChoice c;
        c.linkType = link;
        c.ipAddress = "127.0.0.1";
        c.ipPortText = QString::number(closedPort());
        RecordingView view;
        bool changed = false;
        FakeClock fc;
        BusTrace::instance().load();
        TerminalSend(c, "freq?", changed, view);
        QCOMPARE(BusTrace::instance().lines(), (QStringList{"syst:err?", "<-- "}));
        QCOMPARE(dlg->messages(), boxes);
        QCOMPARE(dlg->shown[0].icon, MsgIcon::Information);
        // The chosen link type is taken over even when the connection fails.
        QCOMPARE(gInterfaceType, link);
        QVERIFY(!gLanConnected);
        QCOMPARE(ports().lanSocket.state(), LanState::Closed);
        QVERIFY(view.calls.isEmpty());
    }

    void tcpPortOutOfRangeIsRefused_data()
    {
        QTest::addColumn<QString>("portText");
        // 0 and 65536 are the nearest values on either side of the valid range 1 to 65535.
        QTest::newRow("0") << "0";
        QTest::newRow("65536") << "65536";
    }
    void tcpPortOutOfRangeIsRefused()
    {
        QFETCH(QString, portText);
        attach(LinkKind::Lan);
        frmInter w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The dialog has loaded the emulator's port into this field; without clearing it the typed
        // digits would be added to that number.
        w.txtIPPort()->clear();
        QTest::keyClicks(w.txtIPPort(), portText);
        send(w, "freq?");
        // The exact list also shows that the refusal ends the send: no second box follows from an
        // error read, the socket stays closed and the source sees nothing.
        QCOMPARE(dlg->messages(), QStringList{"IP Port: \"" + portText + "\" is outside 1 to 65535."});
        QCOMPARE(ports().lanSocket.state(), LanState::Closed);
        QVERIFY(src->log().isEmpty());
    }

    void serialQueryWithoutAnswerTimesOut()
    {
        attach(LinkKind::Rs232);
        // The empty override makes the source take the query without answering it.
        src->overrideReply("freq?", QByteArray(), true);
        RecordingView view;
        // Starts as true to show that the send clears the flag even when the query times out.
        bool changed = true;
        // The time-outs run in real time: under a fake tick the error read's
        // second passes in a few real milliseconds, before a busy machine's
        // emulator thread has answered it.
        QuickWaitClock clock;
        const quint64 startMs = clock.tickMs();
        TerminalSend(choiceFor(LinkKind::Rs232), "freq?", changed, view);
        QVERIFY(!changed);
        // Only the notice was written: a timed-out query puts no reply text into the box.
        QCOMPARE(view.calls, QStringList{"set:Waiting for Response..."});
        QCOMPARE(dlg->messages(), QStringList{"Timeout Occurred on RS232C Port. Check AC Source\r\n"
                                              "for proper RS232C interface settings! You could\r\n"
                                              "also be using an incorrect cable."});
        QCOMPARE(dlg->shown[0].icon, MsgIcon::Exclamation);
        QVERIFY(clock.tickMs() - startMs >= 3000);
        // The probe puts the link back in step before the error queue is read.
        QVERIFY(src->waitForLog(3));
        QCOMPARE(src->log(), (QStringList{"freq?", exchange::ProbeLine(1), "syst:err?"}));
    }

    // Firmware that leaves a query unanswered: each try times out in the
    // terminal (on IEEE-488 the read's failure ends the send), the source
    // answers its error queue, and the link stays in use however often the
    // operator tries.
    void unansweredQueriesLeaveTheLinkInUse_data()
    {
        QTest::addColumn<LinkKind>("link");
        QTest::addColumn<QString>("errorQuery");
        QTest::newRow("serial") << LinkKind::Rs232 << "syst:err?";
        QTest::newRow("LAN") << LinkKind::Lan << "syst:err?";
        // Empty means that no error query is expected, as the failed read ends the send on
        // IEEE-488.
        QTest::newRow("IEEE-488") << LinkKind::Gpib << QString();
    }
    void unansweredQueriesLeaveTheLinkInUse()
    {
        QFETCH(LinkKind, link);
        QFETCH(QString, errorQuery);
        attach(link);
        if (bus)
            bus->setMaxWaitMs(50);
        src->overrideReply("freq:mode?", QByteArray(), true);
        RecordingView view;
        bool changed = false;
        // Reply time-outs in real time: the error queue's answer is waited
        // for however busy the machine is, so it is never left to be read
        // as the reply to the next query.
        QuickWaitClock qc;
        // Several tries in a row, so that a count of time-outs that took the link out of use would
        // show.
        for (int i = 0; i < 4; ++i)
            TerminalSend(choiceFor(link), "freq:mode?", changed, view);
        QVERIFY(!LinkIsDown());
        for (const QString& m : dlg->messages())
            QVERIFY2(m.startsWith(link == LinkKind::Rs232 ? "Timeout Occurred on RS232C Port."
                                                          : "Error getting reading."),
                     qPrintable(m));
        // The link must still pair queries with replies: an answer left over from the tries would
        // come back here instead of 60.
        QCOMPARE(Query(0, "freq?"), QString("60"));
        // After each time-out the link is put back in step before anything
        // more is read: the probe on LAN and RS-232, the device clear on
        // IEEE-488.
        QStringList expected;
        // Per try the serial link and the LAN log the query, a numbered probe and the error query,
        // IEEE-488 just the query. With the final freq? that makes 4 * 3 + 1 = 13 entries, or 4 +
        // 1 = 5.
        for (int i = 0; i < 4; ++i) {
            expected << "freq:mode?";
            if (link != LinkKind::Gpib)
                expected << exchange::ProbeLine(i + 1);
            if (!errorQuery.isEmpty())
                expected << errorQuery;
        }
        QVERIFY(src->waitForLog(int(expected.size()) + 1));
        // Query adds a trailing space on IEEE-488, whereas the terminal sends the operator's text
        // as typed.
        QCOMPARE(src->log(), expected + QStringList{link == LinkKind::Gpib ? "freq? " : "freq?"});
        if (bus)
            QCOMPARE(bus->calls().filter("DevClear").size(), 4);
        src->clearOverrides();
    }

    // From "60\rrest" the box gets "60" and a newline of the terminal's own; what follows the
    // return is dropped, and no time-out is reported.
    void serialReplyWithoutLineEndIsCutAtItsReturn()
    {
        attach(LinkKind::Rs232);
        src->overrideReply("freq?", "60\rrest", true);
        RecordingView view;
        bool changed = false;
        TerminalSend(choiceFor(LinkKind::Rs232), "freq?", changed, view);
        QCOMPARE(view.calls, (QStringList{"set:Waiting for Response...", "set:60\n"}));
        QVERIFY(dlg->shown.isEmpty());
    }

    void changedSerialSettingsReopenThePort()
    {
        attach(LinkKind::Rs232);
        gInterfaceType = LinkKind::Rs232;
        frmInter w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The first send opens the port with baud index 0, which gives the 9600 checked next.
        send(w, "freq?");
        QCOMPARE(ports().serialPort.settings(), QString("9600,n,8,1"));
        // Picking another rate marks the settings as changed. The next send sees the mark, reopens
        // the port at 460800 and clears the mark.
        w.cmbBaud()->setCurrentIndex(6);
        QVERIFY(w.settingsChanged());
        send(w, "freq?");
        QVERIFY(!w.settingsChanged());
        QVERIFY(ports().serialPort.isOpen());
        QCOMPARE(ports().serialPort.settings(), QString("460800,n,8,1"));
        QCOMPARE(gBaudIndex, 0);  // the stored settings are Close's business
        QCOMPARE(w.txtReceive()->toPlainText(), QString("60\n"));
    }
};

// Supplies main with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestTerminal)
#include "tst_terminal.moc"

// The LAN link to a source one network hop away (a real round trip through
// DelayedNetwork), and replies that come after their query's time-out.
#include <QtTest>
#include <core/Exchange.h>
#include <core/BlockReader.h>
#include <core/CommandServices.h>
#include <core/Discovery.h>
#include <core/Identification.h>
#include <core/InterfaceSettings.h>
#include <core/Lan.h>
#include <core/LinkHealth.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <core/Terminal.h>
#include <support/EmulatedSource.h>
#include <support/RemoteLan.h>
#include <support/ScriptedDialogs.h>
#include <support/SettledLanClock.h>
#include <support/TcpEmulator.h>

// Sets the namespaces up and serves src there, or skips saying why.
#define START_REMOTE(lan, tcp, delayMs)                  \
    do {                                                 \
        const QString why_ = (lan).start((tcp), (delayMs)); \
        if (!why_.isEmpty())                             \
            QSKIP(qPrintable(why_));                     \
    } while (0)

namespace {
const QString kFound = "Found : \r\nNORVANE Instruments,Zq-E,HK1234,REV 1.05\r\n on selected port.";

struct RecordingView : TerminalView {
    QString text;
    void setReceiveText(const QString& t) override { text = t; }
    void insertReceiveText(const QString& t) override { text += t; }
    void selectSimulation() override { text += "[simulation]"; }
};

// The state a freshly started program holds, with values no emulated
// source answers, so a value taken from the source shows.
void freshState()
{
    ResetSourceStateForTests();
    ResetCommandServicesForTests();
    gAppTitle = "Torvimo";
    gCmdDelay = 0;
    gFreqQueryMax = 777;
    gFreqQueryMin = 7;
    gFreqMax = 777;
    gFreqMin = 7;
    gAcVoltLimitHigh = 277;
    gAcVoltLimitLow = 177;
    gCurrentMax = 7.7f;
    gCurrentLimit = 7.7f;
    gPhaseLimit = 77;
    gRelayHoldoff = 77;
    gScpiVersion = "7";
    gSystemSetting = "7";
}

// The values discovery writes, one line each, for comparing two runs.
QStringList takenValues()
{
    QStringList options;
    for (int k = 0; k < OptionCount; ++k)
        options << QString::number(int(gOptions.field(k)));
    return {
        "freq? max " + QString::number(gFreqQueryMax),
        "freq max " + QString::number(gFreqMax),
        "freq? min " + QString::number(gFreqQueryMin),
        "freq min " + QString::number(gFreqMin),
        "mode " + QString::number(int(gOutputMode)),
        "ac volt " + QString::number(gAcVoltLimitHigh) + "/" + QString::number(gAcVoltLimitLow),
        "dc volt " + QString::number(gDcVoltLimitHigh) + "/" + QString::number(gDcVoltLimitLow),
        "current " + QString::number(gCurrentMax) + "/" + QString::number(gCurrentLimit),
        "system " + gSystemSetting,
        "options " + options.join(','),
        "phase limit " + QString::number(gPhaseLimit),
        "three phase " + QString::number(int(gThreePhase)) + " multi " + QString::number(int(gMultiPhase)),
        "trigger out " + QString::number(int(gTrigOutMode)),
        "version " + gScpiVersion,
        "relay hold-off " + QString::number(gRelayHoldoff),
    };
}

// Identifies the source at host:port and reads what it can do, as the
// start-up does; the model index found.
int startUp(const QString& host, quint16 port)
{
    QString text = host;
    const int model = InitInterface(LinkKind::Lan, port, 0, text);
    if (model < 0)
        return model;
    gInterfaceType = LinkKind::Lan;
    gIpAddress = host;
    gSocketPort = port;
    gModelIndex = model;
    QuerySourceLimits(model);
    QuerySourceSettings(model);
    return model;
}

InterfaceChoice lanChoice(const QString& host, quint16 port)
{
    InterfaceChoice c;
    c.linkType = LinkKind::Lan;
    c.ipAddress = host;
    c.ipPortText = QString::number(port);
    return c;
}

// The source's log once the lines on their way have arrived.
QStringList settledLog(const EmulatedSource& src, int atLeast)
{
    src.waitForLog(atLeast, 5000);
    return src.log();
}
// The source served on 127.0.0.1 and the program connected to it over LAN
// and identified (model 4), a second's time-out. Fails the test when not:
// check QTest::currentTestFailed() after it.
void connectLocally(TcpEmulator& tcp)
{
    QVERIFY(tcp.start() != 0);
    SetLanTimeout(1000);
    QString text = "127.0.0.1";
    QCOMPARE(InitInterface(LinkKind::Lan, tcp.port(), 0, text), 4);
    gInterfaceType = LinkKind::Lan;
}

}  // namespace

class TestDelayedLan : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        freshState();
        ResetPorts();
    }
    void cleanup()
    {
        ResetPorts();
        ResetCommandServicesForTests();
    }

    // Start-up identification and discovery, Verify, Close and the
    // terminal's reconnect reach a source with a round trip, and send it
    // what they send a source on this machine.
    void aSourceOneHopAwayIsReached_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::newRow("5 ms each way") << 5;
        QTest::newRow("50 ms each way") << 50;
        QTest::newRow("200 ms each way") << 200;
    }
    void aSourceOneHopAwayIsReached()
    {
        QFETCH(int, delayMs);
        // The same flows on this machine first.
        QStringList localLog;
        QStringList localValues;
        {
            EmulatedSource local;
            TcpEmulator localTcp(local);
            QVERIFY(localTcp.start() != 0);
            ScriptedDialogs dlg;
            SetLanTimeout(1000);
            QCOMPARE(startUp("127.0.0.1", localTcp.port()), 4);
            localLog = local.log();
            localValues = takenValues();
            QVERIFY(dlg.shown.isEmpty());
            ResetPorts();
        }
        freshState();

        EmulatedSource src;
        TcpEmulator tcp(src);
        RemoteLan lan;
        START_REMOTE(lan, tcp, delayMs);
        ScriptedDialogs dlg;
        const QString host = DelayedNetwork::sourceAddress();
        SetLanTimeout(1000);

        QCOMPARE(startUp(host, lan.port), 4);
        QVERIFY(gLanConnected);
        QCOMPARE(settledLog(src, int(localLog.size())), localLog);
        QCOMPARE(takenValues(), localValues);
        QVERIFY2(dlg.shown.isEmpty(), qPrintable(dlg.shown.value(0).text));
        QVERIFY(lan.net.relayed() > 0);

        // Verify connects afresh and identifies.
        ResetPorts();
        src.clearLog();
        QCOMPARE(VerifyInterface(lanChoice(host, lan.port)), std::optional<int>(4));
        QCOMPARE(dlg.shown.size(), 1);
        QCOMPARE(dlg.shown[0].text, kFound);
        QCOMPARE(dlg.shown[0].icon, MsgIcon::Information);
        QCOMPARE(settledLog(src, 3), (QStringList{"*cls", "*idn?", "*idn?"}));

        // Close opens the link for use.
        ResetPorts();
        dlg.shown.clear();
        QStringList progress;
        QCOMPARE(ApplyInterface(lanChoice(host, lan.port), 4, [&](const QString& l) { progress << l; }),
                 CloseOutcome::Accepted);
        QVERIFY(gLanConnected);
        QCOMPARE(ports().lanSocket.state(), LanState::Connected);
        QVERIFY(dlg.shown.isEmpty());

        // The terminal connects again to the source it was left without.
        ports().lanSocket.close();
        src.clearLog();
        RecordingView view;
        bool changed = false;
        TerminalSend(lanChoice(host, lan.port), "*IDN?", changed, view);
        QCOMPARE(view.text, QString("NORVANE Instruments,Zq-E,HK1234,REV 1.05\n"));
        QCOMPARE(settledLog(src, 2), (QStringList{"*IDN?", "syst:err?"}));
        QVERIFY(dlg.shown.isEmpty());
        QCOMPARE(tcp.connectionsAccepted(), 4);
    }

    // Close waits for a connect that takes longer than a second and shows
    // it under way, as the source's state.
    void closeShowsTheConnectUnderWay()
    {
        EmulatedSource src;
        TcpEmulator tcp(src);
        RemoteLan lan;
        START_REMOTE(lan, tcp, 800);
        ScriptedDialogs dlg;
        QStringList progress;
        QCOMPARE(ApplyInterface(lanChoice(DelayedNetwork::sourceAddress(), lan.port), 4,
                                [&](const QString& l) { progress << l; }),
                 CloseOutcome::Accepted);
        QVERIFY(gLanConnected);
        QVERIFY(dlg.shown.isEmpty());
        // 1.6 s of round trip: at least the first second is shown, and every
        // line shown says the connect is still under way.
        QVERIFY(!progress.isEmpty());
        for (int i = 0; i < progress.size(); ++i)
            QCOMPARE(progress[i], " " + QString::number(i + 1) + " sec - Connection Status: Connecting");
    }

    // Asking for data or the state of a socket still connecting does not
    // give the connect up.
    void noWaitDropsAConnectInProgress()
    {
        EmulatedSource src;
        TcpEmulator tcp(src);
        RemoteLan lan;
        START_REMOTE(lan, tcp, 50);
        LanLink& s = ports().lanSocket;
        s.connectTo(DelayedNetwork::sourceAddress(), lan.port);
        QCOMPARE(s.state(), LanState::Connecting);
        QCOMPARE(s.bytesReceived(), 0);
        s.waitForData(5);
        QCOMPARE(LanStateText(s), QString("Connection Status: Connecting"));
        QVERIFY(AwaitLanConnection(s));
        QCOMPARE(LanStateText(s), QString("Connection Status: Connected"));
        // The source's side takes the connection half a round trip later.
        QTRY_COMPARE_WITH_TIMEOUT(tcp.connectionsAccepted(), 1, 2000);
    }

    // A poll that finds nothing is no link error: a connection the source
    // closes afterwards reads closed.
    void anEmptyPollIsNoLinkError()
    {
        EmulatedSource src;
        TcpEmulator tcp(src);
        QVERIFY(tcp.start() != 0);
        LanLink& s = ports().lanSocket;
        s.connectTo("127.0.0.1", tcp.port());
        QVERIFY(AwaitLanConnection(s));
        QCOMPARE(s.bytesReceived(), 0);
        s.waitForData(5);
        QCOMPARE(s.bytesReceived(), 0);
        tcp.dropConnection();
        QTRY_VERIFY(s.state() != LanState::Connected);
        QCOMPARE(LanStateText(s), QString("Connection Status: Closed"));
    }

    // With a round trip longer than the reply time-out every reply comes
    // after its query gave up: the probe after each puts the link back in
    // step, each late reply is dropped, none is taken for the next query's,
    // the source is not called silent, and the operator is told once why
    // nothing is read.
    void everyReplyLaterThanTheTimeOut()
    {
        EmulatedSource src;
        src.setThreePhase(true);
        TcpEmulator tcp(src);
        RemoteLan lan;
        START_REMOTE(lan, tcp, 800);
        ScriptedDialogs dlg;
        // Identified with a longer time-out (as a test window leaves it
        // for a while), then the program's second.
        SetLanTimeout(3000);
        QString text = DelayedNetwork::sourceAddress();
        QCOMPARE(InitInterface(LinkKind::Lan, lan.port, 0, text), 4);
        gInterfaceType = LinkKind::Lan;
        gIpAddress = DelayedNetwork::sourceAddress();
        SetLanTimeout(1000);
        src.clearLog();
        const QStringList before = takenValues();

        QuerySourceLimits(4);

        const QStringList sent = {"syst:err?",      "freq? max",        "lim:freq:high?",  "freq? min",
                                  "lim:freq:low?",  "source:mode?",     "lim:volt:high?",  "lim:volt:low?",
                                  "inst:nsel 1;:curr? max", "lim:curr?", "syst:conf?",     "*opt?",
                                  "lim:phase?",     "syst:conf:nout?",  "outp:ttlt:mode?", "syst:vers?",
                                  "pons:relay:hold?"};
        QStringList probed;
        for (const QString& line : sent)
            probed << line << exchange::ProbeLine(int(probed.size()) / 2 + 1);
        QCOMPARE(settledLog(src, int(probed.size())), probed);
        // Nothing the source said: every value in force stays.
        QCOMPARE(takenValues(), before);
        QVERIFY(!LinkIsDown());
        QVERIFY(LateReplies() >= LateRepliesToReport);
        // The late replies told once, and the read-backs that went
        // unanswered.
        QCOMPARE(dlg.shown.size(), 2);
        QCOMPARE(dlg.shown[1].text, UnansweredReadBacksText(sent.mid(1)));  // the error queue is no read-back
        QCOMPARE(dlg.shown[0].text,
                 QString("The AC source answers later than the reply time-out of 1000 ms (IP# 192.0.2.2).\r\n"
                         "Its late replies are dropped: the queries they belong to read no reply.\r\n"
                         "Check the network path to the source."));
        QCOMPARE(dlg.shown[0].icon, MsgIcon::Exclamation);
    }

    // One reply comes after its query gave up, just ahead of the next
    // query's: that query reads nothing (the value in force stays, the
    // operator is told), and every later query reads its own reply, as on
    // time.
    void aSingleLateReply_data()
    {
        QTest::addColumn<QString>("late");
        QTest::addColumn<int>("differs");  // the value that query sets ...
        QTest::addColumn<QString>("reads");  // ... reads as without a reply
        QTest::newRow("the version; the hold-off after it") << "syst:vers?" << 13 << "version 7";
        QTest::newRow("the outputs: the phase count in force") << "syst:conf:nout?" << 11 << "three phase 0 multi 0";
    }
    void aSingleLateReply()
    {
        QFETCH(QString, late);
        QFETCH(int, differs);
        QFETCH(QString, reads);
        EmulatedSource src;
        src.setThreePhase(true);
        src.setOptions({0, 0, 1});  // no phase mode option
        TcpEmulator tcp(src);
        ScriptedDialogs dlg;
        connectLocally(tcp);
        if (QTest::currentTestFailed())
            return;
        src.clearLog();
        QuerySourceLimits(4);
        const QStringList onTimeLog = src.log();
        const QStringList onTime = takenValues();
        QCOMPARE(onTime.last(), QString("relay hold-off 100"));

        freshState();
        gInterfaceType = LinkKind::Lan;
        src.clearLog();
        src.setLateReply(late);
        QuerySourceLimits(4);
        // The late query is followed by the probe that puts the link back
        // in step.
        QStringList probedLog = onTimeLog;
        probedLog.insert(probedLog.indexOf(late) + 1, exchange::ProbeLine(1));
        QCOMPARE(settledLog(src, int(probedLog.size())), probedLog);
        QStringList expected = onTime;
        expected[differs] = reads;
        QCOMPARE(takenValues(), expected);
        QCOMPARE(LateReplies(), 1);
        QCOMPARE(dlg.messages(), QStringList{UnansweredReadBacksText({late})});
        QVERIFY(!LinkIsDown());
    }

    // Whoever reads next after a query gave up (a query, the terminal, a
    // data block) gets its own reply, not the late one ahead of it.
    void theNextReaderGetsItsOwnReply_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("got");
        QTest::newRow("a query") << "query" << "60";
        QTest::newRow("the terminal") << "terminal" << "60\n";
        QTest::newRow("a data block") << "block" << "abcd";
    }
    void theNextReaderGetsItsOwnReply()
    {
        QFETCH(QString, reader);
        QFETCH(QString, got);
        EmulatedSource src;
        TcpEmulator tcp(src);
        ScriptedDialogs dlg;
        connectLocally(tcp);
        if (QTest::currentTestFailed())
            return;
        SettledLanClock clock(tcp);
        src.setLateReply("syst:vers?");
        QCOMPARE(Query(0, "syst:vers?", 1), QString());
        if (reader == "query") {
            QCOMPARE(Query(0, "freq?", 1), got);
        } else if (reader == "terminal") {
            RecordingView view;
            bool changed = false;
            TerminalSend(lanChoice("127.0.0.1", tcp.port()), "freq?", changed, view);
            QCOMPARE(view.text, got);
        } else {
            src.overrideReply("freq?", "#14abcd");
            SendCommand(0, "freq?");
            const BlockResult b = ReadDefiniteBlock(1000);
            QVERIFY2(b.complete, qPrintable(b.error));
            QCOMPARE(QString::fromLatin1(b.data), got);
        }
        QCOMPARE(LateReplies(), 1);
        QVERIFY(dlg.shown.isEmpty());
    }

    // The hold-off the source reports is waited after every relay switch:
    // it is brought into the range the source can be set to.
    void holdOffReadFromTheSourceIsBounded_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("holdOff");
        QTest::newRow("0.100 s") << QByteArray("0.100") << 100;
        QTest::newRow("0.0129 s: whole ms") << QByteArray("0.0129") << 12;
        QTest::newRow("1 s, the longest") << QByteArray("1.000") << 1000;
        QTest::newRow("1995 s") << QByteArray("1995.0") << 1000;
        QTest::newRow("negative") << QByteArray("-0.5") << 0;
        QTest::newRow("no number keeps the value") << QByteArray("OFF") << 77;
    }
    void holdOffReadFromTheSourceIsBounded()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, holdOff);
        EmulatedSource src;
        TcpEmulator tcp(src);
        ScriptedDialogs dlg;
        connectLocally(tcp);
        if (QTest::currentTestFailed())
            return;
        SettledLanClock clock(tcp);
        src.overrideReply("pons:relay:hold?", reply);
        QuerySourceLimits(4);
        QCOMPARE(gRelayHoldoff, holdOff);
    }
};

QTEST_MAIN(TestDelayedLan)
#include "tst_delayedlan.moc"

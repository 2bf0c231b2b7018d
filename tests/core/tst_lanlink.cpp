#include <QtTest>
#include <core/Exchange.h>
#include <core/LinkHealth.h>
#include <core/BusTrace.h>
#include <core/CommandServices.h>
#include <core/Discovery.h>
#include <core/Identification.h>
#include <core/InterfaceSettings.h>
#include <core/Lan.h>
#include <core/Links.h>
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <core/UiHooks.h>
#include <core/WaveformCatalog.h>
#include <QEventLoop>
#include <QTcpSocket>
#include <optional>
#include <support/EmulatedSource.h>
#include <support/FakeClock.h>
#include <support/LanFixture.h>
#include <support/ScriptedDialogs.h>
#include <support/SettledLanClock.h>
#include <support/TcpEmulator.h>

// Exchanges with the emulated source over the LAN link.
class TestLanLink : public QObject, LanFixtureTest {
    Q_OBJECT

    // Connects and identifies; the log starts empty afterwards.
    void connectLink()
    {
        QVERIFY(fx->connect());
        QCOMPARE(fx->modelIndex, 4);
    }

private slots:
    void init() { QVERIFY(setUpFixture()); }
    void cleanup() { tearDownFixture(); }

    void identificationOverLan()
    {
        QString text = "127.0.0.1";
        const int index = InitInterface(LinkKind::Lan, tcp->port(), 0, text);
        QCOMPARE(index, 4);
        QVERIFY(gLanConnected);
        QCOMPARE(src->log(), (QStringList{"*cls", "*idn?", "*idn?"}));
        QCOMPARE(text, QString("Found : \r\nNORVANE Instruments,Zq-E,HK1234,REV 1.05\r\n on selected port."));
        QCOMPARE(gSerialNumber, QString("HK1234"));
        QCOMPARE(gFirmwarePartNumber, QString("KTR402-5"));
        QCOMPARE(ports().lanSocket.state(), LanState::Connected);
    }

    void unknownModelFallsBack()
    {
        src->setIdn("NORVANE Instruments,Zq-H/3,HK9,REV 1.05");
        QString text = "127.0.0.1";
        QCOMPARE(InitInterface(LinkKind::Lan, tcp->port(), 0, text), -1);
        QCOMPARE(text, QString("Unable to find supported AC Source\r\non selected port. Program will default\r\nto simulation mode !"));
        QCOMPARE(gSerialNumber, QString("HK9"));  // the reply had enough fields
    }

    void nothingListeningFailsTheConnect()
    {
        const quint16 port = tcp->port();
        tcp->stop();
        FakeClock fc;  // the hundred connect polls run in test time
        QString text = "127.0.0.1";
        QCOMPARE(InitInterface(LinkKind::Lan, port, 0, text), -1);
        QVERIFY(!gLanConnected);
        QCOMPARE(text, QString("Trapped Error: Ethernet connection failed.\r\nInterface will be set to No Connection."));
    }

    // A command followed by a query goes out at once: small writes are not
    // held back until the source acknowledges the previous one.
    void linkSendsWithoutDelay()
    {
        connectLink();
        QTcpSocket* s = ports().lanSocket.socket();
        QVERIFY(s);
        QCOMPARE(s->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
    }

    void queryRepliesAndTrace()
    {
        connectLink();
        QCOMPARE(Query(0, "freq?", 1), QString("60"));
        SendCommand(0, "volt 115");
        QVERIFY(src->waitForLog(2));
        QCOMPARE(src->log(), (QStringList{"freq?", "volt 115"}));
        QCOMPARE(BusTrace::instance().lines(), (QStringList{"freq?", "<-- 60", "volt 115"}));
    }

    void replyFormsAreCompleted_data()
    {
        QTest::addColumn<int>("split");
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("crlf");
        QTest::addColumn<QString>("expected");
        const QString idn = "NORVANE Instruments,Zq-E,HK1234,REV 1.05";
        QTest::newRow("split across writes") << 40 << -1 << false << idn;
        QTest::newRow("CR LF") << -1 << -1 << true << idn;
        QTest::newRow("CR LF split between CR and LF") << 40 << int(idn.size()) + 1 << true << idn;
    }
    void replyFormsAreCompleted()
    {
        QFETCH(bool, crlf);
        QFETCH(QString, expected);
        connectLink();
        QFETCH(int, split);
        QFETCH(int, at);
        src->setSplitReply(split, at);
        src->setCrLf(crlf);
        QCOMPARE(Query(0, "*idn?", 1), expected);
    }

    void lateReplyIsNotTakenForTheNextAnswer()
    {
        connectLink();
        src->setReplyDelay(1500);  // later than the 1 s reply time-out
        QCOMPARE(Query(0, "freq?", 1), QString());
        src->setReplyDelay(0);
        QTest::qWait(700);  // the late "60" arrives now
        QCOMPARE(Query(0, "lim:curr?", 1), QString("10"));
    }

    // A query's longer time-out holds for its own reply; the link's own
    // time-out is in force again after it.
    void longTimeoutHoldsForItsReplyOnly()
    {
        connectLink();
        src->setReplyDelay(1300);
        QCOMPARE(Query(0, "freq?", 3), QString("60"));
        QCOMPARE(gLanTimeout, 1000);
        src->setReplyDelay(0);
    }

    // A query asked from inside the wait of another answers empty at once and
    // leaves the outer query's flags alone: commands stay held back until
    // the outer reply is in.
    void nestedQueryAnswersEmptyAndKeepsTheGuard()
    {
        connectLink();
        src->setReplyDelay(300);
        QString inner = "unset";
        bool busyAfterInner = false;
        QTimer::singleShot(50, [&] {
            inner = Query(0, "curr?", 1);
            busyAfterInner = gQueryBusy;
            SendCommand(0, "volt 1");  // dropped: the outer query still waits
        });
        QCOMPARE(Query(0, "freq?", 1), QString("60"));
        QCOMPARE(inner, QString());
        QVERIFY(busyAfterInner);
        QVERIFY(!gQueryBusy);
        QCOMPARE(src->log(), QStringList{"freq?"});
        src->setReplyDelay(0);
    }

    // A command another part of the program sends while a query waits is
    // dropped outside a run, and a start meanwhile is refused. During a run
    // the run holds the source: the command is refused (the status bar names
    // the run), which is no reason for the run to stop.
    void commandBesideAQueryWait_data()
    {
        QTest::addColumn<bool>("inRun");
        QTest::newRow("during a run") << true;
        QTest::newRow("no run") << false;
    }
    void commandBesideAQueryWait()
    {
        QFETCH(bool, inRun);
        connectLink();
        src->setReplyDelay(300);
        QString refusal;
        QString status;
        ui::SetHooks({});
        ui::SetStatusText(1, QString());
        {
            std::optional<RunScope> run;
            if (inRun)
                run.emplace(QStringLiteral("list run"));
            QTimer::singleShot(50, [&] {
                refusal = RunStartRefusal();
                SendCommand(0, "volt 1");
                status = ui::StatusText(1);
            });
            QCOMPARE(Query(0, "freq?", 1), QString("60"));
            QCOMPARE(src->log(), QStringList{"freq?"});
            QCOMPARE(refusal, inRun ? RunRefusedText : ExchangeWaitingText);
            QVERIFY(!RunMustStop());
            QCOMPARE(status, inRun ? QString("Not sent to the AC source: the list run holds it until it ends.")
                                   : QString());
        }
        QVERIFY(!RunMustStop());
        QCOMPARE(RunStartRefusal(), QString());
        QVERIFY(!LinkIsDown());
        src->setReplyDelay(0);
    }

    // Abort pressed while a reply is awaited: the wait ends at once and the
    // abort goes out as soon as the query has unwound, traced; pressed with
    // no query waiting it goes out at once. A cut wait is not counted as an
    // unanswered query.
    void abortDuringAQueryReachesTheSource()
    {
        connectLink();
        BusTrace::instance().load();
        src->setReplyDelay(800);
        QTimer::singleShot(50, [] { SendUrgentCommand(0, "abort"); });
        QElapsedTimer t;
        t.start();
        QCOMPARE(Query(0, "trig:stat?", 3), QString());
        QVERIFY(t.elapsed() < 700);
        QVERIFY(src->waitForLog(2));
        QCOMPARE(src->log(), (QStringList{"trig:stat?", "abort"}));
        QCOMPARE(BusTrace::instance().lines(), (QStringList{"trig:stat?", "<-- ", "abort"}));
        src->setReplyDelay(0);
        QTest::qWait(900);  // the late reply arrives and is thrown away
        SendUrgentCommand(0, "abort");
        QCOMPARE(Query(0, "freq?", 1), QString("60"));
        // The cut wait left the link out of step: the probe puts it back
        // before the next query.
        QCOMPARE(src->log(), (QStringList{"trig:stat?", "abort", "abort", exchange::ProbeLine(1), "freq?"}));
        QVERIFY(!LinkIsDown());
        QVERIFY(dlg->messages().isEmpty());
    }

    // A source that stops answering is marked silent once the probe that
    // puts the link back in step after an unanswered query goes unanswered
    // too: one box, and nothing more goes out.
    void silentSourceIsReportedOnce()
    {
        connectLink();
        gIpAddress = "127.0.0.1";
        SetLanTimeout(100);
        QCOMPARE(Query(0, "freq?", 1), QString("60"));
        src->setSilentAfter(0);
        QVERIFY(!LinkIsDown());
        QCOMPARE(Query(0, "volt?", 1), QString());
        QVERIFY(src->waitForLog(3));
        QCOMPARE(src->log(), (QStringList{"freq?", "volt?", exchange::ProbeLine(1)}));
        QCOMPARE(CurrentLinkHealth(), LinkHealth::Silent);
        QCOMPARE(dlg->messages(), QStringList{"The AC source stopped answering (IP# 127.0.0.1).\r\n"
                                              "Nothing more is sent to it until the link is opened again in Interface Settings."});
        QCOMPARE(ui::StatusText(5), QString("IP# 127.0.0.1 - not answering"));
        const QStringList sent = src->log();
        SendCommand(0, "volt 1");
        Query(0, "volt?", 1);
        QCOMPARE(src->log(), sent);
        QCOMPARE(dlg->messages().size(), 1);
    }

    void checkedCommandReturnsTheErrors()
    {
        connectLink();
        src->pushError(-222, "Data out of range");
        src->pushError(-113, "Undefined header");
        QCOMPARE(SendCommandChecked(0, "freq 50"),
                 QString("\r\n-222,\"Data out of range\"\r\n-113,\"Undefined header\""));
        QCOMPARE(src->log(), (QStringList{"freq 50", "syst:err?", "syst:err?", "syst:err?"}));
        QCOMPARE(SendCommandChecked(0, "freq 50"), QString());
    }

    void errorQueueReadIsBounded()
    {
        connectLink();
        SettledLanClock clock(*tcp);  // the hundred replies without real polls
        src->overrideReply("syst:err?", "-350,\"Queue overflow\"");
        const QString errors = ReadErrorQueue();
        QString reported;
        for (int i = 0; i < MaxErrorQueueReads; ++i)
            reported += "\r\n-350,\"Queue overflow\"";
        QCOMPARE(errors, reported);
        // Every error read is reported: the reads end at the bound.
        QCOMPARE(src->log(), QStringList(MaxErrorQueueReads, "syst:err?"));
        src->clearOverrides();
    }

    // The source closes the connection, while a reply is awaited or between
    // exchanges: the loss is reported once (box and status bar), later sends
    // and queries fail at once without a box and never count as done, until
    // the interface dialog's Close opens the link again.
    void lostConnectionIsReportedOnceUntilReopened_data()
    {
        QTest::addColumn<bool>("whileWaiting");
        QTest::newRow("while a reply is awaited") << true;
        QTest::newRow("between exchanges") << false;
    }
    void lostConnectionIsReportedOnceUntilReopened()
    {
        QFETCH(bool, whileWaiting);
        connectLink();
        gIpAddress = "127.0.0.1";
        SendCommand(0, "volt 100");
        QVERIFY(src->waitForLog(1));
        if (whileWaiting) {
            src->setDropAfter(1);
            QCOMPARE(Query(0, "freq?", 1), QString());  // closed on this line, unanswered
            QCOMPARE(src->log(), (QStringList{"volt 100", "freq?"}));
        } else {
            QCOMPARE(Query(0, "freq?", 1), QString("60"));
            tcp->dropConnection();
        }
        const QStringList sent = src->log();
        for (int i = 0; i < 3; ++i) {
            SendCommand(0, "volt 1");
            Query(0, "volt?", 1);
        }
        QCOMPARE(dlg->messages(), QStringList{"Connection to the AC source lost (IP# 127.0.0.1).\r\n"
                                              "Nothing more is sent to it until the link is opened again in Interface Settings."});
        QCOMPARE(ui::StatusText(1), QString("Connection to the AC source lost"));
        QCOMPARE(ui::StatusText(5), QString("IP# 127.0.0.1 - connection lost"));
        BusTrace::instance().load();
        QCOMPARE(Query(0, "volt?", 1), QString());
        SendCommand(0, "volt 1");
        QCOMPARE(SendCommandChecked(0, "volt 1"), QString("ERROR: LAN connection lost."));
        QCOMPARE(ReadErrorQueue(), QString());
        const float pts[1] = {0.f};
        QVERIFY(!DownloadWaveform("RAMP", 0, pts));
        QVERIFY(BusTrace::instance().lines().isEmpty());  // nothing went out
        QCOMPARE(dlg->messages().size(), 1);
        QCOMPARE(src->log(), sent);

        // the interface dialog's Close opens the link again
        InterfaceChoice c;
        c.linkType = LinkKind::Lan;
        c.ipAddress = "127.0.0.1";
        c.ipPortText = QString::number(tcp->port());
        QCOMPARE(ApplyInterface(c, 4), CloseOutcome::Accepted);
        QCOMPARE(Query(0, "volt?", 1), QString("100"));
        QCOMPARE(src->log(), sent + QStringList{"volt?"});
        QCOMPARE(dlg->messages().size(), 1);
    }

    void limitsTranscriptAndValues()
    {
        connectLink();
        gUserLimits = {2000, 10, 300, 150, 0, 0, 0, 0, 0};
        QuerySourceLimits(4);
        QCOMPARE(src->log(), (QStringList{"syst:err?", "freq? max", "lim:freq:high?", "freq? min", "lim:freq:low?",
                                          "source:mode?", "lim:volt:high?", "lim:volt:low?", "inst:nsel 1;:curr? max",
                                          "volt:range?", "lim:curr?", "syst:conf?", "*opt?", "lim:phase?",
                                          "syst:conf:nout?", "outp:ttlt:mode?", "syst:vers?", "pons:relay:hold?"}));
        QCOMPARE(gFreqMax, 1200.f);
        QCOMPARE(gFreqMin, 45.f);
        QCOMPARE(gAcVoltLimitHigh, 300.f);
        QCOMPARE(gAcVoltLimitLow, 150.f);
        QCOMPARE(gCurrentMax, 20.f);  // "volt:range?" equals the high limit: doubled
        QCOMPARE(gCurrentLimit, 10.f);
        QCOMPARE(gRelayHoldoff, 100);
        QCOMPARE(gTrigOutMode, TrigOutMode::FunctionStrobe);
        QCOMPARE(gScpiVersion, QString("1997.0"));
        QCOMPARE(gUserLimits[0], 1200.f);  // clamped to the new limits
        QCOMPARE(gUserLimits[1], 45.f);
        QVERIFY(!gConfigBusy);
    }

    // Each option field beyond the known 21 is reported once, and the
    // discovery goes on with the next step.
    void surplusOptionFieldsEachReportedOnce()
    {
        connectLink();
        src->setOptionCount(24);
        QuerySourceLimits(4);
        QCOMPARE(dlg->messages(),
                 (QStringList{"Field 22 of the AC source's option reply has no option of the program (it knows 21); "
                              "the field was ignored.",
                              "Field 23 of the AC source's option reply has no option of the program (it knows 21); "
                              "the field was ignored.",
                              "Field 24 of the AC source's option reply has no option of the program (it knows 21); "
                              "the field was ignored."}));
        QVERIFY(src->log().contains("lim:phase?"));
        src->setOptionCount(-1);
    }

    void settingsReadBackThreePhase()
    {
        connectLink();
        src->setThreePhase(true);
        src->withState([](EmulatedSource::State& s) {
            s.out.phases[1].acVolt = 115.5;
            s.out.phases[2].function = "MYWAVE";
            s.waveforms.append(EmulatedSource::UserWaveform{"MYWAVE", {}});
        });
        gAcVoltLimitHigh = 300;
        gPhaseLimit = 120;
        gOptions[Option::Advanced] = true;
        gWaveformLast = 59;
        QuerySourceSettings(4);
        QCOMPARE(gThreePhase, PhaseMode::Three);
        QCOMPARE(gPhaseSettings[1].ACVolt, 115.5f);
        QCOMPARE(gWaveformNames[3], QString("MYWAVE"));
        QCOMPARE(gPhaseSettings[2].WaveIndex, 3);
        QCOMPARE(gVoltRange, VoltRange::High);
        QStringList expected = {"syst:err?", "source:mode?", "freq?", "freq:mode?", "volt:rang?",
                                "curr:prot:stat?", "volt:sens?", "sens:coup?", "outp:ri:mode?", "volt:alc?",
                                "outp?", "curr:prot:del?", "syst:conf:nout?", "trac:cat?",
                                "inst:nsel 1;:func:csin? thd", "inst:nsel 2;:func:csin? thd",
                                "inst:nsel 3;:func:csin? thd"};
        for (int p = 1; p <= 3; ++p)
            expected << "inst:nsel " + QString::number(p) << "volt?" << "func?" << "func:csin? thd" << "curr?"
                     << "phas?";
        expected << "inst:coup none;:inst:nsel 1;:volt? max" << "inst:nsel 2;:volt? max" << "inst:nsel 3;:volt? max";
        QCOMPARE(src->log(), expected);
        QVERIFY(!gReadStateBusy);
    }

    void downloadWaveform()
    {
        connectLink();
        gArbDownloadDelay = 0;
        const float pts[3] = {0.f, 0.5f, -1.f};
        QVERIFY(DownloadWaveform("RAMP", 2, pts));
        QCOMPARE(src->log(), (QStringList{"trac:def RAMP", "syst:err?", "trac:data RAMP,0.0,0.5,-1.0", "syst:err?"}));
        QCOMPARE(src->state().waveforms.last().points, (QList<double>{0, 0.5, -1}));
    }

    // A download asked inside another request's wait (a window's set-up
    // run from the event loop that wait turns) sends no part of the
    // transfer: the announcement would be dropped there while the data
    // message, written past the services, went out. Inside a run the run
    // holds the source: the download is refused there, which is no reason
    // for the run to stop.
    void downloadInsideAnotherRequestsWaitSendsNothing()
    {
        connectLink();
        gArbDownloadDelay = 0;
        src->setReplyDelay(300);
        const float pts[3] = {0.f, 0.5f, -1.f};
        std::optional<bool> sent;
        {
            const RunScope run;
            QTimer::singleShot(50, [&] { sent = DownloadWaveform("RAMP", 2, pts); });
            QCOMPARE(Query(0, "freq?", 1), QString("60"));
            QCOMPARE(sent, std::optional<bool>(false));
            QVERIFY(!RunMustStop());
        }
        src->setReplyDelay(0);
        QTest::qWait(50);
        QCOMPARE(src->log(), QStringList{"freq?"});
    }

    // Set-ups that waited for a run come once it has ended, one after
    // another, each whole: the second never starts inside the first's
    // waits, and neither does a run (a start there is refused); a modal
    // window the first opens runs a loop of its own, in which the
    // window's run may start.
    void setUpsThatWaitedForARunComeOneAfterAnother()
    {
        connectLink();
        src->setReplyDelay(100);
        QObject context;
        QStringList refusals;
        {
            const RunScope run;
            QVERIFY(!WhenNoRunInProgress(&context, [&] {
                SendCommand(0, "inst:nsel 1");
                QTimer::singleShot(0, [&] { refusals << RunStartRefusal(); });
                Wait(0.3);
                QCOMPARE(Query(0, "volt?", 1).isEmpty(), false);
                SendCommand(0, "trac:def A");
                QEventLoop modal;
                QTimer::singleShot(20, [&] {
                    refusals << RunStartRefusal();
                    modal.quit();
                });
                modal.exec();
            }));
            QVERIFY(!WhenNoRunInProgress(&context, [&] {
                SendCommand(0, "inst:nsel 2");
                (void)Query(0, "curr?", 1);
            }));
            QCOMPARE(Query(0, "freq?", 1), QString("60"));
        }
        QTRY_COMPARE(src->log(), (QStringList{"freq?", "inst:nsel 1", "volt?", "trac:def A", "inst:nsel 2", "curr?"}));
        QCOMPARE(refusals, (QStringList{ExchangeWaitingText, QString()}));
        QCOMPARE(RunStartRefusal(), QString());
        src->setReplyDelay(0);
    }

    void downloadStopsWhenMemoryIsFull()
    {
        connectLink();
        gArbDownloadDelay = 0;
        src->withState([](EmulatedSource::State& s) { s.waveformRegisters = 0; });
        const float pts[1] = {0.f};
        QVERIFY(!DownloadWaveform("RAMP", 0, pts));
        QVERIFY(!src->log().join('\n').contains("trac:data"));
        QVERIFY(dlg->messages().value(0).startsWith("AC Source waveform memory is full. Please\r\nfree up custom waveform registers.\r\n"));
    }

    void downloadReportsARefusedDataMessage()
    {
        connectLink();
        gArbDownloadDelay = 0;
        const float pts[1] = {0.f};
        // a data message without points is refused by the source
        QVERIFY(!DownloadWaveform("RAMP", -1, pts));
        QCOMPARE(dlg->messages(), QStringList{"RAMP: \r\n-109,\"Missing parameter\""});
    }

    void waveformNamesCannotCarryCommands_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");        // the waveform windows' own rule: a capital first
        QTest::addColumn<bool>("sendable");  // the download's: a register name in either case
        QTest::newRow("plain") << "RAMP_2" << true << true;
        QTest::newRow("digit first") << "2RAMP" << false << true;
        QTest::newRow("lower case first") << "ramp" << false << true;
        QTest::newRow("hyphen") << "MS704-DIST" << true << true;
        QTest::newRow("longer than 12") << "ABCDEFGHIJKLM" << true << true;
        QTest::newRow("command injected") << "A;:OUTP 1" << false << false;
        QTest::newRow("small letters, command injected") << "a;:outp 1" << false << false;
        QTest::newRow("argument split") << "A,1" << false << false;
        QTest::newRow("quote") << "A'B" << false << false;
        QTest::newRow("line end") << "A\n*RST" << false << false;
        QTest::newRow("blank") << "A B" << false << false;
    }
    void waveformNamesCannotCarryCommands()
    {
        QFETCH(bool, ok);
        QFETCH(bool, sendable);
        QFETCH(QString, name);
        QCOMPARE(IsValidWaveformName(name), ok);
        connectLink();
        const float pts[1] = {0.f};
        if (!sendable) {
            QVERIFY(!DownloadWaveform(name, 0, pts));
            QVERIFY(src->log().isEmpty());
        } else {
            // Which names it keeps is the source's to say; the name goes out.
            DownloadWaveform(name, 0, pts);
            QVERIFY(!src->log().isEmpty());
            QCOMPARE(src->log().first(), "trac:def " + name);
        }
    }
};

QTEST_MAIN(TestLanLink)
#include "tst_lanlink.moc"

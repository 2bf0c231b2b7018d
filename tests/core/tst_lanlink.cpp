#include <QtTest>
#include <QTcpSocket>
#include <core/BusTrace.h>
#include <core/CommandServices.h>
#include <core/Discovery.h>
#include <core/Identification.h>
#include <core/Lan.h>
#include <core/Links.h>
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <core/WaveformCatalog.h>
#include <support/EmulatedSource.h>
#include <support/FakeClock.h>
#include <support/LanFixture.h>
#include <support/ScriptedDialogs.h>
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
        const int index = InitInterface(3, tcp->port(), 0, text);
        QCOMPARE(index, 4);
        QVERIFY(gLanConnected);
        QCOMPARE(src->log(), (QStringList{"*cls", "*idn?", "*idn?"}));
        QCOMPARE(text, QString("Found : \r\nNORVANE Instruments,Zq-E,HK1234,REV 1.05\r\n on selected port."));
        QCOMPARE(gSerialNumber, QString("HK1234"));
        QCOMPARE(gFirmwarePartNumber, QString("KTR402-5"));
        QCOMPARE(ports().Winsock1.state(), 7);
    }

    void unknownModelFallsBack()
    {
        src->setIdn("NORVANE Instruments,Zq-H/3,HK9,REV 1.05");
        QString text = "127.0.0.1";
        QCOMPARE(InitInterface(3, tcp->port(), 0, text), -1);
        QCOMPARE(text, QString("Unable to find supported AC Source\r\non selected port. Program will default\r\nto simulation mode !"));
        QCOMPARE(gSerialNumber, QString("HK9"));  // the reply had enough fields
    }

    void nothingListeningFailsTheConnect()
    {
        const quint16 port = tcp->port();
        tcp->stop();
        FakeClock fc;  // the hundred connect polls run in test time
        QString text = "127.0.0.1";
        QCOMPARE(InitInterface(3, port, 0, text), -1);
        QVERIFY(!gLanConnected);
        QCOMPARE(text, QString("Trapped Error: Ethernet connection failed.\r\nInterface will be set to No Connection."));
    }

    // Small writes go out at once: a command and the query after it do not
    // wait for the source's acknowledgement of the command.
    void linkSendsWithoutDelay()
    {
        connectLink();
        QCOMPARE(ports().Winsock1.socket()->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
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
        QTest::addColumn<bool>("crlf");
        QTest::addColumn<QString>("expected");
        QTest::newRow("split across writes") << 40 << false << "NORVANE Instruments,Zq-E,HK1234,REV 1.05";
        QTest::newRow("CR LF keeps its CR") << -1 << true << "NORVANE Instruments,Zq-E,HK1234,REV 1.05\r";
    }
    void replyFormsAreCompleted()
    {
        QFETCH(bool, crlf);
        QFETCH(QString, expected);
        connectLink();
        QFETCH(int, split);
        src->setSplitReply(split);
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

    void longTimeoutStaysInForce()
    {
        connectLink();
        src->setReplyDelay(1300);
        QCOMPARE(Query(0, "freq?", 3), QString("60"));
        QCOMPARE(gLanTimeout, 3000);
        src->setReplyDelay(0);
    }

    void nestedQueryAnswersEmptyAndFreesTheGuard()
    {
        connectLink();
        src->setReplyDelay(300);
        QString inner = "unset";
        bool busyAfterInner = true;
        QTimer::singleShot(50, [&] {
            inner = Query(0, "curr?", 1);
            busyAfterInner = gQueryBusy;
        });
        QCOMPARE(Query(0, "freq?", 1), QString("60"));
        QCOMPARE(inner, QString());
        QVERIFY(!busyAfterInner);
        QCOMPARE(src->log(), QStringList{"freq?"});
        src->setReplyDelay(0);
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
        src->overrideReply("syst:err?", "-350,\"Queue overflow\"");
        const QString errors = ReadErrorQueue();
        QCOMPARE(errors.count("\r\n"), MaxErrorQueueReads);
        src->clearOverrides();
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
        QCOMPARE(gTrigOutMode, 1);
        QCOMPARE(gScpiVersion, QString("1997.0"));
        QCOMPARE(gUserLimits[0], 1200.f);  // clamped to the new limits
        QCOMPARE(gUserLimits[1], 45.f);
        QVERIFY(!gConfigBusy);
    }

    void surplusOptionFieldsGiveOneMessage()
    {
        connectLink();
        src->setOptionCount(24);
        QuerySourceLimits(4);
        QCOMPARE(dlg->messages().size(), 1);
        QVERIFY(dlg->messages()[0].contains("3 more field"));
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
        gOptions[OptAdvanced] = 1;
        gWaveformLast = 59;
        QuerySourceSettings(4);
        QCOMPARE(gThreePhase, 1);
        QCOMPARE(gPhaseSettings[1].ACVolt, 115.5f);
        QCOMPARE(gWaveformNames[3], QString("MYWAVE"));
        QCOMPARE(gPhaseSettings[2].WaveIndex, 3);
        QCOMPARE(gVoltRange, 1);
        const QStringList log = src->log();
        QCOMPARE(log.mid(0, 14), (QStringList{"syst:err?", "source:mode?", "freq?", "freq:mode?", "volt:rang?",
                                              "curr:prot:stat?", "volt:sens?", "sens:coup?", "outp:ri:mode?",
                                              "volt:alc?", "outp?", "curr:prot:del?", "syst:conf:nout?", "trac:cat?"}));
        QVERIFY(log.contains("inst:nsel 3"));
        QVERIFY(log.contains("inst:nsel 3;:func:csin? thd"));
        QCOMPARE(log.last(), QString("inst:nsel 3;:volt? max"));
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
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << "RAMP_2" << true;
        QTest::newRow("digit first") << "2RAMP" << false;
        QTest::newRow("lower case first") << "ramp" << false;
        QTest::newRow("command injected") << "A;:OUTP 1" << false;
        QTest::newRow("too long") << "ABCDEFGHIJKLM" << false;
    }
    void waveformNamesCannotCarryCommands()
    {
        QFETCH(bool, ok);
        QFETCH(QString, name);
        QCOMPARE(IsValidWaveformName(name), ok);
        if (!ok) {
            connectLink();
            const float pts[1] = {0.f};
            QVERIFY(!DownloadWaveform(name, 0, pts));
            QVERIFY(src->log().isEmpty());
        }
    }
};

QTEST_MAIN(TestLanLink)
#include "tst_lanlink.moc"

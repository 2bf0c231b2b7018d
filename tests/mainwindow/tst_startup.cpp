#include <QtTest>
#include <core/Discovery.h>
#include <core/Exchange.h>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QToolBar>
#include <core/BusTrace.h>
#include <core/CommandServices.h>
#include <core/Lan.h>
#include <core/LinkHealth.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <core/UiHooks.h>
#include <core/WaveformCatalog.h>
#include <mainwindow/MenuLogic.h>
#include <mainwindow/Startup.h>
#include <mainwindow/frmMain.h>
#include <platform/Gpib.h>
#include <support/EmulatedSource.h>
#include <support/FakeClock.h>
#include <support/FakeGpibBus.h>
#include <support/MainWindowFixture.h>
#include <support/MemorySettingsStore.h>
#include <support/PtyEmulator.h>
#include <support/ScriptedDialogs.h>
#include <support/TcpEmulator.h>

namespace {
const QStringList kLimitQueries = {"syst:err?", "freq? max", "lim:freq:high?", "freq? min", "lim:freq:low?",
                                   "source:mode?", "lim:volt:high?", "lim:volt:low?", "inst:nsel 1;:curr? max",
                                   "volt:range?", "lim:curr?", "syst:conf?", "*opt?", "lim:phase?",
                                   "syst:conf:nout?", "outp:ttlt:mode?", "syst:vers?"};
const QStringList kSettingsQueries = {"syst:err?", "source:mode?", "freq?", "freq:mode?", "volt:rang?",
                                      "curr:prot:stat?", "volt:sens?", "sens:coup?", "outp:ri:mode?",
                                      "volt:alc?", "outp?", "curr:prot:del?", "syst:conf:nout?",
                                      "trac:cat?", "inst:nsel 1;:func:csin? thd",
                                      "inst:nsel 1", "volt?", "func?", "func:csin? thd", "curr?", "phas?",
                                      "volt? max"};
// The first whole-panel refresh: the range buttons take the high range the
// source reported (the range handler asks the highest current before and
// after, and the highest voltage), the waveform lists re-read the catalog,
// and the current range asks the highest current once more. A highest-current
// reply shorter than 5 characters is asked again, up to four times.
const QStringList kMaxCurrent(4, "inst:nsel 1;:curr? max");
const QStringList kRefreshQueries = kMaxCurrent + kMaxCurrent +
                                    QStringList{"volt? max", "trac:cat?", "inst:nsel 1;:func:csin? thd"} +
                                    kMaxCurrent;
}

// Start-up and shut-down of the main window against the emulated source.
class TestStartup : public QObject, MainWindowFixture {
    Q_OBJECT

    // The settings of a LAN link to the emulator on 127.0.0.1 at port, model 4.
    void storeLanSettings(quint16 port)
    {
        store->set("Interface", "Bus", "3");
        store->set("Interface", "IPAdress", "127.0.0.1");
        store->set("Interface", "SocketPort", QString::number(port));
        store->set("PowerSource", "Model_number", "4");
    }

    // The settings of an RS-232 link on COM3, which is the emulator's pseudo terminal.
    void storeSerialSettings(const PtyEmulator& pty)
    {
        qputenv("TORVIMO_COM3", pty.slavePath().toLocal8Bit());
        store->set("Interface", "Bus", "1");
        store->set("Interface", "CommPort", "3");
        store->set("Interface", "Handshake", "0");
    }

private slots:
    void initTestCase() { useDataDir(); }

    void init() { setUpMainWindow(); }
    void cleanup() { tearDownMainWindow(); }

    void simulatedStart()
    {
        frmMain w;
        QVERIFY(w.FormLoad({"Torvimo"}));
        QVERIFY(gIdle);
        QCOMPARE(gInterfaceType, LinkKind::None);
        QCOMPARE(gModelIndex, 1);  // first run
        QCOMPARE(gAppTitle, QString("Torvimo"));
        QCOMPARE(gManufacturer, QString("Norvane"));
        QCOMPARE(w.statusPanelText(5), QString("Simulation"));
        QCOMPARE(w.statusPanelText(1), QString("Ready..."));
        QVERIFY(w.simulationLabelVisible());
        QVERIFY(w.windowTitle().startsWith("Torvimo - Zq-B"));
        QCOMPARE(gLogSettings[0].Phase, (std::array<bool, 3>{true, true, true}));
        QVERIFY(dlg->shown.isEmpty());
        w.FormQueryUnload();
        QCOMPARE(store->values.value("Torvimo/Interface/Bus"), QString("0"));
    }

    void toolbarLayout()
    {
        frmMain w;
        w.BuildToolbar();
        QCOMPARE(w.toolbarEntry(8)->data().toString(), QString("tb-power_on"));
        QCOMPARE(w.toolbarEntry(8)->toolTip(), QString("Power on Settings"));
        QVERIFY(w.toolbarEntry(1)->isSeparator());
        QVERIFY(w.toolbarEntry(27)->isSeparator());
        QCOMPARE(w.toolbarEntry(20)->data().toString(), QString("tb-do160"));
        QCOMPARE(w.toolbarEntry(26)->data().toString(), QString("tb-Boeing"));
        QCOMPARE(w.toolbarEntry(29)->toolTip(), QString("On line Help"));
        // hiding a test button moves no other
        w.toolbarEntry(21)->setVisible(false);
        QCOMPARE(w.toolbarEntry(22)->data().toString(), QString("tb-mil704"));
    }

    void lanStartTranscript()
    {
        TcpEmulator tcp(*src);
        const quint16 port = tcp.start();
        storeLanSettings(port);
        src->setThreePhase(false);
        frmMain w;
        QVERIFY(w.FormLoad({"Torvimo"}));
        QStringList expected = {"*cls", "*idn?", "*idn?", "meas:array:mode asc", "syst:rem", "syst:rem"};
        expected += kLimitQueries;
        expected += QStringList{"pons:relay:hold?", "freq:mode?"};
        expected += kSettingsQueries;
        expected += kRefreshQueries;
        QCOMPARE(src->log(), expected);
        QCOMPARE(gInterfaceType, LinkKind::Lan);
        QCOMPARE(gModelIndex, 4);
        QCOMPARE(w.statusPanelText(5), QString("IP# 127.0.0.1"));
        QVERIFY(!w.simulationLabelVisible());
        QVERIFY(w.frontLockBox()->isChecked());
        QVERIFY(dlg->shown.isEmpty());
        QCOMPARE(gFrequency, 60.f);

        // shut-down with the relay closed, answered Yes
        src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
        src->clearLog();
        dlg->answers = {true};
        w.FormQueryUnload();
        QVERIFY(src->waitForLog(5));
        QCOMPARE(src->log(), (QStringList{"sens:swe:tint min", "OUTP?", "outp 0", "*cls", "syst:loc"}));
        QCOMPARE(dlg->shown.size(), 1);
        QCOMPARE(dlg->shown[0].text, QString("WARNING : Output relay of the AC source is still closed.\r\n"
                                             "This may be dangerous now that the program is closing.\r\n"
                                             "Would you like to open it?"));
        QVERIFY(!src->state().out.outputOn);
    }

    // Shut-down with the relay closed while the source leaves the relay
    // query unanswered: no reply is no open relay, the warning follows the
    // closed relay the panel shows, and Yes opens it.
    void unansweredRelayQueryStillWarns()
    {
        TcpEmulator tcp(*src);
        storeLanSettings(tcp.start());
        frmMain w;
        QVERIFY(w.FormLoad({"Torvimo"}));
        src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
        gOutputOn = RelayState::Closed;
        src->overrideReply("outp?", QByteArray(), true);
        src->clearLog();
        dlg->shown.clear();
        dlg->answers = {true};
        w.FormQueryUnload();
        QVERIFY(src->waitForLog(5));
        // The program is ending: the link is not probed after the unanswered
        // query (no box about the link while closing).
        QCOMPARE(src->log(), (QStringList{"sens:swe:tint min", "OUTP?", "outp 0", "*cls", "syst:loc"}));
        QCOMPARE(dlg->shown.size(), 1);
        QVERIFY(dlg->shown[0].text.startsWith("WARNING : Output relay of the AC source is still closed."));
        QVERIFY(!src->state().out.outputOn);
    }

    // Closing the main window while the activation read-back waits for a
    // reply: the shut-down runs once the read-back has unwound, the read-back
    // sends nothing more, and the shut-down's commands are the last the
    // source gets.
    void closeDuringReadBackEndsTheTraffic()
    {
        TcpEmulator tcp(*src);
        const quint16 port = tcp.start();
        storeLanSettings(port);
        frmMain w;
        QVERIFY(w.FormLoad({"Torvimo"}));
        src->clearLog();
        // the operator's close arrives while the program waits for the reply to "freq?"
        src->onLine("freq?", [&w] { QMetaObject::invokeMethod(&w, [&w] { w.close(); }, Qt::QueuedConnection); });
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&w, &activate);
        QVERIFY(!w.isShutDown());  // the shut-down did not run inside the read-back
        QCoreApplication::processEvents();  // back in the event loop
        QVERIFY(w.isShutDown());
        const QStringList expected = {"syst:err?", "source:mode?", "freq?",
                                      "sens:swe:tint min", "OUTP?", "*cls", "syst:loc"};
        QVERIFY(src->waitForLog(expected.size()));
        QCOMPARE(src->log(), expected);
        QVERIFY(dlg->shown.isEmpty());

        // after the shut-down nothing more is sent, and nothing is reported sent
        QCoreApplication::sendEvent(&w, &activate);
        SendCommand(0, "volt 1");
        QCOMPARE(Query(0, "freq?", 1), QString());
        QCOMPARE(SendCommandChecked(0, "volt 1"), QString("Program closing, command aborted"));
        QCOMPARE(src->log(), expected);
        QVERIFY(dlg->shown.isEmpty());
    }

    // Closing the main window while a run waits for a status reply, with
    // five other windows open: the abort reaches the source as soon as that
    // query ends, the run unwinds, the shut-down lines follow, every window
    // closes and the program's event loop is told to end.
    void closeDuringARunAbortsThenEndsTheProgram()
    {
        TcpEmulator tcp(*src);
        const quint16 port = tcp.start();
        storeLanSettings(port);
        frmMain w;
        QVERIFY(w.FormLoad({"Torvimo"}));
        w.show();
        EndProgramWithMainWindow(w);
        std::vector<std::unique_ptr<QWidget>> others;
        for (int i = 0; i < 5; ++i) {
            others.push_back(std::make_unique<QWidget>());
            others.back()->show();
        }
        // The windows' first activation and its read-back come and go before
        // the run: on a loaded machine they would otherwise land inside it.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCoreApplication::processEvents();
        src->clearLog();
        // The operator's close arrives while the run's query waits for its
        // reply: asked when the source receives that query, not after a time.
        src->onLine("trig:stat?", [&w] { QMetaObject::invokeMethod(&w, [&w] { w.close(); }, Qt::QueuedConnection); });
        int polls = 0;
        {
            // A run polling the source until it must stop.
            const RunScope run;
            while (!RunMustStop() && polls < 20) {
                Query(0, "trig:stat?", 2);
                ++polls;
            }
        }
        QCOMPARE(polls, 1);
        QVERIFY(!w.isShutDown());  // not inside the run
        // Back in the event loop: the shut-down, then every window closes (in
        // the program the event loop then ends).
        QTRY_VERIFY_WITH_TIMEOUT(!others.back()->isVisible(), 5000);
        QVERIFY(w.isShutDown());
        const QStringList expected = {"trig:stat?", "abort", "sens:swe:tint min", "OUTP?", "*cls", "syst:loc"};
        QVERIFY(src->waitForLog(expected.size()));
        QVERIFY2(src->log() == expected, qPrintable(src->log().join(" | ")));
        QVERIFY(!w.isVisible());
        for (const auto& o : others)
            QVERIFY(!o->isVisible());
    }

    // A close asked while start-up waits, before the main window shows:
    // start-up reads nothing more, the window's first activation reads
    // nothing back, and the shut-down's lines are the last the source gets.
    void closeBeforeTheWindowShowsReadsNothingBack()
    {
        TcpEmulator tcp(*src);
        const quint16 port = tcp.start();
        storeLanSettings(port);
        frmMain w;
        // the operator's close arrives while start-up waits for "freq:mode?"
        src->onLine("freq:mode?", [&w] { QMetaObject::invokeMethod(&w, [&w] { w.close(); }, Qt::QueuedConnection); });
        QVERIFY(w.FormLoad({"Torvimo"}));
        QVERIFY(!w.isShutDown());
        // As the program goes on: the window shows, and it activates while
        // the shut-down waits.
        w.show();
        src->onLine("OUTP?", [&w] {
            QMetaObject::invokeMethod(&w, [&w] {
                QEvent activate(QEvent::WindowActivate);
                QCoreApplication::sendEvent(&w, &activate);
            }, Qt::QueuedConnection);
        });
        QTRY_VERIFY_WITH_TIMEOUT(w.isShutDown(), 5000);
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&w, &activate);
        QStringList expected = {"*cls", "*idn?", "*idn?", "meas:array:mode asc", "syst:rem", "syst:rem"};
        expected += kLimitQueries;
        expected += QStringList{"pons:relay:hold?", "freq:mode?"};
        expected += QStringList{"sens:swe:tint min", "OUTP?", "*cls", "syst:loc"};
        QVERIFY(src->waitForLog(expected.size()));
        QTest::qWait(50);  // nothing more comes
        QCOMPARE(src->log(), expected);
        QVERIFY(dlg->shown.isEmpty());
    }

    // The source closes the connection in the middle of start-up: one box,
    // the loss in the status bar, and from then on every send and query
    // fails at once without a box and is not reported as done.
    void connectionLostDuringStartUp()
    {
        TcpEmulator tcp(*src);
        const quint16 port = tcp.start();
        storeLanSettings(port);
        src->setDropAfter(10);  // closes on the query "freq? min", unanswered
        frmMain w;
        QVERIFY(w.FormLoad({"Torvimo"}));
        const QStringList sent = {"*cls", "*idn?", "*idn?", "meas:array:mode asc", "syst:rem", "syst:rem",
                                  "syst:err?", "freq? max", "lim:freq:high?", "freq? min"};
        QCOMPARE(src->log(), sent);
        QCOMPARE(dlg->shown.size(), 1);
        QCOMPARE(dlg->shown[0].kind, QString("message"));
        QCOMPARE(dlg->shown[0].icon, MsgIcon::Critical);
        QCOMPARE(dlg->shown[0].text, QString("Connection to the AC source lost (IP# 127.0.0.1).\r\n"
                                             "Nothing more is sent to it until the link is opened again in Interface Settings."));
        QCOMPARE(w.statusPanelText(1), QString("Connection to the AC source lost"));
        QCOMPARE(w.statusPanelText(5), QString("IP# 127.0.0.1 - connection lost"));
        QCOMPARE(gInterfaceType, LinkKind::Lan);
        QVERIFY(w.startupFinished());

        // later traffic fails at once, silently, and never as a success
        BusTrace::instance().load();
        SendCommand(0, "volt 100");
        QCOMPARE(Query(0, "volt?", 1), QString());
        QCOMPARE(SendCommandChecked(0, "volt 100"), QString("ERROR: LAN connection lost."));
        const float pts[1] = {0.f};
        QVERIFY(!DownloadWaveform("RAMP", 0, pts));
        QEvent activate(QEvent::WindowActivate);  // the activation read-back
        QCoreApplication::sendEvent(&w, &activate);
        QVERIFY(BusTrace::instance().lines().isEmpty());
        QCOMPARE(dlg->shown.size(), 1);
        QCOMPARE(w.statusPanelText(1), QString("Connection to the AC source lost"));

        // the shut-down sends nothing either, and shows nothing more
        w.FormQueryUnload();
        QCOMPARE(dlg->shown.size(), 1);
        QCOMPARE(src->log(), sent);
    }

    // The bytes of the LAN start-up, both directions, are those kept in
    // data/ (captured before the shared values were typed): a single-phase
    // unit as the emulator starts, and a three-phase unit in AC+DC on the low
    // range with regulation, current protection, external sense and DC sense
    // coupling. On a difference the bytes seen are left beside the test
    // program (<name>.actual).
    void lanStartWireUnchanged_data()
    {
        QTest::addColumn<QString>("golden");
        QTest::addColumn<bool>("busy");
        QTest::newRow("single phase, AC") << "lan_startup.wire" << false;
        QTest::newRow("three phase, AC+DC, low range") << "lan_startup_3ph.wire" << true;
    }
    void lanStartWireUnchanged()
    {
        QFETCH(QString, golden);
        QFETCH(bool, busy);
        TcpEmulator tcp(*src);
        const quint16 port = tcp.start();
        storeLanSettings(port);
        src->setThreePhase(busy);
        if (busy) {
            src->withState([](EmulatedSource::State& s) {
                s.options[3] = 1;  // DO-160
                s.options[16] = 1; // LAN
                s.out.mode = "ACDC";
                s.out.voltRange = 150.0;
                s.out.alc = 2;
                s.out.currProt = true;
                s.out.voltSense = "EXT";
                s.out.senseCoupling = "DC";
                s.out.riMode = "LIVE";
                s.out.outputOn = true;
                s.out.phases[1].acVolt = 115.0;
                s.out.phases[2].dcVolt = 5.0;
            });
        }
        frmMain w;
        QVERIFY(w.FormLoad({"Torvimo"}));
        const QByteArray seen = src->wire();
        QFile file(QFINDTESTDATA("data/" + golden));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable("data/" + golden + " is missing"));
        const QByteArray expected = file.readAll();
        if (seen != expected) {
            QFile actual(QCoreApplication::applicationDirPath() + "/" + golden + ".actual");
            if (actual.open(QIODevice::WriteOnly))
                actual.write(seen);
        }
        QCOMPARE(seen, expected);
    }

    void lineSyncQuestion()
    {
        TcpEmulator tcp(*src);
        const quint16 port = tcp.start();
        store->set("Interface", "Bus", "3");
        store->set("Interface", "IPAdress", "127.0.0.1");
        store->set("Interface", "SocketPort", QString::number(port));
        src->withState([](EmulatedSource::State& s) { s.out.freqMode = "SENS"; });
        dlg->answers = {true};
        frmMain w;
        QVERIFY(w.FormLoad({"Torvimo"}));
        QCOMPARE(dlg->shown.value(0).text, QString("Power Source is in Ext or Line Sync Mode\r\n"
                                                   "Some functions may be affected by this mode.\r\n"
                                                   "Do you want to revert back to Internal Sync mode?"));
        QStringList expected = {"*cls", "*idn?", "*idn?", "meas:array:mode asc", "syst:rem", "syst:rem"};
        expected += kLimitQueries;
        expected += QStringList{"pons:relay:hold?", "freq:mode?", "freq:mode fix"};  // Yes: back to internal
        expected += kSettingsQueries;
        expected += kRefreshQueries;
        QCOMPARE(src->log(), expected);
        QCOMPARE(src->state().out.freqMode, QString("FIX"));
    }

    void nothingAnsweringFallsBackToSimulation()
    {
        TcpEmulator tcp(*src);
        const quint16 port = tcp.start();
        tcp.stop();
        store->set("Interface", "Bus", "3");
        store->set("Interface", "IPAdress", "127.0.0.1");
        store->set("Interface", "SocketPort", QString::number(port));
        FakeClock fc;
        frmMain w;
        QVERIFY(w.FormLoad({"Torvimo"}));
        QCOMPARE(gInterfaceType, LinkKind::None);
        QCOMPARE(w.statusPanelText(5), QString("Simulation"));
        QCOMPARE(dlg->messages(), QStringList{"Trapped Error: Ethernet connection failed.\r\nInterface will be set to No Connection."});
        w.FormQueryUnload();
        QCOMPARE(store->values.value("Torvimo/Interface/Bus"), QString("0"));
    }

    void unsupportedModelFallsBack()
    {
        TcpEmulator tcp(*src);
        const quint16 port = tcp.start();
        src->setIdn("NORVANE Instruments,Zq-K/3,HK1,REV 1.05");
        store->set("Interface", "Bus", "3");
        store->set("Interface", "IPAdress", "127.0.0.1");
        store->set("Interface", "SocketPort", QString::number(port));
        frmMain w;
        QVERIFY(w.FormLoad({"Torvimo"}));
        QCOMPARE(gInterfaceType, LinkKind::None);
        QCOMPARE(dlg->messages(), QStringList{"Unable to find supported AC Source\r\non selected port. Program will default\r\nto simulation mode !"});
    }

    void serialStartTranscript()
    {
        PtyEmulator pty(*src);
        QVERIFY2(pty.start(), qPrintable(pty.errorString()));
        storeSerialSettings(pty);
        frmMain w;
        QVERIFY(w.FormLoad({"Torvimo"}));
        QCOMPARE(gInterfaceType, LinkKind::Rs232);
        QCOMPARE(gModelIndex, 4);
        QStringList expected = {"*CLS", "*CLS", "*IDN?", "*CLS", "*CLS", "*IDN?", "meas:array:mode bin", "syst:rem",
                                "syst:rem"};
        expected += kLimitQueries;
        expected += QStringList{"syst:rwl", "pons:relay:hold?", "freq:mode?"};
        expected += kSettingsQueries;
        expected += kRefreshQueries;
        QCOMPARE(src->log(), expected);
        QCOMPARE(w.statusPanelText(5), QString("USB/COM3"));
        src->clearLog();
        w.FormQueryUnload();
        QVERIFY(src->waitForLog(5));
        QCOMPARE(src->log(), (QStringList{"sens:swe:tint min", "OUTP?", "*cls", "syst:loc", "syst:loc"}));
    }

    // Firmware that leaves some queries unanswered, and a GPIB send that the
    // bus refuses once: an unanswered query answers empty and the start-up
    // goes on. On RS-232 each one has the link put back in step with the
    // probe; on GPIB the probe follows three in a row (or the refused send).
    // The source answers it, so the link stays in use, the read-back runs to
    // its end, one box names the read-backs that went unanswered and the
    // shut-down's lines reach the source.
    void startUpGoesOnPastUnansweredQueries_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<bool>("refusedSend");
        QTest::newRow("RS-232, three queries unanswered") << int(LinkKind::Rs232) << false;
        QTest::newRow("GPIB, three queries unanswered") << int(LinkKind::Gpib) << false;
        QTest::newRow("GPIB, one send refused by the bus") << int(LinkKind::Gpib) << true;
    }
    void startUpGoesOnPastUnansweredQueries()
    {
        QFETCH(int, link);
        QFETCH(bool, refusedSend);
        const bool serial = LinkKind(link) == LinkKind::Rs232;
        std::unique_ptr<PtyEmulator> pty;
        std::unique_ptr<FakeGpibBus> bus;
        if (serial) {
            pty = std::make_unique<PtyEmulator>(*src);
            QVERIFY2(pty->start(), qPrintable(pty->errorString()));
            storeSerialSettings(*pty);
        } else {
            bus = std::make_unique<FakeGpibBus>(*src, 5);
            bus->setMaxWaitMs(50);
            gpib::resetDriver();
            store->set("Interface", "Bus", "2");
            store->set("Interface", "ACSourceAddress", "5");
        }
        const QStringList silent = {"freq:mode?", "volt:rang?", "curr:prot:stat?"};
        if (refusedSend)
            bus->refuseSend("meas:array:mode bin");
        else
            for (const QString& q : silent)
                src->overrideReply(q, QByteArray(), true);
        frmMain w;
        QVERIFY(w.FormLoad({"Torvimo"}));
        QCOMPARE(gInterfaceType, LinkKind(link));
        QVERIFY(!LinkIsDown());
        QCOMPARE(dlg->messages(),
                 refusedSend ? QStringList()
                             : QStringList{UnansweredReadBacksText(
                                   {"volt:range?", "freq:mode?", "volt:rang?", "curr:prot:stat?"})});

        // The probe follows the third unanswered query in a row ("volt:range?"
        // of the limits is one of them too, alone) or the refused send. The
        // source's range unanswered reads as the low range: the panel's
        // refresh asks what it asks for that range.
        QStringList settings = kSettingsQueries;
        QStringList refresh = kRefreshQueries;
        QStringList limits = kLimitQueries;
        QStringList startUp = {"pons:relay:hold?", "freq:mode?"};
        const QString probe = QStringLiteral("<probe?>");  // a query: a blank after it on GPIB
        if (!refusedSend) {
            if (serial) {
                const auto probed = [&probe](QStringList& lines, const QString& q) {
                    lines.insert(lines.indexOf(q) + 1, probe);
                };
                probed(limits, "volt:range?");
                probed(startUp, "freq:mode?");
                for (const QString& q : silent)
                    probed(settings, q);
            } else {
                settings.insert(settings.indexOf("curr:prot:stat?") + 1, probe);
            }
            refresh = QStringList{"trac:cat?", "inst:nsel 1;:func:csin? thd"} + kMaxCurrent;
        }
        QStringList expected;
        if (serial) {
            expected = {"*CLS", "*CLS", "*IDN?", "*CLS", "*CLS", "*IDN?", "meas:array:mode bin", "syst:rem",
                        "syst:rem"};
            expected += limits;
            expected += QStringList{"syst:rwl"} + startUp;
            expected += settings;
            expected += refresh;
        } else {
            auto withBlank = [](const QStringList& cmds) {
                QStringList out;
                for (const QString& c : cmds)
                    out << (c.contains('?') ? c + " " : c);
                return out;
            };
            expected = {"*cls ", "*idn?", "*cls", "*cls ", "*idn?", "*cls"};
            // The refused command never reaches the source; the probe does.
            expected += refusedSend ? QStringList{"ABORT", probe + " "} : QStringList{"ABORT", "meas:array:mode bin"};
            expected += withBlank(kLimitQueries);
            expected += withBlank({"pons:relay:hold?", "freq:mode?"});
            expected += withBlank(settings);
            expected += withBlank(refresh);
        }
        // Each probe sets a number of its own, in turn.
        int probes = 0;
        for (QString& line : expected)
            if (line.trimmed() == probe)
                line.replace(probe, exchange::ProbeLine(++probes));
        QCOMPARE(src->log(), expected);

        src->clearLog();
        w.FormQueryUnload();
        if (serial) {
            QVERIFY(src->waitForLog(5));
            QCOMPARE(src->log(), (QStringList{"sens:swe:tint min", "OUTP?", "*cls", "syst:loc", "syst:loc"}));
        } else {
            QCOMPARE(src->log(), (QStringList{"sens:swe:tint min", "OUTP? ", "*cls"}));
        }
        // Nothing more than the start-up's one box.
        QCOMPARE(dlg->shown.size(), refusedSend ? 0 : 1);
        src->clearOverrides();
        gpib::resetDriver();
    }

    // The line events the serial port's driver counts reach status panel 1
    // as the port's event texts, each once; the exchange with the source is
    // untouched.
    void serialLineEventsReachStatusPanel1_data()
    {
        QTest::addColumn<int>("counter");  // index into kCounters
        QTest::addColumn<QString>("text");
        QTest::newRow("break") << 0 << "Break Occured";
        QTest::newRow("framing") << 1 << "Framing Error";
        QTest::newRow("overrun") << 2 << "Overrun Error";
        QTest::newRow("buffer overflow") << 3 << "Receive Buffer Overflow";
        QTest::newRow("parity") << 4 << "Parity Error";
        QTest::newRow("ring") << 5 << "Change in Ring Indicator";
    }
    void serialLineEventsReachStatusPanel1()
    {
        static constexpr std::array<int SerialLineCounts::*, 6> kCounters = {
            &SerialLineCounts::breaks,        &SerialLineCounts::framing, &SerialLineCounts::overrun,
            &SerialLineCounts::bufferOverrun, &SerialLineCounts::parity,  &SerialLineCounts::ring};
        QFETCH(int, counter);
        QFETCH(QString, text);
        static SerialLineCounts counts;
        counts = SerialLineCounts{3, 3, 3, 3, 3, 3};  // what the driver counted before the port opened
        SetSerialLineCountReader([](int) { return std::optional<SerialLineCounts>(counts); });
        const auto restore = qScopeGuard([] { SetSerialLineCountReader({}); });
        PtyEmulator pty(*src);
        QVERIFY2(pty.start(), qPrintable(pty.errorString()));
        storeSerialSettings(pty);
        frmMain w;
        QVERIFY(w.FormLoad({"Torvimo"}));
        QCOMPARE(w.statusPanelText(1), QString("Ready..."));
        QTest::qWait(3 * SerialLink::LineEventPollMs);
        QCOMPARE(w.statusPanelText(1), QString("Ready..."));  // earlier counts are no event
        src->clearLog();
        counts.*kCounters[size_t(counter)] += 2;
        QTRY_COMPARE(w.statusPanelText(1), text);
        ui::SetStatusText(1, "Ready...");
        QTest::qWait(3 * SerialLink::LineEventPollMs);
        QCOMPARE(w.statusPanelText(1), QString("Ready..."));  // told once
        QCOMPARE(src->log(), QStringList{});
        QCOMPARE(gInterfaceType, LinkKind::Rs232);
        w.FormQueryUnload();
    }

    void gpibStartTranscript()
    {
        FakeGpibBus bus(*src, 5);
        QVERIFY(bus.isLoaded());
        gpib::resetDriver();
        store->set("Interface", "Bus", "2");
        store->set("Interface", "ACSourceAddress", "5");
        frmMain w;
        QVERIFY(w.FormLoad({"Torvimo"}));
        QCOMPARE(gInterfaceType, LinkKind::Gpib);
        QCOMPARE(gModelIndex, 4);
        // queries go out with a trailing blank on this bus, plain commands without
        auto withBlank = [](const QStringList& cmds) {
            QStringList out;
            for (const QString& c : cmds)
                out << (c.contains('?') ? c + " " : c);
            return out;
        };
        QStringList expected = {"*cls ", "*idn?", "*cls", "*cls ", "*idn?", "*cls", "ABORT", "meas:array:mode bin"};
        expected += withBlank(kLimitQueries);
        expected += withBlank({"pons:relay:hold?", "freq:mode?"});
        expected += withBlank(kSettingsQueries);
        expected += withBlank(kRefreshQueries);
        QCOMPARE(src->log(), expected);
        QCOMPARE(w.statusPanelText(5), QString("IEEE-488 #5"));
        const QStringList calls = bus.calls();
        QCOMPARE(calls.mid(0, 5), (QStringList{"RegisterGpibGlobalsForThread", "SendIFC 0", "ibtmo 0 10", "EnableRemote 0 5", "SendIFC 0"}));
    }

    void gpibWithoutDriver()
    {
        qputenv("TORVIMO_GPIB_LIBRARY", "/nonexistent/libgpib.so.0");
        gpib::resetDriver();
        store->set("Interface", "Bus", "2");
        frmMain w;
        QVERIFY(w.FormLoad({"Torvimo"}));
        QCOMPARE(gInterfaceType, LinkKind::None);
        QCOMPARE(dlg->messages(), QStringList{"Trapped error 48\r\nGPIB driver not installed\r\nInterface will be set to No Connection."});
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("option");
        QTest::addColumn<QString>("keyword");
        QTest::newRow("nothing") << QStringList{} << "" << false << "";
        QTest::newRow("relative file") << QStringList{"setup.stp"} << "setup.stp" << false << "";
        QTest::newRow("relative file in a folder and keyword")
            << QStringList{"setups/a.stp", "/O", "MEAS_WAVE"} << "setups/a.stp" << true << "MEAS_WAVE";
        QTest::newRow("absolute file") << QStringList{"/home/me/setups/a.stp"} << "/home/me/setups/a.stp" << false << "";
        QTest::newRow("absolute file and keyword") << QStringList{"/home/me/setups/a.stp", "/O", "MEAS_STANDARD"}
                                                   << "/home/me/setups/a.stp" << true << "MEAS_STANDARD";
        QTest::newRow("folder whose name starts with o")
            << QStringList{"/home/me/odir/x.stp"} << "/home/me/odir/x.stp" << false << "";
        QTest::newRow("file under /opt") << QStringList{"/opt/setups/x.stp"} << "/opt/setups/x.stp" << false << "";
        QTest::newRow("lower-case option") << QStringList{"a.stp", "/o", "meas_wave"} << "a.stp" << true << "MEAS_WAVE";
        QTest::newRow("blanks in one argument") << QStringList{"/home/me/My Setups/a b.stp", "/O", "MEAS_HARM"}
                                                << "/home/me/My Setups/a b.stp" << true << "MEAS_HARM";
        QTest::newRow("blanks that split the path") << QStringList{"/home/me/My", "Setups/a", "b.stp"}
                                                    << "/home/me/My Setups/a b.stp" << false << "";
        QTest::newRow("option without keyword") << QStringList{"a.stp", "/O"} << "a.stp" << true << "";
        QTest::newRow("keyword only, trailing blank kept") << QStringList{"/O", "MEAS_WAVE "} << "" << true << "MEAS_WAVE ";
        QTest::newRow("option glued to its keyword") << QStringList{"/OMEAS_STANDARD"} << "" << true << "MEAS_STANDARD";
        QTest::newRow("file, then option glued to its keyword")
            << QStringList{"file.stp", "/OMEAS_WAVE"} << "file.stp" << true << "MEAS_WAVE";
        QTest::newRow("option glued to file and keyword")
            << QStringList{"file.stp/omeas_wave"} << "file.stp" << true << "MEAS_WAVE";
        QTest::newRow("glued, absolute file with an o folder")
            << QStringList{"/opt/odir/x.stp", "/Omeas_harm"} << "/opt/odir/x.stp" << true << "MEAS_HARM";
        QTest::newRow("glued keyword not known") << QStringList{"a.stp", "/OFOO"} << "a.stp" << true << "FOO";
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QFETCH(bool, option);
        QFETCH(QString, keyword);
        const CommandLine c = ParseCommandLine(arguments);
        QCOMPARE(c.setupFile, file);
        QCOMPARE(c.hasWindowOption, option);
        QCOMPARE(c.windowKeyword, keyword);
    }

    // Start-up loads the setup file the command line names and opens the
    // window its keyword asks for.
    void commandLineSetupFileIsLoaded_data()
    {
        QTest::addColumn<QString>("folder");    // below a temporary folder
        QTest::addColumn<bool>("relative");     // named from that folder
        QTest::addColumn<bool>("inPieces");     // a path with blanks passed unquoted
        QTest::addColumn<QStringList>("option");
        QTest::addColumn<QString>("action");
        const QStringList standard = {"/O", "MEAS_STANDARD"};
        QTest::newRow("absolute, with keyword") << "setups" << false << false << standard << "mnuMStand";
        QTest::newRow("absolute, folder starting with o") << "odir" << false << false << QStringList{} << "";
        QTest::newRow("absolute with blanks") << "my setups" << false << false << standard << "mnuMStand";
        QTest::newRow("absolute with blanks, unquoted") << "my setups" << false << true << standard << "mnuMStand";
        QTest::newRow("relative, lower-case option")
            << "odir" << true << false << QStringList{"/o", "meas_standard"} << "mnuMStand";
        QTest::newRow("absolute, folder starting with o, glued keyword")
            << "odir" << false << false << QStringList{"/Omeas_standard"} << "mnuMStand";
        QTest::newRow("relative, glued keyword") << "setups" << true << false << QStringList{"/OMEAS_STANDARD"}
                                                 << "mnuMStand";
    }
    void commandLineSetupFileIsLoaded()
    {
        QFETCH(QString, folder);
        QFETCH(bool, relative);
        QFETCH(bool, inPieces);
        QFETCH(QStringList, option);
        QFETCH(QString, action);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(folder));
        const QString path = dir.path() + "/" + folder + "/a.stp";
        QVERIFY(QFile::copy(QFINDTESTDATA("fixtures/good.stp"), path));
        const QString before = QDir::currentPath();
        const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
        QString named = path;
        if (relative) {
            QVERIFY(QDir::setCurrent(dir.path()));
            named = folder + "/a.stp";
        }
        QStringList arguments = {"Torvimo"};
        arguments += inPieces ? named.split(' ') : QStringList{named};
        arguments += option;
        store->set("PowerSource", "Model_number", "4");  // the model the file was saved for
        static int measOpened;
        measOpened = 0;
        RegisterWindowOpener("frmMeas", [] { ++measOpened; });
        frmMain w;
        QVERIFY(w.FormLoad(arguments));
        QCOMPARE(measOpened, action.isEmpty() ? 0 : 1);
        QCOMPARE(dlg->messages(), QStringList{});
        QCOMPARE(w.mSetupFileName, named);
        QCOMPARE(gFrequency, 400.f);  // the file's frequency
        QCOMPARE(gPhaseSettings[1].PhaseAngle, 240.f);
        QCOMPARE(w.lastWindowAction(), action);
    }

    void unknownWindowKeyword()
    {
        frmMain w;
        QVERIFY(w.FormLoad({"Torvimo", "/O", "MEAS_WAVE "}));
        QCOMPARE(dlg->messages(), QStringList{"Requested /O option MEAS_WAVE  in command line not recognized"});
        frmMain w2;
        dlg->shown.clear();
        dlg->answers = {true};  // start another copy
        QVERIFY(w2.FormLoad({"Torvimo", "/O", "meas_harm"}));
        QCOMPARE(w2.lastWindowAction(), QString("mnuMAnal"));
    }

    void secondCopyAsksFirst()
    {
        frmMain first;
        QVERIFY(first.FormLoad({"Torvimo"}));
        const auto writesBefore = store->writes.size();
        frmMain second;
        dlg->answers = {false};
        QVERIFY(!second.FormLoad({"Torvimo"}));
        QCOMPARE(dlg->shown.last().text, QString("A previous instance of this\r\nprogram is already running.\r\nDo you want to start a new instance ?"));
        QCOMPARE(store->writes.size(), writesBefore);
    }

    // Every copy started while another runs is asked, whichever copies have
    // closed meanwhile; once none runs, a copy starts unasked.
    void everyLaterCopyIsAsked()
    {
        const QString question = "A previous instance of this\r\nprogram is already running.\r\nDo you want to start a new instance ?";
        auto first = std::make_unique<frmMain>();
        QVERIFY(first->FormLoad({"Torvimo"}));
        QVERIFY(dlg->shown.isEmpty());
        auto second = std::make_unique<frmMain>();
        dlg->answers = {true};
        QVERIFY(second->FormLoad({"Torvimo"}));
        QCOMPARE(dlg->shown.size(), 1);
        // The first copy ends; the second still runs.
        first->FormQueryUnload();
        first.reset();
        auto third = std::make_unique<frmMain>();
        dlg->answers = {true};
        QVERIFY(third->FormLoad({"Torvimo"}));
        QCOMPARE(dlg->shown.size(), 2);
        QCOMPARE(dlg->shown.last().text, question);
        // The second ends too; the third is asked about by a fourth.
        second->FormQueryUnload();
        second.reset();
        frmMain fourth;
        dlg->answers = {false};
        QVERIFY(!fourth.FormLoad({"Torvimo"}));
        QCOMPARE(dlg->shown.size(), 3);
        // Once no copy runs, none is asked.
        third->FormQueryUnload();
        third.reset();
        frmMain fifth;
        QVERIFY(fifth.FormLoad({"Torvimo"}));
        QCOMPARE(dlg->shown.size(), 3);
        fifth.FormQueryUnload();
    }

    void brands_data()
    {
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("logo");
        QTest::newRow("maker") << "Norvane" << "Torvimo" << "NVlogo";
        QTest::newRow("first brand") << "UQ Corporation" << "Zorvel" << "UQlogo";
        QTest::newRow("first brand lower case") << "uq corporation" << "Zorvel" << "NVlogo";
        QTest::newRow("first brand with suffix") << "UQ Corporation Ltd" << "Zorvel" << "NVlogo";
        QTest::newRow("second brand") << "Marbek AG" << "Olt71??" << "MarbekLogo";
    }
    void brands()
    {
        QFETCH(QString, maker);
        QFETCH(QString, title);
        QFETCH(QString, logo);
        QCOMPARE(AppTitleForBrand(maker), title);
        QCOMPARE(LogoForBrand(maker), logo);
    }

    void oemInfoFile()
    {
        QTemporaryDir d;
        const QString path = d.path() + "/OEMInfo.ini";
        QCOMPARE(ReadOemInfo(path), QString("Norvane"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[OEM_Info]\r\nManufacturer=  Marbek AG  \r\n");
        f.close();
        QCOMPARE(ReadOemInfo(path), QString("Marbek AG"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[OEM_Info]\r\nManufacturer=\r\n");
        f.close();
        QCOMPARE(ReadOemInfo(path), QString("Norvane"));
    }

    void commEvents()
    {
        QCOMPARE(CommEventText(1010, 0), QString("Transmit Buffer Full"));
        QCOMPARE(CommEventText(1, 12), QString("There are 12 nr of chars in Xmit Buffer"));
        for (int code : {3, 4, 5, 7, 1005})
            QVERIFY(CommEventText(code, 0).isEmpty());
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"

#include <QtTest>
#include <calibration/CalibrationWindows.h>
#include <measurement/MeasurementWindows.h>
#include <support/OpenAsTheMenuDoes.h>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <calibration/CalMeasurement.h>
#include <calibration/frmMcJrs.h>
#include <calibration/frmOcjrs.h>
#include <calibration/frmRJrs.h>
#include <calibration/CalData.h>
#include <core/BusTrace.h>
#include <core/Exchange.h>
#include <core/LinkHealth.h>
#include <core/SourceState.h>
#include <mainwindow/frmMain.h>
#include <measurement/frmWattHour.h>
#include <platform/ProgramTimer.h>
#include <support/EmulatedSource.h>
#include <support/MainWindowFixture.h>
#include <support/PtyEmulator.h>
#include <support/SettledLanClock.h>
#include <support/TcpEmulator.h>
#include <csignal>
#include <signal.h>

namespace {
const QStringList kLimitQueries = {"syst:err?", "freq? max", "lim:freq:high?", "freq? min", "lim:freq:low?",
                                   "source:mode?", "lim:volt:high?", "lim:volt:low?", "inst:nsel 1;:curr? max",
                                   "volt:range?", "lim:curr?", "syst:conf?", "*opt?", "lim:phase?",
                                   "syst:conf:nout?", "outp:ttlt:mode?", "syst:vers?"};
// What the source gets from the shut-down of a program on LAN whose relay
// is closed, once the relay question is answered Yes (the operator's
// answer, or the box's default when nobody is there).
const QStringList kShutDownOpeningTheRelay = {"sens:swe:tint min", "OUTP?", "outp 0", "*cls", "syst:loc"};

enum class WayOut { Close, Sigterm, Sighup };

// How the program is made to end: the operator closes the main window
// (answering Yes to the relay question), or the desktop sends a signal to
// the process, which reaches the window through the handler the program
// installs at start.
void endProgram(frmMain& w, WayOut way, ScriptedDialogs& dlg)
{
    switch (way) {
    case WayOut::Close:
        dlg.answers = {true};
        w.close();
        break;
    case WayOut::Sigterm:
        ::raise(SIGTERM);
        break;
    case WayOut::Sighup:
        ::raise(SIGHUP);
        break;
    }
}
}  // namespace
Q_DECLARE_METATYPE(WayOut)

// The program's shut-down on every way out: its steps reach the source in
// order, the settings are saved, the closing steps of the windows still open
// (a calibration left unlocked, a meter reading) run first, and nothing
// reaches the source after the shut-down's last command.
class TestShutDown : public QObject, MainWindowFixture {
    Q_OBJECT

    std::unique_ptr<TcpEmulator> tcp;

    // The program on the link the settings name, started and shown, ending
    // with its main window as the program does.
    static std::unique_ptr<frmMain> loadProgram()
    {
        auto w = std::make_unique<frmMain>();
        EndProgramOnShutDownSignals(*w);
        if (!w->FormLoad({"Torvimo"}))
            return nullptr;
        w->show();
        EndProgramWithMainWindow(*w);
        return w;
    }

    // The program linked over LAN to the emulator; the source's relay closed.
    std::unique_ptr<frmMain> startProgram()
    {
        tcp = std::make_unique<TcpEmulator>(*src);
        store->set("Interface", "Bus", "3");
        store->set("Interface", "IPAdress", "127.0.0.1");
        store->set("Interface", "SocketPort", QString::number(tcp->start()));
        store->set("PowerSource", "Model_number", "4");
        auto w = loadProgram();
        if (!w)
            return nullptr;
        src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
        gOutputOn = RelayState::Closed;
        return w;
    }

    // The same program on RS-232, its port the emulator's pseudo terminal;
    // the source's relay open.
    std::unique_ptr<frmMain> startProgramOnSerial(const PtyEmulator& pty)
    {
        qputenv("TORVIMO_COM3", pty.slavePath().toLocal8Bit());
        store->set("Interface", "Bus", "1");
        store->set("Interface", "CommPort", "3");
        store->set("Interface", "Handshake", "0");
        store->set("PowerSource", "Model_number", "4");
        auto w = loadProgram();
        if (!w || gInterfaceType != LinkKind::Rs232)
            return nullptr;
        gCmdDelay = 0;
        return w;
    }

    static void addWaysOut(bool withClose = true)
    {
        QTest::addColumn<WayOut>("way");
        if (withClose)
            QTest::newRow("close") << WayOut::Close;
        QTest::newRow("SIGTERM") << WayOut::Sigterm;
        QTest::newRow("SIGHUP") << WayOut::Sighup;
    }

private slots:
    void initTestCase()
    {
        useDataDir();
        RegisterCalibrationWindows();
        RegisterMeasurementWindows();
    }
    void init() { setUpMainWindow(); }
    void cleanup()
    {
        tcp.reset();
        tearDownMainWindow();
    }

    // A log-out, a shut-down of the workstation or a kill, with the program
    // idle or inside a run that waits for a late reply: the run is aborted
    // at once, then the same shut-down as File > Exit runs unattended: no
    // box, the relay opened as the question's default answer gives, the
    // source back to local, the settings saved, and the program ends.
    void signalRunsTheShutDown_data()
    {
        QTest::addColumn<WayOut>("way");
        QTest::addColumn<bool>("inRun");
        QTest::newRow("SIGTERM, idle") << WayOut::Sigterm << false;
        QTest::newRow("SIGHUP, idle") << WayOut::Sighup << false;
        QTest::newRow("SIGTERM, in a run") << WayOut::Sigterm << true;
        QTest::newRow("SIGHUP, in a run") << WayOut::Sighup << true;
    }
    void signalRunsTheShutDown()
    {
        QFETCH(WayOut, way);
        QFETCH(bool, inRun);
        auto w = startProgram();
        QVERIFY(w);
        store->values.remove("Torvimo/Interface/Bus");
        const auto writesBefore = store->writes.size();
        src->clearLog();
        dlg->shown.clear();
        if (inRun) {
            // The signal comes while the run's status query waits for its reply.
            src->setReplyDelay(300);
            src->onLine("trig:stat?", [way] { ::raise(way == WayOut::Sigterm ? SIGTERM : SIGHUP); });
            int polls = 0;
            {
                const RunScope run;
                while (!RunMustStop() && polls < 20) {
                    Query(0, "trig:stat?", 2);
                    ++polls;
                }
            }
            QCOMPARE(polls, 1);
            src->setReplyDelay(0);
        } else {
            endProgram(*w, way, *dlg);
        }
        QTRY_VERIFY_WITH_TIMEOUT(w->isShutDown(), 5000);
        // The abort cut the run's wait short before the reply came: the
        // shut-down sends no probe to put the link back in step (a silent
        // source would hold the end up for its wait); the relay's reply may
        // be the late one, so the warning follows the panel's closed relay.
        QStringList expected = kShutDownOpeningTheRelay;
        if (inRun)
            expected = QStringList{"trig:stat?", "abort"} + expected;
        QVERIFY(src->waitForLog(int(expected.size())));
        const auto received = [&] { return src->log(); };
        QCOMPARE(received(), expected);
        QVERIFY2(dlg->shown.isEmpty(), qPrintable(dlg->shown.isEmpty() ? QString() : dlg->shown.first().text));
        QVERIFY(!src->state().out.outputOn);
        QVERIFY(!src->state().remote);
        QVERIFY(store->writes.size() > writesBefore);
        QCOMPARE(store->values.value("Torvimo/Interface/Bus"), QString("3"));
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 5000);
        // Nothing more reaches the source.
        QTest::qWait(100);
        QCOMPARE(received(), expected);
    }

    // A signal raised while the program takes in input before a run's next
    // line (its handler ran in that very pass, after the event loop had
    // looked at the signal's socket) is the program's end all the same:
    // the line does not go out, only the run's abort and the shut-down.
    void signalInTheLastPassBeforeALineStopsIt_data() { addWaysOut(false); }
    void signalInTheLastPassBeforeALineStopsIt()
    {
        QFETCH(WayOut, way);
        auto w = startProgram();
        QVERIFY(w);
        src->clearLog();
        {
            const RunScope run;
            // The first event pass the line's send runs raises the signal.
            QMetaObject::invokeMethod(
                w.get(), [this, way, &w] { endProgram(*w, way, *dlg); }, Qt::QueuedConnection);
            Query(0, "trig:stat?", 2);
            QVERIFY(!LastLineWentOut());
        }
        QTRY_VERIFY_WITH_TIMEOUT(w->isShutDown(), 5000);
        const QStringList expected = QStringList{"abort"} + kShutDownOpeningTheRelay;
        QVERIFY(src->waitForLog(int(expected.size())));
        QCOMPARE(src->log(), expected);
        QTest::qWait(100);
        QCOMPARE(src->log(), expected);
    }

    // The program's end comes while a run's closing abort waits for the
    // serial port, busy with a long line the source is slow to take in: the
    // way out gets one abort. Where the port frees, the run's abort is
    // written and is the close's; where it stays busy past the abort's send
    // time, the run's abort never left, and the close sends its own once
    // the port takes it.
    void oneAbortWhileTheRunsAbortWaitsForTheSerialPort_data()
    {
        QTest::addColumn<WayOut>("way");
        QTest::addColumn<bool>("portFrees");
        QTest::newRow("SIGTERM, the port frees") << WayOut::Sigterm << true;
        QTest::newRow("SIGTERM, the run's abort not sent") << WayOut::Sigterm << false;
        QTest::newRow("close, the port frees") << WayOut::Close << true;
        QTest::newRow("close, the run's abort not sent") << WayOut::Close << false;
    }
    void oneAbortWhileTheRunsAbortWaitsForTheSerialPort()
    {
        QFETCH(WayOut, way);
        QFETCH(bool, portFrees);
        PtyEmulator pty(*src);
        QVERIFY2(pty.start(), qPrintable(pty.errorString()));
        auto w = startProgramOnSerial(pty);
        QVERIFY(w);
        src->clearLog();
        dlg->shown.clear();
        // The source takes in again as the close is asked, or once the
        // close's own abort is on its way (the run's never left the port).
        bool released = false;
        const auto release = [&] {
            if (!released)
                pty.holdOff(false);
            released = true;
        };
        struct OnClose : QObject {
            std::function<void()> f;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Close && f)
                    f();
                return false;
            }
        } onClose;
        if (portFrees)
            onClose.f = release;
        w->installEventFilter(&onClose);
        int abortsHanded = 0;
        gMonitorCommands = true;
        const auto traced = QObject::connect(&BusTrace::instance(), &BusTrace::lineAdded, [&](const QString& line) {
            if (line == QLatin1String("abort") && ++abortsHanded == 2 && !portFrees)
                release();
        });
        const QString longLine = "*cls" + QStringLiteral(";*cls").repeated(13000);
        {
            const RunScope run;
            pty.holdOff(true);
            // The run's long line fills the terminal; its send time runs
            // out with the rest of it still in the port.
            SendCommand(0, longLine);
            QVERIFY(!LastLineWentOut());
            QVERIFY(!LinkIsDown());
            QVERIFY(ports().serialPort.outBufferCount() > 0);
            // The program's end, taken in as the run's closing abort waits
            // for the port.
            if (way == WayOut::Sigterm)
                ::raise(SIGTERM);
            else
                QMetaObject::invokeMethod(w.get(), [&] { endProgram(*w, way, *dlg); }, Qt::QueuedConnection);
            const ClosingSteps closing;
            SendCommand(0, "abort");
            QVERIFY(ProgramClosing());
        }
        QObject::disconnect(traced);
        gMonitorCommands = false;
        // Whatever the case did, the port is freed for the shut-down.
        const bool releasedByTheCase = released;
        release();
        QTRY_VERIFY_WITH_TIMEOUT(w->isShutDown(), 10000);
        w->removeEventFilter(&onClose);
        // The long line, the way out's one abort, then the shut-down's lines.
        const QStringList expected = {"(the long line)", "abort", "sens:swe:tint min", "OUTP?", "*cls", "syst:loc",
                                      "syst:loc"};
        QVERIFY2(src->waitForLog(int(expected.size())), qPrintable("received: " + src->log().mid(1).join(", ")));
        QStringList log = src->log();
        QCOMPARE(log.value(0), longLine);
        log[0] = expected.first();
        QCOMPARE(log, expected);
        QVERIFY(releasedByTheCase);
        QTest::qWait(100);
        QCOMPARE(src->log().size(), expected.size());
    }

    // The program itself, run as the desktop runs it, gets the signal
    // while its start-up waits for a reply: start-up reads nothing more,
    // the shut-down runs unattended (the relay opened, the source back to
    // local), the settings file is written, and the process ends normally.
    void realProgramEndsOnASignal_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void realProgramEndsOnASignal()
    {
        QFETCH(int, signalNumber);
        const QString binary = qEnvironmentVariable("TORVIMO_PROGRAM");
        if (binary.isEmpty())
            QSKIP("TORVIMO_PROGRAM does not name the program (ctest sets it)");
        QTemporaryDir config, data;
        TcpEmulator emulator(*src);
        const quint16 port = emulator.start();
        const QString settingsFile = config.path() + "/Torvimo/Torvimo.conf";
        {
            QSettings ini(settingsFile, QSettings::IniFormat);
            ini.setValue("Interface/Bus", "3");
            ini.setValue("Interface/IPAdress", "127.0.0.1");
            ini.setValue("Interface/SocketPort", QString::number(port));
            ini.setValue("PowerSource/Model_number", "4");
        }
        src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config.path());
        env.insert("TORVIMO_DATA_DIR", data.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        std::atomic<qint64> pid{0};
        src->onLine("freq:mode?", [&pid, signalNumber] { ::kill(pid_t(pid.load()), signalNumber); });
        program.start(binary, {});
        QVERIFY(program.waitForStarted());
        pid = program.processId();
        QVERIFY2(program.waitForFinished(30000), qPrintable(src->log().join(" | ")));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QStringList expected = {"*cls", "*idn?", "*idn?", "meas:array:mode asc", "syst:rem", "syst:rem"};
        expected += kLimitQueries;
        expected += QStringList{"pons:relay:hold?", "freq:mode?"};
        expected += kShutDownOpeningTheRelay;
        QCOMPARE(src->log(), expected);
        QVERIFY(!src->state().out.outputOn);
        QSettings saved(settingsFile, QSettings::IniFormat);
        QVERIFY(saved.contains("Position/Width"));
        QCOMPARE(saved.value("Interface/SocketPort").toString(), QString::number(port));
    }

    // The program ends with a calibration window open that unlocked the
    // source's calibration (the output window at its load, the measurement
    // window at its first run, the data window when it wrote a file into the
    // source): the shut-down locks it again before its own lines (the data
    // window's limit protection too), whichever way the program ends, and
    // asks nothing about it.
    void calibrationIsRelockedOnEveryWayOut_data()
    {
        QTest::addColumn<WayOut>("way");
        QTest::addColumn<QString>("window");
        for (const char* window : {"measurement", "output", "data"}) {
            QTest::addRow("%s, close", window) << WayOut::Close << QString(window);
            QTest::addRow("%s, SIGTERM", window) << WayOut::Sigterm << QString(window);
            QTest::addRow("%s, SIGHUP", window) << WayOut::Sighup << QString(window);
        }
    }
    void calibrationIsRelockedOnEveryWayOut()
    {
        QFETCH(WayOut, way);
        QFETCH(QString, window);
        auto w = startProgram();
        QVERIFY(w);
        QPointer<QDialog> cal;
        src->overrideReply("*opc?", "+1");
        src->clearLog();
        if (window == "measurement") {
            frmMcJrs* m = OpenAsTheMenuDoes<frmMcJrs>("frmMcJrs");
            QVERIFY(m);
            SettledLanClock clock(*tcp);  // the run's waits pass at once
            m->chkManualVolt->setChecked(true);
            m->txtDMMVolt[0]->setText("120");
            m->cmdCal_Click(cal::MeasQuantity::Voltage, 0);
            cal = m;
        } else if (window == "data") {
            // A file of this source's own coefficients written back into it.
            frmRJrs* d = OpenAsTheMenuDoes<frmRJrs>("frmRJrs");
            QVERIFY(d);
            d->Form_Activate();
            QTemporaryDir folder;
            cal::CalFileContext file;
            file.path = folder.filePath("unit.cal");
            QString error;
            QVERIFY2(cal::WriteCalFile(d->coefficients(), file, &error), qPrintable(error));
            dlg->inputs = {QString("brimfoe_zest")};
            dlg->files = {file.path};
            dlg->answers = {true};
            d->cmdLoadCalData_Click();
            QVERIFY(src->state().cal.limitsOpen);
            cal = d;
        } else {
            cal = OpenAsTheMenuDoes<frmOcjrs>("frmOcjrs");
            QVERIFY(cal);
        }
        QVERIFY(src->log().contains("cal:pass " + QString::number(qRound(gAcVoltLimitHigh))));
        src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
        gOutputOn = RelayState::Closed;
        cal->show();
        src->clearLog();
        dlg->shown.clear();
        endProgram(*w, way, *dlg);
        QTRY_VERIFY_WITH_TIMEOUT(w->isShutDown(), 5000);
        const QStringList locks =
            window == "data" ? QStringList{"cal:pass 0", "lim:pass LP3"} : QStringList{"cal:pass 0"};
        const QStringList expected = locks + kShutDownOpeningTheRelay;
        QVERIFY(src->waitForLog(int(expected.size())));
        QCOMPARE(src->log(), expected);
        QVERIFY(!src->state().cal.unlocked);
        QVERIFY(!src->state().cal.limitsOpen);
        // Only the relay question of a close; no question to store coefficients.
        QCOMPARE(dlg->shown.size(), way == WayOut::Close ? 1 : 0);
        QTRY_VERIFY_WITH_TIMEOUT(!cal || !cal->isVisible(), 5000);
        QTest::qWait(100);
        QCOMPARE(src->log(), expected);
    }

    // The program ends while a measurement calibration waits for the
    // source's cycle: the abort ends the cycle at once, the run stops with
    // its closing steps, and the shut-down relocks the calibration before
    // its own lines.
    void calibrationRunEndsWithTheProgram_data() { addWaysOut(); }
    void calibrationRunEndsWithTheProgram()
    {
        QFETCH(WayOut, way);
        auto w = startProgram();
        QVERIFY(w);
        src->overrideReply("*opc?", "+0");  // the cycle goes on
        QPointer<frmMcJrs> m = OpenAsTheMenuDoes<frmMcJrs>("frmMcJrs");
        QVERIFY(m);
        m->chkManualVolt->setChecked(true);
        m->txtDMMVolt[0]->setText("120");
        src->clearLog();
        dlg->shown.clear();
        // The program is ended while the run waits for its first completion poll.
        src->onLine("*OPC?", [&w, way, this] {
            QMetaObject::invokeMethod(w.get(), [&w, way, this] { endProgram(*w, way, *dlg); }, Qt::QueuedConnection);
        });
        {
            SettledLanClock clock(*tcp);  // the run's waits pass at once
            m->cmdCal_Click(cal::MeasQuantity::Voltage, 0);
            QVERIFY(!m->running());
            QTRY_VERIFY_WITH_TIMEOUT(w->isShutDown(), 5000);
        }
        const QStringList log = src->log();
        const QString unlock = "cal:pass " + QString::number(qRound(gAcVoltLimitHigh));
        QCOMPARE(log.mid(0, 5), (QStringList{"lim:pass LP3", "syst:err?", unlock, "inst:nsel 1", "cal:meas:volt 120.000"}));
        // The close's abort, the run's own too (one way out, one abort), the
        // relock and the shut-down's lines.
        QCOMPARE(log.mid(5), (QStringList{"*OPC?", "abort", "cal:pass 0"} + kShutDownOpeningTheRelay));
        QCOMPARE(dlg->shown.size(), way == WayOut::Close ? 1 : 0);
    }

    // The program ends while the watt-hour meter reads every 100 ms: the
    // reading stops before the shut-down's lines, nothing asks the source
    // anything after them (the link is closed then), and no box says the
    // connection was lost.
    void meterReadingEndsBeforeTheShutDown_data() { addWaysOut(); }
    void meterReadingEndsBeforeTheShutDown()
    {
        QFETCH(WayOut, way);
        auto w = startProgram();
        QVERIFY(w);
        src->withState([](EmulatedSource::State& s) { s.meas.whmRunning = true; });
        QPointer<frmWattHour> meter = OpenAsTheMenuDoes<frmWattHour>("frmWattHour");
        QVERIFY(meter);
        QVERIFY(meter->tmrUpdate->isActive());
        meter->tmrUpdate->setInterval(100);
        meter->tmrUpdate->start();
        meter->show();
        QTRY_VERIFY_WITH_TIMEOUT(src->log().contains("whm:etim?"), 5000);  // the meter reads
        // Between two ticks, at the event loop.
        QTest::qWait(10);
        src->clearLog();
        dlg->shown.clear();
        endProgram(*w, way, *dlg);
        QTRY_VERIFY_WITH_TIMEOUT(w->isShutDown(), 5000);
        QTest::qWait(300);  // several periods of the meter
        // A tick may still have read before the shut-down began; from its
        // first line on, only the shut-down.
        const QStringList log = src->log();
        const qsizetype begin = log.indexOf(kShutDownOpeningTheRelay.first());
        QVERIFY2(begin >= 0, qPrintable(log.join(" | ")));
        for (const QString& line : log.mid(0, begin))
            QVERIFY2(line.startsWith("whm:") || line.startsWith("inst:"), qPrintable(log.join(" | ")));
        QCOMPARE(log.mid(begin), kShutDownOpeningTheRelay);
        QCOMPARE(dlg->shown.size(), way == WayOut::Close ? 1 : 0);
        QVERIFY(!LinkIsDown());
        delete meter.data();
    }
};

QTEST_MAIN(TestShutDown)
#include "tst_shutdown.moc"

// The program's end on LAN: every way out of the main window (File > Exit,
// its close box, the desktop's end request) with the source switched off
// while the program is idle, and with the source one hop away while the main
// window reads it back on its return from another window. The end takes the
// shut-down's own waits and no more: its relay query with its time-out, then
// its last commands; no probe of the link and no box about it, and File >
// Exit stops a read-back as the close box does.
#include "MenuPicks.h"
#include "ReadingSetups.h"
#include "WayOutLines.h"
#include <core/Exchange.h>
#include <core/InputHold.h>
#include <core/LinkHealth.h>
#include <mainwindow/frmMain.h>
#include <measurement/MeasurementWindows.h>
#include <measurement/frmMeas.h>
#include <platform/Clock.h>
#include <platform/ShutDownSignals.h>
#include <support/MainWindowFixture.h>
#include <support/OpenAsTheMenuDoes.h>
#include <support/PersonPress.h>
#include <support/PressWhen.h>
#include <support/TcpEmulator.h>
#include <QtTest>
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <csignal>

namespace {

enum class Way { Exit, ExitClicked, ExitKeys, CloseBox, EndRequest };

// The shut-down's lines on a source with the advanced option and its relay
// open.
const QStringList kShutDownLines = {"sens:swe:tint min", "OUTP?", "*cls", "syst:loc"};

bool isProbe(const QString& line) { return exchange::IsProbeLine(line); }

}  // namespace
Q_DECLARE_METATYPE(Way)

class TestProgramEnd : public QObject, MainWindowFixture {
    Q_OBJECT

    std::unique_ptr<TcpEmulator> tcp;
    std::unique_ptr<frmMain> main;
    QWidget elsewhere;

    // The program linked to the emulated source on LAN, started and shown,
    // ending with its main window; the operator then works in another
    // window. The source's relay is open.
    bool startProgram()
    {
        tcp = std::make_unique<TcpEmulator>(*src);
        const quint16 port = tcp->start();
        if (port == 0)
            return false;
        store->set("Interface", "Bus", "3");
        store->set("Interface", "IPAdress", "127.0.0.1");
        store->set("Interface", "SocketPort", QString::number(port));
        store->set("PowerSource", "Model_number", "4");
        main = std::make_unique<frmMain>();
        EndProgramOnShutDownSignals(*main);
        if (!main->FormLoad({"Torvimo"}) || gInterfaceType != LinkKind::Lan)
            return false;
        main->show();
        EndProgramWithMainWindow(*main);
        QApplication::setActiveWindow(main.get());
        QTest::qWait(50);
        elsewhere.show();
        QApplication::setActiveWindow(&elsewhere);
        QTest::qWait(50);
        gOptions[Option::Advanced] = true;
        gCmdDelay = 0;
        return gOutputOn != RelayState::Closed;
    }

    // The source's log once what is on its way has arrived.
    QStringList settledLog()
    {
        QStringList before;
        for (int i = 0; i < 50; ++i) {
            before = src->log();
            QTest::qWait(20);
            if (src->log() == before && i > 1)
                break;
        }
        return src->log();
    }

    void leave(Way way)
    {
        switch (way) {
        case Way::Exit:
            main->menuItem("mnuFExit")->trigger();
            break;
        case Way::CloseBox:
            PressCloseBox(main.get());
            break;
        case Way::EndRequest:
            main->EndUnattended();
            break;
        case Way::ExitClicked:
        case Way::ExitKeys:
            break;
        }
    }

    static QString boxes(const ScriptedDialogs& d)
    {
        QStringList out;
        for (const auto& s : d.shown)
            out << s.kind + ": " + s.text;
        return out.join(" | ");
    }

private slots:
    void initTestCase() { useDataDir(); }
    void init() { setUpMainWindow(); }
    void cleanup()
    {
        if (src)
            src->setReplyDelay(0);
        main.reset();
        tcp.reset();
        elsewhere.hide();
        tearDownMainWindow();
        SetProgramEnd(ProgramEnd::Running);
    }

    // The source switched off, the program idle: the shut-down asks the
    // relay's state once and waits its time-out (a second), then sends its
    // last commands and waits its half second. Nothing probes the link and
    // no box tells of a source that stopped answering.
    void endWithTheSourceSilent_data()
    {
        QTest::addColumn<Way>("way");
        QTest::newRow("File > Exit") << Way::Exit;
        QTest::newRow("close box") << Way::CloseBox;
        QTest::newRow("end request") << Way::EndRequest;
    }
    void endWithTheSourceSilent()
    {
        QFETCH(Way, way);
        QVERIFY(startProgram());
        settledLog();
        src->setSilentAfter(0);
        src->clearLog();
        dlg->shown.clear();
        Clock& clock = programClock();
        const quint32 start = clock.tickMs();
        leave(way);
        QTRY_VERIFY_WITH_TIMEOUT(main->isShutDown(), 30000);
        const quint32 took = clock.tickMs() - start;
        const QStringList log = settledLog();
        QCOMPARE(log, kShutDownLines);
        QVERIFY2(dlg->shown.isEmpty(), qPrintable(boxes(*dlg)));
        QVERIFY(!LinkIsDown());
        // The relay query's second and the last half second, with room for
        // a loaded machine; the probe alone would wait ten seconds more.
        QVERIFY2(took < 4000, qPrintable(QString("the program's end took %1 ms").arg(took)));
    }

    // The 1 s log runs; the source stops answering, and a reading's wait
    // runs out: the link is put back in step by the probe, which waits for
    // its reply. File > Exit (by mouse), the close box or the desktop's
    // SIGTERM in that wait: the probe ends with the program, as any wait
    // does, and gives no verdict; the log's pass goes no further, and the
    // shut-down's lines go out in their order (the sweep interval, the
    // relay's query with its second, the status cleared, the source back
    // to local), no box, within the shut-down's own waits.
    void endWhileTheProbeWaits_data()
    {
        QTest::addColumn<Way>("way");
        QTest::newRow("File > Exit") << Way::ExitClicked;
        QTest::newRow("close box") << Way::CloseBox;
        QTest::newRow("SIGTERM") << Way::EndRequest;
    }
    void endWhileTheProbeWaits()
    {
        QFETCH(Way, way);
        QVERIFY(startProgram());
        QTemporaryDir dir;
        LogSettingRec& rec = VoltageLogOfPhaseA(dir.filePath("meas.txt"));
        gThreePhase = PhaseMode::Single;
        gOutputMode = OutputMode::Ac;
        RegisterMeasurementWindows();
        const QPointer<frmMeas> meas = OpenAsTheMenuDoes<frmMeas>(QStringLiteral("frmMeas"));
        QVERIFY(meas);
        QVERIFY(QTest::qWaitForWindowExposed(meas));
        meas->optMode[1]->setChecked(true);
        QVERIFY(meas->chkLog->isChecked());
        settledLog();
        src->clearLog();
        dlg->shown.clear();
        dlg->answers = {false};
        qsizetype mark = -1;
        quint32 pressedAt = 0;
        // The source goes silent once the first pass has been read.
        PressOnce silent([&] { return src->log().count("fetc:volt:ac?") >= 1 && !gQueryBusy; },
                         [&] { src->setSilentAfter(0); });
        PressOnce press(
            [&] {
                const QStringList log = src->log();
                return !log.isEmpty() && isProbe(log.last());
            },
            [&] {
                mark = src->log().size();
                pressedAt = programClock().tickMs();
                switch (way) {
                case Way::ExitClicked:
                    QVERIFY(person::pickByMouse(main.get(), main->menuItem("mnuFExit")));
                    break;
                case Way::CloseBox:
                    PressCloseBox(main.get());
                    break;
                default: {
                    // The program's own handler takes the desktop's signal.
                    auto* handler = main->findChild<ShutDownSignals*>();
                    QVERIFY(handler && handler->installed());
                    ::raise(SIGTERM);
                    break;
                }
                }
            });
        QVERIFY(person::click(meas->cmdMeas));
        QTRY_VERIFY_WITH_TIMEOUT(press.done(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(main->isShutDown(), 30000);
        const quint32 took = programClock().tickMs() - pressedAt;
        const QStringList log = settledLog();
        const QStringList after = log.mid(mark);
        QVERIFY2(after == kShutDownLines, qPrintable(log.join(" | ") + " | from " + QString::number(mark) + " down " + QString::number(LinkIsDown()) + " boxes " + boxes(*dlg) + " took " + QString::number(took)));
        QVERIFY2(dlg->shown.isEmpty(), qPrintable(boxes(*dlg)));
        QVERIFY(!LinkIsDown());
        // The relay query's second and the last half second, with room for
        // a loaded machine; the probe's whole wait would be ten seconds.
        QVERIFY2(took < 4000, qPrintable(QString("the program's end took %1 ms").arg(took)));
        rec = LogSettingRec();
    }

    // The main window's return read-back with the source one hop away
    // (300 ms a reply; the read-back whole is some forty queries): File >
    // Exit, by clicks or by keys, in the read-back's wait ends it as the
    // close box does. After the press the source gets no more of the
    // read-back, only the shut-down's lines, and the program ends within a
    // few replies' time.
    void exitDuringTheReturnReadBack_data()
    {
        QTest::addColumn<Way>("way");
        QTest::newRow("File > Exit clicked") << Way::ExitClicked;
        QTest::newRow("File > Exit by keys") << Way::ExitKeys;
        QTest::newRow("close box") << Way::CloseBox;
    }
    void exitDuringTheReturnReadBack()
    {
        QFETCH(Way, way);
        QVERIFY(startProgram());
        gAutoRefresh = true;
        QMenuBar* bar = main->menuBar();
        const QList<QAction*> path = PathTo(bar, main->menuItem("mnuFExit"));
        QCOMPARE(path.size(), 2);
        QApplication::setActiveWindow(main.get());
        QTest::qWait(100);
        const QList<QPoint> places = PlacesOf(main.get(), bar, path);
        QCOMPARE(places.size(), path.size());
        QApplication::setActiveWindow(&elsewhere);
        QTest::qWait(100);
        settledLog();
        dlg->answers = {false};
        src->setReplyDelay(300);
        src->clearLog();
        qsizetype mark = -1;
        quint32 pressedAt = 0;
        PressOnce press([&] { return WindowActivationInProgress() && gQueryBusy && src->log().size() >= 2; },
                        [&] {
                            mark = src->log().size();
                            pressedAt = programClock().tickMs();
                            if (way == Way::ExitClicked)
                                for (const QPoint& at : places)
                                    ClickAt(main.get(), at);
                            else if (way == Way::ExitKeys)
                                PressKeysOf(main.get(), path);
                            else
                                leave(way);
                        });
        QApplication::setActiveWindow(main.get());
        QTRY_VERIFY_WITH_TIMEOUT(press.done(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(main->isShutDown(), 60000);
        const quint32 took = programClock().tickMs() - pressedAt;
        const QStringList log = settledLog();
        const QStringList after = log.mid(mark);
        QStringList expected = kShutDownLines;
        QCOMPARE(after, expected);
        QVERIFY(std::none_of(log.begin(), log.end(), isProbe));
        QVERIFY2(dlg->shown.isEmpty(), qPrintable(boxes(*dlg)));
        // The reply in flight, the relay query's and the last half second.
        QVERIFY2(took < 5000, qPrintable(QString("the program's end took %1 ms").arg(took)));
    }
};

QTEST_MAIN(TestProgramEnd)
#include "tst_programend.moc"

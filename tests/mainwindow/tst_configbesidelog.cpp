// The source configuration dialog beside the running measurement log and
// watt-hour meter of a three-phase source: the menu is used while a query
// of the log waits for its reply. Whichever way the dialog is left, the
// program keeps the source's phase mode, so the log's lines keep the
// columns of their header and the meter goes on reading every phase; the
// dialog sends nothing of its own. Behind it: the read-back of the source's
// limits and settings, asked inside another query's wait, changes nothing.
#include <support/OpenAsTheMenuDoes.h>
#include <QtTest>
#include <measurement/MeasurementWindows.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <core/CommandServices.h>
#include <core/Discovery.h>
#include <core/Identification.h>
#include <core/LinkHealth.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <mainwindow/frmConfig.h>
#include <mainwindow/frmMain.h>
#include <measurement/frmMeas.h>
#include <measurement/frmWattHour.h>
#include <platform/ProgramTimer.h>
#include <support/EmulatedSource.h>
#include <support/MainWindowFixture.h>
#include <support/ScriptedDialogs.h>
#include <support/TcpEmulator.h>
#include <functional>

namespace {
// How the operator leaves the dialog.
enum class Way { CancelButton, Escape, CloseBox, CloseButton };

// A tick of the meter on a three-phase source: every phase and the sum.
const QStringList kThreePhaseTick = {"whm:etim?",  "inst:coup none", "inst:nsel 1",   "whm:who?",
                                     "inst:nsel 2", "whm:who?",      "inst:nsel 3",   "whm:who?",
                                     "inst:coup all", "whm:who?"};

QStringList settledLog(const EmulatedSource& src)
{
    QStringList before;
    for (int i = 0; i < 100; ++i) {
        before = src.log();
        QTest::qWait(100);
        if (src.log() == before)
            break;
    }
    return src.log();
}

void leave(QWidget* dialog, Way way)
{
    auto* d = static_cast<frmConfig*>(dialog);
    switch (way) {
    case Way::CancelButton:
        d->cmdCancel->click();
        break;
    case Way::Escape:
        QTest::keyClick(d, Qt::Key_Escape);
        break;
    case Way::CloseBox:
        d->close();
        break;
    case Way::CloseButton:
        d->cmdOk->click();
        break;
    }
}
}  // namespace

Q_DECLARE_METATYPE(Way)

class TestConfigBesideLog : public QObject, MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() { useDataDir(); }
    void init()
    {
        QLocale::setDefault(QLocale::c());
        setUpMainWindow();
    }
    void cleanup()
    {
        ResetPorts();
        tearDownMainWindow();
    }

    void phaseModeKept_data()
    {
        QTest::addColumn<Way>("way");
        QTest::newRow("Cancel") << Way::CancelButton;
        QTest::newRow("Escape") << Way::Escape;
        QTest::newRow("close box") << Way::CloseBox;
        QTest::newRow("Close") << Way::CloseButton;
    }
    void phaseModeKept()
    {
        QFETCH(Way, way);
        TcpEmulator tcp(*src);
        const quint16 port = tcp.start();
        QVERIFY(port != 0);
        store->set("Interface", "Bus", "3");
        store->set("Interface", "IPAdress", "127.0.0.1");
        store->set("Interface", "SocketPort", QString::number(port));
        store->set("PowerSource", "Model_number", "4");
        src->setThreePhase(true);
        src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
        QTemporaryDir dir;
        {
            frmMain w;
            QVERIFY(w.FormLoad({"Torvimo"}));
            QCOMPARE(gThreePhase, PhaseMode::Three);
            gCmdDelay = 0;
            gVoltAverage = 1;
            gCurrAverage = 1;
            LogSettingRec& rec = gLogSettings[0];
            rec = LogSettingRec();
            rec.FileName = dir.filePath("meas.txt");
            rec.Mode = LogFileMode::Overwrite;
            rec.Enabled = true;
            rec.Interval = 1;
            rec.Phase = {true, true, true};
            rec.Readout = {1, 1, 0, 0, 0, 0, 0, 0, 0};

            RegisterMeasurementWindows();
            const OpenedAsTheMenuDoes<frmWattHour> meterOpened("frmWattHour");

            QVERIFY(meterOpened);

            frmWattHour& meter = *meterOpened;
            QTest::mouseClick(meter.cmdStart, Qt::LeftButton);
            meter.tmrUpdate->setInterval(200);
            meter.tmrUpdate->start();
            const OpenedAsTheMenuDoes<frmMeas> mOpened("frmMeas");
            QVERIFY(mOpened);
            frmMeas& m = *mOpened;
            m.optMode[1]->setChecked(true);
            QVERIFY(m.chkLog->isChecked());
            settledLog(*src);
            src->clearLog();
            // Every reply takes a while: the log's queries wait long enough
            // for the menu to be used inside one.
            src->setReplyDelay(30);

            qsizetype openedAt = -1, closedAt = -1;
            QTimer during;
            during.setInterval(2);
            connect(&during, &QTimer::timeout, [&] {
                if (openedAt < 0 && gMeasBusy && gQueryBusy && src->log().count("meas:freq?") >= 2) {
                    openedAt = src->log().size();
                    w.menuItem("mnuSConf")->trigger();
                }
            });
            QTimer closer;
            closer.setInterval(10);
            connect(&closer, &QTimer::timeout, [&] {
                QWidget* d = QApplication::activeModalWidget();
                if (closedAt < 0 && d && qobject_cast<frmConfig*>(d)) {
                    // The dialog has read what it shows: left half a second later.
                    closedAt = -2;
                    QTimer::singleShot(500, d, [&, d] {
                        leave(d, way);
                        closedAt = src->log().size();
                    });
                }
            });
            QTimer stop;
            stop.setInterval(50);
            connect(&stop, &QTimer::timeout, [&] {
                // The item picked inside the log's wait waits for the log:
                // four more passes beside it, then the log is stopped.
                if (openedAt >= 0 && src->log().mid(openedAt).count("meas:freq?") >= 4)
                    m.cmdStop_Click();
            });
            QTimer::singleShot(60000, &m, [&] { m.cmdStop_Click(); });
            during.start();
            closer.start();
            stop.start();
            m.cmdMeas_Click();  // until stopped
            during.stop();
            stop.stop();
            // The dialog opens once the log has ended, beside the meter, and
            // is left; a tick of the meter follows.
            QTRY_VERIFY_WITH_TIMEOUT(closedAt >= 0, 20000);
            closer.stop();
            QTRY_VERIFY_WITH_TIMEOUT(src->log().indexOf("whm:etim?", closedAt) >= 0, 10000);
            QTest::qWait(500);
            meter.tmrUpdate->stop();
            src->setReplyDelay(0);
            const QStringList log = settledLog(*src);
            QVERIFY(openedAt >= 0);
            QVERIFY(closedAt >= 0);

            QCOMPARE(gThreePhase, PhaseMode::Three);
            QCOMPARE(RunStopText(), QString());
            // Every line of the log has its header's columns, also after
            // the dialog (a pass a second: four after it).
            QFile file(rec.FileName);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
            QVERIFY2(lines.size() >= 2 + 5, qPrintable(lines.join('\n')));
            const qsizetype columns = lines[1].split('\t').size();
            QVERIFY2(lines[1].contains("[PhsC]"), qPrintable(lines[1]));
            for (const QString& line : lines.mid(2))
                QVERIFY2(line.split('\t').size() == columns, qPrintable(lines[1] + "\n" + line));
            // Nothing but queries and the meter's own phase selections
            // from the menu on: the dialog sends nothing that changes the
            // source.
            const QStringList tickCommands = {"inst:coup none", "inst:nsel 1", "inst:nsel 2", "inst:nsel 3",
                                              "inst:coup all"};
            for (const QString& line : log.mid(openedAt))
                QVERIFY2(line.contains('?') || tickCommands.contains(line), qPrintable(line));
            // Every tick of the meter after it reads the three phases.
            int ticks = 0;
            for (qsizetype i = log.indexOf("whm:etim?", closedAt); i >= 0; i = log.indexOf("whm:etim?", i + 1)) {
                if (i + kThreePhaseTick.size() > log.size())
                    break;
                QCOMPARE(log.mid(i, kThreePhaseTick.size()), kThreePhaseTick);
                ++ticks;
            }
            QVERIFY(ticks >= 1);
            w.FormQueryUnload();
        }
        ResetPorts();
    }

    // The read-backs of the source's limits and settings asked from inside
    // the wait of another query (a handler that runs there): each of their
    // queries would answer empty at once. They change nothing and send
    // nothing; the query they came in answers as usual.
    void readBackInsideAQueryWait()
    {
        TcpEmulator tcp(*src);
        const quint16 port = tcp.start();
        QVERIFY(port != 0);
        src->setThreePhase(true);
        QString text = "127.0.0.1";
        gModelIndex = InitInterface(LinkKind::Lan, port, 0, text);
        QVERIFY(gModelIndex >= 0);
        gInterfaceType = LinkKind::Lan;
        QuerySourceLimits(gModelIndex);
        QuerySourceSettings(gModelIndex);
        QCOMPARE(gThreePhase, PhaseMode::Three);
        const QList<bool> options = {gOptions[Option::Advanced], gOptions[Option::PhaseMode]};
        const RelayState relay = gOutputOn;
        src->clearLog();
        src->setSlowReply("meas:freq?", 300);
        QTimer inside;
        inside.setSingleShot(true);
        inside.setInterval(50);
        bool ran = false;
        connect(&inside, &QTimer::timeout, [&] {
            QVERIFY(gQueryBusy);
            gOutputOn = RelayState::Closed;
            QuerySourceLimits(gModelIndex);
            QuerySourceSettings(gModelIndex);
            ran = true;
        });
        inside.start();
        const QString reply = Query(0, "meas:freq?", 2);
        QVERIFY(ran);
        QVERIFY(!reply.isEmpty());
        QCOMPARE(src->log(), QStringList{"meas:freq?"});
        QCOMPARE(gThreePhase, PhaseMode::Three);
        QCOMPARE(gOutputOn, RelayState::Closed);
        QCOMPARE((QList<bool>{gOptions[Option::Advanced], gOptions[Option::PhaseMode]}), options);
        // Asked again with nothing waiting, they read as usual.
        QuerySourceSettings(gModelIndex);
        QCOMPARE(gOutputOn, relay);
    }
};

QTEST_MAIN(TestConfigBesideLog)
#include "tst_configbesidelog.moc"

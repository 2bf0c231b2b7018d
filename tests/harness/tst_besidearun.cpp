// Beside a run, every item of the main window's menus (walked from the menu
// bar, so a new item is covered as it is added) is picked once, from inside
// the run's wait, as the operator picks it: the source on LAN answers 100 to
// 300 ms late, as one on a network does. Four runs: a transient list, a
// test-table run, the sequencer and the 1 s measurement log.
//
// What the opening sends never reaches the source while the run goes on:
// everything the source receives during the run is a line the run sends
// when it runs alone, and the run ends with the record (status, step
// results, log lines) it ends with alone. An item that sets the source up as
// it opens waits, the main window saying so, and acts once the run is over.
// The items that act at once send nothing at all, run or no run.
#include "RunSetups.h"
#include "TableSteps.h"
#include "transients/ListFixture.h"
#include <QtTest>
#include <compliance/tables/TableRun.h>
#include <compliance/tables/profiles/Do160Profile.h>
#include <core/LinkHealth.h>
#include <core/ui/EntryKeys.h>
#include <core/ui/WindowRegistry.h>
#include <mainwindow/AllWindows.h>
#include <mainwindow/frmMain.h>
#include <measurement/frmMeas.h>
#include <support/MainWindowFixture.h>
#include <support/QuickWaitClock.h>
#include <support/TcpEmulator.h>
#include <transients/SequenceRun.h>
#include <transients/frmSequencer.h>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>

namespace {

enum class Run { List, Table, Sequencer, Log };

QString RunName(Run r)
{
    switch (r) {
    case Run::List: return QStringLiteral("list run");
    case Run::Table: return QStringLiteral("test-table run");
    case Run::Sequencer: return QStringLiteral("sequencer run");
    case Run::Log: return QStringLiteral("1 s log");
    }
    return {};
}

// The items of the main window's menus, by name, in menu order; Exit ends
// the program (its shut-down stops the run by design) and is left out.
QStringList MenuItems(frmMain& w)
{
    QStringList out;
    std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            if (a->menu())
                walk(a->menu()->actions());
            else if (!a->isSeparator() && !a->objectName().isEmpty() && a->objectName() != "mnuFExit")
                out << a->objectName();
        }
    };
    walk(w.menuBar()->actions());
    return out;
}

QString ShownBoxes(const ScriptedDialogs& d)
{
    QStringList out;
    for (const auto& s : d.shown)
        out << s.text;
    return out.join(" | ");
}

// The windows the runs go on in: no closer touches them.
QSet<QWidget*>& RunWindows()
{
    static QSet<QWidget*> w;
    return w;
}

// Closes each window or dialog that came up beside the main window once it
// has been up for a poll: a modal one from inside its own event loop.
class WindowCloser {
public:
    explicit WindowCloser(QWidget* keep)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                m_before.insert(w);
        m_before.insert(keep);
        m_timer.setInterval(40);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }
    QStringList opened;  // object names, in the order they came up

private:
    void look()
    {
        // A window is left as an operator leaves it, once it has settled:
        // never inside an exchange or a run. A modal dialog is closed from
        // its own loop, also beside a run (whose wait it holds up).
        const bool settled = !ExchangeWaiting() && !AnyRunInProgress();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || m_before.contains(w) || RunWindows().contains(w))
                continue;
            if (!settled && !(qobject_cast<QDialog*>(w) && QApplication::activeModalWidget() == w))
                continue;
            if (!m_seen.contains(w)) {
                m_seen.insert(w);
                continue;
            }
            m_before.insert(w);
            opened << w->objectName();
            if (auto* d = qobject_cast<QDialog*>(w))
                QTimer::singleShot(0, d, &QDialog::reject);
            else
                QTimer::singleShot(0, w, &QWidget::close);
        }
    }
    QSet<QWidget*> m_before;
    QSet<QWidget*> m_seen;
    QTimer m_timer;
};

// The main window loaded against the emulated source on LAN; the replies
// come late from when the run starts.
struct Bench : MainWindowFixture {
    using MainWindowFixture::dlg;
    using MainWindowFixture::src;
    std::unique_ptr<TcpEmulator> tcp;
    std::unique_ptr<frmMain> main;
    QTemporaryDir files;
    bool ready = false;
    QuickWaitClock clock;
    QWidget elsewhere;

    Bench()
    {
        setUpMainWindow();
        src->setThreePhase(true);
        tcp = std::make_unique<TcpEmulator>(*src);
        const quint16 port = tcp->start();
        if (port == 0)
            return;
        store->set("Interface", "Bus", "3");
        store->set("Interface", "IPAdress", "127.0.0.1");
        store->set("Interface", "SocketPort", QString::number(port));
        store->set("PowerSource", "Model_number", "4");
        main = std::make_unique<frmMain>();
        ready = main->FormLoad({"Torvimo"});
        main->show();
        // The operator works in another window; the main window's activation
        // has read the source back before.
        QApplication::setActiveWindow(main.get());
        QTest::qWait(50);
        elsewhere.show();
        QApplication::setActiveWindow(&elsewhere);
        QTest::qWait(50);
        gCmdDelay = 0;
        gMonitorCommands = false;
        gMonitorResponses = false;
    }
    ~Bench()
    {
        src->setReplyDelay(0);
        if (main) {
            dlg->answers = {false};
            main->FormQueryUnload();
            main.reset();
        }
        tcp.reset();
        tearDownMainWindow();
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
};

// What one run left: what the source received while it went on, and its
// record.
struct RunSeen {
    QStringList during;
    QString record;
};

// A query the run asks while it goes on (a status poll, a reading).
QString PollOf(Run run)
{
    switch (run) {
    case Run::List:
    case Run::Table: return QStringLiteral("trig:stat?");
    case Run::Sequencer: return QStringLiteral("meas:volt:ac?");
    case Run::Log: return QStringLiteral("meas:freq?");
    }
    return {};
}

// Runs `run` on the bench, the replies 20 ms late until the run first asks
// its poll, `lateMs` late from then on; `beside` (may be empty) is called
// once from inside the wait for that poll's reply.
void RunOn(Bench& b, Run run, int lateMs, const std::function<void()>& beside, RunSeen& seen)
{
    b.src->setReplyDelay(20);
    b.src->clearLog();
    qsizetype start = 0;
    bool done = false;
    QTimer pick;
    pick.setInterval(0);
    QObject::connect(&pick, &QTimer::timeout, [&] {
        if (done || !gQueryBusy || !b.src->log().mid(start).contains(PollOf(run)))
            return;
        done = true;
        pick.stop();
        b.src->setReplyDelay(lateMs);
        if (beside)
            beside();
    });
    pick.start();
    switch (run) {
    case Run::List: {
        using namespace lists;
        gOutputMode = OutputMode::Ac;
        gOptions[Option::Advanced] = true;
        gOutputOn = RelayState::Closed;
        PhaseAVoltRun list(QStringLiteral("1"));
        RecordingListView view;
        ListRunner runner(&view);
        runner.run(list.data, ListSource::fromSourceState(), list.sel, list.trig);
        seen.record = view.statuses.join(" | ");
        break;
    }
    case Run::Table: {
        gFrequency = 400;
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Three;
        gOutputOn = RelayState::Closed;
        RecordingTableView view;
        tables::TableRun table(tables::Do160(), &view);
        const tables::RunOutcome outcome = table.run(Do160ThreeSteps("1"), 1, tables::RunOptions(), tableSource());
        seen.record = QString::number(int(outcome)) + " | " + table.testResult() + " | " + view.statuses.join(" | ");
        break;
    }
    case Run::Sequencer: {
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Single;
        gFrequency = 60;
        gCurrentMax = 20;
        auto w = std::make_unique<frmSequencer>();
        RunWindows() = {w.get()};
        w->show();
        for (int n = 1; n <= 3; ++n) {
            const QStringList cells{"60", "120", "5", "0.5"};
            for (int c = 0; c < cells.size(); ++c)
                w->grdSequence->item(sequence::StepRow(n) - 1, c + 1)->setText(cells.at(c));
        }
        QCoreApplication::processEvents();
        start = b.settledLog().size();
        w->mnuTRun_Click();
        seen.record = w->StatusBar1[0]->text();
        for (int n = 1; n <= 3; ++n)
            seen.record += " | step " + QString::number(n) + " " + w->grid().text(sequence::StepRow(n), 6);
        w->hide();
        break;
    }
    case Run::Log: {
        gThreePhase = PhaseMode::Single;
        LogSettingRec& rec = gLogSettings[0];
        rec = LogSettingRec();
        rec.Phase = {true, false, false};
        rec.Readout = {1, 1, 0, 1, 0, 0, 0, 0, 0};
        rec.Mode = LogFileMode::Overwrite;
        rec.FileName = b.files.filePath("log.txt");
        auto w = std::make_unique<frmMeas>();
        RunWindows() = {w.get()};
        w->show();
        w->Form_Activate();
        w->chkLog->setChecked(true);
        w->txtLog->setText("1");
        w->optMode[1]->setChecked(true);
        QCoreApplication::processEvents();
        start = b.settledLog().size();
        // Stopped once the third pass has begun.
        QTimer stop;
        stop.setInterval(5);
        QObject::connect(&stop, &QTimer::timeout, [&] {
            if (b.src->log().mid(start).count(PollOf(Run::Log)) >= 3) {
                stop.stop();
                w->cmdStop_Click();
            }
        });
        stop.start();
        w->cmdMeas_Click();
        QFile f(rec.FileName);
        QStringList shape;
        if (f.open(QIODevice::ReadOnly))
            for (const QString& line : QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts))
                shape << QString::number(line.split('\t').size());
        seen.record = "log lines' fields " + shape.join(' ');
        w->hide();
        break;
    }
    }
    // What the run sent has arrived; a set-up that waited for the run has
    // not begun (it begins from the event loop).
    QThread::msleep(150);
    seen.during = b.src->log().mid(start);
}

// The run alone, once per run kind (every case starts from the same bench).
const RunSeen& Alone(Run run)
{
    static QHash<int, RunSeen> cache;
    if (!cache.contains(int(run))) {
        Bench b;
        RunSeen seen;
        if (b.ready) {
            RunOn(b, run, 200, {}, seen);
        }
        cache.insert(int(run), seen);
    }
    return cache[int(run)];
}

Run RunOfThisProgram()
{
    const QByteArray name = qgetenv("TORVIMO_BESIDE_RUN");
    if (name == "table")
        return Run::Table;
    if (name == "sequencer")
        return Run::Sequencer;
    if (name == "log")
        return Run::Log;
    return Run::List;
}

}  // namespace

class TestBesideARun : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TORVIMO_DATA_DIR", m_dir.path().toLocal8Bit());
        KeepEnterFromDefaultButtons();
        RegisterAllWindows();
    }

    // One row per menu item, beside the run this test program is given
    // (TORVIMO_BESIDE_RUN: list, table, sequencer, log).
    void anItemPickedDuringARunSendsNothingInIt_data()
    {
        QTest::addColumn<QString>("item");
        Bench b;
        QVERIFY(b.ready);
        for (const QString& item : MenuItems(*b.main))
            QTest::addRow("%s beside the %s", qPrintable(item), qPrintable(RunName(RunOfThisProgram()))) << item;
    }
    void anItemPickedDuringARunSendsNothingInIt()
    {
        QFETCH(QString, item);
        const Run run = RunOfThisProgram();
        const RunSeen alone = Alone(run);
        QVERIFY2(!alone.during.isEmpty(), "the run alone sent nothing");
        Bench b;
        QVERIFY(b.ready);
        QAction* action = b.main->menuItem(item);
        QVERIFY(action);
        WindowCloser closer(b.main.get());
        RunSeen seen;
        QString waiting;
        QStringList openedInRun;
        bool waits = false;
        RunOn(b, run, 100 + int(qHash(item) % 201),
              [&] {
                  // As the operator does: to the main window, then its menu.
                  QApplication::setActiveWindow(b.main.get());
                  QCoreApplication::processEvents();
                  action->trigger();
                  waits = b.main->waitingMenuItems().contains(item);
                  waiting = b.main->statusPanelText(1);
                  openedInRun = closer.opened;
              },
              seen);
        const QSet<QString> runLines(alone.during.begin(), alone.during.end());
        QStringList foreign;
        for (const QString& line : seen.during)
            if (!runLines.contains(line))
                foreign << line;
        QVERIFY2(foreign.isEmpty(), qPrintable("received during the run, not the run's: " + foreign.join(" | ") +
                                               "\nthe whole run:\n" + seen.during.join('\n')));
        QCOMPARE(seen.record, alone.record);
        // An item that waited says so, and acts once the run is over.
        QCOMPARE(waits, !frmMain::ActsWithoutTraffic(item));
        if (waits) {
            QCOMPARE(waiting, frmMain::MenuItemWaitsText(action->text()));
            b.src->setReplyDelay(0);
            QTRY_VERIFY_WITH_TIMEOUT(b.main->waitingMenuItems().isEmpty(), 20000);
            QVERIFY(b.main->statusPanelText(1) != waiting);
        }
        b.settledLog();
        QTest::qWait(100);  // a window that came up last is closed
    }

    // The items that act at once beside a run send nothing when they open.
    void itemsThatActAtOnceSendNothing()
    {
        Bench b;
        QVERIFY(b.ready);
        for (const QString& item : MenuItems(*b.main)) {
            if (!frmMain::ActsWithoutTraffic(item))
                continue;
            WindowCloser closer(b.main.get());
            b.settledLog();
            b.src->clearLog();
            b.main->menuItem(item)->trigger();
            QTest::qWait(150);
            QVERIFY2(b.settledLog().isEmpty(), qPrintable(item + ": " + b.src->log().join(" | ")));
        }
    }

    // The windows whose opening once stopped a run open after it, and set
    // the source up then: the test tables' waveform download, the DO-160
    // window's selection read-back, the calibration report's read-back.
    void aWindowThatWaitedSetsTheSourceUpAfterTheRun_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("line");
        QTest::newRow("test tables") << "mnuAMS704Tables" << "frmMS704_Tables" << "";
        QTest::newRow("DO-160 firmware window") << "mnuADO160RevD" << "frmRTCA" << "do160:stan?";
        QTest::newRow("calibration report") << "mnuSCalRep" << "frmRJrs" << "inst:coup none;nsel 1";
    }
    void aWindowThatWaitedSetsTheSourceUpAfterTheRun()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        QFETCH(QString, line);
        if (RunOfThisProgram() != Run::List)
            QSKIP("checked beside the list run");
        Bench b;
        QVERIFY(b.ready);
        WindowCloser closer(b.main.get());
        RunSeen seen;
        RunOn(b, Run::List, 120, [&] { b.main->menuItem(item)->trigger(); }, seen);
        QVERIFY(!closer.opened.contains(window));
        // The source at the nominal 115 V / 400 Hz the avionics windows ask
        // for, its phases at the standard angles.
        gOutputMode = OutputMode::Ac;
        gFrequency = 400;
        const float angles[] = {0, 240, 120};
        for (int p = 0; p < 3; ++p) {
            gPhaseSettings[p].ACVolt = 115;
            gPhaseSettings[p].PhaseAngle = angles[p];
        }
        const qsizetype end = b.src->log().size();
        b.src->setReplyDelay(0);
        QTRY_VERIFY2_WITH_TIMEOUT(closer.opened.contains(window),
                                  qPrintable("opened: " + closer.opened.join(", ") + "; boxes: " + ShownBoxes(*b.dlg)),
                                  20000);
        if (!line.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(b.src->log().mid(end).contains(line), 5000);
        b.settledLog();
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestBesideARun)
#include "tst_besidearun.moc"

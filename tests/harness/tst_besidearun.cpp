// Beside a run, every item of the main window's menus (walked from the menu
// bar, so a new item is covered as it is added) is picked once, from inside
// the run's wait, as the operator picks it: the source on LAN answers 100 to
// 300 ms late, as one on a network does. Five runs: a transient list, a
// test-table run, the sequencer, the 1 s measurement log and a test-table
// window's all-frequency EUT acquisition.
//
// Beside the log, a monitor, an item acts at once as in an idle program, its
// lines between two of the log's passes.
//
// What the opening sends never reaches the source while the run goes on:
// everything the source receives during the run is a line the run sends
// when it runs alone, and the run ends with the record (status, step
// results, log lines) it ends with alone. An item that sets the source up as
// it opens waits, the main window saying so, and acts once the run is over.
// The items that act at once send nothing at all, run or no run.
#include "BesideARun.h"
#include <core/ui/EntryKeys.h>
#include <core/ui/WindowRegistry.h>
#include <mainwindow/AllWindows.h>
#include <QAction>
#include <support/PressWhen.h>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

namespace {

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

// The rows this test entry takes (TORVIMO_BESIDE_SHARE "k/n": every n-th
// item from the k-th on, so a run kind whose rows take long is spread over
// entries that run side by side); all when not given.
bool InThisShare(qsizetype index)
{
    const QList<QByteArray> share = qgetenv("TORVIMO_BESIDE_SHARE").split('/');
    const int k = share.value(0).toInt(), n = share.value(1).toInt();
    return n <= 0 || index % n == k - 1;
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
    // (TORVIMO_BESIDE_RUN: list, table, sequencer, log, acquisition).
    void anItemPickedDuringARunSendsNothingInIt_data()
    {
        QTest::addColumn<QString>("item");
        Bench b;
        QVERIFY(b.ready);
        const QStringList items = MenuItems(*b.main);
        for (qsizetype i = 0; i < items.size(); ++i)
            if (InThisShare(i))
                QTest::addRow("%s beside the %s", qPrintable(items.at(i)), qPrintable(RunName(RunOfThisProgram())))
                    << items.at(i);
    }
    void anItemPickedDuringARunSendsNothingInIt()
    {
        QFETCH(QString, item);
        const Run run = RunOfThisProgram();
        if (run == Run::Log && item == QLatin1String("mnuMStand"))
            QSKIP("the 1 s log runs in the measurement window, of which the program has one");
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
        if (IsMonitor(run)) {
            // Beside a monitor the item acts as in an idle program, at once:
            // its lines go out between two passes, never inside one, and the
            // log writes its lines as alone.
            const QString broken = BrokenPass(run, alone.during, seen.during);
            QVERIFY2(broken.isEmpty(), qPrintable(item + ": " + broken));
            QCOMPARE(seen.record, alone.record);
            QVERIFY2(!waits, qPrintable(item + " waited for the " + RunName(run)));
            b.settledLog();
            QTest::qWait(100);
            return;
        }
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

    // Run > Stop of a test-table run pressed in a status poll's wait, then
    // a panel entry the moment the run's closing steps have begun (their
    // pause before the error read): the run holds the source until its
    // closing steps have ended, so nothing of the entry reaches the source
    // before the run has returned (an error the entry caused would be read
    // as the run's), and what the panel stores is what it sent.
    void aPanelEntryInTheRunsClosingStepsWaits()
    {
        if (RunOfThisProgram() != Run::Table)
            QSKIP("checked beside the test-table run");
        Bench b;
        QVERIFY(b.ready);
        gFrequency = 400;
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Three;
        gOutputOn = RelayState::Closed;
        const float before = gPhaseSettings[0].ACVolt;
        RecordingTableView view;
        tables::TableRun table(tables::Do160(), &view);
        b.src->setReplyDelay(120);
        b.src->clearLog();
        qsizetype atStop = -1;
        PressOnce stop(
            [&] { return gQueryBusy && b.src->log().count("trig:stat?") >= 2; },
            [&] {
                atStop = b.src->log().size();
                table.abort();
            });
        bool typed = false;
        PressOnce panel([&] { return atStop >= 0 && InClosingSteps(); },
                        [&] {
                            typed = true;
                            QApplication::setActiveWindow(b.main.get());
                            QTest::keyClick(b.main->txtAmpc, Qt::Key_A, Qt::ControlModifier);
                            QTest::keyClicks(b.main->txtAmpc, "101");
                            QTest::keyClick(b.main->txtAmpc, Qt::Key_Return);
                        });
        const tables::RunOutcome outcome = table.run(Do160ThreeSteps("2"), 1, tables::RunOptions(), tableSource());
        QThread::msleep(150);
        const QStringList during = b.src->log();
        QCOMPARE(outcome, tables::RunOutcome::Aborted);
        QVERIFY2(atStop >= 0 && typed, "the presses did not come during the run");
        const QStringList closing = during.mid(atStop);
        QVERIFY2(closing.filter("101").isEmpty(), qPrintable("received from the Stop to the run's end:\n" +
                                                            closing.join('\n')));
        QVERIFY2(closing.contains("syst:err?"), qPrintable(closing.join('\n')));
        // After the run the panel's entry went out, or it was refused and
        // the panel keeps the value it had: what is stored was sent.
        b.src->setReplyDelay(0);
        const QStringList after = b.settledLog().mid(during.size());
        if (after.filter("volt:ac 101").isEmpty())
            QCOMPARE(gPhaseSettings[0].ACVolt, before);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestBesideARun)
#include "tst_besidearun.moc"

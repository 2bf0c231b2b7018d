// Input held while an exchange with a source one hop away waits (its replies
// 100 ms late), given as the window system gives it: mouse clicks to the
// windows at the places the operator clicks, and keys. Held input is handed on when
// that exchange ends, in the order it came: a menu title and its item
// clicked during the main window's re-read of the source on its return
// (about a second of queries) open the window picked once the re-read is
// over; a click made while a sequencer run's reading waits acts before the
// run's next step is set, not when the whole run has ended.
#include "BesideARun.h"
#include "MenuPicks.h"
#include <core/InputHold.h>
#include <core/ui/EntryKeys.h>
#include <core/ui/WindowRegistry.h>
#include <mainwindow/AllWindows.h>
#include <support/PressWhen.h>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace {

constexpr int ReplyDelayMs = 100;

}  // namespace

class TestHeldInput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TORVIMO_DATA_DIR", m_dir.path().toLocal8Bit());
        KeepEnterFromDefaultButtons();
        RegisterAllWindows();
    }

    // The menu picks, each from a fresh start: a title and its item, and
    // an item a submenu down, clicked; a title and its item by their keys.
    void aMenuPickInTheReReadOpensItsWindowAfterIt_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("byKeys");
        QTest::newRow("Measurements > Standard") << "mnuMStand" << "frmMeas" << false;
        QTest::newRow("Waveforms > Harmonics") << "mnuWHarm" << "frmHarmgen" << false;
        QTest::newRow("Source > Calibration > Report") << "mnuSCalRep" << "frmRJrs" << false;
        QTest::newRow("Measurements > Standard, by keys") << "mnuMStand" << "frmMeas" << true;
        QTest::newRow("Source > Calibration > Report, by keys") << "mnuSCalRep" << "frmRJrs" << true;
    }
    void aMenuPickInTheReReadOpensItsWindowAfterIt()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        QFETCH(bool, byKeys);
        Bench b;
        QVERIFY(b.ready);
        gOptions[Option::Advanced] = true;
        QMenuBar* bar = b.main->menuBar();
        const QList<QAction*> path = PathTo(bar, b.main->menuItem(item));
        QVERIFY2(path.size() >= 2, qPrintable(item));
        QApplication::setActiveWindow(b.main.get());
        QTest::qWait(100);
        const QList<QPoint> places = PlacesOf(b.main.get(), bar, path);
        QVERIFY2(places.size() == path.size(), "the menus did not open at rest");
        QApplication::setActiveWindow(&b.elsewhere);
        QTest::qWait(100);
        b.settledLog();
        WindowCloser closer(b.main.get());
        int triggered = 0;
        QObject::connect(path.last(), &QAction::triggered, [&] { ++triggered; });
        b.src->setReplyDelay(ReplyDelayMs);
        b.src->clearLog();
        bool inReRead = false;
        PressOnce pick([&] { return WindowActivationInProgress() && gQueryBusy && b.src->log().size() >= 2; },
                       [&] {
                           if (byKeys)
                               PressKeysOf(b.main.get(), path);
                           else
                               for (const QPoint& at : places)
                                   ClickAt(b.main.get(), at);
                           inReRead = WindowActivationInProgress() && HeldInputCount() > 0 && triggered == 0;
                       });
        QApplication::setActiveWindow(b.main.get());
        QTRY_VERIFY_WITH_TIMEOUT(pick.done(), 10000);
        QVERIFY2(inReRead, "the clicks were not held in the re-read");
        QTRY_VERIFY_WITH_TIMEOUT(!WindowActivationInProgress(), 20000);
        // Picked once the re-read is over, and its window came up.
        QTRY_COMPARE_WITH_TIMEOUT(triggered, 1, 5000);
        b.src->setReplyDelay(0);
        QTRY_VERIFY2_WITH_TIMEOUT(closer.opened.contains(window),
                                  qPrintable("opened: " + closer.opened.join(", ") + "; boxes: " + ShownBoxes(*b.dlg)),
                                  20000);
        QCOMPARE(HeldInputCount(), 0);
        b.settledLog();
    }

    // A click in the wait of the sequencer's first reading (a window's
    // button; a main-window menu pick, title and item) acts once that
    // reading is over: before the run sets its next step.
    void aClickInAReadingsWaitActsBeforeTheNextStep_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("another window's button") << "";
        QTest::newRow("main window, Measurements > Standard") << "mnuMStand";
        QTest::newRow("main window, Source > Calibration > Report") << "mnuSCalRep";
    }
    void aClickInAReadingsWaitActsBeforeTheNextStep()
    {
        QFETCH(QString, item);
        Bench b;
        QVERIFY(b.ready);
        QWidget other;
        other.setWindowTitle("other");
        QPushButton button("Press", &other);
        other.resize(200, 100);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QWidget* target = &other;
        QList<QPoint> places{button.geometry().center()};
        QObject* acting = &button;
        if (!item.isEmpty()) {
            QMenuBar* bar = b.main->menuBar();
            const QList<QAction*> path = PathTo(bar, b.main->menuItem(item));
            QVERIFY2(path.size() >= 2, qPrintable(item));
            QApplication::setActiveWindow(b.main.get());
            QTest::qWait(100);
            places = PlacesOf(b.main.get(), bar, path);
            QVERIFY2(places.size() == path.size(), "the menus did not open at rest");
            target = b.main.get();
            acting = path.last();
        }
        QApplication::setActiveWindow(&other);
        QTest::qWait(100);
        WindowCloser closer(b.main.get());
        QStringList atEffect;
        bool acted = false;
        const auto effect = [&] {
            if (!acted)
                atEffect = b.src->log();
            acted = true;
        };
        if (auto* a = qobject_cast<QAction*>(acting))
            QObject::connect(a, &QAction::triggered, effect);
        else
            QObject::connect(&button, &QPushButton::clicked, effect);
        QStringList atPress;
        RunSeen seen;
        RunOn(b, Run::Sequencer, ReplyDelayMs,
              [&] {
                  atPress = b.src->log();
                  for (const QPoint& at : places)
                      ClickAt(target, at);
                  QVERIFY(!acted);
              },
              seen);
        QVERIFY2(!atPress.isEmpty(), "the run asked for no reading");
        QVERIFY2(acted, "the click did not act during the run");
        // Nothing of the next step had gone out when the click acted.
        const QString setting = seen.during.filter(QRegularExpression("^freq ")).value(0);
        QVERIFY(!setting.isEmpty());
        QVERIFY2(atEffect.count(setting) == atPress.count(setting),
                 qPrintable("sent from the click to its effect:\n" + atEffect.mid(atPress.size()).join('\n')));
        b.src->setReplyDelay(0);
        b.settledLog();
        QTest::qWait(100);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestHeldInput)
#include "tst_heldinput.moc"

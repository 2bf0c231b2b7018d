// Input made while an exchange waits, over a link one hop away (its replies
// 100 ms late), given as the window system gives it: clicks to the windows
// where the operator clicks, keys to the window that has the focus. At each
// wait of every registered window's opening (opened as its menu opens it)
// and of a run's start in each run window, a click into a box and a key:
// held input acts once the exchange is over, on the state in which it was
// made (a box that took no typing then takes none of it later), as the
// same input made after the opening does; a menu pick by its keys acts
// once; nothing made before the program's end began is handed on after it.
#include "HeldWindow.h"
#include "RunWindowSetups.h"
#include "MenuPicks.h"
#include "WayOutLines.h"
#include <support/RegisteredWindowProbe.h>
#include <core/InputHold.h>
#include <core/CommandServices.h>
#include <platform/Clock.h>
#include <core/ui/EntryKeys.h>
#include <core/ui/WindowRegistry.h>
#include <mainwindow/AllWindows.h>
#include <support/PressWhen.h>
#include <support/OpenAsTheMenuDoes.h>
#include <transients/frmSequencer.h>
#include <transients/frmTrans.h>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QPointer>

namespace {

constexpr int ReplyDelayMs = 100;

// A click at the right end of a box (its text cursor goes to the end), as
// the window system brings it to the box's window.
void clickInto(QWidget* box)
{
    ClickAt(box->window(), box->mapTo(box->window(), QPoint(box->width() - 3, box->height() / 2)));
}

void typeInto(QWidget* window, const QString& text)
{
    for (QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
}

// The first box of the window the operator can type into now (one with a
// name, where `named`).
QLineEdit* firstBox(QWidget* window, bool named = true)
{
    for (QLineEdit* e : window->findChildren<QLineEdit*>())
        if (e->window() == window && e->isVisible() && e->isEnabled() && !e->isReadOnly() &&
            (!named || !e->objectName().isEmpty()) && e->width() > 8)
            return e;
    return nullptr;
}

QWidget* shownWindowNamed(const QString& name, const QSet<QWidget*>& before)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !before.contains(w) && (w->objectName() == name || name.isEmpty()))
            return w;
    return nullptr;
}

// The menu item of a registered window.
QString menuItemOf(const QString& window)
{
    for (const WindowSlot& s : WindowSlots())
        if (window == QLatin1String(s.window))
            return QString::fromLatin1(s.menuItem);
    return {};
}

// What an opening left: each press (the box, "main" for the main
// window's, else the opened window's), how many were held, and the texts
// of the boxes pressed in.
struct OpeningPresses {
    bool opened = false;
    bool openingEnded = true;  // false: the opening outlasted the minute given it
    QString boxes;  // what came up meanwhile, when nothing did
    QList<QPair<bool, QString>> presses;
    int held = 0;
    QStringList texts;
};

// Opens `window` from its menu item. With `atWaits` (the replies 100 ms
// late), at each wait of its opening clicks into the first box of the
// window the operator is in (the opened window once it shows, the main
// window before) and types "1"; else, once the opening is over, makes
// the same presses `again`.
OpeningPresses openWithPresses(const QString& window, bool atWaits, const QList<QPair<bool, QString>>& again = {})
{
    OpeningPresses out;
    const QSet<QWidget*> before = ShownWindows();
    {
        Bench b;
        if (!b.ready)
            return out;
        gOptions[Option::Advanced] = true;
        b.dlg->answers = {true, true, true, true};
        QApplication::setActiveWindow(b.main.get());
        QTest::qWait(100);
        b.settledLog();
        const QSet<QWidget*> beside = ShownWindows();
        QAction* item = b.main->menuItem(menuItemOf(window));
        if (!item)
            return out;
        b.src->setReplyDelay(atWaits ? ReplyDelayMs : 0);
        QPointer<QWidget> w;
        QHash<bool, QPointer<QLineEdit>> boxes;
        qsizetype lastLine = -1;
        QTimer look;
        look.setInterval(0);
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (!atWaits || !WindowOpeningInProgress() || !(gQueryBusy || ExchangeWaiting()))
                return;
            if (!w)
                w = shownWindowNamed(window, beside);
            if (!w)
                w = shownWindowNamed({}, beside);
            QWidget* in = w ? w.data() : b.main.get();
            if (QApplication::activeModalWidget() && QApplication::activeModalWidget() != in)
                return;
            // Once a wait: the line the opening waits on is the last one sent.
            const qsizetype lines = b.src->log().size();
            if (lines == lastLine)
                return;
            const bool inMain = in == b.main.get();
            if (!boxes.value(inMain))
                boxes[inMain] = firstBox(in);
            QLineEdit* box = boxes.value(inMain);
            if (!box || !box->isVisible())
                return;
            lastLine = lines;
            const int heldBefore = HeldInputCount();
            clickInto(box);
            typeInto(in, "1");
            out.presses << qMakePair(inMain, box->objectName());
            if (HeldInputCount() >= heldBefore + 2)
                ++out.held;
        });
        look.start();
        item->trigger();
        out.openingEnded = QTest::qWaitFor([] { return !WindowOpeningInProgress(); }, 60000);
        look.stop();
        b.src->setReplyDelay(0);
        b.settledLog();
        QTest::qWait(200);
        if (!w)
            w = shownWindowNamed(window, beside);
        if (!w)
            w = shownWindowNamed({}, beside);
        out.opened = w != nullptr;
        out.boxes = ShownBoxes(*b.dlg);
        QWidget* main = b.main.get();
        if (w && !atWaits) {
            for (const auto& [inMain, name] : again) {
                QWidget* in = inMain ? main : w.data();
                if (auto* box = in->findChild<QLineEdit*>(name)) {
                    clickInto(box);
                    typeInto(in, "1");
                }
            }
            QTest::qWait(100);
        }
        const QList<QPair<bool, QString>>& pressed = atWaits ? out.presses : again;
        QSet<QString> seen;
        for (const auto& [inMain, name] : pressed) {
            QWidget* in = inMain ? main : w.data();
            const QString key = (inMain ? "main " : "window ") + name;
            if (!in || seen.contains(key))
                continue;
            seen.insert(key);
            auto* box = in->findChild<QLineEdit*>(name);
            out.texts << key + ": " + (box ? box->text() : QStringLiteral("(gone)"));
        }
        // Left as the operator leaves it: its close.
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible() && !beside.contains(t))
                t->close();
        QTest::qWait(100);
    }
    TakeAwayWindowsLeft(before);
    return out;
}

// A run window on the bench, its Start, and the box typed into during its
// start.
struct RunStart {
    std::function<QWidget*(Bench&)> make;
    std::function<void(QWidget*)> start;
    QString box;
    QString underWay;  // a line the run sends once it has begun
};

RunStart runStart(const QString& kind)
{
    RunStart r;
    if (kind == "list") {
        r.make = [](Bench&) { return ListWindow(QStringLiteral("0.5"), QStringLiteral("0.25")); };
        r.start = [](QWidget* w) { static_cast<frmTrnstList*>(w)->cmdStart_Click(); };
        r.box = QStringLiteral("txtRepeat");
        r.underWay = QStringLiteral("trig:stat?");
    } else if (kind == "table") {
        r.make = [](Bench& b) { return TestTableWindow(b, QStringLiteral("1")); };
        r.start = [](QWidget* w) { static_cast<frmTestTables*>(w)->cmdStart_Click(); };
        r.box = QStringLiteral("txtTestedBy");
        r.underWay = QStringLiteral("trig:stat?");
    } else if (kind == "switching") {
        r.make = [](Bench&) { return SwitchingWindow(); };
        r.start = [](QWidget* w) { static_cast<frmABD0100Dips*>(w)->cmdStart_Click(); };
        r.box = QStringLiteral("txtVNom");
        r.underWay = QStringLiteral("trig:stat?");
    } else if (kind == "sequencer") {
        r.make = [](Bench&) {
            gOutputMode = OutputMode::Ac;
            gThreePhase = PhaseMode::Single;
            gFrequency = 60;
            gCurrentMax = 20;
            auto* w = OpenAsTheMenuDoes<frmSequencer>("frmSequencer");
            if (!w)
                return w;
            for (int n = 1; n <= 3; ++n) {
                const QStringList cells{"60", QString::number(120 + n), "5", "0.5"};
                for (int c = 0; c < cells.size(); ++c)
                    w->grdSequence->item(sequence::StepRow(n) - 1, c + 1)->setText(cells.at(c));
            }
            w->chkTestOption[0]->setChecked(false);
            return w;
        };
        r.start = [](QWidget* w) { static_cast<frmSequencer*>(w)->mnuTRun_Click(); };
        r.underWay = QStringLiteral("meas:volt:ac?");
    } else if (kind == "modulation") {
        r.make = [](Bench&) { return ModulationWindow(QStringLiteral("2")); };
        r.start = [](QWidget* w) { static_cast<frmModulation*>(w)->cmdStart_Click(); };
        r.underWay = QStringLiteral(":init");
    } else if (kind == "program") {
        r.make = [](Bench&) { return TransientProgramWindow(QStringLiteral("1")); };
        r.start = [](QWidget* w) { static_cast<frmTrans*>(w)->cmdStart_Click(); };
        r.underWay = QStringLiteral("trig:stat?");
    }
    return r;
}

// The File menu's Open of a window, when it has one.
QAction* fileOpenOf(QWidget* w)
{
    for (QAction* a : w->findChildren<QAction*>())
        if (a->objectName() == QLatin1String("mnuFOpen"))
            return a;
    return nullptr;
}

}  // namespace

class TestInputAtWaits : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TORVIMO_DATA_DIR", m_dir.path().toLocal8Bit());
        KeepEnterFromDefaultButtons();
        RegisterAllWindows();
    }

    // Every registered window opened from its menu over the late link: at
    // each wait of its opening once it shows, a click into its first box
    // and "1" typed. Once the opening is over the box holds what the same
    // clicks and keys give the window opened alone: each acted once, in
    // the box it was made in.
    void inputAtEachWaitOfAnOpening_data()
    {
        QTest::addColumn<QString>("window");
        const QByteArray only = qgetenv("TORVIMO_INPUT_WINDOW");
        // The part of the registry's windows (every other one: "1/2"), or
        // none.
        if (qgetenv("TORVIMO_INPUT_PART") == "none") {
            QTest::newRow("in entries of their own") << QString();
            return;
        }
        const QList<QByteArray> part = qgetenv("TORVIMO_INPUT_PART").split('/');
        const QStringList windows = RegisteredWindows();
        for (int i = 0; i < windows.size(); ++i) {
            if (!only.isEmpty() && windows.at(i) != QString::fromLatin1(only))
                continue;
            if (part.size() == 2 && part.at(1).toInt() > 1 && i % part.at(1).toInt() != part.at(0).toInt() - 1)
                continue;
            QTest::newRow(qPrintable(windows.at(i))) << windows.at(i);
        }
    }
    void inputAtEachWaitOfAnOpening()
    {
        QFETCH(QString, window);
        if (window.isEmpty())
            QSKIP("the openings run in entries of their own");
        const OpeningPresses held = openWithPresses(window, true);
        QVERIFY2(held.openingEnded, "the opening over the late link did not end within a minute");
        if (!held.opened)
            QSKIP(qPrintable("the window does not open on this bench: " + held.boxes));
        QCOMPARE(HeldInputCount(), 0);
        // A window whose opening talks to nobody has no wait to press in.
        if (held.presses.isEmpty())
            QSKIP("the opening has no wait");
        QVERIFY2(held.held > 0, "no press was held");
        const OpeningPresses alone = openWithPresses(window, false, held.presses);
        QVERIFY2(alone.openingEnded, "the opening alone did not end within a minute");
        QVERIFY(alone.opened);
        QCOMPARE(held.texts, alone.texts);
    }

    // A run started in its window over the late link: at each wait of its
    // start, up to its first poll, a click into one of its boxes and "1"
    // typed; at the first, its File > Open picked by its keys. The pick acts
    // once, outside any exchange; the box takes a key only where it took
    // typing when the key was made.
    void inputAtEachWaitOfARunsStart_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* k : {"list", "table", "switching", "sequencer", "modulation", "program"})
            QTest::newRow(k) << QString::fromLatin1(k);
    }
    void inputAtEachWaitOfARunsStart()
    {
        QFETCH(QString, kind);
        const RunStart rs = runStart(kind);
        Bench b;
        QVERIFY(b.ready);
        b.src->setReplyDelay(20);
        const HeldWindow w(rs.make(b));
        QVERIFY(w);
        RunWindows() = {w.get()};
        QApplication::setActiveWindow(w.get());
        QTest::qWait(200);
        QPointer<QLineEdit> box = rs.box.isEmpty() ? firstBox(w.get(), false) : w->findChild<QLineEdit*>(rs.box);
        QVERIFY(box);
        QAction* open = fileOpenOf(w.get());
        QList<QAction*> openPath = open ? PathTo(w->findChild<QMenuBar*>(), open) : QList<QAction*>();
        int picked = 0;
        bool pickedInAnExchange = false;
        if (open)
            QObject::connect(open, &QAction::triggered, [&] {
                ++picked;
                pickedInAnExchange = pickedInAnExchange || ExchangeWaiting();
            });
        const qsizetype start = b.settledLog().size();
        QString expected;
        int presses = 0;
        qsizetype lastLine = -1;
        bool menuKeys = false;
        bool menuOn = false;
        QTimer look;
        look.setInterval(0);
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (!AnyRunInProgress() || !gQueryBusy || QApplication::activeModalWidget())
                return;
            const QStringList log = b.src->log().mid(start);
            if (log.size() == lastLine || (presses > 0 && log.mid(0, log.size() - 1).contains(rs.underWay)))
                return;
            lastLine = log.size();
            const bool tookTyping = !box->isReadOnly();
            if (presses == 0)
                expected = box->text();
            clickInto(box);
            typeInto(w.get(), "1");
            if (tookTyping)
                expected += "1";
            ++presses;
            if (!menuKeys && openPath.size() == 2) {
                menuKeys = true;
                // A menu the run has turned off takes no pick.
                menuOn = openPath.first()->isEnabled() && openPath.last()->isEnabled();
                PressKeysOf(w.get(), openPath);

            }
        });
        look.start();
        b.src->setReplyDelay(ReplyDelayMs);
        rs.start(w.get());
        look.stop();
        b.src->setReplyDelay(0);
        b.settledLog();
        QTRY_COMPARE_WITH_TIMEOUT(HeldInputCount(), 0, 5000);
        QTest::qWait(100);
        QVERIFY2(presses > 0, "no wait in the run's start");
        QCOMPARE(box->text(), expected);
        if (menuKeys) {
            QCOMPARE(picked, menuOn ? 1 : 0);
            QVERIFY2(!pickedInAnExchange, "the pick acted inside an exchange");
        }
        // A way out the operator took after it: any box the pick opened.
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        RunWindows().clear();
    }

    // Keys typed into the running switching window's nominal voltage (a box
    // that takes no typing during the run) in a poll's wait, Run > Stop
    // clicked in the same wait: the run stops, and once it has ended and the
    // box takes typing again it holds what it held.
    void keysIntoABoxThatTookNoneStayOutOfIt_data()
    {
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("Abort") << false;
    }
    void keysIntoABoxThatTookNoneStayOutOfIt()
    {
        QFETCH(bool, byMenu);
        Bench b;
        QVERIFY(b.ready);
        b.src->setReplyDelay(20);
        const HeldWindow held(SwitchingWindow());
        auto* w = static_cast<frmABD0100Dips*>(held.get());
        QVERIFY(w);
        RunWindows() = {w};
        QApplication::setActiveWindow(w);
        QTest::qWait(200);
        QAction* stop = nullptr;
        for (QAction* a : w->menuBar()->findChildren<QAction*>() + w->findChildren<QAction*>())
            if (a->text() == "St&op" && IsRunStop(a))
                stop = a;
        QVERIFY(stop);
        QLineEdit* vnom = w->findChild<QLineEdit*>("txtVNom");
        QPushButton* abort = w->findChild<QPushButton*>("cmdAbort");
        QVERIFY(abort);
        QVERIFY(vnom);
        const QList<QAction*> stopPath = PathTo(w->menuBar(), stop);
        QCOMPARE(stopPath.size(), 2);
        const QList<QPoint> stopAt = PlacesOf(w, w->menuBar(), stopPath);
        QCOMPARE(stopAt.size(), 2);
        const QString before = vnom->text();
        const qsizetype start = b.settledLog().size();
        bool readOnlyAtPress = false;
        OnceWhen press(
            [&] { return AnyRunInProgress() && gQueryBusy && b.src->log().mid(start).contains("trig:stat?"); },
            [&] {
                readOnlyAtPress = vnom->isReadOnly();
                clickInto(vnom);
                typeInto(w, "099");
                if (byMenu)
                    for (const QPoint& at : stopAt)
                        ClickAt(w, at);
                else
                    clickInto(abort);
            });
        b.src->setReplyDelay(ReplyDelayMs);
        w->cmdStart_Click();
        b.src->setReplyDelay(0);
        b.settledLog();
        QTRY_COMPARE_WITH_TIMEOUT(HeldInputCount(), 0, 5000);
        QTest::qWait(100);
        QVERIFY(press.done());
        QVERIFY(readOnlyAtPress);
        QVERIFY2(!vnom->isReadOnly(), "the run did not end");
        QVERIFY2(b.src->log().mid(start).count(":init") == 1, "the run was not stopped");
        QCOMPARE(vnom->text(), before);
        RunWindows().clear();
    }

    // In one wait of the switching run's status poll (replies 100 ms late)
    // the operator clicks into the Unom box, read-only while the run goes
    // on, types into it, and picks Run > Stop with the mouse, before or after the keys:
    // the item clicked on its menu (as the window system gives a click on
    // an open menu, to the menu's own window) stops the run at once; the
    // keys are handed on once the run has ended and the box takes typing
    // again, and are dropped there. Clicked where the menu shows over the
    // window, the item is held with the keys and handed on in turn. The
    // box keeps the value the run ran with, and the run is stopped.
    void keysHeldWithTheStopStayOutOfTheBox_data()
    {
        QTest::addColumn<bool>("stopFirst");
        QTest::addColumn<bool>("onTheMenu");
        QTest::newRow("keys, then Stop on its menu") << false << true;
        QTest::newRow("Stop on its menu, then keys") << true << true;
        QTest::newRow("keys, then Stop over the window") << false << false;
        QTest::newRow("Stop over the window, then keys") << true << false;
    }
    void keysHeldWithTheStopStayOutOfTheBox()
    {
        QFETCH(bool, stopFirst);
        QFETCH(bool, onTheMenu);
        Bench b;
        QVERIFY(b.ready);
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Three;
        gOutputOn = RelayState::Closed;
        gFrequency = 400;
        QPointer<frmABD0100Dips> w = OpenAsTheMenuDoes<frmABD0100Dips>("frmABD0100Dips");
        QVERIFY(w);
        RunWindows() = {w.data()};
        QApplication::setActiveWindow(w);
        QTest::qWait(200);
        QAction* stop = w->findChild<QAction*>("mnuRAbort");
        QLineEdit* vnom = w->findChild<QLineEdit*>("txtVNom");
        QPushButton* start = w->findChild<QPushButton*>("cmdStart");
        QVERIFY(stop && IsRunStop(stop));
        QVERIFY(vnom && start);
        const QList<QAction*> stopPath = PathTo(w->menuBar(), stop);
        QCOMPARE(stopPath.size(), 2);
        const QList<QPoint> stopAt = PlacesOf(w, w->menuBar(), stopPath);
        QCOMPARE(stopAt.size(), 2);
        const QString before = vnom->text();
        const qsizetype first = b.settledLog().size();
        bool readOnlyAtPress = false;
        const auto pickStop = [&] {
            ClickAt(w, stopAt.first());
            QMenu* menu = stopPath.first()->menu();
            if (onTheMenu && menu->isVisible())
                QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(stop).center());
            else
                ClickAt(w, stopAt.last());
        };
        OnceWhen press(
            [&] { return AnyRunInProgress() && gQueryBusy && b.src->log().mid(first).contains("trig:stat?"); },
            [&] {
                readOnlyAtPress = vnom->isReadOnly();
                if (stopFirst)
                    pickStop();
                clickInto(vnom);
                typeInto(w, "099");
                if (!stopFirst)
                    pickStop();
            });
        b.src->setReplyDelay(ReplyDelayMs);
        QTest::mouseClick(start, Qt::LeftButton);
        b.src->setReplyDelay(0);
        b.settledLog();
        QTRY_COMPARE_WITH_TIMEOUT(HeldInputCount(), 0, 5000);
        QTest::qWait(100);
        QVERIFY(press.done());
        QVERIFY(readOnlyAtPress);
        QVERIFY2(w && !vnom->isReadOnly(), "the run did not end");
        QVERIFY2(b.src->log().mid(first).count(":init") == 1, "the run was not stopped");
        QCOMPARE(vnom->text(), before);
        RunWindows().clear();
        QVERIFY(CloseWindowsTheRegistryOpened());
    }

    // The measurement window's Meas. clicked while the main window reads
    // the source back on its return (replies 300 ms late), the desktop's
    // signal asking the program's close in the same wait: once the
    // shut-down has begun nothing of the click goes out.
    void aClickHeldThroughTheReReadActsNotAfterTheEndBegan()
    {
        auto b = std::make_unique<Bench>();
        QVERIFY(b->ready);
        const QSet<QWidget*> before = ShownWindows();
        OpenRegisteredWindow("frmMeas");
        QTest::qWait(200);
        auto* meas = qobject_cast<frmMeas*>(shownWindowNamed("frmMeas", before));
        QVERIFY(meas);
        QApplication::setActiveWindow(&b->elsewhere);
        QTest::qWait(100);
        b->settledLog();
        b->src->clearLog();
        b->src->setReplyDelay(300);
        qsizetype atPress = -1;
        PressOnce press([&] { return WindowActivationInProgress() && gQueryBusy && b->src->log().size() >= 2; },
                        [&] {
                            ClickAt(meas, meas->cmdMeas->mapTo(meas, meas->cmdMeas->rect().center()));
                            atPress = b->src->log().size();
                            b->main->close();
                        });
        QApplication::setActiveWindow(b->main.get());
        QTRY_VERIFY_WITH_TIMEOUT(press.done(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!WindowActivationInProgress(), 20000);
        QTest::qWait(500);
        b->src->setReplyDelay(0);
        const QStringList after = b->settledLog().mid(atPress);
        QVERIFY2(after.filter(QRegularExpression("^meas")).isEmpty(), qPrintable(after.join('\n')));
        QCOMPARE(HeldInputCount(), 0);
        TakeAwayWindowsLeft(before);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestInputAtWaits)
#include "tst_inputatwaits.moc"

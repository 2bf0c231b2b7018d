// Every window the registry opens stands behind the door as it opens: while
// a run of another origin holds the source, a click on a button, a check or
// a choice, Return in a box, a key that turns a list or a number, and a
// menu pick made in it are refused before any of its handlers runs, and the
// window says why. Nothing reaches the source, and the window's widgets,
// every other window's and the stored source state stay as they were but
// for that word. A window nobody thought of (registered with no word about
// the door) is behind it as well.
//
// The presses are real input (mouse clicks and keys to the widgets, a menu
// entry clicked where its menu shows it), made while the run's hold is
// taken; the source is the emulated one on LAN.
#include "BesideARun.h"
#include <core/CommandServices.h>
#include <core/SourceOwner.h>
#include <core/ui/EntryKeys.h>
#include <core/ui/SourceDoor.h>
#include <core/ui/WindowRegistry.h>
#include <mainwindow/AllWindows.h>
#include <support/ProgramSnapshot.h>
#include <support/RegisteredWindowProbe.h>
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QTabBar>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

bool isDoorWord(const QString& state) { return state.contains(QLatin1String(" holds the AC source")); }

// Whether `window` shows the door's word.
bool saysWhy(QWidget* window)
{
    if (isDoorWord(window->windowTitle()))
        return true;
    for (QStatusBar* bar : window->findChildren<QStatusBar*>())
        if (isDoorWord(bar->currentMessage()))
            return true;
    for (QLabel* l : window->findChildren<QLabel*>())
        if (isDoorWord(l->text()))
            return true;
    return false;
}

bool shownAndOn(QWidget* w, QWidget* window) { return w->window() == window && w->isVisible() && w->isEnabled(); }

// Whether `w` or what it sits in was declared to act beside a run.
bool declaredAround(QObject* o)
{
    for (; o; o = o->parent())
        if (ui::DeclaredToActBesideARun(o))
            return true;
    return false;
}

// A button that only scrolls tabs, selects a grid's cells, shows the rest
// of a tool bar, or takes the closing path (a dialog's Cancel).
bool scrollsOrCloses(QAbstractButton* b)
{
    if (qobject_cast<QTabBar*>(b->parentWidget()) || b->inherits("QTableCornerButton") ||
        b->inherits("QToolBarExtension"))
        return true;
    auto* box = qobject_cast<QDialogButtonBox*>(b->parentWidget());
    return box && box->buttonRole(b) == QDialogButtonBox::RejectRole;
}

// A grid or page scrolled to show the control the press gave the focus to,
// or its scroll range laid out anew as the focus moved (scrolling acts
// beside a run).
bool scrolled(const SnapshotChange& c)
{
    static const QRegularExpression value(QStringLiteral(" (value|range)=-?\\d+(\\.\\.-?\\d+)?"));
    return c.place.contains(QLatin1String("QScrollBar")) &&
           QString(c.before).remove(value) == QString(c.after).remove(value);
}

struct Press {
    QString name;
    std::function<void()> act;
};

// The presses of the page shown now: every button, check and option (a
// click), every box (Return), every list and number (a click and the Down
// key) that is shown and enabled and not declared to act beside a run.
QList<Press> PressesShown(QWidget* window)
{
    QList<Press> out;
    auto name = [](QObject* o, const QString& text) {
        return o->objectName().isEmpty() ? QString(o->metaObject()->className()) + " " + text : o->objectName();
    };
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!shownAndOn(b, window) || declaredAround(b) || scrollsOrCloses(b))
            continue;
        out.append({name(b, b->text()), [b = QPointer<QAbstractButton>(b)] {
                        if (b && b->isVisible())
                            QTest::mouseClick(b, Qt::LeftButton);
                    }});
    }
    for (QLineEdit* e : window->findChildren<QLineEdit*>()) {
        if (!shownAndOn(e, window) || e->isReadOnly() || declaredAround(e) ||
            qobject_cast<QAbstractSpinBox*>(e->parentWidget()) || qobject_cast<QComboBox*>(e->parentWidget()))
            continue;
        out.append({name(e, "Return"), [e = QPointer<QLineEdit>(e)] {
                        if (e && e->isVisible())
                            QTest::keyClick(e, Qt::Key_Return);
                    }});
    }
    for (QComboBox* c : window->findChildren<QComboBox*>()) {
        if (!shownAndOn(c, window) || declaredAround(c))
            continue;
        out.append({name(c, "click, Down"), [c = QPointer<QComboBox>(c)] {
                        if (!c || !c->isVisible())
                            return;
                        QTest::mouseClick(c, Qt::LeftButton);
                        QTest::keyClick(c, Qt::Key_Down);
                        c->hidePopup();
                    }});
    }
    for (QAbstractSpinBox* s : window->findChildren<QAbstractSpinBox*>()) {
        if (!shownAndOn(s, window) || declaredAround(s))
            continue;
        out.append({name(s, "Up"), [s = QPointer<QAbstractSpinBox>(s)] {
                        if (s && s->isVisible())
                            QTest::keyClick(s, Qt::Key_Up);
                    }});
    }
    return out;
}

// Every entry of the window's menus that does something, clicked where its
// menu shows it.
QList<Press> MenuPicks(QWidget* window)
{
    QList<Press> out;
    for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
        for (QAction* a : bar->actions()) {
            if (a->menu() || a->isSeparator() || !a->isEnabled() || !a->isVisible() || declaredAround(a))
                continue;
            out.append({"menu bar " + QString(a->text()).remove('&'), [bar = QPointer<QMenuBar>(bar), a] {
                            if (bar && bar->isVisible())
                                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(a).center());
                        }});
        }
    }
    for (QMenu* menu : window->findChildren<QMenu*>()) {
        // Only a menu the operator can reach: a title of the bar or an
        // entry of another menu (the bar's own list of the titles it has no
        // room for fills itself as it opens, from the titles above).
        bool reached = false;
        for (QObject* o : menu->menuAction()->associatedObjects())
            reached = reached || qobject_cast<QMenu*>(o) || qobject_cast<QMenuBar*>(o);
        if (!reached)
            continue;
        for (QAction* a : menu->actions()) {
            if (a->menu() || a->isSeparator() || !a->isEnabled() || !a->isVisible() || a->text().isEmpty() ||
                declaredAround(a))
                continue;
            out.append({"menu " + QString(a->text()).remove('&'),
                        [window, menu = QPointer<QMenu>(menu), a = QPointer<QAction>(a)] {
                            if (!menu || !a)
                                return;
                            menu->popup(window->mapToGlobal(QPoint(10, 10)));
                            if (!QTest::qWaitForWindowExposed(menu))
                                return;
                            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                            menu->hide();
                        }});
        }
    }
    return out;
}

}  // namespace

class TestBehindTheDoor : public QObject {
    Q_OBJECT

    // Makes each press beside the run's hold, checking the program's state
    // before and after it; what the source received meanwhile.
    void pressBesideTheRun(Bench& b, QWidget* w, const QList<Press>& presses, QStringList& faults)
    {
        for (const Press& p : presses) {
            if (!w->isVisible())
                return;
            const QSet<QWidget*> shownBefore = ShownWindows();
            const ProgramSnapshot before = TakeProgramSnapshot();
            p.act();
            QCoreApplication::processEvents();
            const ProgramSnapshot after = TakeProgramSnapshot();
            for (const SnapshotChange& c : SnapshotChanges(before, after))
                if (!(c.window == w && (isDoorWord(c.after) || scrolled(c))))
                    faults << p.name + ": " + c.text();
            if (!saysWhy(w))
                faults << p.name + ": the window does not say why nothing was done";
            for (QWidget* up : ShownWindows() - shownBefore) {
                faults << p.name + ": opened " + up->objectName() + " " + up->windowTitle();
                up->close();
            }
        }
        b.settledLog();
    }

private slots:
    void initTestCase()
    {
        qputenv("TORVIMO_DATA_DIR", m_dir.path().toLocal8Bit());
        KeepEnterFromDefaultButtons();
        RegisterAllWindows();
    }

    // Every registered window, opened as its menu item opens it, then every
    // control on each of its pages and every entry of its menus pressed
    // while a run of another origin holds the source.
    void everyControlOfEveryWindowIsRefused_data() { AddRegisteredWindowRows(); }
    void everyControlOfEveryWindowIsRefused()
    {
        QFETCH(QString, window);
        Bench b;
        QVERIFY(b.ready);
        SetOutputForEveryWindow();
        QStringList faults, pressed;
        QStringList sent;
        bool behind = false;
        const bool opened = ActOnOpenedWindow(this, window, [&](QWidget* w) {
            behind = ui::BehindTheDoor(w);
            // What the window set up as it opened has gone out.
            QTest::qWait(200);
            b.settledLog();
            b.src->clearLog();
            {
                const SourceHold run(QStringLiteral("test-table run"));
                // Each page of the window's tabs in turn (a tab acts beside a
                // run; it is turned outside the presses' snapshots).
                QList<QTabWidget*> tabs = w->findChildren<QTabWidget*>();
                QList<std::pair<QTabWidget*, int>> pages{{nullptr, 0}};
                for (QTabWidget* t : tabs)
                    for (int i = 0; i < t->count(); ++i)
                        pages.append({t, i});
                for (const auto& [t, i] : pages) {
                    if (t) {
                        t->setCurrentIndex(i);
                        // The page is laid out before the presses.
                        QTest::qWait(30);
                    }
                    QList<Press> presses = PressesShown(w);
                    if (!t)
                        presses += MenuPicks(w);
                    for (const Press& p : presses)
                        pressed << p.name;
                    pressBesideTheRun(b, w, presses, faults);
                }
                sent = b.settledLog();
            }
        });
        QVERIFY2(opened, "the window did not open");
        QVERIFY2(behind, "the window is not behind the door");
        QVERIFY2(!pressed.isEmpty(), "nothing to press");
        QVERIFY2(sent.isEmpty(), qPrintable("the source received: " + sent.join(" | ")));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // A window registered with no word about the door: its button, its
    // box's Return and its menu's entry would each send a line and say so;
    // beside a run each is refused before its handler runs, and the window
    // says why. Alone they act, as the operator meant.
    void aWindowNobodyThoughtOfIsBehindTheDoor_data()
    {
        QTest::addColumn<bool>("beside");
        QTest::newRow("beside a run") << true;
        QTest::newRow("alone") << false;
    }
    void aWindowNobodyThoughtOfIsBehindTheDoor()
    {
        QFETCH(bool, beside);
        Bench b;
        QVERIFY(b.ready);
        QPointer<QMainWindow> made;
        QLabel* said = nullptr;
        QPushButton* button = nullptr;
        QLineEdit* box = nullptr;
        QLineEdit* typed = nullptr;
        QMenu* menu = nullptr;
        QAction* entry = nullptr;
        RegisterWindowOpener(QStringLiteral("frmNewWindow"), [&] {
            auto* w = new QMainWindow;
            w->setObjectName(QStringLiteral("frmNewWindow"));
            w->setAttribute(Qt::WA_DeleteOnClose);
            auto* central = new QWidget(w);
            auto* column = new QVBoxLayout(central);
            said = new QLabel(QStringLiteral("nothing sent"), central);
            button = new QPushButton(QStringLiteral("Send"), central);
            box = new QLineEdit(QStringLiteral("50"), central);
            typed = new QLineEdit(central);
            column->addWidget(said);
            column->addWidget(typed);
            column->addWidget(button);
            column->addWidget(box);
            w->setCentralWidget(central);
            w->statusBar();
            menu = w->menuBar()->addMenu(QStringLiteral("&Source"));
            entry = menu->addAction(QStringLiteral("&Send"));
            auto send = [w, &said](const QString& how) {
                SendCommand(0, QStringLiteral("volt ") + how);
                said->setText(QStringLiteral("sent by ") + how);
                w->setWindowTitle(QStringLiteral("sent"));
            };
            QObject::connect(button, &QPushButton::clicked, w, [send] { send(QStringLiteral("10")); });
            QObject::connect(box, &QLineEdit::returnPressed, w, [send] { send(QStringLiteral("20")); });
            QObject::connect(entry, &QAction::triggered, w, [send] { send(QStringLiteral("30")); });
            // A box that takes what was typed as it is left, as the
            // program's entries do.
            OnEntryFinished(typed, w, [send, &typed] { send(typed->text()); });
            w->show();
            made = w;
        });
        QVERIFY(OpenRegisteredWindow(QStringLiteral("frmNewWindow")));
        QVERIFY(made);
        QVERIFY(QTest::qWaitForWindowExposed(made));
        made->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(made));
        b.settledLog();
        b.src->clearLog();
        QStringList faults;
        const QList<Press> presses = {
            {"button", [&] { QTest::mouseClick(button, Qt::LeftButton); }},
            {"Return", [&] { QTest::keyClick(box, Qt::Key_Return); }},
            {"menu entry",
             [&] {
                 menu->popup(made->mapToGlobal(QPoint(10, 10)));
                 QVERIFY(QTest::qWaitForWindowExposed(menu));
                 QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
                 menu->hide();
             }},
        };
        // Typing in the box acts beside a run (its text is the operator's);
        // leaving it with Tab would take it.
        auto typeAndLeave = [&] {
            typed->setFocus();
            QTest::keyClicks(typed, "60");
            QTest::keyClick(typed, Qt::Key_Tab);
            QCoreApplication::processEvents();
        };
        if (beside) {
            const SourceHold run(QStringLiteral("test-table run"));
            pressBesideTheRun(b, made, presses, faults);
            typeAndLeave();
            QVERIFY(!typed->hasFocus());
            QCOMPARE(typed->text(), QString("60"));
            QCOMPARE(said->text(), QString("nothing sent"));
        } else {
            for (const Press& p : presses)
                p.act();
            typeAndLeave();
            QCOMPARE(said->text(), QString("sent by 60"));
        }
        const QStringList sent = b.settledLog();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        if (beside) {
            QVERIFY2(sent.isEmpty(), qPrintable(sent.join(" | ")));
            // Once the run has ended the word goes, and the button acts.
            QVERIFY(!saysWhy(made));
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(said->text(), QString("sent by 10"));
        } else {
            QCOMPARE(sent, (QStringList{"volt 10", "volt 20", "volt 30", "volt 60"}));
        }
        made->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestBehindTheDoor)
#include "tst_behindthedoor.moc"

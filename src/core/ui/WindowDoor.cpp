#include "SourceDoor.h"
#include <core/InputHold.h>
#include <core/SourceOwner.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QTabBar>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QShortcutEvent>
#include <QTextEdit>
#include <QToolButton>
#include <initializer_list>
#include <optional>

// The door every window the registry opens stands behind (see SourceDoor.h):
// one filter for the whole program, which looks at each press, key, menu
// pick and shortcut made in such a window while a run of another origin
// holds the source, and lets through only what acts beside a run.
namespace ui {
namespace {

const char* const BehindProperty = "torvimoBehindTheDoor";
const char* const ActsProperty = "torvimoActsBesideARun";

bool declared(const QObject* o)
{
    if (!o)
        return false;
    if (o->property(ActsProperty).toBool() || IsRunStop(o))
        return true;
    // A tool-bar button is its action.
    if (auto* tool = qobject_cast<const QToolButton*>(o))
        return declared(tool->defaultAction());
    return false;
}

bool isPopup(const QWidget* w)
{
    return w->windowType() == Qt::Popup || qobject_cast<const QMenu*>(w) != nullptr;
}

// The window behind the door that `w` belongs to (a menu or a list that
// pops up from it included); nullptr for any other window, a dialog of its
// own among them.
QWidget* doorWindowOf(QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (w->property(BehindProperty).toBool())
            return w;
        if (w->isWindow() && !isPopup(w))
            return nullptr;
    }
    return nullptr;
}

QWidget* doorWindowOf(QAction* a)
{
    if (auto* w = qobject_cast<QWidget*>(a->parent()))
        return doorWindowOf(w);
    for (QObject* o : a->associatedObjects())
        if (auto* w = qobject_cast<QWidget*>(o))
            if (QWidget* door = doorWindowOf(w))
                return door;
    return nullptr;
}

// A control whose input acts on its own: a button or box (a check, a
// choice, a number, a slider, a group's check) whose handler may talk to
// the source or change what a run or a record holds. A scroll bar only
// scrolls.
bool isControl(const QWidget* w)
{
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
        // The arrows of a row of tabs scroll it, a grid's corner selects its
        // cells, a tool bar's extension shows the rest of it; a dialog's
        // Cancel takes its closing path, as Escape does.
        const QWidget* parent = w->parentWidget();
        if (qobject_cast<const QTabBar*>(parent) || w->inherits("QTableCornerButton") ||
            w->inherits("QToolBarExtension"))
            return false;
        if (auto* box = qobject_cast<const QDialogButtonBox*>(parent))
            return box->buttonRole(const_cast<QAbstractButton*>(button)) != QDialogButtonBox::RejectRole;
        return true;
    }
    if (qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
        return true;
    if (qobject_cast<const QAbstractSlider*>(w))
        return !qobject_cast<const QScrollBar*>(w);
    if (auto* group = qobject_cast<const QGroupBox*>(w))
        return group->isCheckable();
    return false;
}

enum class Verdict { Acts, Refused };

// The control `w` is part of (itself, or the box, list or group around
// it), up to its window: declared to act, or a control that is not.
std::optional<Verdict> controlVerdict(QWidget* w, const QWidget* window)
{
    for (; w; w = w->parentWidget()) {
        if (declared(w))
            return Verdict::Acts;
        if (w == window)
            return std::nullopt;
        if (isControl(w))
            return Verdict::Refused;
    }
    return std::nullopt;
}

bool insideItemView(QWidget* w, const QWidget* window)
{
    for (; w && w != window; w = w->parentWidget())
        if (qobject_cast<QAbstractItemView*>(w))
            return true;
    return false;
}

bool isReturn(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// The entry of `menu` the key picks: Return, Enter or Space the one
// highlighted, a letter the one it underlines.
QAction* entryPickedBy(QMenu* menu, const QKeyEvent* k)
{
    if (isReturn(k->key()) || k->key() == Qt::Key_Space)
        return menu->activeAction();
    const QString text = k->text();
    if (text.size() != 1 || !text.at(0).isLetterOrNumber())
        return nullptr;
    for (QAction* a : menu->actions()) {
        const QString caption = a->text();
        const qsizetype amp = caption.indexOf('&');
        if (amp >= 0 && amp + 1 < caption.size() && caption.at(amp + 1).toLower() == text.at(0).toLower())
            return a;
    }
    return nullptr;
}

// An entry that does something when picked (not a submenu, a separator or
// an entry that is off).
bool picksSomething(const QAction* a) { return a && !a->menu() && !a->isSeparator() && a->isEnabled(); }

// A menu pick refused: the menus it came through close, as after a pick.
void closeMenus()
{
    while (QWidget* popup = QApplication::activePopupWidget())
        if (!popup->close())
            break;
}

// What the door says of input `e` for `o` in the window behind it.
Verdict verdictOn(QObject* o, QEvent* e, QWidget* window)
{
    if (auto* a = qobject_cast<QAction*>(o))
        return declared(a) || a->menu() ? Verdict::Acts : Verdict::Refused;
    auto* w = static_cast<QWidget*>(o);
    if (auto* bar = qobject_cast<QMenuBar*>(w)) {
        // A title opens its menu; an entry of the bar itself (with no menu)
        // does something, by a click or its key.
        QAction* picked = nullptr;
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease)
            picked = bar->actionAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        if (e->type() == QEvent::Shortcut) {
            for (QAction* a : bar->actions())
                if (QKeySequence::mnemonic(a->text()) == static_cast<QShortcutEvent*>(e)->key())
                    picked = a;
        }
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (isReturn(key) || key == Qt::Key_Space)
                picked = bar->activeAction();
        }
        return picksSomething(picked) && !declared(picked) ? Verdict::Refused : Verdict::Acts;
    }
    if (auto* menu = qobject_cast<QMenu*>(w)) {
        QAction* picked = nullptr;
        if (e->type() == QEvent::MouseButtonRelease)
            picked = menu->actionAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        else if (e->type() == QEvent::KeyPress)
            picked = entryPickedBy(menu, static_cast<QKeyEvent*>(e));
        return picksSomething(picked) && !declared(picked) ? Verdict::Refused : Verdict::Acts;
    }
    if (const std::optional<Verdict> v = controlVerdict(w, window))
        return *v;
    switch (e->type()) {
    case QEvent::KeyPress: {
        // The operator's own grid, and typing in a box (its text changes,
        // nothing else); Return in a box, or to the window's default button,
        // is an action.
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (insideItemView(w, window))
            return Verdict::Acts;
        return isReturn(key) ? Verdict::Refused : Verdict::Acts;
    }
    case QEvent::Drop: return Verdict::Refused;
    default:
        // A click on a label, a frame, a tab, a scroll bar, a grid, the menu
        // bar's titles or into a box acts; it starts nothing.
        return Verdict::Acts;
    }
}

bool watched(const QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::Drop: return true;
    default: return false;
    }
}

// The keys that never act on their own: the focus moves, Escape takes the
// closing path, a modifier alone does nothing.
bool passingKey(const QKeyEvent* k)
{
    switch (k->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr: return true;
    default: return false;
    }
}

// The door is shut while a run of another origin holds the source. A
// monitor's pass shuts nothing: what is pressed during it is held and goes
// out between two passes (MonitorPass).
bool doorShut() { return SourceRefusesHere() && RunHoldsSource(); }

// A box left while the door refuses (the focus moved to another control, a
// click or Tab) does not take what was typed into it: its leave would run
// the box's handler as Return does. What was typed stays, and is taken at
// its next Return or leave once the run has ended. A cell of the window's
// own grid takes it as ever.
bool keepsItsEntry(QObject* o)
{
    auto* box = qobject_cast<QLineEdit*>(o);
    if (!box || !doorShut())
        return false;
    QWidget* window = doorWindowOf(box);
    if (!window || insideItemView(box, window) || controlVerdict(box, window) == Verdict::Acts)
        return false;
    return true;
}

class Door : public QObject {
public:
    Door() : QObject(QCoreApplication::instance()) { QCoreApplication::instance()->installEventFilter(this); }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::FocusOut)
            return keepsItsEntry(o);
        if (!watched(e) || !doorShut())
            return false;
        if (e->type() == QEvent::KeyPress && passingKey(static_cast<QKeyEvent*>(e)))
            return false;
        QWidget* window = nullptr;
        if (auto* a = qobject_cast<QAction*>(o))
            window = doorWindowOf(a);
        else if (auto* w = qobject_cast<QWidget*>(o))
            window = doorWindowOf(w);
        if (!window)
            return false;
        if (e->type() == QEvent::Wheel) {
            // A wheel scrolls, except over a control whose value it turns.
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || controlVerdict(w, window) != Verdict::Refused)
                return false;
        } else if (verdictOn(o, e, window) == Verdict::Acts) {
            return false;
        }
        if (qobject_cast<QMenu*>(o))
            closeMenus();
        // A release or a second click of a refused press is refused with it,
        // told once.
        if (e->type() != QEvent::MouseButtonRelease)
            TellRefusalIn(window, DoorRefusalText());
        e->accept();
        return true;
    }
};

}  // namespace

void PutBehindTheDoor(QWidget* window)
{
    if (!window)
        return;
    static QPointer<Door> door;
    if (!door && QCoreApplication::instance())
        door = new Door;
    window->setProperty(BehindProperty, true);
}

bool DeclaredToActBesideARun(const QObject* control) { return declared(control); }

bool BehindTheDoor(const QWidget* window) { return window && window->property(BehindProperty).toBool(); }

void ActsBesideARun(QObject* control)
{
    if (control)
        control->setProperty(ActsProperty, true);
}

void ActsBesideARun(std::initializer_list<QObject*> controls)
{
    for (QObject* c : controls)
        ActsBesideARun(c);
}

}  // namespace ui

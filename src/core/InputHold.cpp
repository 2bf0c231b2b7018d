#include "InputHold.h"
#include "CommandServices.h"
#include "LinkHealth.h"
#include "ui/WindowRegistry.h"
#include <platform/Clock.h>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QInputEvent>
#include <QMouseEvent>
#include <QShortcutEvent>
#include <QWheelEvent>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace {

const char* const RunStopProperty = "torvimoRunStop";
const char* const ProgramExitProperty = "torvimoProgramExit";

int loopLevel() { return QThread::currentThread()->loopLevel(); }

// The event loop each exchange in progress began in, innermost last.
std::vector<int>& exchanges()
{
    static std::vector<int> e;
    return e;
}

// The openings of windows in progress, innermost last: where each began
// (its own code runs in that event pass of that event loop) and whether a
// way out stopped it.
struct Opening {
    int id;
    int level;
    int depth;
    bool stopped = false;
    QList<QWidget*> shownBefore;  // the windows shown as it began
    // A window's activation (see activationEvent): it holds input only
    // while its code is inside a wait, and a close held stops nothing of it.
    bool activation = false;
    // A window's task (see WindowTask): the window it runs for.
    const QWidget* task = nullptr;
};

std::vector<Opening>& openings()
{
    static std::vector<Opening> o;
    return o;
}

// An activation's code is inside a wait: input comes in an event pass
// deeper than the one its handler began in.
bool activationWaiting(const Opening& o)
{
    return loopLevel() > o.level || (loopLevel() == o.level && Clock::eventPassDepth() > o.depth);
}

bool openingAtOrAbove(int level)
{
    for (const Opening& o : openings())
        if ((o.activation ? activationWaiting(o) : o.level >= level))
            return true;
    return false;
}

bool exchangeAtOrAbove(int level)
{
    for (int l : exchanges())
        if (l >= level)
            return true;
    return openingAtOrAbove(level);
}

// The opening whose own code runs here, if any.
Opening* openingHere()
{
    auto& all = openings();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (!it->activation && it->level == loopLevel() && it->depth == Clock::eventPassDepth())
            return &*it;
    return nullptr;
}

// Input that reaches the program: clicks, keys, the wheel, a context menu,
// the close box (all as the window system gives them) and shortcuts.
bool isInput(const QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Close:
        return e->spontaneous();
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}

bool isMouse(const QEvent* e)
{
    return e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease ||
           e->type() == QEvent::MouseButtonDblClick;
}

// The widget a window's input goes to, and where in it.
QWidget* widgetOf(QObject* o, const QEvent* e, QPoint& at)
{
    if (auto* w = qobject_cast<QWidget*>(o)) {
        if (isMouse(e))
            at = static_cast<const QMouseEvent*>(e)->position().toPoint();
        return w;
    }
    auto* window = qobject_cast<QWindow*>(o);
    if (!window)
        return nullptr;
    if (!isMouse(e))
        return QApplication::focusWidget();
    // While a menu is open the window system's clicks go to it, wherever
    // they land (a click beside it closes it): an item clicked where the
    // menu shows over a window is that menu's.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        const QPoint global = static_cast<const QMouseEvent*>(e)->globalPosition().toPoint();
        QWidget* child = popup->childAt(popup->mapFromGlobal(global));
        QWidget* w = child ? child : popup;
        at = w->mapFromGlobal(global);
        return w;
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() != window)
            continue;
        const QPoint p = static_cast<const QMouseEvent*>(e)->position().toPoint();
        QWidget* child = top->childAt(p);
        QWidget* w = child ? child : top;
        at = w->mapFrom(top, p);
        return w;
    }
    return nullptr;
}

// Whether the input goes to a control that stops a run. A menu title goes
// with them to open its menu, but not past input held before it: that
// input, handed on later, would close the menu under the pick.
// True for a click on File > Exit in its open menu: the program's end, a
// way out as the main window's close box is.
bool picksExitNow(QObject* o, const QEvent* e)
{
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonRelease)
        return false;
    QPoint at;
    auto* menu = qobject_cast<QMenu*>(widgetOf(o, e, at));
    return menu && menu->isVisible() && IsProgramExit(menu->actionAt(at));
}

bool stopsARun(QObject* o, const QEvent* e, bool heldBefore)
{
    if (e->type() == QEvent::Shortcut)
        return IsRunStop(o);
    QPoint at;
    QWidget* w = widgetOf(o, e, at);
    if (!w)
        return false;
    if (auto* menu = qobject_cast<QMenu*>(w)) {
        const QAction* a = isMouse(e) ? menu->actionAt(at) : menu->activeAction();
        return a && IsRunStop(a);
    }
    if (auto* bar = qobject_cast<QMenuBar*>(w)) {
        // A menu title only opens its menu; an item of the bar itself acts.
        const QAction* a = isMouse(e) ? bar->actionAt(at) : bar->activeAction();
        return a && ((a->menu() && !heldBefore) || IsRunStop(a));
    }
    // A key reaches the control with the focus as a press of it only when
    // it is the key that presses it: any other key (a menu title's letter
    // after its Alt held before it, a box's text) is held as other input.
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
        const int key = static_cast<const QKeyEvent*>(e)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Select)
            return false;
    }
    for (; w; w = w->parentWidget()) {
        if (IsRunStop(w))
            return true;
        // A tool bar's button stands for its action.
        if (auto* tool = qobject_cast<QToolButton*>(w); tool && IsRunStop(tool->defaultAction()))
            return true;
    }
    return false;
}

// The top-level widget of a widget, or of a window the window system gives
// input to.
QWidget* topLevelOf(QObject* o)
{
    if (auto* w = qobject_cast<QWidget*>(o))
        return w->window();
    if (auto* window = qobject_cast<QWindow*>(o))
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window)
                return top;
    return nullptr;
}

// A window's close box and Escape: during a run they are ways out of it,
// as its Abort is (a window beside the run sends nothing past the owner).
bool isWayOut(const QEvent* e)
{
    if (e->type() == QEvent::Close)
        return true;
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
        return false;
    return static_cast<const QKeyEvent*>(e)->key() == Qt::Key_Escape;
}

// The window a way out closes: that of a close box, or the dialog Escape
// is pressed in (a window of another kind stays); nullptr for other input.
QWidget* windowClosedBy(QObject* o, const QEvent* e)
{
    const bool escape = e->type() == QEvent::KeyPress && isWayOut(e);
    if (e->type() != QEvent::Close && !escape)
        return nullptr;
    QPoint at;
    QWidget* w = e->type() == QEvent::Close ? qobject_cast<QWidget*>(o) : widgetOf(o, e, at);
    if (!w)
        w = topLevelOf(o);
    if (!w)
        return nullptr;
    w = w->window();
    return escape && !qobject_cast<QDialog*>(w) ? nullptr : w;
}

// A way out held in the innermost opening at this event loop stops it when
// it closes the window that opening brought up, or the main window (the
// program ends); another window closed meanwhile goes after it. The main
// window's close also stops every activation inside a wait: the program
// ends, so what their read-back has still to ask goes nowhere (the
// shut-down follows). Another window's close stops no activation.
void stopOpeningAt(int level, QWidget* closed)
{
    auto& all = openings();
    const bool programEnds = closed == RegistryOwner();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (it->activation) {
            if (programEnds && activationWaiting(*it))
                it->stopped = true;
            continue;
        }
        if (it->level >= level) {
            if (!it->shownBefore.contains(closed) || programEnds)
                it->stopped = true;
            return;
        }
    }
}

// Where held pointer input was, as the window system gave it. A pointer
// event's copy shares its point with every other event of its device, and
// each later event moves that point: a click held behind a menu title would
// be handed on where the next click was (the menu the title opens took the
// item's release for one outside it, and the pick was lost).
struct PointerAt {
    QPointF local;
    QPointF scene;
    QPointF global;
};

std::optional<PointerAt> pointerAt(const QEvent* e)
{
    if (!isMouse(e) && e->type() != QEvent::Wheel)
        return std::nullopt;
    const auto* p = static_cast<const QSinglePointEvent*>(e);
    return PointerAt{p->position(), p->scenePosition(), p->globalPosition()};
}

// Puts the held event's point back where it was when it came, just before
// it is handed on.
void placePointer(QEvent* e, const PointerAt& at)
{
    if (isMouse(e)) {
        auto* m = static_cast<QMouseEvent*>(e);
        QMouseEvent placed(m->type(), at.local, at.scene, at.global, m->button(), m->buttons(), m->modifiers(),
                           m->source(), m->pointingDevice());
        const quint64 stamp = m->timestamp();
        m->point(0) = placed.point(0);
        m->setTimestamp(stamp);
    } else if (e->type() == QEvent::Wheel) {
        auto* w = static_cast<QWheelEvent*>(e);
        QWheelEvent placed(at.local, at.global, w->pixelDelta(), w->angleDelta(), w->buttons(), w->modifiers(),
                           w->phase(), w->inverted(), w->source(), w->pointingDevice());
        const quint64 stamp = w->timestamp();
        w->point(0) = placed.point(0);
        w->setTimestamp(stamp);
    }
}

struct Held {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
    int level;
    std::optional<PointerAt> at;
    // The window the input was made in, when it was shown then.
    QPointer<QWidget> window;
    bool inShownWindow = false;
    // A key: the boxes of its window that took no typing when it was made.
    QList<QPointer<QWidget>> readOnlyThen;
    // Made before the program's end began.
    bool beforeTheEnd = true;
};

bool isKey(const QEvent* e) { return e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease; }

// A box that takes no typing now: a read-only text or number box, or a grid
// whose cells open no editor.
bool takesNoTyping(const QWidget* w)
{
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->isReadOnly();
    if (auto* e = qobject_cast<const QAbstractSpinBox*>(w))
        return e->isReadOnly();
    if (auto* e = qobject_cast<const QPlainTextEdit*>(w))
        return e->isReadOnly();
    if (auto* e = qobject_cast<const QTextEdit*>(w))
        return e->isReadOnly();
    if (auto* v = qobject_cast<const QAbstractItemView*>(w))
        return v->editTriggers() == QAbstractItemView::NoEditTriggers;
    return false;
}

// The boxes of a window that take no typing now.
QList<QPointer<QWidget>> boxesTakingNoTyping(QWidget* window)
{
    QList<QPointer<QWidget>> out;
    if (!window)
        return out;
    if (takesNoTyping(window))
        out << window;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (takesNoTyping(w))
            out << w;
    return out;
}

// A key that changes what a box holds or commits it: text, a deletion,
// Return, a cell's edit key, a paste, cut, undo or redo.
bool keyEdits(const QKeyEvent* k)
{
    const QString text = k->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return true;
    switch (k->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        return true;
    default:
        break;
    }
    for (QKeySequence::StandardKey edit :
         {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo,
          QKeySequence::DeleteEndOfWord, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfLine,
          QKeySequence::DeleteCompleteLine})
        if (k->matches(edit))
            return true;
    return false;
}

// Where a key handed on to `receiver` lands now: a widget's own, or what
// the window passes it to (the keyboard's grabber, an open menu, the
// window's focus).
QWidget* keyTargetNow(QObject* receiver)
{
    if (auto* w = qobject_cast<QWidget*>(receiver))
        return w;
    if (QWidget* grabber = QWidget::keyboardGrabber())
        return grabber;
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    QWidget* top = topLevelOf(receiver);
    return top ? top->focusWidget() : QApplication::focusWidget();
}

// A key made while its box took no typing (its window's state then) lands
// on that box, or on the box a held click put the focus in: it is dropped,
// never typed into the box once the box takes typing again.
bool keyForABoxThatTookNone(const Held& h)
{
    if (!isKey(h.event.get()) || !keyEdits(static_cast<const QKeyEvent*>(h.event.get())))
        return false;
    const QWidget* target = keyTargetNow(h.receiver.data());
    // The box a key lands on may be a part of it (a number box's editor).
    for (int up = 0; target && up < 3; ++up, target = target->parentWidget())
        for (const QPointer<QWidget>& box : h.readOnlyThen)
            if (box == target)
                return true;
    return false;
}

// The modal window that keeps input from `window` now; nullptr for none.
QWidget* modalBlocking(const QWidget* window)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !window)
        return nullptr;
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (w == modal)
            return nullptr;
    return modal;
}

// The window shown that input goes to; nullptr for none.
QWidget* shownWindowOf(QObject* o)
{
    QWidget* top = topLevelOf(o);
    return top && top->isVisible() ? top : nullptr;
}

// Input made in a window that has gone since, or that its close (handed on
// before it, or a way out taken at once) has hidden: it goes nowhere.
bool forAWindowGone(const Held& h)
{
    return !h.receiver || (h.inShownWindow && (!h.window || !h.window->isVisible()));
}

class Holder : public QObject {
public:
    explicit Holder(QObject* parent) : QObject(parent)
    {
        m_modalWatch.setInterval(20);
        connect(&m_modalWatch, &QTimer::timeout, this, [this] {
            dropGone();
            if (std::none_of(m_held.begin(), m_held.end(), [this](const Held& h) { return waitsForModal(h); })) {
                m_modalWatch.stop();
                schedule();
            }
        });
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (activationEvent(o, e))
            return true;
        if (!isInput(e) || partOfReplay(o, e))
            return false;
        dropGone();
        const int level = loopLevel();
        if (!exchangeAtOrAbove(level) && !heldAt(level))
            return false;
        // During a run its Abort or Stop goes through at once, and so do the
        // close box and Escape, unless a window is opening here: no window
        // goes inside its own opening.
        const bool opening = openingAtOrAbove(level);
        // A monitor's likewise: they cut its pass short, as a run's; every
        // other input made during a pass waits for the pass's end. File >
        // Exit clicked in its menu is the program's end, as the main
        // window's close box: the wait in progress (a probe's too) ends
        // with the program, and the shut-down follows once it has unwound.
        if (LongOperationInProgress() &&
            (stopsARun(o, e, heldAt(level)) || (!opening && (isWayOut(e) || picksExitNow(o, e)))))
            return false;
        const bool exitPicked = picksProgramExit(o, e);
        if (QWidget* closed = opening ? windowClosedBy(o, e) : nullptr)
            stopOpeningAt(level, closed);
        else if (opening && exitPicked)
            stopOpeningAt(level, RegistryOwner());
        QWidget* const window = shownWindowOf(o);
        // A key is handed on to the box it was typed into as that box was
        // then: one that took no typing takes none of it later.
        Held held{o,
                  std::unique_ptr<QEvent>(e->clone()),
                  level,
                  pointerAt(e),
                  window,
                  window != nullptr,
                  isKey(e) ? boxesTakingNoTyping(topLevelOf(o)) : QList<QPointer<QWidget>>{},
                  !ProgramEnding()};
        m_held.push_back(std::move(held));
        // A close held is no close yet: the window stays until it comes.
        if (e->type() == QEvent::Close)
            e->ignore();
        // Held only behind earlier input: it follows that in the next pass.
        if (!exchangeAtOrAbove(level))
            schedule();
        return true;
    }

    void exchangeEnded()
    {
        dropGone();
        if (!m_held.empty())
            schedule();
    }

    int count()
    {
        dropGone();
        return int(m_held.size());
    }

private:
    // A window's activation (on its return from another window, or a click
    // that activates it) is a short run like its opening: its handlers (the
    // read-back of the source's settings with its pause) run inside it, and
    // so does what they leave for the next event pass (a call queued to the
    // window while the activation was delivered). Input that comes in their
    // waits is held until they have unwound, a close box and Escape too: no
    // window goes inside its own activation.
    bool activationEvent(QObject* o, QEvent* e)
    {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || !w->isWindow() || e == m_activating)
            return false;
        const bool activation = e->type() == QEvent::WindowActivate || e->type() == QEvent::ActivationChange;
        if (!activation && !(e->type() == QEvent::MetaCall && m_followUps.contains(o)))
            return false;
        // Inside an opening, or in the wait of another activation, that one
        // holds.
        if (openingAtOrAbove(loopLevel()))
            return false;
        static int next = 0;
        const int id = --next;
        Opening a{id, loopLevel(), Clock::eventPassDepth(), false, {}, true};
        openings().push_back(a);
        const QEvent* const before = m_activating;
        m_activating = e;
        if (activation)
            ++m_followUps[o];
        QCoreApplication::instance()->notify(o, e);
        m_activating = before;
        std::erase_if(openings(), [id](const Opening& x) { return x.id == id; });
        // What the handlers queued to the window meanwhile comes before this.
        if (activation)
            QTimer::singleShot(0, this, [this, o] {
                if (--m_followUps[o] <= 0)
                    m_followUps.remove(o);
            });
        exchangeEnded();
        return true;
    }

    // Whether the held input picks File > Exit once handed on: its menu's
    // title held before it (clicked, or its key), then the item clicked
    // where the menu shows it or its key pressed. The menu the last held
    // title opens is remembered; any other held input forgets it.
    bool picksProgramExit(QObject* o, const QEvent* e)
    {
        if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::KeyRelease)
            return false;
        QPoint at;
        QWidget* w = widgetOf(o, e, at);
        auto* bar = qobject_cast<QMenuBar*>(w);
        if (!bar && e->type() == QEvent::Shortcut)
            bar = qobject_cast<QMenuBar*>(o);
        if (bar) {
            QAction* title = nullptr;
            if (isMouse(e))
                title = bar->actionAt(at);
            else if (e->type() == QEvent::Shortcut)
                for (QAction* a : bar->actions())
                    if (a->menu() && QKeySequence::mnemonic(a->text()) ==
                                         static_cast<const QShortcutEvent*>(e)->key())
                        title = a;
            m_heldTitle = title && title->menu() ? title : nullptr;
            m_heldTitleBar = bar;
            return false;
        }
        QMenu* menu = m_heldTitle ? m_heldTitle->menu() : nullptr;
        QAction* picked = nullptr;
        if (auto* shown = qobject_cast<QMenu*>(w); shown && shown->isVisible()) {
            // A menu open already.
            picked = isMouse(e) ? shown->actionAt(at) : nullptr;
            if (e->type() == QEvent::KeyPress)
                picked = itemOfKey(shown, static_cast<const QKeyEvent*>(e));
        } else if (menu && m_heldTitleBar && isMouse(e)) {
            // Where the menu bar shows the title's menu: below the title.
            const QPoint menuAt = m_heldTitleBar->mapToGlobal(
                m_heldTitleBar->actionGeometry(m_heldTitle).bottomLeft());
            const QPoint global = static_cast<const QMouseEvent*>(e)->globalPosition().toPoint();
            picked = menu->actionAt(global - menuAt);
        } else if (menu && e->type() == QEvent::KeyPress) {
            picked = itemOfKey(menu, static_cast<const QKeyEvent*>(e));
        }
        m_heldTitle = nullptr;
        return picked && IsProgramExit(picked);
    }

    // The item of a menu whose marked letter the key is.
    static QAction* itemOfKey(const QMenu* menu, const QKeyEvent* key)
    {
        const QString typed = key->text().toUpper();
        if (typed.size() != 1)
            return nullptr;
        for (QAction* a : menu->actions()) {
            const QString text = a->text();
            const qsizetype amp = text.indexOf(QLatin1Char('&'));
            if (amp >= 0 && amp + 1 < text.size() && text.at(amp + 1).toUpper() == typed.at(0))
                return a;
        }
        return nullptr;
    }

    // Input for a window or control deleted meanwhile (the close a window
    // gets as it is deleted inside a query's wait), or for a window closed
    // since, goes nowhere: it is dropped, and holds no later input behind
    // it.
    void dropGone()
    {
        std::erase_if(m_held, [](const Held& h) { return forAWindowGone(h); });
    }

    bool heldAt(int level) const
    {
        for (const Held& h : m_held)
            if (h.level == level && !waitsForModal(h))
                return true;
        return false;
    }

    // Input made in a window that a modal window keeps input from by the
    // time it is handed on (a box that came up meanwhile): a click, the
    // wheel or a shortcut waits until that window takes input again, and
    // keeps no other input behind it. A key goes to a modal window the
    // held input itself brought up before it (a menu's Open picked by its
    // keys, then the file's name typed), as keys typed ahead do; else it
    // waits too.
    bool waitsForModal(const Held& h) const
    {
        // A close goes its window's closing path whatever is shown over it.
        if (h.event->type() == QEvent::Close)
            return false;
        const QWidget* window = h.window ? h.window.data() : topLevelOf(h.receiver.data());
        QWidget* modal = modalBlocking(window);
        if (!modal)
            return false;
        return !(isKey(h.event.get()) && modal == m_modalOfReplay);
    }

    // The replayed event on its way to its widget (a window passes it on
    // as an event of its own, with the same time stamp). A close replayed
    // reaches its window as a close of its own too (the window system's
    // window passes it to the widget; a widget's close goes through its
    // window): held again behind another close of that window held
    // meanwhile (Cancel pressed twice in a wait), the two would hand each
    // other on for ever and the window would never go.
    bool partOfReplay(QObject* o, const QEvent* e) const
    {
        if (!m_replaying)
            return false;
        if (e == m_replaying)
            return true;
        if (e->type() == QEvent::Close && m_replaying->type() == QEvent::Close) {
            const QWidget* top = topLevelOf(o);
            return top && top == topLevelOf(m_replayingTo);
        }
        if (e->type() != m_replaying->type() || !e->isInputEvent() || !m_replaying->isInputEvent())
            return false;
        return static_cast<const QInputEvent*>(e)->timestamp() ==
               static_cast<const QInputEvent*>(m_replaying)->timestamp();
    }

    void schedule()
    {
        if (m_scheduled)
            return;
        m_scheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_scheduled = false;
            replayHeld();
        });
    }

    // Hands on, in the order they came, the held inputs whose exchange has
    // ended. One whose handler waits lets the rest in during its wait (they
    // came after it), as they would have come without the exchange.
    void replayHeld()
    {
        for (;;) {
            const auto ready = [this](const Held& h) { return !exchangeAtOrAbove(h.level) && !waitsForModal(h); };
            // The main window's close (the program's end, asked by its close
            // box or the desktop) goes before the input held ahead of it:
            // once it has begun the shut-down, that input acts on nothing;
            // refused, the input follows as it came.
            auto it = std::find_if(m_held.begin(), m_held.end(), [&ready](const Held& h) {
                return ready(h) && h.event->type() == QEvent::Close && RegistryOwner() &&
                       topLevelOf(h.receiver.data()) == RegistryOwner();
            });
            if (it == m_held.end())
                it = std::find_if(m_held.begin(), m_held.end(), ready);
            if (it == m_held.end()) {
                // A menu title handed on has opened its menu: what comes
                // next reaches that menu itself.
                if (m_held.empty())
                    m_heldTitle = nullptr;
                watchModals();
                return;
            }
            Held h = std::move(*it);
            m_held.erase(it);
            // A click or key for a window closed meanwhile (its close box
            // held before it, Meas. clicked after it) acts on nothing.
            if (forAWindowGone(h))
                continue;
            // Once the program's end has begun, what was made before it
            // acts on nothing: the shut-down alone talks to the source. A
            // window's close still goes its closing path.
            if (h.beforeTheEnd && ProgramEnding() && h.event->type() != QEvent::Close)
                continue;
            // A key typed into a box that took no typing then.
            if (keyForABoxThatTookNone(h))
                continue;
            // A key for a window kept from input by a modal window the held
            // input brought up: to that window, where its focus is.
            if (isKey(h.event.get()) && m_modalOfReplay && modalBlocking(h.window ? h.window.data()
                                                                                  : topLevelOf(h.receiver.data())))
                h.receiver = m_modalOfReplay->windowHandle();
            if (!h.receiver)
                continue;
            QWidget* const modalBefore = QApplication::activeModalWidget();
            const QEvent* const before = m_replaying;
            QObject* const beforeTo = m_replayingTo;
            m_replaying = h.event.get();
            m_replayingTo = h.receiver.data();
            if (h.at)
                placePointer(h.event.get(), *h.at);
            // A close held on its way to a widget closes it now, as it would
            // have then (the event alone would hide nothing).
            auto* widget = qobject_cast<QWidget*>(h.receiver.data());
            if (widget && h.event->type() == QEvent::Close)
                widget->close();
            else if (!openMenuOfShortcut(h.receiver.data(), h.event.get()))
                QCoreApplication::instance()->notify(h.receiver.data(), h.event.get());
            if (isMouse(h.event.get()))
                openComingSubmenu();
            m_replaying = before;
            m_replayingTo = beforeTo;
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != modalBefore)
                m_modalOfReplay = modal;
        }
    }

    // Input that waits for a modal window to go is handed on once its
    // window takes input again.
    void watchModals()
    {
        const bool waiting = std::any_of(m_held.begin(), m_held.end(), [this](const Held& h) {
            return !exchangeAtOrAbove(h.level) && waitsForModal(h);
        });
        if (!waiting) {
            m_modalWatch.stop();
            return;
        }
        if (!m_modalWatch.isActive())
            m_modalWatch.start();
    }

    // A menu title's key (Alt and its letter) held on its way to the menu
    // bar: the bar numbers its titles' keys anew whenever a title changes
    // (the re-read disables and enables menus), so the held number may name
    // nothing any more. The title is found by its key and its menu opened,
    // as the key opens it. True when the event was a title's key.
    static bool openMenuOfShortcut(QObject* receiver, const QEvent* e)
    {
        auto* bar = qobject_cast<QMenuBar*>(receiver);
        if (!bar || e->type() != QEvent::Shortcut)
            return false;
        const QKeySequence key = static_cast<const QShortcutEvent*>(e)->key();
        for (QAction* title : bar->actions())
            if (title->isVisible() && title->isEnabled() && QKeySequence::mnemonic(title->text()) == key) {
                bar->setActiveAction(title);
                return true;
            }
        return false;
    }

    // A click handed on to a menu's entry that opens a submenu opens it a
    // moment later (the menu's own delay), in an event pass that may come
    // only after the next exchange: the clicks held behind it were made on
    // that submenu, so it is opened now, as the arrow key opens it.
    static void openComingSubmenu()
    {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        const QAction* entry = popup ? popup->activeAction() : nullptr;
        if (!entry || !entry->menu() || !entry->isEnabled() || entry->menu()->isVisible())
            return;
        QKeyEvent open(QEvent::KeyPress, popup->isRightToLeft() ? Qt::Key_Left : Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(popup, &open);
    }

    std::deque<Held> m_held;
    const QEvent* m_replaying = nullptr;
    QPointer<QObject> m_replayingTo;  // where it goes
    const QEvent* m_activating = nullptr;
    // Windows whose activation was delivered in this event pass: a call
    // queued to one is still part of it.
    QHash<const QObject*, int> m_followUps;
    bool m_scheduled = false;
    // The modal window the last input handed on brought up.
    QPointer<QWidget> m_modalOfReplay;
    QTimer m_modalWatch;
    // The menu title the held input opens last (see picksProgramExit).
    QPointer<QAction> m_heldTitle;
    QPointer<QMenuBar> m_heldTitleBar;
};

Holder* holder()
{
    static QPointer<Holder> h;
    if (!h && QCoreApplication::instance()) {
        h = new Holder(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(h);
    }
    return h;
}

}  // namespace

ExchangeInputHold::ExchangeInputHold()
{
    holder();
    exchanges().push_back(loopLevel());
}

ExchangeInputHold::~ExchangeInputHold()
{
    exchanges().pop_back();
    if (Holder* h = holder())
        h->exchangeEnded();
}

void MarkRunStop(QObject* control)
{
    if (control)
        control->setProperty(RunStopProperty, true);
}

bool IsRunStop(const QObject* control) { return control && control->property(RunStopProperty).toBool(); }

void MarkProgramExit(QObject* item)
{
    if (item)
        item->setProperty(ProgramExitProperty, true);
}

bool IsProgramExit(const QObject* item) { return item && item->property(ProgramExitProperty).toBool(); }

WindowOpening::WindowOpening()
{
    static int next = 0;
    m_id = ++next;
    holder();
    Opening o{m_id, loopLevel(), Clock::eventPassDepth(), false, {}, false};
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            o.shownBefore << top;
    openings().push_back(o);
}

WindowTask::WindowTask(const QWidget* window)
{
    holder();
    // Inside a task of the same window (a group of downloads), that one holds.
    for (const Opening& o : openings())
        if (o.task && o.task == window)
            return;
    static int next = 0;
    m_id = ++next;
    Opening o{m_id, loopLevel(), Clock::eventPassDepth(), false, {}, false, window};
    // The window's own close stops the task; every other window shown goes
    // after it.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top != window)
            o.shownBefore << top;
    // Asked as the program closes, it is stopped before its first line.
    o.stopped = ProgramClosing();
    openings().push_back(o);
}

WindowTask::~WindowTask()
{
    if (m_id == 0)
        return;
    std::erase_if(openings(), [this](const Opening& o) { return o.id == m_id; });
    if (Holder* h = holder())
        h->exchangeEnded();
}

WindowOpening::~WindowOpening()
{
    std::erase_if(openings(), [this](const Opening& o) { return o.id == m_id; });
    if (Holder* h = holder())
        h->exchangeEnded();
}

bool WindowOpeningInProgress()
{
    return std::any_of(openings().begin(), openings().end(),
                       [](const Opening& o) { return !o.activation; });
}

bool WindowActivationInProgress()
{
    return std::any_of(openings().begin(), openings().end(), [](const Opening& o) { return o.activation; });
}

bool OpeningMustStop()
{
    if (const Opening* o = openingHere())
        return o->stopped || ProgramClosing();
    // An activation stopped by the program's end, its own code running here.
    const auto& all = openings();
    return std::any_of(all.begin(), all.end(), [](const Opening& o) {
        return o.activation && o.stopped && o.level == loopLevel() && o.depth == Clock::eventPassDepth();
    });
}

int HeldInputCount()
{
    Holder* h = holder();
    return h ? h->count() : 0;
}

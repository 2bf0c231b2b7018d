#include "EntryKeys.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QHash>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPointer>
#include <QPushButton>
#include <QSet>

namespace {

bool keepsEnterForItsButtons(const QDialog* d)
{
    return qobject_cast<const QMessageBox*>(d) || qobject_cast<const QInputDialog*>(d)
        || qobject_cast<const QFileDialog*>(d) || qobject_cast<const QAbstractPrintDialog*>(d)
        || qobject_cast<const QPageSetupDialog*>(d);
}

// A push button that leaves Enter unhandled: one outside a dialog (only a
// dialog's buttons press themselves on Enter).
bool leavesEnterUnhandled(const QPushButton* b) { return !b->autoDefault() && !b->isDefault(); }

// Sees Enter at a focused push button that would leave it unhandled, and
// presses the button as space does; and when Enter reaches a dialog after
// the control with the focus left it unhandled (a focused push button never
// leaves it), the step at which the dialog would press its default button.
class EnterKeeper : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if (auto* button = qobject_cast<QPushButton*>(o); button && button->hasFocus() && leavesEnterUnhandled(button)) {
            key->accept();
            if (!key->isAutoRepeat() && button->isEnabled())
                button->click();
            return true;
        }
        auto* dialog = qobject_cast<QDialog*>(o);
        if (!dialog || keepsEnterForItsButtons(dialog))
            return false;
        key->accept();
        return true;
    }
};

// A grid's cell editor (or a part of one): a widget in the viewport of an
// item view of its window. Its focus-out is where the grid commits it.
bool inCellEditor(const QWidget* w)
{
    for (; w && !w->isWindow(); w = w->parentWidget()) {
        const QWidget* p = w->parentWidget();
        const auto* view = p ? qobject_cast<const QAbstractItemView*>(p->parentWidget()) : nullptr;
        if (view && view->viewport() == p)
            return true;
    }
    return false;
}

// Sees every focus change of the program. A window's class, recorded when
// a control of it takes the focus, is the most derived one seen; a focus-out
// finding a base class of it there comes while the window is destroyed and
// goes no further. Neither does the focus-out of a grid's open cell editor
// in a window that is closing (its close sequence moves the focus while it
// still shows) or has been hidden (closed, or the program closing): the
// cell is not committed into a window that is going, and its rule asks
// nothing.
class DestroyedWindowFocus : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (!o->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(o);
        if (e->type() == QEvent::Close && widget->isWindow()) {
            closing(widget);
            return false;
        }
        if (e->type() == QEvent::Show && widget->isWindow()) {
            m_closing.remove(widget);
            return false;
        }
        if (e->type() != QEvent::FocusIn && e->type() != QEvent::FocusOut)
            return false;
        const QWidget* window = widget->window();
        const QMetaObject* now = window->metaObject();
        if (e->type() == QEvent::FocusOut) {
            const QMetaObject* whole = m_whole.value(window);
            if (whole && now != whole && whole->inherits(now))
                return true;
            // Hidden: its hiding has begun (the window is still marked
            // visible while the focus leaves it).
            const bool going = m_closing.contains(window) || window->isHidden() || !window->isVisible();
            return going && inCellEditor(widget);
        }
        auto it = m_whole.find(window);
        if (it == m_whole.end()) {
            m_whole.insert(window, now);
            connect(window, &QObject::destroyed, this, [this, window] { m_whole.remove(window); });
        } else if (now->inherits(*it)) {
            *it = now;  // first seen while it was still being built
        }
        return false;
    }

private:
    // A close asked of the window: it is closing until its close handler
    // has returned with the window still shown (the close refused), or until
    // it is shown again.
    void closing(QWidget* window)
    {
        if (m_closing.contains(window))
            return;
        m_closing.insert(window);
        if (!m_watched.contains(window)) {
            m_watched.insert(window);
            connect(window, &QObject::destroyed, this, [this, window] {
                m_closing.remove(window);
                m_watched.remove(window);
            });
        }
        // The close handler's return is seen without a clock: an object
        // deleted later goes once control is back in the event loop the
        // close came from, and not in a wait inside the handler (an exchange
        // or a chooser the handler shows). So the program wakes for it once,
        // and not at all while the close is inside its waits.
        auto* returned = new QObject(this);
        connect(returned, &QObject::destroyed, this, [this, window = QPointer<QWidget>(window)] {
            if (window && m_closing.contains(window.data()) && !window->isHidden())
                m_closing.remove(window.data());
        });
        returned->deleteLater();
    }

    QHash<const QWidget*, const QMetaObject*> m_whole;
    QSet<const QWidget*> m_closing;
    QSet<const QWidget*> m_watched;  // whose destruction ends its mark
};

// Enter goes no further and runs the handler; so does each focus-out.
class EnterOrLeave : public QObject {
public:
    EnterOrLeave(QWidget* box, std::function<void()> handler) : QObject(box), m_handler(std::move(handler)) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_handler();
                return true;
            }
        }
        if (e->type() == QEvent::FocusOut)
            m_handler();
        return false;
    }

private:
    std::function<void()> m_handler;
};

}  // namespace

void KeepEntriesFromDestroyedWindows()
{
    static QPointer<DestroyedWindowFocus> guard;
    if (guard || !qApp)
        return;
    guard = new DestroyedWindowFocus(qApp);
    qApp->installEventFilter(guard);
}

void OnEntryFinished(QLineEdit* box, QObject* window, std::function<void()> handler)
{
    KeepEntriesFromDestroyedWindows();
    QObject::connect(box, &QLineEdit::editingFinished, window, std::move(handler));
}

void OnEntryLeft(QWidget* box, std::function<void()> handler)
{
    KeepEntriesFromDestroyedWindows();
    box->installEventFilter(new EnterOrLeave(box, std::move(handler)));
}

void KeepEnterFromDefaultButtons()
{
    // The program's start and the window registry install this: the rule
    // for dying windows goes with it, for grids whose editors no box
    // handler of ours installed it for.
    KeepEntriesFromDestroyedWindows();
    static QPointer<EnterKeeper> keeper;
    if (keeper || !qApp)
        return;
    keeper = new EnterKeeper(qApp);
    qApp->installEventFilter(keeper);
}

void EntryGate::onFinished(QLineEdit* box, QObject* context, std::function<void()> commit) const
{
    OnEntryFinished(box, context, [open = m_open, commit = std::move(commit)] {
        if (*open)
            commit();
    });
}

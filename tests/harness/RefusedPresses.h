#pragma once
// An entry the program refused, then the window's action pressed as a
// person presses it: a mouse click at its button (the press takes the focus
// from the box or the cell, whose own refusal comes first), Alt and the
// letters of its menu item, or its menus opened by the mouse. Each row
// types with real keys into one box or grid cell of a window opened as its
// menu opens it, presses one action one way, and looks where the fault
// would land: the source's whole transcript, the file the action would
// write, the word shown. Then, in the same window, an accepted entry
// pressed the same way: that value is what the action takes.
#include <support/PersonPress.h>
#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <optional>

namespace refused {

// Where the operator types: a box (QLineEdit, or an editable combo box's)
// or a cell of a grid.
struct Entry {
    std::function<QLineEdit*(QWidget* window)> box = {};
    std::function<QTableWidget*(QWidget* window)> grid = {};
    int row = 0;  // the cell, from 0
    std::function<int(QWidget* window)> column = {};
};

// A window's child of class W by its object name.
template <class W> std::function<W*(QWidget*)> named(const QString& name)
{
    return [name](QWidget* window) { return window->findChild<W*>(name); };
}

// A window's action: its button, or its menu item.
using Control = std::function<QObject*(QWidget* window)>;

// A menu item by its object name, or by its menus' texts and its own
// ("&File > Save &As...").
inline QAction* actionOf(QWidget* window, const QString& control)
{
    if (auto* a = window->findChild<QAction*>(control))
        return a;
    const QStringList path = control.split(QStringLiteral(" > "));
    if (path.size() < 2)
        return nullptr;
    for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
        QList<QAction*> level = bar->actions();
        QAction* found = nullptr;
        for (const QString& text : path) {
            found = nullptr;
            for (QAction* a : level)
                if (a->text() == text)
                    found = a;
            if (!found)
                break;
            level = found->menu() ? found->menu()->actions() : QList<QAction*>{};
        }
        if (found)
            return found;
    }
    return nullptr;
}

// The grid or box brought into view as the operator does: the tab of each
// tab widget that holds it clicked.
inline bool bringIntoView(QWidget* w)
{
    for (QWidget* page = w; page && !page->isWindow(); page = page->parentWidget()) {
        QWidget* stack = page->parentWidget();
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        const int index = tabs ? tabs->indexOf(page) : -1;
        if (index < 0 || tabs->currentIndex() == index)
            continue;
        QTabBar* bar = tabs->tabBar();
        if (!person::click(bar, bar->tabRect(index).center()) ||
            !QTest::qWaitFor([tabs, index] { return tabs->currentIndex() == index; }, 2000))
            return false;
    }
    return w->isVisible();
}

// The text of a box with real keys: a click at the box (the focus goes
// there as under the mouse), Ctrl+A, then the text. The entry is left open.
inline bool typeIntoBox(QLineEdit* box, const QString& text)
{
    if (!bringIntoView(box) || !person::click(box) || !QTest::qWaitFor([box] { return box->hasFocus(); }, 2000))
        return false;
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    return box->text() == text;
}

// The text of a grid cell with real keys: a click at the cell, F2 opens
// its editor (a double click where F2 opens none), Ctrl+A, the text. The
// editor is left open.
inline bool typeIntoCell(QTableWidget* grid, int row, int column, const QString& text)
{
    const QModelIndex at = grid->model()->index(row, column);
    if (!bringIntoView(grid))
        return false;
    grid->scrollTo(at);
    const QPoint centre = grid->visualRect(at).center();
    if (!person::click(grid->viewport(), centre))
        return false;
    person::key(Qt::Key_F2);
    auto editor = [grid, at] { return qobject_cast<QLineEdit*>(grid->indexWidget(at)); };
    if (!editor())
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre);
    if (!QTest::qWaitFor([&] { return editor() && editor()->hasFocus(); }, 2000))
        return false;
    QTest::keyClick(editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor(), text);
    return editor()->text() == text;
}

inline bool typeInto(QWidget* window, const Entry& entry, const QString& text)
{
    if (entry.box) {
        QLineEdit* box = entry.box(window);
        return box && typeIntoBox(box, text);
    }
    QTableWidget* grid = entry.grid(window);
    return grid && typeIntoCell(grid, entry.row, entry.column(window), text);
}

// A menu item by its menus' texts and its own ("&File > Save &As...").
inline Control menuItem(const QString& path)
{
    return [path](QWidget* window) -> QObject* { return actionOf(window, path); };
}
// A button by its object name.
inline Control button(const QString& name)
{
    return [name](QWidget* window) -> QObject* { return window->findChild<QAbstractButton*>(name); };
}

// The ways `control` of `window` can be pressed: a button by the mouse; a
// menu item by Alt and its letters, by its menus opened by the mouse (and
// its tool-bar button, where one shows it).
inline QList<person::Way> waysOf(QWidget* window, QObject* control)
{
    if (qobject_cast<QAbstractButton*>(control))
        return {person::Way::Mouse};
    if (auto* a = qobject_cast<QAction*>(control))
        return person::waysOf(window, a);
    return {};
}

// The control pressed one way; false when it could not be pressed so.
inline bool press(QWidget* window, QObject* control, person::Way way)
{
    if (auto* b = qobject_cast<QAbstractButton*>(control))
        return way == person::Way::Mouse && b->isVisible() && b->isEnabled() && person::click(b);
    if (auto* a = qobject_cast<QAction*>(control))
        return a->isEnabled() && person::pressAction(window, a, way);
    return false;
}

// Every message the same word (told by the box or cell, and again by the
// action it stopped), which starts with `word`.
inline QString wrongWords(const QStringList& messages, const QString& word)
{
    if (messages.isEmpty())
        return QStringLiteral("no word was shown");
    for (const QString& m : messages)
        if (m != messages.first() || !m.startsWith(word))
            return QStringLiteral("shown: ") + messages.join(QStringLiteral(" | "));
    return {};
}

}  // namespace refused

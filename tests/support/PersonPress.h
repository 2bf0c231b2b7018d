#pragma once
// Presses as the operator makes them, for every table that means a person's
// press. A button is clicked with the mouse at its place in its window, so
// the press moves the focus first (an open box finishes its entry, an open
// grid cell closes) before the button acts; a menu item is picked with Alt
// and the letters of its way, or with its menus opened by the mouse; a key
// goes to the widget that has the focus. QAbstractButton::click() and
// QAction::trigger() skip all of that and are no person's press.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <optional>

namespace person {

enum class Way {
    Mouse,        // a button (or a tool-bar item) clicked with the mouse
    AltKeys,      // a menu item by Alt and the letters of its way
    MenuByMouse,  // a menu item with its menus opened by the mouse
};

inline const char* wayName(Way way)
{
    switch (way) {
    case Way::Mouse: return "mouse";
    case Way::AltKeys: return "Alt keys";
    case Way::MenuByMouse: return "menu by mouse";
    }
    return "?";
}

// The window brought to the front and made active, as the operator's
// first click on it does; false when it did not become active.
inline bool activate(QWidget* window)
{
    if (!window)
        return false;
    window = window->window();
    if (QApplication::activeWindow() == window)
        return true;
    window->raise();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window, 2000);
}

// A click of the left button on `w` at `at` (its centre by default), sent
// to w's window as the window system brings it: the widget under that
// place takes it, with the focus rules of a real click. False when w is not
// shown (a person cannot click it).
inline bool click(QWidget* w, std::optional<QPoint> at = std::nullopt)
{
    if (!w || !w->isVisible())
        return false;
    QWidget* top = w->window();
    if (!activate(top))
        return false;
    const QPoint place = w->mapTo(top, at.value_or(w->rect().center()));
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, place);
    return true;
}

// A key as the operator types it: to the active window, where the widget
// with the focus (or an open menu) takes it.
inline void key(int k, Qt::KeyboardModifiers modifiers = {})
{
    QWidget* target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (!target)
        target = QApplication::focusWidget();
    if (target && target->window()->windowHandle())
        QTest::keyClick(target->window()->windowHandle(), Qt::Key(k), modifiers);
    else if (target)
        QTest::keyClick(target, Qt::Key(k), modifiers);
}

// The menu bar of `window` that leads to `item`, and the titles and
// submenus on the way, the item last; empty when no menu of the window
// holds it.
inline QList<QAction*> menuPath(QWidget* window, QAction* item, QMenuBar** barOut = nullptr)
{
    QList<QAction*> path;
    std::function<bool(const QList<QAction*>&)> find = [&](const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            path << a;
            if (a == item || (a->menu() && find(a->menu()->actions())))
                return true;
            path.removeLast();
        }
        return false;
    };
    for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
        path.clear();
        if (find(bar->actions())) {
            if (barOut)
                *barOut = bar;
            return path;
        }
    }
    return {};
}

// The access key of a menu entry ("&Run" gives R); nothing when its text
// has none.
inline std::optional<QChar> accessKey(const QAction* a)
{
    const QString text = a->text();
    for (qsizetype i = text.indexOf('&'); i >= 0 && i + 1 < text.size(); i = text.indexOf('&', i + 2)) {
        if (text.at(i + 1) != '&')
            return text.at(i + 1).toUpper();
    }
    return std::nullopt;
}

// Why `item` of `window` cannot be picked with Alt and letters: a step on
// its way has no access key, or shares it with another visible entry of
// the same menu (the key then only moves between them). Empty when it can.
inline QString whyNoKeys(QWidget* window, QAction* item)
{
    QMenuBar* bar = nullptr;
    const QList<QAction*> path = menuPath(window, item, &bar);
    if (path.isEmpty())
        return QStringLiteral("no menu of the window holds it");
    QList<QAction*> siblings = bar->actions();
    for (QAction* step : path) {
        const auto letter = accessKey(step);
        if (!letter)
            return QStringLiteral("\"%1\" has no access key").arg(step->text());
        for (QAction* other : siblings)
            if (other != step && other->isVisible() && accessKey(other) == letter)
                return QStringLiteral("\"%1\" shares its access key with \"%2\"").arg(step->text(), other->text());
        if (step->menu())
            siblings = step->menu()->actions();
    }
    return {};
}

// `item` picked with Alt and the letters of its way, in `window` (made
// active first). False when its way cannot be typed (see whyNoKeys).
inline bool pickByKeys(QWidget* window, QAction* item)
{
    window = window->window();
    if (!whyNoKeys(window, item).isEmpty() || !activate(window))
        return false;
    const QList<QAction*> path = menuPath(window, item);
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar letter = *accessKey(path.at(i));
        QTest::keyClick(window->windowHandle(), Qt::Key(letter.unicode()), i == 0 ? Qt::AltModifier : Qt::NoModifier);
        if (i + 1 < path.size()) {
            QMenu* menu = path.at(i)->menu();
            if (!menu || !QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000))
                return false;
        }
    }
    return true;
}

// `item` picked with its menus opened by the mouse: the title clicked on
// the menu bar, each submenu's entry, then the item.
inline bool pickByMouse(QWidget* window, QAction* item)
{
    window = window->window();
    QMenuBar* bar = nullptr;
    const QList<QAction*> path = menuPath(window, item, &bar);
    if (path.isEmpty() || !click(bar, bar->actionGeometry(path.first()).center()))
        return false;
    for (qsizetype i = 1; i < path.size(); ++i) {
        QPointer<QMenu> menu = path.at(i - 1)->menu();
        if (!menu || !QTest::qWaitFor([menu] { return menu && menu->isVisible(); }, 2000))
            return false;
        const QPoint at = menu->actionGeometry(path.at(i)).center();
        if (i + 1 < path.size()) {
            // A submenu opens when its entry is clicked.
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, at);
        } else {
            QTest::mouseMove(menu->windowHandle(), at);
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, at);
        }
    }
    return true;
}

// The tool-bar button showing `item`, if a tool bar of `window` shows it.
inline QWidget* toolButtonOf(QWidget* window, QAction* item)
{
    for (QToolBar* bar : window->window()->findChildren<QToolBar*>())
        if (QWidget* b = bar->widgetForAction(item); b && b->isVisible())
            return b;
    return nullptr;
}

// A menu item or tool-bar item pressed the given way: Mouse clicks its
// tool-bar button (false when no tool bar shows it).
inline bool pressAction(QWidget* window, QAction* item, Way way)
{
    switch (way) {
    case Way::Mouse: return click(toolButtonOf(window, item));
    case Way::AltKeys: return pickByKeys(window, item);
    case Way::MenuByMouse: return pickByMouse(window, item);
    }
    return false;
}

// The ways `item` can be pressed in `window`: by keys where its way has
// access keys, by the menu where a menu holds it, by the mouse where a
// tool bar shows it.
inline QList<Way> waysOf(QWidget* window, QAction* item)
{
    QList<Way> ways;
    if (toolButtonOf(window, item))
        ways << Way::Mouse;
    if (!menuPath(window->window(), item).isEmpty()) {
        if (whyNoKeys(window->window(), item).isEmpty())
            ways << Way::AltKeys;
        ways << Way::MenuByMouse;
    }
    return ways;
}

}  // namespace person

#pragma once
// Menu picks as the operator makes them: the clicks on a menu's title and
// items at the places the window system gives them, or their keys.
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <functional>

// The menu titles and submenus leading to an item, the item last.
inline QList<QAction*> PathTo(QMenuBar* bar, QAction* item)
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
    find(bar->actions());
    return path;
}

// A click as the window system brings it: to the window, where it lands.
inline void ClickAt(QWidget* window, QPoint at) { QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at); }

// Where, in the main window, each step of the way to a menu item is
// clicked: the item's menus opened once as the operator opens them, and
// closed again.
inline QList<QPoint> PlacesOf(QWidget* main, QMenuBar* bar, const QList<QAction*>& path)
{
    QList<QPoint> places{bar->mapTo(main, bar->actionGeometry(path.first()).center())};
    ClickAt(main, places.last());
    for (qsizetype i = 1; i < path.size(); ++i) {
        QMenu* menu = path.at(i - 1)->menu();
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000))
            return {};
        places << main->mapFromGlobal(menu->mapToGlobal(menu->actionGeometry(path.at(i)).center()));
        if (i + 1 < path.size())
            ClickAt(main, places.last());
    }
    for (QAction* a : path)
        if (a->menu())
            a->menu()->hide();
    QTest::qWait(50);
    return places;
}

// The keys of each step of the way to a menu item, as the operator presses
// them: Alt and the title's letter, then each entry's letter.
inline void PressKeysOf(QWidget* window, const QList<QAction*>& path)
{
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QString text = path.at(i)->text();
        const qsizetype amp = text.indexOf('&');
        const QChar letter = amp >= 0 ? text.at(amp + 1).toUpper() : text.at(0).toUpper();
        QTest::keyClick(window->windowHandle(), Qt::Key(letter.unicode()), i == 0 ? Qt::AltModifier : Qt::NoModifier);
    }
}


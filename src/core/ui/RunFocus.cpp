/*
 * Moves the keyboard focus ahead of run controls being switched; the other two functions both rely
 * on MoveFocusBeforeDisabling, called while the controls losing it are still enabled.
 */
#include "RunFocus.h"
#include <QApplication>
#include <QWidget>

void MoveFocusBeforeDisabling(QWidget* window, QWidget* to, std::initializer_list<QWidget*> disabling)
{
    const bool toTakes = to && to->isEnabled() && to->isVisible();
    QWidget* f = QApplication::focusWidget();
    if (!f) {
        if (toTakes && window->isActiveWindow())
            to->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (f->window() != window->window())
        return;
    bool inDisabled = false;
    // The ancestor test catches focus in a child of a listed widget, such as an editor open inside
    // a grid.
    for (QWidget* d : disabling)
        if (d && (f == d || d->isAncestorOf(f)))
            inDisabled = true;
    if (!inDisabled)
        return;
    if (toTakes)
        to->setFocus(Qt::OtherFocusReason);
    else
        f->clearFocus();
}

void SetRunControlEnabled(QWidget* window, QWidget* control, bool on, QWidget* next)
{
    if (!on)
        MoveFocusBeforeDisabling(window, next, {control});
    control->setEnabled(on);
    // With an empty list this can only fill a missing focus, not take it from another widget.
    if (on)
        MoveFocusBeforeDisabling(window, control, {});
}

void ShowRunControls(QWidget* window, QWidget* start, QWidget* stop, bool running,
                     std::initializer_list<QWidget*> locked)
{
    QWidget* next = running ? stop : start;
    // Enabled first, since a disabled target is passed over and the focus cleared instead.
    next->setEnabled(true);
    MoveFocusBeforeDisabling(window, next, {running ? start : stop});
    if (running)
        MoveFocusBeforeDisabling(window, next, locked);
    start->setEnabled(!running);
    stop->setEnabled(running);
}

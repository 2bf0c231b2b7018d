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

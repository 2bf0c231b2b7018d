/*
 * Opens the dialog through OpenDialog; an empty handler is skipped, since calling it would throw.
 */
#include "ModalWindow.h"
#include <platform/Dialogs.h>
#include <QDialog>

void ShowModalWindow(QDialog* dialog, std::function<void()> closed)
{
    OpenDialog(dialog, [closed = std::move(closed)](int) {
        if (closed)
            closed();
    });
}

#include "ModalWindow.h"
#include <core/InputHold.h>
#include <QDialog>

void ShowModalWindow(QDialog* dialog, std::function<void()> closed)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    if (closed)
        QObject::connect(dialog, &QDialog::finished, dialog, [closed = std::move(closed)] { closed(); });
    dialog->show();
}

int ExecModalWindow(QDialog& dialog)
{
    dialog.setAttribute(Qt::WA_ShowModal, true);
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    if (!dialog.isVisible())
        return dialog.result();
    // The opening ends where the window's own loop begins: a close held
    // during it comes in that loop.
    EndWindowOpening();
    return dialog.exec();
}

#include "ModalWindow.h"
#include <QDialog>

void ShowModalWindow(QDialog* dialog, std::function<void()> closed)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    if (closed)
        QObject::connect(dialog, &QDialog::finished, dialog, [closed = std::move(closed)] { closed(); });
    dialog->show();
}

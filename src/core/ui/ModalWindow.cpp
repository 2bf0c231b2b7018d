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

int ExecModalWindow(QDialog& dialog)
{
    dialog.setAttribute(Qt::WA_ShowModal, true);
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    if (!dialog.isVisible())
        return dialog.result();
    return dialog.exec();
}

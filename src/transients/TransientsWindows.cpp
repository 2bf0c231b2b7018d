#include "TransientsWindows.h"
#include "frmTrnstList.h"
#include <core/UiHooks.h>
#include <mainwindow/MenuLogic.h>

void RegisterTransientsWindows()
{
    RegisterWindowOpener(QStringLiteral("frmTrnstList"), [] {
        frmTrnstList* w = TransientListWindow();
        if (!w) {
            ui::ShowBusyPointer();
            w = new frmTrnstList;
            w->setAttribute(Qt::WA_DeleteOnClose);
            ui::ShowNormalPointer();
        }
        w->show();
        w->raise();
        w->activateWindow();
    });
}

#include "SwitchingWindows.h"
#include "frmABD0100Dips.h"
#include <compliance/tables/TableWindows.h>
#include <core/ui/WindowRegistry.h>
#include <QPointer>

frmABD0100Dips* ShowSwitchingTransients(const QString& caption)
{
    static QPointer<frmABD0100Dips> window;
    if (!window) {
        window = new frmABD0100Dips(RegistryOwner());
        window->setWindowFlag(Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (!caption.isEmpty())
        window->setWindowTitle(caption);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void RegisterSwitchingWindows()
{
    RegisterWindowOpener(QStringLiteral("frmABD0100Dips"), [] { ShowSwitchingTransients(); });
    // The A350 test tables' link rows open it under their own caption.
    SetTableLinkOpener(QStringLiteral("frmABD0100Dips"), [](const QString& caption) { ShowSwitchingTransients(caption); });
}

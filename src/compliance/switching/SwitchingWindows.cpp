/*
 * Keeps at most one switching-transients window alive: the guarded pointer turns null when the
 * window deletes itself on closing, and the next show builds a new one. Menus and table links
 * reach it through handlers registered under one name.
 */
#include "SwitchingWindows.h"
#include "frmABD0100Dips.h"
#include <compliance/tables/TableWindows.h>
#include <core/ui/WindowRegistry.h>
#include <QPointer>

namespace {
QPointer<frmABD0100Dips>& switchingWindow()
{
    static QPointer<frmABD0100Dips> window;
    return window;
}
}  // namespace

frmABD0100Dips* ShowSwitchingTransients(const QString& caption)
{
    QPointer<frmABD0100Dips>& window = switchingWindow();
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
    RegisterWindowHider(QStringLiteral("frmABD0100Dips"), [] {
        // Hiding does not create the window, and one that is hidden keeps its values.
        if (switchingWindow())
            switchingWindow()->hide();
    });
    // The A350 test tables' link rows open it under their own caption.
    SetTableLinkOpener(QStringLiteral("frmABD0100Dips"), [](const QString& caption) { ShowSwitchingTransients(caption); });
}

#include "IecWindows.h"
#include "frmIEC411Test.h"
#include <core/ui/ModalWindow.h>
#include <core/ui/WindowRegistry.h>

void RegisterIecWindows()
{
    RegisterWindowOpener(QStringLiteral("frmIEC411Test"), [] {
        frmIEC411Test w(RegistryParent());
        ExecModalWindow(w);
    });
}

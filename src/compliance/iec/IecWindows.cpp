#include "IecWindows.h"
#include "frmIEC411Test.h"
#include <core/ui/ModalWindow.h>
#include <core/ui/WindowRegistry.h>

void RegisterIecWindows()
{
    RegisterModalWindow(QStringLiteral("frmIEC411Test"), [] { return new frmIEC411Test(RegistryParent()); });
}

/*
 * Registers a factory that builds the report settings dialog with RegistryParent() as its parent.
 */
#include "ReportsWindows.h"
#include "frmIEC_Report_setup.h"
#include <core/ui/ModalWindow.h>
#include <core/ui/WindowRegistry.h>

void RegisterReportsWindows()
{
    RegisterModalWindow(QStringLiteral("frmIEC_Report_setup"),
                        [] { return new frmIEC_Report_setup(RegistryParent()); });
}

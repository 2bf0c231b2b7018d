#include "ReportsWindows.h"
#include "frmIEC_Report_setup.h"
#include <core/ui/ModalWindow.h>
#include <core/ui/WindowRegistry.h>

void RegisterReportsWindows()
{
    RegisterWindowOpener(QStringLiteral("frmIEC_Report_setup"), [] {
        frmIEC_Report_setup w(RegistryParent());
        ExecModalWindow(w);
    });
}

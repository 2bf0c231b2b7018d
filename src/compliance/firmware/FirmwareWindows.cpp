#include "FirmwareWindows.h"
#include "frmDCRipple.h"
#include "frmMS704.h"
#include "frmMil704.h"
#include "frmRTCA.h"
#include <core/ui/ModalWindow.h>
#include <core/ui/WindowRegistry.h>
#include <QApplication>

namespace {

template <class W> void openModal()
{
    W w(RegistryParent());
    ExecModalWindow(w);
}
}  // namespace

void RegisterFirmwareTestWindows()
{
    RegisterWindowOpener(QStringLiteral("frmRTCA"), openModal<frmRTCA>);
    RegisterWindowOpener(QStringLiteral("frmMil704"), openModal<frmMil704>);
    RegisterWindowOpener(QStringLiteral("frmDCRipple"), openModal<frmDCRipple>);
    RegisterWindowOpener(QStringLiteral("frmMS704"), [] {
        static Ms704Kept kept;
        frmMS704 w(kept, RegistryParent());
        ExecModalWindow(w);
    });
}

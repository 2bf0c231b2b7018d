#include "FirmwareWindows.h"
#include "frmDCRipple.h"
#include "frmMS704.h"
#include "frmMil704.h"
#include "frmRTCA.h"
#include <core/ui/ModalWindow.h>
#include <core/ui/WindowRegistry.h>
#include <QApplication>

namespace {

template <class W> QDialog* make() { return new W(RegistryParent()); }
}  // namespace

void RegisterFirmwareTestWindows()
{
    RegisterModalWindow(QStringLiteral("frmRTCA"), make<frmRTCA>);
    RegisterModalWindow(QStringLiteral("frmMil704"), make<frmMil704>);
    RegisterModalWindow(QStringLiteral("frmDCRipple"), make<frmDCRipple>);
    RegisterModalWindow(QStringLiteral("frmMS704"), []() -> QDialog* {
        static Ms704Kept kept;
        return new frmMS704(kept, RegistryParent());
    });
}

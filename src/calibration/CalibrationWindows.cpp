#include "CalibrationWindows.h"
#include "frmCalCheck.h"
#include "frmHighFreqCal.h"
#include "frmMcJrs.h"
#include "frmOcjrs.h"
#include "frmRJrs.h"
#include <core/ui/ModalWindow.h>
#include <core/ui/WindowRegistry.h>
#include <QApplication>
#include <QPointer>

namespace {

template <typename W>
void runModal()
{
    W w(RegistryParent());
    ExecModalWindow(w);
}
}  // namespace

void RegisterCalibrationWindows()
{
    RegisterWindowOpener(QStringLiteral("frmOcjrs"), [] { runModal<frmOcjrs>(); });
    RegisterWindowOpener(QStringLiteral("frmMcJrs"), [] { runModal<frmMcJrs>(); });
    RegisterWindowOpener(QStringLiteral("frmRJrs"), [] { runModal<frmRJrs>(); });
    RegisterWindowOpener(QStringLiteral("frmHighFreqCal"), [] { runModal<frmHighFreqCal>(); });
    RegisterWindowOpener(QStringLiteral("frmCalCheck"), [] {
        static QPointer<frmCalCheck> open;
        if (!open) {
            open = new frmCalCheck(RegistryParent());
            open->setAttribute(Qt::WA_DeleteOnClose);
        }
        open->show();
        open->raise();
        open->activateWindow();
    });
}

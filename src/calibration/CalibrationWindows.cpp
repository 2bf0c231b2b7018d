/*
 * Ties each window name to code that builds it on demand: four modal windows through one shared
 * factory template, the modeless check through an opener that brings a window still open to the
 * front.
 */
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

template <typename W> QDialog* make() { return new W(RegistryParent()); }
}  // namespace

void RegisterCalibrationWindows()
{
    RegisterModalWindow(QStringLiteral("frmOcjrs"), make<frmOcjrs>);
    RegisterModalWindow(QStringLiteral("frmMcJrs"), make<frmMcJrs>);
    RegisterModalWindow(QStringLiteral("frmRJrs"), make<frmRJrs>);
    RegisterModalWindow(QStringLiteral("frmHighFreqCal"), make<frmHighFreqCal>);
    RegisterWindowOpener(QStringLiteral("frmCalCheck"), [] {
        // Deletion on close resets this QPointer to null, so the next opening builds a new window.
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

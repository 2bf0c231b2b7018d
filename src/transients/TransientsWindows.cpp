/*
 * Registers an opener for each transient window under the window's class name, so that nothing is
 * built until a window is asked for. Each opener asks an accessor for an existing window, builds
 * one when it gets null, and then shows, raises and activates it.
 */
#include "TransientsWindows.h"
#include "frmMacro.h"
#include "frmModulation.h"
#include "frmSequencer.h"
#include "frmTrans.h"
#include "frmTrnstList.h"
#include <core/UiHooks.h>
#include <core/ui/WindowRegistry.h>

void RegisterTransientsWindows()
{
    RegisterWindowOpener(QStringLiteral("frmTrnstList"), [] {
        frmTrnstList* w = TransientListWindow();
        if (!w) {
            ui::ShowBusyPointer();
            w = new frmTrnstList;
            // Closing the window destroys it, so nothing of its state is kept in the object and
            // the next opening starts with a newly built one.
            w->setAttribute(Qt::WA_DeleteOnClose);
            ui::ShowNormalPointer();
        }
        // A window that is already visible gains nothing from show() alone; raise and
        // activateWindow bring it forward from behind others.
        w->show();
        w->raise();
        w->activateWindow();
    });
    RegisterWindowOpener(QStringLiteral("frmTrans"), [] {
        frmTrans* w = TransientWindow();
        if (!w) {
            ui::ShowBusyPointer();
            w = new frmTrans;
            w->setAttribute(Qt::WA_DeleteOnClose);
            ui::ShowNormalPointer();
        }
        w->show();
        w->raise();
        w->activateWindow();
    });
    RegisterWindowOpener(QStringLiteral("frmSequencer"), [] {
        frmSequencer* w = SequencerWindow();
        if (!w) {
            ui::ShowBusyPointer();
            w = new frmSequencer;
            w->setAttribute(Qt::WA_DeleteOnClose);
            ui::ShowNormalPointer();
        }
        w->show();
        w->raise();
        w->activateWindow();
    });
    RegisterWindowOpener(QStringLiteral("frmMacro"), [] {
        frmMacro* w = MacroWindow();
        if (!w) {
            // After the delete on close MacroWindow() gives null again, because it reads a
            // QPointer.
            w = new frmMacro;
            w->setAttribute(Qt::WA_DeleteOnClose);
        }
        w->show();
        w->raise();
        w->activateWindow();
    });
    RegisterWindowOpener(QStringLiteral("frmModulation"), [] {
        frmModulation* w = ModulationWindow();
        if (!w) {
            w = new frmModulation;
            w->setAttribute(Qt::WA_DeleteOnClose);
        }
        w->show();
        w->raise();
        w->activateWindow();
    });
}

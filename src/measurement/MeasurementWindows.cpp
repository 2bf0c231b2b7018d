/*
 * Keeps one guarded pointer per modeless window and hands out the live window or makes a new one.
 * A QPointer turns null when its window is destroyed, so the lookups and the show functions notice
 * a closed window without being told. The registry openers lead to the same show functions as
 * direct calls, so both routes share one instance.
 */
#include "MeasurementWindows.h"
#include "GraphSetupDialogs.h"
#include "frmHMeas.h"
#include "frmLimitEdit.h"
#include "frmLogger.h"
#include "frmMeas.h"
#include "frmWattHour.h"
#include <core/UiHooks.h>
#include <core/ui/WindowRegistry.h>
#include <QApplication>
#include <QGroupBox>
#include <QPointer>

namespace {
// The slot does not own the window; it only tracks it, starting out null.
QPointer<frmMeas>& measWindow()
{
    static QPointer<frmMeas> w;
    return w;
}
QPointer<frmWattHour>& whmWindow()
{
    static QPointer<frmWattHour> w;
    return w;
}
QPointer<frmHMeas>& harmWindow()
{
    static QPointer<frmHMeas> w;
    return w;
}
QPointer<frmLimitEdit>& limitWindow()
{
    static QPointer<frmLimitEdit> w;
    return w;
}

// A window that is still unloading counts as gone: the slot moves to a fresh one, and the later
// destruction of the old window no longer affects it. An open window is only brought to the front.
template <typename W>
W* showSingle(QPointer<W>& slot)
{
    if (!slot || slot->isUnloading()) {
        ui::ShowBusyPointer();
        slot = new W;
        ui::ShowNormalPointer();
    }
    slot->show();
    slot->raise();
    slot->activateWindow();
    return slot;
}
}  // namespace

frmMeas* MeasurementWindow()
{
    // The result may be null and is not guarded itself, so callers ask again instead of keeping
    // it.
    frmMeas* w = measWindow();
    return w && !w->isUnloading() ? w : nullptr;
}

frmMeas* ShowMeasurementWindow() { return showSingle(measWindow()); }

frmWattHour* WattHourWindow()
{
    frmWattHour* w = whmWindow();
    return w && !w->isUnloading() ? w : nullptr;
}

frmWattHour* ShowWattHourWindow() { return showSingle(whmWindow()); }

frmHMeas* HarmonicWindow()
{
    frmHMeas* w = harmWindow();
    return w && !w->isUnloading() ? w : nullptr;
}

frmHMeas* ShowHarmonicWindow() { return showSingle(harmWindow()); }

frmLimitEdit* ShowLimitEditor()
{
    QPointer<frmLimitEdit>& slot = limitWindow();
    if (!slot)
        slot = new frmLimitEdit;
    slot->show();
    slot->raise();
    slot->activateWindow();
    return slot;
}

void ShowLoggerDialog() { frmLogger::showModal(QApplication::activeWindow()); }

void RegisterMeasurementWindows()
{
    // Registering creates no window; each lambda does so when its opener runs.
    RegisterWindowOpener(QStringLiteral("frmMeas"), [] { ShowMeasurementWindow(); });
    RegisterWindowOpener(QStringLiteral("frmLogger"), [] { ShowLoggerDialog(); });
    RegisterWindowOpener(QStringLiteral("frmWattHour"), [] { ShowWattHourWindow(); });
    RegisterWindowOpener(QStringLiteral("frmHMeas"), [] { ShowHarmonicWindow(); });
    // No menu leads to the limit editor; it opens by name only.
    RegisterWindowOpener(QStringLiteral("frmLimitEdit"), [] { ShowLimitEditor(); });
    // The waveform graph settings of the advanced MIL-STD-704 window.
    RegisterModalWindow(QStringLiteral("frmMSGraphSetup"),
                        [] { return new frmMSGraphSetup(QApplication::activeWindow()); });
    InstallTransientMonitor();
}

// The ui:: qualifier is essential: without it the function would call itself without end.
void SetSourceFramesEnabled(bool on) { ui::SetSourceFramesEnabled(on); }

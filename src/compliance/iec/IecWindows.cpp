/*
 * Registers a window factory that consults the stored timer maker only when it runs, so a maker
 * set after registration still counts.
 */
#include "IecWindows.h"
#include "frmIEC411Test.h"
#include <core/ui/ModalWindow.h>
#include <core/ui/WindowRegistry.h>

namespace {
std::function<std::unique_ptr<RunTimer>()>& runTimerMaker()
{
    static std::function<std::unique_ptr<RunTimer>()> make;
    return make;
}
}  // namespace

void SetIecWindowRunTimer(std::function<std::unique_ptr<RunTimer>()> make) { runTimerMaker() = std::move(make); }

void RegisterIecWindows()
{
    // With no maker set, the null passed makes the window build its own timer.
    RegisterModalWindow(QStringLiteral("frmIEC411Test"), [] {
        return new frmIEC411Test(RegistryParent(), runTimerMaker() ? runTimerMaker()() : nullptr);
    });
}

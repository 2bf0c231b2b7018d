#include "MeasurementCycle.h"
#include <core/LinkHealth.h>
#include <platform/Clock.h>
#include <cmath>

namespace meas {

bool waitSeconds(double seconds, const std::function<bool()>& abandoned)
{
    Clock& c = programClock();
    if (!(seconds > 0)) {
        c.processEvents();
        return !(abandoned && abandoned());
    }
    const quint64 start = c.tickMs();
    const quint64 span = quint64(std::llround(seconds * 1000.0));
    // The unsigned difference stays right when the tick count wraps.
    while (quint32(c.tickMs() - quint32(start)) < span) {
        if (abandoned && abandoned())
            return false;
        c.processEvents();
    }
    return !(abandoned && abandoned());
}

int runCycle(const CycleHooks& h)
{
    const RunScope scope;
    Clock& c = programClock();
    int passes = 0;
    const auto gone = [&] { return h.abandoned && h.abandoned(); };
    for (;;) {
        const quint32 t0 = c.tickMs();
        ++passes;
        const bool goOn = h.pass ? h.pass() : true;
        // A lost or silent source was reported once; no more passes.
        if (!goOn || gone() || RunMustStop())
            break;
        const double elapsed = quint32(c.tickMs() - t0) / 1000.0;
        const double wait = (h.periodSeconds ? h.periodSeconds() : 0.0) - elapsed;
        if (!waitSeconds(wait, h.abandoned))
            break;
        c.processEvents();
        if ((h.stopRequested && h.stopRequested()) || gone())
            break;
    }
    return passes;
}

}  // namespace meas

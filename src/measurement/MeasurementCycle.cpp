#include "MeasurementCycle.h"
#include <core/HeldTick.h>
#include <core/LinkHealth.h>
#include <platform/Clock.h>
#include <QPointer>
#include <QTimer>
#include <cmath>
#include <vector>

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
    for (;;) {
        const quint64 passed = quint32(c.tickMs() - quint32(start));
        if (passed >= span)
            break;
        if (abandoned && abandoned())
            return false;
        c.processEventsFor(qint64(span - passed));
    }
    return !(abandoned && abandoned());
}

void CycleSchedule::passStarts()
{
    const quint64 now = programClock().tickUs();
    // The first pass, and one that starts after a hold or after a pass that
    // ran long, set the times from their own start: the intervals missed
    // meanwhile were not read, and no pass is run for them.
    if (!m_started || now > m_dueUs + WakeLatenessUs)
        m_dueUs = now;
    m_started = true;
}

double CycleSchedule::secondsToNext(double periodSeconds)
{
    const quint64 now = programClock().tickUs();
    if (!m_started)
        m_dueUs = now;
    m_started = true;
    if (!(periodSeconds > 0)) {
        m_dueUs = now;
        return 0;
    }
    m_dueUs += quint64(std::llround(periodSeconds * 1e6));
    if (m_dueUs <= now)
        return 0;
    return double(m_dueUs - now) / 1e6;
}

namespace {
int g_cycles = 0;
struct CycleScope {
    CycleScope() { ++g_cycles; }
    ~CycleScope() { --g_cycles; }
};
}  // namespace

bool CycleRunning() { return g_cycles > 0; }

namespace {
struct PassListener {
    QPointer<QObject> context;
    std::function<void()> then;
};
std::vector<PassListener>& passListeners()
{
    static std::vector<PassListener> l;
    return l;
}
}  // namespace

void OnPassEnded(QObject* context, std::function<void()> then)
{
    passListeners().push_back({context, std::move(then)});
}

void NotifyPassEnded()
{
    auto& l = passListeners();
    std::erase_if(l, [](const PassListener& x) { return x.context.isNull(); });
    for (const PassListener& x : l)
        QTimer::singleShot(0, x.context.data(), x.then);
}

int runCycle(const CycleHooks& h)
{
    // A monitor: the source is the cycle's only during each pass, and what
    // the operator does in any window meanwhile goes out between two passes.
    const RunScope scope(ops::MeasurementCycle);
    const CycleScope cycle;
    Clock& c = programClock();
    int passes = 0;
    // A link change ends the cycle at once, before the link changes: no
    // pass of it reads another link.
    const auto gone = [&] { return (h.abandoned && h.abandoned()) || MonitorsMustEnd(); };
    CycleSchedule schedule;
    for (;;) {
        ++passes;
        schedule.passStarts();
        bool goOn = true;
        if (h.pass) {
            // The watt-hour meter takes turns with the pass (the busy flags).
            const MonitorPass pass(scope, true);
            goOn = h.pass();
        }
        // A lost or silent source was reported once; no more passes.
        if (!goOn || gone() || RunMustStop())
            break;
        const double wait = schedule.secondsToNext(h.periodSeconds ? h.periodSeconds() : 0.0);
        if (!waitSeconds(wait, gone))
            break;
        c.processEvents();
        if ((h.stopRequested && h.stopRequested()) || gone())
            break;
        // The readings of other windows held while the pass went on (the
        // watt-hour meter's, the IEC window's) take their turn first: with
        // passes as long as the period there is no other gap for them.
        TakeHeldTurns(gone);
    }
    return passes;
}

}  // namespace meas

/*
 * Holds the installed measurement reader and services in function-local statics, built on first
 * use, and runs the timed wait that calls the reader back to back or, without monitoring, just
 * processes events.
 */
#include "TransientMonitor.h"
#include <platform/Clock.h>

namespace transient {

static MeasDataReader& reader()
{
    static MeasDataReader r;
    return r;
}

void SetMeasDataReader(MeasDataReader r)
{
    reader() = std::move(r);
}

const MeasDataReader& MeasDataReaderInUse()
{
    return reader();
}

static MonitorServices& services()
{
    static MonitorServices s;
    return s;
}

void SetMonitorServices(MonitorServices s)
{
    services() = std::move(s);
}

const MonitorServices& MonitorServicesInUse()
{
    return services();
}

int WaitAndMonitor(double seconds, bool monitor, int fileNo, const std::function<bool()>& stopRequested)
{
    Clock& clock = programClock();
    const quint64 start = clock.tickUs();
    const quint64 span = seconds > 0 ? quint64(seconds * 1e6) : 0;
    int passes = 0;
    do {
        if (monitor && reader()) {
            reader()(fileNo);
            ++passes;
            clock.processEvents();
        } else {
            const quint64 passed = clock.tickUs() - start;
            // The 1 ms added makes up for the division's rounding down: with 400 us left it waits
            // 1 ms, where 0 would make the loop spin.
            clock.processEventsFor(passed < span ? qint64((span - passed) / 1000) + 1 : 0);
        }
    } while (clock.tickUs() - start < span && !(stopRequested && stopRequested()));
    return passes;
}

} // namespace transient

#pragma once
#include <QtGlobal>
#include <functional>

class QObject;

// The repeating measurement cycle: each pass starts one period after the
// start of the pass before, the pass's own time taken off the wait, with
// window events running during the waits. A pass that starts late (the one
// before ran longer than the period, or the program was held over its
// time) is followed by the next one a period after its own start: the
// intervals it missed get no pass, so the log shows a gap in its stamps
// and never a burst of passes to catch up. The small lateness of a wait's
// wake-up does not add up over a long log. A stop request is seen once per
// cycle, after the wait; a request to abandon (the window closing) ends the
// wait at once.
// A link that went down (see core/LinkHealth.h) ends the cycle after the
// pass that found it; a link change (MonitorsMustEnd) ends it at once.
namespace meas {

struct CycleHooks {
    // One pass; false ends the cycle (a log line that could not be written).
    std::function<bool()> pass;
    // The period in seconds, read afresh at every cycle.
    std::function<double()> periodSeconds;
    // True once a stop was requested (tested after each wait).
    std::function<bool()> stopRequested;
    // True when the cycle must end now (tested after the pass and during the wait).
    std::function<bool()> abandoned;
};

// The start times of a repeating cycle on the program clock.
class CycleSchedule {
public:
    // A pass starts now. One that starts within a wake-up's lateness of its
    // time keeps the times where the period puts them; one that starts
    // later counts the period from its own start.
    void passStarts();
    // Seconds from now until the next pass is due, one period after the
    // last pass's time; 0 when that time has already come (the next pass
    // then starts at once). With no period every call is due at once.
    double secondsToNext(double periodSeconds);
    // How late a pass may start and still keep the times of the period: a
    // wait's wake-up, not a hold.
    static constexpr quint64 WakeLatenessUs = 50'000;

private:
    bool m_started = false;
    quint64 m_dueUs = 0;
};

// Runs the cycle until it stops; returns the number of passes run.
int runCycle(const CycleHooks& hooks);
// True while a cycle runs. The watt-hour meter reads between its passes
// (the two take turns through their busy flags), not between the steps of
// any other run.
bool CycleRunning();

// A measurement pass calls this as it ends. What waited for the pass (the
// watt-hour meter's held tick, start or stop) is taken then, back in the
// event loop, instead of at its next timer tick.
void NotifyPassEnded();
// `then` runs after the end of every pass from now on, while context lives.
void OnPassEnded(QObject* context, std::function<void()> then);

// Waits the given seconds on the program clock with window events running;
// returns early (false) once abandoned() is true. A wait of 0 or less runs
// one round of events.
bool waitSeconds(double seconds, const std::function<bool()>& abandoned);

}  // namespace meas

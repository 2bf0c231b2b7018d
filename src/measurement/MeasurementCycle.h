#pragma once
#include <QtGlobal>
#include <functional>

class QObject;

// The repeating measurement cycle: passes start one period apart, counted
// from the first pass's start so that the small lateness of each wait does
// not add up over a long log (a pass longer than the period is followed at
// once by the next, and the count starts again from there), with window
// events running during the waits. A stop request is seen once per cycle, after the wait; a request to
// abandon (the window closing) ends the wait at once.
// A link that went down (see core/LinkHealth.h) ends the cycle after the
// pass that found it.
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

// The start times of a repeating cycle on the program clock, counted from
// the moment the schedule was made.
class CycleSchedule {
public:
    CycleSchedule();
    // Seconds from now until the next pass is due, one period after the
    // last one was due; 0 when that time has already come. The due times
    // keep to the period from the start: passes owed after a hold are run
    // one after the other until the schedule has caught up. With no period
    // every call is due at once.
    double secondsToNext(double periodSeconds);
private:
    quint64 m_origin;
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

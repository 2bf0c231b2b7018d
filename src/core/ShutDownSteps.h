#pragma once
#include <functional>

// Closing steps of work that no run spans and that the program's shut-down
// must end before its own lines: a meter read between timer ticks (its
// reading stops, so nothing is asked of the source after the shut-down's
// last command), a calibration left unlocked (it is locked again). Each
// registers its step for as long as it is needed; the shut-down runs the
// steps once, oldest first, after the runs have stopped.
class ShutDownStep {
public:
    explicit ShutDownStep(std::function<void()> step);
    ~ShutDownStep();
    ShutDownStep(const ShutDownStep&) = delete;
    ShutDownStep& operator=(const ShutDownStep&) = delete;

private:
    int m_id;
};

// Runs every registered step and forgets it (a step may register or end
// others while it runs).
void RunShutDownSteps();

#pragma once
#include <core/SourceTypes.h>
#include <QString>
#include <array>
#include <functional>
#include <optional>

// The output check: one phase stepped from one step up to the range
// maximum, the source's own measurement compared with each step.
namespace cal {

struct OutputCheckSteps {
    double step = 10;  // volts
    int count = 0;
};
// 20 V steps above a 210 V range maximum, else 10 V.
OutputCheckSteps OutputCheckStepsFor(double rangeMax);
// The maximum of the present range for the output mode.
double OutputCheckRangeMax();

// One step as read. A reading that did not come stays empty (shown "n/a"),
// and so do the figures worked out from it: never a measured 0.
struct OutputCheckRow {
    double programmed = 0;
    bool read = false;  // the readings were asked (false: the step is being set)
    std::optional<double> measured, delta, percentFs, current, power;
    bool complete() const { return measured && current && power; }
};

// The status after a check in which readings did not come.
QString OutputCheckMissingText(int missing);

struct OutputCheckHooks {
    std::function<void(int row, const OutputCheckRow&)> row;  // row 1..n; filled in as read
    std::function<void(const QString&)> status;
    std::function<bool()> abortRequested;   // read (and cleared by the caller) between steps
    std::function<void()> outputChanged;    // the relay was closed
};

// The question asked before the check closes the relay and ramps the phase.
QString OutputCheckQuestion(int phase, double rangeMax, const OutputCheckSteps& steps);
// Asks it; true on Yes.
bool ConfirmOutputCheck(int phase, double rangeMax);

// The run of one phase (index 0..2). The phase is set back to its
// programmed voltage afterwards, also after an abort; the relay stays closed.
// Returns the number of steps done. The check ends "Ready..." only when every
// reading came; a lost or silent source ends it at once and says so.
int RunOutputCheck(int phase, OutputMode mode, double rangeMax, double frequency, const OutputCheckHooks& hooks);

// Header and information texts of the printed grid.
QString OutputCheckInfoLine(OutputMode mode, int phase);
QString OutputCheckHeader(OutputMode mode, int phase);
QString OutputCheckFooter(const QString& printedOn);

}  // namespace cal

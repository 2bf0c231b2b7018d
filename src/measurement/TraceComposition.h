#pragma once
#include "TraceAcquisition.h"
#include "TraceState.h"
#include <functional>
#include <optional>

// The acquisition run of the trace window: the records a parameter needs,
// composed into the buffer the graph shows (one phase, power as current x
// voltage, voltage and current side by side, or all phases back to back),
// the eight readouts, and the repetition of continuous mode.

struct TraceRunHooks {
    TraceHooks capture;                          // status, busy pointer, abort
    std::function<bool()> continuous;            // continuous mode ticked
    std::function<void(bool)> commandsEnabled;   // the Acquire and Print buttons
    std::function<void()> applyOffsetEntry;      // the offset box into gWaveAcqOffset
    std::function<void(std::optional<TraceParam>)> draw;  // redraw the parameter's graph
    std::function<void()> readoutsChanged;
};

struct TraceRunSettings {
    std::optional<TraceParam> param;  // the parameter chosen when the run started
    int phase = 0;                    // the phase chosen (0..2)
    bool splitPhase = false;          // a split-phase source has no phase B
    bool syncToTransient = false;     // the window's transient synchronisation box
    float trigPhaseDeg = 0;
};

// Why a run ended.
// Refused: another run goes on or another exchange waits (nothing was sent).
// Missing: the last pass's record got no reply (the graph keeps what it had).
enum class TraceRunEnd { Done, Failed, Stopped, Refused, Missing };

// One run: passes until continuous mode is off. A pass whose capture fails
// changes no buffer, extreme or title of the window and ends the run (also
// in continuous mode); so does a refused set-up. A record that got no reply
// changes nothing and the run goes on; a link found down ends it. The command pause is 10 ms
// for the run and the Acquire and Print buttons are disabled meanwhile.
TraceRunEnd AcquireWaveforms(TraceState& st, const TraceRunSettings& run, const TraceRunHooks& hooks);

// One pass of the run for the parameter (no graph, no readouts).
TraceCaptureOutcome::Status AcquireTracePass(TraceState& st, const TraceRunSettings& run, const TraceHooks& hooks);

// Power samples as current x voltage, with their extremes from the first product.
Extremes ComposePower(const float* curr, const float* volt, int n, float* power);

// Reads the eight readouts of a phase into st.readouts: over a link from
// the source ("fetc:" queries; a reply that is no number leaves its
// readout as it was), else made up from the programmed output.
void UpdateTraceReadouts(TraceState& st, int phase, const TraceSetup& setup, float firmwareRev);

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
// leaves the record missing on the graph and ends the run (also in
// continuous mode); a refused set-up ends it changing nothing. A record that
// got no reply is missing on the graph and the run goes on, a box telling of
// it once the run is over; a link found down ends it. The command pause is 10 ms
// for the run and the Acquire and Print buttons are disabled meanwhile.
TraceRunEnd AcquireWaveforms(TraceState& st, const TraceRunSettings& run, const TraceRunHooks& hooks);

// What a pass did: Captured, or the status of the first record that did
// not come whole; whether the window's arrays changed (a record that did not
// come leaves its part of them missing, trace::MissingSample); the box that
// tells of a record that did not come.
struct TracePass {
    TraceCaptureOutcome::Status status = TraceCaptureOutcome::Status::Captured;
    bool changed = false;
    QString message;
};

// One pass of the run for the parameter (no graph, no readouts). Its
// records start empty: one that did not come (unanswered, late, cut short)
// is missing in the arrays, with no extremes, never the record before; a
// refused set-up or the operator's stop changes nothing.
TracePass AcquireTracePass(TraceState& st, const TraceRunSettings& run, const TraceHooks& hooks);

// Power samples as current x voltage, with their extremes from the first product.
Extremes ComposePower(const float* curr, const float* volt, int n, float* power);

// Reads the eight readouts of a phase into st.readouts: over a link from
// the source ("fetc:" queries; a reply that is no number leaves its
// readout as it was), else made up from the programmed output.
void UpdateTraceReadouts(TraceState& st, int phase, const TraceSetup& setup, float firmwareRev);

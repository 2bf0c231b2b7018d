#pragma once
#include "TraceAcquisition.h"
#include <QString>
#include <QVector>
#include <functional>

// One voltage or current waveform of one phase of the equipment under test,
// brought from the source's acquisition memory for the EUT measurements of
// the test windows (the test-table windows and the advanced MIL-STD-704
// window). The first capture of a measurement set arms the synchronised
// acquisition and starts it; the later ones fetch from that same record.
// Without a link the waveform is made up from the programmed output.

// Where the windows' captures differ.
struct EutCaptureOptions {
    int lanTimeoutMs = 3000;    // the LAN reply time-out of the fetch
    bool lanSettleWait = true;  // Wait 0.5 s after the LAN fetch query
    // The acquisition wait after "init:seq3": Int(record ms) + 1000/fmin +
    // 10 (false) or Int(record ms + 1000/fmin + 10) (true).
    bool delayWholeSum = false;
    // Arming: "trig:sync:sour phase" + "trig:sync:phas 0" outside DC mode
    // (armWithSync), then "init:seq3", or the query "meas:freq?" that makes
    // the source take a new record (armWithFrequencyQuery).
    bool armWithSync = true;
    bool armWithFrequencyQuery = false;
    // On LAN the fetch asks for the blocks of the waveform settings (their
    // buffer size and offset) and the first 256 x blocks samples of the
    // reply are kept; else it asks for the blocks captured.
    bool lanFetchesTraceSettings = false;
};
// The test-table windows' and the advanced MIL-STD-704 window's.
EutCaptureOptions TableCaptureOptions();
EutCaptureOptions Ms704CaptureOptions();

struct EutCaptureRequest {
    bool setup = false;  // the first capture of a set: arm the trigger, start the acquisition
    TraceQuantity kind = TraceQuantity::Voltage;
    int phase = 0;       // 0..2 for A..C
    int blocks = 1;      // 256-sample blocks; bounded to 1..trace::MaxBlocks(form)
    bool quiet = false;  // no message box: the caller reports the failure
};

struct EutCaptureOutcome {
    enum class Status {
        Captured,  // the samples are in the buffer
        Refused,   // the source refused the phase selection; nothing fetched
        Failed,    // the transfer failed: no reply, no block, cut short, undecodable
    };
    Status status = Status::Failed;
    QString error;
    QString message;  // what the message box says (or would say) of a failure
    int samples = 0;  // 256 x the blocks fetched
    bool ok() const { return status == Status::Captured; }
};

// What a capture reads of the shared state: the trace's set-up with the
// waveform settings' buffer offset as stored (the capture keeps its window
// of blocks inside the record).
TraceSetup CurrentEutCaptureSetup();

// The wait after "init:seq3", in ms: one whole record, one period of the
// lowest output frequency and 10 ms, rounded as the options say.
double EutAcquisitionDelayMs(const TraceSetup& setup, const EutCaptureOptions& options);

// The fetch query of a capture: "fetc:arr:volt?" or "fetc:arr:curr?", with
// " <offset>,<blocks>" unless the whole record (offset 0, 16 blocks) is asked for.
QString EutFetchQuery(bool current, int offset, int blocks);

// The blocks a capture of `wanted` blocks fetches in this array form.
int EutCaptureBlocks(int wanted, ArrayForm form);

// The run a capture belongs to was ended (the operator's abort, the
// program's close): the source takes nothing more of it, and no capture of
// it is told as refused or failed.
bool CaptureStopped();

// Captures one waveform into out[0 .. n-1] (n = 256 x blocks, out holds
// trace::RecordSamples values). setup.link, .mode, .outputOn, .form,
// .bufferOffset, .periodUs (the sample interval, also of the simulated
// pre-trigger: |offset ms| x 1000 / interval us samples), .offsetMs,
// .frequency, .freqMin, .phases, .monitorCommands and .serialBaud are read;
// .bufferSize is the request's block count. The buffer is written only when
// the whole record arrived and decoded; a refused selection or a failed
// transfer leaves it as it was, says why in a message box and the status
// text "Error transfering waveform data!". `random` (uniform in [0, 1))
// gives the simulated noise of an open output relay.
EutCaptureOutcome CaptureEutWaveform(const TraceSetup& setup, const EutCaptureRequest& request,
                                     const EutCaptureOptions& options, float* out, const TraceHooks& hooks,
                                     const std::function<double()>& random = {});

// The voltage and current waveforms of phases 0 .. phases-1 of one
// measurement set, the first voltage capture arming the acquisition. Phase
// p's voltage goes to wave(p)[0 .. n-1] and its current to wave(p)[n .. 2n-1]
// (n = 256 x blocks). The arrays of the phases measured start empty: the
// rest of each array is 0, and the part of a capture that did not come
// (refused, unanswered, late, cut short) holds trace::MissingSample. A phase
// selection the source refuses is told at once in its own box (the command,
// a line break, the source's answer; no icon); however many transfers fail,
// one message box tells of them for the whole set. Once the run the set
// belongs to has been ended (CaptureStopped) the set stops, untold, and
// returns tracexfer::StoppedByOperator(). Returns the first failure's reason
// (empty when every capture arrived).
QString CaptureEutSet(const TraceSetup& setup, int phases, int blocks, const EutCaptureOptions& options,
                      const std::function<QVector<float>&(int phase)>& wave, const TraceHooks& hooks,
                      const std::function<double()>& random = {});

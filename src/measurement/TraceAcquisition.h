#pragma once
#include "TraceDecode.h"
#include "TraceState.h"
#include <QDateTime>
#include <QString>
#include <array>
#include <functional>
#include <optional>

// One capture of the voltage or current record of one phase: from the
// source's acquisition memory over RS-232, GPIB or LAN, or made up from the
// programmed output when there is no link.

enum class TraceQuantity { Voltage = 0, Current = 1 };

struct TracePhaseOutput {
    float acVolt = 0;
    float currLimit = 0;
    float phaseAngle = 0;  // degrees
    float dcVolt = 0;
};

// What a capture reads of the shared state.
struct TraceSetup {
    LinkKind link = LinkKind::None;
    OutputMode mode = OutputMode::Ac;
    bool outputOn = false;
    ArrayForm form = ArrayForm::Binary;
    bool armedByTransient = false;  // a transient run arms the acquisition
    int bufferSize = 16;            // blocks read ...
    int bufferOffset = 0;           // ... from this block of the record
    float periodUs = 10.4f;         // requested sample interval
    qint32 offsetMs = 0;            // trigger offset; negative: pre-trigger
    float frequency = 60;
    float freqMin = 45;             // lowest output frequency of the source
    std::array<TracePhaseOutput, 3> phases{};
    bool monitorCommands = false;
    int serialBaud = 9600;
    int samples() const { return bufferSize * trace::BlockSamples; }
};
// The set-up from the shared state (the buffer window brought within the
// record the array form allows).
TraceSetup CurrentTraceSetup();

// How long a fetch reply may take on each link before the capture fails.
struct TraceTimeouts {
    int gpibMs = 3000;        // the board's time-out for the fetch is 3 s as well
    int lanMs = 6000;
    int serialFloorMs = 2000; // plus serialFactor times what the reply's bytes take at the baud rate
    double serialFactor = 2.0;
    int drainMs = 2000;       // the longest the serial input is drained afterwards
};
TraceTimeouts& TraceTransferTimeouts();
// The RS-232 time-out of a reply of `bytes` characters.
int SerialReplyTimeoutMs(int bytes, int baud);

// One call: the first capture of a pass arms and starts the acquisition.
struct TraceCapture {
    bool arm = true;
    TraceQuantity kind = TraceQuantity::Voltage;
    int phase = 0;                    // 0..2 for A..C
    std::optional<TraceParam> param;  // names the trace in its title
    float sampleIntervalUs = 10.4f;   // the interval of the run, for the simulated pre-trigger
    float trigPhaseDeg = 0;           // the window's trigger phase entry
};

// The status of a capture the operator aborted.
inline constexpr const char* TraceAbortedText = "Acquisition aborted by the operator.";

struct TraceCaptureOutcome {
    enum class Status {
        Captured,  // the samples are in the buffer
        Refused,   // a set-up command was refused; nothing was started or fetched
        Failed,    // the transfer failed or the record cannot be used
        Missing,   // no reply to the fetch: nothing decoded, the buffer unchanged
    };
    Status status = Status::Failed;
    QString error;
    QString message;                 // Missing: what a box tells of it (the caller shows it)
    int samples = 0;                 // n
    Extremes extremes;               // of the samples, when captured
    QString captureTime;             // "mm-dd-yyyy , hh:mm:ss"
    QString title;                   // from the parameter; empty: unchanged
    float captureFrequency = 0;
    std::optional<float> periodUs;   // the interval the source reported back
    bool ok() const { return status == Status::Captured; }
};

// What the capture tells the window and asks of it.
struct TraceHooks {
    std::function<void(const QString&)> status;     // the status-bar text
    std::function<void(bool)> busy;                 // hourglass on / off
    std::function<bool()> abortRequested;           // the operator pressed Abort
    std::function<void()> clearAbort;
};

// Captures one record into out[0 .. n-1] (n = setup.samples()). The buffer
// is written only when the whole record arrived and decoded; a refused
// set-up, a failed transfer, a short or malformed block leave it as it was,
// show why in a message box and give no extremes. A fetch that got no reply
// at all (none, or none before the time-out) is Missing: the buffer stays,
// no extremes, "Error transfering waveform data!", and the box's text in
// `message` for the caller to show once; it counts as an unanswered query,
// so a source that answers nothing else either is probed and found silent
// (then the capture fails on the loss).
TraceCaptureOutcome AcquirePhaseTrace(const TraceSetup& setup, const TraceCapture& capture, float* out,
                                      const TraceHooks& hooks);

// The simulated record (no link): noise within +-0.25 with the output off;
// with it on, the programmed waveform of the phase from the trigger angle,
// zeros before the trigger for a negative offset. `random` (uniform in
// [0, 1)) gives the noise; empty: the program's generator. Returns the
// extremes of the samples written, the zeros before the trigger left out.
Extremes SimulatePhaseTrace(const TraceSetup& setup, const TraceCapture& capture, float* out,
                        const std::function<double()>& random = {});

// The sample interval the source reported, in seconds, as microseconds;
// nothing for a reply that is no number, or 0, negative, 1 s or more, or so
// small that it is no normal float in microseconds.
std::optional<float> ReadBackInterval(const QString& reply);

// The date and time of a capture: "mm-dd-yyyy , hh:mm:ss".
QString CaptureTimeText(const QDateTime& when);

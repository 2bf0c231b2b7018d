#pragma once
#include "TraceState.h"
#include <QString>
#include <array>
#include <optional>
#include <vector>

// Waveform trace files (".wfd"): comma-separated fields, text in double
// quotes, numbers with "." as the decimal point, lines ended by CR LF.
//   lines 1-8   one readout each: "<name> =<TAB><value>"
//   line 9      VoltMax, VoltMin, CurrMax, CurrMin, PowerMax, PowerMin
//   line 10     the capture's date and time, quoted
//   line 11     the trace title, quoted; it names the kind of sample block
//   line 12     n, samples per trace
//   line 13     the text of the offset box (ms), quoted
//   line 14     the sample interval, microseconds
//   line 15 on  the samples, one a line (an empty line: a sample that did
//               not come, trace::MissingSample); for Both voltage and current of
//               each index in turn, for all phases A, B and C in turn.

// The kind a title names: "Current..." 1, "Voltage..." 0, "Power..." 2,
// "Three phase Voltage" 4, "Three phase Current" 5, any other title 3.
TraceParam TraceKindOfTitle(const QString& title);

struct WaveformFileContents {
    TraceParam kind = TraceParam::Voltage;
    std::array<QString, TraceReadoutCount> readouts;  // the values (after the TAB)
    float voltMax = 0, voltMin = 0, currMax = 0, currMin = 0, powerMax = 0, powerMin = 0;
    QString captureTime;
    QString title;
    int sampleCount = 0;       // at most 4096
    QString offsetText;
    QString intervalText;      // as the file spells it
    float sampleInterval = 0;  // microseconds
    std::vector<float> samples;  // the kind's layout: n, 2n (V then I) or 3n (A, B, C)
};

// The whole text of a file of the window's parameter (none: no samples).
// Readout names are those of the window (dcMode: "I dc").
QString WaveformFileText(const TraceState& st, std::optional<TraceParam> param, const QString& offsetText,
                         bool dcMode);
// Writes the file whole or not at all; false with the reason in *error.
bool WriteWaveformFile(const QString& path, const TraceState& st, std::optional<TraceParam> param,
                       const QString& offsetText, bool dcMode, QString* error);

// Reads a file; nothing and the reason (with its line) in *error when it
// cannot be read whole. The stored extremes are kept as they are.
std::optional<WaveformFileContents> ReadWaveformFile(const QString& path, QString* error);
std::optional<WaveformFileContents> ParseWaveformFile(const QString& text, QString* error);

// Puts what was read into the window's state: the kind's samples, the six
// extremes, time, title, sample count, interval and readouts; the other
// sample arrays keep what they held.
void ApplyWaveformFile(TraceState& st, const WaveformFileContents& f);

// ".wfd" is added to a name without any ".".
QString WaveformFileName(const QString& chosen);

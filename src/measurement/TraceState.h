#pragma once
#include <core/SourceState.h>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

class PlotView;

// What the waveform trace window holds between captures, the trace
// parameter convention, the eight readouts and the drawing of a held trace.

// The trace parameter: the position chosen in the window's parameter list.
// The same index selects the samples, the graph settings, the titles and
// the kind of trace file.
enum class TraceParam : int {
    Voltage = 0,
    Current = 1,
    Power = 2,
    Both = 3,               // voltage and current of one phase
    ThreePhaseVoltage = 4,  // phases A, B, C back to back
    ThreePhaseCurrent = 5,
};
constexpr int TraceParamCount = 6;
// The parameter of a list position; nothing for a position outside the six.
std::optional<TraceParam> TraceParamFromIndex(int index);
// Traces drawn for a parameter: 1, 2 (Both) or 3 (all phases).
int TraceCount(TraceParam p);
// "Voltage phase A", "Current phase B", "Power phase C", "Volt & Curr phase A",
// "Three phase Voltage", "Three phase Current".
QString TraceTitleFor(TraceParam p, int phase);
// The letter of a phase index: 'A', 'B', 'C'.
QChar PhaseLetter(int phase);

constexpr int TraceReadoutCount = 8;
// Names of the readouts: "V rms", "V dc", "V THD", "I rms" ("I dc" in DC
// mode), "I CF", "I THD", "Power", "PF".
QString TraceReadoutName(int k, bool dcMode);
// The values a cleared window shows: "0.00", "0.00", "0.00 %", "0.000",
// "1.414", "0.00 %", "0.0", "1.000".
const std::array<QString, TraceReadoutCount>& ClearedTraceReadouts();

struct TraceState {
    TraceState();

    std::vector<float> volt;       // 4096: voltage of the selected phase
    std::vector<float> curr;       // 4096: current of the selected phase
    std::vector<float> both;       // 8192: voltage in 0..n-1, current in n..2n-1
    std::vector<float> power;      // 4096: instantaneous power
    std::vector<float> threeVolt;  // 12288: phases A, B, C, n each
    std::vector<float> threeCurr;  // 12288

    int selectedPhase = 0;
    QString captureTime;           // "mm-dd-yyyy , hh:mm:ss"
    QString traceTitle;
    bool paramClickEnabled = true;
    float captureFrequency = 0;    // Hz, shown in the titles
    float sampleInterval = 0;      // microseconds, for the time axis
    int sampleCount = 0;           // n, at most 4096
    bool replotPending = false;
    bool abortRequested = false;
    float voltMax = 0, voltMin = 0;
    float currMax = 0, currMin = 0;
    float powerMax = 0, powerMin = 0;
    std::array<QString, TraceReadoutCount> readouts;

    std::vector<float>& samples(TraceParam p);
    const std::vector<float>& samples(TraceParam p) const;
    // n for one trace, n * TraceCount for the parameter.
    int pointsOf(TraceParam p) const { return sampleCount * TraceCount(p); }
};

// Smallest and largest of n values, starting from the first; (0, 0) for none.
struct Extremes {
    float max = 0;
    float min = 0;
};
Extremes ExtremesOf(const float* values, int n);

// Statistics lines of the graph's subtitle (workstation decimal separator).
QString VoltageStatistics(float max, float min);
QString CurrentStatistics(float max, float min);
QString PowerStatistics(float max, float min);

// How a held trace is drawn.
struct TraceGraphLayout {
    int traces = 1;
    int points = 0;
    int grid = 0;                          // stored grid code
    bool leftFixed = false, rightFixed = false;
    float leftMaximum = 0, rightMaximum = 0;
    std::array<int, 3> colours{};          // palette indexes of the traces
    QStringList labels;                    // trace labels, empty for one trace
    QString title;
    QString subtitle;
    QString leftAxis = QStringLiteral("Voltage");
    QString rightAxis = QStringLiteral("Current");
    bool rightAxisVisible = false;
    QMap<int, QString> pointLabels;        // time axis: point -> "12.5 ms"
};

// The graph of a parameter (nothing chosen: one trace with all settings 0).
// Titles carry the present phase choice and CaptureFrequency, or the DC
// suffix; the time axis starts at offsetMs.
TraceGraphLayout TraceGraphFor(const TraceState& st, std::optional<TraceParam> p, OutputMode mode,
                             const WaveSettingsRec& ws, qint32 offsetMs);
// Labels of the time axis: point 0 and every tenth of the trace.
QMap<int, QString> TraceTimeLabels(int points, float sampleIntervalUs, qint32 offsetMs);

// Sets the graph up (black background, white text and lines, the trace
// colours from the palette, one line style per trace), hands it the first
// traces x points samples, trace after trace, and redraws it.
void DrawTraceGraph(PlotView& view, const TraceGraphLayout& layout, const float* samples);

// ---- entries of the window ----

// The trigger offset box: the whole part (rounded down) of the typed number,
// limited to -104 (-312 in three-phase mode) .. 1000 ms, and its text "###0".
struct OffsetEntry {
    qint32 value = 0;
    QString text;
};
OffsetEntry ApplyOffsetEntry(const QString& typed, bool threePhase);
// The offset spin buttons: one up (below 1000) or one down (above the low
// limit); a value outside the range only moves towards it.
OffsetEntry StepOffset(const QString& typed, bool up, bool threePhase);
// Lowest offset: -104 ms, or -312 ms in three-phase mode.
qint32 OffsetLow(bool threePhase);

// The sample interval box: a whole number of steps (10.4 us, 31.2 us in
// three-phase mode; halves to even), 1 to 10 steps; text "##0.0".
struct PeriodEntry {
    float value = 0;
    QString text;
};
PeriodEntry ApplyPeriodEntry(const QString& typed, bool threePhase);
// The spin buttons: one step up or down within 1 to 10 steps.
PeriodEntry StepPeriod(const QString& typed, bool up, bool threePhase);
float PeriodStep(bool threePhase);

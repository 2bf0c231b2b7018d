#pragma once
#include <QString>
#include <functional>
#include <optional>

// Output modulation: a two-level list that swings the output voltage (AM) or
// frequency (FM) around an average level for a run time. Everything here
// works without a window; frmModulation only shows and edits it.

namespace modulation {

enum class Tab : int { Voltage = 0, Frequency = 1 };

// One tab's settings.
struct ModulationRec {
    float average = 0;   // volts (RMS, or DC volts in DC mode) or hertz
    float depth = 0;     // same unit, never negative
    float rate = 10;     // modulation periods per second
    int runTime = 1;     // whole seconds
    int phases = 1;      // voltage only: bit 1 A, bit 2 B, bit 4 C
};

// The source facts the checks and the list need, read once from the shared
// state by the caller.
struct ModulationLimits {
    bool dcMode = false;
    bool highRange = false;
    float acVoltLow = 0, acVoltHigh = 0;
    float dcVoltLow = 0, dcVoltHigh = 0;
    float freqMin = 0, freqMax = 0;
};

// Defaults of a tab: depth 5 % of the average, 10 Hz rate, 1 s run time,
// phase A.
ModulationRec Defaults(float average);

// Entry corrections (typed text in, corrected text out).
QString NormalizeModDepth(const QString& text, Tab tab);
QString NormalizeModRate(const QString& text);
QString NormalizeRunTime(const QString& text);
// The longest run time the entry box takes, seconds.
inline constexpr int MaxRunTime = 32000;
// A stored run time brought to what the entry box takes: its magnitude, at
// most MaxRunTime (0 stays; the run makes it 1 s).
int ClampRunTime(qint64 seconds);
// The whole seconds of the run-time box (its magnitude, fraction dropped, at
// most MaxRunTime; no number gives 0).
int RunTimeFromText(const QString& text);

// Entry checks before a run: nullopt when acceptable, else the message.
// Voltages are checked against the limit of the range in use: the DC range
// limits in DC mode, the AC ones otherwise.
std::optional<QString> CheckVoltageModulation(const ModulationRec& r, const ModulationLimits& l);
std::optional<QString> CheckFrequencyModulation(const ModulationRec& r, const ModulationLimits& l);

// The list line of a tab.
QString BuildVoltageModList(const ModulationRec& r);
QString BuildFrequencyModList(const ModulationRec& r);

// The modulation file (.mod, INI). Save returns the error text ("" when it
// was written); Load returns false and leaves the records alone when the file
// cannot be read.
QString SaveModulationFile(const QString& path, const ModulationRec& volt, const ModulationRec& freq);
bool LoadModulationFile(const QString& path, ModulationRec& volt, ModulationRec& freq, QString* error = nullptr);

// What a run shows and asks of its window.
struct RunView {
    std::function<void(int maximum)> progressRange;
    std::function<void(int value)> progress;
    std::function<void(const QString&)> status;
    std::function<void()> showOutputState;
    std::function<void()> processEvents;
};

// The run of one tab. The shortest run is one second: a run time of 0 (from
// a file or a record never normalised) is raised to it at Start, so the
// count-down always ends.
class ModulationRunner {
public:
    explicit ModulationRunner(RunView view = {}) : m_view(std::move(view)) {}
    // Checks the record, closes the output relay when open and runs the
    // modulation; false when the entries were refused and nothing was sent.
    // The record's rate is expected normalised; the run time is raised to 1.
    bool start(Tab tab, ModulationRec& rec, const ModulationLimits& lim);
    // Abort, a close: nothing but the closing steps goes out after it.
    void abort();
    bool aborted() const { return m_abort; }

private:
    void run(Tab tab, const ModulationRec& rec, bool dcMode);
    void status(const QString& t);
    RunView m_view;
    bool m_abort = false;
    bool m_running = false;  // from Start to the end of the run
};

// Sends the commands that return the source to fixed mode.
void ResetModulationModes(bool acOutput);

}  // namespace modulation

#pragma once
#include "PreRun.h"
#include "Profile.h"
#include "ProfileHooks.h"
#include "SequenceGrid.h"
#include "TableBoxes.h"
#include "core/SourceTypes.h"
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

// The run of a test sequence: each linked range of steps becomes one set of
// source lists, started and followed until the source is idle, repeated or
// advanced by the execution option, stopped on request. No window: the run
// talks to its window through TableRunView.
namespace tables {

enum class ExecutionControl : int {
    AllSteps = 0,    // "Execute all steps"
    SingleStep = 1,  // "Single Step"
    LoopOnStep = 2,  // "Loop on Step"
};

// The operator's run options, read when a run starts.
struct RunOptions {
    ExecutionControl exec = ExecutionControl::AllSteps;
    bool returnSteady = false;   // "Revert to Steady State on Abort"
    bool autoAcquire = false;    // "Auto-acquire EUT Data after execution"
    bool trigOutBot = false;     // trigger output at the beginning of each sublist
};

// What the run knows of the source; fromSourceState() reads the globals.
struct RunSource {
    bool linked = true;
    OutputMode mode = OutputMode::Ac;
    bool threePhase = false;
    double frequency = 400.0;
    double freqMin = 45.0;
    double freqMax = 1000.0;
    double voltMax = 300.0;                 // maximum of the selected range
    std::array<double, 3> acVolt{};          // steady state
    std::array<double, 3> dcVolt{};
    std::array<std::array<float, 4>, 4> hfFactors{};  // [f][p], f = 0..3 (500..800 Hz), p = 1..3
    bool advanced = true;                   // the advanced-features option (waveform functions)
    QStringList waveforms;                  // the waveforms the source holds (its catalogue)
    // voltMax by the profile's range-maximum rule.
    static RunSource fromSourceState(const StepOptions& steps = StepOptions());
};

// How a run ended.
enum class RunOutcome : int {
    Completed = 0,
    Refused = 1,         // no sequence, or a range over the list size
    Cancelled = 2,       // the operator declined a warning
    Aborted = 3,         // Abort, or the output relay opened
    AlreadyRunning = 4,  // a start inside a run, beside another run or inside another exchange's wait
    LinkLost = 5,        // the link to the source was lost, the source went silent or the program is closing
    Failed = 6,          // the source refused a range (profiles whose source errors fail the run)
    Stuck = 7,           // the source stayed busy past its bound: the run ended there
};

// The test result the report record receives.
inline const QString kResultCompleted = QStringLiteral("Test completed");
inline const QString kResultUserAbort = QStringLiteral("User Abort");
inline const QString kResultRelayOpened = QStringLiteral("Aborted: output relay opened");
inline const QString kResultNotRun = QStringLiteral("Not run");

// What the window shows of a run, and the boxes it asks through.
class TableRunView : public virtual TableBoxes {
public:
    virtual ~TableRunView() = default;
    virtual void setRunning(bool running) { (void)running; }
    virtual void setStatus(const QString& text) { (void)text; }
    virtual void setStepProgress(const QString& label, int value, int maximum) { (void)label, (void)value, (void)maximum; }
    virtual void setTestProgress(const QString& label, int value, int maximum) { (void)label, (void)value, (void)maximum; }
    // Highlights rows first..last (single step: the next row to run).
    virtual void selectRows(int first, int last) { (void)first, (void)last; }
    virtual void showOutputState(bool on) { (void)on; }
    // The test-frequency selector shows entry index.
    virtual void showTestFrequency(int index) { (void)index; }
    // The entry the test-frequency selector shows (-1: none known).
    virtual int shownTestFrequency() const { return -1; }
    // Whether "Trig BOT" is the trigger option selected now (read as each
    // range's lists are sent); the view that cannot tell keeps the choice
    // the run started with.
    virtual std::optional<bool> trigOutBotNow() const { return std::nullopt; }
};

// The list points of one range, as sent (texts already formatted).
struct RangeLists {
    QStringList freq, freqSlew;
    std::array<QStringList, 3> volt, voltSlew, shape;
    QStringList dwell;
    double dwellSum = 0.0;
    qint64 loopCount = 1;
};

// The points of rows first..last; voltages and voltage slews multiplied by
// the high-frequency factor of the point's frequency when hfCorrection is on.
RangeLists BuildRangeLists(const CellGrid& grid, int first, int last, const RunSource& src, bool hfCorrection);
// The same with the profile's step options: frequency mask, empty-shape text, HF correction.
RangeLists BuildRangeLists(const CellGrid& grid, int first, int last, const RunSource& src, const StepOptions& steps);
// The factor of phase p (1..3) at frequency f.
double HfFactor(const RunSource& src, double f, int phase);
// The commands that program one range's lists (after the busy wait).
// listTrigger, when not empty, replaces the list-trigger command.
QStringList RangeCommands(const RangeLists& l, const RunSource& src, bool trigOutBot, const QString& listTrigger = {});
QStringList ListModeCommands(const RunSource& src, const StepOptions& steps = StepOptions());
// The source back in fixed modes (the function mode only where withFunction).
QStringList FixedModeCommands(OutputMode mode, bool withFunction);
// Trigger count, phase synchronisation and trigger-output form by the step options.
QStringList TransientTriggerCommands(const RunSource& src, bool trigOutBot, double phaseAngle, int count,
                                     const StepOptions& steps = StepOptions());
// The list frequency in the profile's frequency mask.
QStringList ListDefaultCommands(const RunSource& src, const StepOptions& steps = StepOptions());
// Phase A's AC restore ends in the profile's restore-function text.
QStringList RestoreSteadyCommands(const RunSource& src, const StepOptions& steps = StepOptions());
// The steady-state volts of every programmed phase ("volt:ac" or "volt:dc").
QStringList SteadyVoltageCommands(const RunSource& src);
// "freq:slew 440;:freq f" for a test-frequency entry; f = 0 (no command) for DC.
double TestFrequencyHz(const TestTableProfile& profile, int index);

class EutAcquisition;
class TableRun;

// "Acquire data at all frequencies": the EUT is measured at each entry of
// the group's sweep (once at `current` for a group without one), then the
// entry in use is selected again. Where the profile's sweep programs the
// output (FrequencySelect::FileOnly), each entry's frequency is set before it
// is measured and the frequency in use before the sweep is set again at the
// end, so no data file holds a frequency the output never ran at.
// show(entry) shows the entry selected.
QString AcquireAllFrequencies(EutAcquisition& acquisition, TableRun& run, int group, int current, bool threePhase,
                              const std::function<void(int)>& show);

class TableRun {
public:
    // Longest time the source may stay busy past a range's own duration, and
    // longest wait for it to become idle before a range is programmed.
    static constexpr double BusyMarginSeconds = 30.0;
    static constexpr int PollIntervalMs = 200;

    TableRun(ProfileBinding profile, TableRunView* view = nullptr) : m_profile(profile), m_view(view) {}

    // Runs the sequence. activeRow is the row a single-step or loop run starts at.
    // acquire is called after a completed run when autoAcquire is on.
    RunOutcome run(const SequenceGrid& sequence, int activeRow, const RunOptions& options,
                   const RunSource& source, const std::function<void()>& acquire = {});

    // Called once a run's checks have passed, before anything is sent: a
    // run refused or declined never gets here.
    std::function<void()> started;

    // cmdAbort: stops the lists and, when chosen, restores the steady state.
    void abort();
    // Output relay.
    void outputOn();
    // The relay Off button: during a run, asks first; `after` runs once it
    // has been answered (at once without a run).
    void outputOff(std::function<void()> after = {});
    // Programs the frequency of a test-frequency entry (AC modes); returns
    // the entry selected (DC moves to the first AC entry). Where the profile's
    // choice only names the data file, the source keeps its frequency unless
    // `program` asks for the entry's frequency all the same.
    int selectTestFrequency(int index, bool program = false);
    // Moves the output to hz (AC modes), as a test-frequency entry does.
    void programFrequency(double hz);

    bool running() const { return m_running; }
    bool abortRequested() const { return m_abort; }
    QString testResult() const { return m_result; }
    QStringList sourceErrors() const { return m_errors; }
    qint64 totalTestSeconds() const { return m_totalSeconds; }
    int nextActiveRow() const { return m_nextRow; }
    const RunSource& source() const { return m_src; }
    void setSource(const RunSource& s) { m_src = s; }
    // The options an abort outside a run restores by (the window's present choices).
    void setOptions(const RunOptions& o) { m_opt = o; }

private:
    // Opens the relay; during a run that ends the run with its closing steps.
    void openRelay();
    bool checks(const SequenceGrid& sequence, const RunOptions& options, RunOutcome& outcome);
    // The box text of an aborted step, in the order the profile gives.
    QString stepAbortedText(const QString& error) const;
    void executeRange(const SequenceGrid& sequence, int first, int last);
    // "Trig BOT" as the view shows it now, else as the run started.
    bool trigOutBotNow() const;
    bool waitWhileBusy(double seconds, bool pause);
    // True (and the result says why) once the link to a linked source is down.
    bool linkDown();
    // The restore of an abort asked while the run still unwinds.
    void finishAbort();
    void updateStepProgress(double seconds);
    void abortAndRestore(bool sendAbort = true, bool openRelay = false);
    void send(const QString& cmd);
    void status(const QString& text);
    void recordError(const QString& text);
    const TestTableProfile& profile() const;
    TableBoxes& boxes() const;

    ProfileBinding m_profile;
    TableRunView* m_view;
    RunSource m_src;
    RunOptions m_opt;
    bool m_running = false;
    bool m_abort = false;
    bool m_restorePending = false;
    bool m_relayOffPending = false;  // the relay Off ended the run: it opens after the restore
    QString m_stuck;  // why a busy wait ended the run (empty: it did not)
    QString m_result = kResultNotRun;
    QStringList m_errors;
    qint64 m_totalSeconds = 0;
    int m_testProgress = 0;
    int m_nextRow = 1;
};

}  // namespace tables

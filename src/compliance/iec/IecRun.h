#pragma once
#include <core/CommandServices.h>
#include "IecTables.h"
#include <core/LinkHealth.h>
#include <reports/TestReport.h>
#include <QColor>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

// The EN 61000-4-11 test run without its window: the start, the
// timer-driven sequence state machine, the peak inrush pre-test, the stop
// path and the read-back. The window shows what the run tells its view and
// forwards its buttons and its timer's ticks.

// The interval timer that drives the run (the window's SelfTimer; tests use
// a timer they fire themselves).
class RunTimer {
public:
    virtual ~RunTimer() = default;
    virtual void setEnabled(bool on) = 0;
    virtual bool enabled() const = 0;
    // Milliseconds; 0 stops the ticks.
    virtual void setInterval(qint32 ms) = 0;
    virtual qint32 interval() const = 0;
};

// What the run shows and asks of its window.
class IecRunView {
public:
    virtual ~IecRunView() = default;
    virtual void setStatus(const QString& text) = 0;                  // status panel 1
    virtual void setResult(const QString& text, const QColor& c) = 0;  // verdict label
    virtual void setMeasurement(int index, const QString& text) = 0;  // 0 voltage, 1 current
    virtual void setPeakCurrent(const QString& text) = 0;
    virtual void selectGridRow(int row) = 0;  // 0 the heading row, else the running sequence
    // True: start, print and set-up pages off, Stop on; false: the reverse.
    virtual void setRunning(bool running) = 0;
    virtual void setAbortEnabled(bool on) = 0;
    virtual void appendObservation(const QString& note) = 0;
    virtual void setPreTestDelayText(const QString& text) = 0;
    virtual void showOutputState() = 0;
    virtual void setMeasTimerEnabled(bool on) = 0;
};

// The window's entries a run starts from.
struct IecRunInputs {
    QString testFilePath;
    QString unom, fnom;  // the nominal entries as shown
    QString eut, testedBy, comment, site, temperature, humidity, pressure;
    bool includePeak = false;
    QString preTestDelay;
};

// The report record's facts of the test the entries describe: headers,
// title, test file, type, nominal values and user data; no times, no result.
void FillIecTestFacts(ReportInfoRec& info, const IecRunInputs& in, IecMode mode);

// The source facts a run needs, read from the shared state in one place.
struct IecSourceFacts {
    bool linked = false;        // false: simulated source, nothing is sent
    bool threePhase = false;
    bool advanced = false;      // waveform shape commands available
    int relayHoldoffMs = 0;
    int pcSecondMs = 970;       // length of one counted second
    double waveAcqPeriodUs = 10.4;
    double currentLimit = 0;    // the source's current limit per phase
    double phaseACurrentLimit = 0;
    bool multiChassis = false;  // models 6, 7 and 8
    bool highRange = false;
};
IecSourceFacts CurrentIecSourceFacts();
// The shared output state after the run switched the output on (with a
// link), or after a simulated source was set to the nominal values.
void MarkOutputOn();
void SimulateNominalOutput(float unom, float fnom, bool threePhase);

// The peak current the source can deliver: the current limit, x3 on a
// single-phase source, x6 on a multi-chassis model, /2 in the high range.
double GetMaxPeakCurrent(double currentLimit, bool threePhase, bool multiChassis, bool highRange);

class IecRun {
public:
    // Ending: the run's closing read-back; the run lasts until its last
    // line has been answered.
    enum class State { Idle, PreTest, Initialising, PreTestDelay, Armed, Running, Delay, Paused, Finished, Ending };

    IecRun(IecRunView& view, RunTimer& timer);

    // The window's tables, mode, nominal values and report record.
    IecTestTables tables;
    IecMode mode = IecMode::Dips;
    std::array<float, 2> nominal{};  // Unom (V), Fnom (Hz)
    ReportInfoRec info;

    State state() const { return m_state; }
    bool active() const { return m_state != State::Idle; }
    int seqNo() const { return m_seqNo; }
    bool delayPending() const { return m_delayPending; }

    // Start: the grid (corrected cells are written back), then the pre-test,
    // the source set-up and the first tick one second later.
    void start(SequenceGridText& grid, const IecRunInputs& in);
    // A tick of the run's timer.
    void onTimer();
    // The Stop button.
    void stop();
    // The window closes: a run still going is stopped; an idle window is
    // aborted the same way (the source back in fixed mode at Unom, the
    // record aborted) unless another test is running on the source.
    void closing();
    // The program's shut-down: a run still going is stopped like Stop, and
    // its result says the program is closing.
    void stopForShutDown();

    // The sequence commands (one line each).
    QString BuildDipList(int row) const;
    QString BuildVariationList(int row) const;
    // Seconds the timer waits for a sequence.
    int SequenceSeconds(int row) const;

    // The read-back. While a run goes on it returns the errors the source
    // queued (they stop the run) instead of clearing them; the run's own
    // last read-back, at its end, reads and clears them.
    ErrorQueueRead UpdateMeasurements();
    // The report record's start fields: the test's facts and the start time.
    void FillReportInfo(const IecRunInputs& in);

    // The pre-test; abort is true when it was cancelled or stopped. peak is
    // none when a shot's peak reading did not come (not measured).
    void RunInrushTest(bool& abort, std::optional<float>& peak);

    // Sources of facts and time: tests replace them.
    std::function<IecSourceFacts()> sourceFacts = CurrentIecSourceFacts;

private:
    // How a run that reached no verdict ended, as its record, its verdict
    // label and the status panel say it.
    struct RunEnd {
        QString result;
        QString label;
        QString status;
    };
    static RunEnd OperatorAbort();

    // True when the source is set up. A set-up that failed names what
    // failed in `failure`; one cut short (a stop, a lost link) leaves it
    // empty: its own path records the end.
    bool InitSource(bool threePhase, QString& failure);
    void RunNextSequence();
    void TriggerAtPhase(double degrees);
    // The closing steps of every run that reached no verdict.
    void AbortTest(const RunEnd& end = OperatorAbort());
    // True once the link to a linked source is down; the run then ends at
    // once with a result that says why (no EUT question, no verdict).
    bool linkDown() const;
    void endOnLinkLoss();
    void RestoreFixedMode();
    void backToIdle();
    // The source refused the sequence, or its error read did not answer.
    void refused(const ErrorQueueRead& read);
    bool completionPoll(const QString& query);
    bool oneSecondStep();
    void send(const QString& cmd);

    IecRunView& m_view;
    RunTimer& m_timer;
    State m_state = State::Idle;
    int m_seqNo = 0;
    bool m_delayPending = false;
    bool m_stopRequested = false;
    IecRunInputs m_inputs;
    IecSourceFacts m_facts;
    // Registered while the run goes on: the program's shut-down stops it.
    std::unique_ptr<StoppableRun> m_shutDownStop;
    // The source is the run's from its start to the end of its closing
    // steps, between the timer's ticks too.
    std::unique_ptr<SourceHold> m_hold;
};

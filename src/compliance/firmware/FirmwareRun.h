#pragma once
#include "FirmwareSelection.h"
#include "FirmwareTables.h"
#include <reports/TestReport.h>
#include <QDateTime>
#include <optional>
#include <QString>
#include <functional>

// The run engine of the firmware-driven test windows: it takes the boxes
// that run in table order, starts each test in the source with one command
// (the window's prefix and the entry's suffix), counts it down while polling
// the source until it reports the test finished, and records the outcome of
// the run in the report record. The window variants differ in how they set
// the source up, how a box is run and how a countdown tick polls; each is a
// subclass (the advanced MIL-STD-704 window adds its own).

// What the run shows on its window.
class FirmwareRunView {
public:
    virtual ~FirmwareRunView() = default;
    virtual void setStatus(const QString& text) = 0;
    virtual QString statusText() const = 0;
    virtual void setProgress(int value, int maximum) = 0;
    // The box under test is marked (black on cyan) while it runs.
    virtual void markBox(int group, int index, bool running) = 0;
    // The window's test frames, selections and print commands are locked
    // during a run; Abort stays usable.
    virtual void setLocked(bool locked) = 0;
    virtual void setTestTime(const QString& text) = 0;
    virtual void showOutputState() = 0;
};

// The run's outcome texts as the report record holds them.
inline constexpr const char* kResultRunning = "RUNNING";
inline constexpr const char* kResultCompleted = "COMPLETED";
inline constexpr const char* kResultAborted = "USER ABORT";
// A run in which the source refused at least one test command.
inline constexpr const char* kResultFailed = "FAILED";
// A run in which the error read after a test's command went unanswered:
// whether the source took the command, or the test raised an error, is
// unknown, so the run is not recorded as completed.
inline constexpr const char* kResultErrorUnread = "FAILED: the source did not answer its error read";
// An aborted run whose source never confirmed the end of the test it ran
// (its status polls after the abort went unanswered or said busy).
inline constexpr const char* kResultAbortUnconfirmed = "USER ABORT: the source did not confirm the end of the test";
// A run aborted while a ticked test was set up, before its command went
// out, records kResultAborted followed by which test, by its tab and box:
// "USER ABORT: aborted before Normal State: Voltage Surge (16.5.1.5.1)
// started" ("... was repeated" when the box had run already, as a repeat
// or at another frequency); aborted before any test was in hand, "USER
// ABORT: aborted before the test started".
inline constexpr const char* kResultAbortedBeforeTest = "USER ABORT: aborted before the test started";
// A run whose tests ended, aborted in the window's closing work (the
// advanced window's EUT measurements after the tests).
inline constexpr const char* kResultAbortedAfterTests = "USER ABORT: aborted in the EUT measurements after the tests";

class FirmwareRun {
public:
    FirmwareRun(FirmwareSelection& selection, FirmwareRunView& view);
    virtual ~FirmwareRun() = default;

    FirmwareWindow window() const { return m_sel.window; }
    ReportInfoRec info;          // the report record of the last run
    // The selections the last run started with (nothing before a run): its
    // report prints these, whatever is ticked or chosen since.
    std::optional<FirmwareSelection> ranSelection;
    OutputMode ranOutputMode() const { return m_facts.outputMode; }
    TestTable table;             // the command table

    bool running() const { return m_running; }
    // The last run was aborted but the source never reported the end of
    // the test it had in hand.
    bool sourceStillRunning() const { return m_sourceStillRunning; }
    bool abortRequested() const { return m_abortRequested; }
    // The test commands the source refused during the last run.
    QStringList refusedCommands() const { return m_refused; }

    // Rebuilds the table as the window's selections ask (activation,
    // selection changes and the start of a run).
    virtual void rebuildTables() = 0;
    // Runs the boxes that the operator ticked and can see and use.
    void RunTestSequence();
    // Asks the source to abort and stops the run once the source reports
    // the end of the present test (no further repeats, boxes or
    // frequencies); a source that does not report it within a few polls
    // ends the run with a result that says so.
    void AbortTest();
    // The test time estimate for the present table and boxes.
    virtual QString EstimateTestTime(const QDateTime& now) const;

    // Sources of facts: tests replace them.
    std::function<FirmwareSourceFacts()> facts = CurrentFirmwareFacts;

protected:
    struct TestOptions {
        bool holdRelay = false;      // DO-160 voltage surges: the relay is held closed
        bool countdownOnly = false;  // MIL-STD-704 DC ripple: no polls until the time is up
    };

    // Set-up commands before the first test.
    virtual void prepareSource() = 0;
    // Runs one ticked box (table entry k). A variant that runs a box more
    // than once (repeats, frequencies) looks at m_abortRequested before each
    // further pass, so an abort stops the passes still to come.
    virtual void runBox(int group, int index, int entry);
    // Before the relay is closed for a test (the advanced window selects its
    // phases here).
    virtual void beforeTest() {}
    // Each countdown tick after the progress step (the advanced window logs
    // its measurements here), and the tick's wait in seconds.
    virtual void afterTick() {}
    virtual double tickSeconds() const { return 1.0; }
    // Extra seconds of the estimate for a box (repeats, frequency cycles).
    virtual qint64 estimateBox(int group, int index, int entry) const;
    // The message of a refused "ABORT".
    virtual QString abortFailedText() const = 0;
    // One countdown poll: true when the source reports the test finished.
    virtual bool pollDone(int remaining);
    // After the normal end or abort, before the window is unlocked.
    virtual void finishRun(bool /*aborted*/) {}
    // What the run could not write to its files (data files, log lines),
    // naming each file and the reason: told in a box once the run has
    // ended, and in its final status. Empty when everything was written.
    virtual QString notWritten() const { return {}; }
    // The test type the report record names for an AC run (empty: the default).
    virtual QString reportTestType() const { return {}; }
    // Keeps the selections the run starts with for its report.
    virtual void keepRanSelection() { ranSelection = m_sel; }

    void ExecuteTest(const QString& suffix, int seconds, TestOptions options);
    // The run itself, between the checks at Start and the box of what it
    // could not write; the final status it set.
    QString runSequence();
    bool PollOperationComplete(int remaining);
    void readOwedAbortErrors();
    // True once the link to a linked source is down (the run then stops).
    bool linkDown() const;
    // Status polls after Abort before the run stops waiting for the end.
    static constexpr int MaxPollsAfterAbort = 5;
    // True once an aborted test outlived those polls: the source still
    // runs it, so no further command of the run may start a test.
    bool m_sourceStillRunning = false;
    void send(const QString& cmd);

    FirmwareSelection& m_sel;
    FirmwareRunView& m_view;
    FirmwareSourceFacts m_facts;
    bool m_running = false;
    bool m_abortRequested = false;
    // Aborted while a query of the run waited: the error read that ends the
    // abort goes out from the run once the query has ended.
    bool m_errorReadOwed = false;
    // What the abort came before, as the record says it ("Normal State:
    // Voltage Surge (16.5.1.5.1) started"); empty when it came during a test.
    QString m_abortedBefore;
    // Test commands the run sent.
    int m_testsStarted = 0;
    // The ticked box in hand, named by its tab and caption, and the test
    // commands the run had sent before it.
    QString m_boxInHand;
    int m_testsBeforeBox = 0;
    QStringList m_refused;
    // Test commands whose error read (after the command, or after the
    // test) went unanswered.
    QStringList m_errorsUnread;
};

class Do160Run : public FirmwareRun {
public:
    using FirmwareRun::FirmwareRun;
    void rebuildTables() override;

protected:
    void prepareSource() override;
    void runBox(int group, int index, int entry) override;
    qint64 estimateBox(int group, int index, int entry) const override;
    QString abortFailedText() const override;
};

class Mil704Run : public FirmwareRun {
public:
    using FirmwareRun::FirmwareRun;
    void rebuildTables() override;

protected:
    void prepareSource() override;
    void runBox(int group, int index, int entry) override;
    QString abortFailedText() const override;
};

// The repeat count of the power-interruption test: 1 to 9.
int RepeatCount(const QString& text);

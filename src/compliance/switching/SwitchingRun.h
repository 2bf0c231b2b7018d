#pragma once
#include "SwitchingList.h"
#include "SwitchingRecord.h"
#include "SwitchingTables.h"
#include <QString>
#include <optional>

// A switching-transients test on the source: the nominal steady state, the
// list modes of the selected phases and the trigger set-up, then for each
// grid row its list program, triggered and watched until the source is no
// longer busy, then "abort" and the error queue. Also the output relay, the
// neutral list the window loads at opening and the fixed modes it restores
// at closing.

namespace switching {

// The window's values at one moment.
struct Snapshot {
    TestSelection selection = TestSelection::Table11;
    QString typeText;
    TestValues values;
    std::array<bool, 3> phaseEnabled{true, true, true};
    QString testFile;
    UserData user;
};

class SwitchingRunView {
public:
    virtual ~SwitchingRunView() = default;
    virtual void setStatus(const QString& text) = 0;
    // Running: the test selection, Start and Run Start off; Print on.
    virtual void setRunning(bool running) = 0;
    virtual void setStartEnabled(bool on) = 0;
    virtual void setAbortEnabled(bool on) = 0;
    // The relay buttons and the output indicator.
    virtual void showRelay(bool closed) = 0;
    virtual Snapshot snapshot() = 0;
    // A row was built: the preview, its row label, the rewritten Vnom (and
    // delay) boxes.
    virtual void showBuild(const TransientList& list, int row) = 0;
};

// How the last run ended.
enum class RunEnd {
    None,         // no run yet, or refused before anything was sent
    Completed,
    Aborted,      // Abort, the relay opened or the window closed
    SourceError,  // the source reported an error after a transient
    ErrorUnread,  // the error read after a transient went unanswered
    Stopped,      // the link is down (reported once) or the program is closing: RunStopText()
};

class SwitchingTest {
public:
    explicit SwitchingTest(SwitchingRunView& view);

    bool running() const { return m_running; }
    // Start's question whether to close the relay is open: the run is on
    // the call stack, and its Abort or the window's close closes the
    // question with it.
    bool asking() const { return m_asking; }
    RunEnd lastEnd() const { return m_end; }
    const SwitchingRecord& record() const { return m_record; }
    SwitchingRecord& record() { return m_record; }
    // The window's values the last run started with; nothing before a run.
    const std::optional<Snapshot>& ran() const { return m_ran; }

    // The window's events.
    void start();
    void abort();
    void outputOn();
    void outputOff();
    // Opens the relay; during a run that ends the run with its closing steps.
    void openRelay();
    // Builds row `row` (clamped to the grid) of the given values and shows
    // it; nothing is sent.
    TransientList previewRow(const Snapshot& s, int row);
    // The window closes: a run in progress is aborted as by Abort; an idle
    // window sends "abort".
    void stopForClose();
    // The program's shut-down stops a run in progress: its abort goes out
    // (at once, or as soon as the query that waits has ended) and the run
    // ends saying the program is closing.
    void stopForShutDown();

    // The neutral list program sent when the window opens.
    void ResetList();
    static QString ResetListCommand(int k);
    // Back to fixed modes when the window closes.
    void RestoreFixedModes();

private:
    void SetListModes(const Snapshot& s);
    void SetupTrigger(const Snapshot& s);
    // Builds row `row` of the values taken at Start, sends its lists and
    // runs the transient.
    void runRow(const Snapshot& s, int row);
    // Plays the transient the lists hold; `last` for the run's last row.
    void ExecuteTransient(bool last);
    // True once a way out ended the run (or a source error did): nothing
    // more of it is sent but its closing steps.
    bool stopping();
    void CheckSourceError();
    void endWith(RunEnd end);
    // The run's closing steps for a press that ends it (its relay opened
    // after them for Off): now, or once the query that waits has ended.
    void endRun(bool openTheRelay);
    // Sends the relay open and shows it so.
    void sendRelayOpen();
    void finish();

    SwitchingRunView& m_view;
    SwitchingRecord m_record;
    std::optional<Snapshot> m_ran;
    bool m_abort = false;
    // Aborted inside one of the run's query waits: its closing steps are
    // the run's to send once the query has ended.
    bool m_closingOwed = false;
    // Off ended the run inside such a wait: the relay opens after them.
    bool m_relayOwed = false;
    // The relay opens sent: one sent while the relay's close goes out
    // comes after it.
    int m_relayOpens = 0;
    // The abort and the error read are going out now.
    bool m_checking = false;
    bool m_running = false;
    bool m_asking = false;
    // The last row's transient has played out: the run's own end is under
    // way, and a press that comes now aborts nothing of it.
    bool m_ownEnd = false;
    RunEnd m_end = RunEnd::None;
    QString m_errorText;
};

// The record's result and the status line of a run's end.
QString ResultText(RunEnd end, const QString& errors);
QString EndStatusText(RunEnd end);

}  // namespace switching

#pragma once
#include "InputHold.h"
#include "LongOperations.h"
#include "SourceOwner.h"
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The health of the link to the source, one state for every link kind
// (LAN, RS-232, GPIB). The link layer sets it: a write or read error or a
// peer that closed the connection marks the link lost. A query left
// unanswered is no fault (some firmware leaves queries it does not know
// unanswered): the source is asked the probe every source answers (see
// Exchange.h) when the link must be put back in step after a time-out (LAN,
// RS-232), when a bounded number of queries in a row went unanswered, or
// when the bus refused a send, and only a probe that goes unanswered too
// marks the source silent (lost when the probe cannot even be sent). The first
// loss is reported once (one box, the status bar), from then on the command
// services refuse all traffic, and every run asks LinkIsDown() to end with a
// result that says why. Opening the link again in Interface Settings (Close,
// or Verify and the terminal, which reopen a link that is down), or a new
// connection, clears it.
enum class LinkHealth : int {
    Up = 0,
    Lost = 1,    // write or read error, closed peer, far end gone
    Silent = 2,  // the probe went unanswered
};

// Unanswered queries in a row after which the source is probed (the probe:
// see Exchange.h).
constexpr int MaxUnansweredQueries = 3;

LinkHealth CurrentLinkHealth();
bool LinkIsDown();
// What the status bar, the box and the runs' results say of a link that is
// down: "Connection to the AC source lost" or "The AC source stopped
// answering"; empty while it is up.
QString LinkDownText();
// The result a run records when it ended on a loss or a close: "Aborted: "
// and RunStopText().
QString LinkDownResult();
// Marks the link lost and, the first time, reports it.
void ReportLinkLost();
// The query services count the answers: an answered query clears the count,
// an unanswered one adds to it; true when the count reached the bound and
// the source is to be probed.
void NoteQueryAnswered();
bool NoteQueryUnanswered();
// The probe went unanswered as well: marks the source silent and, the
// first time, reports it.
void ReportSourceSilent();
// Queries in a row that went unanswered (0 when the last one was answered):
// a run whose closing check was not answered cannot call itself completed.
int UnansweredQueries();
// What every run asks at its waits: true when it must end now, because the
// link to a linked source is down, the program is closing (a close asked
// during the run; its abort has gone out already) or a command was dropped
// or refused during the run (NoteCommandDropped, NoteCommandRefused).
bool RunMustStop(bool linked = true);
// Why: LinkDownText(), the dropped command, "The program is closing" or,
// for a monitor, "The link to the AC source is being changed".
QString RunStopText();
// What a run's status shows when it stopped so: "Test stopped: <why>.".
QString RunStoppedStatus();
// Marks a long operation in progress for its lifetime (one that waits
// inside its own loop), taken from its entry of the program's list
// (LongOperations.h), which gives its kind and how a close stops it.
// A run: a close of the main window asked meanwhile sends the abort that
// stops it before anything else, when the run is one the abort stops; the
// run holds the source meanwhile (see SourceOwner.h), its name in the status
// text of a refused send. A monitor holds nothing by itself: each of its
// passes takes the source (MonitorPass), and between them every other
// window's action goes out.
class RunScope {
public:
    explicit RunScope(const LongOperation& op);
    // A run of this name (tests stand one in for a run of another window).
    explicit RunScope(const QString& run = {}, RunStop stop = RunStop::Abort);
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
    OperationKind kind() const { return m_kind; }
    // A run's hold of the source (a monitor holds it in its passes only).
    SourceHold& hold() { return *m_hold; }
    const QString& name() const { return m_name; }

private:
    void begin();
    QString m_name;
    OperationKind m_kind;
    RunStop m_stop;
    std::optional<SourceHold> m_hold;
    std::optional<OwnerTurn> m_turn;
};

// One pass of a monitor (a pass of the measurement cycle, one spectrum of
// the harmonic log, one trace): the source is the monitor's for the pass's
// lifetime, and input made meanwhile in any window is held and handed on
// once the pass is over, so it goes out between two passes. With
// `admitGuests` the watt-hour meter takes turns with the pass (its ticks
// may talk between the pass's lines, see SourceHold::admitGuests).
class MonitorPass {
public:
    explicit MonitorPass(const RunScope& monitor, bool admitGuests = false);
    ~MonitorPass() = default;
    MonitorPass(const MonitorPass&) = delete;
    MonitorPass& operator=(const MonitorPass&) = delete;

private:
    ExchangeInputHold m_input;
    SourceHold m_hold;
    OwnerTurn m_turn{m_hold};
};
// True while a monitor goes on (between its passes too).
bool MonitorInProgress();
// The monitor that goes on; empty when none.
QString MonitorName();
// What a run's or a monitor's start shows while a monitor goes on: "Not
// started: the <monitor> is running. Start again when it has ended."
QString MonitorRunningText();
// A change of the link in use (the Interface dialog's Close, Verify or Send
// with another link, Simulation mode among them) ends the monitors in
// progress first: a log never gets a reading of another link or of the
// simulated source. With a monitor in progress this asks every one of them
// to end at its next wait (MonitorsMustEnd) and returns true; `then` (the
// change) runs once the last has ended, back in the event loop, after the
// operator was told which monitor ended (dropped when context has gone
// first). False, and nothing done, while no monitor goes on.
bool EndMonitorsBeforeLinkChange(QObject* context, std::function<void()> then);
// True while the monitors in progress must end for a link change: each
// ends at its next wait or between two passes, its file closed whole.
bool MonitorsMustEnd();
// A run or a monitor goes on.
bool LongOperationInProgress();
bool RunInProgress();
// True while a run in progress is one the source's abort stops.
bool AbortStopsRunInProgress();
// The operator's abort of the run in progress (Abort, Stop, a close, Escape,
// Exit): once noted, the command services refuse every command and query
// of the run, and each wait of it ends at once, except inside the run's
// closing steps (ClosingSteps: the abort itself, the restore, the relay, the
// polls for the end of an aborted test). A run need not check its flag
// before each command: what it sends after the press never reaches the
// source. No run clears the state; it is cleared as a new run starts and
// once the last run has unwound. Noted only while a run goes on.
void NoteOperatorAbort();
// A monitor's own Stop or Abort (the harmonic log's Stop, the trace
// window's Abort, their window's close): from the press on nothing more of
// that monitor's own code reaches the source but its closing steps, and its
// waits end at once. It stops that monitor only: every other exchange, one
// running in the monitor's waits too, goes on as before.
void NoteMonitorStop(const LongOperation& monitor);
// True while the services refuse a run's traffic for the operator's abort,
// or the code running now is a stopped monitor's own.
bool AbortRefusesTraffic();
// The operator's abort of the run in progress was noted.
bool OperatorAbortNoted();
// The program's close (its main window's, the desktop's signal) sent the
// source's abort that stops the runs in progress: it is their abort, one for
// the way out, and the command services let no second "abort" of theirs go
// out. Cleared as a new run starts and once the last run has unwound.
void NoteCloseAbortSent();
bool CloseAbortSent();
// A run's own abort in its closing steps (a count-down that ended by
// itself, say), as the program's close finds it: none, on its way (handed
// to the link: queued behind a query, or waiting for a busy port), or
// written, with nothing of the run gone out since but more of its closing
// steps. Written, it is the way out's abort: the source runs nothing of the
// run any more, and the close sends none of its own. A line of the run
// outside its closing steps (it goes on and may start the source again)
// forgets it. Cleared as a new run starts and once the last run has unwound.
enum class RunClosingAbort { None, OnItsWay, Written };
RunClosingAbort RunClosingAbortState();
// A line of the run handed to the link; true when it is the run's closing
// abort, whose end NoteRunClosingAbortLeft then tells.
bool NoteRunLineHanded(bool abort);
// The run's closing abort has left the link's hands, written or not; true
// when the program's close waited for it (NoteCloseAbortOwed) and has not
// sent an abort of its own.
bool NoteRunClosingAbortLeft(bool written);
// The program's close found the run's closing abort on its way: the
// close's abort is that one once it is written, or goes out as soon as
// that one did not.
void NoteCloseAbortOwed();
// Inside a run's closing steps (a command sent there while a query waits is
// queued as an urgent one, never dropped).
bool InClosingSteps();
// Marks the run's closing steps for its lifetime: its commands, queries and
// waits go through after the abort.
class ClosingSteps {
public:
    ClosingSteps();
    ~ClosingSteps();
    ClosingSteps(const ClosingSteps&) = delete;
    ClosingSteps& operator=(const ClosingSteps&) = delete;
};
// A run that goes on between timer ticks (so no RunScope spans it) is
// registered for its lifetime with how it stops: the program's shut-down
// stops it before its own traffic, so its abort reaches the source and its
// result says the program is closing.
class StoppableRun {
public:
    explicit StoppableRun(std::function<void()> stop);
    ~StoppableRun();
    StoppableRun(const StoppableRun&) = delete;
    StoppableRun& operator=(const StoppableRun&) = delete;

private:
    int m_id;
};
// Stops every registered run (the shut-down's first step); while it does,
// RunStopText() says "The program is closing".
void StopRunsForShutDown();

// One run at a time in the whole program, and never one started inside
// another exchange's wait (a query waiting for its reply, the read-back of
// the source's settings): every runner asks before it sends anything. Empty
// when a run may start, else the text its window shows instead of starting
// (RunRefusedText, MonitorRunningText() or ExchangeWaitingText). A monitor
// starts by it too.
QString RunStartRefusal();
// The same for a single action that reads the source in several exchanges
// (a measurement): refused beside a run or inside another exchange's wait,
// it goes through beside a monitor, between its passes.
QString ActionStartRefusal();
inline const QString RunRefusedText =
    QStringLiteral("Not started: another test is running. Start again when it has ended.");
inline const QString ExchangeWaitingText =
    QStringLiteral("Not started: the AC source is answering another request. Start again when it is done.");
// A run goes on: one inside its own loop (RunScope) or one between timer
// ticks (StoppableRun).
bool AnyRunInProgress();
// An exchange of another part of the program waits for the source (a query
// or another reader of the link for its reply, the read-back of the
// source's settings, a dialog's set-up,
// a set-up run by WhenNoRunInProgress, in its own waits).
bool ExchangeWaiting();
// A window that sets the source up as it opens calls this with its set-up:
// run now when no run goes on and no exchange waits, else once the last run
// has ended (back in the event loop; dropped when context is gone first).
// True when it ran now. Inside its waits no run starts and no other set-up
// runs (a run it starts itself, or a modal window it opens, may run).
bool WhenNoRunInProgress(QObject* context, std::function<void()> setUp);
// What a window that waits for a run shows meanwhile.
inline const QString SetUpWaitsText =
    QStringLiteral("Waiting for the test in progress to end before the AC source is set up.");
// A command that the services dropped while a run goes on (sent while a
// query waited for its reply) fails the run: RunMustStop() is true and
// RunStopText() says so until the last run has ended.
void NoteCommandDropped();
// The same for a command the bus refused while the source still answers
// (a GPIB send with ERR set, the probe answered).
void NoteCommandRefused();
// The link was opened (again): up, counts cleared, reported again next time.
void ResetLinkHealth();
// Replies that came after their query had given up were recognised and
// dropped (the link layer calls this with how many). A late reply shows
// the source is there: it counts as an answer for the silent-source check.
// Once LateRepliesToReport of them have come since the link was opened,
// the operator is told once that the source answers later than the reply
// time-out (the box names the link and the time-out the late queries had,
// see exchange::OwedReplyTimeoutMs). Every link tells them alike: LAN and
// RS-232 as the probe or the next reply finds them, GPIB as the wait after
// a time-out reads the reply before the device clear.
void NoteLateReplies(int count);
// Late replies dropped since the link was opened.
int LateReplies();
constexpr int LateRepliesToReport = 3;
// The text of that box.
QString LateRepliesText();
// The link panel of the status bar: "USB/COM1", "IEEE-488 #1", "IP# ..." or
// "Simulation", marked when the link is down.
QString LinkStatusText();

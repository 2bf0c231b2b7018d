#pragma once
#include <QByteArray>
#include <QString>

// Every command and query to the source goes through these services.

// Sends a command; no reply, no check. Dropped while a query waits (during
// a run that fails the run: see NoteCommandDropped in LinkHealth.h).
void SendCommand(int offset, const QString& cmd);
// Whether the last line given to these services (a command, query or
// urgent command) went out on the link, or was queued to go out once the
// query in progress has ended; false when it was refused, dropped or its
// send failed. A source value stored beside a line is stored only then
// while the run's traffic is refused (StoredChangeRefused in SourceState.h).
bool LastLineWentOut();
// Abort, Stop and the like: never dropped. While a query waits, the command
// is queued, the wait ends at once (the query answers empty) and the command
// goes out as soon as the query has unwound; otherwise it goes out at once.
// Refused, as all traffic, once the program closes or the link is down;
// while a run holds the source, only the run's own (its code, or the press
// of its Abort or Stop once that has noted the operator's abort) goes out.
void SendUrgentCommand(int offset, const QString& cmd);
// The abort of the program's close for the runs in progress, one for the
// way out: none where the run's own closing abort is written already (that
// one is the way out's); where that abort is on its way (queued behind a
// query, or waiting for a busy serial port) the close sends its own only if
// it then does not go out. Afterwards the runs' own aborts go out no more.
void SendCloseAbort();
// True while an urgent command waits for the query in progress to end: every
// wait for a reply ends at once.
bool UrgentCommandPending();
// True from the moment a query begins until it has returned: also while
// its line is still being sent and while the link is put back in step, when
// window events may run (the send waits for the link) though no reply is
// awaited yet; and while another reader of the link waits (the terminal, a
// data block). A query asked meanwhile answers empty at once.
bool QueryInProgress();
// A run between two of its lines (before its next send, or at the head of
// its next step) takes in the input that came since its last wait: a way
// out seen there is the run's end before anything more of it is done, the
// program's end (File > Exit, SIGTERM) asked at once as the operator's
// Abort is. Does nothing inside an exchange, in the closing steps, with no
// run in progress or once the run's traffic is refused.
void TakeInWaysOut();
// True while a run, between two of its lines, takes in the input that came
// since its last wait (a way out seen there stops the next line).
bool TakingInWaysOut();
// As SendCommand, without the bus-monitor trace and the front-panel lock.
void SendCommandUntraced(int offset, const QString& cmd);
// As SendCommand, but the bus monitor shows `shown` in place of the command:
// for commands that carry an access code as an ordinary parameter.
void SendCommandMasked(int offset, const QString& cmd, const QString& shown);
// Sends, then reads the error queue; empty text on success, else the errors.
QString SendCommandChecked(int offset, const QString& cmd);
// Sends a query and returns the reply without its line end; empty text when
// nothing came within tmo seconds (counted towards a silent source, see
// LinkHealth.h), when the value stopped before its line end on LAN or RS-232
// (never a number cut in two; on GPIB END ends a value), when an urgent
// command cut the wait short, or when asked inside another reader's wait.
// The exchange (Exchange.h) reads it: a query whose whole reply did not come
// puts the link back in step first, so a late reply is never a later one's.
QString Query(int offset, const QString& cmd, int tmo = 1);
// True when the last Query went out on a link and its reply did not come
// whole in time (a late reply dropped, or one value cut short, is none).
bool LastQueryUnanswered();
// Asks for a comma-separated list (a spectrum: one value an order) and
// returns its reply up to the last field that came whole: a reply that
// stopped before its line end (cut short on the way, or read only in part)
// loses the field it stopped in and every one after it, so those orders are
// missing and never a number cut in two. A list that came to its end is
// taken as it came, however few its fields (the orders it did not carry
// are missing to the caller). Every spectrum the program fetches is read
// through here.
QString QueryList(int offset, const QString& cmd, int tmo = 1);
// The longest wait for the probe's reply with nothing at all coming (it
// starts again with every late line that comes): a source still working
// through a late reply, as long as its longest task (a self-test) takes,
// is late, not silent.
constexpr int ResyncWaitMs = 10000;
// A read that was not sent through Query (a data block) was cut short while
// its reply was still on its way: the link is put back in step before the
// next query, so the rest is never taken as its reply.
void NoteLinkOutOfStep();
// Asks the probe now (see Exchange.h), as the services do after unanswered
// queries: its own reply clears the count of unanswered queries; no reply
// marks the source silent, a refused send the link lost. Nothing is asked while the link is down, a probe is under way
// or an urgent command waits. True while the link is up.
bool ProbeSource();
// The reply without the CR and LF characters that end it: sources end their
// lines with LF or with CR LF. Every text reply read from a link goes through
// this before anything looks at it.
QString WithoutLineEnd(QString reply);
// What a read of the source's error queue found. The queue is read
// ("syst:err?") until the source answers 0: no error, or the errors it held.
// A read that got no reply in time (late, silent, cut short) or could not go
// out leaves the queue unknown: no answer, never "no error". The reply of a
// read the program gave up on may have carried an error, which is off the
// queue by then, so the queue is not read again: the caller acts as on an
// error it cannot clear. With no link nothing is asked: no error.
struct ErrorQueueRead {
    enum class Outcome { NoError, Errors, NoAnswer };
    Outcome outcome = Outcome::NoError;
    // The errors read, each after CR LF (for no answer, those read before it).
    QString errors;
    // No answer because the read never went out, or traffic is refused now
    // (the link is down, the program ends, the operator aborted the run,
    // another run holds the source, another exchange's wait held it): the
    // refusal is told where it is decided, and a run ends on it.
    bool refused = false;
    bool noError() const { return outcome == Outcome::NoError; }
    bool unanswered() const { return outcome == Outcome::NoAnswer; }
    // The errors, and for no answer (not refused) a line that says so after
    // them: empty only when the source answered that it holds no error.
    QString text() const;
};
ErrorQueueRead ReadSourceErrors();
// The line an error read that went unanswered adds to what it read.
inline const QString ErrorReadUnansweredText =
    QStringLiteral("The AC source did not answer its error read (syst:err?): its errors are unknown.");
// ReadSourceErrors as text (ErrorQueueRead::text): empty only for no error.
QString ReadErrorQueue();
// Writes one line to the serial port and waits for it to leave; true when it
// failed. On the other links only the command pause is taken.
bool SerialSend(const QString& cmd);
// Writes data to the serial port without a terminator; true when it failed.
bool SerialSendRaw(const QByteArray& data);
// Wait without window events (the thread sleeps; no busy loop).
void DelayMs(double ms);
// Wait in seconds with window events processed; blocks on the event loop
// between events. Ends at once after the operator's abort of the run in
// progress, outside its closing steps, and in a window's opening that a
// way out stopped.
void Wait(double s);

// How far the program's end has come. A close asked while an exchange or a
// run is in progress waits for it to unwind (Asked): the run stops at its
// next wait and nothing reaches the source but the abort that stops it and
// the run's closing steps, the same lines its Abort gives. Once the
// shut-down has sent its last command (Closed) nothing more reaches the
// source. Refused lines fail at once, without a message or a trace line.
enum class ProgramEnd { Running, Asked, Closed };
void SetProgramEnd(ProgramEnd end);
// A close was asked or the shut-down has ended (not Running).
bool ProgramClosing();
// The program is ending: a close was asked, the shut-down runs (its turn is
// taken, see ShutDownTurn) or it has ended. Then the link's health is not
// the operator's concern any more: a query left unanswered puts the link
// back in step by no probe (the shut-down asks each line once, with its own
// time-out) and a link that fails is marked down without a box.
bool ProgramEnding();
// True when the program's end refuses a line now: after the shut-down's
// last command, or while a close is asked outside a run's closing steps.
bool ProgramEndRefuses();
// True when sends and queries fail at once: the program is closing, the
// link in use is down (lost or silent; reported once, see LinkHealth.h,
// until the link is opened again), the operator aborted the run in
// progress outside its closing steps (NoteOperatorAbort in LinkHealth.h;
// the urgent commands still go out), or a run holds the source and the
// code running now is not the run's (SourceOwner.h; the status bar says
// so as a line is refused), or a way out stopped the window's opening whose
// code runs now (WindowOpening in InputHold.h).
bool TrafficRefused();

// The longest error queue read in one go; a source that never answers 0 is
// not read forever.
constexpr int MaxErrorQueueReads = 100;
// Resets the private guards of the services (tests).
void ResetCommandServicesForTests();

#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// The one reader of the source's link. Every reply the program reads from
// the source comes through here, whoever asked (a query of the services,
// the terminal, a data block, the identification) and on every link: LAN,
// RS-232 and GPIB at the source's address (the oscilloscope and the DMMs
// are other instruments on the bus and read themselves).
//
// The source answers every query line with one reply, in order, but a reply
// carries nothing that names its query. A wait that ends without its whole
// reply (a time-out, a block cut short, an abort inside the wait) leaves the
// link out of step: the reply, or its rest, may still come and would be
// read as the next query's. Before anything more is read it is put back in
// step. On LAN and RS-232 the probe goes out: a line whose reply carries a
// number the probe itself has just set, so that no earlier query can have
// given it; every line up to that reply is dropped. On GPIB the reply a
// query gave up on is waited for once more (one that comes is a late reply,
// dropped and told as on the other links), then a device clear makes the
// source drop whatever it still owes.
namespace exchange {

// One line that asks for a reply, and how long the reply may take.
struct Request {
    QString line;  // without its line end
    // GPIB: the address (-1: gGpibAddress + offset) and the board (-1:
    // gGpibBoard). RS-232: an offset other than 0 sends nothing.
    int offset = 0;
    int gpibAddress = -1;
    int gpibBoard = -1;
    bool gpibBlank = true;       // GPIB: a blank before the driver's LF, as the services' queries
    int gpibBuffer = 2048;       // GPIB: the reply's bytes kept (the rest of its message is dropped)
    int gpibTermination = 1;     // GPIB: the read's termination argument
    bool lockFrontPanel = true;  // GPIB: the front panel locked before the send
    // The caller's reply time-out in seconds, taken alike on every link:
    // above 1 it replaces the link's own time-out for this reply only; 1 or
    // less (0: no limit of the caller's own) keeps the link's own time-out
    // (see ReplyTimeoutMs), never a wait of nothing. On RS-232 it holds for
    // the first byte and again for the rest.
    int tmo = 1;
    int serialFirstMs = 0;  // RS-232: the first byte's wait instead (0: tmo)
    int serialRestMs = 0;   // RS-232: the rest's wait instead (0: tmo)
    bool commandPause = true;  // the command pause after the send (LAN; GPIB before its read)
    bool directWrite = false;  // RS-232: written to the open port as it is (identification)
    // Runs between the send and the wait for the reply (the terminal's
    // waits for a reset or a self-test).
    std::function<void()> afterSend;
    // From the send on, commands are held (gQueryBusy, cleared by the
    // caller): the services' queries.
    bool holdSends = false;
};

struct Reply {
    QString text;             // without its line end
    bool sent = false;        // the line went out
    bool sendFailed = false;  // the bus refused the send (GPIB)
    bool arrived = false;     // bytes of the reply came (an empty line is a reply)
    bool ended = false;       // ... up to its line end
    int late = 0;             // late replies of earlier lines dropped meanwhile
};

// The link's own reply time-out on RS-232, as the GPIB board's standing
// T1s and the LAN time-out the program sets when it starts.
constexpr qint64 SerialLinkTimeoutMs = 1000;
// The wait in ms for a caller's time-out of tmo seconds (Request::tmo) on
// RS-232; LAN and GPIB keep their own standing time-out for tmo 1 or less.
qint64 ReplyTimeoutMs(int tmo);

// Sends the line and reads its reply on the link in use (window events run
// while it waits; sends stay held from the send on, see gQueryBusy). A wait
// that ended without the whole reply leaves the link out of step; Settle
// puts it back. Asked inside another exchange's wait it sends nothing.
Reply Ask(const Request& r);

// After a reply's wait: a link left out of step is put back in step now
// (GPIB: the device clear, after one more wait for a reply the query gave
// up on; LAN and RS-232: the probe), unless an urgent command waits for the
// wait to end: then before the next line is read. What the probe found when
// one went out; on GPIB, a late reply read before the clear.
struct ProbeOutcome {
    bool sent = false;
    bool answered = false;  // the probe's own reply came: the link is in step
    int late = 0;           // lines dropped before it
};
std::optional<ProbeOutcome> Settle();
// Before a line goes out whose reply will be read: a link still out of step
// is put back in step first. False when it could not be (the link went down
// or an urgent command waits). `opening` (the identification): no verdict
// on the link is drawn from the probe (the identification tells its own).
bool PutInStep(bool opening = false);
// A read that was not an Ask (a data block) ended without all of its reply.
void NoteOutOfStep();
// Replies of earlier queries that came after their query had ended were
// dropped (how many). Only a reply later than its own query's time-out is
// late (told, see NoteLateReplies in LinkHealth.h): one whose query the
// program abandoned before that (an Abort, Stop or Off cut its wait) is
// dropped without counting, though it shows the source is there.
void NoteDroppedReplies(int count);
// How long the last query whose wait ran out before its whole reply came
// had waited (the reply time-out in force for it on its link: the caller's
// own, or the link's standing one); 0 when none did since the link was
// opened, or the last wait cut short was a data block's.
qint64 OwedReplyTimeoutMs();
// The probe's own reply came: nothing earlier is still on its way.
void NoteInStep();
// The link is opened again: it starts in step (its opening drops what an
// earlier connection left).
void ForgetOutOfStep();
bool OutOfStep();

// The probe: a line every source answers, whose reply carries the number
// it sets. Asks it and drops every line up to its own reply. `opening`:
// asked while the link is being opened (identification): its wait is the
// identification's and no verdict on the link is drawn from it.
ProbeOutcome Probe();
// The probe line with number k, and whether a reply is the reply to it:
// the source's identification (one naming a model the program knows), then
// the number k, read by meaning.
QString ProbeLine(int k);
bool IsProbeReply(const QByteArray& line, int k);
// True for a probe line, whatever its number (as the source receives it).
bool IsProbeLine(const QString& line);
// The number the next probe sets (1 to 255, then 1 again).
int NextProbeNumber();
// The first number next again (tests).
void ResetProbeNumbers();

// While an exchange waits for its reply (a query, the terminal, the probe,
// a data block): nothing else reads the link, and a query asked meanwhile
// answers empty at once.
bool Waiting();
// Marks a wait of a reader that is no Ask (a data block) for its lifetime.
class WaitMark {
public:
    WaitMark();
    ~WaitMark();
    WaitMark(const WaitMark&) = delete;
    WaitMark& operator=(const WaitMark&) = delete;
};

// Drops what has arrived from earlier exchanges before a line goes out (on
// LAN late replies are counted as such: how many).
int DropPendingInput();
// Drops what keeps arriving after a whole data block on RS-232 (its line
// end), for up to spanMs while bytes come.
void DropTrailingInput(int spanMs);
// The bytes of a data block that the link holds now. Ended: a GPIB read that
// met the end of the message; Failed: the link can give no more.
enum class Pull { More, Ended, Failed };
Pull PullBytes(QByteArray& into, qint64 wanted);
// Reads the rest of a GPIB message after its block (a few bytes of line end).
void FinishMessage();

// Back to the start: in step, the first probe number next (tests).
void ResetForTests();

}  // namespace exchange

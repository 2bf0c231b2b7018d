#include "Exchange.h"
#include "CommandServices.h"
#include "Lan.h"
#include "LinkHealth.h"
#include "Links.h"
#include "SourceState.h"
#include "UiHooks.h"
#include <platform/Clock.h>
#include <platform/Gpib.h>
#include <QScopeGuard>

namespace exchange {

namespace {
// The link may still deliver (part of) a reply nobody waits for any more.
bool g_outOfStep = false;
// GPIB: the device that still owes the reply; LAN: the connection.
int g_owingBoard = 0;
gpib::Addr4882_t g_owingAddress = 0;
int g_owingConnection = 0;
int g_waiting = 0;
// GPIB: nothing of the owed reply came (a query's wait ran out), so the
// reply may still come whole; a block cut short owes only its rest.
bool g_owedWhole = false;
// How long the last query that gave up on its reply had waited for it (0:
// none since the link was opened).
qint64 g_owedTimeoutMs = 0;
// Owed replies whose query the program abandoned before its own time-out
// ran out (an urgent command cut its wait): not late when they come.
int g_abandoned = 0;

// A wait that ended without its whole reply. `abandoned`: cut short before
// its time-out by an urgent command (Abort, Stop, Off).
void owedBy(int board, gpib::Addr4882_t address, qint64 waitedMs, bool whole = false, bool abandoned = false)
{
    g_outOfStep = true;
    g_owingBoard = board;
    g_owingAddress = address;
    g_owingConnection = ports().lanSocket.connection();
    g_owedWhole = whole;
    if (abandoned)
        ++g_abandoned;
    else
        g_owedTimeoutMs = waitedMs;
}

// Nothing is owed any more on a LAN connection made since.
bool owedOnAnotherConnection()
{
    return gInterfaceType == LinkKind::Lan && ports().lanSocket.connection() != g_owingConnection;
}

gpib::Addr4882_t gpibAddressOf(const Request& r)
{
    return gpib::Addr4882_t(r.gpibAddress >= 0 ? r.gpibAddress : gGpibAddress + r.offset);
}

int gpibBoardOf(const Request& r) { return r.gpibBoard >= 0 ? r.gpibBoard : gGpibBoard; }

int gpibTimeoutCode(int tmo)
{
    if (tmo <= 3)
        return gpib::T3s;
    if (tmo <= 10)
        return gpib::T10s;
    if (tmo <= 30)
        return gpib::T30s;
    // Longer waits get the next longer board time-out instead of being cut.
    if (tmo <= 100)
        return 15;  // T100s
    if (tmo <= 300)
        return 16;  // T300s
    return 17;      // T1000s
}

// The wait in ms a board's time-out code stands for (T1ms to T1000s, each
// three or ten-thirds of the one before); 0 for none or a shorter one.
qint64 gpibTimeoutMs(int code)
{
    if (code < 5 || code > 17)
        return 0;
    qint64 ms = 1;
    for (int c = 5; c < code; ++c)
        ms = (c % 2 == 1) ? ms * 3 : ms * 10 / 3;
    return ms;
}

// The line went out: sends are held from now on when the request says so,
// and what runs before the wait for the reply runs.
void wentOut(Reply& out, const Request& r)
{
    out.sent = true;
    if (r.holdSends)
        gQueryBusy = true;
    if (r.afterSend)
        r.afterSend();
}

Reply askSerial(const Request& r)
{
    Reply out;
    if (r.offset != 0)
        return out;
    LinkPorts& p = ports();
    if (r.directWrite) {
        p.serialPort.output(r.line.toLatin1() + '\n');
    } else if (SerialSend(r.line) && LinkIsDown()) {
        return out;
    }
    wentOut(out, r);
    QByteArray reply;
    const qint64 first = r.serialFirstMs > 0 ? r.serialFirstMs : ReplyTimeoutMs(r.tmo);
    const qint64 rest = r.serialRestMs > 0 ? r.serialRestMs : ReplyTimeoutMs(r.tmo);
    p.replyTimer.start(first);
    const auto cut = [&p] { return p.serialPort.failed() || UrgentCommandPending(); };
    while (p.replyTimer.running() && p.serialPort.inBufferCount() == 0 && !cut())
        programClock().processEventsFor(p.replyTimer.remainingMs());
    if (p.serialPort.failed()) {
        p.replyTimer.stop();
        ReportLinkLost();
        return out;
    }
    if (p.serialPort.inBufferCount() == 0) {
        const bool abandoned = p.replyTimer.running();
        p.replyTimer.stop();
        owedBy(0, 0, first, false, abandoned);
        return out;
    }
    p.replyTimer.stop();
    p.replyTimer.start(rest);
    out.arrived = true;
    while (p.serialPort.inBufferCount() > 0 || (p.replyTimer.running() && !reply.contains('\n') && !cut())) {
        reply += p.serialPort.input();
        if (reply.startsWith('\n'))
            reply.remove(0, 1);
        // The rest of the line wakes the wait as soon as it comes.
        if (!reply.contains('\n') && p.serialPort.inBufferCount() == 0)
            programClock().processEventsFor(p.replyTimer.remainingMs());
        else
            programClock().processEvents();
    }
    const bool abandoned = p.replyTimer.running();
    p.replyTimer.stop();
    int i = reply.indexOf('\n');
    out.ended = i >= 0;
    if (!out.ended)
        owedBy(0, 0, rest, false, abandoned);
    if (i >= 0)
        reply.truncate(i);
    i = reply.indexOf('\r');
    if (i >= 0)
        reply.truncate(i);
    if (!reply.isEmpty() && reply[0] == '\0')
        reply.remove(0, 1);
    out.text = QString::fromLatin1(reply);
    return out;
}

// Reads what is left of a GPIB message whose start was read: a reply
// longer than the buffer, a block's line end.
void readToTheEnd(int board, gpib::Addr4882_t address)
{
    for (int n = 0; n < 4096; ++n) {
        QByteArray rest(2048, '\0');
        gpib::Receive(board, address, rest, gpib::STOPend);
        if ((gpib::ibsta & gpib::ERR) || (gpib::ibsta & gpib::END))
            return;
    }
}

Reply askGpib(const Request& r)
{
    Reply out;
    const int board = gpibBoardOf(r);
    const gpib::Addr4882_t address = gpibAddressOf(r);
    if (r.lockFrontPanel)
        ui::EnsureFrontPanelLocked();
    gpib::Send(board, address, (r.gpibBlank ? r.line + " " : r.line).toLatin1(), gpib::NLend);
    if (gpib::ibsta & gpib::ERR) {
        out.sendFailed = true;
        return out;
    }
    wentOut(out, r);
    if (r.tmo > 1)
        gpib::ibtmo(board, gpibTimeoutCode(r.tmo));
    const qint64 waitMs = gpibTimeoutMs(gpib::timeoutCode(board));
    QByteArray buffer(qMax(1, r.gpibBuffer), ' ');
    if (r.commandPause && gCmdDelay > 0)
        DelayMs(gCmdDelay);
    gpib::Receive(board, address, buffer, r.gpibTermination);
    QByteArray reply;
    if (gpib::ibsta & gpib::ERR) {
        // Nothing came in time: the reply may still be on its way.
        owedBy(board, address, waitMs, true);
    } else {
        // Only the bytes that arrived count; the rest of the buffer is filler.
        reply = buffer.left(int(qBound(0L, gpib::ibcntl, long(buffer.size()))));
        out.arrived = true;
        // A reply longer than the buffer: its rest is read and dropped, so
        // the next read starts with the next reply.
        if (!(gpib::ibsta & gpib::END))
            readToTheEnd(board, address);
        const int lf = reply.indexOf('\n');
        out.ended = lf >= 0;
        if (lf >= 0)
            reply.truncate(lf);
    }
    if (r.tmo > 1)
        gpib::ibtmo(board, gpib::T1s);
    out.text = QString::fromLatin1(reply);
    return out;
}

Reply askLan(const Request& r)
{
    Reply out;
    LanLink& socket = ports().lanSocket;
    if (!LanSend(socket, r.line))
        return out;
    out.sent = true;
    if (r.holdSends)
        gQueryBusy = true;
    if (r.commandPause && gCmdDelay > 0)
        DelayMs(gCmdDelay);
    // A longer time-out of the caller's own holds for this reply only, as
    // on the other links: the next query waits as long as it asks.
    const qint32 standing = gLanTimeout;
    const auto restore = qScopeGuard([&r, standing] {
        if (r.tmo > 1)
            SetLanTimeout(standing);
    });
    if (r.tmo > 1)
        SetLanTimeout(int(ReplyTimeoutMs(r.tmo)));
    if (r.afterSend)
        r.afterSend();
    out.text = LanReceive(socket, &out.arrived, &out.late);
    // The receive owes a reply when it took none or one without its end;
    // an urgent command that waits cut its wait short.
    out.ended = socket.repliesOwed() == 0;
    if (!out.ended)
        owedBy(0, 0, gLanTimeout > 0 ? gLanTimeout : 10000, false, UrgentCommandPending());
    return out;
}
}  // namespace

qint64 ReplyTimeoutMs(int tmo) { return tmo > 1 ? qint64(tmo) * 1000 : SerialLinkTimeoutMs; }

bool Waiting() { return g_waiting > 0; }

WaitMark::WaitMark() { ++g_waiting; }
WaitMark::~WaitMark() { --g_waiting; }

int DropPendingInput()
{
    LinkPorts& p = ports();
    if (gInterfaceType == LinkKind::Rs232) {
        if (p.serialPort.inBufferCount() > 0)
            p.serialPort.input();
    } else if (gInterfaceType == LinkKind::Lan) {
        const int late = p.lanSocket.discardPending();
        NoteDroppedReplies(late);
        return late;
    }
    return 0;
}

Reply Ask(const Request& r)
{
    if (g_waiting > 0)
        return {};
    const WaitMark mark;
    // What is still waiting from an earlier exchange is no reply to this
    // line (on LAN the link counts the late replies among it).
    const int late = DropPendingInput();
    Reply out;
    switch (gInterfaceType) {
    case LinkKind::Rs232: out = askSerial(r); break;
    case LinkKind::Lan: out = askLan(r); break;
    case LinkKind::Gpib: out = askGpib(r); break;
    default: break;
    }
    out.late += late;
    return out;
}

bool OutOfStep() { return g_outOfStep && !owedOnAnotherConnection(); }

void NoteOutOfStep()
{
    // A reader that is no query (a data block) names no reply time-out.
    if (gInterfaceType != LinkKind::None)
        owedBy(gGpibBoard, gpib::Addr4882_t(gGpibAddress), 0);
}

qint64 OwedReplyTimeoutMs() { return g_owedTimeoutMs; }

// GPIB: a query whose wait ran out may yet be answered, a little late. Its
// reply is waited for once more, as long as the board waits between
// queries (an urgent command does not wait): one that comes is a late
// reply, told as on the other links. Then the device clear drops whatever
// the source still has on hand, and the link is in step.
static std::optional<ProbeOutcome> settleGpib()
{
    bool late = false;
    if (g_owedWhole && !UrgentCommandPending()) {
        QByteArray buffer(2048, '\0');
        gpib::Receive(g_owingBoard, g_owingAddress, buffer, gpib::STOPend);
        late = !(gpib::ibsta & gpib::ERR);
        if (late && !(gpib::ibsta & gpib::END))
            readToTheEnd(g_owingBoard, g_owingAddress);
    }
    gpib::DevClear(g_owingBoard, g_owingAddress);
    g_outOfStep = false;
    g_owedWhole = false;
    if (late)
        NoteDroppedReplies(1);
    // The clear dropped whatever else the source still owed.
    g_abandoned = 0;
    if (!late)
        return std::nullopt;
    ProbeOutcome o;
    o.late = 1;
    return o;
}

// The link back in step by the probe (see Probe); the verdict on the
// source when the probe's reply did not come: an urgent command cut the
// wait (it is asked again before the next line), a send that failed (the
// link is lost), or no answer at all (silent). Nothing while the link is
// opened (the identification tells its own failure), nor once the
// program's end cut the wait: the shut-down's lines still go out.
static ProbeOutcome resynchronise(bool opening = false)
{
    const ProbeOutcome o = Probe();
    if (o.answered || opening || UrgentCommandPending() || TrafficRefused() || ProgramEnding())
        return o;
    if (!o.sent)
        ReportLinkLost();
    else
        ReportSourceSilent();
    return o;
}

void NoteDroppedReplies(int count)
{
    if (count <= 0)
        return;
    // Replies come in order: the owed ones dropped first are the oldest.
    // An abandoned query's reply still shows the source is there.
    const int abandoned = qMin(count, g_abandoned);
    g_abandoned -= abandoned;
    if (abandoned > 0)
        NoteQueryAnswered();
    NoteLateReplies(count - abandoned);
}

void NoteInStep()
{
    g_outOfStep = false;
    g_abandoned = 0;
    if (gInterfaceType == LinkKind::Lan)
        ports().lanSocket.resynchronised();
}

void ForgetOutOfStep()
{
    g_outOfStep = false;
    g_abandoned = 0;
    g_owedWhole = false;
    g_owedTimeoutMs = 0;
}

std::optional<ProbeOutcome> Settle()
{
    if (g_outOfStep && owedOnAnotherConnection())
        g_outOfStep = false;
    if (!g_outOfStep || LinkIsDown())
        return std::nullopt;
    if (gInterfaceType == LinkKind::Gpib)
        return settleGpib();
    // An urgent command waits (or the operator's abort holds the run's
    // traffic): it goes out first, the probe before the next line is read.
    if (gInterfaceType != LinkKind::Lan && gInterfaceType != LinkKind::Rs232)
        return std::nullopt;
    if (Waiting() || TrafficRefused() || UrgentCommandPending())
        return std::nullopt;
    // The program is ending: its last lines take their own time-outs and no
    // more (see PutInStep).
    if (ProgramEnding())
        return std::nullopt;
    return resynchronise();
}

bool PutInStep(bool opening)
{
    if (g_outOfStep && owedOnAnotherConnection())
        g_outOfStep = false;
    if (!g_outOfStep)
        return true;
    if (TrafficRefused() || UrgentCommandPending() || Waiting())
        return false;
    if (gInterfaceType == LinkKind::Gpib) {
        settleGpib();
        return true;
    }
    if (gInterfaceType != LinkKind::Lan && gInterfaceType != LinkKind::Rs232) {
        g_outOfStep = false;
        return true;
    }
    // While the program ends no probe goes out: a source that stopped
    // answering would hold the end up for the probe's whole wait. The line
    // goes out with the link still out of step (on LAN the late replies
    // still owed are told from the reply by their count).
    if (ProgramEnding())
        return false;
    return resynchronise(opening).answered;
}

Pull PullBytes(QByteArray& into, qint64 wanted)
{
    LinkPorts& p = ports();
    switch (gInterfaceType) {
    case LinkKind::Rs232:
        if (p.serialPort.inBufferCount() > 0)
            into += p.serialPort.input();
        return Pull::More;
    case LinkKind::Gpib: {
        QByteArray buffer(int(qBound(qint64(64), wanted, qint64(1) << 20)), '\0');
        gpib::Receive(gGpibBoard, gpib::Addr4882_t(gGpibAddress), buffer, gpib::STOPend);
        if (gpib::ibsta & gpib::ERR)
            return Pull::Failed;
        into += buffer.left(int(qBound(0L, gpib::ibcntl, long(buffer.size()))));
        return (gpib::ibsta & gpib::END) ? Pull::Ended : Pull::More;
    }
    case LinkKind::Lan:
        if (p.lanSocket.state() != LanState::Connected)
            return Pull::Failed;
        p.lanSocket.waitForData(1);
        if (p.lanSocket.bytesReceived() > 0)
            into += p.lanSocket.getData();
        // A text reply that came late for an earlier query is not the block.
        NoteDroppedReplies(p.lanSocket.dropLateRepliesBeforeBlock(into));
        return Pull::More;
    default:
        return Pull::Failed;
    }
}

void FinishMessage()
{
    if (gInterfaceType == LinkKind::Gpib)
        readToTheEnd(gGpibBoard, gpib::Addr4882_t(gGpibAddress));
}

void DropTrailingInput(int spanMs)
{
    if (gInterfaceType != LinkKind::Rs232)
        return;
    constexpr int PauseMs = 20;
    LinkPorts& p = ports();
    Clock& c = programClock();
    const quint64 start = c.tickUs();
    const quint64 span = quint64(qMax(spanMs, 0)) * 1000;
    for (;;) {
        const bool any = p.serialPort.inBufferCount() > 0;
        if (any)
            p.serialPort.input();
        if (!any || c.tickUs() - start > span)
            return;
        DelayMs(PauseMs);
    }
}

void ResetForTests()
{
    ForgetOutOfStep();
    g_waiting = 0;
    ResetProbeNumbers();
}

}  // namespace exchange

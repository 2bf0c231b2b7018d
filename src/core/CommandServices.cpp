#include "CommandServices.h"
#include "BusTrace.h"
#include "Exchange.h"
#include "InputHold.h"
#include "Lan.h"
#include "LinkHealth.h"
#include "Links.h"
#include "Numbers.h"
#include "RuntimeError.h"
#include "SourceOwner.h"
#include "SourceState.h"
#include "UiHooks.h"
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/Gpib.h>
#include <QDateTime>
#include <utility>

namespace {
bool g_queryEntry = false;
bool g_rawSending = false;
ProgramEnd g_end = ProgramEnd::Running;
// Urgent commands waiting for the query in progress to end, and whether
// each is traced.
struct Urgent {
    int offset;
    QString cmd;
    bool traced = true;
};
QList<Urgent> g_urgent;
// Whether the last query went out and nothing of its reply came in time.
bool g_lastUnanswered = false;
// Whether the last reply read stopped before its line end (cut short on
// the way, or only part of it in by its time-out): see ReplyCutShort.
bool g_lastCutShort = false;
// Whether the link was put back in step by the probe after the last query.
bool g_lastProbed = false;

// What a query reads: one value, or a comma-separated list.
enum class ReplyForm { Scalar, List };

// The one rule for a reply that did not come whole. The source ends every
// reply with LF: on LAN and RS-232 a reply without it by its time-out
// stopped part-way. On GPIB the END that ends a message is an end of its
// own for one value; a list ended without its LF is still taken as cut.
bool ReplyCutShort(const exchange::Reply& r, ReplyForm form)
{
    if (!r.arrived || r.ended)
        return false;
    return form == ReplyForm::List || gInterfaceType != LinkKind::Gpib;
}

void traceCommand(const QString& cmd)
{
    if (gMonitorCommands)
        TraceLine(cmd);
}

gpib::Addr4882_t gpibAddress(int offset) { return gpib::Addr4882_t(gGpibAddress + offset); }

QByteArray ascii(const QString& s) { return s.toLatin1(); }

// Processes window events while the serial output still holds bytes;
// false when the serial send timer ran out first.
bool waitSerialDrained()
{
    LinkPorts& p = ports();
    while (p.serialSendTimer.running() && p.serialPort.outBufferCount() > 0 && !p.serialPort.failed())
        programClock().processEventsFor(p.serialSendTimer.remainingMs());
    if (p.serialPort.failed()) {
        ReportLinkLost();
        return false;
    }
    return p.serialSendTimer.running() || p.serialPort.outBufferCount() == 0;
}
}

void DelayMs(double ms)
{
    // Ends once more than ms have passed; the 64-bit microsecond count never
    // wraps, so a wait across the millisecond tick's wrap ends on time too.
    Clock& c = programClock();
    const quint64 start = c.tickUs();
    const double span = qMax(ms, 0.0) * 1000.0;
    for (;;) {
        const double passed = double(c.tickUs() - start);
        if (passed > span)
            break;
        c.pause(quint64(span - passed) + 1);
    }
}

void Wait(double s)
{
    // After the operator's abort a run's wait ends at once (its closing
    // steps wait as asked); one pressed during the wait ends it then. So
    // does a close of the program asked during a run: the shut-down waits
    // for the run to unwind, and nothing of the run but its closing steps
    // reaches the source any more, so a long wait (a log's interval) would
    // only hold the program's end up; the closing steps wait as asked.
    // A window's opening that a way out stopped ends its waits so too, and
    // so does a monitor's for a link change.
    const auto aborted = [] {
        return AbortRefusesTraffic() || (ProgramClosing() && LongOperationInProgress() && !InClosingSteps()) ||
               (OpeningMustStop() && !InClosingSteps()) || (MonitorsMustEnd() && !InClosingSteps());
    };
    if (aborted())
        return;
    Clock& c = programClock();
    const double t = c.secondsSinceMidnight() + s;
    if (t <= 84600) {
        const double end = c.secondsSinceMidnight() + s;
        for (double now = c.secondsSinceMidnight(); now <= end && !aborted(); now = c.secondsSinceMidnight())
            c.processEventsFor(qint64((end - now) * 1000) + 1);
    } else {
        const QDateTime end = c.now().addMSecs(qint64(s * 1000));
        for (QDateTime now = c.now(); now <= end && !aborted(); now = c.now())
            c.processEventsFor(now.msecsTo(end) + 1);
    }
}

void SetProgramEnd(ProgramEnd end)
{
    g_end = end;
    // The program's end is the way out of the run in progress: the run's
    // own questions open now go with it, unanswered (no power applied, no
    // verdict given), and the run asks no more.
    if (end != ProgramEnd::Running && AnyRunInProgress())
        CloseRunQuestions();
}

bool ProgramClosing() { return g_end != ProgramEnd::Running; }

bool ProgramEnding() { return ProgramClosing() || ShutDownUnderWay(); }

bool ProgramEndRefuses()
{
    return g_end == ProgramEnd::Closed || (g_end == ProgramEnd::Asked && !InClosingSteps());
}

bool TrafficRefused()
{
    return ProgramEndRefuses() || LinkIsDown() || AbortRefusesTraffic() || SourceRefusesHere() ||
           (OpeningMustStop() && !InClosingSteps());
}

// Before a run's next line goes out, the input that came since its last
// wait is taken in: a way out pressed a moment after a reply came (Abort,
// Stop, Off, a close, Escape, the program's end) is seen before the line,
// which then goes no further. Nothing is taken in inside an exchange, in
// the closing steps or once the run's traffic is refused already.
static bool g_takingInWaysOut = false;
void TakeInWaysOut()
{
    if (!LongOperationInProgress() || InClosingSteps() || g_queryEntry || gQueryBusy || exchange::Waiting() ||
        TrafficRefused())
        return;
    const bool outer = std::exchange(g_takingInWaysOut, true);
    Clock::takeInPendingEvents();
    g_takingInWaysOut = outer;
}

bool TakingInWaysOut() { return g_takingInWaysOut; }

// Whether the last line given to the services went out (or was queued to
// go out as soon as the query in progress has ended): what a caller sets
// beside it is stored only then (see StoredChangeRefused).
static bool g_lastLineOut = true;
bool LastLineWentOut() { return g_lastLineOut; }

// True when traffic is refused now; a run that holds the source says so on
// the status bar when it is what refuses.
static bool refusedHere()
{
    TakeInWaysOut();
    if (!TrafficRefused())
        return false;
    g_lastLineOut = false;
    if (SourceRefusesHere())
        TellSourceRefusal();
    return true;
}

bool UrgentCommandPending() { return !g_urgent.isEmpty(); }

bool QueryInProgress() { return g_queryEntry || gQueryBusy || exchange::Waiting(); }

// SerialSend, telling in `written` whether the line was written to the
// port: a line whose wait for the port to drain ran out afterwards is still
// in the port's output and leaves it once the port can send.
static bool serialSendLine(const QString& cmd, bool& written)
{
    written = false;
    if (refusedHere())
        return true;
    const ExchangeInputHold held;
    if (gInterfaceType == LinkKind::Rs232) {
        LinkPorts& p = ports();
        try {
            p.serialSendTimer.start(cmd.size() > 100 ? 2000 : 1000);
            if (!p.serialPort.isOpen())
                p.serialPort.open();
            if (!waitSerialDrained())
                return true;
            p.serialPort.output(ascii(cmd) + '\n');
            written = !p.serialPort.failed();
            if (!waitSerialDrained())
                return true;
            p.serialSendTimer.stop();
        } catch (const RuntimeError& e) {
            p.serialSendTimer.stop();
            dialogs().message(e.description, gAppTitle, MsgIcon::Information);
            return true;
        }
    }
    if (gCmdDelay > 0)
        DelayMs(gCmdDelay);
    return false;
}

bool SerialSend(const QString& cmd)
{
    bool written = false;
    return serialSendLine(cmd, written);
}

bool SerialSendRaw(const QByteArray& data)
{
    if (refusedHere())
        return true;
    const ExchangeInputHold held;
    if (gInterfaceType == LinkKind::Rs232 && !g_rawSending) {
        LinkPorts& p = ports();
        g_rawSending = true;
        try {
            p.serialSendTimer.start(data.size() > 100 ? 2000 : 1000);
            if (!p.serialPort.isOpen())
                p.serialPort.open();
            if (!waitSerialDrained()) {
                g_rawSending = false;
                return true;
            }
            p.serialPort.output(data);
            if (!waitSerialDrained()) {
                g_rawSending = false;
                return true;
            }
            p.serialSendTimer.stop();
            g_rawSending = false;
        } catch (const RuntimeError&) {
            p.serialSendTimer.stop();
            g_rawSending = false;
            return true;
        }
    }
    if (data.size() > 100)
        DelayMs(data.size() / 2.0);
    else if (gCmdDelay > 0)
        DelayMs(gCmdDelay);
    return false;
}

static void probeSource();

// Sends one command on the link in use; true when the send itself failed
// (a serial line that did not leave, a GPIB send with ERR set, a LAN
// connection that is gone). On GPIB the checked command goes out with a
// trailing blank.
static bool sendByLinkNow(int offset, const QString& cmd, bool lockFrontPanel, bool gpibBlank, bool& written);
static void sendUrgentNow(int offset, const QString& cmd, bool traced = true);
static bool isAbort(const QString& cmd)
{
    return cmd.trimmed().compare(QLatin1String("abort"), Qt::CaseInsensitive) == 0;
}

// The run's closing abort has left the link's hands. A close that waited
// for it takes it as its own where it was written, and sends its own now
// where it was not (the port stayed busy, the send failed): the way out
// gets its one abort either way. What the run's caller reads of its own
// line stays its line's.
static void runClosingAbortLeft(int offset, bool written)
{
    if (!NoteRunClosingAbortLeft(written))
        return;
    if (written) {
        NoteCloseAbortSent();
        return;
    }
    const bool runLineOut = g_lastLineOut;
    sendUrgentNow(offset, QStringLiteral("abort"));
    if (g_lastLineOut)
        NoteCloseAbortSent();
    g_lastLineOut = runLineOut;
}

static bool sendByLink(int offset, const QString& cmd, bool lockFrontPanel, bool gpibBlank)
{
    const bool runClosingAbort = NoteRunLineHanded(isAbort(cmd));
    bool written = false;
    const bool failed = sendByLinkNow(offset, cmd, lockFrontPanel, gpibBlank, written);
    g_lastLineOut = !failed;
    if (runClosingAbort)
        runClosingAbortLeft(offset, written);
    return failed;
}

// Written: the line reached the link (on RS-232 it may still wait in the
// port's output when the send failed on its way out).
static bool sendByLinkNow(int offset, const QString& cmd, bool lockFrontPanel, bool gpibBlank, bool& written)
{
    const ExchangeInputHold held;
    written = false;
    switch (gInterfaceType) {
    case LinkKind::Rs232:
        return serialSendLine(cmd, written);
    case LinkKind::Gpib:
        if (lockFrontPanel)
            ui::EnsureFrontPanelLocked();
        gpib::Send(gGpibBoard, gpibAddress(offset), ascii(gpibBlank ? cmd + " " : cmd), gpib::NLend);
        if (gpib::ibsta & gpib::ERR) {
            // This command is lost; whether the source is still there
            // (a handshake that timed out once) or gone (off, unplugged)
            // the probe tells. A run whose command was lost does not go
            // on as if it had been sent.
            probeSource();
            if (!LinkIsDown())
                NoteCommandRefused();
            return true;
        }
        written = true;
        DelayMs(gCmdDelay);
        return false;
    case LinkKind::Lan:
        if (!LanSend(ports().lanSocket, cmd))
            return true;
        written = true;
        DelayMs(gCmdDelay);
        return false;
    default:
        written = true;
        return false;
    }
}

// True when a command may not go out now: traffic is refused, or a query
// waits for its reply (the command is dropped; during a run that fails the
// run, never silently).
static bool commandHeld()
{
    if (refusedHere())
        return true;
    if (!gQueryBusy)
        return false;
    NoteCommandDropped();
    g_lastLineOut = false;
    return true;
}

// A closing step sent while a query waits (a close or an abort pressed in
// that wait) goes out as soon as the query has unwound, as the abort does:
// true when it was queued so.
static bool queuedAsClosingStep(int offset, const QString& cmd, bool traced)
{
    if (!gQueryBusy || !InClosingSteps() || g_end == ProgramEnd::Closed || LinkIsDown() || SourceRefusesHere())
        return false;
    g_urgent.append({offset, cmd, traced});
    g_lastLineOut = true;
    NoteRunLineHanded(isAbort(cmd));
    return true;
}

// The program's close sent the source's abort for the runs in progress: a
// run's own abort in its closing steps belongs to the same way out and
// does not go out a second time (it counts as gone out).
static bool abortAlreadyOut(const QString& cmd)
{
    if (!CloseAbortSent() || !isAbort(cmd))
        return false;
    g_lastLineOut = true;
    return true;
}

void SendCommand(int offset, const QString& cmd)
{
    if (abortAlreadyOut(cmd))
        return;
    if (queuedAsClosingStep(offset, cmd, true))
        return;
    if (commandHeld())
        return;
    traceCommand(cmd);
    sendByLink(offset, cmd, true, false);
}

// Sends an urgent command now. One queued before a close was asked still
// goes out (the close stops the run it ends); a link that is down takes
// nothing.
static void sendUrgentNow(int offset, const QString& cmd, bool traced)
{
    if (LinkIsDown()) {
        g_lastLineOut = false;
        return;
    }
    const ProgramEnd end = g_end;
    g_end = ProgramEnd::Running;
    const ClosingSteps abortGoesOut;
    if (traced)
        traceCommand(cmd);
    sendByLink(offset, cmd, traced, false);
    g_end = end;
}

void SendUrgentCommand(int offset, const QString& cmd)
{
    if (abortAlreadyOut(cmd))
        return;
    // The abort itself is a closing step: the operator's abort never holds it.
    // Beside a run that holds the source it is refused, unless the run
    // noted the operator's abort (its own Abort or Stop).
    if (ProgramEndRefuses() || LinkIsDown()) {
        g_lastLineOut = false;
        return;
    }
    if (SourceRefusesUrgent()) {
        g_lastLineOut = false;
        TellSourceRefusal();
        return;
    }
    if (gQueryBusy) {
        g_urgent.append({offset, cmd, true});
        g_lastLineOut = true;
        return;
    }
    sendUrgentNow(offset, cmd);
}

void SendCloseAbort()
{
    switch (RunClosingAbortState()) {
    case RunClosingAbort::Written:
        NoteCloseAbortSent();
        return;
    case RunClosingAbort::OnItsWay:
        NoteCloseAbortOwed();
        return;
    case RunClosingAbort::None:
        break;
    }
    SendUrgentCommand(0, QStringLiteral("abort"));
    if (LastLineWentOut())
        NoteCloseAbortSent();
}

void SendCommandMasked(int offset, const QString& cmd, const QString& shown)
{
    if (commandHeld())
        return;
    traceCommand(shown);
    sendByLink(offset, cmd, true, false);
}

void SendCommandUntraced(int offset, const QString& cmd)
{
    if (queuedAsClosingStep(offset, cmd, false))
        return;
    if (commandHeld())
        return;
    sendByLink(offset, cmd, false, false);
}

QString SendCommandChecked(int offset, const QString& cmd)
{
    TakeInWaysOut();
    g_lastLineOut = false;
    if (SourceRefusesHere()) {
        TellSourceRefusal();
        return SourceRefusalText();
    }
    if (gQueryBusy) {
        if (!TrafficRefused())
            NoteCommandDropped();
        return QStringLiteral("Query in progress, command aborted");
    }
    // Refused traffic is never reported as a command the source took.
    if (ProgramEndRefuses())
        return QStringLiteral("Program closing, command aborted");
    if (AbortRefusesTraffic())
        return QStringLiteral("Test aborted, command not sent");
    const bool refused = TrafficRefused();
    if (!refused)
        traceCommand(cmd);
    QString result;
    if (refused || sendByLink(offset, cmd, true, true)) {
        if (gInterfaceType == LinkKind::Rs232)
            result = QStringLiteral("ERROR: RS232 command send failure.");
        else if (gInterfaceType == LinkKind::Gpib)
            result = QStringLiteral("ERROR: IEEE command send failure.");
        else if (gInterfaceType == LinkKind::Lan)
            result = QStringLiteral("ERROR: LAN connection lost.");
    }
    if (refused)
        return result;
    const QString errors = ReadErrorQueue();
    if (!errors.isEmpty())
        result = errors;
    return result;
}

// Asks the probe after queries that went unanswered, or after a send the
// bus refused: its reply clears the count and the program goes on; no
// reply marks the source silent, and a probe that cannot be sent marks the
// link lost. Nothing is asked while a probe is under way, the link is
// already down, an urgent command waits or another exchange waits.
static void probeSource()
{
    static bool probing = false;
    if (probing || TrafficRefused() || UrgentCommandPending() || exchange::Waiting() || ProgramEnding())
        return;
    probing = true;
    const bool entry = g_queryEntry;
    const bool busy = gQueryBusy;
    g_queryEntry = true;
    exchange::ProbeOutcome o;
    try {
        o = exchange::Probe();
    } catch (const RuntimeError&) {
        o.sent = false;
    }
    // A probe the program's end cut short gives no verdict: the shut-down's
    // lines still go out, each with its own time-out.
    if (o.answered)
        NoteQueryAnswered();
    else if (!o.sent)
        ReportLinkLost();
    else if (!UrgentCommandPending() && !ProgramEnding())
        ReportSourceSilent();
    g_queryEntry = entry;
    gQueryBusy = busy;
    probing = false;
}

void NoteLinkOutOfStep() { exchange::NoteOutOfStep(); }

bool ProbeSource()
{
    if (!LinkIsDown())
        probeSource();
    return !LinkIsDown();
}

static QString ask(int offset, const QString& cmd, int tmo, ReplyForm form)
{
    // Nothing is traced or sent; a query already waiting keeps its flags
    // (clearing them here would let commands through while it still waits).
    // Nor does one asked while another reader waits for the link.
    g_lastUnanswered = false;
    g_lastCutShort = false;
    g_lastProbed = false;
    if (refusedHere() || g_queryEntry || exchange::Waiting()) {
        g_lastLineOut = false;
        return QString();
    }
    // Input that comes meanwhile waits for the exchange to end.
    const ExchangeInputHold held;
    g_queryEntry = true;
    // A link left out of step (a wait an urgent command cut short, a block
    // cut short) is put back in step before this query goes out.
    if (exchange::OutOfStep() && !UrgentCommandPending()) {
        gQueryBusy = true;
        exchange::PutInStep();
        gQueryBusy = false;
        if (TrafficRefused()) {
            g_queryEntry = false;
            g_lastLineOut = false;
            return QString();
        }
    }
    traceCommand(cmd);
    // A query of a run beyond its closing steps: the run goes on.
    NoteRunLineHanded(false);
    exchange::Reply r;
    try {
        exchange::Request request;
        request.line = cmd;
        request.offset = offset;
        request.tmo = tmo;
        request.holdSends = true;
        r = exchange::Ask(request);
    } catch (const RuntimeError& e) {
        dialogs().message(e.number == rterr::DeviceUnavailable
                              ? QStringLiteral("Device Unavailable Error. Com Port in use by other Program!")
                              : "Trapped Error " + e.description,
                          gAppTitle, MsgIcon::Information);
        r.text.clear();
    }
    g_lastLineOut = !r.sendFailed;
    const QString reply = WithoutLineEnd(r.text);
    if (gMonitorResponses)
        TraceLine("<-- " + reply);
    // A wait that ended without its whole reply leaves the link out of step:
    // it is put back in step now, before anything else is asked.
    const std::optional<exchange::ProbeOutcome> resync = exchange::Settle();
    g_lastProbed = resync && resync->sent;
    // An unanswered query answers empty and the program goes on; only a
    // run of them, or a send the bus refused, has the source probed. A wait
    // an urgent command cut short, or a link already reported down, says
    // nothing of a silent source; nor does the simulated source, which is
    // asked nothing.
    // A late reply of an earlier query dropped meanwhile shows the source is
    // there, only slow (told once, see NoteLateReplies).
    const bool sent = gInterfaceType != LinkKind::None && (gInterfaceType != LinkKind::Rs232 || offset == 0);
    g_lastCutShort = ReplyCutShort(r, form);
    // One value that stopped part-way ("12" of "120.5") is no reply: the
    // caller gets none, never the part as a reading. The source is there
    // (bytes came), so it counts towards no silent source.
    const bool scalarCut = g_lastCutShort && form == ReplyForm::Scalar;
    g_lastUnanswered = sent && ((reply.isEmpty() && !r.arrived) || scalarCut);
    if (!reply.isEmpty() || r.arrived || r.late > 0 || (resync && (resync->answered || resync->late > 0)))
        NoteQueryAnswered();
    else if (sent && !UrgentCommandPending() && !LinkIsDown() && (NoteQueryUnanswered() || r.sendFailed) &&
             !resync)
        probeSource();
    g_queryEntry = false;
    gQueryBusy = false;
    // What Abort or Stop queued meanwhile goes out now.
    while (!g_urgent.isEmpty()) {
        const Urgent u = g_urgent.takeFirst();
        sendUrgentNow(u.offset, u.cmd, u.traced);
    }
    return scalarCut ? QString() : reply;
}

QString Query(int offset, const QString& cmd, int tmo) { return ask(offset, cmd, tmo, ReplyForm::Scalar); }

bool LastQueryUnanswered() { return g_lastUnanswered; }

QString QueryList(int offset, const QString& cmd, int tmo)
{
    const QString reply = ask(offset, cmd, tmo, ReplyForm::List);
    if (!g_lastCutShort)
        return reply;
    // Only a field with the comma after it came whole; the one the reply
    // stopped in may be a number cut in two.
    const qsizetype comma = reply.lastIndexOf(QLatin1Char(','));
    return comma < 0 ? QString() : reply.left(comma);
}

QString WithoutLineEnd(QString reply)
{
    qsizetype n = reply.size();
    while (n > 0 && (reply[n - 1] == QLatin1Char('\n') || reply[n - 1] == QLatin1Char('\r')))
        --n;
    reply.truncate(n);
    return reply;
}

ErrorQueueRead ReadSourceErrors()
{
    ErrorQueueRead read;
    for (int n = 0; n < MaxErrorQueueReads; ++n) {
        const QString r = Query(0, "syst:err?", 1);
        if (gInterfaceType == LinkKind::None)
            break;
        if (!LastLineWentOut() || LastQueryUnanswered()) {
            // Where no probe put the link back in step after this read
            // (GPIB), the source is asked the probe now: a silent one is
            // told as such, once, and the run ends on the lost link.
            if (LastQueryUnanswered() && !g_lastProbed && !TrafficRefused())
                ProbeSource();
            read.outcome = ErrorQueueRead::Outcome::NoAnswer;
            read.refused = !LastLineWentOut() || TrafficRefused();
            return read;
        }
        if (ReplyValue(r) == 0)
            break;
        read.errors += "\r\n" + r;
    }
    read.outcome = read.errors.isEmpty() ? ErrorQueueRead::Outcome::NoError : ErrorQueueRead::Outcome::Errors;
    return read;
}

QString ErrorQueueRead::text() const
{
    if (outcome != Outcome::NoAnswer || refused)
        return errors;
    return errors + "\r\n" + ErrorReadUnansweredText;
}

QString ReadErrorQueue() { return ReadSourceErrors().text(); }

void ResetCommandServicesForTests()
{
    g_queryEntry = false;
    g_rawSending = false;
    g_end = ProgramEnd::Running;
    g_lastUnanswered = false;
    g_lastProbed = false;
    gQueryBusy = false;
    g_urgent.clear();
    exchange::ResetForTests();
    ResetLinkHealth();
    ResetSourceOwnerForTests();
}

#include "CommandServices.h"
#include "BusTrace.h"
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
#include <QSerialPort>
#include <cctype>

namespace {
bool g_queryEntry = false;
bool g_rawSending = false;
bool g_closing = false;
// Whether the last query's reply brought any bytes (an empty line counts).
bool g_replyArrived = false;
// Late replies of earlier queries that the last query's wait dropped: the
// source is there, only slow.
int g_lateReplies = 0;
// Whether the bus refused the last query's send (GPIB: ERR set).
bool g_sendFailed = false;
// Urgent commands waiting for the query in progress to end, and whether
// each is traced.
struct Urgent {
    int offset;
    QString cmd;
    bool traced = true;
};
QList<Urgent> g_urgent;
// Whether the last query's wait ended without its whole reply line on a
// link that carries lines (LAN, RS-232): the reply, or its rest, may still
// come, so the link no longer knows whose reply the next line is.
bool g_lineOpen = false;
// A resynchronisation an urgent command put off: done before the next query.
bool g_resyncDue = false;
// Whether the last query went out and nothing of its reply came in time.
bool g_lastUnanswered = false;

constexpr int GpibReplyBuffer = 2048;

void traceCommand(const QString& cmd)
{
    if (gMonitorCommands)
        TraceLine(cmd);
}

// Throws away whatever is still waiting from an earlier exchange, so that a
// late reply is never taken as the answer to the next query. On LAN the
// link also keeps count of replies still on their way (LanLink).
void discardPendingInput()
{
    LinkPorts& p = ports();
    if (gInterfaceType == LinkKind::Rs232) {
        if (p.serialPort.inBufferCount() > 0)
            p.serialPort.input();
    } else if (gInterfaceType == LinkKind::Lan) {
        g_lateReplies = p.lanSocket.discardPending();
        NoteLateReplies(g_lateReplies);
    }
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
    // for the run to unwind, and nothing of the run reaches the source any
    // more, so a long wait (a log's interval) would only hold the
    // program's end up.
    const auto aborted = [] { return AbortRefusesTraffic() || (ProgramClosing() && AnyRunInProgress()); };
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

void SetProgramClosing(bool closing) { g_closing = closing; }

bool ProgramClosing() { return g_closing; }

bool TrafficRefused() { return g_closing || LinkIsDown() || AbortRefusesTraffic() || SourceRefusesHere(); }

// True when traffic is refused now; a run that holds the source says so on
// the status bar when it is what refuses.
static bool refusedHere()
{
    if (!TrafficRefused())
        return false;
    if (SourceRefusesHere())
        TellSourceRefusal();
    return true;
}

bool UrgentCommandPending() { return !g_urgent.isEmpty(); }

bool QueryInProgress() { return g_queryEntry || gQueryBusy; }

bool SerialSend(const QString& cmd)
{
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
static bool sendByLink(int offset, const QString& cmd, bool lockFrontPanel, bool gpibBlank)
{
    const ExchangeInputHold held;
    switch (gInterfaceType) {
    case LinkKind::Rs232:
        return SerialSend(cmd);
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
        DelayMs(gCmdDelay);
        return false;
    case LinkKind::Lan:
        if (!LanSend(ports().lanSocket, cmd))
            return true;
        DelayMs(gCmdDelay);
        return false;
    default:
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
    return true;
}

// A closing step sent while a query waits (a close or an abort pressed in
// that wait) goes out as soon as the query has unwound, as the abort does:
// true when it was queued so.
static bool queuedAsClosingStep(int offset, const QString& cmd, bool traced)
{
    if (!gQueryBusy || !InClosingSteps() || g_closing || LinkIsDown() || SourceRefusesHere())
        return false;
    g_urgent.append({offset, cmd, traced});
    return true;
}

void SendCommand(int offset, const QString& cmd)
{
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
static void sendUrgentNow(int offset, const QString& cmd, bool traced = true)
{
    if (LinkIsDown())
        return;
    const bool closing = g_closing;
    g_closing = false;
    const ClosingSteps abortGoesOut;
    if (traced)
        traceCommand(cmd);
    sendByLink(offset, cmd, traced, false);
    g_closing = closing;
}

void SendUrgentCommand(int offset, const QString& cmd)
{
    // The abort itself is a closing step: the operator's abort never holds it.
    // Beside a run that holds the source it is refused, unless the run
    // noted the operator's abort (its own Abort or Stop).
    if (g_closing || LinkIsDown())
        return;
    if (SourceRefusesUrgent()) {
        TellSourceRefusal();
        return;
    }
    if (gQueryBusy) {
        g_urgent.append({offset, cmd, true});
        return;
    }
    sendUrgentNow(offset, cmd);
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
    if (g_closing)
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

static QString queryRs232(const QString& cmd, int tmo)
{
    LinkPorts& p = ports();
    if (SerialSend(cmd) && LinkIsDown())
        return QString();
    gQueryBusy = true;
    QByteArray reply;
    const qint64 interval = qint64(tmo) * 1000;
    p.replyTimer.start(interval);
    const auto cut = [&p] { return p.serialPort.failed() || UrgentCommandPending(); };
    while (p.replyTimer.running() && p.serialPort.inBufferCount() == 0 && !cut())
        programClock().processEventsFor(p.replyTimer.remainingMs());
    if (p.serialPort.failed()) {
        ReportLinkLost();
        return QString();
    }
    if (p.serialPort.inBufferCount() == 0) {
        g_lineOpen = true;
        return QString();
    }
    p.replyTimer.stop();
    p.replyTimer.start(interval);
    g_replyArrived = true;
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
    p.replyTimer.stop();
    int i = reply.indexOf('\n');
    g_lineOpen = i < 0;
    if (i >= 0)
        reply.truncate(i);
    i = reply.indexOf('\r');
    if (i >= 0)
        reply.truncate(i);
    if (!reply.isEmpty() && reply[0] == '\0')
        reply.remove(0, 1);
    return QString::fromLatin1(reply);
}

static int gpibTimeoutCode(int tmo)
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

static QString queryGpib(int offset, const QString& cmd, int tmo)
{
    ui::EnsureFrontPanelLocked();
    gpib::Send(gGpibBoard, gpibAddress(offset), ascii(cmd + " "), gpib::NLend);
    if (gpib::ibsta & gpib::ERR) {
        g_sendFailed = true;
        return QString();
    }
    gQueryBusy = true;
    if (tmo > 1)
        gpib::ibtmo(gGpibBoard, gpibTimeoutCode(tmo));
    QByteArray buffer(GpibReplyBuffer, ' ');
    if (gCmdDelay > 0)
        DelayMs(gCmdDelay);
    gpib::Receive(gGpibBoard, gpibAddress(offset), buffer, 1);
    QByteArray reply;
    if (!(gpib::ibsta & gpib::ERR)) {
        // Only the bytes that arrived count; the rest of the buffer is filler.
        reply = buffer.left(int(qBound(0L, gpib::ibcntl, long(GpibReplyBuffer))));
        g_replyArrived = true;
        const int lf = reply.indexOf('\n');
        if (lf >= 0)
            reply.truncate(lf);
    }
    if (tmo > 1)
        gpib::ibtmo(gGpibBoard, gpib::T1s);
    return QString::fromLatin1(reply);
}

static QString queryLan(const QString& cmd, int tmo)
{
    if (!LanSend(ports().lanSocket, cmd))
        return QString();
    gQueryBusy = true;
    if (gCmdDelay > 0)
        DelayMs(gCmdDelay);
    if (tmo > 1)
        SetLanTimeout(tmo * 1000);
    int late = 0;
    const QString reply = LanReceive(ports().lanSocket, &g_replyArrived, &late);
    g_lateReplies += late;
    // The receive owes a reply when it took none or one without its end.
    g_lineOpen = ports().lanSocket.repliesOwed() > 0;
    return reply;
}

// One query on the link in use, without trace and count; throws what the
// link throws.
static QString exchange(int offset, const QString& cmd, int tmo)
{
    g_replyArrived = false;
    g_sendFailed = false;
    g_lateReplies = 0;
    g_lineOpen = false;
    discardPendingInput();
    switch (gInterfaceType) {
    case LinkKind::Rs232:
        return offset == 0 ? queryRs232(cmd, tmo) : QString();
    case LinkKind::Gpib:
        return queryGpib(offset, cmd, tmo);
    case LinkKind::Lan:
        return queryLan(cmd, tmo);
    default:
        return QString();
    }
}

// Asks the source the probe query after queries that went unanswered or a
// send the bus refused: an answer clears the count and the program goes on;
// no answer marks the source silent, and a probe the bus refuses too marks
// the link lost. Nothing is asked while a probe is under way, the link is
// already down or an urgent command waits.
static void probeSource()
{
    static bool probing = false;
    if (probing || TrafficRefused() || UrgentCommandPending())
        return;
    probing = true;
    const bool entry = g_queryEntry;
    const bool busy = gQueryBusy;
    const bool arrived = g_replyArrived;
    const int late = g_lateReplies;
    const bool sendFailed = g_sendFailed;
    g_queryEntry = true;
    traceCommand(ProbeQuery);
    QString reply;
    bool failed = false;
    try {
        reply = WithoutLineEnd(exchange(0, ProbeQuery, 1));
    } catch (const RuntimeError&) {
        failed = true;
    }
    if (gMonitorResponses)
        TraceLine("<-- " + reply);
    // A late reply of an earlier query shows the source is there.
    const bool answered = !failed && (!reply.isEmpty() || g_replyArrived || g_lateReplies > 0);
    if (answered)
        NoteQueryAnswered();
    else if (failed || g_sendFailed)
        ReportLinkLost();
    else if (!UrgentCommandPending())
        ReportSourceSilent();
    g_queryEntry = entry;
    gQueryBusy = busy;
    g_replyArrived = arrived;
    g_lateReplies = late;
    g_sendFailed = sendFailed;
    probing = false;
}

namespace {
// True for the probe's reply: the maker, model, serial number and firmware
// fields, the first starting with a letter. No number, list of numbers,
// error ("-113,...") or quoted name list reads so.
bool isIdentification(const QByteArray& line)
{
    return line.count(',') >= 3 && !line.isEmpty() && std::isalpha(static_cast<unsigned char>(line[0]));
}

// A line as the queries return it: without CR, LF and a leading NUL.
QByteArray bareLine(QByteArray line)
{
    while (line.endsWith('\r') || line.endsWith('\0'))
        line.chop(1);
    if (line.startsWith('\0'))
        line.remove(0, 1);
    return line;
}

// The bytes the line in use holds now; false once it has failed (the
// failure is reported).
bool pullInput(QByteArray& into)
{
    LinkPorts& p = ports();
    if (gInterfaceType == LinkKind::Rs232) {
        if (p.serialPort.inBufferCount() > 0)
            into += p.serialPort.input();
        if (p.serialPort.failed()) {
            ReportLinkLost();
            return false;
        }
        return true;
    }
    if (p.lanSocket.bytesReceived() > 0)
        into += p.lanSocket.getData();
    if (p.lanSocket.state() != LanState::Connected) {
        ReportLinkLost();
        return false;
    }
    return true;
}
}  // namespace

// After a reply time-out the link cannot tell a late reply from the next
// query's own: the source answers every query line with one line, in order,
// but the lines carry nothing that names their query. So the link is put
// back in step before anything else is asked: the probe goes out and every
// line up to the probe's own reply is dropped as a late reply. The probe's
// reply not come within ResyncWaitMs, the source is silent (the link lost
// when the probe could not be sent), as for any probe. Runs inside the
// query's wait (commands stay held); an urgent command ends it at once and
// it is done again before the next query.
static void resynchronise()
{
    // After the operator's abort only the run's closing steps may talk: the
    // link is put back in step before the first of them asks anything.
    g_resyncDue = !g_closing && !LinkIsDown() && AbortRefusesTraffic();
    if (TrafficRefused())
        return;
    LinkPorts& p = ports();
    traceCommand(ProbeQuery);
    bool sent = true;
    if (gInterfaceType == LinkKind::Rs232) {
        sent = !SerialSend(ProbeQuery);
    } else {
        sent = LanSend(p.lanSocket, ProbeQuery);
        if (sent && gCmdDelay > 0)
            DelayMs(gCmdDelay);
    }
    if (LinkIsDown())
        return;
    QByteArray pending;
    QByteArray found;
    bool answered = false;
    int dropped = 0;
    OneShotTimer& timer = p.replyTimer;
    timer.start(ResyncWaitMs);
    for (;;) {
        if (!pullInput(pending))
            return;
        qsizetype lf;
        while (!answered && (lf = pending.indexOf('\n')) >= 0) {
            const QByteArray line = bareLine(pending.left(lf));
            pending.remove(0, lf + 1);
            if (isIdentification(line)) {
                found = line;
                answered = true;
            } else {
                ++dropped;
            }
        }
        if (answered || !timer.running() || UrgentCommandPending())
            break;
        // The probe's reply comes in real time, whatever clock times the
        // bound: each turn gives it a millisecond of its own, then waits on
        // the event loop, which its arrival wakes.
        if (gInterfaceType == LinkKind::Rs232) {
            QSerialPort* port = p.serialPort.port();
            if (port && port->isOpen() && port->bytesAvailable() == 0)
                port->waitForReadyRead(1);
        } else {
            p.lanSocket.waitForData(1);
        }
        programClock().processEventsFor(qMin<qint64>(timer.remainingMs(), 10));
    }
    timer.stop();
    if (dropped > 0) {
        g_lateReplies += dropped;
        NoteLateReplies(dropped);
    }
    if (gMonitorResponses && answered)
        TraceLine("<-- " + QString::fromLatin1(found));
    if (answered) {
        if (gInterfaceType == LinkKind::Lan)
            p.lanSocket.resynchronised();
        return;
    }
    if (UrgentCommandPending()) {
        g_resyncDue = true;
        return;
    }
    if (!sent)
        ReportLinkLost();
    else
        ReportSourceSilent();
}

// Whether the last exchange left the link out of step (see resynchronise).
static bool outOfStep(int offset)
{
    return g_lineOpen && gQueryBusy &&
           (gInterfaceType == LinkKind::Lan || (gInterfaceType == LinkKind::Rs232 && offset == 0));
}

void NoteLinkOutOfStep()
{
    if (gInterfaceType == LinkKind::Lan || gInterfaceType == LinkKind::Rs232)
        g_resyncDue = true;
}

bool ProbeSource()
{
    if (!LinkIsDown())
        probeSource();
    return !LinkIsDown();
}

QString Query(int offset, const QString& cmd, int tmo)
{
    // Nothing is traced or sent; a query already waiting keeps its flags
    // (clearing them here would let commands through while it still waits).
    g_lastUnanswered = false;
    if (refusedHere() || g_queryEntry)
        return QString();
    // Input that comes meanwhile waits for the exchange to end.
    const ExchangeInputHold held;
    g_queryEntry = true;
    if (g_resyncDue && !UrgentCommandPending() &&
        (gInterfaceType == LinkKind::Lan || gInterfaceType == LinkKind::Rs232)) {
        gQueryBusy = true;
        resynchronise();
        gQueryBusy = false;
        if (TrafficRefused()) {
            g_queryEntry = false;
            return QString();
        }
    }
    traceCommand(cmd);
    QString reply;
    try {
        reply = exchange(offset, cmd, tmo);
    } catch (const RuntimeError& e) {
        dialogs().message(e.number == rterr::DeviceUnavailable
                              ? QStringLiteral("Device Unavailable Error. Com Port in use by other Program!")
                              : "Trapped Error " + e.description,
                          gAppTitle, MsgIcon::Information);
        reply.clear();
    }
    reply = WithoutLineEnd(reply);
    if (gMonitorResponses)
        TraceLine("<-- " + reply);
    // A wait that ended without its whole reply leaves the link out of step:
    // it is put back in step now, before anything else is asked.
    bool resynced = false;
    if (outOfStep(offset) && !LinkIsDown()) {
        if (UrgentCommandPending()) {
            g_resyncDue = true;
        } else {
            resynchronise();
            resynced = true;
        }
    }
    // An unanswered query answers empty and the program goes on; only a
    // run of them, or a send the bus refused, has the source probed. A wait
    // an urgent command cut short, or a link already reported down, says
    // nothing of a silent source; nor does the simulated source, which is
    // asked nothing.
    // A late reply of an earlier query dropped meanwhile shows the source is
    // there, only slow (told once, see NoteLateReplies).
    const bool sent = gInterfaceType != LinkKind::None && (gInterfaceType != LinkKind::Rs232 || offset == 0);
    g_lastUnanswered = sent && reply.isEmpty() && !g_replyArrived;
    // A resynchronisation has asked the probe already.
    if (!reply.isEmpty() || g_replyArrived || g_lateReplies > 0)
        NoteQueryAnswered();
    else if (sent && !UrgentCommandPending() && !LinkIsDown() && (NoteQueryUnanswered() || g_sendFailed) &&
             !resynced)
        probeSource();
    g_queryEntry = false;
    gQueryBusy = false;
    // What Abort or Stop queued meanwhile goes out now.
    while (!g_urgent.isEmpty()) {
        const Urgent u = g_urgent.takeFirst();
        sendUrgentNow(u.offset, u.cmd, u.traced);
    }
    return reply;
}

bool LastQueryUnanswered() { return g_lastUnanswered; }

QString WithoutLineEnd(QString reply)
{
    qsizetype n = reply.size();
    while (n > 0 && (reply[n - 1] == QLatin1Char('\n') || reply[n - 1] == QLatin1Char('\r')))
        --n;
    reply.truncate(n);
    return reply;
}

QString ReadErrorQueue()
{
    QString text;
    for (int n = 0; n < MaxErrorQueueReads; ++n) {
        const QString r = Query(0, "syst:err?", 1);
        if (ReplyValue(r) == 0)
            break;
        text += "\r\n" + r;
    }
    return text;
}

void ResetCommandServicesForTests()
{
    g_queryEntry = false;
    g_rawSending = false;
    g_closing = false;
    g_lineOpen = false;
    g_resyncDue = false;
    g_lastUnanswered = false;
    gQueryBusy = false;
    g_urgent.clear();
    ResetLinkHealth();
    ResetSourceOwnerForTests();
}

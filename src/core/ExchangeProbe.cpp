// The probe that puts the link back in step and tells whether the source
// is there (see Exchange.h).
#include "BusTrace.h"
#include "CommandServices.h"
#include "Exchange.h"
#include "Identification.h"
#include "Lan.h"
#include "LinkHealth.h"
#include "Links.h"
#include "Numbers.h"
#include "SourceState.h"
#include <platform/Clock.h>
#include <platform/Gpib.h>
#include <QRegularExpression>
#include <QSerialPort>

namespace exchange {

namespace {
int g_nextProbe = 1;

// A line as it arrived: without CR, LF and NUL around it.
QByteArray bareLine(QByteArray line)
{
    while (line.endsWith('\r') || line.endsWith('\n') || line.endsWith('\0'))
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

// LAN and RS-232: the lines up to the probe's reply are dropped. The wait
// starts again with every byte that comes (the source is working through
// what it owed); it ends at the probe's reply, after waitMs with nothing,
// or at once for an urgent command or the program's end.
void awaitLine(int k, int waitMs, ProbeOutcome& o, QByteArray& found)
{
    LinkPorts& p = ports();
    QByteArray pending;
    OneShotTimer& timer = p.replyTimer;
    timer.start(waitMs);
    for (;;) {
        const qsizetype before = pending.size();
        if (!pullInput(pending))
            break;
        if (pending.size() != before)
            timer.start(waitMs);
        qsizetype lf;
        while (!o.answered && (lf = pending.indexOf('\n')) >= 0) {
            const QByteArray line = bareLine(pending.left(lf));
            pending.remove(0, lf + 1);
            if (IsProbeReply(line, k)) {
                found = line;
                o.answered = true;
            } else {
                ++o.late;
            }
        }
        if (o.answered || !timer.running() || UrgentCommandPending() || ProgramClosing())
            break;
        // The reply comes in real time, whatever clock times the bound:
        // each turn gives it a millisecond of its own, then waits on the
        // event loop, which its arrival wakes.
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
}

// GPIB: each message up to the probe's reply is dropped. Every read waits
// the board's time-out (a second between queries); the wait ends after as
// many reads in a row as waitMs holds seconds bring nothing, or at once for
// an urgent command or the program's end.
void awaitMessage(int k, int waitMs, ProbeOutcome& o, QByteArray& found)
{
    const auto address = gpib::Addr4882_t(gGpibAddress);
    const int reads = qMax(1, (waitMs + 999) / 1000);
    int empty = 0;
    QByteArray message;
    while (empty < reads && !UrgentCommandPending() && !ProgramClosing()) {
        QByteArray buffer(2048, '\0');
        gpib::Receive(gGpibBoard, address, buffer, gpib::STOPend);
        if (gpib::ibsta & gpib::ERR) {
            ++empty;
            programClock().processEvents();
            continue;
        }
        empty = 0;
        message += buffer.left(int(qBound(0L, gpib::ibcntl, long(buffer.size()))));
        if (!(gpib::ibsta & gpib::END))
            continue;
        const QByteArray line = bareLine(message);
        message.clear();
        if (IsProbeReply(line, k)) {
            found = line;
            o.answered = true;
            return;
        }
        ++o.late;
    }
}
}  // namespace

QString ProbeLine(int k) { return QStringLiteral("*idn?;*ese %1;*ese?").arg(k); }

bool IsProbeReply(const QByteArray& line, int k)
{
    const QString text = QString::fromLatin1(bareLine(line));
    const qsizetype semi = text.lastIndexOf(QLatin1Char(';'));
    if (semi < 0)
        return false;
    const std::optional<double> n = ReplyNumber(text.mid(semi + 1));
    if (!n || *n != k)
        return false;
    const QString idn = text.left(semi).trimmed();
    return IdentifyModel(idn, IdnSerialNumber(idn)) >= 0;
}

bool IsProbeLine(const QString& line)
{
    static const QRegularExpression probe(QStringLiteral("^\\*idn\\?;\\*ese (\\d+);\\*ese\\?\\s*$"));
    return probe.match(line).hasMatch();
}

int NextProbeNumber() { return g_nextProbe; }

void ResetProbeNumbers() { g_nextProbe = 1; }

ProbeOutcome Probe()
{
    ProbeOutcome o;
    if (TrafficRefused() || Waiting())
        return o;
    const WaitMark mark;
    const int k = g_nextProbe;
    g_nextProbe = g_nextProbe >= 255 ? 1 : g_nextProbe + 1;
    const QString line = ProbeLine(k);
    if (gMonitorCommands)
        TraceLine(line);
    const int wait = ResyncWaitMs;
    QByteArray found;
    switch (gInterfaceType) {
    case LinkKind::Rs232:
        o.sent = !SerialSend(line);
        break;
    case LinkKind::Lan:
        o.sent = LanSend(ports().lanSocket, line);
        if (o.sent && gCmdDelay > 0)
            DelayMs(gCmdDelay);
        break;
    case LinkKind::Gpib:
        gpib::Send(gGpibBoard, gpib::Addr4882_t(gGpibAddress), (line + " ").toLatin1(), gpib::NLend);
        o.sent = !(gpib::ibsta & gpib::ERR);
        break;
    default:
        return o;
    }
    if (o.sent && !LinkIsDown()) {
        if (gInterfaceType == LinkKind::Gpib)
            awaitMessage(k, wait, o, found);
        else
            awaitLine(k, wait, o, found);
    }
    // What came ahead of the probe's reply is what the source still owed:
    // one reply (a block's rest may hold line ends of its own), late only
    // where its query waited out its own time-out.
    if (o.late > 0)
        NoteDroppedReplies(1);
    if (o.answered) {
        NoteInStep();
        NoteQueryAnswered();
    }
    if (gMonitorResponses)
        TraceLine("<-- " + QString::fromLatin1(found));
    return o;
}

}  // namespace exchange

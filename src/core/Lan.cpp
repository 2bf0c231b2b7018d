#include "Lan.h"
#include "CommandServices.h"
#include "Exchange.h"
#include "LinkHealth.h"
#include "Links.h"
#include "RuntimeError.h"
#include "SourceState.h"
#include "UiHooks.h"
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>

qint32 gLanTimeout = 0;
qint32 gWaitStart = 0;

bool LanSend(LanLink& socket, const QString& cmd)
{
    if (ProgramEndRefuses() || LinkIsDown())
        return false;
    bool sent = true;
    try {
        socket.send(cmd.toLatin1() + '\n');
    } catch (const RuntimeError&) {
        // Not connected (any more): one report, not one box per command.
        ReportLinkLost();
        sent = false;
    }
    programClock().processEvents();
    return sent;
}

QString LanReceive(LanLink& socket, bool* arrived, int* late)
{
    if (arrived)
        *arrived = false;
    if (late)
        *late = 0;
    try {
        if (gLanTimeout == 0)
            gLanTimeout = 10000;
        if (socket.state() != LanState::Connected) {
            if (socket.wasConnected())
                ReportLinkLost();
            return QString();
        }
        const qint32 pollMs = qint32(numtext::roundHalfEven(gLanTimeout / 100.0));
        // What has come for this query, without the late replies of
        // earlier ones that came ahead of it.
        QByteArray data;
        int dropped = 0;
        const auto pull = [&] {
            if (socket.bytesReceived() > 0)
                data += socket.getData();
            dropped += socket.dropLateReplies(data);
            return int(data.size());
        };
        // The first bytes of a reply on a quick link arrive within one poll;
        // waiting for them here saves the poll that would only notice them.
        socket.waitForData(pollMs);
        int prev = pull();
        bool stable = false;
        programClock().processEvents();
        for (int i = 0; i < 100; ++i) {
            WaitMs(pollMs);
            const int n = pull();
            if (n != prev) {
                prev = n;
            } else if (n != 0) {
                // A text reply ends with its line end: a reply whose rest is
                // still on its way is not taken in two halves.
                if (stable && EndsWithLineEnd(data))
                    break;
                stable = true;
            }
            // A peer that closed the connection sends nothing more; what
            // it sent before stays readable.
            if (socket.state() != LanState::Connected) {
                ReportLinkLost();
                break;
            }
            programClock().processEvents();
            // Abort or Stop waits for this query: the reply is not awaited.
            if (UrgentCommandPending())
                break;
        }
        socket.settleReply(data);
        if (dropped > 0)
            exchange::NoteDroppedReplies(dropped);
        if (late)
            *late = dropped;
        if (arrived)
            *arrived = !data.isEmpty();
        if (data.endsWith('\0'))
            data.chop(1);
        if (data.endsWith('\n'))
            data.chop(1);
        return QString::fromLatin1(data);
    } catch (const RuntimeError& e) {
        dialogs().message(e.description, gAppTitle, MsgIcon::Critical);
        return QString();
    }
}

bool AwaitLanConnection(LanLink& socket, const std::function<void(int)>& afterPoll)
{
    for (int poll = 1; poll <= LanConnectPolls; ++poll) {
        // The connect goes on while events run: each poll waits on the event
        // loop (no sleep, no spinning) and asks the state after it.
        Wait(LanConnectPollMs / 1000.0);
        if (afterPoll)
            afterPoll(poll);
        if (socket.state() == LanState::Connected)
            return true;
    }
    return false;
}

// Held in 32 bits, so reply time-outs of 33 s and more work as asked.
void SetLanTimeout(int ms) { gLanTimeout = qint32(ms); }

QString LanStateText(LanState state)
{
    const char* name = nullptr;
    switch (state) {
    case LanState::Closed: name = "Closed"; break;
    case LanState::Open: name = "Open"; break;
    case LanState::Listening: name = "Listening"; break;
    case LanState::ConnectionPending: name = "Connection Pending"; break;
    case LanState::ResolvingHost: name = "Resolving Host"; break;
    case LanState::HostResolved: name = "Host Resolved"; break;
    case LanState::Connecting: name = "Connecting"; break;
    case LanState::Connected: name = "Connected"; break;
    case LanState::Closing: name = "Closing"; break;
    case LanState::Error: name = "Error"; break;
    }
    if (name)
        return QString("Connection Status: ") + name;
    return "Connection Status: ERROR:\r\n UNKNOWN CONNECTION STATE";
}

QString LanStateText(LanLink& socket) { return LanStateText(socket.state()); }

void WaitMs(qint32 ms)
{
    Clock& c = programClock();
    gWaitStart = qint32(c.tickMs());
    // Timed in microseconds: the wait ends as soon as ms have passed, not at
    // the next whole tick after that. The 64-bit count never wraps.
    const quint64 start = c.tickUs();
    const quint64 span = quint64(qMax<qint32>(ms, 0)) * 1000;
    for (;;) {
        const quint64 passed = c.tickUs() - start;
        if (passed > span)
            break;
        c.pause(span - passed + 1);
    }
}

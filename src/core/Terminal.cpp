#include "Terminal.h"
#include "BusTrace.h"
#include "CommandServices.h"
#include "GpibReport.h"
#include "Lan.h"
#include "LinkHealth.h"
#include "Links.h"
#include "RuntimeError.h"
#include "SourceState.h"
#include "UiHooks.h"
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/Gpib.h>

namespace {
const QString kNoInterface = QStringLiteral("No Interface to AC Source available!");
const QString kLineBreak = QStringLiteral("\n");

// What follows a link's part of the send: the error-queue check, or the end.
enum class Next { ErrorQueue, End };

void traceCommand(const QString& command)
{
    if (gMonitorCommands)
        TraceLine(command);
}

void traceReply(const QString& reply)
{
    if (gMonitorResponses)
        TraceLine("<-- " + reply);
}

// The waits a reset and a self-test need before the source answers again.
void resetAndSelfTestWaits(const QString& command, TerminalView& view)
{
    const QString upper = command.toUpper();
    if (upper.contains(QLatin1String("*RST"))) {
        view.setReceiveText(QStringLiteral("Waiting for RESET completion..."));
        view.repaintReceive();
        DelayMs(terminal::ResetWaitMs);
        view.setReceiveText(QString());
    }
    if (upper.contains(QLatin1String("*TST"))) {
        view.setReceiveText("Waiting " + QString::number(terminal::SelfTestWaitMs / 1000) +
                            " secs for Selftest completion...");
        view.repaintReceive();
        DelayMs(terminal::SelfTestWaitMs);
        view.setReceiveText(QString());
    }
}

Next sendLan(const InterfaceChoice& c, const QString& command, TerminalView& view)
{
    LanLink& s = ports().lanSocket;
    const std::optional<quint16> port = ParseTcpPort(c.ipPortText);
    if (!port) {
        dialogs().message(TcpPortRefusal(c.ipPortText), gAppTitle, MsgIcon::Exclamation);
        return Next::End;
    }
    if (!ConnectLanLink(c.ipAddress.trimmed(), *port)) {
        dialogs().message(kNoInterface, gAppTitle, MsgIcon::Information);
        return Next::ErrorQueue;
    }
    // A reply that came after an earlier query gave up is not this one's.
    NoteLateReplies(s.discardPending());
    traceCommand(command);
    LanSend(s, command);
    resetAndSelfTestWaits(command, view);
    if (IsTerminalQuery(command)) {
        ui::ShowBusyPointer();
        const QString reply = WithoutLineEnd(LanReceive(s));
        ui::ShowNormalPointer();
        view.insertReceiveText(reply + kLineBreak);
        traceReply(reply);
    } else {
        view.setReceiveText(QString());
    }
    return Next::ErrorQueue;
}

Next sendGpib(const InterfaceChoice& c, const QString& command, TerminalView& view)
{
    const auto address = gpib::Addr4882_t(c.gpibAddress);
    ui::EnsureFrontPanelLocked();
    traceCommand(command);
    gpib::Send(gGpibBoard, address, command.toLatin1(), gpib::NLend);
    if (gpib::ibsta & gpib::ERR) {
        QString message = "Error sending Command " + command;
        ShowGpibError(message);
        return Next::End;
    }
    resetAndSelfTestWaits(command, view);
    if (IsTerminalQuery(command)) {
        ui::ShowBusyPointer();
        QByteArray buffer(terminal::GpibReplyBuffer, ' ');
        gpib::Receive(gGpibBoard, address, buffer, gpib::STOPend);
        ui::ShowNormalPointer();
        if (gpib::ibsta & gpib::ERR) {
            QString message = QStringLiteral("Error getting reading. ");
            ShowGpibError(message);
            return Next::End;
        }
        // What arrived, without the filler behind it, up to its line end.
        QByteArray reply = buffer.left(int(qBound(0L, gpib::ibcntl, long(terminal::GpibReplyBuffer))));
        const int lf = reply.indexOf('\n');
        if (lf >= 0)
            reply.truncate(lf);
        const QString text = WithoutLineEnd(QString::fromLatin1(reply));
        view.insertReceiveText(text + kLineBreak);
        traceReply(text);
    } else {
        view.setReceiveText(QString());
    }
    return Next::ErrorQueue;
}

Next sendSerial(const InterfaceChoice& c, const QString& command, bool& settingsChanged, TerminalView& view)
{
    LinkPorts& p = ports();
    try {
        const int port = ClampCommPort(c.commPort);
        const int baud = qBound(0, c.baudIndex, iface::BaudCount - 1);
        // The port talks with the settings the dialog shows.
        if (settingsChanged || !SerialMatches(p.serialPort, port, baud, c.handshake)) {
            p.serialPort.close();
            ConfigureSerial(p.serialPort, port, baud, c.handshake);
            p.serialPort.open();
            settingsChanged = false;
        } else if (!p.serialPort.isOpen()) {
            p.serialPort.open();
        }
        // A reply that came after an earlier query gave up is not this one's.
        if (p.serialPort.inBufferCount() > 0)
            p.serialPort.input();
        SerialSend(command);
        traceCommand(command);
        resetAndSelfTestWaits(command, view);
        if (!IsTerminalQuery(command))
            return Next::ErrorQueue;

        QByteArray reply;
        view.setReceiveText(QStringLiteral("Waiting for Response..."));
        p.replyTimer.start(terminal::FirstByteTimeoutMs);
        while (p.replyTimer.running() && p.serialPort.inBufferCount() == 0)
            programClock().processEventsFor(p.replyTimer.remainingMs());
        if (p.serialPort.inBufferCount() == 0) {
            p.replyTimer.stop();
            dialogs().message(QStringLiteral("Timeout Occurred on RS232C Port. Check AC Source\r\n"
                                             "for proper RS232C interface settings! You could\r\n"
                                             "also be using an incorrect cable."),
                              gAppTitle, MsgIcon::Exclamation);
            view.focusCommand();
            return Next::ErrorQueue;
        }
        p.replyTimer.stop();
        p.replyTimer.start(terminal::CollectLimitMs);
        while (p.serialPort.inBufferCount() > 0 || (!reply.contains('\n') && p.replyTimer.running())) {
            reply += p.serialPort.input();
            programClock().pause(1000);  // a millisecond for the rest of the line
        }
        p.replyTimer.stop();
        int cut = reply.indexOf('\n');
        if (cut >= 0)
            reply.truncate(cut);
        cut = reply.indexOf('\r');
        if (cut >= 0)
            reply.truncate(cut);
        const QString text = QString::fromLatin1(reply);
        view.setReceiveText(text + kLineBreak);
        traceReply(text);
        view.focusCommand();
        return Next::ErrorQueue;
    } catch (const RuntimeError& e) {
        p.replyTimer.stop();
        if (e.number == rterr::DeviceUnavailable) {
            dialogs().message(QStringLiteral("Device unavailable error. Com port in use by other Program or not "
                                             "available on this PC!"),
                              gAppTitle, MsgIcon::Information);
        } else {
            dialogs().message("Trapped error " + e.description + "\r\nInterface will be set to No Connection.",
                              gAppTitle, MsgIcon::Information);
            view.selectSimulation();
            gInterfaceType = LinkKind::None;
        }
        return Next::End;
    }
}
}

const QStringList& terminal::ReadyMadeCommands()
{
    static const QStringList list = {"SYST:ERR?", "*ESR?", "*IDN?", "*STB?", "*RST", "FREQ?", "VOLT?", "CURR?"};
    return list;
}

bool IsTerminalQuery(const QString& command) { return command.contains(QLatin1Char('?')); }

void TerminalSend(const InterfaceChoice& choice, const QString& command, bool& settingsChanged,
                  TerminalView& view)
{
    gInterfaceType = choice.linkType;
    if (!command.isEmpty()) {
        ReopenDownLinkForRetry(choice.linkType);
        Next next = Next::ErrorQueue;
        switch (gInterfaceType) {
        case LinkKind::Lan:
            next = sendLan(choice, command, view);
            break;
        case LinkKind::Gpib:
            next = sendGpib(choice, command, view);
            break;
        case LinkKind::Rs232:
            next = sendSerial(choice, command, settingsChanged, view);
            break;
        default:
            dialogs().message(kNoInterface, gAppTitle, MsgIcon::Information);
            break;
        }
        if (next == Next::End)
            return;
    }
    const QString errors = ReadErrorQueue();
    if (!errors.isEmpty())
        dialogs().message(errors, gAppTitle, MsgIcon::Exclamation);
    view.focusCommand();
}

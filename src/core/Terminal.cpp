/*
 * Sends one typed line to the source over the chosen link, shows a query's reply in the receive
 * box and then reports the errors the source has queued. TerminalSend sets gInterfaceType and
 * hands the line to the function for the LAN, GPIB or serial link, which puts the exchange in step
 * and separates queries from plain commands. Queries go through ask(); plain commands go through
 * sendCommandLine() or, on GPIB, straight to the bus. The Next value each link function returns
 * decides whether the error queue is read afterwards.
 */
#include "Terminal.h"
#include "BusTrace.h"
#include "CommandServices.h"
#include "Exchange.h"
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

// The "<-- " prefix is what tells replies from commands in a saved trace, where the kinds select
// lines by their "<".
void traceReply(const QString& reply)
{
    if (gMonitorResponses)
        TraceLine("<-- " + reply);
}

// The waits a reset and a self-test need before the source answers again.
void resetAndSelfTestWaits(const QString& command, TerminalView& view)
{
    // Case and position do not matter: "*rst;*tst?" meets both waits, 1000 ms and then 10000 ms,
    // before the reply is read.
    const QString upper = command.toUpper();
    if (upper.contains(QLatin1String("*RST"))) {
        view.setReceiveText(QStringLiteral("Waiting for RESET completion..."));
        // The delay starts at once, so the text has to be painted first. Afterwards the box is
        // emptied, which also removes earlier replies.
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

// The terminal's query through the exchange: the link put in step first,
// the line sent, the reset and self-test waits, the reply read; a wait that
// ended without the whole reply puts the link back in step once the caller
// has shown what it has to (see settle).
exchange::Reply ask(const QString& command, exchange::Request r, TerminalView& view,
                    const std::function<void()>& beforeReply = {})
{
    // The request is taken by value: the caller's address, timeouts and buffer size stay as set,
    // and only the line, the pause and the hook are filled in here.
    r.line = command;
    r.commandPause = false;
    // The waits end by emptying the receive box, so beforeReply runs after them; the other way
    // round its text would be wiped. The hook refers to this call's arguments and is valid only
    // until ask() returns.
    r.afterSend = [&] {
        resetAndSelfTestWaits(command, view);
        if (beforeReply)
            beforeReply();
    };
    traceCommand(command);
    return exchange::Ask(r);
}

// A command without a reply: sent once the link is in step.
void sendCommandLine(const QString& command, TerminalView& view)
{
    traceCommand(command);
    // GPIB has no case here because sendGpib() sends its plain commands itself and checks the bus
    // status straight after.
    switch (gInterfaceType) {
    case LinkKind::Lan: LanSend(ports().lanSocket, command); break;
    case LinkKind::Rs232: SerialSend(command); break;
    default: break;
    }
    resetAndSelfTestWaits(command, view);
}

Next sendLan(const InterfaceChoice& c, const QString& command, TerminalView& view)
{
    // The port text is parsed before any connection is tried; a refused one ends the send without
    // reading the error queue.
    const std::optional<quint16> port = ParseTcpPort(c.ipPortText);
    if (!port) {
        dialogs().message(TcpPortRefusal(c.ipPortText), gAppTitle, MsgIcon::Exclamation);
        return Next::End;
    }
    if (!ConnectLanLink(c.ipAddress.trimmed(), *port)) {
        dialogs().message(kNoInterface, gAppTitle, MsgIcon::Information);
        return Next::ErrorQueue;
    }
    exchange::PutInStep();
    if (!IsTerminalQuery(command)) {
        // A reply that came after an earlier query gave up is not this one's.
        exchange::DropPendingInput();
        sendCommandLine(command, view);
        view.setReceiveText(QString());
        return Next::ErrorQueue;
    }
    ui::ShowBusyPointer();
    const exchange::Reply r = ask(command, {}, view);
    ui::ShowNormalPointer();
    const QString reply = WithoutLineEnd(r.text);
    // Inserted at the caret, so earlier replies stay in the box unless they are selected or a
    // reset or self-test wait has emptied it.
    view.insertReceiveText(reply + kLineBreak);
    traceReply(reply);
    exchange::Settle();
    return Next::ErrorQueue;
}

Next sendGpib(const InterfaceChoice& c, const QString& command, TerminalView& view)
{
    const auto address = gpib::Addr4882_t(c.gpibAddress);
    exchange::PutInStep();
    if (!IsTerminalQuery(command)) {
        ui::EnsureFrontPanelLocked();
        traceCommand(command);
        gpib::Send(gGpibBoard, address, command.toLatin1(), gpib::NLend);
        // ibsta holds the status of the latest GPIB call, so it is tested before anything else can
        // use the bus.
        if (gpib::ibsta & gpib::ERR) {
            QString message = "Error sending Command " + command;
            ShowGpibError(message);
            return Next::End;
        }
        resetAndSelfTestWaits(command, view);
        view.setReceiveText(QString());
        return Next::ErrorQueue;
    }
    exchange::Request request;
    request.gpibAddress = c.gpibAddress;
    request.gpibBlank = false;
    request.gpibBuffer = terminal::GpibReplyBuffer;
    // STOPend ends the read at the END signal rather than at a particular character, so line ends
    // may still be in the text and are taken off below.
    request.gpibTermination = gpib::STOPend;
    const exchange::Reply r = ask(command, request, view, [] { ui::ShowBusyPointer(); });
    // Restored before the outcome is examined, so no error box appears under the busy pointer.
    ui::ShowNormalPointer();
    if (r.sendFailed) {
        QString message = "Error sending Command " + command;
        ShowGpibError(message);
        return Next::End;
    }
    // The message comes first and Settle() after it, as ask() expects of its callers. The error
    // queue is not read after a failed reading.
    if (!r.arrived) {
        QString message = QStringLiteral("Error getting reading. ");
        ShowGpibError(message);
        exchange::Settle();
        return Next::End;
    }
    const QString text = WithoutLineEnd(r.text);
    view.insertReceiveText(text + kLineBreak);
    traceReply(text);
    return Next::ErrorQueue;
}

Next sendSerial(const InterfaceChoice& c, const QString& command, bool& settingsChanged, TerminalView& view)
{
    LinkPorts& p = ports();
    try {
        const int port = ClampCommPort(c.commPort);
        // The index is held to 0 .. BaudCount - 1, so an unselected list (-1) gives the first
        // rate.
        const int baud = qBound(0, c.baudIndex, iface::BaudCount - 1);
        // The port talks with the settings the dialog shows.
        if (settingsChanged || !SerialMatches(p.serialPort, port, baud, c.handshake)) {
            // The port is closed before its settings change. The flag is cleared only once open()
            // has returned, so an open that throws leaves it set and the next send configures the
            // port again.
            p.serialPort.close();
            ConfigureSerial(p.serialPort, port, baud, c.handshake);
            p.serialPort.open();
            settingsChanged = false;
        } else if (!p.serialPort.isOpen()) {
            p.serialPort.open();
        }
        exchange::PutInStep();
        if (!IsTerminalQuery(command)) {
            // A reply that came after an earlier query gave up is not this one's.
            exchange::DropPendingInput();
            sendCommandLine(command, view);
            return Next::ErrorQueue;
        }
        exchange::Request request;
        request.serialFirstMs = terminal::FirstByteTimeoutMs;
        request.serialRestMs = terminal::CollectLimitMs;
        // This text appears once the line is sent and any reset or self-test wait is over; the
        // reply or the timeout message follows it.
        const exchange::Reply r =
            ask(command, request, view, [&view] { view.setReceiveText(QStringLiteral("Waiting for Response...")); });
        if (!r.arrived) {
            dialogs().message(QStringLiteral("Timeout Occurred on RS232C Port. Check AC Source\r\n"
                                             "for proper RS232C interface settings! You could\r\n"
                                             "also be using an incorrect cable."),
                              gAppTitle, MsgIcon::Exclamation);
            exchange::Settle();
            view.focusCommand();
            return Next::ErrorQueue;
        }
        // Replaces the whole box, unlike the LAN and GPIB replies, because it still holds "Waiting
        // for Response...".
        view.setReceiveText(r.text + kLineBreak);
        traceReply(r.text);
        exchange::Settle();
        view.focusCommand();
        return Next::ErrorQueue;
    } catch (const RuntimeError& e) {
        p.replyTimer.stop();
        // A port that is unavailable leaves the link choice alone so the operator can try again.
        // Any other error drops to simulation, in the dialog and in gInterfaceType alike. Both end
        // the send without an error-queue read.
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
}  // namespace

const QStringList& terminal::ReadyMadeCommands()
{
    static const QStringList list = {"SYST:ERR?", "*ESR?", "*IDN?", "*STB?", "*RST", "FREQ?", "VOLT?", "CURR?"};
    return list;
}

// One "?" anywhere is enough, so "VOLT 120;VOLT?" is handled as a query and a reply is awaited.
bool IsTerminalQuery(const QString& command) { return command.contains(QLatin1Char('?')); }

void TerminalSend(const InterfaceChoice& choice, const QString& command, bool& settingsChanged,
                  TerminalView& view)
{
    // Set before anything is sent, since sendCommandLine() and the switch below choose the link by
    // this global. It is set for an empty command too, which then only reads the error queue.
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
        // Next::End means the link function has already told the operator of a failure, so no
        // further exchange is tried and the focus is left where it is.
        if (next == Next::End)
            return;
    }
    const QString errors = ReadErrorQueue();
    if (!errors.isEmpty())
        dialogs().message(errors, gAppTitle, MsgIcon::Exclamation);
    view.focusCommand();
}

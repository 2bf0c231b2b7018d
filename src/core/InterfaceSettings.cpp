/*
 * Turns what the interface dialog shows into link settings and an open link, and undoes that when
 * the dialog is not accepted. The small parsers and clamps bring raw entries into range, so that
 * comparing, trying and storing a choice all work on the same values. VerifyInterface tries a
 * choice and puts the handshake and GPIB address globals back, while ApplyInterface stores the
 * choice and sets gDialogResult. TakeLinkSnapshot must run before the dialog and
 * FinishInterfaceDialog after it, since the second reads gDialogResult and restores from the
 * snapshot. They share the global settings and the links held by ports().
 */
#include "InterfaceSettings.h"
#include "CommandServices.h"
#include "Identification.h"
#include "Lan.h"
#include "LinkHealth.h"
#include "Links.h"
#include "Numbers.h"
#include "RuntimeError.h"
#include "SourceState.h"
#include "UiHooks.h"
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <QTcpSocket>
#include <cmath>

namespace {
// Ends each failure text of ApplyInterface, which then sets the link type to None, as the sentence
// says.
const QString kNoConnection = QStringLiteral("Interface will be set to No Connection.");
}

// The three real link types set their own panel and share the tail after the switch. They leave
// closeEnabled false; only the layout without a link starts with Close enabled.
PanelLayout PanelLayoutFor(LinkKind linkType)
{
    PanelLayout l;
    switch (linkType) {
    case LinkKind::Rs232:
        l.serial = true;
        l.handshake = true;
        l.warning = QStringLiteral("CHECK UART FIFO SETTINGS, THEN CLICK VERIFY! (See Help)");
        break;
    case LinkKind::Gpib:
        l.ieee = true;
        l.warning = QStringLiteral("CLICK VERIFY TO ESTABLISH CONNECTION");
        break;
    case LinkKind::Lan:
        l.lan = true;
        l.warning = QStringLiteral("CLICK VERIFY TO ESTABLISH CONNECTION");
        break;
    default:
        l.closeEnabled = true;
        l.heightTwips = 2670;
        l.warning = QStringLiteral("SELECT INTERFACE TYPE OR USE SIMULATION MODE");
        // Returns ahead of the shared tail, so verify and terminal stay false and the smaller
        // height stands.
        return l;
    }
    l.verify = true;
    l.terminal = true;
    l.heightTwips = 4980;
    return l;
}

QStringList BaudList()
{
    QStringList list;
    for (int k = 0; k < iface::BaudCount; ++k)
        list << QString::number(BaudRateOf(k));
    return list;
}

// ConfigureSerial sets this text and SerialMatches compares it whole, so both must build it here.
// Index 0 gives "9600,n,8,1".
QString SerialSettingsText(int baudIndex) { return QString::number(BaudRateOf(baudIndex)) + ",n,8,1"; }

int ClampCommPort(int port) { return qBound(1, port, iface::CommPortCount); }

// Rounds down, then clamps: 2.9 gives 2, -0.5 becomes -1 and gives 0, 12 gives 7.
int BoardIdFromText(const QString& text)
{
    float v = 0;
    // NaN would pass both range tests below and reach the cast to int, which is undefined for it.
    // An infinite value is also read as 0, not as the highest board.
    if (!TryParseSingle(text, v) || !std::isfinite(v))
        v = 0;
    const double whole = std::floor(double(v));
    // The range is checked while the value is still a double, because a large entry such as 1e20
    // does not fit an int.
    if (whole < 0)
        return 0;
    if (whole > iface::BoardMax)
        return iface::BoardMax;
    return int(whole);
}

std::optional<quint16> ParseTcpPort(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Refuses signs, decimal points and inner spaces before the conversion. isDigit also accepts
    // digits of other scripts, hence the limit to ASCII.
    for (const QChar ch : t)
        if (!ch.isDigit() || ch.unicode() > 127)
            return std::nullopt;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    // Converted in 64 bits so that 70000 is seen as too large; cast straight to quint16 it would
    // become port 4464. A number too long even for 64 bits clears ok.
    if (!ok || v < 1 || v > 65535)
        return std::nullopt;
    return quint16(v);
}

QString TcpPortRefusal(const QString& text)
{
    return "Invalid IP Port \"" + text + "\".\r\nThe IP port must be a whole number from 1 to 65535.";
}

void ConfigureSerial(SerialLink& port, int commPort, int baudIndex, bool handshake)
{
    port.setPortNumber(ClampCommPort(commPort));
    port.setSettings(SerialSettingsText(baudIndex));
    port.setRtsCts(handshake);
}

// Compares the settings only, not whether the port is open; callers ask isOpen themselves. The
// port number is clamped as in ConfigureSerial, so a stored 0 matches a control set to Com1.
bool SerialMatches(const SerialLink& port, int commPort, int baudIndex, bool handshake)
{
    return port.portNumber() == ClampCommPort(commPort) && port.settings() == SerialSettingsText(baudIndex) &&
           port.rtsCts() == handshake;
}

bool LanPeerDiffers(LanLink& socket, const QString& host, quint16 port)
{
    if (socket.state() != LanState::Connected || !socket.socket())
        return false;
    const QTcpSocket* s = socket.socket();
    // peerName is the host as it was given for connecting, not its resolved address. A name and
    // the numeric address of the same machine therefore count as different peers.
    return s->peerPort() != port || s->peerName().trimmed().compare(host.trimmed(), Qt::CaseInsensitive) != 0;
}

// A socket already connected to the right peer is left alone and returns true after the first
// poll, about 100 ms. Otherwise the call can last some 10 s, with events running meanwhile.
bool ConnectLanLink(const QString& host, quint16 port, const std::function<void(int)>& afterPoll)
{
    LanLink& s = ports().lanSocket;
    // Must come before the state is read, so that the socket closed here is seen as closed and
    // connects to the new peer.
    if (LanPeerDiffers(s, host, port))
        s.close();
    // A socket that failed is as good as closed: it connects afresh.
    const LanState st = s.state();
    if (st == LanState::Closed || st == LanState::Error)
        s.connectTo(host.trimmed(), port);
    gLanConnected = AwaitLanConnection(s, afterPoll);
    if (gLanConnected)
        return true;
    // Ends an attempt still under way, which could otherwise connect later while gLanConnected
    // says false.
    s.close();
    gLanConnected = false;
    return false;
}

void ReopenDownLinkForRetry(LinkKind linkType)
{
    if (!LinkIsDown() || linkType == LinkKind::None)
        return;
    LinkPorts& p = ports();
    if (linkType == LinkKind::Lan)
        p.lanSocket.close();
    else if (linkType == LinkKind::Rs232)
        p.serialPort.close();
    // Needed for GPIB too, where nothing is closed here: while the link counts as down, LanSend,
    // for one, refuses to send.
    ResetLinkHealth();
}

bool ChoiceChangesLink(const InterfaceChoice& c)
{
    if (c.linkType != gInterfaceType)
        return true;
    switch (c.linkType) {
    case LinkKind::Rs232:
        // The choice is clamped exactly as ApplyInterface stores it. Compared raw, an out-of-range
        // entry would look like a change each time.
        return ClampCommPort(c.commPort) != gCommPort || qBound(0, c.baudIndex, iface::BaudCount - 1) != gBaudIndex ||
               c.handshake != gHandshake;
    case LinkKind::Gpib: return c.gpibAddress != gGpibAddress || BoardIdFromText(c.boardText) != gGpibBoard;
    case LinkKind::Lan: {
        const std::optional<quint16> port = ParseTcpPort(c.ipPortText);
        // A port text that does not parse counts as a change, since it cannot equal the stored
        // port.
        return c.ipAddress.trimmed() != gIpAddress || !port || qint32(*port) != gSocketPort;
    }
    default: return false;
    }
}

bool LinkChangeWaitsForMonitors(const InterfaceChoice& c, QObject* context, std::function<void()> again)
{
    // The order matters: with an unchanged link the right side is not evaluated, so the monitors
    // go on and the caller proceeds at once.
    return ChoiceChangesLink(c) && EndMonitorsBeforeLinkChange(context, std::move(again));
}

std::optional<int> VerifyInterface(const InterfaceChoice& c)
{
    LinkPorts& p = ports();
    qint32 portOrAddress = 0;
    int baudOrBoard = 0;
    // Carries the host into InitInterface for LAN, and is shown as the report after that call.
    QString text;
    // Identification reads the handshake and the address to put in remote
    // from the globals; for the test they are the ones the dialog shows.
    const bool savedHandshake = gHandshake;
    const int savedAddress = gGpibAddress;
    switch (c.linkType) {
    case LinkKind::Rs232:
        portOrAddress = ClampCommPort(c.commPort);
        baudOrBoard = qBound(0, c.baudIndex, iface::BaudCount - 1);
        // An open port is used as it is: it must be the one shown.
        if (p.serialPort.isOpen() && !SerialMatches(p.serialPort, portOrAddress, baudOrBoard, c.handshake))
            p.serialPort.close();
        gHandshake = c.handshake;
        break;
    case LinkKind::Gpib:
        portOrAddress = c.gpibAddress;
        baudOrBoard = BoardIdFromText(c.boardText);
        gGpibAddress = c.gpibAddress;
        break;
    case LinkKind::Lan: {
        const std::optional<quint16> port = ParseTcpPort(c.ipPortText);
        if (!port) {
            dialogs().message(TcpPortRefusal(c.ipPortText), gAppTitle, MsgIcon::Exclamation);
            // Leaving here needs no restoring, because the LAN case has changed neither of the two
            // saved globals.
            return std::nullopt;
        }
        portOrAddress = *port;
        text = c.ipAddress.trimmed();
        // A connection to another source would answer in its place.
        if (LanPeerDiffers(p.lanSocket, text, *port))
            p.lanSocket.close();
        break;
    }
    default:
        break;
    }
    ReopenDownLinkForRetry(c.linkType);
    const int result = InitInterface(c.linkType, portOrAddress, baudOrBoard, text);
    // Put back before the box opens, so the stored settings are in force again while the report is
    // shown.
    gHandshake = savedHandshake;
    gGpibAddress = savedAddress;
    dialogs().message(text, gAppTitle, result >= 0 ? MsgIcon::Information : MsgIcon::Exclamation);
    return result;
}

CloseOutcome ApplyInterface(const InterfaceChoice& c, int modelIndex,
                            const std::function<void(const QString&)>& progress)
{
    std::optional<quint16> tcpPort;
    // Checked before any global changes, so a refusal leaves the link in use untouched. It also
    // guarantees that tcpPort holds a value when the LAN case below dereferences it.
    if (c.linkType == LinkKind::Lan) {
        tcpPort = ParseTcpPort(c.ipPortText);
        if (!tcpPort) {
            dialogs().message(TcpPortRefusal(c.ipPortText), gAppTitle, MsgIcon::Exclamation);
            return CloseOutcome::Refused;
        }
    }
    LinkPorts& p = ports();
    gInterfaceType = c.linkType;
    // The link is opened again: a loss reported before no longer holds.
    ResetLinkHealth();
    QString failure;
    try {
        switch (c.linkType) {
        case LinkKind::Rs232: {
            const int port = ClampCommPort(c.commPort);
            const int baud = qBound(0, c.baudIndex, iface::BaudCount - 1);
            // A port left open (by the terminal, or as the link in use) with
            // other settings is reopened with the ones shown, so that what
            // is stored is what is open.
            if (p.serialPort.isOpen() && !SerialMatches(p.serialPort, port, baud, c.handshake))
                p.serialPort.close();
            if (!p.serialPort.isOpen()) {
                ConfigureSerial(p.serialPort, port, baud, c.handshake);
                p.serialPort.open();
            }
            // Stored only after the port is open: if open() throws, the previous serial settings
            // remain.
            gCommPort = port;
            gBaudIndex = baud;
            gHandshake = c.handshake;
            ui::EnsureFrontPanelLocked();
            break;
        }
        case LinkKind::Gpib:
            p.serialPort.close();
            gGpibAddress = c.gpibAddress;
            gGpibBoard = BoardIdFromText(c.boardText);
            break;
        case LinkKind::Lan: {
            p.serialPort.close();
            // Stored before connecting: a Close that fails leaves the
            // address tried in place (leaving the dialog without a Close
            // restores the previous one).
            gIpAddress = c.ipAddress.trimmed();
            gSocketPort = *tcpPort;
            const bool connected = ConnectLanLink(gIpAddress, *tcpPort, [&](int poll) {
                // Polls are 100 ms apart, so poll 30 reports 3 sec and polls 31 to 39 report
                // nothing. Calling an empty progress would throw, hence the test.
                if (poll % 10 == 0 && progress)
                    progress(" " + QString::number(poll / 10) + " sec - " + LanStateText(p.lanSocket));
            });
            if (!connected)
                failure = "LAN IP " + gIpAddress + " " + LanStateText(p.lanSocket) + "\r\n" + kNoConnection;
            break;
        }
        default:
            p.serialPort.close();
            break;
        }
    } catch (const RuntimeError& e) {
        if (e.number == rterr::DeviceUnavailable)
            failure = "Device unavailable error. Com port in use by other Program or not available on this PC! " +
                      kNoConnection;
        else
            failure = "Trapped error " + QString::number(e.number) + ". " + kNoConnection;
    }
    // Thrown errors and a LAN connect that timed out meet here; an empty text means success. On
    // failure gModelIndex and gDialogResult keep their values.
    if (!failure.isEmpty()) {
        dialogs().message(failure, gAppTitle, MsgIcon::Information);
        gInterfaceType = LinkKind::None;
        return CloseOutcome::Failed;
    }
    gModelIndex = modelIndex;
    gDialogResult = true;
    return CloseOutcome::Accepted;
}

// The two link states are recorded beside the settings so that FinishInterfaceDialog reopens only
// what was open before.
LinkSnapshot TakeLinkSnapshot()
{
    LinkSnapshot s;
    s.interfaceType = gInterfaceType;
    s.modelIndex = gModelIndex;
    s.commPort = gCommPort;
    s.baudIndex = gBaudIndex;
    s.handshake = gHandshake;
    s.gpibAddress = gGpibAddress;
    s.gpibBoard = gGpibBoard;
    s.ipAddress = gIpAddress;
    s.socketPort = gSocketPort;
    LinkPorts& p = ports();
    s.serialOpen = p.serialPort.isOpen();
    s.lanConnected = p.lanSocket.state() == LanState::Connected;
    return s;
}

InterfaceDialogOutcome FinishInterfaceDialog(const LinkSnapshot& before)
{
    InterfaceDialogOutcome out;
    out.before = before;
    out.accepted = gDialogResult;
    if (!out.accepted) {
        // The globals go back first, because the link repairs below compare against them and
        // configure from them.
        gInterfaceType = before.interfaceType;
        gModelIndex = before.modelIndex;
        gCommPort = before.commPort;
        gBaudIndex = before.baudIndex;
        gHandshake = before.handshake;
        gGpibAddress = before.gpibAddress;
        gGpibBoard = before.gpibBoard;
        gIpAddress = before.ipAddress;
        gSocketPort = before.socketPort;
        LinkPorts& p = ports();
        if (before.interfaceType == LinkKind::Rs232) {
            // Verify and the terminal may have closed the port or opened
            // another one; the link in use is the stored one.
            if (!SerialMatches(p.serialPort, gCommPort, gBaudIndex, gHandshake)) {
                // Closed before it is configured, since ConfigureSerial expects a closed port.
                p.serialPort.close();
                ConfigureSerial(p.serialPort, gCommPort, gBaudIndex, gHandshake);
            }
            if (before.serialOpen && !p.serialPort.isOpen()) {
                try {
                    p.serialPort.open();
                } catch (const RuntimeError&) {
                    // The next send opens it and reports why it cannot.
                }
            }
        } else if (before.interfaceType == LinkKind::Lan && before.lanConnected && gSocketPort >= 1 && gSocketPort <= 65535) {
            // The range test above keeps this cast from wrapping, and skips the reconnect when no
            // valid port was stored.
            const quint16 port = quint16(gSocketPort);
            if (p.lanSocket.state() != LanState::Connected || LanPeerDiffers(p.lanSocket, gIpAddress, port))
                ConnectLanLink(gIpAddress, port);
        }
    }
    // Read last, after any restoring, so it is the type now in force.
    out.interfaceType = gInterfaceType;
    return out;
}

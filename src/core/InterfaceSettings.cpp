#include "InterfaceSettings.h"
#include "CommandServices.h"
#include "Identification.h"
#include "Lan.h"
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
const QString kNoConnection = QStringLiteral("Interface will be set to No Connection.");
}

PanelLayout PanelLayoutFor(int linkType)
{
    PanelLayout l;
    switch (linkType) {
    case 1:
        l.serial = true;
        l.handshake = true;
        l.warning = QStringLiteral("CHECK UART FIFO SETTINGS, THEN CLICK VERIFY! (See Help)");
        break;
    case 2:
        l.ieee = true;
        l.warning = QStringLiteral("CLICK VERIFY TO ESTABLISH CONNECTION");
        break;
    case 3:
        l.lan = true;
        l.warning = QStringLiteral("CLICK VERIFY TO ESTABLISH CONNECTION");
        break;
    default:
        l.closeEnabled = true;
        l.heightTwips = 2670;
        l.warning = QStringLiteral("SELECT INTERFACE TYPE OR USE SIMULATION MODE");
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

QString SerialSettingsText(int baudIndex) { return QString::number(BaudRateOf(baudIndex)) + ",n,8,1"; }

int HandshakingMode(bool handshake) { return handshake ? 2 : 0; }

int ClampCommPort(int port) { return qBound(1, port, iface::CommPortCount); }

int BoardIdFromText(const QString& text)
{
    float v = 0;
    if (!TryParseSingle(text, v) || !std::isfinite(v))
        v = 0;
    const double whole = std::floor(double(v));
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
    for (const QChar ch : t)
        if (!ch.isDigit() || ch.unicode() > 127)
            return std::nullopt;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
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
    port.setHandshaking(HandshakingMode(handshake));
}

bool SerialMatches(const SerialLink& port, int commPort, int baudIndex, bool handshake)
{
    return port.portNumber() == ClampCommPort(commPort) && port.settings() == SerialSettingsText(baudIndex) &&
           port.handshaking() == HandshakingMode(handshake);
}

bool LanPeerDiffers(LanLink& socket, const QString& host, quint16 port)
{
    if (socket.state() != 7 || !socket.socket())
        return false;
    const QTcpSocket* s = socket.socket();
    return s->peerPort() != port || s->peerName().trimmed().compare(host.trimmed(), Qt::CaseInsensitive) != 0;
}

bool ConnectLanLink(const QString& host, quint16 port, const std::function<void(int)>& afterPoll)
{
    LanLink& s = ports().Winsock1;
    if (LanPeerDiffers(s, host, port))
        s.close();
    // A socket that failed is as good as closed: it connects afresh.
    const int st = s.state();
    if (st == 0 || st == 9)
        s.connectTo(host.trimmed(), port);
    programClock().processEvents();
    gLanConnected = false;
    for (int poll = 1; poll <= iface::ConnectPolls; ++poll) {
        DelayMs(iface::ConnectPollMs);
        if (afterPoll)
            afterPoll(poll);
        if (s.state() == 7) {
            gLanConnected = true;
            return true;
        }
        programClock().processEvents();
    }
    s.close();
    gLanConnected = false;
    return false;
}

std::optional<int> VerifyInterface(const InterfaceChoice& c)
{
    LinkPorts& p = ports();
    qint32 portOrAddress = 0;
    int baudOrBoard = 0;
    QString text;
    // Identification reads the handshake and the address to put in remote
    // from the globals; for the test they are the ones the dialog shows.
    const int savedHandshake = gHandshake;
    const int savedAddress = gGpibAddress;
    switch (c.linkType) {
    case 1:
        portOrAddress = ClampCommPort(c.commPort);
        baudOrBoard = qBound(0, c.baudIndex, iface::BaudCount - 1);
        // An open port is used as it is: it must be the one shown.
        if (p.Comm1.isOpen() && !SerialMatches(p.Comm1, portOrAddress, baudOrBoard, c.handshake))
            p.Comm1.close();
        gHandshake = c.handshake ? 1 : 0;
        break;
    case 2:
        portOrAddress = c.gpibAddress;
        baudOrBoard = BoardIdFromText(c.boardText);
        gGpibAddress = c.gpibAddress;
        break;
    case 3: {
        const std::optional<quint16> port = ParseTcpPort(c.ipPortText);
        if (!port) {
            dialogs().message(TcpPortRefusal(c.ipPortText), gAppTitle, MsgIcon::Exclamation);
            return std::nullopt;
        }
        portOrAddress = *port;
        text = c.ipAddress.trimmed();
        // A connection to another source would answer in its place.
        if (LanPeerDiffers(p.Winsock1, text, *port))
            p.Winsock1.close();
        break;
    }
    default:
        break;
    }
    const int result = InitInterface(c.linkType, portOrAddress, baudOrBoard, text);
    gHandshake = savedHandshake;
    gGpibAddress = savedAddress;
    dialogs().message(text, gAppTitle, result >= 0 ? MsgIcon::Information : MsgIcon::Exclamation);
    return result;
}

CloseOutcome ApplyInterface(const InterfaceChoice& c, int modelIndex,
                            const std::function<void(const QString&)>& progress)
{
    std::optional<quint16> tcpPort;
    if (c.linkType == 3) {
        tcpPort = ParseTcpPort(c.ipPortText);
        if (!tcpPort) {
            dialogs().message(TcpPortRefusal(c.ipPortText), gAppTitle, MsgIcon::Exclamation);
            return CloseOutcome::Refused;
        }
    }
    LinkPorts& p = ports();
    gInterfaceType = c.linkType;
    QString failure;
    try {
        switch (c.linkType) {
        case 1: {
            const int port = ClampCommPort(c.commPort);
            const int baud = qBound(0, c.baudIndex, iface::BaudCount - 1);
            // A port left open (by the terminal, or as the link in use) with
            // other settings is reopened with the ones shown, so that what
            // is stored is what is open.
            if (p.Comm1.isOpen() && !SerialMatches(p.Comm1, port, baud, c.handshake))
                p.Comm1.close();
            if (!p.Comm1.isOpen()) {
                ConfigureSerial(p.Comm1, port, baud, c.handshake);
                p.Comm1.open();
            }
            gCommPort = port;
            gBaudIndex = baud;
            gHandshake = c.handshake ? 1 : 0;
            ui::EnsureFrontPanelLocked();
            break;
        }
        case 2:
            p.Comm1.close();
            gGpibAddress = c.gpibAddress;
            gGpibBoard = BoardIdFromText(c.boardText);
            break;
        case 3: {
            p.Comm1.close();
            const QString host = c.ipAddress.trimmed();
            const bool connected = ConnectLanLink(host, *tcpPort, [&](int poll) {
                if (poll % 10 == 0 && progress)
                    progress(" " + QString::number(poll / 10) + " sec - " + LanStateText(p.Winsock1));
            });
            if (connected) {
                gIpAddress = host;
                gSocketPort = *tcpPort;
            } else {
                failure = "LAN IP " + host + " " + LanStateText(p.Winsock1) + "\r\n" + kNoConnection;
            }
            break;
        }
        default:
            p.Comm1.close();
            break;
        }
    } catch (const RuntimeError& e) {
        if (e.number == rterr::DeviceUnavailable)
            failure = "Device unavailable error. Com port in use by other Program or not available on this PC! " +
                      kNoConnection;
        else
            failure = "Trapped error " + QString::number(e.number) + ". " + kNoConnection;
    }
    if (!failure.isEmpty()) {
        dialogs().message(failure, gAppTitle, MsgIcon::Information);
        gInterfaceType = 0;
        return CloseOutcome::Failed;
    }
    gModelIndex = modelIndex;
    gDialogResult = 1;
    return CloseOutcome::Accepted;
}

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
    s.serialOpen = p.Comm1.isOpen();
    s.lanConnected = p.Winsock1.state() == 7;
    return s;
}

InterfaceDialogOutcome FinishInterfaceDialog(const LinkSnapshot& before)
{
    InterfaceDialogOutcome out;
    out.before = before;
    out.accepted = gDialogResult == 1;
    if (!out.accepted) {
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
        if (before.interfaceType == 1) {
            // Verify and the terminal may have closed the port or opened
            // another one; the link in use is the stored one.
            if (!SerialMatches(p.Comm1, gCommPort, gBaudIndex, gHandshake == 1)) {
                p.Comm1.close();
                ConfigureSerial(p.Comm1, gCommPort, gBaudIndex, gHandshake == 1);
            }
            if (before.serialOpen && !p.Comm1.isOpen()) {
                try {
                    p.Comm1.open();
                } catch (const RuntimeError&) {
                    // The next send opens it and reports why it cannot.
                }
            }
        } else if (before.interfaceType == 3 && before.lanConnected && gSocketPort >= 1 && gSocketPort <= 65535) {
            const quint16 port = quint16(gSocketPort);
            if (p.Winsock1.state() != 7 || LanPeerDiffers(p.Winsock1, gIpAddress, port))
                ConnectLanLink(gIpAddress, port);
        }
    }
    out.interfaceType = gInterfaceType;
    return out;
}

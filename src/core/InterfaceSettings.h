#pragma once
#include "Lan.h"
#include "SourceTypes.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class LanLink;
class QObject;
class SerialLink;

// The link settings of the interface dialog, window-less: what the dialog's
// controls show, the checks of its entries, Verify, Close and what the main
// window does after the dialog.

namespace iface {
constexpr int CommPortCount = 8;      // Com1 .. Com8
constexpr int BaudCount = 7;          // 9600 .. 460800
constexpr int GpibAddressCount = 31;  // 0 .. 30
constexpr int BoardMax = 7;           // NI-488.2 boards 0 .. 7
constexpr int ConnectPolls = LanConnectPolls;    // LAN connect wait: 100 polls ...
constexpr int ConnectPollMs = LanConnectPollMs;  // ... 100 ms apart
constexpr int HelpTopic = 170;
// Shown in the IP address box while no address has been stored.
inline const QString DefaultIpAddress = QStringLiteral("192.168.1.100");
inline const QString DefaultIpPort = QStringLiteral("5025");
}

// What the dialog's controls hold when Verify, Close or Send reads them.
struct InterfaceChoice {
    LinkKind linkType = LinkKind::None;
    int commPort = 1;        // 1..8
    int baudIndex = 0;       // 0..6
    bool handshake = false;  // RTS/CTS
    int gpibAddress = 0;     // 0..30
    QString boardText;       // the board id box as typed
    QString ipAddress;
    QString ipPortText;      // the IP port box as typed
};

// The panels of one link type.
struct PanelLayout {
    bool serial = false;      // fraRS
    bool ieee = false;        // fraIEEE
    bool lan = false;         // fraLanIO
    bool verify = false;      // cmdVerify
    bool terminal = false;    // fraSend, fraReceive
    bool closeEnabled = false;
    bool handshake = false;   // chkHandshake
    int heightTwips = 0;      // window height
    QString warning;          // lblWarning
};
// The layout of a link type.
PanelLayout PanelLayoutFor(LinkKind linkType);

// The baud list, entry 0 first: 9600, 19200, 38400, 57600, 115200, 230400,
// 460800.
QStringList BaudList();
// The serial settings text of a baud index: "<baud>,n,8,1".
QString SerialSettingsText(int baudIndex);
// A stored port number brought into 1..8.
int ClampCommPort(int port);
// The board id box read as a number (0 when it is none), whole part, 0..7.
int BoardIdFromText(const QString& text);
// A TCP port as typed: a whole number from 1 to 65535, else nullopt.
std::optional<quint16> ParseTcpPort(const QString& text);
// The message that refuses a TCP port text.
QString TcpPortRefusal(const QString& text);

// Sets port number, settings text and handshaking of a closed serial control.
void ConfigureSerial(SerialLink& port, int commPort, int baudIndex, bool handshake);
// True when the serial control is set up as given.
bool SerialMatches(const SerialLink& port, int commPort, int baudIndex, bool handshake);
// True when the socket is connected to another host or port than the one
// given (a socket that is not connected differs from nothing).
bool LanPeerDiffers(LanLink& socket, const QString& host, quint16 port);

// Brings the LAN socket to host:port: a connection to another peer is closed, a
// closed socket starts connecting, and its state is then polled up to 100
// times 100 ms apart with window events between the polls; afterPoll(n) runs
// after poll n (1..100). Connected: gLanConnected true. Not connected after
// the last poll: the socket is closed and gLanConnected false.
bool ConnectLanLink(const QString& host, quint16 port, const std::function<void(int poll)>& afterPoll = {});

// Whether the choice would put another link in use than the one in use now
// (another link type, Simulation mode among them, or other settings of
// it): Verify, Close and Send then move the link.
bool ChoiceChangesLink(const InterfaceChoice& c);
// Verify, Close and Send with a choice that moves the link while a monitor
// goes on (the 1 s log, the harmonic log, trace capture): the monitors are
// ended first (see EndMonitorsBeforeLinkChange), and `again` (the press
// itself) runs once they have ended; true then, and the caller does
// nothing now. A log never gets a reading of another link.
bool LinkChangeWaitsForMonitors(const InterfaceChoice& c, QObject* context, std::function<void()> again);

// Verify and the terminal are how the operator gets back a link that was
// reported lost or silent: while the link is down, the link of the kind to
// be tried is closed (so that the try opens it afresh: a new connection, the
// port opened again) and the mark is cleared. A source that still does not
// answer is found silent again by the queries that follow.
void ReopenDownLinkForRetry(LinkKind linkType);

// Verify: opens the chosen link and identifies the source, then shows the
// report (information icon on success, exclamation on failure). Returns the
// model index or -1; nullopt when the choice was refused before anything was
// opened (a TCP port out of range; the refusal has been shown).
// A serial port open with other settings than the chosen ones is closed
// first, and a socket connected elsewhere is dropped, so the link tested is
// the one the dialog shows.
std::optional<int> VerifyInterface(const InterfaceChoice& c);

enum class CloseOutcome {
    Accepted,  // link open, settings and model stored, gDialogResult set
    Refused,   // an entry was refused with a message; nothing changed
    Failed     // message shown, no link: the dialog falls back to simulation
};
// Close: opens the chosen link for use and stores its settings; the model
// index becomes modelIndex. progress receives the lines of the LAN connect
// wait (" 1 sec - Connection Status: Connecting" after every tenth poll).
// A serial port already open with other settings is reopened with the chosen
// ones, and what is open is what is stored.
CloseOutcome ApplyInterface(const InterfaceChoice& c, int modelIndex,
                            const std::function<void(const QString& line)>& progress = {});

// ---- the main window's side ----

// The link settings in force before the dialog opens.
struct LinkSnapshot {
    LinkKind interfaceType = LinkKind::None;
    int modelIndex = 0;
    int commPort = 1;
    int baudIndex = 0;
    bool handshake = false;
    int gpibAddress = 0;
    int gpibBoard = 0;
    QString ipAddress;
    qint32 socketPort = 0;
    bool serialOpen = false;     // the serial port was open
    bool lanConnected = false;   // the LAN socket was connected
};
LinkSnapshot TakeLinkSnapshot();

struct InterfaceDialogOutcome {
    bool accepted = false;       // gDialogResult was set
    LinkSnapshot before;         // as the dialog found them
    LinkKind interfaceType = LinkKind::None;  // link type in force now
    // Accepted with another link type than before: the test-table windows
    // are to be hidden before the source is identified anew.
    bool linkTypeChanged() const { return accepted && interfaceType != before.interfaceType; }
};
// Reads gDialogResult after the dialog. Not accepted: every link setting,
// the link type and the model go back to the snapshot, and a serial port or
// socket the dialog moved is brought back to them (the socket reconnected
// to the stored address when the previous link was LAN).
InterfaceDialogOutcome FinishInterfaceDialog(const LinkSnapshot& before);

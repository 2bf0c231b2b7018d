#pragma once
#include "InterfaceSettings.h"
#include <QString>

// The command terminal of the interface dialog: sends a command typed by the
// operator over the link selected in the dialog, shows the reply of a query
// and then the errors the source has queued.

// What the terminal needs of the window that carries it.
class TerminalView {
public:
    virtual ~TerminalView() = default;
    // Replaces the text of the receive box.
    virtual void setReceiveText(const QString& text) = 0;
    // Inserts at the caret of the receive box, replacing any selected text.
    virtual void insertReceiveText(const QString& text) = 0;
    // Repaints the receive box now (before a busy wait).
    virtual void repaintReceive() {}
    // Focus back to the command box.
    virtual void focusCommand() {}
    // Selects "Simulation mode" in the dialog (its panels follow).
    virtual void selectSimulation() = 0;
};

namespace terminal {
constexpr int ResetWaitMs = 1000;
constexpr int SelfTestWaitMs = 10000;
constexpr int FirstByteTimeoutMs = 3000;   // serial: first byte of a reply
constexpr int CollectLimitMs = 1000;       // serial: the rest of the reply
constexpr int GpibReplyBuffer = 255;
// The ready-made commands of the command box, in this order.
const QStringList& ReadyMadeCommands();
}

// True when the command is a query (holds "?").
bool IsTerminalQuery(const QString& command);

// Sends choice's command text `command` over choice.linkType (which becomes
// gInterfaceType). settingsChanged: the dialog's serial settings changed
// since the port was last opened; the serial port is then reopened with the
// choice's settings and the flag cleared. IEEE-488 sends go to
// choice.gpibAddress on board gGpibBoard; a LAN connection is made to the
// choice's address and port. Message boxes go through dialogs().
void TerminalSend(const InterfaceChoice& choice, const QString& command, bool& settingsChanged,
                  TerminalView& view);

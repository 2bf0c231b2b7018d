#pragma once
#include <QString>

class QWidget;

// Services the test windows share.

// Shows the output relay's state on a test window: the window must carry an
// image (or any widget) named "imgOutput" and a label named "lblOutput".
// Relay closed: the image shows and the label reads "Output ON" in red;
// otherwise the image hides and the label reads "Output OFF" in black.
// Returns false, changing nothing, when the window lacks one of the two.
bool ShowOutputState(QWidget* frm);

// Sends a command to every unit of the source. Every supported source is a
// single unit, so this is one SendCommand at address offset 0; nothing is
// checked, a caller that wants the outcome reads the error queue itself.
void SendToAllUnits(const QString& cmd);

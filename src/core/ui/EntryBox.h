#pragma once
#include <QString>

class QLineEdit;

// A value box that rounds what the operator types, once, to its mask's
// decimals when the entry is finished (Enter or leaving the box): the box then
// shows what is sent and saved. A text that is no number in the
// workstation's notation is refused with a message naming the box, and the
// box takes back the value it held.
void RoundEntryBox(QLineEdit* box, const QString& mask, const QString& name);

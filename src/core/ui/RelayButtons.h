#pragma once

class QPushButton;

namespace ui {

// Colours a window's output relay buttons for the relay's state: the button
// of the present state is coloured (On red while the relay is closed, Off
// green while it is open), the other keeps the button face. The coloured
// button is the disabled one: its caption is drawn black, not in the grey
// of a disabled button, which cannot be read on either colour.
void ColourRelayButtons(QPushButton* on, QPushButton* off, bool closed);

}  // namespace ui

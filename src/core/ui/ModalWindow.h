#pragma once
#include <functional>

class QDialog;

// Shows a window of ours modal to the whole program through the one dialog
// way (OpenDialog): no event loop of its own, the caller goes on at once, and
// so does a run in whose wait the window was opened (its waits, polls and
// timers go on while the window is open). The window is deleted once it has
// closed; `closed` runs then, and the caller acts on the window's outcome
// there.
void ShowModalWindow(QDialog* dialog, std::function<void()> closed = {});

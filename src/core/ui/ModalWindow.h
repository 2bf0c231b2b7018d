#pragma once
#include <functional>

class QDialog;

// Shows a dialog modal to the whole program without an event loop of its
// own: the caller goes on at once, and so does a run in whose wait the
// dialog was opened (its waits, polls and timers go on while the dialog is
// open). The dialog is deleted once it has closed; `closed` runs then.
void ShowModalWindow(QDialog* dialog, std::function<void()> closed = {});

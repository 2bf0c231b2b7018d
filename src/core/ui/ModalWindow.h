#pragma once
#include <functional>

class QDialog;

// Shows a dialog modal to the whole program without an event loop of its
// own: the caller goes on at once, and so does a run in whose wait the
// dialog was opened (its waits, polls and timers go on while the dialog is
// open). The dialog is deleted once it has closed; `closed` runs then.
void ShowModalWindow(QDialog* dialog, std::function<void()> closed = {});

// Shows a dialog modal to the whole program and returns once it has closed,
// with its result. A window that talks to the source as it comes up (its
// show waits for replies) may be closed inside those waits, before its own
// event loop has begun: it then returns at once, where a loop begun on a
// closed dialog would wait for ever.
int ExecModalWindow(QDialog& dialog);

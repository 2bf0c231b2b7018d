#pragma once

class QObject;

// Input (clicks, keys, shortcuts, a window's close box) that arrives while an
// exchange with the source is in progress is held, and handed on in the
// order it came once that exchange has ended: a click is never handled
// inside another request's wait. A Start pressed while a meter's query waits
// starts when the query is over, and runs whole with its checks; a panel
// setting typed while a run's query waits is taken after it. The exception
// is the control that stops a run (MarkRunStop), a window's close box and
// Escape: while a run goes on, their input goes through at once, so Abort,
// Stop, close and Escape cut a wait short.
//
// A box shown inside the exchange (a lost link's message) has no event loop
// of its own: its input, too, is handed on once the exchange has ended.

// Marks the exchange in progress for its lifetime; the command services
// take one around every send and query.
class ExchangeInputHold {
public:
    ExchangeInputHold();
    ~ExchangeInputHold();
    ExchangeInputHold(const ExchangeInputHold&) = delete;
    ExchangeInputHold& operator=(const ExchangeInputHold&) = delete;
};

// Marks a button or menu item that stops a run (Abort, Stop).
void MarkRunStop(QObject* control);
bool IsRunStop(const QObject* control);
// How many input events are held now.
int HeldInputCount();

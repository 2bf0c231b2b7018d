#pragma once

class QObject;
class QWidget;

// Input (clicks, keys, shortcuts, a window's close box) that arrives while an
// exchange with the source is in progress is held, and handed on in the
// order it came once that exchange has ended: a click is never handled
// inside another request's wait. A Start pressed while a meter's query waits
// starts when the query is over, and runs whole with its checks; a panel
// setting typed while a run's query waits is taken after it. The exception
// is the control that stops a run (MarkRunStop), a window's close box and
// Escape: while a run goes on, their input goes through at once, so Abort,
// Stop, close and Escape cut a wait short. A menu title goes through with
// them to open its menu, unless other input is held before it (that input
// keeps its turn); a click while a menu is open is that menu's, wherever
// on the screen it lands.
//
// Held input is handed on as it came: a click where it was made (so the
// item of a menu whose title was clicked in the same wait lands on that
// menu once the title has opened it), a menu title's key to its menu.
// Input held for a window that was closed or has gone since (its close box
// held before it and handed on first) goes nowhere: it is dropped.
//
// A box shown inside the exchange (a lost link's message) has no event loop
// of its own: its input, too, is handed on once the exchange has ended.
//
// Held input acts on the state in which it was made. A key typed into a
// box that took no typing then (read-only during a run, a grid whose cells
// open no editor) is dropped, never typed into the box once it takes
// typing again. Input for a window that a modal window has come to keep
// from input meanwhile is never lost there: keys go on to a modal window
// the held input itself brought up (a file's name typed after its menu's
// Open), anything else but a close waits until its window takes input again. Only a
// key that presses the control with the focus (Space, Return) goes through
// at once to a run's Abort; any other key is held as other input. Held
// input made before the program's end began acts on nothing once it has
// begun: the main window's close held among it goes first.

// Marks the exchange in progress for its lifetime; the command services
// take one around every send and query.
class ExchangeInputHold {
public:
    ExchangeInputHold();
    ~ExchangeInputHold();
    ExchangeInputHold(const ExchangeInputHold&) = delete;
    ExchangeInputHold& operator=(const ExchangeInputHold&) = delete;
};

// A window's opening (its construction, its show and the activation that
// comes with it, up to the window's own event loop) is a run of its own:
// input that comes in any of its waits, exchange or pause, is held until
// it has ended, a window's close box and Escape too, and whatever run goes
// on meanwhile. A way out held so (the close box of the window it brings up
// or of the main window, Escape in that dialog) stops the opening: from
// then on its own code sends nothing to the source and its waits end at
// once (as after the program's close), and once it has unwound the close
// is handed on and runs the window's closing steps once.
// The window registry takes one around every opener.
class WindowOpening {
public:
    WindowOpening();
    ~WindowOpening();
    WindowOpening(const WindowOpening&) = delete;
    WindowOpening& operator=(const WindowOpening&) = delete;

private:
    int m_id;
};
// Work a window runs on the source from one of its handlers in several
// lines with waits between them (a waveform download) is held as its
// opening is, for as long as it runs: input in its waits is held until it
// has ended, and a way out held so (the window's close box, Escape in it
// when it is a dialog, the main window's close) or the program's end stops
// it: from then on its own code sends nothing but its closing steps
// (OpeningMustStop() is true there), its waits end at once, and once it
// has unwound the close is handed on and the window's closing steps run
// once. Another window closed meanwhile goes after it and stops nothing.
// Taken again for the same window inside it, it holds nothing more.
class WindowTask {
public:
    explicit WindowTask(const QWidget* window);
    ~WindowTask();
    WindowTask(const WindowTask&) = delete;
    WindowTask& operator=(const WindowTask&) = delete;

private:
    int m_id = 0;
};
// True while an opening goes on (tests).
bool WindowOpeningInProgress();
// A window's activation (its return from another window) is held the same
// way for as long as its handlers run: input in their waits, a close box
// and Escape too, is handed on once they have unwound (the holder marks it
// at the activation's event, for every window). True while one goes on
// (tests).
bool WindowActivationInProgress();
// True for the opening's own code once a way out stopped it, or the
// program's close was asked during it: its lines are refused and its waits
// end at once. Code that runs in the opening's waits (a run's tick) is not
// the opening's.
bool OpeningMustStop();

// Marks a button or menu item that stops a run (Abort, Stop).
void MarkRunStop(QObject* control);
bool IsRunStop(const QObject* control);
// Marks the menu item that ends the program (File > Exit). Picked in a wait
// of a window's opening or activation (its menu's title and the item, by
// clicks or keys, all held), it stops them as the main window's close box
// does; it is handed on once they have unwound.
void MarkProgramExit(QObject* item);
bool IsProgramExit(const QObject* item);
// How many input events are held now.
int HeldInputCount();

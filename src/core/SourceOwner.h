#pragma once
#include "LongOperations.h"
#include <QString>
#include <QtGlobal>
#include <functional>

class QObject;

// While a run goes on the source is its own. From the run's Start to the end
// of its closing steps the command services take lines only from the run:
// a send or query from anywhere else (another window's button, close or
// activation, the main window's re-reads, the waveform catalog, the front
// panel, a dialog) is refused there, nothing reaches the source, and the
// status bar names the run that holds it. The ways past are the run's own
// Abort or Stop (once the run has noted the operator's abort, the closing
// steps and the abort its press sends go out) and the program's shut-down.
//
// Which code is the run's own is told by where it runs. The run's code runs
// in the turn it took the source in: the event pass and the event loop its
// Start was handled in. What window events run inside one of its waits (a
// wait for a reply, a dwell, a modal box the run shows) runs in a later
// turn, and is another origin, whatever it is. A run that goes on between
// timer ticks takes its turn again at each tick (OwnerTurn).

// Where code runs now: the event pass and the event loop (a modal box runs
// one of its own). A long operation's own code runs where it began; what
// window events run in one of its waits runs in another place. A place is
// told from every other one, not only by its depth: two waits one after the
// other at the same depth are two places.
struct CodePlace {
    quint64 pass = 0;
    int loop = 0;
    bool operator==(const CodePlace&) const = default;
};
CodePlace CodePlaceHere();

// A run holds the source for the lifetime of this object (RunScope holds
// one). Taken when the source is free or from the run's own turn (a run
// inside the run); from another origin it holds nothing.
class SourceHold {
public:
    // A monitor's pass holds it as OperationKind::Monitor: the windows that
    // disable their controls while a run holds the source (OnSourceHoldChanged)
    // are not told of it, and no door refuses for it (RunHoldsSource).
    explicit SourceHold(const QString& run = {}, OperationKind kind = OperationKind::Run);
    ~SourceHold();
    SourceHold(const SourceHold&) = delete;
    SourceHold& operator=(const SourceHold&) = delete;
    // Whether this object holds the source (it was not taken from another
    // origin while a run held it).
    bool holds() const;
    // Work that takes turns with this run (GuestTurn) may talk to the source
    // between the run's own lines: the watt-hour meter beside the
    // measurement cycle.
    void admitGuests();

private:
    bool m_holds = false;
    int m_taking = 0;
};

// The run's own turn for the lifetime of this object, taken where the run
// goes on from an event (a timer tick of a run that holds the source).
class OwnerTurn {
public:
    explicit OwnerTurn(const SourceHold& hold);
    ~OwnerTurn();
    OwnerTurn(const OwnerTurn&) = delete;
    OwnerTurn& operator=(const OwnerTurn&) = delete;

private:
    bool m_turn = false;
};

// A turn of work the run in progress lets take turns with it (see
// SourceHold::admitGuests); another run refuses it as any other origin.
class GuestTurn {
public:
    GuestTurn();
    ~GuestTurn();
    GuestTurn(const GuestTurn&) = delete;
    GuestTurn& operator=(const GuestTurn&) = delete;

private:
    bool m_turn = false;
};

// The program's shut-down talks to the source past a run's hold (it stops
// the run first).
class ShutDownTurn {
public:
    ShutDownTurn();
    ~ShutDownTurn();
    ShutDownTurn(const ShutDownTurn&) = delete;
    ShutDownTurn& operator=(const ShutDownTurn&) = delete;
};
// True while the shut-down's turn is taken.
bool ShutDownUnderWay();

// The run's own Abort or Stop noted the operator's abort here
// (NoteOperatorAbort calls it): its closing steps and its abort go out from
// this place, the handler of the press.
void NoteAbortPlace();
// True while a run holds the source and the code running now may not talk
// to it.
bool SourceRefusesHere();
// The same for an urgent command (an abort): the run's own Abort or Stop
// sends it once the run has noted the operator's abort.
bool SourceRefusesUrgent();
// The run that holds the source; empty while it is free.
QString SourceHolder();
// True while a run holds the source (not a monitor's pass).
bool RunHoldsSource();
// "Not sent to the AC source: the <run> holds it until it ends."
QString SourceRefusalText();
// Shows SourceRefusalText() on the status bar: the services do this as they
// refuse, and so does a part that refuses before it would send (the panel).
void TellSourceRefusal();
// Calls `then` once the source is free: at once when it is, else when the
// run that holds it now lets it go (what a refused action told, or could
// not read, is put right then).
void WhenSourceFreed(std::function<void()> then);
// Calls `changed` with true as a run takes the source and with false once
// it has let it go (a monitor's passes tell nothing), for as long as `context` lives (a window that disables
// its controls that talk to the source meanwhile).
void OnSourceHoldChanged(QObject* context, std::function<void(bool held)> changed);
// Frees the source (tests).
void ResetSourceOwnerForTests();

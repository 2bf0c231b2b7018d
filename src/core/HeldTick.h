#pragma once
#include <QObject>
#include <QTimer>
#include <functional>

// A window's periodic reading (a timer that talks to the source every
// second) whose tick comes while another exchange waits for the source
// reads nothing then: it is held and taken as soon as that exchange has
// ended, and the caller counts its period from then.
//
// The held readings of every window wait in one line, in the order they
// were held, and take their turns in that order: two windows that each read
// every second take turns, instead of one's tick falling inside the other's
// reading second after second and never reading at all. A monitor whose
// passes follow one another without a pause (the measurement cycle with
// replies as slow as its period) lets the readings held during its pass
// take their turn before its next pass (TakeHeldTurns): every reading is
// late then, none starved.
class HeldTick : public QObject {
public:
    // `wanted`: whether the held tick is still to be taken (its timer runs,
    // its window stays, no run holds the source); `take`: takes it.
    HeldTick(QObject* parent, std::function<bool()> wanted, std::function<void()> take);
    ~HeldTick() override;
    HeldTick(const HeldTick&) = delete;
    HeldTick& operator=(const HeldTick&) = delete;

    // Holds the tick: it joins the line (once), and looks every RetryMs
    // whether the exchange has ended and its turn has come.
    void hold();
    // The tick was taken, or is no longer wanted: it leaves the line.
    void drop();

    // Whether this tick's reading must wait now (hold it then): another
    // exchange waits for the source's reply, a monitor's pass holds the
    // source (a tick come between the pass's lines), or readings held
    // before are still waiting for their turn (a tick never goes ahead of
    // them; taken in its turn it goes).
    bool mustWait() const;
    // Readings held before this tick still wait for their turn, or a
    // monitor lets the readings held during its pass go and this one was
    // not among them (its next pass comes first); false while it is taken
    // in its own turn.
    bool othersAhead() const;

    static constexpr int RetryMs = 20;

private:
    void retry();
    std::function<bool()> m_wanted;
    std::function<void()> m_take;
    QTimer m_retry;
    quint64 m_heldAs = 0;  // its place in the line; 0 while not held
    bool m_inTurn = false;  // taken in its turn, reading now
    friend void TakeHeldTurns(const std::function<bool()>& abandoned);
};

// Lets the readings held so far take their turns, in line, with window
// events running; returns once each of them has had its turn or can take
// none now (another exchange waits), or once `abandoned` is true. A reading
// held meanwhile, or a tick come meanwhile, waits for the next gap: the
// monitor's next pass goes before it. Called by a monitor before each
// of its passes, between them.
void TakeHeldTurns(const std::function<bool()>& abandoned = {});

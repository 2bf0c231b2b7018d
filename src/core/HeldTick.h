#pragma once
#include <QObject>
#include <QTimer>
#include <functional>

// A window's periodic reading (a timer that talks to the source every
// second) whose tick comes while another exchange waits for the source
// reads nothing then: it is held and taken as soon as that exchange has
// ended, and the caller counts its period from then. Two windows that each
// read every second so take turns, instead of one's tick falling inside the
// other's reading second after second and never reading at all.
class HeldTick : public QObject {
public:
    // `wanted`: whether the held tick is still to be taken (its timer runs,
    // its window stays, no run holds the source); `take`: takes it.
    HeldTick(QObject* parent, std::function<bool()> wanted, std::function<void()> take);

    // Holds the tick: looks every RetryMs whether the exchange has ended.
    void hold();
    // The tick was taken, or is no longer wanted.
    void drop() { m_retry.stop(); }

    static constexpr int RetryMs = 20;

private:
    void retry();
    std::function<bool()> m_wanted;
    std::function<void()> m_take;
    QTimer m_retry;
};

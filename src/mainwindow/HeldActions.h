#pragma once
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>

// The operator's actions on the front panel (and the menu items that read
// the source before they open) taken while another exchange is in progress
// (a query being sent or waiting for its reply, the read-back of the
// source's limits or settings, the waveform catalog). Done then, a command
// would be dropped (a query waits for its reply) or would change what the
// read-back is reading, and the read-back would then overwrite what the
// action stored. So they are held, and done as the operator gave them, in
// order, once the exchange has ended: back in the event loop with nothing
// waiting for the source. A later action never overtakes a held one.
class HeldActions : public QObject {
public:
    // `busy` tells whether an action must wait now (an exchange is in
    // progress, the panel is being refreshed); `closing` whether held
    // actions are to be dropped (the program is closing).
    HeldActions(QObject* parent, std::function<bool()> busy, std::function<bool()> closing);

    // Runs `act` now when nothing waits and nothing is held (or when it comes
    // from the held action being done); otherwise holds `restore` followed by
    // `act` (restore puts the control back to what the operator set, as a
    // refresh meanwhile may have changed it). True when it ran now.
    bool run(const std::function<void()>& act, const std::function<void()>& restore = {});
    bool pending() const { return !m_held.isEmpty(); }
    // Drops what is held.
    void clear();

    // How often a held action looks whether the exchange has ended.
    static constexpr int PollMs = 20;

private:
    void runHeld();

    std::function<bool()> m_busy;
    std::function<bool()> m_closing;
    QList<std::function<void()>> m_held;
    QTimer m_timer;
    bool m_running = false;
};

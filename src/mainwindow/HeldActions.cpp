#include "HeldActions.h"

HeldActions::HeldActions(QObject* parent, std::function<bool()> busy, std::function<bool()> closing)
    : QObject(parent), m_busy(std::move(busy)), m_closing(std::move(closing))
{
    m_timer.setInterval(PollMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { runHeld(); });
}

bool HeldActions::run(const std::function<void()>& act, const std::function<void()>& restore)
{
    // While a held action runs, what it sets off itself (a slider it moves)
    // is part of it and runs now.
    if (!m_busy() && (m_running || m_held.isEmpty())) {
        act();
        return true;
    }
    m_held.append([act, restore] {
        if (restore)
            restore();
        act();
    });
    m_timer.start();
    return false;
}

void HeldActions::clear()
{
    m_held.clear();
    m_timer.stop();
}

void HeldActions::runHeld()
{
    // One at a time: an action that waits for the source itself lets the
    // next one wait for it in turn.
    if (m_running)
        return;
    if (m_closing()) {
        clear();
        return;
    }
    m_running = true;
    while (!m_held.isEmpty() && !m_busy() && !m_closing()) {
        const std::function<void()> next = m_held.takeFirst();
        next();
    }
    m_running = false;
    if (m_held.isEmpty() || m_closing())
        clear();
}

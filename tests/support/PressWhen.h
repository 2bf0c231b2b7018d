#pragma once
#include <QObject>
#include <QTimer>
#include <functional>

// Presses once `ready` holds, from the event loop a run's wait turns: the
// press comes inside the run, as the operator's does.
class PressOnce {
public:
    PressOnce(std::function<bool()> ready, std::function<void()> press)
        : m_ready(std::move(ready)), m_press(std::move(press))
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { check(); });
        m_timer.start();
    }
    bool done() const { return m_done; }
    // Presses now if `ready` holds (and it has not pressed yet), as the
    // timer does at each event pass.
    void check()
    {
        if (m_done || !m_ready())
            return;
        m_done = true;
        m_timer.stop();
        m_press();
    }

private:
    QTimer m_timer;
    std::function<bool()> m_ready;
    std::function<void()> m_press;
    bool m_done = false;
};

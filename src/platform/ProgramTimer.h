#pragma once
#include <QObject>
#include <QTimer>

// An interval timer on the program clock: it fires once the interval has
// passed on programClock(), so a test clock moves it in test time. It
// checks the clock by a window timer, at the latest every checkMs of real
// time (or when poll() is called), and fires at most once per check; a
// period that was missed entirely is not made up.
class ProgramTimer : public QObject {
    Q_OBJECT
public:
    explicit ProgramTimer(QObject* parent = nullptr);

    void setInterval(int ms) { m_interval = ms > 0 ? ms : 0; }
    int interval() const { return m_interval; }
    // Starts (or restarts) the period from now; nothing with interval 0.
    void start();
    void stop();
    bool isActive() const { return m_active; }
    // Checks the clock now; fires when the interval has passed.
    void poll();
    // Longest real time between two checks.
    static constexpr int checkMs = 50;

signals:
    void timeout();

private:
    void schedule();
    QTimer m_check;
    int m_interval = 0;
    quint32 m_start = 0;
    bool m_active = false;
};

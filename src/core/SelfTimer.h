#pragma once
#include <QObject>
#include <QTimer>
#include <QtGlobal>

// An interval timer that needs no window. While it is enabled and its
// interval is at least 1 ms it emits Timer on the thread it lives on (the
// user-interface thread) once per interval, with the seconds elapsed since
// its first tick (millisecond resolution, read from the program clock).
//
// - Created enabled with interval 0, so it does not run until an interval is
//   set.
// - setEnabled(v): stores v and restarts the period when it runs; the first
//   tick stays the reference, so the seconds go on across a pause.
// - setInterval(ms): makes the next tick a first tick (carrying 0); ms >= 1
//   restarts with the new period, 0 stops, a negative value is ignored.
// - Deleting a running timer stops it; no tick follows.
class SelfTimer : public QObject {
    Q_OBJECT
public:
    explicit SelfTimer(QObject* parent = nullptr);
    ~SelfTimer() override;

    bool Enabled() const { return m_enabled; }
    void setEnabled(bool value);
    qint32 Interval() const { return m_interval; }
    void setInterval(qint32 ms);

    // True while the timer runs.
    bool isRunning() const { return m_timer.isActive(); }

signals:
    // Seconds since the first tick; 0 for the first tick itself.
    void Timer(double seconds);

private:
    void start();
    void stop();
    void tick();

    bool m_enabled = true;
    qint32 m_interval = 0;
    bool m_started = false;   // a first tick has been seen
    quint32 m_startTick = 0;  // program clock tick of the first tick, ms
    QTimer m_timer;
};

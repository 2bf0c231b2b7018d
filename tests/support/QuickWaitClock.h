#pragma once
#include <platform/Clock.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// A clock for exchanges with an emulated source in its own thread: the
// waits with window events (Wait, which reads the time of day) pass at once,
// 10 ms for every event pass, while the tick that busy waits and reply
// time-outs read runs in real time, so replies that take their time or come
// in pieces are still waited for. With `pausesPass` set, a pause without
// window events for which it holds (one outside the reply waits: a relay's
// hold-off, the pause between two status polls) passes at once too, its
// length added to the tick.
class QuickWaitClock : public Clock {
public:
    QuickWaitClock()
    {
        m_real.start();
        setClock(this);
    }
    ~QuickWaitClock() override { setClock(nullptr); }

    // Added by each event pass; read by an emulated source's thread too
    // (testMs).
    std::atomic<quint64> eventSkipUs = 0;
    QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(10, 0, 0));
    // Whether a pause asked now passes at once (unset: none does).
    std::function<bool()> pausesPass;

    quint32 tickMs() override { return quint32(tickUs() / 1000); }
    quint64 tickUs() override { return quint64(m_real.nsecsElapsed() / 1000) + m_pausedUs; }
    double secondsSinceMidnight() override { return 36000.0 + (tickUs() + eventSkipUs) / 1e6; }
    QDateTime now() override { return start.addMSecs(qint64((tickUs() + eventSkipUs) / 1000)); }
    // The milliseconds of test time that have passed: real time and the
    // event passes' skips. An emulated source whose transients and test
    // programs run on it plays them out as fast as the program's waits pass
    // (safe to read from the source's thread).
    quint64 testMs() { return (tickUs() + eventSkipUs) / 1000; }
    void spin() override {}
    // A wait without window events sleeps in real time, as the system
    // clock's does: a busy wait would take the processor from the source's
    // thread and from the tests that run beside. One that passes at once
    // still lets the source's thread run.
    void pause(quint64 us) override
    {
        if (pausesPass && pausesPass()) {
            m_pausedUs += us;
            std::this_thread::yield();
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(us));
    }
protected:
    void runEvents() override
    {
        eventSkipUs += 10000;
        QCoreApplication::processEvents();
    }

private:
    QElapsedTimer m_real;
    std::atomic<quint64> m_pausedUs = 0;  // the pauses passed at once
};

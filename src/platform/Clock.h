#pragma once
#include <QDateTime>
#include <QtGlobal>

// Every wait of the program reads time through this clock, so tests can put
// in a clock of their own and let waits of seconds or minutes pass at once.
class Clock {
public:
    virtual ~Clock() = default;
    // Millisecond tick; wraps after 2^32 ms like the system tick.
    virtual quint32 tickMs() = 0;
    // Microseconds on the same clock, for waits that must not round up to
    // the next whole millisecond.
    virtual quint64 tickUs() { return quint64(tickMs()) * 1000; }
    // Seconds since local midnight, with the resolution the clock has.
    virtual double secondsSinceMidnight() = 0;
    virtual QDateTime now() = 0;
    // Called on every turn of a busy wait (no window events).
    virtual void spin() = 0;
    // A wait without window events that needs up to us more: the system
    // clock sleeps that long, a test clock takes one turn of its busy wait.
    virtual void pause(quint64 us);
    // Lets pending window events run once.
    void processEvents();
    // Lets pending window events run once without waiting, and a desktop's
    // end request that has come (see ShutDownSignals): a test clock's time
    // does not move for it (a run takes input in before a send).
    static void takeInPendingEvents();
    // Lets window events run, blocking until at least one has come or
    // maxMs have passed, so a wait uses no processor while nothing happens.
    // The caller checks its own end and stop conditions after each call. A
    // test clock runs one pass as processEvents() does.
    void processEventsFor(qint64 maxMs);
    // How many event passes of processEvents() are running: 0 when control
    // is back in the program's own event loop, above 0 while a handler runs
    // inside a wait of an exchange that is still in progress.
    static int eventPassDepth();
    // The event pass that runs now: a number no other pass of the program
    // has (two waits one after the other at the same depth run two passes);
    // 0 when control is back in the program's own event loop.
    static quint64 eventPass();
protected:
    // Runs the pending window events once (a test clock also moves its time).
    virtual void runEvents();
    // Runs window events, blocking up to maxMs for the first; by default one
    // pass of runEvents().
    virtual void runEventsFor(qint64 maxMs);
};

class SystemClock : public Clock {
public:
    SystemClock();
    quint32 tickMs() override;
    quint64 tickUs() override;
    double secondsSinceMidnight() override;
    QDateTime now() override;
    void spin() override;
    void pause(quint64 us) override;
protected:
    void runEventsFor(qint64 maxMs) override;
private:
    qint64 m_start;
};

Clock& programClock();
// Installs a clock; nullptr puts the system clock back. Not owned.
void setClock(Clock* c);

// A one-shot timer read by polling: running() turns false once the interval
// has passed on the program clock, as a timer whose handler switched itself off.
class OneShotTimer {
public:
    void start(qint64 intervalMs);
    void stop() { m_running = false; }
    bool running();
    // Milliseconds left until the interval has passed; 0 once it has.
    qint64 remainingMs();
    qint64 interval() const { return m_interval; }
private:
    bool m_running = false;
    qint64 m_interval = 0;
    quint32 m_startTick = 0;
};

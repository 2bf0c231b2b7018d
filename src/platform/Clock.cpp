#include "Clock.h"
#include "ShutDownSignals.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <thread>

namespace {
int g_eventPassDepth = 0;
// The pass that runs now (0: none) and the number the next one takes.
quint64 g_eventPass = 0;
quint64 g_passesBegun = 0;

// One event pass for its lifetime: deeper by one, and a pass of its own.
class Pass {
public:
    Pass() : m_outer(g_eventPass)
    {
        ++g_eventPassDepth;
        g_eventPass = ++g_passesBegun;
    }
    ~Pass()
    {
        --g_eventPassDepth;
        g_eventPass = m_outer;
    }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

private:
    quint64 m_outer;
};
}  // namespace

void Clock::processEvents()
{
    const Pass pass;
    runEvents();
}

void Clock::processEventsFor(qint64 maxMs)
{
    const Pass pass;
    runEventsFor(maxMs);
}

void Clock::takeInPendingEvents()
{
    const Pass pass;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // A desktop's end request raised during that pass (by a handler the
    // pass ran, or from outside while it ran) is input that has come too,
    // though the dispatcher polled its socket before: taken in here, inside
    // the pass, as the notifier would have taken it.
    ShutDownSignals::takeInPending();
}

int Clock::eventPassDepth() { return g_eventPassDepth; }

quint64 Clock::eventPass() { return g_eventPass; }

void Clock::runEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void Clock::runEventsFor(qint64) { runEvents(); }

void Clock::pause(quint64) { spin(); }

SystemClock::SystemClock() : m_start(0) {}

namespace {
QElapsedTimer& since()
{
    static QElapsedTimer t = [] { QElapsedTimer e; e.start(); return e; }();
    return t;
}
}

quint32 SystemClock::tickMs() { return quint32(since().elapsed()); }

quint64 SystemClock::tickUs() { return quint64(since().nsecsElapsed() / 1000); }

double SystemClock::secondsSinceMidnight()
{
    const QTime t = QTime::currentTime();
    return t.msecsSinceStartOfDay() / 1000.0;
}

QDateTime SystemClock::now() { return QDateTime::currentDateTime(); }

void SystemClock::spin()
{
    // A busy wait that leaves the processor to others between readings.
    std::this_thread::sleep_for(std::chrono::microseconds(50));
}

void SystemClock::pause(quint64 us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

void SystemClock::runEventsFor(qint64 maxMs)
{
    if (maxMs <= 0 || !QCoreApplication::instance()) {
        runEvents();
        return;
    }
    // The timer is the event that ends the wait when nothing else comes; it
    // is precise so that a wait does not end late by the coarse timers' 5 %.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(int(qMin<qint64>(maxMs, 24 * 3600 * 1000)));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

namespace {
SystemClock& systemClock()
{
    static SystemClock c;
    return c;
}
Clock* g_clock = nullptr;
}

Clock& programClock() { return g_clock ? *g_clock : systemClock(); }
void setClock(Clock* c) { g_clock = c; }

void OneShotTimer::start(qint64 intervalMs)
{
    m_interval = intervalMs;
    m_startTick = programClock().tickMs();
    m_running = true;
}

qint64 OneShotTimer::remainingMs()
{
    if (!running())
        return 0;
    return qMax<qint64>(0, m_interval - qint64(quint32(programClock().tickMs() - m_startTick)));
}

bool OneShotTimer::running()
{
    if (m_running && qint64(quint32(programClock().tickMs() - m_startTick)) >= m_interval)
        m_running = false;
    return m_running;
}

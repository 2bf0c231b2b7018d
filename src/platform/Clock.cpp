#include "Clock.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <thread>

namespace {
int g_eventPassDepth = 0;
}

void Clock::processEvents()
{
    struct Depth {
        Depth() { ++g_eventPassDepth; }
        ~Depth() { --g_eventPassDepth; }
    } depth;
    runEvents();
}

int Clock::eventPassDepth() { return g_eventPassDepth; }

void Clock::runEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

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

bool OneShotTimer::running()
{
    if (m_running && qint64(quint32(programClock().tickMs() - m_startTick)) >= m_interval)
        m_running = false;
    return m_running;
}

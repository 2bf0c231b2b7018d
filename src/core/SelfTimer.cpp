/*
 * Wraps a QTimer and reports elapsed time from the program clock, so late or missed ticks don't
 * add up to an error in the seconds.
 */
#include "SelfTimer.h"
#include <platform/Clock.h>

SelfTimer::SelfTimer(QObject* parent) : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SelfTimer::tick);
}

SelfTimer::~SelfTimer() { stop(); }

void SelfTimer::start()
{
    // A running timer is left alone, so the setters call stop first to begin a new period.
    if (m_timer.isActive() || !m_enabled || m_interval == 0)
        return;
    m_timer.start(m_interval);
}

void SelfTimer::stop() { m_timer.stop(); }

void SelfTimer::setEnabled(bool value)
{
    m_enabled = value;
    stop();
    start();
}

void SelfTimer::setInterval(qint32 ms)
{
    // Cleared even for a negative ms, which leaves the period itself untouched.
    m_started = false;
    if (ms >= 1) {
        stop();
        m_interval = ms;
        start();
    } else if (ms == 0) {
        stop();
        m_interval = 0;
    }
}

void SelfTimer::tick()
{
    const quint32 now = programClock().tickMs();
    double seconds = 0;
    if (m_started) {
        // The unsigned difference stays right when the tick count wraps.
        seconds = quint32(now - m_startTick) / 1000.0;
    } else {
        m_startTick = now;
        m_started = true;
    }
    emit Timer(seconds);
}

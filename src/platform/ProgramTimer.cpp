/*
 * Measures an interval in programClock ticks, while a single-shot QTimer only decides when to
 * look. Starting sets the reference tick and arms a check; poll then either fires and moves the
 * reference on, or arms the next check.
 */
#include "ProgramTimer.h"
#include "Clock.h"
#include <algorithm>

ProgramTimer::ProgramTimer(QObject* parent) : QObject(parent)
{
    m_check.setSingleShot(true);
    m_check.setTimerType(Qt::PreciseTimer);
    connect(&m_check, &QTimer::timeout, this, &ProgramTimer::poll);
}

void ProgramTimer::start()
{
    m_active = m_interval > 0;
    m_start = programClock().tickMs();
    schedule();
}

void ProgramTimer::stop()
{
    m_active = false;
    m_check.stop();
}

void ProgramTimer::schedule()
{
    if (!m_active) {
        m_check.stop();
        return;
    }
    // The elapsed time is cut to 32 bits, so it stays right when the tick counter wraps.
    const qint64 left = qint64(m_interval) - qint64(quint32(programClock().tickMs() - m_start));
    m_check.start(int(std::clamp<qint64>(left, 0, checkMs)));
}

void ProgramTimer::poll()
{
    if (!m_active)
        return;
    const quint32 now = programClock().tickMs();
    if (quint32(now - m_start) >= quint32(m_interval)) {
        // Periods keep their spacing; after a long stall the next counts from now.
        m_start += quint32(m_interval);
        if (quint32(now - m_start) >= quint32(m_interval))
            m_start = now;
        // Rearmed before the signal, so a stop or start called from a slot has the last word.
        schedule();
        emit timeout();
        return;
    }
    schedule();
}

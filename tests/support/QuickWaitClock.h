#pragma once
#include <platform/Clock.h>
#include <QCoreApplication>
#include <QElapsedTimer>

// A clock for exchanges with an emulated source in its own thread: the
// fixed waits of the program (Wait, DelayMs) pass at once, while the
// reply time-outs, which read the microsecond tick between event passes,
// still run in real time, so replies that come in pieces are waited for.
//   - tickMs/tickUs: real time plus 1 ms for every turn of a busy wait;
//   - secondsSinceMidnight/now: the same plus 10 ms for every event pass.
class QuickWaitClock : public Clock {
public:
    QuickWaitClock()
    {
        m_real.start();
        setClock(this);
    }
    ~QuickWaitClock() override { setClock(nullptr); }

    quint64 busySkipUs = 0;   // added by spin()
    quint64 eventSkipUs = 0;  // added by processEvents()
    QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(10, 0, 0));

    quint32 tickMs() override { return quint32(tickUs() / 1000); }
    quint64 tickUs() override { return quint64(m_real.nsecsElapsed() / 1000) + busySkipUs; }
    double secondsSinceMidnight() override { return 36000.0 + (tickUs() + eventSkipUs) / 1e6; }
    QDateTime now() override { return start.addMSecs(qint64((tickUs() + eventSkipUs) / 1000)); }
    void spin() override { busySkipUs += 1000; }
    void processEvents() override
    {
        eventSkipUs += 10000;
        QCoreApplication::processEvents();
    }

private:
    QElapsedTimer m_real;
};

#pragma once
#include <platform/Clock.h>
#include <QCoreApplication>

// A clock that moves only when the program waits: each turn of a busy wait
// and each event pass advance it by one millisecond, so waits of minutes run
// at once in test time.
class FakeClock : public Clock {
public:
    FakeClock() { setClock(this); }
    ~FakeClock() override { setClock(nullptr); }

    quint64 ms = 0;                 // time since the fake midnight
    double midnightOffset = 36000;  // seconds since midnight at ms == 0
    QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(10, 0, 0));

    quint32 tickMs() override { return quint32(ms); }
    quint64 tickUs() override { return ms * 1000; }
    double secondsSinceMidnight() override
    {
        const double s = midnightOffset + ms / 1000.0;
        return s - 86400.0 * int(s / 86400.0);
    }
    QDateTime now() override { return start.addMSecs(qint64(ms)); }
    void spin() override { ms += 1; }
    void runEvents() override
    {
        ms += 1;
        QCoreApplication::processEvents();
    }
    void advance(quint64 d) { ms += d; }
};

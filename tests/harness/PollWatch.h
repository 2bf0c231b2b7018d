#pragma once
// Watching the emulated source's log while a run polls it: a bound that
// stops a run polling past any end it should reach, and the log once the
// lines on their way have come.
#include <support/EmulatedSource.h>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>

// Stops a run that keeps polling past any bound its plain course reaches
// (a reply it cannot read as done): the test then fails on its transcript
// or its end instead of hanging.
class PollBound {
public:
    PollBound(const EmulatedSource& src, const QString& query, std::function<void()> stop, int maxPolls = 2000)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [&src, query, stop = std::move(stop), maxPolls, this] {
            if (src.log().filter(query, Qt::CaseInsensitive).size() < maxPolls)
                return;
            m_timer.stop();
            stop();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// The source's log once the lines on their way have arrived.
inline QStringList SettledLateLog(const EmulatedSource& src)
{
    QStringList before;
    for (int i = 0; i < 40; ++i) {
        before = src.log();
        QTest::qWait(25);
        if (src.log() == before && i > 2)
            break;
    }
    return src.log();
}

#include "StartGate.h"
#include "LinkHealth.h"
#include "SourceState.h"
#include <QTimer>

namespace {
int g_waiting = 0;
// Another part's exchange: a query waiting, or a meter tick or measurement
// pass in progress (their commands let events in between their queries).
bool otherExchange() { return ExchangeWaiting() || gWhmBusy || gMeasBusy; }
// How often a start that waits looks whether the exchange has ended.
constexpr int RetryMs = 20;

// One start that waits; counted for as long as it lives (its context may go
// first and take it along).
class PendingStart : public QObject {
public:
    PendingStart(QObject* context, std::function<void()> start) : QObject(context), m_start(std::move(start))
    {
        ++g_waiting;
        m_timer.setInterval(RetryMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { retry(); });
        m_timer.start();
    }
    ~PendingStart() override { uncount(); }

private:
    void uncount()
    {
        if (m_counted)
            --g_waiting;
        m_counted = false;
    }
    void retry()
    {
        if (otherExchange())
            return;
        m_timer.stop();
        // No longer waiting while the start runs (its run holds the meter).
        uncount();
        const std::function<void()> start = std::move(m_start);
        deleteLater();
        start();
    }
    std::function<void()> m_start;
    QTimer m_timer;
    bool m_counted = true;
};
}  // namespace

bool StartWaiting() { return g_waiting > 0; }

bool StartWhenExchangeEnds(QObject* context, std::function<void()> start,
                           const std::function<void(const QString&)>& waiting)
{
    if (!otherExchange() || AnyRunInProgress())
        return false;
    new PendingStart(context, std::move(start));
    if (waiting)
        waiting(StartWaitsText);
    return true;
}

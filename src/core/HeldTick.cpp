#include "HeldTick.h"
#include "LinkHealth.h"

HeldTick::HeldTick(QObject* parent, std::function<bool()> wanted, std::function<void()> take)
    : QObject(parent), m_wanted(std::move(wanted)), m_take(std::move(take))
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(RetryMs);
    connect(&m_retry, &QTimer::timeout, this, [this] { retry(); });
}

void HeldTick::hold() { m_retry.start(); }

void HeldTick::retry()
{
    if (!m_wanted())
        return;
    if (ExchangeWaiting()) {
        m_retry.start();
        return;
    }
    m_take();
}

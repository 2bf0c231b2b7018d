#include "HeldTick.h"
#include "LinkHealth.h"
#include "SourceOwner.h"
#include <platform/Clock.h>
#include <QPointer>
#include <QScopedValueRollback>
#include <algorithm>
#include <vector>

namespace {
// The held ticks, in the order they were held.
std::vector<HeldTick*>& line()
{
    static std::vector<HeldTick*> l;
    return l;
}
quint64 g_lastHeld = 0;
// While a monitor lets the held readings take their turns before its next
// pass: the last place in line that goes before that pass (0: none).
quint64 g_turnsUpTo = 0;
}  // namespace

HeldTick::HeldTick(QObject* parent, std::function<bool()> wanted, std::function<void()> take)
    : QObject(parent), m_wanted(std::move(wanted)), m_take(std::move(take))
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(RetryMs);
    connect(&m_retry, &QTimer::timeout, this, [this] { retry(); });
}

HeldTick::~HeldTick() { drop(); }

namespace {
bool sourceBusy() { return ExchangeWaiting() || SourceRefusesHere(); }
}  // namespace

bool HeldTick::mustWait() const { return sourceBusy() || othersAhead(); }

void HeldTick::hold()
{
    if (m_heldAs == 0) {
        m_heldAs = ++g_lastHeld;
        line().push_back(this);
    }
    m_retry.start();
}

void HeldTick::drop()
{
    m_retry.stop();
    m_heldAs = 0;
    std::erase(line(), this);
}

bool HeldTick::othersAhead() const
{
    if (m_inTurn)
        return false;
    // Held after a monitor began to let the readings held during its pass
    // go, or not held at all then: the monitor's next pass comes first, so
    // one window never takes two turns while another waits.
    if (g_turnsUpTo != 0 && (m_heldAs == 0 || m_heldAs > g_turnsUpTo))
        return true;
    // A tick ahead that is no longer wanted keeps no one waiting; one not
    // in line has every wanted tick in line ahead of it.
    for (const HeldTick* t : line()) {
        if (t == this)
            return false;
        if (t->m_wanted())
            return true;
    }
    return false;
}

void HeldTick::retry()
{
    if (!m_wanted()) {
        drop();
        return;
    }
    if (mustWait()) {
        m_retry.start();
        return;
    }
    drop();
    const QPointer<HeldTick> self(this);
    m_inTurn = true;
    m_take();
    if (self)
        m_inTurn = false;
}

void TakeHeldTurns(const std::function<bool()>& abandoned)
{
    const quint64 upTo = g_lastHeld;
    if (upTo == 0)
        return;
    const QScopedValueRollback limit(g_turnsUpTo, upTo);
    const auto waiting = [upTo] {
        if (sourceBusy())
            return false;
        return std::any_of(line().begin(), line().end(),
                           [upTo](const HeldTick* t) { return t->m_heldAs <= upTo && t->m_wanted(); });
    };
    Clock& c = programClock();
    while (waiting() && !(abandoned && abandoned()))
        c.processEventsFor(HeldTick::RetryMs);
}

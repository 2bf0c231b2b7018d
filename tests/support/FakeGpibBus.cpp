/*
 * Turns the bytes sent on the fake bus into lines for the emulated source and queues its replies
 * in the library. The static callbacks get the object back from the context pointer, so that plain
 * C function pointers can reach it. received() does the work, and m_buffer and m_lastDue carry its
 * state from one send to the next. The switches look up their library entry point by name at each
 * call and do nothing when it is missing.
 */
#include "FakeGpibBus.h"
#include "EmulatedSource.h"

FakeGpibBus::FakeGpibBus(EmulatedSource& source, int address)
    : m_source(source), m_address(address), m_lib(address, &FakeGpibBus::onWrite, this, true, "FakeGpibBus")
{
    m_clock.start();
    if (auto f = m_lib.fn<void (*)(int, void (*)(void*))>("fakegpib_on_clear"))
        f(address, &FakeGpibBus::onClear);
}

void FakeGpibBus::onClear(void* ctx)
{
    auto* self = static_cast<FakeGpibBus*>(ctx);
    self->m_buffer.clear();
    // The clock runs on; with 0 here the next slow reply counts from its own arrival, not from a
    // reply before the clear.
    self->m_lastDue = 0;
    self->m_source.deviceCleared();
}

FakeGpibBus::~FakeGpibBus() = default;

QString FakeGpibBus::libraryPath() { return QString::fromLocal8Bit(FakeGpibLibrary::path()); }

void FakeGpibBus::onWrite(void* ctx, const char* data, long len, int end)
{
    static_cast<FakeGpibBus*>(ctx)->received(QByteArray(data, int(len)), end != 0);
}

void FakeGpibBus::received(const QByteArray& bytes, bool end)
{
    const QList<QByteArray> lines = FakeGpibLibrary::takeLines(m_buffer, bytes, end);
    auto queue = m_lib.fn<void (*)(int, const char*, long, int)>("fakegpib_queue_reply_delayed");
    for (const QByteArray& line : lines) {
        const QList<QByteArray> replies = m_source.handleLine(line);
        const int slow = replies.isEmpty() ? -1 : m_source.takeSlowReply(line);
        const qint64 now = m_clock.elapsed();
        // The slow fault: so long after the reply before it went out.
        qint64 delay = m_source.faults().replyDelayMs;
        // The slow time counts from the last due time, or from now if that has passed; the queue
        // wants a delay from now. With now 100, last due 250 and slow 50 the delay is 200, so the
        // reply is due at 300.
        if (slow >= 0)
            delay = qMax(now, m_lastDue) + slow - now;
        // A reply line of no bytes (a reply override of nothing) is no
        // message: a message carries at least the byte that goes with END.
        for (const QByteArray& reply : replies) {
            if (reply.isEmpty())
                continue;
            queue(m_address, reply.constData(), long(reply.size()), int(delay));
            m_lastDue = qMax(m_lastDue, now + delay);
        }
    }
}

QStringList FakeGpibBus::calls() const
{
    auto get = m_lib.fn<long (*)(char*, long)>("fakegpib_calls");
    if (!get)
        return {};
    const long n = get(nullptr, 0);
    // The first call only asks for the length; the extra byte holds the terminating zero, which is
    // chopped off below.
    QByteArray buf(int(n) + 1, '\0');
    get(buf.data(), long(buf.size()));
    buf.chop(1);
    // Splitting an empty text would give one empty entry instead of none.
    if (buf.isEmpty())
        return {};
    return QString::fromLatin1(buf).split(QLatin1Char('\n'));
}

void FakeGpibBus::clearCalls()
{
    if (auto f = m_lib.fn<void (*)()>("fakegpib_clear_calls"))
        f();
}

void FakeGpibBus::setRegisterResult(int result)
{
    if (auto f = m_lib.fn<void (*)(int)>("fakegpib_set_register_result"))
        f(result);
}

void FakeGpibBus::setRegisterResults(int first, int later)
{
    if (auto f = m_lib.fn<void (*)(int, int)>("fakegpib_set_register_results"))
        f(first, later);
}

void FakeGpibBus::setNoListener(bool on)
{
    if (auto f = m_lib.fn<void (*)(int)>("fakegpib_set_no_listener"))
        f(on ? 1 : 0);
}

void FakeGpibBus::refuseSend(const QByteArray& bytes)
{
    if (auto f = m_lib.fn<void (*)(const char*)>("fakegpib_refuse_send"))
        f(bytes.constData());
}

void FakeGpibBus::setMaxWaitMs(int ms)
{
    if (auto f = m_lib.fn<void (*)(int)>("fakegpib_set_max_wait_ms"))
        f(ms);
}

int FakeGpibBus::boardTimeoutCode(int board) const
{
    auto f = m_lib.fn<int (*)(int)>("fakegpib_board_timeout");
    return f ? f(board) : -1;
}

void FakeGpibBus::clearReplies()
{
    if (auto f = m_lib.fn<void (*)(int)>("fakegpib_clear_replies"))
        f(m_address);
}

void* FakeGpibBus::symbol(const char* name) const { return m_lib.symbol(name); }

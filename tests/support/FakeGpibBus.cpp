#include "FakeGpibBus.h"
#include "EmulatedSource.h"
#include "fakegpib/fakegpib.h"
#include <dlfcn.h>

#ifndef TORVIMO_FAKE_GPIB_PATH
#error "TORVIMO_FAKE_GPIB_PATH must name the fake GPIB library"
#endif

namespace {
template <typename T>
T fn(void* handle, const char* name)
{
    return handle ? reinterpret_cast<T>(dlsym(handle, name)) : nullptr;
}
}

FakeGpibBus::FakeGpibBus(EmulatedSource& source, int address) : m_source(source), m_address(address)
{
    qputenv("TORVIMO_GPIB_LIBRARY", QByteArray(TORVIMO_FAKE_GPIB_PATH));
    m_handle = dlopen(TORVIMO_FAKE_GPIB_PATH, RTLD_NOW | RTLD_LOCAL);
    Q_ASSERT_X(m_handle, "FakeGpibBus", dlerror());
    if (auto reset = fn<void (*)()>(m_handle, "fakegpib_reset"))
        reset();
    if (auto attach = fn<void (*)(int, fakegpib_write_fn, void*)>(m_handle, "fakegpib_attach"))
        attach(m_address, &FakeGpibBus::onWrite, this);
}

FakeGpibBus::~FakeGpibBus()
{
    if (!m_handle)
        return;
    if (auto detach = fn<void (*)(int)>(m_handle, "fakegpib_detach"))
        detach(m_address);
    dlclose(m_handle);
}

QString FakeGpibBus::libraryPath() { return QString::fromLocal8Bit(TORVIMO_FAKE_GPIB_PATH); }

void FakeGpibBus::onWrite(void* ctx, const char* data, long len, int end)
{
    static_cast<FakeGpibBus*>(ctx)->received(QByteArray(data, int(len)), end != 0);
}

void FakeGpibBus::received(const QByteArray& bytes, bool end)
{
    m_buffer += bytes;
    QList<QByteArray> lines;
    int lf;
    while ((lf = m_buffer.indexOf('\n')) >= 0) {
        lines << m_buffer.left(lf);
        m_buffer.remove(0, lf + 1);
    }
    if (end && !m_buffer.isEmpty()) {
        lines << m_buffer;
        m_buffer.clear();
    }
    auto queue = fn<void (*)(int, const char*, long, int)>(m_handle, "fakegpib_queue_reply_delayed");
    for (const QByteArray& line : lines) {
        const int delay = m_source.faults().replyDelayMs;
        for (const QByteArray& reply : m_source.handleLine(line))
            queue(m_address, reply.constData(), long(reply.size()), delay);
    }
}

QStringList FakeGpibBus::calls() const
{
    auto get = fn<long (*)(char*, long)>(m_handle, "fakegpib_calls");
    if (!get)
        return {};
    const long n = get(nullptr, 0);
    QByteArray buf(int(n) + 1, '\0');
    get(buf.data(), long(buf.size()));
    buf.chop(1);
    if (buf.isEmpty())
        return {};
    return QString::fromLatin1(buf).split(QLatin1Char('\n'));
}

void FakeGpibBus::clearCalls()
{
    if (auto f = fn<void (*)()>(m_handle, "fakegpib_clear_calls"))
        f();
}

void FakeGpibBus::setRegisterResult(int result)
{
    if (auto f = fn<void (*)(int)>(m_handle, "fakegpib_set_register_result"))
        f(result);
}

void FakeGpibBus::setNoListener(bool on)
{
    if (auto f = fn<void (*)(int)>(m_handle, "fakegpib_set_no_listener"))
        f(on ? 1 : 0);
}

void FakeGpibBus::setMaxWaitMs(int ms)
{
    if (auto f = fn<void (*)(int)>(m_handle, "fakegpib_set_max_wait_ms"))
        f(ms);
}

int FakeGpibBus::boardTimeoutCode(int board) const
{
    auto f = fn<int (*)(int)>(m_handle, "fakegpib_board_timeout");
    return f ? f(board) : -1;
}

void FakeGpibBus::clearReplies()
{
    if (auto f = fn<void (*)(int)>(m_handle, "fakegpib_clear_replies"))
        f(m_address);
}

void* FakeGpibBus::symbol(const char* name) const { return m_handle ? dlsym(m_handle, name) : nullptr; }

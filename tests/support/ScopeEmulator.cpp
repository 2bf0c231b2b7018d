#include "ScopeEmulator.h"
#include "fakegpib/fakegpib.h"
#include <QMutexLocker>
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

ScopeEmulator::ScopeEmulator(int address) : m_address(address)
{
    qputenv("TORVIMO_GPIB_LIBRARY", QByteArray(TORVIMO_FAKE_GPIB_PATH));
    m_handle = dlopen(TORVIMO_FAKE_GPIB_PATH, RTLD_NOW | RTLD_LOCAL);
    Q_ASSERT_X(m_handle, "ScopeEmulator", dlerror());
    if (auto attach = fn<void (*)(int, fakegpib_write_fn, void*)>(m_handle, "fakegpib_attach"))
        attach(m_address, &ScopeEmulator::onWrite, this);
}

ScopeEmulator::~ScopeEmulator()
{
    if (!m_handle)
        return;
    if (auto detach = fn<void (*)(int)>(m_handle, "fakegpib_detach"))
        detach(m_address);
    dlclose(m_handle);
}

QByteArray ScopeEmulator::block(const QByteArray& data)
{
    return "#8" + QByteArray::number(data.size()).rightJustified(8, '0') + data + "\n";
}

void ScopeEmulator::setWaveReply(const QByteArray& reply)
{
    QMutexLocker lock(&m_mutex);
    m_reply = reply;
}

void ScopeEmulator::setSilent(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_silent = on;
}

QStringList ScopeEmulator::received() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

void ScopeEmulator::onWrite(void* ctx, const char* data, long len, int end)
{
    static_cast<ScopeEmulator*>(ctx)->receivedBytes(QByteArray(data, int(len)), end != 0);
}

void ScopeEmulator::receivedBytes(const QByteArray& bytes, bool end)
{
    QList<QByteArray> replies;
    {
        QMutexLocker lock(&m_mutex);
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
        for (const QByteArray& line : lines) {
            m_lines << QString::fromLatin1(line);
            if (line.trimmed().toUpper() == "WAVE:DATA?" && !m_silent)
                replies << m_reply;
        }
    }
    auto queue = fn<void (*)(int, const char*, long)>(m_handle, "fakegpib_queue_reply");
    for (const QByteArray& r : replies)
        queue(m_address, r.constData(), long(r.size()));
}

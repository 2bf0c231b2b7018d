#include "ScopeEmulator.h"
#include <QMutexLocker>

ScopeEmulator::ScopeEmulator(int address)
    : m_address(address), m_lib(address, &ScopeEmulator::onWrite, this, false, "ScopeEmulator")
{
}

ScopeEmulator::~ScopeEmulator() = default;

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
        const QList<QByteArray> lines = FakeGpibLibrary::takeLines(m_buffer, bytes, end);
        for (const QByteArray& line : lines) {
            m_lines << QString::fromLatin1(line);
            if (line.trimmed().toUpper() == "WAVE:DATA?" && !m_silent)
                replies << m_reply;
        }
    }
    auto queue = m_lib.fn<void (*)(int, const char*, long)>("fakegpib_queue_reply");
    for (const QByteArray& r : replies)
        queue(m_address, r.constData(), long(r.size()));
}

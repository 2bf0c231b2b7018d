/*
 * Answers a multimeter's queries from the bytes written to its address on the fake GPIB library.
 * The library calls onWrite(), which passes the bytes to receivedBytes(); there they are cut into
 * lines, logged and matched, and the replies are queued back. The mutex guards the identity,
 * readings and log shared with the test, and is released before the replies are queued.
 */
#include "DmmEmulator.h"
#include <QMutexLocker>

DmmEmulator::DmmEmulator(int address)
    : m_address(address), m_lib(address, &DmmEmulator::onWrite, this, false, "DmmEmulator")
{
}

DmmEmulator::~DmmEmulator() = default;

void DmmEmulator::setIdentity(const QByteArray& idn)
{
    QMutexLocker lock(&m_mutex);
    m_idn = idn;
}

void DmmEmulator::setReadings(const QList<QByteArray>& readings)
{
    QMutexLocker lock(&m_mutex);
    m_readings = readings;
    m_next = 0;
}

QStringList DmmEmulator::received() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

void DmmEmulator::onWrite(void* ctx, const char* data, long len, int end)
{
    static_cast<DmmEmulator*>(ctx)->receivedBytes(QByteArray(data, int(len)), end != 0);
}

void DmmEmulator::receivedBytes(const QByteArray& bytes, bool end)
{
    QList<QByteArray> replies;
    {
        QMutexLocker lock(&m_mutex);
        for (const QByteArray& line : FakeGpibLibrary::takeLines(m_buffer, bytes, end)) {
            m_lines << QString::fromLatin1(line);
            const QByteArray cmd = line.trimmed().toUpper();
            if (cmd == "*IDN?") {
                replies << m_idn + "\n";
            } else if (cmd == "MEAS:VOLT:AC?" && !m_readings.isEmpty()) {
                // With two readings the indexes used are 0, 1, 1, 1; an empty list gives no reply
                // at all.
                const QByteArray r = m_readings.at(qMin(m_next, int(m_readings.size()) - 1));
                ++m_next;
                if (!r.isEmpty())
                    replies << r + "\n";
            }
        }
    }
    auto queue = m_lib.fn<void (*)(int, const char*, long)>("fakegpib_queue_reply");
    for (const QByteArray& r : replies)
        queue(m_address, r.constData(), long(r.size()));
}

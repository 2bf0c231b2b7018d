/*
 * Plays an oscilloscope on a fake GPIB library. Writes arrive through onWrite(), are cut into
 * lines and logged, and an identity or waveform query has its prepared reply queued in the library
 * for this address. The setters may change those replies between queries, and m_mutex guards them
 * together with the log.
 */
#include "ScopeEmulator.h"
#include <QMutexLocker>

ScopeEmulator::ScopeEmulator(int address)
    : m_address(address), m_lib(address, &ScopeEmulator::onWrite, this, false, "ScopeEmulator")
{
}

ScopeEmulator::~ScopeEmulator() = default;

QByteArray ScopeEmulator::block(const QByteArray& data)
{
    // The 8 says that eight length digits follow: five bytes "hello" become "#800000005hello" and
    // a newline.
    return "#8" + QByteArray::number(data.size()).rightJustified(8, '0') + data + "\n";
}

void ScopeEmulator::setModel(Model m)
{
    switch (m) {
    case Model::None: setIdentity({}, {}); break;
    case Model::Hp54600: setIdentity("*IDN?", "HEWLETT-PACKARD,54602B,0,A.02.01\n"); break;
    case Model::TekTds: setIdentity("*IDN?", "TEK3,TDS 340,0,CF:91.1CT FV:v1.00\n"); break;
    case Model::LeCroy9400: setIdentity("ID?", "LECROY 9400A,V2.3\n"); break;
    case Model::OtherScpi: setIdentity("*IDN?", "NORVANE Instruments,DS-2000,77,1.0\n"); break;
    }
}

void ScopeEmulator::setIdentity(const QByteArray& query, const QByteArray& reply)
{
    QMutexLocker lock(&m_mutex);
    // Stored in upper case because incoming lines are raised before they are compared; an empty
    // query matches nothing, so the scope gives no identity.
    m_idQuery = query.toUpper();
    m_idReply = reply;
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
            const QByteArray cmd = line.trimmed().toUpper();
            // A silent scope still logs the line but queues no reply, as for a command it does not
            // know.
            if (cmd == "WAVE:DATA?" && !m_silent)
                replies << m_reply;
            else if (!m_idQuery.isEmpty() && cmd == m_idQuery && !m_silent)
                replies << m_idReply;
        }
    }
    // Queued in the order of their queries, after m_mutex is released, so the library is not
    // called with it held.
    auto queue = m_lib.fn<void (*)(int, const char*, long)>("fakegpib_queue_reply");
    for (const QByteArray& r : replies)
        queue(m_address, r.constData(), long(r.size()));
}

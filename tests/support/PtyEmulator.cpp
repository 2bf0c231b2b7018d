/*
 * Runs an emulated source behind a pseudo terminal pair. start() opens the pair, makes both sides
 * raw and hands the master to a worker, whose read notifier feeds incoming bytes to an
 * EmulatorLink and whose write() sends the link's replies back, keeping what does not fit for
 * later. PtyEmulator owns the descriptors and stops the thread before it closes them.
 */
#include "PtyEmulator.h"
#include "EmulatedSource.h"
#include "EmulatorLink.h"
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {
bool makeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    // Turns off echo, line editing and newline translation, so that bytes cross the terminal
    // unchanged.
    cfmakeraw(&t);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Lives in the emulator thread: reads the master side, writes replies
// without blocking (what the terminal cannot take yet waits in m_out).
class PtyWorker : public EmulatorWorker {
public:
    PtyWorker(EmulatedSource& source, int master) : m_source(source), m_master(master) {}

    // Kept out of the constructor, which runs in the caller's thread: a socket notifier has to be
    // made and switched in the thread whose event loop serves it.
    void setup()
    {
        m_link = new EmulatorLink(m_source, [this](const QByteArray& d) { write(d); }, this);
        m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
        m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
        // A terminal with room stays ready for writing, so this would fire without pause while
        // nothing waits.
        m_writeNotifier->setEnabled(false);
        QObject::connect(m_readNotifier, &QSocketNotifier::activated, this, [this] { readMaster(); });
        QObject::connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] { write({}); });
    }

    void shutdown() override
    {
        delete m_readNotifier;
        delete m_writeNotifier;
        delete m_link;
        m_readNotifier = m_writeNotifier = nullptr;
        m_link = nullptr;
    }

    void holdOff(bool on)
    {
        m_readNotifier->setEnabled(!on);
        if (!on)
            readMaster();
    }

private:
    void readMaster()
    {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n > 0) {
                m_link->feed(QByteArray(buf, int(n)));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            break;  // EAGAIN: all read
        }
    }

    // New data goes behind what is left in m_out, which keeps the replies in order; the write
    // notifier passes no data, just to go on. If 10 bytes wait and the terminal takes 6, the last
    // 4 stay and the notifier is enabled until they are gone.
    void write(const QByteArray& data)
    {
        m_out += data;
        while (!m_out.isEmpty()) {
            const ssize_t n = ::write(m_master, m_out.constData(), size_t(m_out.size()));
            if (n > 0) {
                m_out.remove(0, int(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        m_writeNotifier->setEnabled(!m_out.isEmpty());
    }

    EmulatedSource& m_source;
    int m_master;
    EmulatorLink* m_link = nullptr;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QByteArray m_out;
};
}

PtyEmulator::PtyEmulator(EmulatedSource& source) : m_source(source) {}

PtyEmulator::~PtyEmulator() { stop(); }

bool PtyEmulator::start()
{
    stop();
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_error = QStringLiteral("openpty failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        m_master = m_slave = -1;
        return false;
    }
    if (!makeRaw(m_master) || !makeRaw(m_slave)) {
        m_error = QStringLiteral("cannot set raw mode: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        stop();
        return false;
    }
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // A child process that inherited the master would keep it open past stop(), and the program's
    // port would see no hang-up.
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slavePath = QString::fromLocal8Bit(name);

    auto* worker = new PtyWorker(m_source, m_master);
    m_thread.start(QStringLiteral("PtyEmulator"), worker);
    m_thread.call([worker] { worker->setup(); });
    return true;
}

void PtyEmulator::holdOff(bool on)
{
    auto* worker = static_cast<PtyWorker*>(m_thread.worker());
    if (m_master >= 0 && worker)
        m_thread.call([worker, on] { worker->holdOff(on); });
}

void PtyEmulator::stop()
{
    m_thread.stop();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    // With both at -1 a further stop(), such as the destructor's after hangUp(), closes nothing
    // twice.
    m_master = m_slave = -1;
    m_slavePath.clear();
}

/*
 * Runs a TCP server in a thread of its own and passes the received bytes to an EmulatorLink, whose
 * replies go back out on the present socket. The public methods run on the caller's thread and
 * reach the server, socket and link through m_thread.call, so those objects are touched in the
 * emulator's thread. The two atomic counters belong to TcpEmulator, not to the worker, so other
 * threads can read them and they carry on across a stop and a new start.
 */
#include "TcpEmulator.h"
#include "EmulatedSource.h"
#include "EmulatorLink.h"
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <sched.h>

namespace {
// Lives in the emulator thread; owns the server, the connection and the link.
class TcpWorker : public EmulatorWorker {
public:
    TcpWorker(EmulatedSource& source, std::atomic<qint64>& handled, std::atomic<int>& accepted)
        : m_source(source), m_handled(handled), m_accepted(accepted)
    {
    }

    quint16 listen(const QHostAddress& address, int networkNamespace)
    {
        // The listening socket, and every connection it accepts, lives in
        // the namespace of the thread that makes it.
        if (networkNamespace >= 0 && setns(networkNamespace, CLONE_NEWNET) != 0)
            return 0;
        m_server = new QTcpServer(this);
        m_link = new EmulatorLink(
            m_source,
            [this](const QByteArray& data) {
                if (m_socket) {
                    m_socket->write(data);
                    m_socket->flush();  // on its way before the line counts as handled
                }
            },
            this);
        m_link->setCloser([this] { drop(); });
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        // Port 0 lets the system pick a free port, which serverPort() then reports.
        if (!m_server->listen(address, 0))
            return 0;
        return m_server->serverPort();
    }

    void accept()
    {
        while (QTcpSocket* s = m_server->nextPendingConnection()) {
            if (m_socket) {
                // Cut off first, as abort() would otherwise run the disconnected handler below
                // while this is still m_socket. That handler's deleteLater is then lost too, hence
                // the one here.
                m_socket->disconnect(this);
                m_socket->abort();
                m_socket->deleteLater();
            }
            m_socket = s;
            ++m_accepted;
            // Replies go out at once, as an instrument sends them: a short
            // reply after a long one does not wait for the program's ACK.
            s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            // Half a line left by the previous connection must not be joined to the first bytes of
            // this one.
            m_link->reset();
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] {
                if (s == m_socket) {
                    const QByteArray bytes = s->readAll();
                    m_link->feed(bytes);
                    // Counted after feed(), since SettledLanClock takes the count as proof that
                    // the replies are written.
                    m_handled += bytes.size();
                }
            });
            QObject::connect(s, &QTcpSocket::disconnected, this, [this, s] {
                if (s == m_socket) {
                    m_socket = nullptr;
                    m_link->reset();
                }
                s->deleteLater();
            });
        }
    }

    void drop()
    {
        if (m_socket) {
            QTcpSocket* s = m_socket;
            // Cleared before the close, so a reply the link sends from now on finds no socket and
            // is discarded.
            m_socket = nullptr;
            m_link->reset();
            s->disconnect(this);
            // Replies already written still go out before the close.
            QObject::connect(s, &QAbstractSocket::disconnected, s, &QObject::deleteLater);
            s->disconnectFromHost();
            // A socket that is already closed emits no further disconnected signal, so it is
            // deleted from here.
            if (s->state() == QAbstractSocket::UnconnectedState)
                s->deleteLater();
        }
    }

    void shutdown() override
    {
        // Comes first because drop() still uses the link.
        drop();
        delete m_link;
        m_link = nullptr;
        delete m_server;
        m_server = nullptr;
        qDeleteAll(findChildren<QTcpSocket*>());
    }

private:
    EmulatedSource& m_source;
    std::atomic<qint64>& m_handled;
    std::atomic<int>& m_accepted;
    QTcpServer* m_server = nullptr;
    QPointer<QTcpSocket> m_socket;
    EmulatorLink* m_link = nullptr;
};
}

TcpEmulator::TcpEmulator(EmulatedSource& source) : m_source(source) {}

TcpEmulator::~TcpEmulator() { stop(); }

quint16 TcpEmulator::start() { return start(QHostAddress::LocalHost); }

quint16 TcpEmulator::start(const QHostAddress& address, int networkNamespace)
{
    stop();
    auto* worker = new TcpWorker(m_source, m_handled, m_accepted);
    m_thread.start(QStringLiteral("TcpEmulator"), worker);
    quint16 port = 0;
    // The port is read right after this, so the call must have finished listen() by the time it
    // returns.
    m_thread.call([&] { port = worker->listen(address, networkNamespace); });
    m_port = port;
    return port;
}

void TcpEmulator::stop()
{
    if (!m_thread.isRunning())
        return;
    m_thread.stop();
    m_port = 0;
}

void TcpEmulator::dropConnection()
{
    if (!m_thread.isRunning())
        return;
    auto* worker = static_cast<TcpWorker*>(m_thread.worker());
    m_thread.call([worker] { worker->drop(); });
}

#include "TcpEmulator.h"
#include "EmulatedSource.h"
#include "EmulatorLink.h"
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {
// Lives in the emulator thread; owns the server, the connection and the link.
class TcpWorker : public QObject {
public:
    explicit TcpWorker(EmulatedSource& source) : m_source(source) {}

    quint16 listen()
    {
        m_server = new QTcpServer(this);
        m_link = new EmulatorLink(
            m_source,
            [this](const QByteArray& data) {
                if (m_socket)
                    m_socket->write(data);
            },
            this);
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            return 0;
        return m_server->serverPort();
    }

    void accept()
    {
        while (QTcpSocket* s = m_server->nextPendingConnection()) {
            if (m_socket) {
                m_socket->disconnect(this);
                m_socket->abort();
                m_socket->deleteLater();
            }
            m_socket = s;
            m_link->reset();
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] {
                if (s == m_socket)
                    m_link->feed(s->readAll());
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
            m_socket = nullptr;
            m_link->reset();
            s->disconnect(this);
            s->disconnectFromHost();
            s->deleteLater();
        }
    }

    void shutdown()
    {
        drop();
        delete m_link;
        m_link = nullptr;
        delete m_server;
        m_server = nullptr;
        qDeleteAll(findChildren<QTcpSocket*>());
    }

private:
    EmulatedSource& m_source;
    QTcpServer* m_server = nullptr;
    QPointer<QTcpSocket> m_socket;
    EmulatorLink* m_link = nullptr;
};
}

TcpEmulator::TcpEmulator(EmulatedSource& source) : m_source(source) {}

TcpEmulator::~TcpEmulator() { stop(); }

quint16 TcpEmulator::start()
{
    stop();
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("TcpEmulator"));
    auto* worker = new TcpWorker(m_source);
    worker->moveToThread(m_thread);
    m_worker = worker;
    m_thread->start();
    quint16 port = 0;
    QMetaObject::invokeMethod(worker, [&] { port = worker->listen(); }, Qt::BlockingQueuedConnection);
    m_port = port;
    return port;
}

void TcpEmulator::stop()
{
    if (!m_thread)
        return;
    auto* worker = static_cast<TcpWorker*>(m_worker);
    QMetaObject::invokeMethod(worker, [worker] { worker->shutdown(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete worker;
    delete m_thread;
    m_worker = nullptr;
    m_thread = nullptr;
    m_port = 0;
}

void TcpEmulator::dropConnection()
{
    if (!m_thread)
        return;
    auto* worker = static_cast<TcpWorker*>(m_worker);
    QMetaObject::invokeMethod(worker, [worker] { worker->drop(); }, Qt::BlockingQueuedConnection);
}

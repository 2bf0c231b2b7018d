#pragma once
#include <core/Links.h>
#include <support/FakeClock.h>
#include <support/TcpEmulator.h>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>

// A fake clock for exchanges with the emulated source over LAN. Before time
// moves on, it waits until the source has handled every byte the program
// has written on the link (ports().lanSocket) and has sent its replies: a
// reply is then never late in test time, and the link's time-out for a
// reply that does not come passes at once. Replies held back by the delay
// or split fault still come in real time. Bytes the source never takes
// (its connection dropped) are given up after a second of real time.
class SettledLanClock : public FakeClock {
public:
    explicit SettledLanClock(TcpEmulator& tcp) : m_tcp(tcp) { follow(); }
    ~SettledLanClock() override { QObject::disconnect(m_connection); }

    void spin() override
    {
        settle();
        FakeClock::spin();
    }
    void runEvents() override
    {
        QCoreApplication::processEvents();
        settle();
        ms += 1;
    }

private:
    // Counts the bytes written on the link's present socket from here on.
    void follow()
    {
        QObject::disconnect(m_connection);
        m_socket = ports().lanSocket.socket();
        m_written = 0;
        m_base = m_tcp.handledBytes();
        if (m_socket)
            m_connection = QObject::connect(m_socket, &QIODevice::bytesWritten,
                                            [this](qint64 n) { m_written += n; });
    }
    void settle()
    {
        if (m_socket != ports().lanSocket.socket())
            follow();
        if (m_socket && m_socket->bytesToWrite() > 0)
            m_socket->flush();
        QDeadlineTimer deadline(1000);
        while (m_tcp.handledBytes() - m_base < m_written) {
            if (deadline.hasExpired()) {
                m_base = m_tcp.handledBytes() - m_written;
                break;
            }
            QThread::usleep(20);
        }
    }

    TcpEmulator& m_tcp;
    QPointer<QTcpSocket> m_socket;
    QMetaObject::Connection m_connection;
    qint64 m_written = 0;
    qint64 m_base = 0;
};

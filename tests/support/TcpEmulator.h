#pragma once
#include "EmulatorThread.h"
#include <QHostAddress>
#include <QtGlobal>
#include <atomic>

class EmulatedSource;

// Serves an EmulatedSource on 127.0.0.1 at a free port, from a thread of
// its own with its own event loop (the program under test may busy-wait
// without running events). One connection at a time: a new connection
// replaces the previous one. Lines end with LF (a CR before it is dropped).
// The source's drop fault closes the connection from the source's side.
class TcpEmulator {
public:
    explicit TcpEmulator(EmulatedSource& source);
    ~TcpEmulator();
    TcpEmulator(const TcpEmulator&) = delete;
    TcpEmulator& operator=(const TcpEmulator&) = delete;

    // Starts listening; returns the port (0 when listening failed).
    quint16 start();
    // The same on another address of this machine, from the network
    // namespace networkNamespace (a descriptor; -1: the caller's), which the
    // emulator's thread joins before it listens (see DelayedNetwork).
    quint16 start(const QHostAddress& address, int networkNamespace = -1);
    void stop();
    quint16 port() const { return m_port; }
    // Closes the present connection from the source's side.
    void dropConnection();
    // Bytes received from the program and handled, on every connection so
    // far. A line's reply (unless held back by the delay or split fault) is
    // written to the socket before its bytes are counted here.
    qint64 handledBytes() const { return m_handled.load(); }
    // Connections accepted so far (a new one replaces the one before).
    int connectionsAccepted() const { return m_accepted.load(); }

private:
    EmulatedSource& m_source;
    EmulatorThread m_thread;
    quint16 m_port = 0;
    std::atomic<qint64> m_handled{0};
    std::atomic<int> m_accepted{0};
};

#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include "SourceTypes.h"
#include <functional>
#include <memory>
#include <platform/Clock.h>
#include <platform/SerialLineEvents.h>

class QSerialPort;
class QTimer;
class QTcpSocket;

// The serial-port control of the main window (Comm1): port number, settings
// text "<baud>,n,8,1", handshaking, buffers.
class SerialLink {
public:
    SerialLink();
    ~SerialLink();
    bool isOpen() const;
    int portNumber() const { return m_port; }
    void setPortNumber(int n) { m_port = n; }
    void setSettings(const QString& settings) { m_settings = settings; }
    QString settings() const { return m_settings; }
    // RTS/CTS handshaking, else none.
    void setRtsCts(bool on) { m_rtsCts = on; }
    bool rtsCts() const { return m_rtsCts; }
    void setRtsEnable(bool on) { m_rts = on; }
    // Throws RuntimeError (68 when the port is missing or in use).
    void open();
    void close();
    int outBufferCount();
    int inBufferCount();
    void output(const QByteArray& data);
    QByteArray input();
    // The device a port number stands for: TORVIMO_COM<n> when set, else
    // /dev/ttyUSB<n-1> when it exists, else /dev/ttyS<n-1>.
    static QString deviceFor(int n);
    QSerialPort* port() { return m_serial.get(); }
    // True once the open port failed under way (the device went away, a
    // write or read error); open() clears it.
    bool failed() const { return m_failed; }
    // Told of each line event (break, framing, overrun, parity, buffer
    // overflow, ring) while the port is open, where the driver counts them;
    // the counters are looked at every LineEventPollMs.
    void setLineEventHandler(std::function<void(SerialLineEvent)> handler) { m_lineEvents = std::move(handler); }
    static constexpr int LineEventPollMs = 250;
private:
    void startLineEvents();
    void pollLineEvents();
    std::unique_ptr<QSerialPort> m_serial;
    std::function<void(SerialLineEvent)> m_lineEvents;
    std::unique_ptr<QTimer> m_lineEventTimer;
    SerialLineCounts m_lineCounts;
    bool m_failed = false;
    int m_port = 1;
    QString m_settings = "9600,n,8,1";
    bool m_rtsCts = false;
    bool m_rts = false;
};

// True when the bytes end with a line end: LF, or LF and a NUL behind it.
bool EndsWithLineEnd(const QByteArray& data);

// The TCP socket control of the main window (Winsock1), with the connection
// states the interface dialog names.
class LanLink {
public:
    LanLink();
    ~LanLink();
    LanState state();
    void connectTo(const QString& host, quint16 port);
    void close();
    int bytesReceived();
    void send(const QByteArray& data);
    QByteArray getData();
    QTcpSocket* socket() { return m_socket.get(); }
    // Waits up to ms for the first bytes of a reply without running events.
    void waitForData(int ms);
    // True once the connection was seen up since connectTo(); close() clears
    // it (a connection this side closed is not a lost one).
    bool wasConnected() const { return m_wasConnected; }
    // The host last asked for by connectTo() (empty before the first).
    QString peerName() const { return m_host; }
    // Counts the connections made: a reply owed on one never comes on the next.
    int connection() const { return m_connections; }

    // Replies that may still come for queries that gave up on them. The
    // source answers every query line with one reply line, in order, so a
    // reply that comes after its query's time-out arrives ahead of the
    // next query's own reply; these keep count of such replies so that one
    // is never taken for a later query's. A new connection owes nothing.
    //
    // A receive that ends tells what it took: nothing or a line without its
    // end (the reply, or its rest, may still come) or a whole line (the
    // source answered in order: nothing older is still coming).
    void settleReply(const QByteArray& taken);
    // Drops from the bytes received for the present query the late replies
    // of earlier ones and returns how many it dropped. The rest of a line
    // whose start was dropped before the query went out is always dropped.
    // An owed line is dropped only where it cannot be the present query's
    // reply: another line has come behind it, or it came sooner after the
    // query went out than the connection's shortest round trip allows.
    // Otherwise it is taken as the reply (the source left the earlier
    // queries unanswered, as some do with a query they do not know).
    int dropLateReplies(QByteArray& received);
    // The same ahead of a data block, which starts with "#": a whole text
    // line in front of it is a late reply while one is owed.
    int dropLateRepliesBeforeBlock(QByteArray& received);
    // Drops what has arrived from earlier exchanges (before a query goes
    // out); returns how many owed late replies were among it.
    int discardPending();
    // The link is back in step (the probe's reply has come after every late
    // reply): nothing is owed any more.
    void resynchronised()
    {
        m_owed = 0;
        m_restOwed = false;
    }
    // Late replies still owed (tests).
    int repliesOwed() const { return m_owed + (m_restOwed ? 1 : 0); }
    // The shortest round trip the connection has measured, microseconds;
    // 0 when unknown.
    qint64 minRoundTripUs() const;
private:
    // Drops the rest of a line whose start was dropped, once it has come;
    // false while that rest is still on its way.
    bool dropRestOwed(QByteArray& data);
    std::unique_ptr<QTcpSocket> m_socket;
    bool m_error = false;
    bool m_wasConnected = false;
    QString m_host;
    int m_connections = 0;
    int m_owed = 0;           // queries that got nothing of their reply
    bool m_restOwed = false;  // the rest of a line whose start was dropped
    QElapsedTimer m_sent;     // since the last bytes went out (real time,
                              // as the round trip is)
};

// The main window's link controls and one-shot timers.
struct LinkPorts {
    SerialLink serialPort;         // the serial-port control Comm1
    LanLink lanSocket;             // the TCP socket control Winsock1
    OneShotTimer replyTimer;       // Timer1: query reply time-out on RS-232
    OneShotTimer serialSendTimer;  // tmrRSSend: serial output drain time-out
};
LinkPorts& ports();
// Closes and drops the link objects (tests, program end).
void ResetPorts();

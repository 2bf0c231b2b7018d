#include "Links.h"
#include "LinkHealth.h"
#include "RuntimeError.h"
#include <QFileInfo>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTimer>
#ifdef __linux__
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <cstddef>
#endif

SerialLink::SerialLink() = default;
SerialLink::~SerialLink() = default;

QString SerialLink::deviceFor(int n)
{
    const QByteArray env = qgetenv(QByteArray("TORVIMO_COM") + QByteArray::number(n));
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    const QString usb = QString("/dev/ttyUSB%1").arg(n - 1);
    if (QFileInfo::exists(usb))
        return usb;
    return QString("/dev/ttyS%1").arg(n - 1);
}

bool SerialLink::isOpen() const { return m_serial && m_serial->isOpen(); }

void SerialLink::open()
{
    if (isOpen())
        return;
    if (!m_serial) {
        m_serial = std::make_unique<QSerialPort>();
        QObject::connect(m_serial.get(), &QSerialPort::errorOccurred, [this](QSerialPort::SerialPortError e) {
            if (e == QSerialPort::ResourceError || e == QSerialPort::WriteError || e == QSerialPort::ReadError)
                m_failed = true;
        });
    }
    m_failed = false;
    m_serial->setPortName(deviceFor(m_port));
    const QStringList parts = m_settings.split(',');
    bool ok = false;
    const int baud = parts.value(0).toInt(&ok);
    m_serial->setBaudRate(ok ? baud : 9600);
    m_serial->setParity(QSerialPort::NoParity);
    m_serial->setDataBits(QSerialPort::Data8);
    m_serial->setStopBits(QSerialPort::OneStop);
    m_serial->setFlowControl(m_rtsCts ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl);
    if (!m_serial->open(QIODevice::ReadWrite)) {
        const QString why = m_serial->errorString();
        const auto err = m_serial->error();
        if (err == QSerialPort::DeviceNotFoundError || err == QSerialPort::PermissionError ||
            err == QSerialPort::OpenError)
            throw RuntimeError(rterr::DeviceUnavailable, "Device unavailable");
        throw RuntimeError(rterr::PortOpenFailed, why);
    }
    if (m_rtsCts || m_rts)
        m_serial->setRequestToSend(true);
    startLineEvents();
}

void SerialLink::close()
{
    if (m_lineEventTimer)
        m_lineEventTimer->stop();
    if (m_serial && m_serial->isOpen())
        m_serial->close();
}

void SerialLink::startLineEvents()
{
    const std::optional<SerialLineCounts> counts = ReadSerialLineCounts(int(m_serial->handle()));
    if (!counts)
        return;  // the driver keeps no counters for this port
    m_lineCounts = *counts;
    if (!m_lineEventTimer) {
        m_lineEventTimer = std::make_unique<QTimer>();
        m_lineEventTimer->setInterval(LineEventPollMs);
        QObject::connect(m_lineEventTimer.get(), &QTimer::timeout, [this] { pollLineEvents(); });
    }
    m_lineEventTimer->start();
}

void SerialLink::pollLineEvents()
{
    if (!isOpen()) {
        m_lineEventTimer->stop();
        return;
    }
    const std::optional<SerialLineCounts> counts = ReadSerialLineCounts(int(m_serial->handle()));
    if (!counts)
        return;
    const QList<SerialLineEvent> events = SerialLineEventsBetween(m_lineCounts, *counts);
    m_lineCounts = *counts;
    if (m_lineEvents)
        for (SerialLineEvent e : events)
            m_lineEvents(e);
}

int SerialLink::outBufferCount() { return isOpen() ? int(m_serial->bytesToWrite()) : 0; }

int SerialLink::inBufferCount()
{
    if (!isOpen())
        return 0;
    if (m_serial->bytesAvailable() == 0)
        m_serial->waitForReadyRead(0);
    return int(m_serial->bytesAvailable());
}

void SerialLink::output(const QByteArray& data)
{
    if (!isOpen())
        throw RuntimeError(8018, "Operation valid only when the port is open");
    if (m_serial->write(data) < 0)
        m_failed = true;
    m_serial->flush();
}

QByteArray SerialLink::input()
{
    if (!isOpen())
        return {};
    return m_serial->readAll();
}

LanLink::LanLink() = default;
LanLink::~LanLink() = default;

LanState LanLink::state()
{
    if (!m_socket)
        return LanState::Closed;
    // The state as the socket knows it: a connect in progress goes on as
    // events run (asking the socket to wait here would give it up at once).
    switch (m_socket->state()) {
    case QAbstractSocket::UnconnectedState: return m_error ? LanState::Error : LanState::Closed;
    case QAbstractSocket::HostLookupState: return LanState::ResolvingHost;
    case QAbstractSocket::ConnectingState: return LanState::Connecting;
    case QAbstractSocket::ConnectedState: m_wasConnected = true; return LanState::Connected;
    case QAbstractSocket::BoundState: return LanState::Open;
    case QAbstractSocket::ListeningState: return LanState::Listening;
    case QAbstractSocket::ClosingState: return LanState::Closing;
    }
    return LanState::Closed;
}

void LanLink::connectTo(const QString& host, quint16 port)
{
    if (!m_socket) {
        m_socket = std::make_unique<QTcpSocket>();
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // A wait for data that ran out is no fault of the link, and a
        // connection the source closed is closed, not failed.
        QObject::connect(m_socket.get(), &QAbstractSocket::errorOccurred, [this](QAbstractSocket::SocketError e) {
            if (e != QAbstractSocket::SocketTimeoutError && e != QAbstractSocket::RemoteHostClosedError)
                m_error = true;
        });
        // The option only reaches a socket that exists: set it again once
        // connected, or a query after a command waits for the source's
        // delayed acknowledgement of that command (some 40 ms).
        QObject::connect(m_socket.get(), &QAbstractSocket::connected,
                         [this] { m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
    }
    m_error = false;
    m_wasConnected = false;
    m_host = host;
    ++m_connections;
    m_owed = 0;
    m_restOwed = false;
    // A new connection is a link opened again.
    ResetLinkHealth();
    m_socket->connectToHost(host, port);
}

void LanLink::close()
{
    if (!m_socket)
        return;
    m_socket->abort();
    m_error = false;
    m_wasConnected = false;
    m_owed = 0;
    m_restOwed = false;
}

int LanLink::bytesReceived()
{
    if (!m_socket)
        return 0;
    // Only a connected socket is read: on one still connecting the wait
    // would give the connect up.
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->waitForReadyRead(0);
    return int(m_socket->bytesAvailable());
}

void LanLink::waitForData(int ms)
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState && m_socket->bytesAvailable() == 0)
        m_socket->waitForReadyRead(ms);
}

namespace {
// The end of the first line in data (past its LF and a NUL behind it), or
// -1 when no line is complete.
qsizetype lineEnd(const QByteArray& data, qsizetype from = 0)
{
    const qsizetype lf = data.indexOf('\n', from);
    if (lf < 0)
        return -1;
    return lf + 1 < data.size() && data[lf + 1] == '\0' ? lf + 2 : lf + 1;
}
}  // namespace

bool EndsWithLineEnd(const QByteArray& data)
{
    QByteArray tail = data;
    if (tail.endsWith('\0'))
        tail.chop(1);
    return tail.endsWith('\n');
}

void LanLink::settleReply(const QByteArray& taken)
{
    // A reply without its line end may be one cut short by the time-out
    // (its rest still coming) or one the source never ends: owed, but not
    // for certain.
    if (taken.isEmpty() || !EndsWithLineEnd(taken))
        ++m_owed;
    else
        m_owed = 0;
}

qint64 LanLink::minRoundTripUs() const
{
#ifdef __linux__
    if (!m_socket || m_socket->socketDescriptor() < 0)
        return 0;
    tcp_info info{};
    socklen_t size = sizeof info;
    if (getsockopt(int(m_socket->socketDescriptor()), IPPROTO_TCP, TCP_INFO, &info, &size) != 0)
        return 0;
    // The smallest sample only: the smoothed figure grows with acknowledgements
    // the peer delays, and is no bound on how soon a reply can come.
    if (size >= socklen_t(offsetof(tcp_info, tcpi_min_rtt) + sizeof info.tcpi_min_rtt) && info.tcpi_min_rtt != ~0u)
        return qint64(info.tcpi_min_rtt);
    return 0;
#else
    return 0;
#endif
}

bool LanLink::dropRestOwed(QByteArray& data)
{
    const qsizetype end = lineEnd(data);
    if (end < 0)
        return false;
    data.remove(0, end);
    m_restOwed = false;
    return true;
}

int LanLink::dropLateReplies(QByteArray& received)
{
    int dropped = 0;
    if (m_restOwed) {
        if (!dropRestOwed(received))
            return 0;
        ++dropped;
    }
    while (m_owed > 0) {
        const qsizetype end = lineEnd(received);
        if (end < 0)
            break;
        const bool another = lineEnd(received, end) >= 0;
        // A reply takes at least one round trip; allow a tenth for the
        // clock's grain.
        const qint64 since = m_sent.isValid() ? m_sent.nsecsElapsed() / 1000 : 0;
        const bool tooSoon = since * 10 < minRoundTripUs() * 9;
        if (!another && !tooSoon)
            break;
        received.remove(0, end);
        --m_owed;
        ++dropped;
    }
    return dropped;
}

int LanLink::dropLateRepliesBeforeBlock(QByteArray& received)
{
    int dropped = 0;
    while (m_owed > 0 || m_restOwed) {
        qsizetype i = 0;
        while (i < received.size() && (received[i] == ' ' || received[i] == '\r' || received[i] == '\n'))
            ++i;
        if (i >= received.size() || (received[i] == '#' && !m_restOwed))
            break;
        const qsizetype end = lineEnd(received, i);
        if (end < 0)
            break;
        received.remove(0, end);
        if (m_restOwed)
            m_restOwed = false;
        else
            --m_owed;
        ++dropped;
    }
    return dropped;
}

int LanLink::discardPending()
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState || bytesReceived() == 0)
        return 0;
    QByteArray data = getData();
    int dropped = 0;
    if (m_restOwed) {
        if (!dropRestOwed(data))
            return 0;  // the rest of the line is still on its way
        ++dropped;
    }
    // Whole lines here came before the next query went out: replies to
    // earlier ones, as many as are owed.
    qsizetype end;
    while (m_owed > 0 && (end = lineEnd(data)) >= 0) {
        data.remove(0, end);
        --m_owed;
        ++dropped;
    }
    // A line begun and not ended is the start of a late reply too.
    if (!data.isEmpty() && !EndsWithLineEnd(data) && m_owed > 0) {
        --m_owed;
        m_restOwed = true;
    }
    return dropped;
}

void LanLink::send(const QByteArray& data)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        throw RuntimeError(40006, "Wrong protocol or connection state for the requested transaction or request");
    // Timed from before the write: a reply cannot come sooner than that, and
    // a thread put aside after the write would otherwise see it come early.
    m_sent.start();
    m_socket->write(data);
    m_socket->flush();
}

QByteArray LanLink::getData() { return m_socket ? m_socket->readAll() : QByteArray(); }

namespace {
std::unique_ptr<LinkPorts>& portsPtr()
{
    static std::unique_ptr<LinkPorts> p;
    return p;
}
}

LinkPorts& ports()
{
    auto& p = portsPtr();
    if (!p)
        p = std::make_unique<LinkPorts>();
    return *p;
}

void ResetPorts()
{
    auto& p = portsPtr();
    if (p) {
        p->serialPort.close();
        p->lanSocket.close();
    }
    p.reset();
}

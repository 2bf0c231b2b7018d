#include "BlockReader.h"
#include "CommandServices.h"
#include "LinkHealth.h"
#include "Links.h"
#include "SourceState.h"
#include <platform/Clock.h>
#include <platform/Gpib.h>

HeaderState ParseBlockHeader(const QByteArray& buf, BlockHeader& header)
{
    int i = 0;
    while (i < buf.size() && (buf[i] == ' ' || buf[i] == '\r' || buf[i] == '\n'))
        ++i;
    if (i >= buf.size())
        return HeaderState::Incomplete;
    if (buf[i] != '#')
        return HeaderState::Malformed;
    if (i + 1 >= buf.size())
        return HeaderState::Incomplete;
    const char d = buf[i + 1];
    if (d < '1' || d > '9')
        return HeaderState::Malformed;
    const int n = d - '0';
    if (i + 2 + n > buf.size())
        return HeaderState::Incomplete;
    qint64 count = 0;
    for (int k = 0; k < n; ++k) {
        const char c = buf[i + 2 + k];
        if (c < '0' || c > '9')
            return HeaderState::Malformed;
        count = count * 10 + (c - '0');
    }
    header.headerLength = i + 2 + n;
    header.count = count;
    return HeaderState::Ok;
}

namespace {
enum class Pull { More, Ended, Failed };

// Takes whatever bytes the link has ready now. Ended: a GPIB read that met
// the end of the device's message; Failed: the link can give no more (a
// GPIB read that ended in error or time-out, a LAN link that is not open).
Pull pullBytes(QByteArray& into, qint64 wanted)
{
    LinkPorts& p = ports();
    switch (gInterfaceType) {
    case LinkKind::Rs232:
        if (p.serialPort.inBufferCount() > 0)
            into += p.serialPort.input();
        return Pull::More;
    case LinkKind::Gpib: {
        QByteArray buffer(int(qBound(qint64(64), wanted, qint64(1) << 20)), '\0');
        gpib::Receive(gGpibBoard, gpib::Addr4882_t(gGpibAddress), buffer, gpib::STOPend);
        if (gpib::ibsta & gpib::ERR)
            return Pull::Failed;
        into += buffer.left(int(qBound(0L, gpib::ibcntl, long(buffer.size()))));
        return (gpib::ibsta & gpib::END) ? Pull::Ended : Pull::More;
    }
    case LinkKind::Lan:
        if (p.lanSocket.state() != LanState::Connected)
            return Pull::Failed;
        p.lanSocket.waitForData(1);
        if (p.lanSocket.bytesReceived() > 0)
            into += p.lanSocket.getData();
        // A text reply that came late for an earlier query is not the block.
        NoteLateReplies(p.lanSocket.dropLateRepliesBeforeBlock(into));
        return Pull::More;
    default:
        return Pull::Failed;
    }
}

// Reads the rest of a GPIB message after its block (a few bytes of line end).
void finishGpibMessage()
{
    for (int n = 0; n < 16; ++n) {
        QByteArray rest(64, '\0');
        gpib::Receive(gGpibBoard, gpib::Addr4882_t(gGpibAddress), rest, gpib::STOPend);
        if ((gpib::ibsta & gpib::ERR) || (gpib::ibsta & gpib::END))
            return;
    }
}
}

BlockResult ReadDefiniteBlock(int timeoutMs, const std::function<bool()>& stop)
{
    BlockResult r;
    Clock& c = programClock();
    const quint64 start = c.tickUs();
    const quint64 span = quint64(qMax(timeoutMs, 0)) * 1000;
    QByteArray buf;
    BlockHeader header;
    HeaderState state = HeaderState::Incomplete;
    Pull last = Pull::More;
    bool stopped = false;
    for (;;) {
        const qint64 wanted = state == HeaderState::Ok ? header.headerLength + header.count - buf.size() : 64;
        last = pullBytes(buf, wanted);
        if (state != HeaderState::Ok)
            state = ParseBlockHeader(buf, header);
        if (state == HeaderState::Malformed) {
            r.error = QStringLiteral("The reply is not a data block.");
            return r;
        }
        if (state == HeaderState::Ok && buf.size() >= header.headerLength + header.count)
            break;
        const quint64 passed = c.tickUs() - start;
        if (last != Pull::More || passed > span)
            break;
        if (stop && stop()) {
            stopped = true;
            break;
        }
        // The serial port's bytes come as events: wait for them without a
        // busy loop. GPIB and LAN reads above already wait on the link.
        if (gInterfaceType == LinkKind::Rs232)
            c.processEventsFor(qint64((span - passed) / 1000) + 1);
        else
            c.processEvents();
    }
    // Cut short by the operator or the program's close, the block (or its
    // rest) is still on its way: the next query must not take it as its reply.
    const bool whole = state == HeaderState::Ok && buf.size() >= header.headerLength + header.count;
    if (stopped && !whole)
        NoteLinkOutOfStep();
    if (state != HeaderState::Ok) {
        r.error = QStringLiteral("No data block arrived in time.");
        r.nothingArrived = buf.trimmed().isEmpty();
        return r;
    }
    r.headerRead = true;
    r.header = header;
    const qint64 arrived = qMin<qint64>(buf.size() - header.headerLength, header.count);
    r.data = buf.mid(header.headerLength, int(arrived));
    r.complete = arrived == header.count;
    if (!r.complete)
        r.error = QString("The data block was cut short: %1 of %2 bytes arrived.").arg(arrived).arg(header.count);
    else if (gInterfaceType == LinkKind::Gpib && last == Pull::More)
        finishGpibMessage();
    return r;
}

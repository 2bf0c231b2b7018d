#include "BlockReader.h"
#include "CommandServices.h"
#include "Exchange.h"
#include "LinkHealth.h"
#include "Links.h"
#include "SourceState.h"
#include <platform/Clock.h>
#include <optional>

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

BlockResult ReadDefiniteBlock(int timeoutMs, const std::function<bool()>& stop)
{
    BlockResult r;
    Clock& c = programClock();
    const quint64 start = c.tickUs();
    const quint64 span = quint64(qMax(timeoutMs, 0)) * 1000;
    QByteArray buf;
    BlockHeader header;
    HeaderState state = HeaderState::Incomplete;
    using exchange::Pull;
    Pull last = Pull::More;
    bool stopped = false;
    // Nothing else reads the link meanwhile; a query asked in the wait
    // answers empty.
    std::optional<exchange::WaitMark> waiting(std::in_place);
    for (;;) {
        const qint64 wanted = state == HeaderState::Ok ? header.headerLength + header.count - buf.size() : 64;
        last = exchange::PullBytes(buf, wanted);
        if (state != HeaderState::Ok)
            state = ParseBlockHeader(buf, header);
        if (state == HeaderState::Malformed)
            break;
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
    // A block that did not come whole (it timed out, was cut short by the
    // operator or the program's close, or its GPIB message ended early) may
    // still be on its way, or its rest: the next reader must not take it as
    // its reply. The link is put back in step now; after the operator's
    // stop, before the next query (the stop's own commands go first).
    const bool whole = state == HeaderState::Ok && buf.size() >= header.headerLength + header.count;
    waiting.reset();
    if (!whole && last != Pull::Ended) {
        exchange::NoteOutOfStep();
        if (!stopped)
            exchange::Settle();
    }
    if (state == HeaderState::Malformed) {
        r.error = QStringLiteral("The reply is not a data block.");
        return r;
    }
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
    else if (last == Pull::More)
        exchange::FinishMessage();
    return r;
}

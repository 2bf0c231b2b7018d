/*
 * Takes a serial driver's running totals through a replaceable reader function and turns two such
 * readings into events, field by field. No reading is kept here, so the caller holds the earlier
 * one and passes both in.
 */
#include "SerialLineEvents.h"
#if defined(Q_OS_LINUX) || defined(__linux__)
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace {

std::optional<SerialLineCounts> driverCounts(int fd)
{
#if defined(Q_OS_LINUX) || defined(__linux__)
    serial_icounter_struct c{};
    // A failed request gives no reading rather than zeros, which would pass for real counts in a
    // comparison.
    if (fd < 0 || ::ioctl(fd, TIOCGICOUNT, &c) != 0)
        return std::nullopt;
    SerialLineCounts n;
    n.breaks = c.brk;
    n.framing = c.frame;
    n.overrun = c.overrun;
    n.bufferOverrun = c.buf_overrun;
    n.parity = c.parity;
    n.ring = c.rng;
    return n;
#else
    (void)fd;
    return std::nullopt;
#endif
}

std::function<std::optional<SerialLineCounts>(int)>& reader()
{
    static std::function<std::optional<SerialLineCounts>(int)> r = driverCounts;
    return r;
}

}  // namespace

std::optional<SerialLineCounts> ReadSerialLineCounts(int fd) { return reader()(fd); }

void SetSerialLineCountReader(std::function<std::optional<SerialLineCounts>(int fd)> r)
{
    // Calling an empty std::function throws, so the driver's reader takes its place.
    reader() = r ? std::move(r) : std::function<std::optional<SerialLineCounts>(int)>(driverCounts);
}

QList<SerialLineEvent> SerialLineEventsBetween(const SerialLineCounts& before, const SerialLineCounts& after)
{
    QList<SerialLineEvent> events;
    const auto grew = [&](int SerialLineCounts::*field, SerialLineEvent e) {
        // Any difference counts, a lower value included, and its size is lost: breaks going from 2
        // to 5 give one Break, not three.
        if (after.*field != before.*field)
            events.push_back(e);
    };
    grew(&SerialLineCounts::breaks, SerialLineEvent::Break);
    grew(&SerialLineCounts::framing, SerialLineEvent::FramingError);
    grew(&SerialLineCounts::overrun, SerialLineEvent::OverrunError);
    grew(&SerialLineCounts::bufferOverrun, SerialLineEvent::ReceiveBufferOverflow);
    grew(&SerialLineCounts::parity, SerialLineEvent::ParityError);
    grew(&SerialLineCounts::ring, SerialLineEvent::RingChange);
    return events;
}

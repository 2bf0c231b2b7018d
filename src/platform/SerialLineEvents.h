#pragma once
#include <QList>
#include <functional>
#include <optional>

// The line events a serial port's driver counts for the open port: breaks,
// framing, overrun and parity errors, receive-buffer overflows and edges of
// the ring indicator. The port itself reports none of them, so they are read
// from the driver's counters and compared with the reading before.
struct SerialLineCounts {
    int breaks = 0;
    int framing = 0;
    int overrun = 0;
    int bufferOverrun = 0;
    int parity = 0;
    int ring = 0;
    bool operator==(const SerialLineCounts&) const = default;
};

enum class SerialLineEvent { Break, FramingError, OverrunError, ReceiveBufferOverflow, ParityError, RingChange };

// The counters of the open port behind the file descriptor; nothing where the
// driver keeps none (a pseudo terminal, a USB adapter without them).
std::optional<SerialLineCounts> ReadSerialLineCounts(int fd);
// Replaces the driver's counters (tests); an empty reader puts them back.
void SetSerialLineCountReader(std::function<std::optional<SerialLineCounts>(int fd)> reader);
// One event for each counter that grew between two readings, in the order
// of SerialLineEvent.
QList<SerialLineEvent> SerialLineEventsBetween(const SerialLineCounts& before, const SerialLineCounts& after);

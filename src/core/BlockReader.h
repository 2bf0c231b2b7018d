#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

// IEEE-488.2 definite-length array replies: "#", one digit n, n digits of
// byte count, then the bytes. Every waveform capture reads its blocks here.

struct BlockHeader {
    int headerLength = 0;  // "#", the digit and the count digits
    qint64 count = 0;      // data bytes that follow
};

enum class HeaderState { Incomplete, Ok, Malformed };

// Reads the header at the start of buf (leading blanks and line ends are
// skipped and counted in headerLength).
HeaderState ParseBlockHeader(const QByteArray& buf, BlockHeader& header);

struct BlockResult {
    bool complete = false;  // every byte the header announced arrived
    QByteArray data;        // the data bytes that arrived, never more than announced
    QString error;          // empty when complete
    bool nothingArrived = false;  // no byte of a reply came (blanks and line ends aside)
    bool headerRead = false;
    BlockHeader header;     // as read, when headerRead
};

// Reads one block from the link in use, through the exchange (Exchange.h),
// until the header's byte count has arrived or timeoutMs has passed on the
// program clock. Window events run while it waits; a query asked meanwhile
// answers empty. A GPIB message that ends before the count is complete is
// cut short at once; after a whole block the rest of its GPIB message (the
// line end) is read as well, so it is never taken as the next reply. A
// block that timed out or was cut short leaves the link out of step: it is
// put back in step before the read returns, or, cut short by `stop`, before
// the next query. `stop`, when given, is asked on every turn; true ends the
// read as cut short.
BlockResult ReadDefiniteBlock(int timeoutMs, const std::function<bool()>& stop = {});

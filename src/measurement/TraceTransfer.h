#pragma once
#include "TraceAcquisition.h"
#include <core/BlockReader.h>
#include <QString>

// The pieces of a waveform record's transfer that every capture shares (the
// trace window's and the EUT measurements'): the fetch of one definite-length
// block on the link in use, its trace in the bus monitor, the serial drain
// and the closing "*cls" exchange. Internal to the measurement captures.
namespace tracexfer {

// The status-bar text and the hourglass, when the window asked for them.
inline void say(const TraceHooks& h, const QString& text)
{
    if (h.status)
        h.status(text);
}
inline void busy(const TraceHooks& h, bool on)
{
    if (h.busy)
        h.busy(on);
}

// How one fetch differs between the captures.
struct FetchOptions {
    int lanTimeoutMs = 6000;    // the LAN reply time-out of the fetch
    bool lanSettleWait = true;  // Wait 0.5 s after sending the query on LAN
    bool headerStatus = true;   // "Processing phase X Datapoints..." once the header is in
};

// Puts the board's and the LAN reply time-outs back once the fetch is over,
// however it ends, so the queries after it wait as long as any other.
struct TimeoutRestore {
    LinkKind link;
    bool done = false;
    void restore();
    ~TimeoutRestore() { restore(); }
};

// The text of a serial read the operator stopped.
QString StoppedByOperator();

// The first characters of the reply in the bus monitor (32 of a text
// record, the 7 of a binary header).
void traceReply(const TraceSetup& s, const BlockResult& r);

// Sends the fetch query and reads the block on the link in use (s.link,
// s.bufferSize blocks in s.form), the link put in step first and what is
// still waiting from an earlier exchange thrown away, so that it is never
// read as the start of the record; on RS-232 what is left on the line after
// the block is read and dropped (see Exchange.h). A failure to send or to
// receive gives a result that is not complete.
BlockResult fetchBlock(const TraceSetup& s, const QString& query, const TraceHooks& h, int phase,
                       const FetchOptions& options);

// The n = s.samples() samples of a fetched block into out; the reason when
// the block cannot be used (nothing arrived, cut short, undecodable).
// exactSize: a block announcing another byte count than asked for is not
// the record either.
TraceDecodeResult decodeFetched(const TraceSetup& s, const BlockResult& b, bool exactSize, float* out);

// The end of an exchange: hourglass off, Wait 0.1 s, "*cls" twice and the
// source's error queue read; shown in a box when showErrors.
void finishExchange(const TraceHooks& h, bool showErrors);

}  // namespace tracexfer

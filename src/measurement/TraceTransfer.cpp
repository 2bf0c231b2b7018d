/*
 * Moves one waveform record from the source into an array of floats. fetchBlock sends the query
 * over GPIB, LAN or RS-232 and returns the raw block; decodeFetched then turns that block into
 * samples or into a reason for refusing it. Failures travel as error text in the results. The
 * link's time-outs are changed only for the length of a fetch.
 */
#include "TraceTransfer.h"
#include <core/BusTrace.h>
#include <core/CommandServices.h>
#include <core/Exchange.h>
#include <core/LinkHealth.h>
#include <core/Lan.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/Gpib.h>

namespace tracexfer {

// Acts once: fetchBlock calls it as soon as the block is in, the destructor covers the early
// returns, and done makes the second call do nothing. RS-232 has no time-out to put back here.
void TimeoutRestore::restore()
{
    if (done)
        return;
    done = true;
    if (link == LinkKind::Gpib)
        gpib::ibtmo(gGpibBoard, gpib::T1s);
    else if (link == LinkKind::Lan)
        SetLanTimeout(1000);
}

QString StoppedByOperator() { return QStringLiteral("The transfer was stopped by the operator."); }

// The header is rebuilt from the parsed count and put before the data: a count of 16384 gives
// "#516384", exactly the 7 characters kept for a form other than Hex. Without a header an empty
// line is traced.
void traceReply(const TraceSetup& s, const BlockResult& r)
{
    if (!s.monitorCommands)
        return;
    QByteArray shown;
    if (r.headerRead) {
        const QByteArray count = QByteArray::number(r.header.count);
        shown = "#" + QByteArray::number(count.size()) + count + r.data;
    }
    TraceLine(QString::fromLatin1(shown.left(s.form == ArrayForm::Hex ? 32 : 7)));
}

BlockResult fetchBlock(const TraceSetup& s, const QString& query, const TraceHooks& h, int phase,
                       const FetchOptions& options)
{
    const TraceTimeouts& t = TraceTransferTimeouts();
    const int length = TraceReplyLength(s.bufferSize, s.form);
    TimeoutRestore restore{s.link};
    BlockResult r;
    // Abort and the window's close end a block read at once, and so does a
    // link that went down (reported once already).
    // Aborted by the operator before the fetch: it is neither sent nor read.
    if (AbortRefusesTraffic()) {
        r.error = StoppedByOperator();
        return r;
    }
    // A reply an earlier exchange left on its way is not the record.
    exchange::PutInStep();
    bool stopped = false;
    // Remembers its latest answer, so that after a LAN or serial read an incomplete block can be
    // reported as stopped by the operator. A block that completed is kept even when a stop was
    // requested. The GPIB read takes no such callback.
    const auto stop = [&h, &stopped] {
        stopped = (h.abortRequested && h.abortRequested()) || RunMustStop();
        return stopped;
    };
    switch (s.link) {
    case LinkKind::Gpib:
        gpib::ibtmo(gGpibBoard, gpib::T3s);
        SendCommand(0, query);
        if (gpib::ibsta & gpib::ERR) {
            busy(h, false);
            say(h, QStringLiteral("ERROR: Error sending IEEE command"));
            r.error = QStringLiteral("The fetch query could not be sent.");
            return r;
        }
        r = ReadDefiniteBlock(t.gpibMs);
        restore.restore();
        break;
    case LinkKind::Lan:
        SetLanTimeout(options.lanTimeoutMs);
        exchange::DropPendingInput();
        SendCommand(0, query);
        if (options.lanSettleWait)
            Wait(0.5);
        r = ReadDefiniteBlock(options.lanTimeoutMs, stop);
        if (stopped && !r.complete)
            r.error = StoppedByOperator();
        restore.restore();
        break;
    default: {
        exchange::DropPendingInput();
        SendCommand(0, query);
        if (h.clearAbort)
            h.clearAbort();
        r = ReadDefiniteBlock(SerialReplyTimeoutMs(length, s.serialBaud), stop);
        if (stopped && !r.complete)
            r.error = StoppedByOperator();
        programClock().processEvents();
        break;
    }
    }
    if (options.headerStatus && s.link != LinkKind::Rs232 && r.headerRead)
        say(h, "Processing phase " + QString(PhaseLetter(phase)) + " Datapoints...");
    traceReply(s, r);
    if (s.link == LinkKind::Rs232)
        exchange::DropTrailingInput(TraceTransferTimeouts().drainMs);
    return r;
}

// Decoding into out starts only once the checks pass. A read that ended early is still decoded
// when enough bytes came: 4096 samples of 2 bytes need 8192, so 8192 bytes with an error are used,
// while 8191 return that error.
TraceDecodeResult decodeFetched(const TraceSetup& s, const BlockResult& b, bool exactSize, float* out)
{
    const int n = s.samples();
    const qint64 bytes = qint64(n) * SampleWidth(s.form);
    TraceDecodeResult d;
    if (!b.headerRead)
        d.error = b.error.isEmpty() ? QStringLiteral("No record arrived.") : b.error;
    else if (exactSize && b.header.count != bytes)
        d.error = QStringLiteral("The record holds %1 bytes where %2 were asked for.").arg(b.header.count).arg(bytes);
    else if (!b.complete && !b.error.isEmpty() && b.data.size() < bytes)
        d.error = b.error;
    else
        d = DecodeTraceSamples(b.data, b.header.count, s.form, n, out);
    return d;
}

void finishExchange(const TraceHooks& h, bool showErrors)
{
    busy(h, false);
    Wait(0.1);
    SendCommand(0, QStringLiteral("*cls"));
    SendCommand(0, QStringLiteral("*cls"));
    // Read even when showErrors is false; the flag decides only about the box.
    const QString errors = ReadErrorQueue();
    if (showErrors && !errors.isEmpty())
        dialogs().message(errors, gAppTitle, MsgIcon::None);
}

}  // namespace tracexfer

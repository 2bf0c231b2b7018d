/*
 * Converts waveform samples between floats and the source's data blocks, and builds the queries
 * that ask for them. A whole reply has its header parsed first; the bytes behind it are then
 * checked for length and decoded one sample at a time. Encoding runs the same path backwards, so
 * both directions share one sample width and byte order. Nothing is kept between calls.
 */
#include "TraceDecode.h"
#include <core/BlockReader.h>
#include <core/Numbers.h>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Copies the bytes with memcpy because reading an integer through a float pointer breaks the
// language's aliasing rules.
float fromBits(quint32 bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

quint32 toBits(float v)
{
    quint32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}
}  // namespace

std::optional<float> SampleFromWire(const char* p, ArrayForm form)
{
    if (form == ArrayForm::Binary)
        return fromBits(qFromBigEndian<quint32>(p));
    // Digits come in most significant first, each shifting the earlier ones up four bits:
    // "3F800000" becomes 0x3F800000, which is 1.0.
    quint32 bits = 0;
    for (int k = 0; k < 8; ++k) {
        const int d = HexDigitValue(p[k]);
        if (d < 0)
            return std::nullopt;
        bits = (bits << 4) | quint32(d);
    }
    return fromBits(bits);
}

QByteArray SampleToWire(float value, ArrayForm form)
{
    const quint32 bits = toBits(value);
    // The zero padding keeps the width at eight; without it 0.0 would go out as a single "0" and
    // shift every later sample.
    if (form == ArrayForm::Hex)
        return QByteArray::number(bits, 16).toUpper().rightJustified(8, '0');
    QByteArray out(4, '\0');
    qToBigEndian(bits, out.data());
    return out;
}

QByteArray EncodeTraceBlock(const float* samples, int count, ArrayForm form)
{
    QByteArray data;
    data.reserve(count * SampleWidth(form));
    for (int k = 0; k < count; ++k)
        data += SampleToWire(samples[k], form);
    // The header counts bytes, not samples: 256 binary samples give 1024 bytes and the header
    // "#41024".
    const QByteArray n = QByteArray::number(data.size());
    return "#" + QByteArray::number(n.size()) + n + data;
}

TraceDecodeResult DecodeTraceSamples(const QByteArray& data, qint64 announced, ArrayForm form, int wanted,
                                     float* out)
{
    TraceDecodeResult r;
    const int width = SampleWidth(form);
    // Taking the smaller count keeps a line end after the block out of the samples, and keeps the
    // reads inside the bytes that arrived.
    const qint64 usable = qMin<qint64>(announced, data.size());
    const qint64 needed = qint64(wanted) * width;
    if (wanted <= 0) {
        r.error = QStringLiteral("No samples were asked for.");
        return r;
    }
    if (usable < needed) {
        // Tells a record that is too small from one cut off on the way: 1024 text samples need
        // 8192 bytes, so 8192 announced with 5000 received reports 625 of 1024.
        if (announced < needed)
            r.error = QStringLiteral("The record holds %1 of the %2 samples asked for.")
                          .arg(qMax<qint64>(announced, 0) / width)
                          .arg(wanted);
        else
            r.error = QStringLiteral("The record was cut short: %1 of %2 samples arrived.")
                          .arg(usable / width)
                          .arg(wanted);
        return r;
    }
    // Decoding goes into a buffer of its own, so a bad sample halfway leaves the caller's array as
    // it was.
    std::vector<float> samples(static_cast<size_t>(wanted));
    for (int k = 0; k < wanted; ++k) {
        const std::optional<float> v = SampleFromWire(data.constData() + qsizetype(k) * width, form);
        if (!v) {
            r.error = QStringLiteral("Sample %1 of the record is no hexadecimal number.").arg(k);
            return r;
        }
        if (!std::isfinite(*v)) {
            r.error = QStringLiteral("Sample %1 of the record is not a number.").arg(k);
            return r;
        }
        samples[size_t(k)] = *v;
    }
    std::copy(samples.begin(), samples.end(), out);
    r.ok = true;
    return r;
}

TraceDecodeResult DecodeTraceReply(const QByteArray& reply, ArrayForm form, int wanted, float* out)
{
    BlockHeader h;
    switch (ParseBlockHeader(reply, h)) {
    case HeaderState::Ok:
        break;
    case HeaderState::Incomplete:
        return {false, reply.trimmed().isEmpty() ? QStringLiteral("No record arrived.")
                                                 : QStringLiteral("The record's header was cut short.")};
    case HeaderState::Malformed:
        return {false, QStringLiteral("The reply is not a data block.")};
    }
    return DecodeTraceSamples(reply.mid(h.headerLength), h.count, form, wanted, out);
}

QString ArrayFetchQuery(const QString& verb, bool current, int offset, int blocks)
{
    QString q = verb + (current ? QStringLiteral(":arr:curr?") : QStringLiteral(":arr:volt?"));
    if (!(blocks == trace::RecordBlocks && offset == 0))
        q += QStringLiteral(" %1,%2").arg(offset).arg(blocks);
    return q;
}

QString TraceFetchQuery(bool current, int offset, int blocks)
{
    return ArrayFetchQuery(QStringLiteral("fetch"), current, offset, blocks);
}

int TraceReplyLength(int blocks, ArrayForm form)
{
    // Either form at its largest fetch, 16 binary or 8 text blocks, has 16384 bytes of data,
    // giving 2 + 5 + 16384 = 16391.
    const int data = blocks * trace::BlockSamples * SampleWidth(form);
    return 2 + int(QByteArray::number(data).size()) + data;
}

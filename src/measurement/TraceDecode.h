#pragma once
#include <QByteArray>
#include <QString>
#include <cmath>
#include <limits>
#include <optional>

// Waveform records of the source travel as definite-length blocks ("#", a
// digit d, d digits of byte count, then the samples). Each sample is an
// IEEE-754 single, most significant byte first: four raw bytes, or eight
// hexadecimal digits while measurement arrays are sent as text.

enum class ArrayForm { Binary, Hex };

namespace trace {
constexpr int BlockSamples = 256;   // one block of the record
constexpr int RecordBlocks = 16;    // 4096 samples per phase
constexpr int RecordSamples = BlockSamples * RecordBlocks;
// The most blocks one fetch may ask for in each form (a text record of 16
// blocks would be 32 KiB of characters, more than the source sends).
constexpr int MaxBlocks(ArrayForm form) { return form == ArrayForm::Hex ? 8 : 16; }
// A sample that did not come. Every acquisition starts from these, so a
// record that did not arrive stays missing in the file, the graph and the
// report, never the samples of the one before; no decoded sample is one
// (a block holding a NaN is refused).
constexpr float MissingSample = std::numeric_limits<float>::quiet_NaN();
inline bool IsMissing(float sample) { return std::isnan(sample); }
}

// Characters one sample takes on the wire.
constexpr int SampleWidth(ArrayForm form) { return form == ArrayForm::Hex ? 8 : 4; }

// One sample from its characters (at least SampleWidth bytes at p); nothing
// when a hexadecimal text holds a character that is no hexadecimal digit.
std::optional<float> SampleFromWire(const char* p, ArrayForm form);

// The characters of one sample (the inverse of SampleFromWire; hexadecimal
// in upper case).
QByteArray SampleToWire(float value, ArrayForm form);

// The reply the source gives for samples: header and data (no line end).
QByteArray EncodeTraceBlock(const float* samples, int count, ArrayForm form);

struct TraceDecodeResult {
    bool ok = false;
    QString error;  // why the block cannot be shown, when not ok
};

// Decodes `wanted` samples from the data bytes of a block whose header
// announced `announced` bytes, of which `data` holds the ones that arrived.
// Only what both the announced count and the received bytes cover is read:
// a block too short for `wanted` samples, a text sample that is no
// hexadecimal number, or a sample that is no finite number (NaN, infinity)
// fails the whole block and leaves `out` untouched.
TraceDecodeResult DecodeTraceSamples(const QByteArray& data, qint64 announced, ArrayForm form, int wanted,
                                     float* out);

// The same from a whole reply as it came from the link (header first, a
// line end after the block allowed).
TraceDecodeResult DecodeTraceReply(const QByteArray& reply, ArrayForm form, int wanted, float* out);

// The fetch query for `blocks` blocks from block `offset`: "fetch:arr:volt?"
// or "fetch:arr:curr?", with " <offset>,<blocks>" unless the whole record
// (offset 0, 16 blocks) is asked for.
QString TraceFetchQuery(bool current, int offset, int blocks);
// The same with the query's first word given ("fetch" or "fetc").
QString ArrayFetchQuery(const QString& verb, bool current, int offset, int blocks);

// Characters of the whole reply to a fetch of `blocks` blocks: header
// ("#4" and four digits below 10000 characters of data, "#5" and five from
// there) and data, without the line end.
int TraceReplyLength(int blocks, ArrayForm form);

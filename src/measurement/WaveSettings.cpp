/*
 * Converts the stored waveform settings into dialog entries and back, and keeps the capture window
 * inside its buffer. Opening a dialog reads the record through one of the FromSettings functions,
 * and closing it writes back through the matching Store function, so both halves of a pair must
 * cover the same fields. A colour or grid index outside its list becomes -1 on the way out, and on
 * the way back -1 leaves the stored value alone.
 */
#include "WaveSettings.h"
#include <core/Numbers.h>
#include <core/SystemDialogs.h>
#include <platform/NumberText.h>
#include <algorithm>

int WaveBufferBlocks(bool asciiArrays) { return asciiArrays ? 8 : 16; }

// The size wins here: with 8 blocks, offset 5 and a new size of 6 the window would end at 11, so
// the offset drops to 2. Clamping the size first keeps that new offset from falling below 0.
WaveBufferWindow WithBufferSize(WaveBufferWindow w, int size)
{
    size = std::clamp(size, 1, w.blocks);
    if (w.offset + size > w.blocks)
        w.offset = w.blocks - size;
    w.size = size;
    return w;
}

// The offset wins here: with 16 blocks and size 16, an offset of 4 cuts the size to 12. The cap at
// blocks - 1 leaves room for a size of at least 1.
WaveBufferWindow WithBufferOffset(WaveBufferWindow w, int offset)
{
    offset = std::clamp(offset, 0, w.blocks - 1);
    if (w.size + offset > w.blocks)
        w.size = w.blocks - offset;
    w.offset = offset;
    return w;
}

void ClampWaveBufferWindow(WaveSettingsRec& rec, bool asciiArrays)
{
    const int blocks = WaveBufferBlocks(asciiArrays);
    rec.BufferSize = std::clamp(rec.BufferSize, 1, blocks);
    rec.BufferOffset = std::clamp(rec.BufferOffset, 0, blocks - 1);
    // Only a hand-edited store can hold a window that runs past the
    // source's whole record; it would ask for blocks the source does not
    // have, so it slides back as the size slider would. A window that lies
    // in the record but past the text-transfer buffer is kept: the source
    // serves it, and the sliders bring it in when the operator moves one.
    const int recordBlocks = WaveBufferBlocks(false);
    // With text arrays the window ends at 8 + 7 = 15 at most, so this applies to the 16-block case
    // only: size 10 at offset 9 would end at 19, and the offset becomes 6.
    if (rec.BufferOffset + rec.BufferSize > recordBlocks)
        rec.BufferOffset = recordBlocks - rec.BufferSize;
}

namespace {
QChar decimal() { return numtext::workstationDecimalChar(); }

int listIndex(int stored, int count) { return stored >= 0 && stored < count ? stored : -1; }
}

const QStringList& WaveColourNames() { return GraphColourNames(); }
const QStringList& WaveGridNames() { return GraphGridNames(); }

WaveSetupForm WaveSetupFromSettings(const WaveSettingsRec& rec)
{
    WaveSetupForm f;
    for (size_t k = 0; k < 3; ++k) {
        f.color[k] = listIndex(rec.Color[k], 16);
        f.fixedScale[k] = rec.YScale[k] != 0;
        f.maximum[k] = numtext::formatMask(rec.YMaximum[k], QStringLiteral("##0.00"), decimal());
    }
    f.grid = listIndex(rec.Grid, 4);
    f.blackAndWhite = HasPrintBit(rec.PrintMode, WavePrintBit::BlackAndWhite);
    f.border = HasPrintBit(rec.PrintMode, WavePrintBit::Border);
    f.whiteBackground = HasPrintBit(rec.PrintMode, WavePrintBit::WhiteBackground);
    f.bufferSize = rec.BufferSize;
    f.bufferOffset = rec.BufferOffset;
    return f;
}

QString LimitWaveScaleText(const QString& typed, float high)
{
    const float v = std::clamp(ParseSingle(typed), WaveScaleLow, high);
    return numtext::formatMask(v, QStringLiteral("###0.00"), decimal());
}

// high must not lie below WaveScaleLow, because std::clamp is undefined for reversed bounds.
float WaveScaleFromText(const QString& text, float high) { return std::clamp(ParseSingle(text), WaveScaleLow, high); }

void StoreWaveSetup(const WaveSetupForm& f, WaveSettingsRec& rec)
{
    for (size_t k = 0; k < 3; ++k) {
        if (f.color[k] >= 0)
            rec.Color[k] = f.color[k];
        rec.YScale[k] = f.fixedScale[k] ? WaveScaleFixed : WaveScaleAuto;
        rec.YMaximum[k] = WaveScaleFromText(f.maximum[k], k == 2 ? WavePowerScaleHigh : WaveScaleHigh);
    }
    if (f.grid >= 0)
        rec.Grid = f.grid;
    // The value is rebuilt from the three choices, so any other bit of the stored one is dropped.
    // Border with white background gives 2 + 4 = 6.
    rec.PrintMode = (f.blackAndWhite ? int(WavePrintBit::BlackAndWhite) : 0) +
                    (f.border ? int(WavePrintBit::Border) : 0) +
                    (f.whiteBackground ? int(WavePrintBit::WhiteBackground) : 0);
    rec.BufferSize = f.bufferSize;
    rec.BufferOffset = f.bufferOffset;
}

GraphScaleForm GraphScaleFromSettings(const WaveSettingsRec& rec)
{
    GraphScaleForm f;
    for (size_t k = 0; k < 2; ++k) {
        f.color[k] = listIndex(rec.Color[k], 16);
        f.fixedScale[k] = rec.YScale[k] != 0;
        f.maximum[k] = numtext::formatMask(rec.YMaximum[k], QStringLiteral("##0.00"), decimal());
    }
    return f;
}

void StoreGraphScale(const GraphScaleForm& f, WaveSettingsRec& rec)
{
    for (size_t k = 0; k < 2; ++k) {
        if (f.color[k] >= 0)
            rec.Color[k] = f.color[k];
        rec.YScale[k] = f.fixedScale[k] ? WaveScaleFixed : WaveScaleAuto;
        rec.YMaximum[k] = WaveScaleFromText(f.maximum[k], WaveScaleHigh);
    }
}

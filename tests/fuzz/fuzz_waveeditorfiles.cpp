// The waveform editor's files: points (.abw, .csv) and harmonic tables (.hwv).
#include "FuzzFile.h"
#include <waveforms/HarmonicTable.h>
#include <waveforms/WaveformFile.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    static wavefile::Buffer buffer{};
    wavefile::Parse(bytes, buffer);
    for (const QChar dec : {QChar('.'), QChar(',')}) {
        harmonics::Table t;
        if (harmonics::Parse(bytes, t, dec).ok)
            harmonics::Format(t);
    }
    return 0;
}

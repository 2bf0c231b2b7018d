// Saved waveform captures of the trace window.
#include "FuzzFile.h"
#include <measurement/TraceDataFile.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString error;
    ReadWaveformFile(FuzzFile(data, size, ".wfm"), &error);
    return 0;
}

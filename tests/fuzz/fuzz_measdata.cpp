// The test-table windows' EUT measurement data files.
#include "FuzzFile.h"
#include <compliance/tables/MeasData.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    for (bool voltages : {false, true}) {
        tables::MeasDataLayout layout;
        layout.voltageSpectrum = voltages;
        tables::ParseMeasData(bytes, layout, tables::MeasBlocks::All);
    }
    return 0;
}

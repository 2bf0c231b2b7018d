// The test-table windows' EUT measurement data files, in the layout of
// every profile and in the firmware window's (no voltage THD).
#include "FuzzFile.h"
#include <compliance/tables/MeasData.h>
#include <compliance/tables/TableWindows.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    static const QList<tables::MeasDataLayout> layouts = [] {
        QList<tables::MeasDataLayout> out;
        for (const tables::ProfileBinding& b : TableProfiles())
            out << tables::MeasDataLayoutOf(*b.data);
        tables::MeasDataLayout firmware{51, false, 6};
        out << firmware;
        return out;
    }();
    for (const tables::MeasDataLayout& layout : layouts) {
        const tables::MeasDataRead read = tables::ParseMeasData(bytes, layout, tables::MeasBlocks::All);
        if (read.waveform) {
            read.record.voltageSamples(0, 4096);
            read.record.currentSamples(2, 4096);
            tables::StoredSamplesPerChannel(read.record, 10.4);
        }
    }
    return 0;
}

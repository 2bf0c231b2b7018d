// The test-table libraries' waveform files (.abw), their waveform lists and
// user-library lists, and the plan of a download built from them.
#include "FuzzFile.h"
#include <compliance/tables/Library.h>
#include <compliance/tables/TableWindows.h>
#include <compliance/tables/Waveforms.h>
#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzFile(data, size, ".abw");
    tables::WaveBuffer points{};
    QString error;
    tables::ReadAbwFile(path, points, &error);
    // The same bytes as a waveform list: every field resolved, its file read.
    const std::optional<QStringList> fields = tables::ReadWaveformList(path);
    if (fields)
        tables::PlanWaveformDownloads(fields->mid(0, 8), QFileInfo(path).path(), {"SINUSOID", "SQUARE", "CSINUSOID", "A"},
                                      tables::WaveformRule::ReplaceExisting);
    tables::ReadListInputFields(FuzzBytes(data, size));
    return 0;
}

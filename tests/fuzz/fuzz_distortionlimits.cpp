// The distortion limits files of the test-table windows and the MIL-STD-704
// firmware window: every section pattern a profile asks for.
#include "FuzzFile.h"
#include <compliance/tables/Limits.h>
#include <compliance/tables/TableWindows.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzFile(data, size, ".ini");
    for (const tables::ProfileBinding& b : TableProfiles()) {
        for (const tables::LimitsSections& s : {tables::LimitsSections{"PHASES_1", "TABLE_1"},
                                                tables::LimitsSections{"TABLE_A", "TABLE_A1"},
                                                tables::LimitsSections{"MS704_Group_0", "MS704_Group_0"}}) {
            const tables::DistortionLimits l = tables::LoadDistortionLimits(path, b.data->limits, s, b.data->spectrum.harmonics);
            tables::ThdVerdict(l, {1.0, 2.0, 3.0});
            for (int k = 0; k <= b.data->spectrum.harmonics + 1; ++k)
                l.harmonicText(k);
        }
    }
    return 0;
}

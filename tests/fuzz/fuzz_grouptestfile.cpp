// The firmware windows' group test files (.160, .704) and the advanced
// MIL-STD-704 durations file.
#include "FuzzFile.h"
#include <compliance/firmware/FirmwareTables.h>
#include <compliance/firmware/GroupTestFile.h>

// Gives one file, named .160 for every loader, to the DO-160 and MIL-STD-704 selections and then
// to the durations reader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzFile(data, size, ".160");
    FirmwareSourceFacts facts;
    facts.threePhase = true;
    QString error;
    FirmwareSelection do160 = MakeDo160Selection();
    // The command table is built only from a selection that loaded.
    if (LoadTestFile(do160, facts, path, &error))
        BuildDo160CommandTable(do160);
    FirmwareSelection mil704 = MakeMil704Selection();
    LoadTestFile(mil704, facts, path, &error);
    TestTable t = BuildMs704TestTable();
    // One table is passed for groups 0 to 4 in turn.
    for (int group = 0; group < 5; ++group)
        LoadMs704Durations(t, group, path);
    return 0;
}

// The switching-transients window's transient tables and user test files.
#include "FuzzFile.h"
#include <compliance/switching/SwitchingTables.h>

// Reads one file two ways: as a transient table, whose grids are filled only if it loads, and as a
// user test file at three row counts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzFile(data, size, ".ini");
    switching::TransientTable table;
    QString error;
    // The last pass asks for a type above kTypeCount.
    if (switching::LoadTransientTable(path, table, &error))
        for (int type = 0; type <= switching::kTypeCount + 1; ++type)
            switching::FillTransientGrid(table, type, 5);
    const switching::TestValues current;
    switching::TestValues out;
    for (int rows : {1, 5, 20})
        switching::LoadUserTestFile(path, rows, current, out, &error);
    return 0;
}

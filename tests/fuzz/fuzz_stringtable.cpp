// The program's string table.
#include "FuzzFile.h"
#include <core/StringTable.h>

// Loads the run's bytes as the table, then looks up seven ids, whatever the load made of them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzFile(data, size, ".txt");
    LoadStringTable(path);
    for (int id : {999, 1000, 1001, 2046, 2047, 2527, 2528})
        LoadResString(id);
    return 0;
}

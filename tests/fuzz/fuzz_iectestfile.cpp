// EN 61000-4-11 test files (.411).
#include "FuzzFile.h"
#include <compliance/iec/IecTestFile.h>

// Loads the run's bytes, as a .411 file, into tables made anew each run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IecTestTables t;
    LoadIecTestFile(FuzzFile(data, size, ".411"), t);
    return 0;
}

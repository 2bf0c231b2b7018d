// The test-table windows' structure and sequence files.
#include "FuzzFile.h"
#include <compliance/tables/StructureFiles.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzFile(data, size, ".ini");
    tables::LoadStructureTable(path);
    tables::LoadSequenceFile(path, QChar('.'));
    tables::LoadSequenceFile(path, QChar(','));
    return 0;
}

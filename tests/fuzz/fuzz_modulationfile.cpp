// Modulation files (.mod): read, and written back when read.
#include "FuzzFile.h"
#include <transients/Modulation.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzFile(data, size, ".mod");
    modulation::ModulationRec volt, freq;
    if (modulation::LoadModulationFile(path, volt, freq))
        modulation::SaveModulationFile(path + QStringLiteral(".out.mod"), volt, freq);
    return 0;
}

// Macro files of the macro window.
#include "FuzzFile.h"
#include <transients/MacroEngine.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString error;
    macro::LoadMacroFile(FuzzFile(data, size, ".mac"), &error);
    return 0;
}

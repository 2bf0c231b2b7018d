// Steady-state setup files (.stp) of every model.
#include "FuzzFile.h"
#include <mainwindow/SetupFiles.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzFile(data, size, ".stp");
    for (int model : {0, 4, 7}) {
        SetupRecord out;
        QString message;
        ReadSetupFile(path, model, out, &message);
    }
    return 0;
}

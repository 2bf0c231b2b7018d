// Transient programs (.tls, .dtl), single and three phase.
#include "FuzzFile.h"
#include <transients/TransientProgramFile.h>

// Reads the bytes in memory as single and then three phase; a program that loads is written out
// and read back with the same phase setting.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    for (bool three : {false, true}) {
        const transient::LoadResult r = transient::ReadTransientProgram(bytes, three);
        if (r.ok)
            transient::ReadTransientProgram(transient::WriteTransientProgram(r.program), three);
    }
    return 0;
}

// The high-frequency correction factors file, read from the per-user folder.
#include "FuzzFile.h"
#include <core/HfCalFactors.h>
#include <core/SourceState.h>
#include <QTemporaryDir>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A per-user folder of this process alone, holding the factors file.
    static QTemporaryDir folder;
    static const bool set = qputenv("TORVIMO_DATA_DIR", folder.path().toLocal8Bit());
    (void)set;
    QFile f(HfCalFactorsReadPath());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    f.close();
    LoadHfCalFactors();
    return 0;
}

// The harmonic window's files: harmonic limits (.hlm) and measured
// harmonics (.hmd).
#include "FuzzFile.h"
#include <measurement/HarmonicFiles.h>
#include <measurement/HarmonicLimits.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    meas::HarmonicLimitSet limits;
    QString error;
    if (meas::readHarmonicLimitText(text, limits, &error))
        meas::limitFileText(limits);
    const meas::HarmonicFileRead read = meas::readHarmonicText(text);
    (void)read;
    return 0;
}

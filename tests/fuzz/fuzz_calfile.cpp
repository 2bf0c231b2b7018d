// Calibration coefficient files.
#include "FuzzFile.h"
#include <calibration/CalData.h>

// Parses the run's bytes, by way of a .cal file, into coefficients made afresh each run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CalCoefficients c;
    cal::ParseCalFile(FuzzFile(data, size, ".cal"), c);
    return 0;
}

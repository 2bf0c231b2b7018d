// The output sequencer's grid files (File Open of the sequencer).
#include "FuzzFile.h"
#include <transients/SequenceGrid.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString error;
    sequence::LoadSequenceFile(FuzzFile(data, size, ".seq"), &error);
    return 0;
}

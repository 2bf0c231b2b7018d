// Transient list files (.TRL).
#include "FuzzFile.h"
#include <transients/ListFile.h>

// Decodes the bytes as UTF-8, invalid sequences becoming replacement characters, and parses them
// without a file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lists::ListFileContents c;
    lists::ParseListFileText(QString::fromUtf8(FuzzBytes(data, size)), c);
    return 0;
}

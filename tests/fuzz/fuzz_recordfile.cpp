// Quoted comma-separated record files: every field read as text, number,
// whole number and flag in turn until the reader refuses or runs out.
#include "FuzzFile.h"
#include <platform/RecordFile.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RecordReader r(QString::fromUtf8(FuzzBytes(data, size)));
    for (int n = 0; !r.atEnd() && n < 10000; ++n) {
        QString text;
        double d = 0;
        int i = 0;
        bool b = false;
        switch (n % 4) {
        case 0: r.next(text); break;
        case 1: r.nextNumber(d); break;
        case 2: r.nextInt(i); break;
        default: r.nextBool(b); break;
        }
    }
    return 0;
}

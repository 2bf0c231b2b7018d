// Report templates (.docx): opened, a bookmark filled and saved.
#include "FuzzFile.h"
#include <platform/WordDocument.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzFile(data, size, ".docx");
    WordDocument doc;
    if (!doc.openTemplate(path))
        return 0;
    doc.setBookmarkText(QStringLiteral("Bk101"), QStringLiteral("fuzz"));
    doc.saveAs(path + QStringLiteral(".out.docx"));
    return 0;
}

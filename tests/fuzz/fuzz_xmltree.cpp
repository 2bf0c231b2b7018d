// The XML tree of the report writer: read, walked and written again.
#include "FuzzFile.h"
#include <platform/XmlTree.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XmlDocument doc;
    if (!doc.parse(FuzzBytes(data, size)))
        return 0;
    QList<XmlNode*> all;
    doc.root()->collect(QStringLiteral("w:t"), all);
    doc.root()->innerText();
    doc.root()->clone();
    doc.serialize();
    return 0;
}

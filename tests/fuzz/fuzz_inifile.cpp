// INI profile files: the snapshot's look-ups and the section and key lists.
#include "FuzzFile.h"
#include <platform/IniFile.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzFile(data, size, ".ini");
    const IniSnapshot ini(path);
    for (const QString& section : GetPrivateProfileSectionNames(path))
        for (const QString& key : GetPrivateProfileKeys(section, path)) {
            ini.string(section, key, QString());
            ini.integer(section, key, 0);
        }
    GetPrivateProfileInt(QStringLiteral("Dimensions"), QStringLiteral("NoRows"), 0, path);
    return 0;
}

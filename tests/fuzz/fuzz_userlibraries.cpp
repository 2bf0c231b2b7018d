// The user-library list of every test-table profile, read from its program
// folder.
#include "FuzzFile.h"
#include <compliance/tables/Library.h>
#include <compliance/tables/TableWindows.h>
#include <QTemporaryDir>

// Writes the bytes under each profile's own list name in one folder, lists the entries found there
// and turns their indexes into revision letters.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made once per process; each write truncates what an earlier run left.
    static QTemporaryDir folder;
    for (const tables::ProfileBinding& b : TableProfiles()) {
        QFile f(QDir(folder.path()).filePath(tables::UserLibrariesFile(*b.data)));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(reinterpret_cast<const char*>(data), qint64(size));
        // Closing flushes QFile's buffer before the folder is read.
        f.close();
        const QStringList entries = tables::LibraryEntries(*b.data, folder.path());
        // Stops after 16 entries, which bounds the work on a long list.
        for (int i = 0; i < entries.size() && i < 16; ++i)
            tables::RevisionLetter(*b.data, tables::RevisionIndex(*b.data, i));
    }
    return 0;
}

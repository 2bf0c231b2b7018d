/*
 * Lists a folder's waveform files in a fixed order and cuts such a listing into groups of twelve.
 */
#include "WaveLibrary.h"
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace wavelib {

QStringList ListFiles(const QString& folder)
{
    QDir dir(folder);
    // "*.abw" in any letter case.
    QStringList names = dir.entryList(QDir::Files);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString& n) { return !n.endsWith(QStringLiteral(".abw"), Qt::CaseInsensitive); }),
                names.end());
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Names that differ in letter case alone are ordered by exact comparison, which keeps
        // their order the same from one listing to the next.
        return c != 0 ? c < 0 : a < b;
    });
    QStringList out;
    for (const QString& n : names) {
        if (out.size() > MaxFileIndex)
            break;
        out << dir.filePath(n);
    }
    return out;
}

QStringList GroupFiles(const QStringList& listing, int group)
{
    if (group < 0 || group >= GroupCount)
        return {};
    // mid stops at the end of the list: with 50 files, group 4 starts at 48 and holds two.
    return listing.mid(group * SlotCount, SlotCount);
}

}  // namespace wavelib

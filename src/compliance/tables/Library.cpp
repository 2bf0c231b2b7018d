/*
 * Turns a profile and the program folder into the list of selectable test libraries and, for the
 * selected one, into the paths of its tables, sequences, waveforms and limits. The list starts
 * with the profile's built-in revisions and goes on with the fields parsed from the operator's
 * text file, so a position in it also decides the revision index and, through that, the revision
 * letter. RevisionFolder ties these together but only builds paths: it does not check that a file
 * exists, and an empty path means that no file can be named.
 */
#include "Library.h"
#include "MeasData.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tables {

// Each pass of the outer loop takes one field together with its ending, so a separator at the very
// end of the text adds no empty field, even with keepEmpty: the text a,,b, gives a, an empty text
// and b.
QStringList ReadListInputFields(const QByteArray& bytes, bool keepEmpty)
{
    // Latin-1 keeps every byte one character; library names are plain text.
    const QString text = QString::fromLatin1(bytes);
    QStringList out;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        // Blanks before a field.
        while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
            ++i;
        if (i >= n)
            break;
        QString field;
        if (text[i] == QLatin1Char('"')) {
            ++i;
            // A quote left open ends at the line end, so it cannot swallow the lines after it.
            // Blanks inside the quotes are kept.
            while (i < n && text[i] != QLatin1Char('"') && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r'))
                field += text[i++];
            if (i < n && text[i] == QLatin1Char('"'))
                ++i;
            // Anything up to the separator after a closing quote is dropped.
            while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r'))
                ++i;
        } else {
            while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r'))
                field += text[i++];
            field = field.trimmed();
        }
        // CR LF counts as one ending; taken as two, it would add an empty field after each line
        // when keepEmpty is set.
        if (i < n && text[i] == QLatin1Char('\r'))
            ++i;
        if (i < n && (text[i] == QLatin1Char(',') || text[i] == QLatin1Char('\n')))
            ++i;
        if (!field.isEmpty() || keepEmpty)
            out.append(field);
    }
    return out;
}

static bool safeFolderName(const QString& name)
{
    // An empty name or "." would stand for the program folder itself, ".." for its parent.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 32)
            return false;
    }
    return true;
}

QString UserLibrariesFile(const TestTableProfile& profile)
{
    return profile.userLibrariesFile.isEmpty() ? profile.libraryTag + QStringLiteral("UserTestLibraries.txt")
                                               : profile.userLibrariesFile;
}

QStringList LibraryEntries(const TestTableProfile& profile, const QString& appPath)
{
    // The built-in revisions must come first, since RevisionIndex reads a list position as a
    // revision number.
    QStringList entries = profile.builtInRevisions;
    const QString listFile = UserLibrariesFile(profile);
    // Where the file system ignores letter case, the existence test also accepts another spelling,
    // so the name is looked up in the folder listing too.
    const QString path = QDir(appPath).filePath(listFile);
    QFile f(path);
    // Only a file of exactly that name counts.
    if (QFileInfo(path).fileName() == listFile && QFileInfo::exists(path)
        && QDir(appPath).entryList(QDir::Files).contains(listFile)
        && f.open(QIODevice::ReadOnly)) {
        const bool keepEmpty = profile.userLibraryEmptyEntries;
        for (const QString& field : ReadListInputFields(f.readAll(), keepEmpty)) {
            // safeFolderName refuses an empty name, hence the separate test for profiles that keep
            // empty entries.
            if (safeFolderName(field) || (keepEmpty && field.isEmpty()))
                entries.append(field);
        }
    }
    return entries;
}

int RevisionIndex(const TestTableProfile& profile, int listIndex)
{
    if (listIndex < 0)
        return 0;
    // A negative maximum switches the clamping off. With a maximum of 2, list position 5 gives 2.
    if (profile.revisionIndexMax >= 0 && listIndex > profile.revisionIndexMax)
        return profile.revisionIndexMax;
    return listIndex;
}

QChar RevisionLetter(const TestTableProfile& profile, int revisionIndex)
{
    // With a letter base of 65, index 2 gives 'C'.
    return QChar(profile.revisionLetterBase + qMax(0, revisionIndex));
}

// Only the profile's address is kept, so the profile must outlive this object and its copies.
RevisionFolder::RevisionFolder(const TestTableProfile& profile, const QString& appPath,
                               const QString& entryText, int listIndex)
    : m_profile(&profile), m_app(appPath), m_entry(entryText), m_listIndex(listIndex)
{
}

QString RevisionFolder::folder() const
{
    return QDir(m_app).filePath(m_entry);
}

int RevisionFolder::revisionIndex() const
{
    return m_profile ? RevisionIndex(*m_profile, m_listIndex) : 0;
}

QChar RevisionFolder::letter() const
{
    return m_profile ? RevisionLetter(*m_profile, revisionIndex()) : QChar('A');
}

QString RevisionFolder::structureTable(const QString& groupCode) const
{
    if (!m_profile)
        return {};
    return QDir(folder()).filePath(m_profile->structurePrefix + groupCode + QStringLiteral(".ini"));
}

static bool plainName(const QString& name)
{
    return safeFolderName(name);
}

QString RevisionFolder::sequenceFile(const QString& name) const
{
    if (!m_profile || !plainName(name))
        return {};
    return QDir(folder()).filePath(name + QStringLiteral(".ini"));
}

QString RevisionFolder::waveformList() const
{
    if (!m_profile)
        return {};
    const QString& pattern = m_profile->waveformListPattern;
    // A list named without the revision letter serves every revision.
    return QDir(folder()).filePath(pattern.contains(QLatin1String("%1")) ? pattern.arg(letter()) : pattern);
}

QString RevisionFolder::limitsFile() const
{
    if (!m_profile)
        return {};
    // The profile decides whether the limits file lies in the library's own folder or beside the
    // program, where one file serves all libraries.
    const QString dir = m_profile->limits.inLibraryFolder ? folder() : m_app;
    return QDir(dir).filePath(m_profile->limits.fileName);
}

QString RevisionFolder::waveformFile(const QString& name) const
{
    if (!m_profile || !plainName(name))
        return {};
    return QDir(folder()).filePath(name + QStringLiteral(".abw"));
}

QString MeasDataPath(const TestTableProfile& profile, const QString& appPath, int frequencyIndex)
{
    return MeasDataFile(profile, QDir(appPath).filePath(QStringLiteral("Reports")), frequencyIndex);
}

QString WithIniExtension(const QString& path)
{
    // The first test makes "T1.ini.bak" stay as it is, the second "T1.INI".
    if (path.contains(QStringLiteral(".ini")) || path.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive))
        return path;
    return path + QStringLiteral(".ini");
}

QString SaveAsIniName(const QString& path)
{
    return path.contains(QStringLiteral(".ini")) ? path : path + QStringLiteral(".ini");
}

std::optional<QString> FindFileNoCase(const QString& path)
{
    QFileInfo info(path);
    if (info.isFile())
        return path;
    QDir dir = info.dir();
    if (!dir.exists())
        return std::nullopt;
    // Only the file name is matched loosely; the folder part is used as given. Of several names
    // that differ only in case, the first in the listing is returned, in its spelling on disk.
    const QString want = info.fileName();
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (name.compare(want, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    return std::nullopt;
}

}  // namespace tables

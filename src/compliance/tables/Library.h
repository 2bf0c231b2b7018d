#pragma once
#include "Profile.h"
#include <QString>
#include <QStringList>
#include <optional>

// Test libraries: the built-in revision folders of a profile and the folders
// the operator listed in the user-library file, all beside the program.
namespace tables {

// Fields of a list-input text file: fields end at a comma or a line end,
// blanks around an unquoted field are dropped, a quoted field loses its
// quotes and may hold commas. Empty fields (an empty line, two commas in a
// row) are skipped, or kept as empty texts with keepEmpty.
QStringList ReadListInputFields(const QByteArray& bytes, bool keepEmpty = false);

// The entries of the library list: the profile's built-in revisions, then
// one entry per field of the user-library file when that file exists.
// Entries that could leave the program folder (a path separator or "..")
// are left out; an empty field is an empty entry where the profile says so.
QStringList LibraryEntries(const TestTableProfile& profile, const QString& appPath);
// The user-library list file: the record's, else the library tag's
// "<tag>UserTestLibraries.txt".
QString UserLibrariesFile(const TestTableProfile& profile);

// RevisionIndex of a list position: clamped to the profile's maximum (every
// user library counts as the last built-in revision), never below 0.
int RevisionIndex(const TestTableProfile& profile, int listIndex);
// The revision letter of a RevisionIndex: character (letter base + index).
QChar RevisionLetter(const TestTableProfile& profile, int revisionIndex);

// One selected test library and the paths of its files.
class RevisionFolder {
public:
    RevisionFolder() = default;
    RevisionFolder(const TestTableProfile& profile, const QString& appPath,
                   const QString& entryText, int listIndex);

    bool isValid() const { return m_profile != nullptr; }
    QString entry() const { return m_entry; }        // list text = folder name
    QString folder() const;                          // absolute folder path
    int listIndex() const { return m_listIndex; }
    int revisionIndex() const;
    QChar letter() const;

    QString structureTable(const QString& groupCode) const;
    // A sequence named by a test row ("" when the name is empty or would
    // leave the library folder).
    QString sequenceFile(const QString& name) const;
    QString waveformList() const;
    QString limitsFile() const;
    // A waveform file named by the waveform list (name + ".abw" in the folder).
    QString waveformFile(const QString& name) const;

    bool operator==(const RevisionFolder& o) const { return m_entry == o.m_entry && m_app == o.m_app; }

private:
    const TestTableProfile* m_profile = nullptr;
    QString m_app;
    QString m_entry;
    int m_listIndex = 0;
};

// The measurement data file of a test-frequency entry:
// <app>/Reports/<prefix><frequency text>.txt.
QString MeasDataPath(const TestTableProfile& profile, const QString& appPath, int frequencyIndex);

// A sequence path as File > Open takes it: ".ini" added unless the name
// holds ".ini" anywhere, or ends in it in any letter case.
QString WithIniExtension(const QString& path);
// A sequence path as Save As writes it: ".ini" added unless the name holds
// ".ini" in exactly that letter case ("T1.INI" is saved as "T1.INI.ini").
QString SaveAsIniName(const QString& path);

// The existing file that path names, matching its file name without regard
// to letter case when the exact name is missing; nullopt when none exists.
std::optional<QString> FindFileNoCase(const QString& path);

}  // namespace tables

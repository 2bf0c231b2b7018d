#pragma once
#include "Profile.h"
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// Test waveforms of a library: the waveform list and the .abw files.
namespace tables {

constexpr int kWavePoints = 1024;
using WaveBuffer = std::array<float, kWavePoints>;

// The names of a waveform list file (list-input fields, empty ones skipped).
// nullopt when the file does not exist or cannot be read.
std::optional<QStringList> ReadWaveformList(const QString& path);

// One waveform of a list: the name the source knows it by and its file.
struct WaveformEntry {
    QString sourceName;  // name sent to the source
    QString filePath;    // .abw file to read
};

// Resolves a list field: a plain name lies in the library folder with
// ".abw" added; a field holding a folder ("\" or "/") is the file's path,
// and the source then knows the waveform by the file's base name. A name the
// source could take for more than a name (blanks, ';', quotes, control
// characters) is refused: nullopt with the reason in error.
std::optional<WaveformEntry> ResolveWaveformEntry(const QString& field, const QString& libraryFolder,
                                                  QString* error);

// The names the source knows the waveforms of a list file by (the entries
// a download sends); none when the file cannot be read.
QStringList WaveformListNames(const QString& listPath, const QString& libraryFolder);

// Reads an .abw file into points: line 1 is skipped, each further line holds
// "index,value". The buffer is cleared first, so nothing of an earlier file
// remains. A file that stops before index 1023, a malformed line or an index
// outside 0..1023 is refused: false with the reason in error (points then
// hold zeros and what was read).
bool ReadAbwFile(const QString& path, WaveBuffer& points, QString* error);

// The message shown when a waveform file cannot be read, missing or
// unusable alike: what is wrong, then the file's path.
QString AbwFailureMessage(const QString& reason, const QString& path);

// One waveform ready to go to the source: its points are read before
// anything on the source is touched.
struct WaveformDownload {
    WaveformEntry entry;
    WaveBuffer points{};
    bool replace = false;  // the source holds a waveform of that name: delete it first
};

struct WaveformPlan {
    QList<WaveformDownload> downloads;
    QStringList messages;  // one message per list entry that cannot be sent
    // For each message, the number of downloads listed before its entry: it
    // is shown in its turn between the downloads.
    QList<int> messageBefore;
    // A listed waveform the source lacks was taken up, whether or not its
    // file could be read (the output volts are then sent again).
    bool missingListed = false;
};

// The downloads of a waveform list. With SendMissing only the files of
// waveforms the catalog lacks are read (the others are left alone, file and
// all); with ReplaceExisting every file is read. A file that cannot be read
// (or a refused name) gives a message and is left out, so the source keeps
// its own copy of that waveform.
WaveformPlan PlanWaveformDownloads(const QStringList& fields, const QString& libraryFolder,
                                   const QStringList& catalog, WaveformRule rule);

// True unless name, upper-cased, equals one of the catalog's user entries
// (catalog entries 3..64).
bool IsNewWaveformName(const QString& name, const QStringList& catalog);

}  // namespace tables

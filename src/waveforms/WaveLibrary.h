#pragma once
#include <QString>
#include <QStringList>

// The waveform library: the waveform files (".abw") of one folder, shown
// twelve at a time in five groups.
namespace wavelib {

constexpr int SlotCount = 12;
constexpr int GroupCount = 5;
constexpr int MaxFileIndex = 49;  // at most 50 files are reachable

// The folder's waveform files, full paths sorted by file name (letter case
// ignored), at most MaxFileIndex + 1 of them.
QStringList ListFiles(const QString& folder);
// The files of group g (0..4): files 12g .. 12g + 11 of the listing.
QStringList GroupFiles(const QStringList& listing, int group);

}  // namespace wavelib

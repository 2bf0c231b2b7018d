#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// Files the program saves are written whole or not at all: the bytes go
// unbuffered into a new file beside the target, and only once every byte is
// known to have reached the disk is that file renamed over the old one.
// (A buffered save file can fail at its last flush without noticing, and a
// cut-short file would then replace the old one.) The new file's name fits
// the folder's limit on name length, so a name that could be saved once can
// be saved again.
// Returns the system's reason ("No space left on device") when the file
// could not be written; the old file, if any, is then left as it was, and no
// new file is left beside it. directWriteFallback: where no new file can be
// made beside the target (a folder the user cannot write to), the target
// itself is written in place. systemError, when given, receives the system's
// error number of a failure (0 when there is none to give).
std::optional<QString> WriteWholeFile(const QString& path, const QByteArray& bytes, bool directWriteFallback = false,
                                      int* systemError = nullptr);

// The message of a file that could not be written, naming the file (its
// whole path) and the reason.
QString FileNotWrittenMessage(const QString& path, const QString& reason);

// A name beside path for a file made before it takes path's place: path's
// name with a random tail, cut to fit the folder's limit on name length.
QString SideFileName(const QString& path);
// Puts the file `from` in the place of `to` in one step: the file at `to`,
// if any, stays as it was until then. The system's reason on failure
// (`from` is then left where it is).
std::optional<QString> ReplaceFile(const QString& from, const QString& to);

// The name of the new file that WriteWholeFile writes first for a target
// called fileName (no folder), in a folder whose names may be nameMax bytes
// long: the target's name with a random tail, cut so that it fits.
QString WholeFileTemporaryName(const QString& fileName, int nameMax);

class QFile;

// Adds bytes at the end of a file open for appending without a buffer
// (QIODevice::Unbuffered): all of them, or, when the disk fills part-way,
// none (what was written of them is cut off again), so that a log never
// holds half a line. The system's reason when they could not be added.
std::optional<QString> AppendWhole(QFile& file, const QByteArray& bytes);
// The same for a file by name, opened (created when missing) and closed for
// the one addition.
std::optional<QString> AppendWholeToFile(const QString& path, const QByteArray& bytes);

#pragma once
#include <QByteArray>
#include <QString>
#include <memory>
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
// new file is left beside it. No file is ever written in place: where no new
// file can be made beside the target (a folder the user cannot write to),
// nothing is written. systemError, when given, receives the system's error
// number of a failure (0 when there is none to give).
std::optional<QString> WriteWholeFile(const QString& path, const QByteArray& bytes, int* systemError = nullptr);

// The message of a file that could not be written, naming the file (its
// whole path) and the reason.
QString FileNotWrittenMessage(const QString& path, const QString& reason);

// The name of the new file that WriteWholeFile writes first for a target
// called fileName (no folder), in a folder whose names may be nameMax bytes
// long: the target's name with a random tail, cut so that it fits.
QString WholeFileTemporaryName(const QString& fileName, int nameMax);

class QFile;

// The log appender: the one way the program adds to a file. The file is
// opened (created when missing) for appending without a buffer, and each
// addition goes in whole or, when the disk fills part-way, not at all (what
// was written of it is cut off again), so that a log never holds half a
// line. Every failure gives the system's reason.
class LogAppender {
public:
    LogAppender();
    ~LogAppender();
    LogAppender(const LogAppender&) = delete;
    LogAppender& operator=(const LogAppender&) = delete;

    std::optional<QString> open(const QString& path);
    std::optional<QString> append(const QByteArray& bytes);
    void close();
    bool isOpen() const;
    QString path() const { return m_path; }

private:
    std::unique_ptr<QFile> m_file;
    QString m_path;
};
// One addition to a file by name, opened and closed for it.
std::optional<QString> AppendWholeToFile(const QString& path, const QByteArray& bytes);

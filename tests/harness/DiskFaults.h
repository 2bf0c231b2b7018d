#pragma once
// Faults of the disk for the tests of files written whole, made without
// privileges so that they run wherever the tests run.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <sys/types.h>

namespace diskfaults {

// Every file below a folder (hidden ones too), by its path in the folder.
using Files = QMap<QString, QByteArray>;
Files Snapshot(const QString& folder);
// A text that says a file was saved (or a print done), where a save that
// did not take must say no such thing.
bool ClaimsSuccess(const QString& text);

// While alive, the files below a folder share `freeBytes` of room, as on a
// disk that fills up: a write that passes it writes what still fits and
// then fails with "No space left on device". Files elsewhere (the memory
// a print is made in, sockets, other folders) are not touched. The test
// program's own write() stands before the C library's, so every file write
// of the program and of Qt goes through it.
class FullDisk {
public:
    FullDisk(const QString& folder, qint64 freeBytes);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    // Writes that were refused for want of room.
    int refusedWrites() const;
};

// While alive, a folder the program may read but not write in: its
// permissions are read and search only, and where the test runs as root
// (whom permissions do not stop) this thread's file-system user is
// "nobody" meanwhile. `works()` tells whether writing is really refused
// (a test that cannot make it so skips, saying why).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool works() const { return m_works; }

private:
    QString m_folder;
    bool m_switchedUser = false;
    bool m_works = false;
};

// While alive, the files below a folder lie on a file system mounted
// read-only, as the system reports it: every open for writing, every
// rename, removal or new folder there, and every question whether a file
// there may be written, fails with "Read-only file system". Reading goes
// on. The test program's own open(), access() and their kin stand before
// the C library's, so the program and Qt meet the fault alike.
class ReadOnlyFileSystem {
public:
    explicit ReadOnlyFileSystem(const QString& folder);
    ~ReadOnlyFileSystem();
    ReadOnlyFileSystem(const ReadOnlyFileSystem&) = delete;
    ReadOnlyFileSystem& operator=(const ReadOnlyFileSystem&) = delete;
    // Writes refused meanwhile.
    int refusedWrites() const;
};

}  // namespace diskfaults

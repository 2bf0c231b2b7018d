/*
 * Defines its own versions of the C library's file calls, which the dynamic linker finds first,
 * and makes them fail for paths below a chosen folder. Each call tests an armed flag and the
 * folder, then either sets errno and returns -1 or passes its arguments on to the next definition.
 * The fault objects only fill the shared globals and raise or lower the flags, so each kind serves
 * one folder at a time. ReadOnlyFolder instead uses real permissions and, for root, a changed
 * file-system user.
 */
#include "DiskFaults.h"
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Read without the lock first, so that writes cost little while no disk is armed.
std::atomic<bool> g_armed{false};
std::mutex g_lock;
// This and the two values below are used only with g_lock held.
std::string g_folder;  // with a trailing '/'
qint64 g_free = 0;
int g_refused = 0;

// The read-only file system: the folder below which it lies.
std::atomic<bool> g_roArmed{false};
std::string g_roFolder;  // with a trailing '/'
std::atomic<int> g_roRefused{0};

using WriteFn = ssize_t (*)(int, const void*, size_t);

// RTLD_NEXT skips the write() defined below; calling write() by name here would come back to it
// without end.
WriteFn realWrite()
{
    static const WriteFn fn = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
    return fn;
}

// The descriptor's link in /proc gives the path of the open file, whichever call opened it. A pipe
// or socket has a link that is no path, so it never matches. The caller holds g_lock.
bool inFolder(int fd)
{
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink writes no terminator, so one byte is kept free for it.
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    return std::strncmp(target, g_folder.c_str(), g_folder.size()) == 0;
}

// Links are resolved because /proc shows resolved paths. The closing slash keeps "/tmp/a" from
// matching "/tmp/ab/x". A folder that does not exist has no canonical path and is taken as given.
std::string canonical(const QString& folder)
{
    const QString c = QDir(folder).canonicalPath();
    return QFile::encodeName(c.isEmpty() ? folder : c).toStdString() + '/';
}

// A path (absolute, or relative to the working folder) below the
// read-only file system's folder.
bool onReadOnlyFs(const char* path)
{
    if (!g_roArmed.load(std::memory_order_acquire) || !path)
        return false;
    std::string full = path;
    if (full.empty() || full.front() != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd))
            return false;
        full = std::string(cwd) + '/' + full;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    // The second test catches the folder itself: with "/tmp/ro/" armed, "/tmp/ro/x" matches by its
    // beginning, "/tmp/ro" only with the slash added, and "/tmp/rob" not at all.
    return full.compare(0, g_roFolder.size(), g_roFolder) == 0 || full + '/' == g_roFolder;
}

bool isAbsolute(const char* path) { return path && path[0] == '/'; }

// O_RDONLY has no bit of its own to test, so an open counts as writing when any flag that writes
// or creates is set.
bool writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0; }

int refuseReadOnly()
{
    g_roRefused.fetch_add(1);
    errno = EROFS;
    return -1;
}

template <class Fn> Fn next(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The opens, the rights asked and the folder changes of the program (and
// of the libraries it uses) come here first; only those below an armed
// read-only file system are refused.
extern "C" {
int open(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = va_arg(ap, mode_t);
    va_end(ap);
    if (writes(flags) && onReadOnlyFs(path))
        return refuseReadOnly();
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    return real(path, flags, mode);
}
// The same open by its large-file name (one function on this system).
int open64(const char* path, int flags, ...) __attribute__((alias("open")));
int openat(int dir, const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = va_arg(ap, mode_t);
    va_end(ap);
    // A path relative to another directory descriptor is passed on, since onReadOnlyFs completes
    // relative paths with the working folder only.
    if (writes(flags) && (dir == AT_FDCWD || isAbsolute(path)) && onReadOnlyFs(path))
        return refuseReadOnly();
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    return real(dir, path, flags, mode);
}
int openat64(int dir, const char* path, int flags, ...) __attribute__((alias("openat")));
int access(const char* path, int mode) noexcept
{
    if ((mode & W_OK) && onReadOnlyFs(path))
        return refuseReadOnly();
    static const auto real = next<int (*)(const char*, int)>("access");
    return real(path, mode);
}
int faccessat(int dir, const char* path, int mode, int flags) noexcept
{
    if ((mode & W_OK) && (dir == AT_FDCWD || isAbsolute(path)) && onReadOnlyFs(path))
        return refuseReadOnly();
    static const auto real = next<int (*)(int, const char*, int, int)>("faccessat");
    return real(dir, path, mode, flags);
}
int rename(const char* from, const char* to) noexcept
{
    // Either end below the folder is enough, as a rename changes both directories.
    if (onReadOnlyFs(from) || onReadOnlyFs(to))
        return refuseReadOnly();
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}
int unlink(const char* path) noexcept
{
    if (onReadOnlyFs(path))
        return refuseReadOnly();
    static const auto real = next<int (*)(const char*)>("unlink");
    return real(path);
}
int mkdir(const char* path, mode_t mode) noexcept
{
    // As the system does, a folder that is there already is told first.
    struct stat there {};
    if (onReadOnlyFs(path)) {
        // This answer is not counted as a refused write.
        if (::stat(path, &there) == 0) {
            errno = EEXIST;
            return -1;
        }
        return refuseReadOnly();
    }
    static const auto real = next<int (*)(const char*, mode_t)>("mkdir");
    return real(path, mode);
}
}

// Every write of the program (and of the libraries it uses) comes here
// first; only those to files below an armed folder are counted.
extern "C" ssize_t write(int fd, const void* buf, size_t count)
{
    if (g_armed.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> hold(g_lock);
        // Asked again under the lock, because the FullDisk may have ended since the first look.
        // The lock is then held through the real write, so two threads cannot spend the same room.
        if (g_armed.load() && inFolder(fd)) {
            if (count > 0 && g_free <= 0) {
                ++g_refused;
                errno = ENOSPC;
                return -1;
            }
            // With 10 bytes free, a write of 8 leaves 2; the next write of 8 stores 2 and returns
            // 2, and the caller's try with the other 6 gets ENOSPC and is counted.
            const size_t fits = std::min<qint64>(qint64(count), g_free);
            const ssize_t n = realWrite()(fd, buf, fits);
            if (n > 0)
                g_free -= n;
            return n;
        }
    }
    return realWrite()(fd, buf, count);
}

namespace diskfaults {

Files Snapshot(const QString& folder)
{
    Files f;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened is left out, so it looks the same as one that is not there.
        if (file.open(QIODevice::ReadOnly))
            f.insert(QDir(folder).relativeFilePath(path), file.readAll());
    }
    return f;
}

// One word of failure outweighs any word of success: "File saved" claims it, "File not saved" does
// not. Whole words are matched, so "unsaved" claims nothing.
bool ClaimsSuccess(const QString& text)
{
    static const QRegularExpression done(QStringLiteral("\\b(saved|completed|written)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression failed(QStringLiteral("\\b(not|cannot|failed|unable|refused)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return done.match(text).hasMatch() && !failed.match(text).hasMatch();
}

FullDisk::FullDisk(const QString& folder, qint64 freeBytes)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_folder = canonical(folder);
    g_free = freeBytes;
    g_refused = 0;
    // Armed last, when folder, room and count are all set.
    g_armed.store(true, std::memory_order_release);
}

FullDisk::~FullDisk()
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_armed.store(false, std::memory_order_release);
}

int FullDisk::refusedWrites() const
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_refused;
}

ReadOnlyFolder::ReadOnlyFolder(const QString& folder) : m_folder(folder)
{
    const QByteArray path = QFile::encodeName(folder);
    ::chmod(path.constData(), 0555);
    // The change holds for the calling thread only, so the object must end on the thread that made
    // it.
    if (::geteuid() == 0) {
        // setfsuid answers the user it had; the change took when asking
        // again answers the new one.
        ::setfsgid(65534);
        ::setfsuid(65534);
        m_switchedUser = ::setfsuid(65534) == 65534;
    }
    // Writing is refused when a file cannot be made in the folder.
    const QByteArray probe = path + "/.probe-of-rights";
    // O_EXCL makes the probe a new file, so success proves the right to create one. It runs after
    // the change of user, with the rights the test will have.
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.constData());
    }
    // Other errors, such as a missing folder, do not count as a refusal of rights.
    m_works = fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS);
}

ReadOnlyFileSystem::ReadOnlyFileSystem(const QString& folder)
{
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_roFolder = canonical(folder);
    }
    g_roRefused.store(0);
    g_roArmed.store(true, std::memory_order_release);
}

ReadOnlyFileSystem::~ReadOnlyFileSystem() { g_roArmed.store(false, std::memory_order_release); }

int ReadOnlyFileSystem::refusedWrites() const { return g_roRefused.load(); }

ReadOnlyFolder::~ReadOnlyFolder()
{
    // Root's identity comes back before the chmod, which the substitute user could not do on a
    // folder it does not own.
    if (m_switchedUser) {
        ::setfsuid(0);
        ::setfsgid(0);
    }
    ::chmod(QFile::encodeName(m_folder).constData(), 0755);
}

}  // namespace diskfaults

#include "WholeFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <filesystem>
#include <system_error>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

constexpr int kDefaultNameMax = 255;

std::filesystem::path fsPath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// The longest name, in bytes of the file system's encoding, the folder takes.
int nameMaxOf(const QString& folder)
{
#ifdef Q_OS_UNIX
    const long n = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    if (n > 0 && n < 100000)
        return int(n);
#else
    Q_UNUSED(folder);
#endif
    return kDefaultNameMax;
}

// The file a path names once its symbolic links are followed (a link whose
// target is missing gives that target: the file is made there).
QString finalTarget(const QString& path)
{
    QString target = path;
    for (int depth = 0; depth < 16; ++depth) {
        const QFileInfo fi(target);
        if (!fi.isSymLink())
            break;
        target = fi.symLinkTarget();
    }
    return target;
}

struct Failure {
    QString reason;
    int error = 0;
};

Failure systemFailure(int error) { return {qt_error_string(error), error}; }

// The failure of a file operation: the text Qt took down when it failed
// (the system's own words), and the system's error number when it is known.
Failure fileFailure(const QFile& f, int error)
{
    const QString text = f.errorString();
    if (f.error() != QFileDevice::NoError && !text.isEmpty() && text != QLatin1String("Unknown error"))
        return {text, error};
    return error ? systemFailure(error) : Failure{text, 0};
}

// Writes every byte to an open unbuffered file: a short write is followed
// by another, which gives the system's reason when the disk is full.
std::optional<Failure> writeAll(QFile& f, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        errno = 0;
        const qint64 n = f.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return fileFailure(f, errno);
        done += n;
    }
#ifdef Q_OS_UNIX
    if (::fsync(f.handle()) != 0 && errno != EINVAL && errno != EROFS)
        return systemFailure(errno);
#endif
    return std::nullopt;
}

std::optional<Failure> writeWhole(const QString& path, const QByteArray& bytes)
{
    const QString target = finalTarget(path);
    const QFileInfo existing(target);
    if (existing.isDir())
        return systemFailure(EISDIR);
    const QString folder = existing.absolutePath();
    const int nameMax = nameMaxOf(folder);
    if (QFile::encodeName(existing.fileName()).size() > nameMax)
        return systemFailure(ENAMETOOLONG);
    // A file its owner made read-only is not replaced behind its back; the
    // failure names why it may not be written (its rights, or a file system
    // mounted read-only).
    if (existing.exists()) {
#ifdef Q_OS_UNIX
        errno = 0;
        if (::access(QFile::encodeName(target).constData(), W_OK) != 0)
            return systemFailure(errno ? errno : EACCES);
#else
        if (!existing.isWritable())
            return systemFailure(EACCES);
#endif
    }

    // A new file of a name no other file has, made with the rights new
    // files get.
    QFile tmp;
    std::optional<Failure> notMade;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp.setFileName(QDir(folder).filePath(WholeFileTemporaryName(existing.fileName(), nameMax)));
        errno = 0;
        if (tmp.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            break;
        notMade = fileFailure(tmp, errno);
        if (!QFileInfo::exists(tmp.fileName()))
            break;
    }
    if (!tmp.isOpen())
        return notMade;
    auto discard = [&tmp](const Failure& f) {
        tmp.close();
        tmp.remove();
        return f;
    };
    if (const auto failed = writeAll(tmp, bytes))
        return discard(*failed);
    // The new file keeps the rights of the one it replaces.
    if (existing.exists())
        tmp.setPermissions(existing.permissions());
    tmp.close();
    std::error_code ec;
    std::filesystem::rename(fsPath(tmp.fileName()), fsPath(target), ec);
    if (ec)
        return discard({QString::fromLocal8Bit(ec.message()), ec.value()});
    return std::nullopt;
}

}  // namespace

QString WholeFileTemporaryName(const QString& fileName, int nameMax)
{
    QString tail = QStringLiteral(".");
    for (int i = 0; i < 6; ++i)
        tail += QLatin1Char("abcdefghijklmnopqrstuvwxyz0123456789"[QRandomGenerator::global()->bounded(36)]);
    // Cut the name (a whole character at a time) until the name and its
    // tail fit the folder.
    QString base = fileName;
    while (!base.isEmpty() && QFile::encodeName(base + tail).size() > nameMax) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    return base + tail;
}

std::optional<QString> WriteWholeFile(const QString& path, const QByteArray& bytes, int* systemError)
{
    const std::optional<Failure> failed = writeWhole(path, bytes);
    if (systemError)
        *systemError = failed ? failed->error : 0;
    if (!failed)
        return std::nullopt;
    return failed->reason.isEmpty() ? QStringLiteral("Unknown error") : failed->reason;
}

QString FileNotWrittenMessage(const QString& path, const QString& reason)
{
    QString why = reason;
    if (why.endsWith(QLatin1Char('.')))
        why.chop(1);
    return QStringLiteral("The file %1 could not be written: %2.").arg(QDir::toNativeSeparators(path), why);
}

namespace {

// Adds bytes at the end of a file open for appending without a buffer: all
// of them, or none (the file is cut back to where it ended).
std::optional<QString> appendWhole(QFile& file, const QByteArray& bytes)
{
    const qint64 before = file.size();
    qint64 done = 0;
    while (done < bytes.size()) {
        errno = 0;
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            const Failure failed = fileFailure(file, errno);
            // The file ends where it ended before.
            file.resize(before);
            file.unsetError();
            return failed.reason.isEmpty() ? QStringLiteral("Unknown error") : failed.reason;
        }
        done += n;
    }
    return std::nullopt;
}

}  // namespace

LogAppender::LogAppender() = default;
LogAppender::~LogAppender() { close(); }

std::optional<QString> LogAppender::open(const QString& path)
{
    close();
    auto f = std::make_unique<QFile>(path);
    errno = 0;
    if (!f->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        const Failure failed = fileFailure(*f, errno);
        return failed.reason.isEmpty() ? QStringLiteral("Unknown error") : failed.reason;
    }
    m_file = std::move(f);
    m_path = path;
    return std::nullopt;
}

std::optional<QString> LogAppender::append(const QByteArray& bytes)
{
    if (!isOpen())
        return QStringLiteral("The file is not open");
    return appendWhole(*m_file, bytes);
}

void LogAppender::close()
{
    if (m_file)
        m_file->close();
    m_file.reset();
}

bool LogAppender::isOpen() const { return m_file && m_file->isOpen(); }

std::optional<QString> AppendWholeToFile(const QString& path, const QByteArray& bytes)
{
    LogAppender log;
    if (const auto why = log.open(path))
        return why;
    return log.append(bytes);
}

#include "WholeFile.h"
#include <QSaveFile>

std::optional<QString> WriteWholeFile(const QString& path, const QByteArray& bytes, bool directWriteFallback)
{
    QSaveFile f(path);
    f.setDirectWriteFallback(directWriteFallback);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return f.errorString();
    if (f.write(bytes) != bytes.size() || !f.flush() || f.error() != QFileDevice::NoError) {
        const QString why = f.errorString();
        f.cancelWriting();
        return why;
    }
    if (!f.commit())
        return f.errorString();
    return std::nullopt;
}

#pragma once
#include <QFile>
#include <QString>
#include <QStringList>

// The lines of a text file, without the line ends (empty lines dropped);
// none when it cannot be read.
inline QStringList FileLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromLatin1(f.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text.split('\n', Qt::SkipEmptyParts);
}

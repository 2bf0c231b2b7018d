#pragma once
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// Chooses the offscreen platform with one screen of the given size (96 dpi,
// no scaling) for the QApplication made after it; the screen's description
// is written into `dir`, which must outlive the application. False when it
// cannot be written.
inline bool UseTestScreen(int width, int height, const QTemporaryDir& dir)
{
    QFile f(dir.filePath(QStringLiteral("screen.json")));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QString(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": %1, "height": %2,
                        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                .arg(width)
                .arg(height)
                .toUtf8());
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(f.fileName()));
    return true;
}

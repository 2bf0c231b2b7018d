/*
 * Finds the folder of shipped files and the folder of the user's files, each of which an
 * environment variable can override, and looks a data file up in the user's folder before the
 * shipped one.
 */
#include "Paths.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace paths {

QString programFolder()
{
    const QByteArray env = qgetenv("TORVIMO_RESOURCES");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    // applicationDirPath needs an application object, so it is asked only when one exists.
    const QString exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    const QStringList candidates = {
        exeDir + "/resources",
        exeDir + "/../share/torvimo",
        QStringLiteral(TORVIMO_INSTALL_RESOURCES),
        QStringLiteral(TORVIMO_SOURCE_RESOURCES),
    };
    // The first absolute folder that holds strings.txt wins; relative candidates are passed over.
    for (const QString& c : candidates)
        if (!c.startsWith('/') ? false : QFileInfo(c + "/strings.txt").exists())
            return QDir(c).absolutePath();
    return QStringLiteral(TORVIMO_SOURCE_RESOURCES);
}

QString userDataFolder()
{
    QString dir;
    const QByteArray env = qgetenv("TORVIMO_DATA_DIR");
    if (!env.isEmpty())
        dir = QString::fromLocal8Bit(env);
    else
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/torvimo";
    QDir().mkpath(dir);
    return dir;
}

QString findDataFile(const QString& name)
{
    const QString user = userDataFolder() + "/" + name;
    if (QFileInfo::exists(user))
        return user;
    const QString shipped = programFolder() + "/" + name;
    if (QFileInfo::exists(shipped))
        return shipped;
    // Neither has it: the user's path lets a caller create the file there.
    return user;
}

QString appName() { return QStringLiteral("Torvimo"); }

}

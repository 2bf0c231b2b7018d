#pragma once
#include <compliance/tables/frmTestTables.h>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>

// Helpers of the test-table window tests.

// Copies every file below `from` to the same place below `to`, writable.
inline void CopyFolderTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(f));
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(f, target);
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
}

// With TORVIMO_SCREENSHOTS set: the window on one section page (and one
// measurement page when measTab >= 0) as <name>.png in that folder.
inline void ShootTableWindow(frmTestTables& w, int section, int measTab, const QString& name)
{
    const QString dir = qEnvironmentVariable("TORVIMO_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    w.findChild<QTabWidget*>("tabSections")->setCurrentIndex(section);
    if (measTab >= 0)
        w.findChild<QTabWidget*>("tabLoadMeas")->setCurrentIndex(measTab);
    QCoreApplication::processEvents();
    w.grab().save(QDir(dir).filePath(name + ".png"));
}

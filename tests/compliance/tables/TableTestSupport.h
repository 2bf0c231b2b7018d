#pragma once
#include <compliance/tables/frmTestTables.h>
#include <core/ui/WindowRegistry.h>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

// What the test-table tests share: a program folder made from library
// folders, the window a menu item opens, and golden transcripts.

// A program folder in a temporary directory holding copies of library
// folders (writable, so the tests may save into them).
struct CopiedLibrary {
    QTemporaryDir dir;
    // Copies everything below `from` into the program folder, keeping the
    // relative paths.
    void copyTree(const QString& from, const QString& into = {})
    {
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            const QString to = dir.filePath((into.isEmpty() ? QString() : into + "/") + QDir(from).relativeFilePath(f));
            QDir().mkpath(QFileInfo(to).path());
            QFile::copy(f, to);
            QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
    }
    QString path() const { return dir.path(); }
};

// Opens a window by its registry name, as its menu item does; the window
// shown, or nullptr.
inline frmTestTables* OpenTableWindow(const QString& name)
{
    if (!OpenRegisteredWindow(name))
        return nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<frmTestTables*>(t); f && f->objectName() == name && f->isVisible())
            return f;
    return nullptr;
}

// Compares a transcript with fixtures/golden/<name>.txt; with
// TORVIMO_UPDATE_GOLDEN set the file is written from the transcript first.
inline void CompareGolden(const QStringList& log, const QString& goldenFolder, const QString& name)
{
    const QString golden = goldenFolder + "/" + name + ".txt";
    if (qEnvironmentVariableIsSet("TORVIMO_UPDATE_GOLDEN")) {
        QFile f(golden);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(log.join('\n').toUtf8() + '\n');
    }
    QFile f(golden);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(golden));
    const QStringList expected = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(log, expected);
}

#pragma once
// What the test-table tests share: golden transcripts, the run's transcript
// with what the source refused, and screenshots of the window.
#include <compliance/tables/TableRun.h>
#include <compliance/tables/frmTestTables.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QtTest>

// The commands the source received, then what it refused as the run recorded it.
inline QStringList RunTranscript(QStringList log, const tables::TableRun& run)
{
    for (const QString& e : run.sourceErrors())
        for (const QString& line : e.split('\n', Qt::SkipEmptyParts))
            log << "source error: " + line.trimmed();
    return log;
}

// Compares a transcript with fixtures/golden/<name>; with
// TORVIMO_UPDATE_GOLDEN set the file is written first.
inline void CompareGolden(const QStringList& log, const QString& name)
{
    const QString golden = QFINDTESTDATA("fixtures/golden") + "/" + name;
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

// With TORVIMO_SCREENSHOTS set: the window as it looks, one PNG per page.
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

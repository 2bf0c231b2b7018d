// The program's list of long operations: each has one kind, the five
// monitors (the measurement cycle, the harmonic log, the trace capture, the
// watt-hour meter's reading, the IEC window's reading) are monitors and the lists, tests and
// calibrations are runs, and every place
// of the program that takes the source for a long operation takes it from
// an entry of the list, never under a name of its own.
#include <core/LinkHealth.h>
#include <core/LongOperations.h>
#include <core/SourceOwner.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

QDir sourceDir()
{
    return QDir(QString::fromLocal8Bit(qgetenv("TORVIMO_RESOURCES")) + "/../src");
}

QString readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

}  // namespace

class TestLongOperations : public QObject {
    Q_OBJECT

private slots:
    // Each entry of the list has a name, one of the two kinds and a way a
    // close stops it; no name twice (the status texts tell them apart by it).
    void everyEntryHasAKind()
    {
        QSet<QString> names;
        for (const LongOperation* op : LongOperationList) {
            QVERIFY(op);
            QVERIFY2(!op->text().isEmpty(), "an operation without a name");
            QVERIFY2(op->kind == OperationKind::Run || op->kind == OperationKind::Monitor,
                     qPrintable(op->text() + ": no kind"));
            QVERIFY2(op->stop == RunStop::Abort || op->stop == RunStop::NextWait,
                     qPrintable(op->text() + ": no way to stop it"));
            QVERIFY2(!names.contains(op->text()), qPrintable(op->text() + " is listed twice"));
            names << op->text();
        }
    }

    // Every operation declared in the list's header is in the list.
    void everyDeclaredOperationIsListed()
    {
        const QString header = readAll(sourceDir().filePath("core/LongOperations.h"));
        QVERIFY(!header.isEmpty());
        static const QRegularExpression declared(
            QStringLiteral("inline constexpr LongOperation (\\w+)\\s*\\{\\s*\"([^\"]+)\""));
        int count = 0;
        for (auto m = declared.globalMatch(header); m.hasNext();) {
            const QRegularExpressionMatch hit = m.next();
            ++count;
            QVERIFY2(FindLongOperation(hit.captured(2)),
                     qPrintable("ops::" + hit.captured(1) + " (\"" + hit.captured(2) + "\") is not in the list"));
        }
        QCOMPARE(count, int(LongOperationList.size()));
    }

    void theKindOfEach_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("monitor");
        QTest::newRow("measurement cycle") << "measurement cycle" << true;
        QTest::newRow("harmonic log") << "harmonic log" << true;
        QTest::newRow("trace capture") << "trace capture" << true;
        QTest::newRow("watt-hour meter") << "watt-hour meter" << true;
        QTest::newRow("IEC window's readings") << "IEC window's readings" << true;
        QTest::newRow("transient list") << "transient list run" << false;
        QTest::newRow("transient program") << "transient program run" << false;
        QTest::newRow("sequencer") << "sequencer run" << false;
        QTest::newRow("test table") << "test-table run" << false;
        QTest::newRow("IEC test") << "IEC 61000-4-11 test" << false;
        QTest::newRow("firmware test") << "firmware test" << false;
        QTest::newRow("measurement calibration") << "measurement calibration" << false;
        QTest::newRow("high-frequency calibration") << "high-frequency calibration" << false;
        QTest::newRow("EUT acquisition") << "EUT acquisition" << false;
    }
    void theKindOfEach()
    {
        QFETCH(QString, name);
        QFETCH(bool, monitor);
        const LongOperation* op = FindLongOperation(name);
        QVERIFY2(op, qPrintable(name + " is not in the list"));
        QCOMPARE(op->kind, monitor ? OperationKind::Monitor : OperationKind::Run);
    }

    // Beside a monitor nothing holds the source between its passes; a run's
    // or a monitor's start is refused naming it, a single action is not; a
    // pass holds the source without telling the windows that disable their
    // controls for a run. Beside a run a monitor's start is refused.
    void startsBesideAMonitorAndARun()
    {
        ResetSourceOwnerForTests();
        QObject context;
        int told = 0;
        OnSourceHoldChanged(&context, [&](bool) { ++told; });
        {
            const RunScope log(ops::MeasurementCycle);
            QCOMPARE(log.kind(), OperationKind::Monitor);
            QVERIFY(MonitorInProgress());
            QVERIFY(!AnyRunInProgress());
            QVERIFY(SourceHolder().isEmpty());
            QVERIFY(!SourceRefusesHere());
            QCOMPARE(RunStartRefusal(),
                     QStringLiteral("Not started: the measurement cycle is running. Start again when it has ended."));
            QCOMPARE(ActionStartRefusal(), QString());
            {
                const MonitorPass pass(log);
                QCOMPARE(SourceHolder(), QStringLiteral("measurement cycle"));
                QVERIFY(!RunHoldsSource());
            }
            QVERIFY(SourceHolder().isEmpty());
            QCOMPARE(told, 0);
        }
        QVERIFY(!MonitorInProgress());
        QCOMPARE(RunStartRefusal(), QString());
        {
            const RunScope run(ops::TransientListRun);
            QVERIFY(RunHoldsSource());
            QCOMPARE(told, 1);
            QCOMPARE(RunStartRefusal(), RunRefusedText);
            QCOMPARE(ActionStartRefusal(), RunRefusedText);
        }
        QCOMPARE(told, 2);
    }

    // Every RunScope and SourceHold of the program (outside the core that
    // defines them) is made from an entry of the list: an operation added
    // under a name of its own, with no kind, fails here.
    void everyOperationOfTheProgramIsAnEntry()
    {
        const QDir src = sourceDir();
        QVERIFY2(src.exists(), qPrintable(src.path()));
        static const QRegularExpression made(QStringLiteral(
            "(?:\\bRunScope>?\\s+\\w+\\s*[({]|\\bSourceHold>?\\s+\\w+\\s*[({]|make_unique<(?:RunScope|SourceHold)>\\()"
            "(?:std::in_place,\\s*)?([^;]*)"));
        static const QRegularExpression entry(QStringLiteral("^ops::(\\w+)\\b"));
        const QString header = readAll(src.filePath("core/LongOperations.h"));
        int found = 0;
        QSet<QString> entriesTaken;
        QDirIterator it(src.path(), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = src.relativeFilePath(path);
            if (rel.startsWith("core/"))
                continue;
            const QString text = readAll(path);
            for (auto m = made.globalMatch(text); m.hasNext();) {
                const QRegularExpressionMatch hit = m.next();
                const QString args = hit.captured(1).trimmed();
                const QRegularExpressionMatch e = entry.match(args);
                QVERIFY2(e.hasMatch(), qPrintable(rel + " takes the source as \"" + hit.captured(0).simplified() +
                                                  "\", not from an entry of the list of long operations"));
                QVERIFY2(header.contains("LongOperation " + e.captured(1) + "{"),
                         qPrintable(rel + ": ops::" + e.captured(1) + " is no entry of the list"));
                ++found;
                entriesTaken << e.captured(1);
            }
        }
        // And each entry of the list is what some part of the program takes
        // the source as: a long operation that takes it under no entry (a
        // timer that talks with no kind) leaves its entry unused.
        static const QRegularExpression entryName(
            QStringLiteral("inline constexpr LongOperation (\\w+)\\s*\\{"));
        for (auto m = entryName.globalMatch(header); m.hasNext();) {
            const QString name = m.next().captured(1);
            QVERIFY2(entriesTaken.contains(name), qPrintable("ops::" + name + ": no part of the program takes the source as it"));
        }
        // The scan found the program's operations (it would pass on nothing).
        QVERIFY2(found >= int(LongOperationList.size()), qPrintable(QString::number(found)));
    }
};

QTEST_MAIN(TestLongOperations)
#include "tst_longoperations.moc"

// The six test-table windows' EUT acquisition against a source that leaves
// ONE kind of query unanswered while it answers everything else: a reading
// that never came stays missing in every value computed from it (totals,
// unbalance, the limits chosen by the total), in every field of the data
// file, in the page read back from that file and in the printed report,
// and no verdict over it is given ("n/m", never Pass). The status names the
// reading that did not come.
#include "LinkLossCase.h"
#include "MissingReadingsCase.h"
#include <QtTest>

class TestMissingTables : public QObject {
    Q_OBJECT
private slots:
    void missingStaysMissing_data()
    {
        QTest::addColumn<QString>("standard");
        QTest::addColumn<QString>("query");
        for (const QString s : {"DO160", "MS704", "ABD", "A350", "AMD24", "B787"})
            for (const QString& q : missing::TableQueries(s))
                QTest::addRow("%s, %s unanswered", qPrintable(s), qPrintable(q)) << s << q;
    }
    void missingStaysMissing()
    {
        QFETCH(QString, standard);
        QFETCH(QString, query);
        MissingSeen seen;
        missing::tableWindow(standard, query, seen);
        if (QTest::currentTestFailed())
            return;
        CheckMissingSeen(seen);
    }

    // A source that falls silent part-way through a measurement: the link's
    // one box, and the page keeps the measurement before with the verdicts
    // judged from it (a verdict shown belongs to the readings shown); the
    // data file stays as that measurement wrote it.
    void silentPartWayKeepsTheVerdictsShown_data()
    {
        QTest::addColumn<QString>("standard");
        for (const QString s : {"DO160", "MS704", "ABD", "A350", "AMD24", "B787"})
            QTest::newRow(qPrintable(s)) << s;
    }
    void silentPartWayKeepsTheVerdictsShown()
    {
        QFETCH(QString, standard);
        missing::SilentPartWay seen;
        missing::tableSilentPartWay(standard, seen);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(seen.shownAfter, seen.shownBefore);
        QCOMPARE(seen.fileAfter, seen.fileBefore);
        QVERIFY(!seen.fileBefore.isEmpty());
        QCOMPARE(seen.boxes.size(), 1);
        QVERIFY2(seen.boxes.first().startsWith("The AC source stopped answering"), qPrintable(seen.boxes.first()));
        QVERIFY2(seen.status.contains("the measurement was not recorded"), qPrintable(seen.status));
    }
};

QTEST_MAIN(TestMissingTables)
#include "tst_missingtables.moc"

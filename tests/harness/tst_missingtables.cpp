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

    // Not measured reads in each window as its Part gives a value without
    // its reading: a verdict box "n/a" (the power factor with phase A's
    // current angle unanswered, whatever both limits would say: no verdict
    // from what hangs on a reading that did not come), the unbalance of a
    // total that did not come "-- %", the total itself "n/a"; and the
    // status that names what did not come names that word.
    void notMeasuredReadsOneWord_data()
    {
        QTest::addColumn<QString>("standard");
        QTest::addColumn<QString>("query");
        QTest::addColumn<double>("powerFactor");
        for (const QString s : {"MS704", "A350", "AMD24", "B787"}) {
            QTest::addRow("%s, no angle, both limits would pass", qPrintable(s))
                << s << QString("fetc:curr:harm:phas? 1") << 0.99;
            QTest::addRow("%s, no angle, both limits would fail", qPrintable(s))
                << s << QString("fetc:curr:harm:phas? 1") << 0.3;
        }
        for (const QString s : {"DO160", "MS704", "ABD", "A350", "AMD24", "B787"})
            QTest::addRow("%s, no apparent power", qPrintable(s)) << s << QString("fetc:pow:ac:app?") << 0.9;
    }
    void notMeasuredReadsOneWord()
    {
        QFETCH(QString, standard);
        QFETCH(QString, query);
        QFETCH(double, powerFactor);
        missing::NotMeasuredWords seen;
        missing::tableNotMeasuredWords(standard, query, powerFactor, seen);
        if (QTest::currentTestFailed())
            return;
        if (query.startsWith("fetc:curr:harm:phas?")) {
            // Answered, the same readings are judged.
            QVERIFY2(seen.answeredVerdict == "Pass" || seen.answeredVerdict == "Fail",
                     qPrintable(seen.answeredVerdict));
            QCOMPARE(seen.verdict, QString("n/a"));
        } else {
            QCOMPARE(seen.totalVa, QString("n/a"));
            QCOMPARE(seen.unbalance, QString("-- %"));
        }
        QVERIFY2(seen.status.endsWith("; what depends on it is not measured (n/a)."), qPrintable(seen.status));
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

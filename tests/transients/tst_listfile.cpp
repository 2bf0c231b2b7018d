/*
 * Checks the reading and writing of transient list files, both through real files and through text
 * in memory. Most cases start from the fixture bench.TRL, either as it stands or with a line
 * replaced, and compare the parsed contents or the exact reason for refusal. An empty string from
 * the load, save and parse functions means success. Slots ending in _data supply the rows for the
 * slot of the same name, and each case fills its own ListFileContents, so the tests do not depend
 * on their order.
 */
#include <QtTest>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>
#include <transients/ListFile.h>

using namespace lists;

// The transient list file: reading, writing whole, and refusing files whose
// counts or layout are wrong.
class TestListFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Opened without text mode, so CR LF line ends reach the comparisons untranslated.
    static QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString fixture(const char* name) { return QFINDTESTDATA(QString("fixtures/") + name); }

private slots:
    void readsTheBenchFile()
    {
        ListFileContents c;
        QCOMPARE(LoadListFile(fixture("bench.TRL"), c), QString());
        QCOMPARE(c.comment, QString("Bench \"A\", 3 phases, rev 2"));
        QCOMPARE(c.listCount, 5);
        QCOMPARE(c.select, (std::array<int, 4>{1, 1, 0, 1}));
        QCOMPARE(c.phaseOption, (std::array<bool, 2>{false, true}));
        QCOMPARE(c.phaseAngle, 30.5f);
        QCOMPARE(c.triggerIndex, 1);
        QVERIFY(!c.autoStep);
        QVERIFY(c.onceStep);
        // The first index is the list and the second the point, both counted from 1.
        QCOMPARE(c.lists.count(4), 3);
        QCOMPARE(c.lists.count(7), 0);
        QCOMPARE(c.lists.count(14), 2);
        QCOMPARE(c.lists.at(3, 1), ListPoint::txt("max"));
        QCOMPARE(c.lists.at(3, 2), ListPoint::num(10));
        QCOMPARE(c.lists.at(6, 3), ListPoint::txt("MYWAVE"));
        QCOMPARE(c.lists.at(1, 3), ListPoint::num(1e-6));
        QCOMPARE(c.lists.at(7, 1), ListPoint());
        QCOMPARE(c.lists.at(14, 4), ListPoint::num(5));  // beyond the count: kept as it stands
    }

    void roundTripIsByteForByte()
    {
        ListFileContents c;
        QCOMPARE(LoadListFile(fixture("bench.TRL"), c), QString());
        const QString out = dir.filePath("copy.TRL");
        QCOMPARE(SaveListFile(out, c), QString());
        // Equal bytes also pin what a comparison of the lists would miss, such as quoting and
        // number forms. Point 4 of list 14, which lies beyond that list's count of 2, must be
        // written back as well.
        QCOMPARE(bytes(out), bytes(fixture("bench.TRL")));
        ListFileContents again;
        QCOMPARE(LoadListFile(out, again), QString());
        QVERIFY(again.lists == c.lists);
    }

    void outOfRangeCountsAreRefused()
    {
        ListFileContents c;
        c.comment = "before";
        QCOMPARE(LoadListFile(fixture("counts_out_of_range.TRL"), c),
                 QString("The list file counts_out_of_range.TRL cannot be read: the point count of the \"Volt(A)\" "
                         "list on line 7 is 150, outside 0 to 100.\r\nNothing was loaded."));
        QCOMPARE(c.comment, QString("before"));
        QCOMPARE(c.lists.count(1), 0);
    }

    // The bench file with one line replaced.
    void damagedFiles_data()
    {
        // Lines are counted from 1, as in the messages.
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("text");  // "<cut>": the file ends before the line
        QTest::addColumn<QString>("reason");
        QTest::newRow("negative count") << 7 << "3,3,3,3,3,3,0,0,0,3,3,3,3,-1"
                                        << "the point count of the \"Acq Trig\" list on line 7 is -1, outside 0 to 100";
        QTest::newRow("list count above the repeat box") << 2 << "100000,1,1,0,1,0,-1"
                                                         << "the list count on line 2 is 100000, outside -32768 to 99999";
        QTest::newRow("selection a check box refuses") << 2 << "5,1,3,0,1,0,-1"
                                                       << "a list selection on line 2 is 3, outside 0 to 2";
        QTest::newRow("text where a number belongs") << 3 << "\"thirty\"" << "field 1 of line 3 is no number";
        QTest::newRow("missing field") << 2 << "5,1,1,0,1,0" << "line 2 holds 6 fields instead of 7";
        QTest::newRow("extra field") << 9 << "0.25,50,10,80,5,\"SQUARE\",,,,80,5,\"SQUARE\",1,0,9"
                                     << "line 9 holds 15 fields instead of 14";
        QTest::newRow("quote not closed") << 8 << "0.5,60,\"max,120" << "a quote on line 8 is not closed";
        QTest::newRow("file cut short") << 50 << "<cut>" << "the file ends before line 50";
    }
    void damagedFiles()
    {
        QFETCH(int, line);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        QStringList lines = QString::fromUtf8(bytes(fixture("bench.TRL"))).split("\r\n");
        if (text == "<cut>")
            lines = lines.mid(0, line - 1);
        else
            lines[line - 1] = text;
        ListFileContents c;
        QCOMPARE(ParseListFileText(lines.join("\r\n"), c), reason);
        // A fresh ListFileContents has a list count of 1 and the bench file 5, so 1 shows that the
        // good lines before the fault were not taken over either.
        QCOMPARE(c.listCount, 1);  // nothing taken over
    }

    void writerFields()
    {
        ListFileContents c;
        c.comment = "two\r\nlines";
        // The largest list count the reader accepts, so reading it back below also tests that
        // limit.
        c.listCount = 99999;
        c.triggerIndex = 2;
        c.lists.at(1, 1) = ListPoint::num(0.001);
        c.lists.at(5, 1) = ListPoint::txt("max");
        c.lists.at(6, 1) = ListPoint::txt("say \"hi\"");
        c.lists.setCount(1, 1);
        const QStringList lines = ListFileText(c).split("\r\n");
        // Six lines of settings, one of counts and 100 of points make 107; the split adds an empty
        // piece after the last CR LF.
        QCOMPARE(lines.size(), 108);  // 107 lines, each ended by CR LF
        // CR and LF each become a blank, since a line break inside the comment would shift all the
        // lines after it.
        QCOMPARE(lines.at(0), QString("two  lines"));
        QCOMPARE(lines.at(1), QString("99999,0,1,1,1,-1,0"));
        QCOMPARE(lines.at(2), QString("0"));
        QCOMPARE(lines.at(3), QString("2"));
        QCOMPARE(lines.at(4), QString("-1"));
        QCOMPARE(lines.at(5), QString("0"));
        QCOMPARE(lines.at(6), QString("1,0,0,0,0,0,0,0,0,0,0,0,0,0"));
        // The row has 14 fields, one per list, with empty ones for unset points. Lists 5 and 6
        // have a count of 0, yet their points are written; quotes inside a text are doubled.
        QCOMPARE(lines.at(7), QString("0.001,,,,\"max\",\"say \"\"hi\"\"\",,,,,,,,"));
        ListFileContents back;
        QCOMPARE(ParseListFileText(ListFileText(c), back), QString());
        QCOMPARE(back.lists.at(6, 1), ListPoint::txt("say \"hi\""));
        QCOMPARE(back.listCount, 99999);
    }

    // A point is written in the convention's number form: plain digits
    // between 1E-04 and 1E+15, the exponent form outside; it reads back.
    void numberForms_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("field");
        QTest::newRow("dwell 1E-05") << 1e-5 << "1E-05";
        QTest::newRow("1.5E-05") << 1.5e-5 << "1.5E-05";
        QTest::newRow("-2E-06") << -2e-6 << "-2E-06";
        // The lower bound itself still takes plain digits, whereas the upper bound 1E+15 below
        // already takes the exponent form.
        QTest::newRow("0.0001") << 1e-4 << "0.0001";
        QTest::newRow("0.001") << 0.001 << "0.001";
        QTest::newRow("2.5") << 2.5 << "2.5";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("1E+15") << 1e15 << "1E+15";
    }
    void numberForms()
    {
        QFETCH(double, value);
        QFETCH(QString, field);
        ListFileContents c;
        c.lists.at(1, 1) = ListPoint::num(value);
        c.lists.setCount(1, 1);
        const QStringList lines = ListFileText(c).split("\r\n");
        QCOMPARE(lines.at(7).section(',', 0, 0), field);
        ListFileContents back;
        QCOMPARE(ParseListFileText(ListFileText(c), back), QString());
        QCOMPARE(back.lists.at(1, 1), ListPoint::num(value));
    }

    // Every value is taken as written, an empty field within a list's count
    // too; the grid then ends that list at the gap.
    void emptyPointWithinTheCountIsRead()
    {
        QStringList lines = QString::fromUtf8(bytes(fixture("bench.TRL"))).split("\r\n");
        lines[8] = "0.25,,10,80,5,\"SQUARE\",,,,80,5,\"SQUARE\",1,0";
        ListFileContents c;
        QCOMPARE(ParseListFileText(lines.join("\r\n"), c), QString());
        QCOMPARE(c.lists.count(2), 3);
        QCOMPARE(c.lists.at(2, 2), ListPoint());
        QCOMPARE(c.lists.at(2, 3), ListPoint::num(60));
        QCOMPARE(c.listCount, 5);
    }

    void quotedNumbersAreRead()
    {
        QStringList lines = QString::fromUtf8(bytes(fixture("bench.TRL"))).split("\r\n");
        // The content decides the kind of a point, not the quotes: "0.5" in quotes is read as a
        // number, while max and SINUSOID without quotes are read as text.
        lines[7] = "\"0.5\",60,max,120,\"max\",SINUSOID,,,,118.5,\"max\",\"SQUARE\",0,1";
        ListFileContents c;
        QCOMPARE(ParseListFileText(lines.join("\r\n"), c), QString());
        QCOMPARE(c.lists.at(1, 1), ListPoint::num(0.5));
        QCOMPARE(c.lists.at(3, 1), ListPoint::txt("max"));
        QCOMPARE(c.lists.at(6, 1), ListPoint::txt("SINUSOID"));
    }

    // Even empty contents exceed the limit: 100 point rows of 13 commas and CR LF make 1500 bytes.
    // With SIGXFSZ ignored, the write beyond 512 bytes returns an error instead of ending the
    // process.
    void failedWriteKeepsTheOldFile()
    {
        // A directory of its own, because the shared one may hold copy.TRL and the listing at the
        // end expects a single file.
        QTemporaryDir own;
        const QString path = own.filePath("kept.TRL");
        QVERIFY(QFile::copy(fixture("bench.TRL"), path));
        ListFileContents c;
        c.comment = "new contents";
        // Files may not grow beyond 512 bytes while saving: the write fails.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft
        // one again.
        small.rlim_cur = 512;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const QString error = SaveListFile(path, c);
        // Restored before the checks, because a failed QVERIFY leaves the function at once and the
        // limit would then hold for the tests after it.
        setrlimit(RLIMIT_FSIZE, &old);
        QVERIFY(error.startsWith("The list file kept.TRL could not be written: "));
        QVERIFY(error.endsWith(".\r\nA file of that name that existed before is unchanged."));
        QCOMPARE(bytes(path), bytes(fixture("bench.TRL")));
        QCOMPARE(QDir(own.path()).entryList(QDir::Files), QStringList{"kept.TRL"});  // no temporary left
    }
};

QTEST_MAIN(TestListFile)
#include "tst_listfile.moc"

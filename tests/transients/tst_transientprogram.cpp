/*
 * Pins down the text format of transient programs by writing a sample program, reading it back and
 * comparing the result with expected lines and fields. Text goes through WriteTransientProgram and
 * ReadTransientProgram in memory, or through SaveTransientList and LoadTransientList on disk, with
 * TransientDocument adding the current file name. A text has 13 header lines, then one line per
 * step, and a grid of fewer than 100 steps closes with an "Empty" row. Bad input must give ok ==
 * false and no rows, so a partly read program is never handed on.
 */
#include <transients/TransientProgramFile.h>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace transient;

class TstTransientProgram : public QObject {
    Q_OBJECT
private:
    // Returns a fresh program on each call, so a test may change its copy without affecting the
    // others. It is no slot, so QtTest does not run it as a test.
    static TransientProgram sample()
    {
        TransientProgram p;
        p.comment = "Dip, \"fast\", then sweep";
        p.absolute = false;
        p.vNom = "115.0";
        p.fNom = "400.0";
        p.cycles = 1;
        p.steady = true;
        p.phase = {1, 1, 0};
        p.mode = RunMode::Continuous;
        p.runCount = 12;
        p.trig = TrigSource::Bus;
        p.autoPacing = false;
        p.once = true;
        p.banner = 1;
        // The cells run type, time, volt, frequency and so on. The "0,5" is deliberate: several
        // tests expect it to come back as "0.5".
        p.rows = {{"V Drop", "2", "50", "100", "1", -1, "", {}},
                  {"F Sweep", "0,5", "100", "110", "3", 2, "", {}},
                  {"Delay", "1", "", "", "1", -1, "", {}}};
        return p;
    }

private slots:
    void writesTheDocumentedLines()
    {
        // Splitting at LF alone leaves the CR on each piece, so the comparisons below also prove
        // the CR LF line ends.
        const QList<QByteArray> lines = WriteTransientProgram(sample()).split('\n');
        QCOMPARE(lines.at(0), QByteArray("Dip, \"fast\", then sweep\r"));
        QCOMPARE(lines.at(1), QByteArray("0,\"115.0\",\"400.0\"\r"));
        QCOMPARE(lines.at(3), QByteArray("7\r"));   // steady + A + B
        QCOMPARE(lines.at(7), QByteArray("0\r"));
        QCOMPARE(lines.at(8), QByteArray("-1\r"));
        // A number typed with a decimal comma is kept with ".".
        QCOMPARE(lines.at(14), QByteArray("\"F Sweep\",\"0.5\",\"100\",\"110\",\"3\",\"2\",\"\"\r"));
        // Three steps give four row lines, the last one the end row.
        QCOMPARE(lines.at(16).left(8), QByteArray("\"Empty\","));
        QCOMPARE(lines.size(), 18);   // 17 lines and the empty text after the last CR LF
    }

    void roundTripsThroughTlsAndDtl()
    {
        QTemporaryDir dir;
        for (const QString& name : {QString("prog.tls"), QString("torvimo.dtl")}) {
            const QString path = dir.filePath(name);
            QVERIFY(SaveTransientList(path, sample()));
            const LoadResult r = LoadTransientList(path, true);
            QVERIFY2(r.ok, qPrintable(r.error));
            const TransientProgram& p = r.program;
            QCOMPARE(p.comment, sample().comment);
            QCOMPARE(p.absolute, false);
            QCOMPARE(p.vNom, QString("115.0"));
            QCOMPARE(p.cycles, 1);
            QVERIFY(p.steady);
            // The extra parentheses keep the commas inside the braces from being taken as
            // separators of macro arguments.
            QCOMPARE(p.phase, (std::array<int, 3>{1, 1, 0}));
            QCOMPARE(p.mode, RunMode::Continuous);
            QCOMPARE(p.runCount, 12);
            QCOMPARE(p.trig, TrigSource::Bus);
            QVERIFY(p.once);
            QVERIFY(!p.autoPacing);
            // Three rows were saved; the end row is read back as a fourth, so the row count after
            // a load is not the number of steps.
            QCOMPARE(p.rows.size(), 4);
            QCOMPARE(p.rows.at(1).time, QString("0.5"));   // in the workstation's notation
            QCOMPARE(p.rows.at(1).waveform, 2);
            QCOMPARE(p.rows.at(3).type, QString("Empty"));
        }
    }

    // Cell texts holding double quotes, with and without a comma after
    // them, are written with the quote doubled and read back whole.
    void quotesInCellsRoundTrip_data()
    {
        QTest::addColumn<QString>("cell");
        // Written as "A""B, C" within its outer quotes. A reader that took the inner quote for the
        // end of the cell would split it at the comma.
        QTest::newRow("quote and comma") << "A\"B, C";
        QTest::newRow("quote alone") << "A\"B";
        QTest::newRow("quotes around") << "\"x\"";
        // A cell of two quotes becomes six in the text: each is doubled, and one more stands at
        // either end.
        QTest::newRow("doubled") << "\"\"";
    }
    void quotesInCellsRoundTrip()
    {
        QFETCH(QString, cell);
        TransientProgram p = sample();
        // Quotes are tried in the last cell of a row, in a middle cell and in the header's nominal
        // voltage, since each is followed by something different.
        p.rows[2].extra = cell;
        p.rows[0].volt = cell;
        p.vNom = cell;
        const QByteArray text = WriteTransientProgram(p);
        const LoadResult r = ReadTransientProgram(text, true, TransientProgram());
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.program.rows.size(), 4);
        QCOMPARE(r.program.rows.at(2).extra, cell);
        QCOMPARE(r.program.rows.at(0).volt, cell);
        // The untouched row between the two altered ones shows that the reader did not lose its
        // place.
        QCOMPARE(r.program.rows.at(1).time, QString("0.5"));
        QCOMPARE(r.program.vNom, cell);
    }

    // A file as it is stored, with a doubled quote in the last cell.
    void quotedCellFixture()
    {
        // Reading stored bytes checks the reader by itself; a round trip would also pass if writer
        // and reader shared the same mistake.
        const LoadResult r = LoadTransientList(QFINDTESTDATA("fixtures/quoted_cell.tls"), true);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.program.rows.size(), 2);
        QCOMPARE(r.program.rows.at(0).extra, QString("A\"B, C"));
        QCOMPARE(r.program.rows.at(1).type, QString("Empty"));
    }

    // A waveform name not in the Waveform list is written as typed where a
    // name in it keeps its position, and both read back as they were.
    void waveformNamesKeptAsTyped()
    {
        TransientProgram p = sample();
        // The position stays -1 from the sample, so the name takes its place in the sixth field.
        // On reading, a name sets waveName and leaves waveform at -1, while a position leaves
        // waveName empty.
        p.rows[0].waveName = "sine";    // not in the list as typed
        p.rows[1].waveform = 3;         // in the list: its position, as always
        const QByteArray text = WriteTransientProgram(p);
        const QList<QByteArray> lines = text.split('\n');
        QCOMPARE(lines.at(13), QByteArray("\"V Drop\",\"2\",\"50\",\"100\",\"1\",\"sine\",\"\"\r"));
        QCOMPARE(lines.at(14), QByteArray("\"F Sweep\",\"0.5\",\"100\",\"110\",\"3\",\"3\",\"\"\r"));
        QCOMPARE(lines.at(15), QByteArray("\"Delay\",\"1\",\"\",\"\",\"1\",\"-1\",\"\"\r"));
        const LoadResult r = ReadTransientProgram(text, true);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.program.rows.at(0).waveform, -1);
        QCOMPARE(r.program.rows.at(0).waveName, QString("sine"));
        QCOMPARE(r.program.rows.at(1).waveform, 3);
        QVERIFY(r.program.rows.at(1).waveName.isEmpty());
        QCOMPARE(r.program.rows.at(2).waveform, -1);
        QVERIFY(r.program.rows.at(2).waveName.isEmpty());
        // The program read back already ends in an "Empty" row, so this also shows that writing it
        // does not add a second one.
        QCOMPARE(WriteTransientProgram(r.program), text);
    }

    // A name in a file that would change a command if sent is refused as
    // the run refuses it, naming the step: the file is not taken.
    void unsendableWaveformNameRefused_data()
    {
        // "field" is the raw text in the file, quotes included; "name" is the decoded value that
        // the error message must show.
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("name");
        QTest::newRow("separator") << QByteArray("\"SQUARE;:OUTP 0\"") << "SQUARE;:OUTP 0";
        QTest::newRow("comma") << QByteArray("\"A,B\"") << "A,B";
        QTest::newRow("blank inside") << QByteArray("\"MY WAVE\"") << "MY WAVE";
        QTest::newRow("block") << QByteArray("\"#12AB\"") << "#12AB";
        QTest::newRow("quote") << QByteArray("\"A\"\"B\"") << "A\"B";
    }
    void unsendableWaveformNameRefused()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, name);
        // Thirteen header lines and a valid first step precede the field under test, so the
        // refusal must name step 2 and must also discard the good step 1.
        const QByteArray text = "c\r\n-1,\"120\",\"60\"\r\n0\r\n2\r\n1\r\n1\r\n0\r\n-1\r\n0\r\n0\r\n1\r\n0\r\n0\r\n"
                                "\"V Step\",\"0.2\",\"100\",\"\",\"0\",\"-1\",\"\"\r\n"
                                "\"V Step\",\"0.2\",\"90\",\"\",\"0\","
                                + field + ",\"\"\r\n\"Empty\",\"\",\"\",\"\",\"\",\"-1\",\"\"\r\n";
        const LoadResult r = ReadTransientProgram(text, true);
        QVERIFY(!r.ok);
        QVERIFY(r.program.rows.isEmpty());
        QCOMPARE(r.error, "Step 2 names the waveform \"" + name + "\", which cannot be sent: a waveform name holds no "
                          "\";\", \",\", quotes, \"#\", blanks or line ends.");
    }

    void fullGridHasNoEndRow()
    {
        TransientProgram p;
        // Voltages count from 0 to 99, so the last row reading "99" shows that no row was dropped
        // or shifted.
        for (int i = 0; i < 100; ++i)
            p.rows.append({"V Step", "1", QString::number(i), "60", "1", -1, "", {}});
        const QByteArray text = WriteTransientProgram(p);
        // 100 rows fill the grid, so the text ends after them and the reader must accept the
        // missing end row, which it refuses in a shorter program.
        QCOMPARE(text.count("\r\n"), 13 + 100);
        const LoadResult r = ReadTransientProgram(text, true);
        QVERIFY(r.ok);
        QCOMPARE(r.program.rows.size(), 100);
        QCOMPARE(r.program.rows.last().volt, QString("99"));
    }

    void outOfRangeIndexesFallBack()
    {
        // The 7 and the 3 are indexes beyond their choices. Unlike a text cut short, they do not
        // fail the load; mode and trigger source fall back to Run and Immediate.
        const QByteArray text = "c\r\n-1,\"120\",\"60\"\r\n0\r\n0\r\n7\r\n3\r\n-1\r\n-1\r\n0\r\n0\r\n1\r\n0\r\n0\r\n"
                                "\"Empty\",\"\",\"\",\"\",\"\",\"-1\",\"\"\r\n";
        const LoadResult r = ReadTransientProgram(text, true);
        QVERIFY(r.ok);
        QCOMPARE(r.program.mode, RunMode::Run);
        QCOMPARE(r.program.trig, TrigSource::Immediate);
    }

    void cutShortFilesFailAndKeepNoRows_data()
    {
        // A positive value keeps that many whole lines; a negative one removes that many bytes
        // from the end.
        QTest::addColumn<int>("keep");
        QTest::newRow("header only") << 1;
        QTest::newRow("mid options") << 5;
        // 13 header lines and all 3 steps are whole here; only the end row is lacking, and that
        // alone must fail the load.
        QTest::newRow("rows without end row") << 16;
        // With an end row of 29 bytes, as spelled out in these tests, 11 more come off the "Delay"
        // row, which then stops inside its fifth cell with the quote still open.
        QTest::newRow("row cut in a field") << -40;
    }
    void cutShortFilesFailAndKeepNoRows()
    {
        QFETCH(int, keep);
        const QByteArray full = WriteTransientProgram(sample());
        QByteArray cut;
        if (keep > 0) {
            const QList<QByteArray> lines = full.split('\n');
            for (int i = 0; i < keep; ++i)
                cut += lines.at(i) + '\n';
        } else
            cut = full.left(full.size() + keep);
        const LoadResult r = ReadTransientProgram(cut, true);
        QVERIFY(!r.ok);
        QVERIFY(r.program.rows.isEmpty());
        QCOMPARE(r.program.mode, RunMode::Run);
        QVERIFY(LoadErrorMessage(r.error, QStringLiteral("cut.tls")).endsWith("\r\nList will be reset to empty screen."));
    }

    // A failed Open leaves no current name, neither the failed file's nor
    // the one opened before: a later Save would overwrite it with the
    // emptied program.
    void openKeepsTheNameOnlyWhenTheLoadSucceeded()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath("good.tls");
        const QString bad = dir.filePath("bad.tls");
        QVERIFY(SaveTransientList(good, sample()));
        const QByteArray full = WriteTransientProgram(sample());
        {
            // The inner block destroys the QFile, which flushes and closes it before the document
            // opens the same path.
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(full.left(full.size() - 60));
        }
        TransientDocument doc;
        QVERIFY(doc.open(good, true));
        QCOMPARE(doc.currentFileName, good);
        QVERIFY(!doc.open(bad, true));
        QVERIFY(doc.currentFileName.isEmpty());
        QVERIFY(doc.program.rows.isEmpty());

        // A document that never had a name must not take the failed one either; the first document
        // only shows that an earlier name is cleared.
        TransientDocument fresh;
        QVERIFY(!fresh.open(bad, true));
        QVERIFY(fresh.currentFileName.isEmpty());
    }

    void extensionAddedOnlyWithoutAnyDot()
    {
        // The dot in the folder "v1.2" is enough to stop the extension from being added, although
        // "prog" itself has none.
        QCOMPARE(WithTlsExtension("/data/v1.2/prog"), QString("/data/v1.2/prog"));
        QCOMPARE(WithTlsExtension("/data/v1/prog"), QString("/data/v1/prog.tls"));
    }
};

// The class is declared in a .cpp file, so its moc output must be included after it; otherwise the
// meta-object that Q_OBJECT declares would have no definition.
QTEST_MAIN(TstTransientProgram)
#include "tst_transientprogram.moc"

/*
 * Feeds one finished-run record and a small sequence grid to the report functions and checks what
 * comes out as text lines, print strings, PDF pages and docx parts. record() and grid() build
 * fresh data for each call, so a test can change its copy without touching another test. Several
 * report functions take the record or the text list by reference and alter it, and the tests check
 * those changes too. init() renews the fake clock and the scripted dialogs before each test and
 * data row, so printed times and queued answers start from the same state. The output files share
 * one temporary folder, so the tests use different names or subfolders in it.
 */
#include <QtTest>
#include <platform/PrintCancelBox.h>
#include <QPrinter>
#include <core/SourceState.h>
#include <platform/GridPrint.h>
#include <platform/PlotView.h>
#include <compliance/iec/IecReports.h>
#include <reports/ReportSettings.h>
#include <support/DocxReader.h>
#include <support/FakeClock.h>
#include <support/PrintedPages.h>
#include <support/ScriptedDialogs.h>

// GridText travels through a QVariant in the data table of textReportTable; without this
// declaration addColumn and QFETCH do not compile for it.
Q_DECLARE_METATYPE(GridText)

// The three outputs of the EN 61000-4-11 report: the text file against a
// golden file, the printed page header and footer and a printed PDF, and the
// word-processor document made from the shipped template.
class TestIecReports : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;
    // Every expected print time is taken from this clock. It is made anew for each test, so a test
    // that moved it could not shift the times of the next one.
    std::unique_ptr<FakeClock> clock;
    // Holds the answers queued for prompts and records the messages shown. Answers left unused by
    // one data row go away with it in cleanup().
    std::unique_ptr<ScriptedDialogs> dlg;

    // The lookup is relative to the test's source or build folder and not to the working
    // directory. A name that is not found gives an empty path, which then reads as empty content
    // and fails the comparison.
    static QString fixture(const QString& name) { return QFINDTESTDATA("fixtures/" + name); }

    // The record of a run that passed and ended. Its test file name is a full path on purpose, so
    // that a test can see a report cut it down, and EosOption is left at its default.
    static ReportInfoRec record()
    {
        ReportInfoRec r;
        r.Header0 = "Norvane";
        r.Header1 = "Power Source Test System";
        r.ReportTitle = "EN 61000-4-11 Test Report";
        r.TestFileName = "/home/lab/tests/dips.411";
        r.TestType = "Voltage dips test";
        r.NominalVoltage = "230";
        r.NominalFrequency = "50";
        r.TestResult = "PASS";
        r.EutDescription = "Desk lamp, 60 W";
        r.TestedBy = "Jane Doe";
        r.UserComment = "First run after repair";
        r.TestSite = "Lab 2";
        r.Temperature = "21 C";
        r.Humidity = "40 %";
        r.Pressure = "1013 hPa";
        // The CR LF between the heading and the remark is the record's own line separator. The
        // printed page turns it into "/n" and the word-processor report into a line break inside
        // one paragraph.
        r.Observations = "Observations:\r\n1/5/26 10:03:12 AM step 2: lamp flickered";
        r.TimeStarted = "Monday, January 5, 2026 10:00:00 AM";
        r.TimeEnded = "Monday, January 5, 2026 10:04:30 AM";
        r.PeakInrushText = "Peak inrush current is OK, 4.200 Amps";
        return r;
    }

    // A dips grid of three sequences (100 rows, the rest empty).
    static GridText grid(int sequences = 3)
    {
        // The three patterns repeat down the grid, so the row with index r holds pattern r % 3:
        // with 40 sequences the last one has index 39 and shows the first pattern again. Rows from
        // `sequences` on hold six empty cells. printedReportOnPaper keeps its own copy of these
        // patterns, so a change here must be made there too.
        GridText g;
        g.headings = QStringList{"Dip to % Unom", "Cycles", "Start Phase", "No. Dips", "Gap (s)", "Delay (s)"};
        const QList<QStringList> rows = {{"0", "0.5", "0", "3", "10", "10"},
                                         {"40", "10", "90", "3", "10", "10"},
                                         {"70", "25", "270", "3", "10", "-1"}};
        for (int r = 0; r < 100; ++r)
            g.rows << (r < sequences ? rows.at(r % 3) : QStringList(6));
        return g;
    }

    // A file that cannot be opened yields an empty array, so the comparison that follows fails
    // instead of the helper.
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        // The expected texts hold English names of days and months and US short dates with AM and
        // PM. The default locale is set once here so that the result does not depend on the
        // machine's settings.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void init()
    {
        // State is reset before the title, version and maker are set, because these globals are
        // printed in the headers and footers that the tests compare word for word.
        ResetSourceStateForTests();
        gAppTitle = "Torvimo";
        gAppVersion = "1.0.0";
        gManufacturer = "Norvane";
        // A new fake clock starts at 10:00:00, the time that the print date and the "Printed on"
        // line are expected to show.
        clock = std::make_unique<FakeClock>();
        dlg = std::make_unique<ScriptedDialogs>();
    }
    void cleanup()
    {
        dlg.reset();
        clock.reset();
    }

    // Compares whole files byte for byte, so line endings and padding count as well as the words.
    void textReportMatchesTheGoldenFile()
    {
        ReportInfoRec info = record();
        const QString out = tmp.filePath("report.txt");
        QVERIFY(WriteIECTextReport(grid(), info, out));
        QCOMPARE(info.TestFileName, QString("dips.411"));  // the record keeps the file-name part
        const QByteArray got = readAll(out);
        const QByteArray want = readAll(fixture("iec_text_report.txt"));
        // Comparing line by line first makes the failure name the first line that differs.
        // value(i) gives an empty array past the end, so a file that is too short is also caught
        // here. A difference in the final line break alone passes this loop, as both sides give
        // empty there, and is left to the full comparison below.
        if (got != want) {
            const QList<QByteArray> g = got.split('\n'), w = want.split('\n');
            for (int i = 0; i < qMax(g.size(), w.size()); ++i)
                QCOMPARE(g.value(i), w.value(i));
        }
        QCOMPARE(got, want);
    }

    // The table lists five headings (the delay column is not listed), the
    // sequences, and one more line for the first empty row; a sequence in
    // the grid's last row is listed too, as the run ran it.
    void textReportTable_data()
    {
        // The expected table starts with its heading line, which the test uses to find it, and
        // ends with an empty string. That last entry proves that no further row follows.
        QTest::addColumn<GridText>("grid");
        QTest::addColumn<QStringList>("table");
        GridText vars;
        vars.headings = QStringList{"Level %Unom", "Td (cycles)", "Ts (cycles)", "Ti (cycles)", "No. Vars", "Delay (s)"};
        // Only the first cell of row 2 is empty; the others hold values. It shows that the first
        // cell alone decides whether a row counts as a sequence.
        vars.rows = {{"70", "2", "1", "2", "1", "5"}, {"", "2", "1", "2", "1", "-1"}};
        GridText both = vars;
        both.rows[1][0] = "40";
        QTest::newRow("variations, both rows")
            << both
            << QStringList{"Step no.\tLevel %Unom\tTd (cycles)\tTs (cycles)\tTi (cycles)\tNo. Vars",
                           "1\t70\t2\t1\t2\t1", "2\t40\t2\t1\t2\t1", ""};
        // Row 2 ends the table but is still printed with the values it has, which gives the line
        // with two tabs after its number.
        QTest::newRow("variations, row 2 empty")
            << vars
            << QStringList{"Step no.\tLevel %Unom\tTd (cycles)\tTs (cycles)\tTi (cycles)\tNo. Vars",
                           "1\t70\t2\t1\t2\t1", "2\t\t2\t1\t2\t1", ""};
        // With all 100 rows in use there is no empty row to add as a closing line, so the list
        // runs from 1 to 100 and the blank line follows at once. mid(0, 5) drops the delay, the
        // sixth cell.
        const GridText full = grid(100);
        QStringList all{"Step no.\tDip to % Unom\tCycles\tStart Phase\tNo. Dips\tGap (s)"};
        for (int r = 0; r < 100; ++r)
            all << QString::number(r + 1) + "\t" + full.rows.at(r).mid(0, 5).join("\t");
        QTest::newRow("dips filling the grid") << full << (all << "");
        // Even with no sequence the first row is printed, as a number followed by five empty
        // cells.
        QTest::newRow("no sequence") << grid(0)
                                     << QStringList{"Step no.\tDip to % Unom\tCycles\tStart Phase\tNo. Dips\tGap (s)",
                                                    "1\t\t\t\t\t", ""};
    }
    void textReportTable()
    {
        QFETCH(GridText, grid);
        QFETCH(QStringList, table);
        ReportInfoRec info = record();
        const QStringList lines = IecTextReportLines(grid, info, clock->now());
        // indexOf gives -1 when the heading is missing and 0 when nothing stands before it; both
        // are failures, since the table has to come after the report's header.
        const int head = int(lines.indexOf(table.first()));
        QVERIFY(head > 0);
        QCOMPARE(lines.mid(head, table.size()), table);
    }

    // An aborted run says so in every output.
    void abortedRun()
    {
        // A run counts as aborted for either of two reasons, the result text or an empty end time,
        // and this test takes them one at a time.
        ReportInfoRec info = record();
        info.TestResult = "NONE, User abort";
        info.TimeEnded = "Monday, January 5, 2026 10:02:00 AM";
        QVERIFY(RunWasAborted(info));
        // The label changes with the outcome and is padded so that the equals signs line up:
        // "aborted" is followed by four blanks and "completed" by two. The checks rely on that
        // spacing.
        QVERIFY(IecTextReportLines(grid(), info, clock->now()).contains("Time test aborted    = Monday, January 5, 2026 10:02:00 AM"));
        QVERIFY(IecPrintHeader(info, clock->now()).contains("/n  Time test aborted    = Monday, January 5, 2026 10:02:00 AM"));
        QCOMPARE(IecWordTexts(info, clock->now()).at(7), QString("NONE, User abort"));
        // A record without an end time also counts as not finished.
        info = record();
        // The result still reads PASS here, so the empty end time alone makes the run count as
        // aborted. Putting the time back turns the answer round.
        info.TimeEnded.clear();
        QVERIFY(RunWasAborted(info));
        info.TimeEnded = "Monday, January 5, 2026 10:04:30 AM";
        QVERIFY(!RunWasAborted(info));
        QVERIFY(IecTextReportLines(grid(), info, clock->now()).contains("Time test completed  = Monday, January 5, 2026 10:04:30 AM"));
    }

    void printedHeaderAndFooter()
    {
        // The peak inrush text is cleared first to show that the header then leaves out the whole
        // section and not just its value.
        ReportInfoRec info = record();
        info.PeakInrushText.clear();
        // In these strings "/n" is two plain characters, a slash and an n, that mark a new line
        // for the print code. It must not be changed to the C++ escape.
        const QString h = IecPrintHeader(info, clock->now());
        QVERIFY(h.startsWith("Norvane/nPower Source Test System/n==="));
        QVERIFY(h.contains("/n  Report Print Date = 01-05-2026 10:00:00"));
        QVERIFY(h.contains("/n  Program version    = Torvimo; 1.0.0/n"));
        QVERIFY(h.contains("/n  Selected test file        = dips.411"));
        QVERIFY(h.contains("/n  Nominal voltage (Un)  = 230 Vrms./n  Nominal freq. (Fn)       = 50 Hz./n  Ambient"));
        QVERIFY(!h.contains("Peak inrush"));
        QVERIFY(!h.contains("Electronic Output Switch"));
        // The header ends with the title and rule of the parameter table, because the grid is
        // printed straight below it.
        QVERIFY(h.endsWith("/n/nTEST PARAMETERS:/n" + QString(62, '-') + "/n"));
        info.EosOption = true;
        info.PeakInrushText = "Peak inrush current is OK, 4.200 Amps";
        const QString h2 = IecPrintHeader(info, clock->now());
        QVERIFY(h2.contains("/n  Electronic Output Switch option used."));
        QVERIFY(h2.contains("/n  Peak inrush current test: /n  Peak inrush current is OK, 4.200 Amps"));
        // In the footer "/r" starts the part set at the right and "/p" stands for the page number.
        // PrintLines puts the number in, so for page 2 the right part of the last line becomes
        // "Page #2".
        const QString f = IecPrintFooter(info, clock->now());
        QCOMPARE(f, QString("Observations:/n1/5/26 10:03:12 AM step 2: lamp flickered/n/n/nNorvane - Printed on: "
                            "1/5/26 10:00:00 AM/rPage #/p"));
        QCOMPARE(PrintLines(f, 2).last().right, QString("Page #2"));
    }

    void printedToPdf()
    {
        ReportInfoRec info = record();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = tmp.filePath("printed.pdf");
        printer.setOutputFileName(pdf);
        // Forty rows are enough to run over the first page, which the check for "Page #2" further
        // down needs.
        QVERIFY(PrintIECGridReport(grid(40), info, printer));
        QCOMPARE(PrintCancelBox::lastText(), "Printing " + info.ReportTitle + " - Click Cancel to quit");
        // Setting this variable to a file path keeps a copy to look at, since the temporary folder
        // is removed after the run. QFile::copy does not replace a file that is already there.
        if (qEnvironmentVariableIsSet("TORVIMO_KEEP_PDF"))
            QFile::copy(pdf, qEnvironmentVariable("TORVIMO_KEEP_PDF"));
        QVERIFY(readAll(pdf).startsWith("%PDF-"));
        // The checks above need no outside tool and have been made by now. Only the checks on the
        // words depend on the text extraction, and an empty text skips them instead of failing
        // them.
        const QString text = PdfText(pdf);
        if (text.isEmpty())
            QSKIP("pdftotext is not installed");
        QVERIFY(text.contains("IEC TEST RESULT"));
        QVERIFY(text.contains("Time test completed"));
        QVERIFY(text.contains("Page #1"));
        QVERIFY(text.contains("Page #2"));  // 40 rows need a second page, numbered
        QVERIFY(text.contains("Dip to % Unom"));
        QVERIFY(text.contains("Norvane - Printed on:"));
    }

    // The printed report as the paper shows it, for any number of sequences
    // and observation lines: the report header once, at the top of the first
    // page; the table rows filling the pages, each row once, under the column
    // headings of its page; the observations once, after the table; every
    // page with the maker's line and its own number at the foot; long texts
    // wrapped; every word inside the printable area.
    void printedReportOnPaper_data()
    {
        // observationLines counts the "Observations:" heading as well, so 24 means the heading and
        // 23 remarks, and 1 means the heading alone.
        QTest::addColumn<int>("sequences");
        QTest::addColumn<int>("observationLines");
        QTest::addColumn<bool>("longTexts");
        QTest::newRow("3 sequences") << 3 << 1 << false;
        QTest::newRow("40 sequences") << 40 << 1 << false;
        QTest::newRow("24 observation lines") << 12 << 24 << false;
        QTest::newRow("25 observation lines") << 12 << 25 << false;
        QTest::newRow("90 observation lines, 99 sequences") << 99 << 90 << false;
        QTest::newRow("long description and comment") << 3 << 1 << true;
    }

    // Reads the PDF back as lines of words page by page and walks through them once, matching the
    // rows in order, before it checks what surrounds the table.
    void printedReportOnPaper()
    {
        QFETCH(int, sequences);
        QFETCH(int, observationLines);
        QFETCH(bool, longTexts);
        ReportInfoRec info = record();
        QStringList observations{"Observations:"};
        for (int i = 1; i < observationLines; ++i)
            observations << QString("Remark %1 of the operator").arg(i);
        info.Observations = observations.join("\r\n");
        // Both texts are too long for one line, so they have to be wrapped. They are put in the
        // record only for the row that asks for it, which leaves the page count of the other rows
        // unaffected.
        const QString eut = "Desk lamp, 60 W, with the dimmer module fitted and the mains filter of the second batch "
                            "as delivered by the supplier for the qualification, serial numbers 1001 to 1004";
        const QString comment = "Second run after the repair of the input stage; the lamp was warmed up for ten "
                                "minutes before the first dip and the room was kept at a steady temperature";
        if (longTexts) {
            info.EutDescription = eut;
            info.UserComment = comment;
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        const QString pdf = tmp.filePath("onpaper.pdf");
        printer.setOutputFileName(pdf);
        QVERIFY(PrintIECGridReport(grid(sequences), info, printer));
        // A failure during printing would be shown as a message, so an empty list means that
        // nothing was reported.
        QVERIFY2(dlg->messages().isEmpty(), qPrintable(dlg->messages().join('\n')));
        PrintedDocument doc;
        QVERIFY(doc.read(pdf));
        QVERIFY2(doc.pageFaults(18).isEmpty(), qPrintable(doc.pageFaults(18)));
        // The same three patterns as in grid(), in the same order; the expected text of each row
        // is built from them.
        const QList<QStringList> cells = {{"0", "0.5", "0", "3", "10", "10"},
                                          {"40", "10", "90", "3", "10", "10"},
                                          {"70", "25", "270", "3", "10", "-1"}};
        // `all` gathers the lines of every page, foot lines included, and rowsSeen is the number
        // of rows matched so far. Both run on across page breaks.
        QStringList all;
        int rowsSeen = 0;
        for (int p = 0; p < doc.pages.size(); ++p) {
            const QStringList lines = doc.pages.at(p).lines();
            QCOMPARE(lines.last(), QString("Norvane - Printed on: 1/5/26 10:00:00 AM Page #%1").arg(p + 1));
            // contains() on the list compares whole lines, so the foot line, which only begins
            // with the maker's name, does not count. Comparing with p == 0 checks both that the
            // header is on the first page and that it is missing from the others.
            QCOMPARE(lines.contains("Norvane"), p == 0);  // the report header's first line
            QCOMPARE(lines.contains("IEC TEST RESULT = PASS"), p == 0);
            for (int i = 0; i < lines.size(); ++i) {
                const QString& l = lines.at(i);
                // The next row due, with its step number in front. After three rows this is "4 0
                // 0.5 0 3 10 10", as 3 % 3 leads back to the first pattern. Only this one row is
                // looked for, so a missing row stops the count for good.
                const QString row = QString::number(rowsSeen + 1) + " " + cells.at(rowsSeen % 3).join(' ');
                // If the last line gathered is not the row before this one, a page break or the
                // start of the table lies between them, and the column headings must stand
                // directly above. The test for zero comes first because there is no earlier row to
                // look up then.
                if (l == row) {
                    // A page's first row stands under the column headings.
                    if (rowsSeen == 0 || !all.endsWith(QString::number(rowsSeen) + " " + cells.at((rowsSeen - 1) % 3).join(' ')))
                        QCOMPARE(lines.value(i - 1), QString("Dip to % Unom Cycles Start Phase No. Dips Gap (s) Delay (s)"));
                    ++rowsSeen;
                }
                // Added after the check above, which needs the last entry to be the line before
                // this one.
                all << l;
            }
        }
        // Falls short when a row was lost or came out of order, since the walk then waits for it
        // to the end.
        QCOMPARE(rowsSeen, sequences);
        // The observations come once, after the last row.
        const qsizetype lastRow = all.indexOf(QString::number(sequences) + " " + cells.at((sequences - 1) % 3).join(' '));
        // The heading must be the very next line. Foot lines are in the list too, so this also
        // demands that the observations start on the page of the last row.
        QCOMPARE(all.indexOf("Observations:"), lastRow + 1);
        // Remarks are matched as whole lines, so "Remark 1" is not mixed up with "Remark 11". The
        // page limit that follows uses whole-number division: 99 sequences and 90 lines allow 2 +
        // 189 / 40 = 6 pages, while 3 and 1 allow 2.
        for (int i = 1; i < observationLines; ++i)
            QCOMPARE(all.count(QString("Remark %1 of the operator").arg(i)), 1);
        // No page is spent on the header alone or on a row or two.
        QVERIFY2(doc.pages.size() <= 2 + (sequences + observationLines) / 40, qPrintable(QString::number(doc.pages.size())));
        // Joining the lines with a blank puts back the blank at which a text was wrapped, so the
        // full text is found only if its lines follow one another with nothing lost.
        if (longTexts) {
            const QString flat = all.join(' ');
            QVERIFY2(flat.contains(eut), qPrintable(flat));
            QVERIFY(flat.contains(comment));
        }
    }

    void wordTexts()
    {
        ReportInfoRec info = record();
        // The file-name part has 74 characters, 70 and the extension. The last 60 are kept, 56 of
        // the x's and ".411", and with the three dots in front the text is 63 long.
        info.TestFileName = "/very/long/folder/" + QString(70, 'x') + ".411";
        const QStringList t = IecWordTexts(info, clock->now());
        // The texts are known by their position alone, so adding or moving one shifts what every
        // later index means, here and in the other tests that use at().
        QCOMPARE(t.size(), 26);
        QCOMPARE(t.at(3), "..." + (QString(70, 'x') + ".411").right(60));
        QCOMPARE(info.TestFileName, t.at(3));  // the record keeps the shortened name
        QCOMPARE(t.at(15), QString("Peak inrush current is OK, 4.200 Amps"));
        QCOMPARE(t.at(18), QString("Electronic Output Switch (EOS) option not used"));
        QCOMPARE(t.at(19), QString("Peak inrush current test: \tPeak inrush current is OK, 4.200 Amps"));
        QCOMPARE(t.at(20), QString("01-05-2026 10:00:00"));
        QCOMPARE(t.at(21), QString("Torvimo ,version: 1.0.0"));
        QCOMPARE(t.at(22), QString("Lab 2"));
        // The label and the value are dropped together: position 19 becomes empty and does not
        // keep a bare "Peak inrush current test:".
        info.PeakInrushText.clear();
        QCOMPARE(IecWordTexts(info, clock->now()).at(19), QString());
    }

    // The report from the shipped template, under an automatic name.
    void wordReportFromTheTemplate()
    {
        // The folder must exist before the report is made; wordReportFailures shows that a missing
        // one makes the report fail.
        gReportFolder = tmp.filePath("word");
        QDir().mkpath(gReportFolder);
        gFileNamePrompt = ReportNaming::Automatic;
        ReportInfoRec info = record();
        info.TestFileName = "dips.411";  // as the run fills it
        QString path;
        const std::optional<ReportResult> r = MakeIECWordReport(grid(), info, &path);
        QVERIFY(r);
        // The missing bookmarks and the error text are given as the failure message, so a template
        // that has lost a bookmark is named in the test log.
        QVERIFY2(r->outcome == ReportOutcome::Complete, qPrintable(r->missingBookmarks.join(",") + r->error));
        // Six digits, of which the first four are zero: the number drawn for an automatic name is
        // below 100 while such names are still free.
        QVERIFY(QRegularExpression(R"(/word/IEC411-0000\d\d\.docx$)").match(path).hasMatch());
        if (qEnvironmentVariableIsSet("TORVIMO_KEEP_PNG"))
            QFile::copy(path, qEnvironmentVariable("TORVIMO_KEEP_PNG") + "/iec-word-report.docx");
        DocxReader doc;
        QVERIFY(doc.open(path));
        const auto body = doc.part("word/document.xml");
        const QStringList paras = DocxReader::paragraphs(body->root());
        QVERIFY(paras.contains("EN 61000-4-11 Test Report"));
        QVERIFY(paras.contains("Observations:<BR>1/5/26 10:03:12 AM step 2: lamp flickered"));
        QVERIFY(paras.contains("Peak inrush current test: <TAB>Peak inrush current is OK, 4.200 Amps"));
        // The order of the tables in the document matters: the first holds the facts about the run
        // and the second the sequences.
        QList<XmlNode*> tables;
        body->root()->collect("w:tbl", tables);
        QCOMPARE(tables.size(), 2);
        const QList<QStringList> facts = DocxReader::tableCells(tables.at(0));
        QCOMPARE(facts.at(0), (QStringList{"Test file:", "dips.411"}));
        QCOMPARE(facts.at(4), (QStringList{"Test result:", "PASS"}));
        const QList<QStringList> seq = DocxReader::tableCells(tables.at(1));
        // Unlike the text report, this table has all six columns, the delay included.
        QCOMPARE(seq.at(0), grid().headings);
        QCOMPARE(seq.at(1), grid().rows.at(0));
        QCOMPARE(seq.at(3), grid().rows.at(2));
        QCOMPARE(seq.at(4), QStringList(6));  // row 4 is empty: the table ends
        // The footer is a separate part of the docx, so its print date has to be checked apart
        // from the body. The page numbers are fields, which the word processor works out itself.
        const auto ftr = doc.part("word/footer1.xml");
        QCOMPARE(DocxReader::paragraphs(ftr->root()).first(), QString("Printed:<TAB>01-05-2026 10:00:00<TAB>{PAGE} of {NUMPAGES}"));
        // The next automatic report never replaces this one.
        const QString first = path;
        // Three more reports under new names and the first one make the four files counted below,
        // so none was written over another.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(MakeIECWordReport(grid(), info, &path));
            QVERIFY(path != first);
        }
        QCOMPARE(QDir(gReportFolder).entryList(QDir::Files).size(), 4);
    }

    void wordReportFailures()
    {
        gFileNamePrompt = ReportNaming::Automatic;
        // Only the report folder is wrong here. The call still returns a result, marked Failed,
        // and the user also sees a critical message.
        gReportFolder = tmp.filePath("missing/folder");
        ReportInfoRec info = record();
        std::optional<ReportResult> r = MakeIECWordReport(grid(), info);
        QVERIFY(r);
        QCOMPARE(r->outcome, ReportOutcome::Failed);
        QCOMPARE(dlg->shown.last().icon, MsgIcon::Critical);
        QVERIFY(dlg->shown.last().text.startsWith("Error in function genIECText of module rptTestReport.\r\n"));

        // A template without the bookmarks: written, but incomplete.
        gReportFolder = tmp.filePath("incomplete");
        QDir().mkpath(gReportFolder);
        // The report object is used directly here because MakeIECWordReport offers no way to
        // choose another template.
        rptTestReport rep;
        rep.TemplateFileName = QFINDTESTDATA("../../platform/fixtures/plain.docx");
        rep.ReportFileName = gReportFolder + "/r.docx";
        QStringList texts = IecWordTexts(info, clock->now());
        const ReportResult inc = rep.gen_IECText(grid(), texts);
        QCOMPARE(inc.outcome, ReportOutcome::Incomplete);
        QVERIFY(QFile::exists(rep.ReportFileName));
        QVERIFY(inc.missingBookmarks.contains("Bk102"));
        QVERIFY(inc.missingBookmarks.contains("Bkh1"));  // the table stops at its first missing bookmark
        QVERIFY(!inc.missingBookmarks.contains("Bkh2"));
        // gen_IECText changes the list it is given, so a caller that uses the same list again, as
        // the next step does, passes on the blanks.
        QCOMPARE(texts.at(14), QString(" "));  // empty texts become a blank in the caller's list
        QVERIFY(ReportOutcomeText(inc, rep.ReportFileName).contains("incomplete"));

        // A missing template.
        rep.TemplateFileName = tmp.filePath("none.docx");
        // A new report name is needed, as the file of the incomplete report is still there and
        // would spoil the check that nothing was written.
        rep.ReportFileName = gReportFolder + "/s.docx";
        QCOMPARE(rep.gen_IECText(grid(), texts).outcome, ReportOutcome::Failed);
        QVERIFY(!QFile::exists(rep.ReportFileName));
    }

    // The report keeps to its texts and table: a graph held by the report
    // object is not put in, though the template has its bookmark.
    void graphsAreNotPutIn()
    {
        const QString folder = tmp.filePath("graphs");
        QDir().mkpath(folder);
        // The report object holds only a pointer to the graph. Declared before it, the graph is
        // destroyed after it.
        PlotView graph;
        graph.setSeries(1, 4);
        graph.setSeriesValues(0, {1, 2, 3, 4});
        rptTestReport rep;
        rep.Graphs[0] = &graph;
        rep.TemplateFileName = ReportTemplatePath(QString::fromLatin1(kIecTemplateName));
        rep.ReportFileName = folder + "/g.docx";
        ReportInfoRec info = record();
        QStringList texts = IecWordTexts(info, clock->now());
        const ReportResult r = rep.gen_IECText(grid(), texts);
        // A graph bookmark left unfilled does not make the report incomplete.
        QCOMPARE(r.outcome, ReportOutcome::Complete);
        DocxReader doc;
        QVERIFY(doc.open(rep.ReportFileName));
        const auto body = doc.part("word/document.xml");
        QList<XmlNode*> drawings;
        body->root()->collect("w:drawing", drawings);
        QCOMPARE(drawings.size(), 0);
    }

    void reportNames()
    {
        const QString folder = tmp.filePath("names");
        QDir().mkpath(folder);
        // Replaces the random draw with a fixed number, so the search for a free name starts at 42
        // each time.
        auto draw42 = [](int) { return 42; };
        QCOMPARE(AutomaticReportName(folder, "IEC411-", 100, draw42).value(), folder + "/IEC411-000042.docx");
        // Opening for writing creates an empty file, which is enough to make the name taken. The
        // search then moves up by one to 43.
        QFile(folder + "/IEC411-000042.docx").open(QIODevice::WriteOnly);
        QCOMPARE(AutomaticReportName(folder, "IEC411-", 100, draw42).value(), folder + "/IEC411-000043.docx");
        // With 0 to 99 all taken the search goes on past the range of the draw, and 100 is the
        // first free number. The file names need the same six-digit padding, or they would not
        // count as taken.
        for (int n = 0; n < 100; ++n)
            QFile(folder + QString("/IEC411-%1.docx").arg(n, 6, 10, QChar('0'))).open(QIODevice::WriteOnly);
        QCOMPARE(AutomaticReportName(folder, "IEC411-", 100, draw42).value(), folder + "/IEC411-000100.docx");
    }

    void promptedNames_data()
    {
        // A QVariant can tell a cancelled prompt, which is invalid, from an empty text that was
        // confirmed. Both end in no name, but they reach the code by different ways.
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<QString>("name");  // empty: abandoned
        QTest::newRow("typed") << QVariant("lamp test") << false << "lamp test.docx";
        QTest::newRow("cancel") << QVariant() << false << "";
        QTest::newRow("empty") << QVariant("") << false << "";
        // A name that leads out of the report folder is refused, so the report cannot land
        // elsewhere.
        QTest::newRow("a folder") << QVariant("../elsewhere") << false << "";
        QTest::newRow("existing, replaced") << QVariant("old") << true << "old.docx";
        QTest::newRow("existing, kept") << QVariant("old") << false << "";
    }
    void promptedNames()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, overwrite);
        QFETCH(QString, name);
        const QString folder = tmp.filePath("prompted");
        QDir().mkpath(folder);
        // Created again for each row, so the two rows that answer "old" meet an existing file and
        // the question whether to replace it.
        QFile(folder + "/old.docx").open(QIODevice::WriteOnly);
        dlg->inputs.push_back(answer.isValid() ? std::optional<QString>(answer.toString()) : std::nullopt);
        // Queued for every row, though only a name that exists leads to the question. For the
        // others it stays unused.
        dlg->answers.push_back(overwrite);
        const std::optional<QString> got = ChooseReportName(ReportNaming::Ask, folder, "IEC411-", 100);
        QCOMPARE(dlg->shown.first().caption, QString("Test Report Filename Input Request"));
        QCOMPARE(dlg->shown.first().text, "Enter filename for test report. The '.docx'\r\nextension will be added "
                                          "automatically.\r\nReport will be saved in:\r\n" + folder);
        // An abandoned prompt gives no value, which is compared as an empty string with the empty
        // name of the row.
        QCOMPARE(got.value_or(QString()), name.isEmpty() ? QString() : folder + "/" + name);
    }
};

// Supplies main() with the application object and runs the private slots. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestIecReports)
#include "tst_iecreports.moc"

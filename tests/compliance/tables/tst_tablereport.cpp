/*
 * Builds test-table reports as Word documents from prepared grids, graphs and measurement data
 * files, then opens the results and compares bookmark texts, pictures and outcomes with what went
 * in. The fixture is filled once before the first test and holds the grids, graphs and data folder
 * that the requests point into. A test takes a record and a request from the two helpers, adjusts
 * them, and hands them either to the builder with an explicit path or to the writer, which takes
 * its folder and naming from program globals and may ask the operator. Cell texts spell out their
 * own row, column and phase, so a value that lands in the wrong bookmark shows up in the
 * comparison.
 */
#include <QtTest>
#include <compliance/tables/MeasData.h>
#include <compliance/tables/TableReport.h>
#include <compliance/tables/Limits.h>
#include <compliance/tables/profiles/A350Profile.h>
#include <compliance/tables/profiles/AbdProfile.h>
#include <compliance/tables/profiles/Amd24Profile.h>
#include <compliance/tables/profiles/B787Profile.h>
#include <compliance/tables/profiles/Do160Profile.h>
#include <compliance/tables/profiles/Ms704Profile.h>
#include <core/SourceState.h>
#include <platform/PlotView.h>
#include <support/DocxReader.h>
#include <support/ScriptedDialogs.h>
#include <functional>

using namespace tables;

namespace {

// Each bookmark of a document with the text it encloses and the number of
// pictures in it, read straight from word/document.xml.
using Mark = BookmarkContent;
// The tests keep the result in a const map, so looking up a name the document lacks gives an empty
// Mark. A comparison with empty text therefore passes for an absent bookmark as well as a blank
// one; where the difference matters, the tests ask contains() too.
QMap<QString, Mark> bookmarksOf(const QString& path) { return BookmarkContents(path); }

// A document that cannot be opened gives an empty list, so a count of its parts comes out as zero
// and fails the comparison.
QStringList partNames(const QString& path)
{
    DocxReader r;
    return r.open(path) ? r.zip.names() : QStringList();
}

}  // namespace

// The test-table report: a template per power group filled from the
// window's grids and the measurement data files, checked by reading the
// produced XML back.
class TestTableReport : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;
    // Requests hold plain pointers to these grids and graphs, so they must stay in place while a
    // report is built. Tests that need other contents point their request at a local grid instead
    // of changing these.
    StructureTable testTable;
    SequenceGrid sequence;
    std::array<CellGrid, 3> harmonics;
    // Slots 0 to 2 are the waveform graphs of the three phases, slots 3 to 5 their spectrum
    // graphs.
    std::array<std::unique_ptr<PlotView>, 6> graphs;

    // A data file per frequency whose values name the frequency and phase,
    // so a block that shows another frequency's values is caught.
    void writeDataFile(const QString& folder, const QString& freqText, bool withLimit)
    {
        MeasDataRecord rec;
        // The order is frequency, total VA, unbalance, limit, result. An empty limit is a case of
        // its own: the report prints "no limit" for it, as the 400_Hz file shows.
        rec.totals = {freqText + " f", freqText + " va", freqText + " unb", withLimit ? "10.0" : "", freqText + " pass"};
        for (int p = 0; p < 3; ++p)
            for (int i = 0; i < 7; ++i)
                rec.phaseScalars[size_t(p)][size_t(i)] = QString("%1 p%2 v%3").arg(freqText).arg(p).arg(i);
        // These two replace the tagged texts of the first phase with plain numbers, so "p0 v2" and
        // "p0 v4" appear in no file written here.
        rec.phaseScalars[0][2] = "100";  // VA
        rec.phaseScalars[0][4] = "0.9";  // power factor
        rec.normalise(MeasDataLayoutOf(Do160Profile()));
        // The writer's result is true on failure, hence the negation. A failed QVERIFY leaves just
        // this helper: the test is marked failed, but its caller goes on to the next file.
        QVERIFY(!WriteMeasDataFile(QDir(folder).filePath("MeasData_DO160_" + freqText + ".txt"), rec,
                                   MeasDataLayoutOf(Do160Profile())));
    }

    // Gives a DO-160 request with nothing acquired and no frequency selected; a test that expects
    // measurement data sets both itself. The request borrows the fixture's grids and graphs and
    // owns none of them.
    TableReportRequest request(int group, bool threePhase, OutputMode mode)
    {
        TableReportRequest req;
        req.profile = Do160();
        req.group = group;
        // The index counts from zero, so 5 is printed as "Rev F".
        req.revisionIndex = 5;
        req.libraryName = "DO160_RevF";
        req.selectedTestText = "16.5.1.1 .1\tNormal";
        // An empty input text is not left out of the report: its bookmark then holds a single
        // blank.
        req.inputText = "";
        req.observations = "All fine";
        req.testTable = &testTable;
        req.sequence = &sequence;
        req.mode = mode;
        req.threePhase = threePhase;
        // One flag for each test frequency, by index: 0 is DC, 1 is 360_Hz and 2 is 400_Hz.
        req.measAcquired = QVector<bool>(11, false);
        req.dataFolder = tmp.filePath("data");
        for (int p = 0; p < 3; ++p) {
            req.waveformGraphs[size_t(p)] = graphs[size_t(p)].get();
            // The offset of 3 skips the waveform graphs: phase 1, for example, takes its spectrum
            // from slot 4.
            req.spectrumGraphs[size_t(p)] = graphs[size_t(p + 3)].get();
            req.harmonicGrids[size_t(p)] = &harmonics[size_t(p)];
        }
        // A fixed time of printing lets the date line be compared as exact text.
        req.printed = QDateTime(QDate(2026, 12, 12), QTime(9, 8, 7));
        return req;
    }

    // Both voltages are always filled in and the mode decides which one is printed: AC gives
    // "115.0 V AC" and "400.0 Hz", DC gives "28.0 V DC" and "DC" for the frequency. Building a
    // report writes into the record, so the tests take a fresh one for a new scenario.
    static ReportInfoRec record(OutputMode mode)
    {
        ReportInfoRec info;
        ReportRunFacts f;
        f.mode = mode;
        f.acVolt = 115;
        f.dcVolt = 28;
        f.frequency = 400;
        // The folders are there to be stripped: the report shows the bare name, "Normal.tst".
        f.testFileName = "/lib/DO160_RevF/tests/Normal.tst";
        f.headers[0] = "Head one";
        f.headers[1] = "Head two";
        f.eut = "Pump";
        f.started = QDateTime(QDate(2026, 12, 12), QTime(9, 0, 0));
        FillTableReportRecord(info, Do160Profile(), f);
        info.TimeEnded = "later";
        return info;
    }

private slots:
    // Runs once before the tests. If a check fails directly in here, Qt Test skips the tests
    // instead of running them on a half-filled fixture.
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        QDir().mkpath(tmp.filePath("data"));
        // The 400_Hz file alone is written without a limit, so one report can show both a limit
        // and "no limit".
        for (const char* f : {"800_Hz", "650_Hz", "400_Hz"})
            writeDataFile(tmp.filePath("data"), f, QString(f) != "400_Hz");
        writeDataFile(tmp.filePath("data"), "DC", true);
        // 360_Hz is marked acquired in the tests but has no file.
        testTable.grid.resize(3, 4);
        // The text repeats the cell's place in the grid: "t3.4" has to turn up in bookmark Ts0304
        // and nowhere else.
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 4; ++c)
                testTable.grid.setCell(r, c, QString("t%1.%2").arg(r).arg(c));
        // The last of the 14 columns is the description, so bookmarks are expected for columns 1
        // to 13.
        sequence.grid.resize(4, 14);
        for (int r = 1; r <= 4; ++r)
            for (int c = 1; c <= 14; ++c)
                sequence.grid.setCell(r, c, QString("s%1.%2").arg(r).arg(c));
        for (int p = 0; p < 3; ++p) {
            harmonics[size_t(p)].resize(40, 7);
            for (int r = 1; r <= 40; ++r)
                for (int c = 1; c <= 7; ++c)
                    harmonics[size_t(p)].setCell(r, c, QString("h%1.%2.%3").arg(r).arg(c).arg(p));
            // Put in after the fill, in the middle of the row, so that the cells behind it hold
            // text which the report must leave out: 30.2 is printed, then "BWL", then nothing from
            // 30.4 on.
            harmonics[size_t(p)].setCell(30, 3, "BWL");
        }
        for (size_t i = 0; i < graphs.size(); ++i) {
            graphs[i] = std::make_unique<PlotView>();
            graphs[i]->setSeries(1, 50);
            QVector<double> v;
            // The amplitude grows with the slot number, from 1 to 6, so the six graphs show
            // different curves.
            for (int k = 0; k < 50; ++k)
                v << std::sin(k / 5.0) * (i + 1);
            graphs[i]->setSeriesValues(0, v);
            graphs[i]->setColours(Qt::black, Qt::green);  // the window's dark look
            graphs[i]->redraw();
        }
        // The report prints these four program globals in its heading, in Bk301 and Bk302.
        gAppTitle = "Torvimo";
        gAppVersion = "1.2";
        gModelName = "AX-3000";
        gSerialNumber = "SN42";
    }

    // A three-phase A(WF) report: every bookmark family, blocks from their own
    // files, a block without its file, the BWL row end, the pictures.
    void wildFrequencyThreePhase()
    {
        ReportInfoRec info = record(OutputMode::Ac);
        TableReportRequest req = request(int(Do160Group::Awf115), true, OutputMode::Ac);
        // Frequency indexes are not block numbers. Indexes 1 and 2 fill blocks 1 and 2, while 7
        // and 10 supply the 650_Hz and 800_Hz data of blocks 3 and 4.
        for (int e : {1, 2, 7, 10})
            req.measAcquired[e] = true;
        req.selectedFrequency = 2;
        QStringList statuses;
        req.status = [&](const QString& s) { statuses << s; };
        const QString path = tmp.filePath("awf.docx");
        const TableReportResult res = BuildTableReport(info, req, path);
        QCOMPARE(res.report.outcome, ReportOutcome::Complete);
        QVERIFY2(res.report.missingBookmarks.isEmpty(), qPrintable(res.report.missingBookmarks.join(",")));
        // A block without its data file does not make the report incomplete. It is listed here by
        // frequency, apart from the missing bookmarks, and the outcome stays Complete.
        QCOMPARE(res.notMeasured, QStringList{"360_Hz"});
        const auto m = bookmarksOf(path);

        // Summary.
        QCOMPARE(m["Bk102"].text, QString("RTCA/DO160 Test Report"));
        QCOMPARE(m["Bk300"].text, QString("12-12-2026 09:08:07"));
        QCOMPARE(m["Bk301"].text, QString("Torvimo ,version: 1.2"));
        QCOMPARE(m["Bk302"].text, QString("Model = AX-3000, Serial no.= SN42"));
        QCOMPARE(m["Bk107"].text, QString("Test completed"));
        QCOMPARE(m["Bk103"].text, QString("Normal.tst"));
        QCOMPARE(m["Bk104"].text, QString("AC Frequency and Voltage test"));
        QCOMPARE(m["Bk105"].text, QString("115.0 V AC"));
        QCOMPARE(m["Bk106"].text, QString("400.0 Hz"));
        QCOMPARE(m["Bk114"].text, QString("Three phase mode"));
        // One line joins the revision, from index 5, with the name of the power group.
        QCOMPARE(m["Bk504"].text, QString("Rev F, A(WF) 115V"));
        QCOMPARE(m["Bk511"].text, QString("DO160_RevF"));
        QCOMPARE(m["Bk108"].text, QString("Pump"));
        QCOMPARE(m["Bk501"].text, QString(" "));
        QCOMPARE(info.Temperature, QString(" "));  // the blank stays in the record
        QCOMPARE(m["bkInput"].text, QString(" "));
        QCOMPARE(m["Bk510"].text, QString("All fine"));

        // Test table and sequence (the description column is not reported).
        QCOMPARE(m["Ts0101"].text, QString("t1.1"));
        QCOMPARE(m["Ts0304"].text, QString("t3.4"));
        QCOMPARE(m["S0101"].text, QString("s1.1"));
        QCOMPARE(m["S0413"].text, QString("s4.13"));
        QCOMPARE(m["S0414"].text, QString());
        // The grid ends at row 4, so nothing may be written for row 5.
        QCOMPARE(m["S0501"].text, QString());

        // Blocks 4, 3, 2 from their own files, block 1 "not measured".
        QCOMPARE(m["Bk4m10"].text, QString("800_Hz f"));
        // The name reads as block, field, phase: Bk4m21 is block 4, field 2, phase 1, and Bk3m112
        // below is block 3, field 11, phase 2. Values that belong to no single phase, such as the
        // frequency in field 1 or the total VA in field 5, use phase digit 0.
        QCOMPARE(m["Bk4m21"].text, QString("800_Hz p1 v0"));
        QCOMPARE(m["Bk3m112"].text, QString("650_Hz p2 v6"));
        QCOMPARE(m["Bk2m30"].text, QString("400_Hz p0 v1"));
        QCOMPARE(m["Bk2m50"].text, QString("400_Hz va"));
        QCOMPARE(m["Bk2m90"].text, QString("no limit"));
        QCOMPARE(m["Bk3m90"].text, QString("10.0"));
        // This window judges no power factor: its files hold no such
        // record, and every block reads "n/a" as the window shows.
        QCOMPARE(m["Bk2m100"].text, QString("n/a"));
        QCOMPARE(m["Bk3m101"].text, QString("n/a"));
        QCOMPARE(m["Bk2m102"].text, QString("n/a"));
        // Acquired but without a file, the block says "not measured" in its total and its phase
        // fields alike. A block whose frequency was never acquired is left blank instead, as the
        // single-block test shows.
        QCOMPARE(m["Bk1m10"].text, QString("not measured"));
        QCOMPARE(m["Bk1m20"].text, QString("not measured"));
        QCOMPARE(m["Bk1m92"].text, QString("not measured"));
        // The blocks are worked through from the highest frequency down, and 360_Hz is announced
        // even though its file is then not found.
        const QStringList expectedStatus{"Print processing: EUT Measurement data @ 800_Hz",
                                         "Print processing: EUT Measurement data @ 650_Hz",
                                         "Print processing: EUT Measurement data @ 400_Hz",
                                         "Print processing: EUT Measurement data @ 360_Hz"};
        // The status callback also reports the other steps of the build, so the block messages are
        // picked out before their order is compared.
        QStringList blockStatus;
        for (const QString& s : statuses)
            if (s.contains("EUT Measurement"))
                blockStatus << s;
        QCOMPARE(blockStatus, expectedStatus);
        QCOMPARE(statuses.last(), QString("Print processing: Completed."));

        // Graphs: six pictures, in the document and as parts.
        for (int p = 0; p < 3; ++p) {
            QCOMPARE(m[QString("Gbkvi%1").arg(p)].pictures, 1);
            QCOMPARE(m[QString("Gbkch%1").arg(p)].pictures, 1);
        }
        // Each matching name adds 1, since the condition counts as a number. This checks that the
        // pictures are really stored in the package and not merely referred to from the text.
        int media = 0;
        for (const QString& n : partNames(path))
            media += n.startsWith("word/media/") && n.endsWith(".png");
        QCOMPARE(media, 6);
        // The window's graphs keep their own colours.
        QCOMPARE(graphs[0]->backgroundColour(), QColor(Qt::black));
        QCOMPARE(graphs[0]->foregroundColour(), QColor(Qt::green));

        // Harmonic tables from column 1; the row ends after "BWL".
        QCOMPARE(m["Bk4h11p0"].text, QString("h1.1.0"));
        // Here the name is row, column, phase: Bk4h407p2 is row 40, column 7, phase 2, the very
        // last cell of the three tables.
        QCOMPARE(m["Bk4h407p2"].text, QString("h40.7.2"));
        QCOMPARE(m["Bk4h302p1"].text, QString("h30.2.1"));
        QCOMPARE(m["Bk4h303p1"].text, QString("BWL"));
        QCOMPARE(m["Bk4h304p1"].text, QString());
        // "BWL" ends its own row and no more: row 31 is printed up to its last column.
        QCOMPARE(m["Bk4h317p1"].text, QString("h31.7.1"));
    }

    // Groups with one block: data at the selected frequency or not, DC.
    void singleBlockGroups()
    {
        {
            // A(CF), single phase, 400 Hz not acquired: the block is skipped,
            // no graphs, no harmonic tables.
            ReportInfoRec info = record(OutputMode::Ac);
            // The frequency is selected but its acquired flag stays false, which is what makes the
            // builder skip the block.
            TableReportRequest req = request(int(Do160Group::Acf115), false, OutputMode::Ac);
            req.selectedFrequency = 2;
            const QString path = tmp.filePath("acf-skipped.docx");
            const TableReportResult res = BuildTableReport(info, req, path);
            QCOMPARE(res.report.outcome, ReportOutcome::Complete);
            const auto m = bookmarksOf(path);
            // Proves that the template has the bookmark, so the empty text checked next means
            // "skipped" and not "absent".
            QVERIFY(m.contains("Bk2m20"));
            QCOMPARE(m["Bk2m20"].text, QString());
            // The request does carry graphs; without acquired data they are not put into the
            // report.
            QCOMPARE(m["Gbkvi0"].pictures, 0);
            QCOMPARE(m["Bk4h12p0"].text, QString());
            QCOMPARE(m["Bk114"].text, QString("Phase A"));
        }
        {
            // A(CF) acquired: phase A only, harmonic table from column 2.
            ReportInfoRec info = record(OutputMode::Ac);
            TableReportRequest req = request(int(Do160Group::Acf230), false, OutputMode::Ac);
            req.measAcquired[2] = true;
            req.selectedFrequency = 2;
            const QString path = tmp.filePath("acf.docx");
            const TableReportResult res = BuildTableReport(info, req, path);
            QCOMPARE(res.report.outcome, ReportOutcome::Complete);
            const auto m = bookmarksOf(path);
            QCOMPARE(m["Bk2m20"].text, QString("400_Hz p0 v0"));
            // The data file holds values for three phases, but a single-phase report leaves the
            // fields of the second one blank.
            QCOMPARE(m["Bk2m21"].text, QString());
            QCOMPARE(m["Gbkvi0"].pictures, 1);
            QCOMPARE(m["Gbkch0"].pictures, 1);
            QCOMPARE(m["Gbkvi1"].pictures, 0);
            // This group's harmonic table has no bookmark for column 1, so its first cell is row
            // 1, column 2.
            QVERIFY(!m.contains("Bk4h11p0"));
            QCOMPARE(m["Bk4h12p0"].text, QString("h1.2.0"));
            QCOMPARE(m["Bk4h12p1"].text, QString());
        }
        {
            // DC group, DC output: block 0, waveform graph only, no harmonics.
            ReportInfoRec info = record(OutputMode::Dc);
            // In DC the data sits at index 0 and goes to block 0, and the values come from the
            // file named after "DC" in place of a frequency.
            TableReportRequest req = request(int(Do160Group::Zdc28), false, OutputMode::Dc);
            req.measAcquired[0] = true;
            req.selectedFrequency = 0;
            const QString path = tmp.filePath("zdc.docx");
            const TableReportResult res = BuildTableReport(info, req, path);
            QCOMPARE(res.report.outcome, ReportOutcome::Complete);
            const auto m = bookmarksOf(path);
            QCOMPARE(m["Bk0m10"].text, QString("DC f"));
            QCOMPARE(m["Bk105"].text, QString("28.0 V DC"));
            QCOMPARE(m["Bk106"].text, QString("DC"));
            QCOMPARE(m["Bk114"].text, QString("Output A"));
            QCOMPARE(m["Bk104"].text, QString("DC Voltage test"));
            QCOMPARE(m["Gbkvi0"].pictures, 1);
            QCOMPARE(m["Gbkch0"].pictures, 0);
            // The DC document has no harmonic bookmarks at all, which is stronger than having them
            // blank.
            QVERIFY(!m.contains("Bk4h12p0"));
        }
    }

    // A bookmark the template lacks: nothing is typed elsewhere, the report
    // is incomplete and says which; a missing template writes nothing.
    void missingBookmarksAndTemplate()
    {
        // The template's sequence table ends at row 50, so 52 rows overrun it by two. Of the three
        // columns the last counts as the description, which leaves two bookmarks a row: four names
        // have to be reported missing.
        SequenceGrid longSequence;
        longSequence.grid.resize(52, 3);
        for (int r = 1; r <= 52; ++r)
            longSequence.grid.setCell(r, 1, QString("row%1").arg(r));
        ReportInfoRec info = record(OutputMode::Ac);
        TableReportRequest req = request(int(Do160Group::Acf115), false, OutputMode::Ac);
        req.sequence = &longSequence;
        const QString path = tmp.filePath("long.docx");
        const TableReportResult res = BuildTableReport(info, req, path);
        QCOMPARE(res.report.outcome, ReportOutcome::Incomplete);
        // The second column is empty in this grid, yet its bookmarks are listed too: a bookmark
        // counts as missing whether or not there is text for it.
        QCOMPARE(res.report.missingBookmarks,
                 (QStringList{"S5101", "S5102", "S5201", "S5202"}));
        const auto m = bookmarksOf(path);
        QCOMPARE(m["S5001"].text, QString("row50"));
        // Looks through the whole document, because text for a missing bookmark could otherwise
        // end up inside a neighbouring one without being noticed.
        for (const Mark& mk : m)
            QVERIFY(!mk.text.contains("row51") && !mk.text.contains("row52"));
        QVERIFY(ReportOutcomeText(res.report, path).contains("S5101"));

        // A local copy, so the profile shared by the other tests keeps its template. The request
        // below points at this copy, which must outlive the build.
        TestTableProfile broken = Do160Profile();
        broken.groups[0].templateStem = "DO160_None";
        ReportInfoRec info2 = record(OutputMode::Ac);
        TableReportRequest req2 = request(0, false, OutputMode::Ac);
        req2.profile = {&broken, &Do160Hooks()};
        const QString path2 = tmp.filePath("none.docx");
        const TableReportResult res2 = BuildTableReport(info2, req2, path2);
        // Called directly, the builder asks nobody: a missing template means Failed, no file on
        // disk and an empty file name.
        QCOMPARE(res2.report.outcome, ReportOutcome::Failed);
        QVERIFY(!QFile::exists(path2));
        QVERIFY(res2.fileName.isEmpty());
    }

    // Printed from the window, a missing template is asked about as every
    // other report error: No ends the report there ("Aborted.") and saves
    // the blank document it was begun in, empty, under the report's name;
    // Yes saves the report without the template's content: its texts, one
    // paragraph each, in that document, with no question for each.
    void missingTemplateAsks()
    {
        const QString folder = tmp.filePath("asked");
        QDir().mkpath(folder);
        gReportFolder = folder;
        // With automatic names there is no question about the file name, so the one box counted
        // below has to be the one about the template.
        gFileNamePrompt = ReportNaming::Automatic;
        TestTableProfile broken = Do160Profile();
        broken.groups[0].templateStem = "DO160_None";
        ReportInfoRec info = record(OutputMode::Ac);
        TableReportRequest req = request(0, false, OutputMode::Ac);
        req.profile = {&broken, &Do160Hooks()};
        QStringList statuses;
        req.status = [&](const QString& t) { statuses << t; };
        // No comes first and deletes its document at the end of the pass, so that the Yes pass
        // finds an empty folder and can expect exactly one file.
        for (const bool yes : {false, true}) {
            ScriptedDialogs d;
            d.answers.push_back(yes);
            statuses.clear();
            const TableReportResult r = WriteTableReport(info, req);
            // One box for both answers: after Yes, the texts that have no bookmark to go to raise
            // no further questions.
            QCOMPARE(d.shown.size(), 1);
            QCOMPARE(d.shown.first().kind, QString("question"));
            QCOMPARE(d.shown.first().icon, MsgIcon::Critical);
            const QStringList lines = d.shown.first().text.split("\r\n");
            QCOMPARE(lines.size(), 3);
            QCOMPARE(lines.first(), QString("Error in function Print_DO160_Word of module frmDO160."));
            QVERIFY2(lines.at(1).contains("DO160_None_Template.docx"), qPrintable(lines.at(1)));
            QCOMPARE(lines.last(), QString("Do you wish to continue?"));
            QCOMPARE(r.abandoned, !yes);
            // Even after No the outcome is not Failed, because a blank document has been saved and
            // is named in the result. An abandoned report can thus still have a file, unlike one
            // given up at the name question.
            QVERIFY(r.report.outcome != ReportOutcome::Failed);
            QVERIFY(!r.fileName.isEmpty());
            QVERIFY2(QDir(folder).entryList(QDir::Files).contains(QFileInfo(r.fileName).fileName()),
                     qPrintable(QDir(folder).entryList(QDir::Files).join(", ")));
            DocxReader doc;
            QVERIFY(doc.open(r.fileName));
            const auto body = doc.part("word/document.xml");
            QVERIFY(body);
            const QStringList texts = DocxReader::paragraphs(body->root());
            if (!yes) {
                QCOMPARE(statuses.last(), QString("Print processing: Aborted."));
                QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
                // Blank: none of the report's texts, no header or footer.
                for (const QString& t : texts)
                    QVERIFY2(t.trimmed().isEmpty(), qPrintable(texts.join(" | ")));
                // With no header part in the package, the blank document carries no report text
                // outside its body either.
                QVERIFY(!doc.part("word/header1.xml"));
                QVERIFY(QFile::remove(r.fileName));
                continue;
            }
            QCOMPARE(statuses.last(), QString("Print processing: Completed."));
            QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(r.fileName).fileName()});
            QVERIFY2(texts.contains("RTCA/DO160 Test Report"), qPrintable(texts.join(" | ")));
            QVERIFY2(texts.contains("All fine"), qPrintable(texts.join(" | ")));  // the observations, last
            QCOMPARE(texts.last(), QString("All fine"));
        }
    }

    // Names: Cancel or an empty answer abandons; an existing report is kept
    // unless the operator agrees; automatic names never repeat a file.
    void reportNames()
    {
        const QString folder = tmp.filePath("reports");
        QDir().mkpath(folder);
        gReportFolder = folder;
        gFileNamePrompt = ReportNaming::Ask;
        ReportInfoRec info = record(OutputMode::Ac);
        TableReportRequest req = request(int(Do160Group::Anf115), false, OutputMode::Ac);
        {
            ScriptedDialogs d;
            // The two answers are used up in order, one for each call: no value stands for Cancel,
            // an empty string for a name left blank.
            d.inputs.push_back(std::nullopt);
            d.inputs.push_back(QString());
            QVERIFY(WriteTableReport(info, req).abandoned);
            QVERIFY(WriteTableReport(info, req).abandoned);
            QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
            QVERIFY(d.messages().isEmpty());
        }
        {
            ScriptedDialogs d;
            // The name is typed without an extension; the report is saved as "run1.docx".
            d.inputs.push_back(QString("run1"));
            const TableReportResult r = WriteTableReport(info, req);
            QCOMPARE(r.report.outcome, ReportOutcome::Complete);
            QCOMPARE(QFileInfo(r.fileName).fileName(), QString("run1.docx"));
            // A complete report opens no box.
            QCOMPARE(d.messages(), QStringList());
        }
        // The bytes are taken before the second attempt, so that a refused replacement can be
        // shown to leave the file exactly as it was.
        const QByteArray before = [&] {
            QFile f(QDir(folder).filePath("run1.docx"));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        {
            ScriptedDialogs d;
            d.inputs.push_back(QString("run1"));
            d.answers.push_back(false);  // do not replace
            QVERIFY(WriteTableReport(info, req).abandoned);
            QFile f(QDir(folder).filePath("run1.docx"));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before);
        }
        {
            ScriptedDialogs d;
            // The setting outlives this block: the next one also relies on automatic names and
            // therefore scripts no answer for a name.
            gFileNamePrompt = ReportNaming::Automatic;
            const TableReportResult a = WriteTableReport(info, req);
            // The second call follows at once with the same request, so its name must differ even
            // when both are made at nearly the same moment.
            const TableReportResult b = WriteTableReport(info, req);
            QVERIFY(QFileInfo(a.fileName).fileName().startsWith("DO160_ANF-"));
            QVERIFY(a.fileName.endsWith(".docx"));
            QVERIFY(a.fileName != b.fileName);
            QVERIFY(QFile::exists(a.fileName) && QFile::exists(b.fileName));
        }
        {
            // A block whose file is missing is told to the operator.
            ScriptedDialogs d;
            // Index 1 is 360_Hz, which has no data file. The flag stays set in this request, so
            // any case added below would meet the missing file as well.
            req.measAcquired[1] = true;
            const TableReportResult r = WriteTableReport(info, req);
            QCOMPARE(r.notMeasured, QStringList{"360_Hz"});
            QCOMPARE(d.messages().size(), 1);
            QVERIFY(d.messages().first().startsWith("No measurement data file was found for: 360_Hz"));
        }
    }

    // The office suite opens the report (skipped where it is not installed).
    void convertsToPdf()
    {
        ReportInfoRec info = record(OutputMode::Ac);
        TableReportRequest req = request(int(Do160Group::Awf230), true, OutputMode::Ac);
        for (int e : {1, 2, 7, 10})
            req.measAcquired[e] = true;
        req.selectedFrequency = 2;
        // Setting the variable keeps the sample document and its PDF in a folder of choice;
        // otherwise both go into the temporary folder and vanish with it.
        const QString dir = qEnvironmentVariable("TORVIMO_REPORT_SAMPLE_DIR", tmp.path());
        const QString path = QDir(dir).filePath("DO160_AWF-sample.docx");
        // Checked before the conversion, so the build itself is still tested where the conversion
        // is skipped.
        QCOMPARE(BuildTableReport(info, req, path).report.outcome, ReportOutcome::Complete);
        QString why;
        const QString pdf = ConvertWithOffice(path, dir, &why);
        if (pdf.isEmpty())
            QSKIP(qPrintable(why));
        const QString text = PdfText(pdf);
        if (text.isEmpty())
            QSKIP("pdftotext is not installed");
        QVERIFY(text.contains("RTCA/DO160 Test Report"));
        // These texts sample the PDF widely: the group line, a block without data, and the last
        // harmonic cell of the last phase.
        QVERIFY(text.contains("Rev F, A(WF) 230V"));
        QVERIFY(text.contains("not measured"));
        QVERIFY(text.contains("h40.7.2"));
    }

    // The report options of the later profiles: the phase text, the group
    // status, the block frequency, the phases reported, the harmonic tables'
    // phases and their end at "BWL", the table-and-revision line.
    void reportOptionsByProfile_data()
    {
        // A row names the standard and the index of a power group in its profile, followed by the
        // texts and table counts that group must give. The phase flag describes the source, and
        // the number of harmonic tables may be smaller than it suggests.
        QTest::addColumn<QString>("standard");
        QTest::addColumn<int>("group");
        QTest::addColumn<bool>("threePhase");
        QTest::addColumn<QString>("bk114");
        QTest::addColumn<QString>("groupStatus");
        QTest::addColumn<QString>("frequency");   // block field "10"
        QTest::addColumn<QString>("bk504");
        QTest::addColumn<int>("harmonicPhases");  // harmonic tables written
        QTest::addColumn<bool>("stopsAtBwl");
        // The status before the last harmonic table; empty: not checked.
        QTest::addColumn<QString>("harmonicStatus");
        // A single-phase report gives the harmonic table of phase A alone.
        QTest::newRow("ABD Table A, one phase") << "ABD" << 0 << false << "Phase A/1"
                                                << "Print processing: ABD0100.1.8 Test Standard Table A"
                                                << "400_Hz f" << "Table A, Rev E" << 1 << false
                                                << "Print processing: Harmonic Current Table for Phase 1";
        QTest::newRow("MS704 TAC") << "MS704" << 1 << true << "Three phase mode"
                                   << "Print processing: Mil-Std 704 Test Power Group TAC" << "400_Hz f"
                                   << "Rev B, TAC" << 3 << true
                                   << "Print processing: Harmonic Current Table for Phase C";
        // The source runs on three phases, but the group is a single-phase one: the heading still
        // says "Three phase mode" while just the table of phase A is written.
        QTest::newRow("MS704 SAC on three phases") << "MS704" << 0 << true << "Three phase mode"
                                                   << "Print processing: Mil-Std 704 Test Power Group SAC"
                                                   << "400_Hz f" << "Rev B, SAC" << 1 << true
                                                   << "Print processing: Harmonic Current Table for Phase A";
        QTest::newRow("A350 SCF on three phases") << "A350" << 4 << true << "Three phase mode"
                                                  << "Print processing: ABD A350 Test Power Group SCF" << "400_Hz f"
                                                  << "Table E, Rev B" << 1 << true
                                                  << "Print processing: Harmonic Current Table for Phase A";
        QTest::newRow("A350 TCF") << "A350" << 5 << true << "Three phase mode"
                                  << "Print processing: ABD A350 Test Power Group TCF" << "400_Hz f"
                                  << "Table F, Rev B" << 3 << true
                                  << "Print processing: Harmonic Current Table for Phase C";
        QTest::newRow("AMD24 TCF") << "AMD24" << 1 << true << "Three phase mode"
                                   << "Print processing: AMD24 Test Power Group TCF" << "400_Hz f"
                                   << "Rev B, TCF" << 3 << true
                                   << "Print processing: Harmonic Current Table for Phase C";
        // A one-phase report numbers the phase in its progress message ("Phase 1") though the
        // document says "Phase A"; the three-phase rows use letters in both.
        QTest::newRow("B787 115VAC, one phase") << "B787" << 0 << false << "Phase A"
                                                << "Print processing: B787 Test Power Group 115VAC" << "400_Hz f"
                                                << "Rev B, 115VAC" << 1 << true
                                                << "Print processing: Harmonic Current Table for Phase 1";
    }
    void reportOptionsByProfile()
    {
        QFETCH(QString, standard);
        QFETCH(int, group);
        QFETCH(bool, threePhase);
        QFETCH(QString, bk114);
        QFETCH(QString, groupStatus);
        QFETCH(QString, frequency);
        QFETCH(QString, bk504);
        QFETCH(int, harmonicPhases);
        QFETCH(bool, stopsAtBwl);
        QFETCH(QString, harmonicStatus);
        // Any name not matched here falls through to B787, so a row for a new standard needs its
        // own branch or it would test the wrong profile.
        const ProfileBinding b = standard == "ABD"    ? Abd()
                                 : standard == "MS704" ? Ms704()
                                 : standard == "A350"  ? A350()
                                 : standard == "AMD24" ? Amd24()
                                                       : B787();
        const TestTableProfile& p = *b.data;
        // Rows of the same standard share this folder, and the later one writes its data file over
        // the earlier one's.
        const QString folder = tmp.filePath("data_" + standard);
        QDir().mkpath(folder);
        const MeasDataLayout layout = MeasDataLayoutOf(p);
        MeasDataRecord rec;
        rec.totals = {"400_Hz f", "va", "unb", "10.0", "Pass"};
        for (int ph = 0; ph < 3; ++ph)
            for (int i = 0; i < 7; ++i)
                rec.phaseScalars[size_t(ph)][size_t(i)] = QString("p%1 v%2").arg(ph).arg(i);
        rec.normalise(layout);
        // Index 2 has to agree with the acquired flag and the selected frequency set below; the
        // file name comes from the profile, so the builder can find it.
        QVERIFY(!WriteMeasDataFile(MeasDataFile(p, folder, 2), rec, layout));
        const QStringList headers = SpectrumGridHeaders(p.spectrum);
        std::array<CellGrid, 3> grids;
        for (int ph = 0; ph < 3; ++ph) {
            // The size follows the profile, since the number of harmonics and of columns is not
            // assumed to be the same for every standard.
            grids[size_t(ph)].resize(p.spectrum.harmonics, int(headers.size()));
            for (int r = 1; r <= p.spectrum.harmonics; ++r)
                for (int c = 1; c <= headers.size(); ++c)
                    grids[size_t(ph)].setCell(r, c, QString("h%1.%2.%3").arg(r).arg(c).arg(ph));
            // Column 2 here, so that column 3 is the first cell behind the mark. It is the cell
            // the last check of this test looks at.
            grids[size_t(ph)].setCell(30, 2, "BWL");
        }
        ReportInfoRec info = record(OutputMode::Ac);
        TableReportRequest req = request(group, threePhase, OutputMode::Ac);
        // The request starts out with DO-160 values. The profile, revision, folder, flags and
        // harmonic grids are replaced from here on, while the test table, sequence and graphs stay
        // those of the fixture.
        req.profile = b;
        req.revisionIndex = 1;
        req.libraryName = p.builtInRevisions.value(1);
        req.dataFolder = folder;
        // Resized to this profile's own frequency list, as the helper's 11 flags fit DO-160.
        req.measAcquired = QVector<bool>(int(p.frequencies.size()), false);
        req.measAcquired[2] = true;
        req.selectedFrequency = 2;
        for (int ph = 0; ph < 3; ++ph)
            req.harmonicGrids[size_t(ph)] = &grids[size_t(ph)];
        QStringList statuses;
        req.status = [&](const QString& t) { statuses << t; };
        const QString path = tmp.filePath("options_" + standard + ".docx");
        const TableReportResult res = BuildTableReport(info, req, path);
        // Incomplete is accepted: the shared sequence and test table need not fit these templates.
        // Which bookmarks may be missing is narrowed down further below.
        QVERIFY2(res.report.outcome != ReportOutcome::Failed, qPrintable(res.report.error));
        QVERIFY2(statuses.contains(groupStatus), qPrintable(statuses.join(" | ")));
        // Takes the message of the last table expected, for example the third of three. With fewer
        // messages than that, value() gives an empty string and the comparison fails.
        if (!harmonicStatus.isEmpty())
            QCOMPARE(statuses.filter("Harmonic Current Table").value(harmonicPhases - 1), harmonicStatus);
        const auto m = bookmarksOf(path);
        QCOMPARE(m["Bk114"].text, bk114);
        QCOMPARE(m["Bk504"].text, bk504);
        QCOMPARE(m["Bk2m10"].text, frequency);
        // Phases beyond those reported are not written, so the templates of
        // single-phase groups miss nothing.
        for (const QString& missing : res.report.missingBookmarks)
            QVERIFY2(!missing.startsWith("Bk2m") && !missing.startsWith("Bk4h"), qPrintable(missing));
        // Tables may begin at column 1 or later depending on the group, so the first cell is
        // looked up and not taken to be column 1.
        const int first = p.groups.at(group).harmonicStartColumn;
        for (int ph = 0; ph < 3; ++ph)
            QCOMPARE(m.contains(HarmonicBookmark(1, first, ph)) && !m[HarmonicBookmark(1, first, ph)].text.isEmpty(),
                     ph < harmonicPhases);
        // Row 30, column 3, phase 0, right behind "BWL". Its presence is checked first, so that an
        // empty text can be read as "the row ended". Where the profile does not stop, as in the
        // ABD row, it must hold "h30.3.0".
        const QString afterBwl = HarmonicBookmark(30, 3, 0);
        QVERIFY(m.contains(afterBwl));
        QCOMPARE(m[afterBwl].text.isEmpty(), stopsAtBwl);
    }
};

QTEST_MAIN(TestTableReport)
#include "tst_tablereport.moc"

/*
 * Fills a switching-transients report record from fixed inputs, writes it as a word-processor
 * document and reads that document back to check what reached it. Both tests start from
 * recordInputs() and the globals set in init(), which FillReportInfo() turns into the record's
 * texts. The read-back test then hands the record, a made-up grid of rows and a graph callback to
 * WriteSwitchingReport(), and opens the result with DocxReader. The globals are shared by the
 * whole process, so init() sets them again before each data row.
 */
#include <compliance/switching/SwitchingList.h>
#include <compliance/switching/SwitchingPreview.h>
#include <compliance/switching/SwitchingRecord.h>
#include <compliance/switching/SwitchingReport.h>
#include <core/SourceState.h>
#include <platform/PlotView.h>
#include <reports/ReportSettings.h>
#include <support/DocxReader.h>
#include <QTemporaryDir>
#include <QtTest>

using namespace switching;

namespace {
// Phases A and C are set and B is not, which is why the tests expect the phase letters "AC".
RecordInputs recordInputs(TestSelection s, const QString& type)
{
    RecordInputs in;
    in.selection = s;
    in.typeText = type;
    in.phaseSet = {true, false, true};
    in.user.testedBy = "Lab 4";
    in.user.eut = "PSU-9";
    return in;
}
}  // namespace

// The report record and the word-processor report read back.
class TestSwitchingReport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void record_data();
    void record();
    void reportReadBack_data();
    void reportReadBack();
};

void TestSwitchingReport::init()
{
    // Qt Test calls init() before every data row. The reset goes first so that the values assigned
    // below are the ones the test sees.
    ResetSourceStateForTests();
    gDecimalChar = '.';
    gAppTitle = "Torvimo";
    gAppVersion = "1.0.0";
    gModelName = "Zq-E";
    gSerialNumber = "HK1234";
    // The list counts from zero: the record test finds "Building 2" in Header1, and the read-back
    // test looks for "Test Lab" in the page header.
    gReportHeader = {"Test Lab", "Building 2"};
    gPhaseSettings[0].ACVolt = 115;
    gPhaseSettings[0].DCVolt = 28;
    gFrequency = 400;
}

void TestSwitchingReport::record_data()
{
    // Mode and selection travel as ints and are cast to their enums in the test, so these numbers
    // must follow the enum order.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("selection");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("testFile");
    QTest::addColumn<QStringList>("fields");  // type, voltage, frequency, conformity, file
    // For Figure A the type text is a duration, so "10" becomes "duration = 10 msec."; the table
    // selections print it as a type number.
    QTest::newRow("AC, Figure A 10 ms")
        << 0 << 0 << "10" << QString()
        << QStringList{"AC Switching Transients test", "115", "400", "Conform Figure A, duration = 10 msec.",
                       "Standard Table entry selection, no user defined test file used."};
    // DC takes the 28 from DCVolt and reports frequency 0 although gFrequency is 400. The test
    // file is cut down to its name without the folders.
    QTest::newRow("DC, Table 1.2")
        << 1 << 2 << "3" << "/data/tests/dip.ABD0100_1_8"
        << QStringList{"DC Switching Transients test", "28", "0", "Conform Figure B, Table 1.2, Type No. = 3",
                       "dip.ABD0100_1_8"};
    // The third mode has no title or nominal values of its own, hence "Unknown" and zeros, while
    // the conformity text still follows the selection.
    QTest::newRow("AC+DC, Table 2") << 2 << 3 << "IV" << QString()
                                    << QStringList{"Unknown", "0", "0", "Conform Figure B, Table 2, Type No. = IV",
                                                   "Standard Table entry selection, no user defined test file used."};
}

void TestSwitchingReport::record()
{
    QFETCH(int, mode);
    QFETCH(int, selection);
    QFETCH(QString, type);
    QFETCH(QString, testFile);
    QFETCH(QStringList, fields);
    SwitchingRecord r;
    RecordInputs in = recordInputs(TestSelection(selection), type);
    in.testFile = testFile;
    FillReportInfo(r, OutputMode(mode), in, QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
    QCOMPARE(r.info.ReportTitle, QString("Airbus ABD0100.1.8 Switching Transients Test Report"));
    // Comparing the five texts as one list makes a failure report the index of the first that
    // differs.
    QCOMPARE(QStringList({r.info.TestType, r.info.NominalVoltage, r.info.NominalFrequency, r.conformity,
                          r.info.TestFileName}),
             fields);
    // These are the letters of phases A and C, not the output mode; the DC row expects them too.
    QCOMPARE(r.phaseLetters, QString("AC"));
    QCOMPARE(r.info.TestResult, QString("Test completed"));
    QCOMPARE(r.info.Header1, QString("Building 2"));
    QCOMPARE(r.info.TestedBy, QString("Lab 4"));
    // A phase box that is set but disabled does not count.
    QCOMPARE(PhaseLetters({true, true, true}, {true, false, false}), QString("A"));
    QCOMPARE(PhaseLetters({false, false, false}, {true, true, true}), QString());
}

void TestSwitchingReport::reportReadBack_data()
{
    // "rows" is the length of the grid and "graphs" the number of pictures: Table 1.1 draws one
    // per row, the other two selections one in all.
    QTest::addColumn<int>("selection");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("graphs");
    QTest::newRow("Figure A: five rows, one graph") << 0 << 5 << 1;
    QTest::newRow("Table 1.1: four rows, four graphs") << 1 << 4 << 4;
    QTest::newRow("Table 2: frequencies, one graph") << 3 << 1 << 1;
}

void TestSwitchingReport::reportReadBack()
{
    QFETCH(int, selection);
    QFETCH(int, rows);
    QFETCH(int, graphs);
    const TestSelection s = TestSelection(selection);
    SwitchingRecord r;
    FillReportInfo(r, OutputMode::Ac, recordInputs(s, "2"), QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
    // Replaces the "Test completed" that FillReportInfo() puts in, so finding this text in the
    // document shows that it came from the record.
    r.info.TestResult = "Test aborted by the operator";
    QList<GridRow> grid;
    // Row i holds 10i, i and i + 1, so row 2 is 20, 2, 3 and no two rows are alike.
    for (int i = 1; i <= rows; ++i)
        grid << GridRow{QString::number(10 * i), QString::number(i), QString::number(i + 1)};

    // Must outlive the WriteSwitchingReport() call, because previewOf returns a pointer to this
    // one view and redraws it for each graph.
    PlotView graph;
    graph.resize(600, 300);
    DrawPreviewGraph(graph, PreviewTitle(2, QString()), kPreviewPoints, 0, 126.5);
    QList<int> previewed;
    // Row numbers start at 1, hence the row - 1. Each call is noted so that the number of graphs
    // asked for can be checked.
    auto previewOf = [&](int row) {
        ListInputs in;
        in.t1 = grid.at(row - 1)[0];
        in.t2 = grid.at(row - 1)[1];
        in.t3 = grid.at(row - 1)[2];
        in.vnom = "115";
        in.delay = "1";
        in.figureA = s == TestSelection::FigureA;
        SetGraphData(graph, BuildTransientList(in).preview);
        previewed << row;
        return &graph;
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("report.docx");
    const QString templ = ReportTemplatePath(SwitchingTemplateName(s));
    // Later than the 9:30 given to the record, so the two times can't be confused. It prints month
    // first: 2 March 2026 becomes 03-02-2026.
    const QDateTime printed(QDate(2026, 3, 2), QTime(10, 15, 7));
    QStringList progress;
    const ReportResult res = WriteSwitchingReport(r, grid, s, "400.0", "360.0", templ, path, printed, previewOf,
                                                  [&progress](const QString& t) { progress << t; });
    // The graph message comes once, even for the four graphs of Table 1.1.
    QCOMPARE(progress, (QStringList{"Print processing: Summary Information.",
                                    "Print processing: ABD0100.1.8 Transient Table",
                                    "Print processing: Waveform graphs."}));
    // Checked ahead of the outcome so that a failure names the bookmarks concerned.
    QCOMPARE(res.missingBookmarks, QStringList());
    QCOMPARE(int(res.outcome), int(ReportOutcome::Complete));
    QCOMPARE(previewed.size(), graphs);
    QCOMPARE(r.info.Pressure, QString(" "));

    DocxReader doc;
    QVERIFY(doc.open(path));
    auto body = doc.part("word/document.xml");
    QVERIFY(body);
    const QStringList paras = DocxReader::paragraphs(body->root());
    const QString all = paras.join('\n');
    for (const QString& t : {QString("Airbus ABD0100.1.8 Switching Transients Test Report"),
                             QString("Test aborted by the operator"), QString("03-02-2026 10:15:07"),
                             QString("Torvimo ,version: 1.0.0"), QString("Model = Zq-E, Serial no.= HK1234"),
                             QString("115.0 V AC"), QString("400.0 Hz"), QString("AC"), QString("Lab 4"),
                             r.conformity})
        QVERIFY2(all.contains(t), qPrintable(t));
    QList<XmlNode*> tables;
    body->root()->collect("w:tbl", tables);
    // Guards the at(1) below, which needs a second table.
    QVERIFY(tables.size() >= 2);
    const QList<QStringList> cells = DocxReader::tableCells(tables.at(1));
    // One heading row comes on top of the grid rows, so five rows give six.
    QCOMPARE(cells.size(), rows + 1);
    // The report puts the row number in front of the three grid values: the last Figure A row
    // reads 5, 50, 5, 6.
    QCOMPARE(cells.last(), (QStringList{QString::number(rows), grid.last()[0], grid.last()[1], grid.last()[2]}));
    QCOMPARE(int(all.count("[picture")), graphs);
    // The second frequency is passed for every selection but may appear in the document for Table
    // 2 alone.
    QCOMPARE(all.contains("360.0"), s == TestSelection::Table2);
    auto header = doc.part("word/header1.xml");
    QVERIFY(header && DocxReader::paragraphs(header->root()).join('\n').contains("Test Lab"));
    // The footer holds the print time alone: no page numbers.
    auto footer = doc.part("word/footer1.xml");
    QVERIFY(footer);
    // The reader spells a tab out as <TAB>, so trimmed() does not remove the one at the end.
    QCOMPARE(DocxReader::paragraphs(footer->root()).join('\n').trimmed(), QString("Printed:<TAB>03-02-2026 10:15:07<TAB>"));
}

QTEST_MAIN(TestSwitchingReport)
#include "tst_switchingreport.moc"

/*
 * Checks what a firmware run leaves for the reader: the filled report record, the printed page as
 * text and as PDF, and the Word document. The tests make a FirmwareFixture first, then a
 * selection, and let InitReportHeader fill a ReportInfoRec from it and the global source settings.
 * They set by hand the result and end time that a run would have written, then hand record and
 * selection to BuildPrintedReport or to the Word functions. The output is compared with fixed
 * lines, with words read back from the PDF, or with bookmark texts. Only the empty-record test
 * skips InitReportHeader, to see where the page stops.
 */
#include "FirmwareFixture.h"
#include <compliance/firmware/FirmwareRecord.h>
#include <compliance/firmware/FirmwareReport.h>
#include <compliance/firmware/Ms704Report.h>
#include <support/DocxReader.h>
#include <support/PrintedPages.h>
#include <QFile>
#include <QPrinter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

// The report record, the printed page and the word-processor report of the
// DO-160 and legacy MIL-STD-704 runs.
class TestFirmwareReport : public QObject {
    Q_OBJECT
private slots:
    void recordOfARun_data();
    void recordOfARun();
    void printedPageAsText();
    void printedPageToPdf();
    void printedPageOnPaper_data();
    void printedPageOnPaper();
    void noRunYet();
    void mil704DcPageLines();
    void wordReport_data();
    void wordReport();
    void ms704PageSummary();
    void decimalCommaWorkstation_data();
    void decimalCommaWorkstation();

private:
    // Handed to InitReportHeader and the Word functions as an argument, so a record's start does
    // not depend on when the test runs.
    static const QDateTime start;
    // A DO-160 selection with standard index 2 and group index 1, which the reports name EUROCAE
    // and Group 2. Three boxes are ticked: Voltage and Frequency Minimum, Frequency Modulation and
    // Voltage Under. Power Interruption is left unticked although its number and repeat are set,
    // so its caption must show "# 21, Repeat= 3" while its state reads SKIPPED.
    static FirmwareSelection do160Selection()
    {
        FirmwareSelection s = MakeDo160Selection();
        Do160SetStandard(s, 2);
        Do160SetGroup(s, 1);
        s.phase = 3;
        s.box(0, 0).value = 1;
        s.box(0, 3).value = 1;
        s.box(2, 2).value = 1;
        s.interrupt = "21";
        s.repeat = "3";
        s.eut = "PSU-7";
        s.site = "Bay 4";
        s.observations = "No anomalies.\nOutput stable.";
        return s;
    }
    // The advanced window's EUT measurements as its boxes show them.
    static Ms704Readings eutReadings()
    {
        Ms704Readings m;
        m.frequency = "400.0";
        // The total is the sum of the three phases' apparent power: 402.5 + 391.7 + 413.6 =
        // 1207.8. Each of those is volts times amperes, as in 115.0 x 3.500 = 402.5, so change
        // them together.
        m.vaTotal = "1207.8";
        // The order within a phase is the order of the printed rows: volts, current, apparent
        // power, inrush current, power factor, distortion. No two values of a phase or of a row
        // are equal, so a swapped row or column shows in the comparison.
        m.phase[0] = {"115.0", "3.500", "402.5", "10.00", "0.700", "2.30"};
        m.phase[1] = {"115.2", "3.400", "391.7", "9.80", "0.710", "2.10"};
        m.phase[2] = {"114.9", "3.600", "413.6", "10.20", "0.690", "2.50"};
        return m;
    }
    // Reads an expected page, one entry per line. A fixture that cannot be opened gives an empty
    // list, which the caller then sees as a difference in the number of lines.
    static QStringList fixtureLines(const QString& name)
    {
        QFile f(QFINDTESTDATA("fixtures/" + name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // A file ending in a newline splits into one entry too many: "a\nb\n" gives "a", "b" and
        // "". That last empty entry is dropped so the count matches the page, while blank lines
        // inside the page are kept.
        QStringList l = QString::fromUtf8(f.readAll()).split('\n');
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    }
};

const QDateTime TestFirmwareReport::start(QDate(2026, 3, 2), QTime(9, 15, 0));

void TestFirmwareReport::recordOfARun_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("volts");
    QTest::addColumn<QString>("freq");
    QTest::newRow("AC") << 0 << "AC Frequency and Voltage test" << "115" << "400";
    QTest::newRow("DC") << 1 << "DC Voltage test" << "28" << "0";
    // The combined mode has no single nominal value, so the record must say "Unknown" and carry
    // zeros instead of taking over the AC or the DC settings.
    QTest::newRow("AC+DC") << 2 << "Unknown" << "0" << "0";
}

// Fills the same record twice. Without a file path the name becomes a single blank, not an empty
// string; with a path only the last part stays, so "/data/IEC_Test/night run.704" gives "night
// run.704", its space included. The second call also shows that a used record can be filled again.
void TestFirmwareReport::recordOfARun()
{
    QFETCH(int, mode);
    QFETCH(QString, type);
    QFETCH(QString, volts);
    QFETCH(QString, freq);
    FirmwareFixture fx;
    ReportInfoRec r;
    FirmwareSelection s = MakeMil704Selection();
    InitReportHeader(r, s, QString(), OutputMode(mode), start);
    QCOMPARE(r.TestType, type);
    QCOMPARE(r.NominalVoltage, volts);
    QCOMPARE(r.NominalFrequency, freq);
    QCOMPARE(r.TestFileName, QString(" "));
    QCOMPARE(r.Header0, QString("Test Lab"));
    // The selection has no observations of its own here, so this is the default text: a heading, a
    // CR LF and a rule of 72 dashes.
    QCOMPARE(r.Observations, "User comments\r\n" + QString(72, '-'));
    InitReportHeader(r, s, "/data/IEC_Test/night run.704", OutputMode(mode), start);
    QCOMPARE(r.TestFileName, QString("night run.704"));
}

// Compares the whole DO-160 page line by line with the fixture. The result and end time are the
// pair that an aborted run leaves in the record.
void TestFirmwareReport::printedPageAsText()
{
    FirmwareFixture fx;
    FirmwareSelection s = do160Selection();
    ReportInfoRec r;
    InitReportHeader(r, s, "/data/IEC_Test/eurocae.160", OutputMode::Ac, start);
    r.TestResult = "USER ABORT";
    r.TimeEnded = "NONE";
    const FirmwarePage page = BuildPrintedReport(r, s, OutputMode::Ac);
    QVERIFY2(page.error.isEmpty(), qPrintable(page.error));
    // The start time is swapped for a marker, so the fixture does not depend on how the date is
    // written out.
    QStringList text = PageText(page.lines);
    for (QString& l : text)
        l.replace(r.TimeStarted, "<start>");
    const QStringList expected = fixtureLines("do160_page.txt");
    // The sizes must be compared before the loop: a failed QCOMPARE leaves the function, so at(i)
    // cannot run past the end of the shorter list.
    QCOMPARE(text.size(), expected.size());
    for (int i = 0; i < text.size(); ++i)
        QCOMPARE(text.at(i), expected.at(i));
}

// Prints through a real QPrinter to a PDF and looks for a few phrases in it. The file's size is
// checked before its text is asked for, so a machine without pdftotext still proves that something
// was printed before the test is skipped.
void TestFirmwareReport::printedPageToPdf()
{
    FirmwareFixture fx;
    FirmwareSelection s = do160Selection();
    ReportInfoRec r;
    InitReportHeader(r, s, QString(), OutputMode::Ac, start);
    r.TestResult = "COMPLETED";
    r.TimeEnded = "later";
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("page.pdf"));
    QString error;
    QVERIFY2(PrintPage(printer, BuildPrintedReport(r, s, OutputMode::Ac).lines, &error), qPrintable(error));
    QVERIFY(QFileInfo(dir.filePath("page.pdf")).size() > 0);
    const QString text = PdfText(dir.filePath("page.pdf"));
    if (text.isEmpty())
        QSKIP("pdftotext is not installed");
    QVERIFY(text.contains("EUROCAE ED-14D TEST:"));
    QVERIFY(text.contains("Power Interruption (16.5.1.4) # 21, Repeat= 3:"));
    QVERIFY(text.contains("No anomalies."));
}

// The page as the paper shows it, whatever face the workstation substitutes
// for the report font: every word inside the printable area (a quarter inch
// from the edge), its page mark whole and true, the columns of the page standing one
// under the other, and long texts of the record and the operator whole.
void TestFirmwareReport::printedPageOnPaper_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<bool>("longTexts");
    QTest::addColumn<int>("moreObservations");  // lines added to the observations
    QTest::newRow("DO-160") << int(FirmwareWindow::Do160) << false << 0;
    QTest::newRow("MIL-STD-704") << int(FirmwareWindow::Mil704) << false << 0;
    QTest::newRow("advanced MIL-STD-704") << int(FirmwareWindow::Ms704) << false << 0;
    QTest::newRow("DO-160, long texts") << int(FirmwareWindow::Do160) << true << 0;
    QTest::newRow("advanced MIL-STD-704, long texts") << int(FirmwareWindow::Ms704) << true << 0;
    // Lines past the foot of the sheet go on a further sheet, numbered.
    QTest::newRow("advanced MIL-STD-704, long observations") << int(FirmwareWindow::Ms704) << false << 60;
}

// Prints one page for the chosen window and reads back the words with their positions. The checks
// rest on places and order of words, not on exact widths, because the font may differ from one
// machine to the next.
void TestFirmwareReport::printedPageOnPaper()
{
    QFETCH(int, window);
    QFETCH(bool, longTexts);
    QFETCH(int, moreObservations);
    FirmwareFixture fx;
    const auto w = FirmwareWindow(window);
    Ms704Selection ms = MakeMs704Selection();
    // The advanced window keeps its common part in ms.base. The selection s is a copy of it, so
    // the observations added below do not reach ms.
    FirmwareSelection s = w == FirmwareWindow::Do160 ? do160Selection()
                          : w == FirmwareWindow::Mil704 ? MakeMil704Selection()
                                                        : ms.base;
    ReportInfoRec r;
    InitReportHeader(r, s, "/data/IEC_Test/bay4.grp", OutputMode::Ac, start);
    r.TestResult = "COMPLETED";
    r.TimeEnded = "Monday, March 2, 2026 9:47:10 AM";
    r.TestedBy = "J. Operator";
    r.Temperature = "22 C";
    r.Pressure = "1013 hPa";
    const QString eut = "Cabin lighting power supply unit, serial 0042, rev. C, with the forward harness and the two "
                        "dimmer boards fitted as delivered by the integrator for the qualification campaign";
    const QString note = "Output dropped for one cycle at the third interruption, recovered without operator action "
                         "and without any reset of the unit under test";
    if (longTexts) {
        r.EutDescription = eut;
        r.ReportTitle = "Qualification of the cabin lighting power supply unit against the power input section";
        s.observations = "First line.\n" + note;
    }
    // Each added observation begins with a newline, so it takes a line of its own after whatever
    // text the selection already holds.
    for (int i = 1; i <= moreObservations; ++i)
        s.observations += QString("\nObservation %1").arg(i);
    // Only the advanced window has EUT measurements. The other two pass an empty list, which adds
    // no summary to the page.
    const QList<PageLine> summary = w == FirmwareWindow::Ms704 ? Ms704PrintedSummary(eutReadings()) : QList<PageLine>{};
    const FirmwarePage page = BuildPrintedReport(r, s, OutputMode::Ac, summary);
    QVERIFY2(page.error.isEmpty(), qPrintable(page.error));
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(dir.filePath("page.pdf"));
    QString error;
    QVERIFY2(PrintPage(printer, page.lines, &error), qPrintable(error));
    PrintedDocument doc;
    QVERIFY(doc.read(dir.filePath("page.pdf")));
    QCOMPARE(doc.pages.size(), moreObservations ? 2 : 1);
    // The reader gives sizes in points, 72 to the inch, so an A4 sheet measures 595 x 842.
    for (const PrintedPage& p : doc.pages)
        QCOMPARE(p.size, QSizeF(595, 842));
    // The margin is in points too: 18 points are the quarter inch that the page has to keep clear.
    // The returned text names the faults, and an empty one means there are none.
    QVERIFY2(doc.pageFaults(18).isEmpty(), qPrintable(doc.pageFaults(18)));
    const QString text = doc.text();
    // One sheet says so; a page that runs over more sheets numbers each.
    for (int i = 0; i < doc.pages.size(); ++i) {
        const QString mark = QString("Page %1 of %2").arg(i + 1).arg(doc.pages.size());
        QVERIFY2(doc.pages.at(i).text().contains(mark), qPrintable(mark + "\n" + doc.pages.at(i).text()));
    }
    QVERIFY(text.contains(QString(86, '=')));
    QVERIFY(text.contains(QString(147, '-')));
    // Items of one column stand one under the other.
    auto lefts = [&](const QString& word) {
        QList<int> x;
        for (const PrintedWord& pw : doc.pages.first().words)
            if (pw.text == word)
                x << qRound(pw.box.left());
        return x;
    };
    // These words come from different rows of the page but begin at the same column. After
    // rounding to whole points their left edges must fall into one value, so the set has size 1.
    // The check for more than three words keeps it from passing on a page where hardly any were
    // found.
    const QList<int> c = lefts("SELECTED") + lefts("SKIPPED") + lefts("Ambient");
    QVERIFY(c.size() > 3);
    QCOMPARE(QSet<int>(c.begin(), c.end()).size(), 1);
    // The second column to check, found by one word each from three rows. The exact count of three
    // matters: a missing word, or one that also occurs elsewhere on the first sheet, would make
    // the comparison of positions meaningless.
    const QList<int> c40 = lefts("Model") + lefts(gAppTitle + ";") + lefts("COMPLETED");
    QCOMPARE(c40.size(), 3);
    QCOMPARE(QSet<int>(c40.begin(), c40.end()).size(), 1);
    QVERIFY(c40.first() < c.first());
    // Long texts wrap on paper, so a phrase may be cut by a line break. Joining all words with
    // single blanks lets contains() find it whole, wherever the lines were broken.
    const QString flat = QStringList(text.split(QRegularExpression("\\s+"))).join(' ');
    if (longTexts) {
        QVERIFY2(flat.contains(eut), qPrintable(text));
        QVERIFY2(flat.contains(note), qPrintable(text));
        QVERIFY(flat.contains(r.ReportTitle));
    }
    // The blank after the number keeps "Observation 1 " from being found in "Observation 10". The
    // last observation may have nothing after it, hence the second test for the end of the text.
    for (int i = 1; i <= moreObservations; ++i)
        QVERIFY2(flat.contains(QString("Observation %1 ").arg(i)) || flat.endsWith(QString("Observation %1").arg(i)),
                 qPrintable(QString::number(i)));
}

// Before any run the record is empty: the page holds its first 23 lines and
// stops at the nominal frequency, which is no number.
void TestFirmwareReport::noRunYet()
{
    FirmwareFixture fx;
    const FirmwarePage page = BuildPrintedReport(ReportInfoRec{}, do160Selection(), OutputMode::Ac);
    // The lines built before the failure stay in the page, so a list that is not empty does not
    // mean success. Only the error text tells whether the page is complete.
    QCOMPARE(page.lines.size(), 23);
    QCOMPARE(page.error, QString("Print operation failed. The nominal frequency \"\" is not a number."));
    const QStringList text = PageText(page.lines);
    QCOMPARE(text.at(4), QString(109, ' ') + "Page 1 of 1");
    QCOMPARE(text.at(9).trimmed(), QString("EUROCAE ED-14D TEST:"));
    QCOMPARE(text.at(12).trimmed(), QString("Time test completed:"));
    QCOMPARE(text.at(21).trimmed(), QString("TEST CONDITIONS:"));
    // The last of the 23 lines, the rule under the test conditions heading: 9 blanks of margin and
    // then 147 dashes.
    QCOMPARE(text.at(22), QString(9, ' ') + QString(147, '-'));
}

// Checks single lines of the legacy page in DC mode, where the nominal frequency is printed as
// "DC." and the AC tests drop out.
void TestFirmwareReport::mil704DcPageLines()
{
    FirmwareFixture fx;
    // The global mode is set before the selection and the facts are made, because neither of those
    // calls takes a mode. InitReportHeader and BuildPrintedReport get theirs as an argument, and
    // the two must agree.
    gOutputMode = OutputMode::Dc;
    FirmwareSelection s = MakeMil704Selection();
    FirmwareSourceFacts f = CurrentFirmwareFacts();
    f.linked = false;
    Mil704Activate(s, f);
    s.box(0, 2).value = 1;
    ReportInfoRec r;
    InitReportHeader(r, s, QString(), OutputMode::Dc, start);
    r.TestResult = "COMPLETED";
    r.TimeEnded = "end";
    const QStringList text = PageText(BuildPrintedReport(r, s, OutputMode::Dc).lines);
    // contains() on a string list matches whole lines, so the blanks count: a column that moves by
    // one character fails here. The negative check further down searches the joined text instead,
    // because there the phrase must not occur even as part of a line.
    QVERIFY(text.contains("         MIL-STD 704E-1991 TEST:       COMPLETED"));
    QVERIFY(text.contains("           Nominal voltage (Un):       28 V DC.                      Nominal freq. (Fn):           DC."));
    QVERIFY(text.contains("           Voltage Ripple Test:                                      SELECTED"));
    QVERIFY(!text.join('\n').contains("Frequency Test (5.2.3)"));  // hidden in DC mode
    QVERIFY(text.contains("         Steady State Test options"));
}

void TestFirmwareReport::wordReport_data()
{
    QTest::addColumn<bool>("rtca");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("expected");  // bookmark=text
    // A test's caption and its state sit ten bookmarks apart: Bk118 holds the Frequency Modulation
    // caption and Bk128 its SELECTED. A hidden test has a single blank in both places, as Bk123
    // and Bk133 show.
    QTest::newRow("DO-160, EUROCAE group 2")
        << true << 0
        << QStringList{"Bk105=115.0 V AC", "Bk106=400.0 Hz", "Bk114=All", "Bk504=EUROCAE", "Bk505=Group 2",
                       "Bk122=Power Interruption (16.5.1.4) # 21, Repeat= 3:", "Bk132=SKIPPED",
                       "Bk118=Frequency Modulation (16.5.1.3) Level = 0.014:", "Bk128=SELECTED",
                       "Bk115=Voltage and Frequency Minimum (16.5.1.1):", "Bk125=SELECTED",
                       "Bk123= ", "Bk133= ",  // Frequency Transients: hidden for group 2
                       "Bk166= ", "Bk176= ", "Bk107=USER ABORT", "Bk501=25 \u00b0C", "Bk503= "};
    QTest::newRow("MIL-STD-704, DC")
        << false << 1
        << QStringList{"Bk105=28.0 V DC", "Bk106=DC", "Bk504=704E-1991", "Bk117=Voltage Ripple Test:",
                       "Bk127=SELECTED", "Bk116= ", "Bk126= ", "Bk183= ", "Bk180=Over Voltage Test (5.2.4):"};
}

// Writes the document from the template, then checks it twice: the bookmark texts by themselves,
// and the text of the finished file read back from disk.
void TestFirmwareReport::wordReport()
{
    QFETCH(bool, rtca);
    QFETCH(int, mode);
    QFETCH(QStringList, expected);
    FirmwareFixture fx;
    gOutputMode = OutputMode(mode);
    FirmwareSelection s;
    if (rtca) {
        s = do160Selection();
    } else {
        s = MakeMil704Selection();
        FirmwareSourceFacts f = CurrentFirmwareFacts();
        f.linked = false;
        Mil704Activate(s, f);
        s.box(0, 2).value = 1;
    }
    ReportInfoRec r;
    InitReportHeader(r, s, QString(), OutputMode(mode), start);
    r.TestResult = rtca ? "USER ABORT" : "COMPLETED";
    r.TimeEnded = "NONE";
    QTemporaryDir dir;
    const QString path = dir.filePath("report.docx");
    // The template follows from the window stored in the selection, so a selection made for the
    // other standard would open the wrong document.
    const QString templ = QFINDTESTDATA("../../../resources/Reports/" + FirmwareTemplateName(s.window));
    const ReportResult res = WriteFirmwareWordReport(r, s, OutputMode(mode), templ, path, start);
    // Compared ahead of the outcome, so that a template lacking a bookmark fails with the
    // bookmark's name and not just with a number.
    QCOMPARE(res.missingBookmarks, QStringList());
    QCOMPARE(int(res.outcome), int(ReportOutcome::Complete));
    QCOMPARE(r.Pressure, QString(" "));  // empty user data become a blank in the record too
    // Worked out after the report was written, from the record as that call left it, with its
    // empty user data already turned into blanks.
    const auto texts = FirmwareWordTexts(r, s, OutputMode(mode), start);
    QStringList got;
    for (const auto& [bk, t] : texts)
        got << bk + "=" + t;
    for (const QString& e : expected)
        QVERIFY2(got.contains(e), qPrintable(e + " not in " + got.join(" | ")));
    DocxReader doc;
    QVERIFY(doc.open(path));
    // A .docx file is a zip archive, and this part of it holds the body of the document.
    auto body = doc.part("word/document.xml");
    QVERIFY(body);
    const QString all = DocxReader::paragraphs(body->root()).join('\n');
    QVERIFY(all.contains(rtca ? "EUROCAE ED-14D Immunity Test Report" : "MIL-STD 704 Immunity Test Report"));
    QVERIFY(all.contains(rtca ? "115.0 V AC" : "28.0 V DC"));
}

void TestFirmwareReport::decimalCommaWorkstation_data()
{
    QTest::addColumn<bool>("rtca");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("volts");    // the record's nominal voltage
    QTest::addColumn<QString>("freq");     // and frequency
    QTest::addColumn<QString>("pageLine");
    QTest::addColumn<QStringList>("word");
    // Both numbers carry a decimal, since whole ones such as 115 and 400 would look the same in
    // either notation.
    QTest::newRow("AC") << false << 0 << "115,5" << "400,5"
                        << "           Nominal voltage (Un):       115,5 Vrms.                   Nominal freq. (Fn):           400,5 Hz."
                        << QStringList{"Bk105=115,5 V AC", "Bk106=400,5 Hz"};
    QTest::newRow("DC") << false << 1 << "27,5" << "0"
                        << "           Nominal voltage (Un):       27,5 V DC.                    Nominal freq. (Fn):           DC."
                        << QStringList{"Bk105=27,5 V DC", "Bk106=DC"};
    // The DO-160 modulation levels as their boxes show them, on the page
    // and in the Word report alike.
    QTest::newRow("DO-160 levels") << true << 0 << "115,5" << "400,5"
                                   << "           Frequency Modulation (16.5.1.3) Level = 0,02:             SELECTED"
                                   << QStringList{"Bk118=Frequency Modulation (16.5.1.3) Level = 0,02:",
                                                  "Bk120=Voltage Modulation (16.5.1.2) Depth = 2,0:"};
}

// A workstation with a decimal comma: the record's numbers, the page and the
// Word texts are in its notation, and the page reads the record back.
void TestFirmwareReport::decimalCommaWorkstation()
{
    QFETCH(bool, rtca);
    QFETCH(int, mode);
    QFETCH(QString, volts);
    QFETCH(QString, freq);
    QFETCH(QString, pageLine);
    QFETCH(QStringList, word);
    FirmwareFixture fx;
    const QLocale before;
    // A failed QCOMPARE or QVERIFY2 returns at once, so the locale and the decimal character are
    // put back by a scope guard and not at the end of the function. Otherwise one failure would
    // leave the comma in place for the tests that follow.
    const auto restore = qScopeGuard([before] {
        QLocale::setDefault(before);
        gDecimalChar = '.';
    });
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    gDecimalChar = ',';
    // These three values have an exact binary form, so their text has no rounding digits. The mode
    // argument picks between the two voltages: 115.5 for AC and 27.5 for DC.
    gFrequency = 400.5f;
    gPhaseSettings[0].ACVolt = 115.5f;
    gPhaseSettings[0].DCVolt = 27.5f;
    FirmwareSelection s = rtca ? do160Selection() : MakeMil704Selection();
    if (rtca) {
        // The selection holds its levels with a point whatever the locale. The comma must come in
        // when the texts are made, so "0.02" is reported as "0,02" and "2.0" as "2,0".
        s.freqMod = "0.02";
        s.voltMod = "2.0";
    }
    ReportInfoRec r;
    InitReportHeader(r, s, QString(), OutputMode(mode), start);
    r.TestResult = "COMPLETED";
    r.TimeEnded = "end";
    QCOMPARE(r.NominalVoltage, volts);
    QCOMPARE(r.NominalFrequency, freq);
    const FirmwarePage page = BuildPrintedReport(r, s, OutputMode(mode));
    QVERIFY2(page.error.isEmpty(), qPrintable(page.error));
    QVERIFY2(PageText(page.lines).contains(pageLine), qPrintable(PageText(page.lines).join('\n')));
    QStringList got;
    for (const auto& [bk, t] : FirmwareWordTexts(r, s, OutputMode(mode), start))
        got << bk + "=" + t;
    for (const QString& e : word)
        QVERIFY2(got.contains(e), qPrintable(e + " not in " + got.join(" | ")));
}

// The advanced window's page carries the EUT measurements between the
// test conditions and the test options, each at its column.
void TestFirmwareReport::ms704PageSummary()
{
    FirmwareFixture fx;
    Ms704Selection s = MakeMs704Selection();
    ReportInfoRec r;
    InitReportHeader(r, s.base, QString(), OutputMode::Ac, start, s.base.groupCaptions.at(0));
    r.TestResult = "COMPLETED";
    r.TimeEnded = "later";
    const QStringList text =
        PageText(BuildPrintedReport(r, s.base, OutputMode::Ac, Ms704PrintedSummary(eutReadings())).lines);
    // indexOf gives -1 for a heading that is not there, and -1 can never be greater than the other
    // index, so a missing summary fails here and does not reach mid() below.
    const qsizetype at = text.indexOf("         EUT PERFORMANCE DATA SUMMARY:");
    QVERIFY(at > text.indexOf("         TEST CONDITIONS:"));
    // The block is compared as one piece, from its heading to the heading that follows it. This
    // fixes the order of the rows, the blank line and the place of the frequency and total VA to
    // the right of the phases.
    const QStringList expected{
        "         EUT PERFORMANCE DATA SUMMARY:",
        "         " + QString(147, QLatin1Char('-')),
        "                                       Phs A            Phs B            Phs C",
        "                                       ---------        ---------        ---------                 Freq",
        "         Volt RMS (V):                 115.0            115.2            114.9                     400.0",
        "         Current RMS (A):              3.500            3.400            3.600                     Total VA =",
        "         App. Power (VA):              402.5            391.7            413.6                     1207.8",
        "         Inrush Current (A):           10.00            9.80             10.20",
        "         Power Factor:                 0.700            0.710            0.690",
        "         Current Distortion (%):       2.30             2.10             2.50",
        " ",
        "         TEST OPTIONS:",
    };
    QCOMPARE(text.mid(at, expected.size()), expected);
}

// Printing and fonts need a GUI application object, which QTEST_GUILESS_MAIN would not create. The
// class is declared in a .cpp file, so the moc output has to be included below it.
QTEST_MAIN(TestFirmwareReport)
#include "tst_firmwarereport.moc"

/*
 * Checks the cell-by-cell validation of step rows and the printed list of steps. A test fills rows
 * of the shared grid and sets limits, units and entry mode in a ValidationContext, then runs the
 * checks, which answer with a message and also change the grid: a bad value is replaced by a
 * usable one, and cells the step type doesn't use are emptied and greyed. Since a check ends at
 * its first message, a grid with several errors needs several passes. The report tests cover the
 * title text and the pages of a PDF print, which are handed back as data to compare.
 */
#include <QtTest>
#include <QPrinter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <core/SourceState.h>
#include <platform/Clock.h>
#include <reports/ReportHelpers.h>
#include <support/FakeClock.h>
#include <support/ScriptedDialogs.h>
#include <transients/StepValidation.h>

using namespace steps;

// The checks of the step cells before a run, and the printed report.
class TestStepValidation : public QObject {
    Q_OBJECT

    QTableWidget table;
    // Holds a pointer to the table above, which therefore has to be declared before it.
    TableStepGrid grid{&table};

    void setRow(int r, const QStringList& cells)
    {
        for (int c = 0; c < cells.size(); ++c)
            grid.setText(r, c + 1, cells.at(c));
    }
    // Reads back all seven columns, from type to start phase, so a comparison also catches a
    // change in a cell the message doesn't mention.
    QStringList row(int r) const
    {
        QStringList out;
        for (int c = 1; c <= col::Last; ++c)
            out << grid.text(r, c);
        return out;
    }
    // Checks the row's cells in order, as the run does, up to the first message.
    QString validateRow(const ValidationContext& ctx, int r)
    {
        // The order of the columns matters: the type comes first and decides which of the later
        // cells count. After a message the cells to its right are not checked, so an empty repeat
        // cell stays empty there, while a row that passes gets a 0.
        for (int c = 1; c <= col::Last; ++c) {
            const QString m = ValidateTransientList(grid, ctx, r, c);
            if (!m.isEmpty())
                return m;
        }
        return QString();
    }

private slots:
    void init()
    {
        table.clear();
        grid.setUp(false, false, false);
    }

    // Row 3 is checked; the cells are type, time, voltage, frequency, repeat,
    // waveform, start phase.
    void cases_data()
    {
        // The words are looked up with contains(), so several could be combined in one string. An
        // empty setup also raises the voltage limit from 150 to 300.
        QTest::addColumn<QString>("setup");  // words: dc, relative, cycles, comma
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("after");
        const QString head = "Transient Step program error.\r\n";
        // The 50 in the unused frequency cell is gone even though the check stops at the duration,
        // so that cell is emptied no later than the time is checked.
        QTest::newRow("empty duration") << "" << QStringList{"V Step", "", "100", "50", "", "", ""}
            << head + "You must provide a Duration time value for entry 3.\r\nDuration time set to minimum."
            << QStringList{"V Step", "0.001", "100", "", "", "", ""};
        QTest::newRow("duration below the minimum") << "" << QStringList{"V Step", "0.0005", "100", "", "1", "", ""}
            << head + "Duration time value for entry 3 must be at least \r\n1 ms. Duration time set to minimum."
            << QStringList{"V Step", "0.001", "100", "", "1", "", ""};
        // The replacement value is written with the decimal character of the context, or the next
        // check could not read its own correction.
        QTest::newRow("minimum with a decimal comma") << "comma" << QStringList{"V Step", "", "100"}
            << head + "You must provide a Duration time value for entry 3.\r\nDuration time set to minimum."
            << QStringList{"V Step", "0,001", "100", "", "", "", ""};
        QTest::newRow("empty cycles") << "cycles" << QStringList{"Delay", "", "", "", "", "", ""}
            << head + "You must provide the number of cycles for entry 3.\r\nCycles field set to one."
            << QStringList{"Delay", "1.000", "", "", "", "", ""};
        QTest::newRow("cycles below the minimum") << "cycles" << QStringList{"Delay", "0.0001"}
            << head + "Cycles value for entry 3 must be at least \r\n1 ms. Cycles field set to one."
            << QStringList{"Delay", "1.000", "", "", "", "", ""};
        QTest::newRow("empty voltage") << "" << QStringList{"V Sweep", "1", "", "", "", "", ""}
            << head + "You must provide a Voltage value for entry 3.\r\nVoltage set to 0 Volt."
            << QStringList{"V Sweep", "1", "0.0", "", "", "", ""};
        // The limit applies to the size of the voltage without its sign: 301 is above 300, so -301
        // is refused too.
        QTest::newRow("voltage above the limit") << "" << QStringList{"VF Step", "1", "-301", "50"}
            << head + "Voltage for entry 3 exceeds high range limit.\r\nVoltage set to 0 Volt."
            << QStringList{"VF Step", "1", "0.0", "50", "", "", ""};
        // The percentage is turned into volts before the comparison: 140 % of 120 V is 168 V,
        // above the limit of 150 V. The fallback is 100 %, since 0 % would be no useful level.
        QTest::newRow("relative voltage above the limit") << "relative" << QStringList{"V Step", "1", "140"}
            << head + "Voltage for entry 3 exceeds high range limit.\r\nVoltage set to 100 % of Vnom."
            << QStringList{"V Step", "1", "100.0", "", "", "", ""};
        // The counterpart to the row above: 120 % of 120 V is 144 V, within 150 V with either
        // sign.
        QTest::newRow("negative relative voltage within the limit")
            << "relative" << QStringList{"V Step", "1", "-120", "", "2", "", ""} << ""
            << QStringList{"V Step", "1", "-120", "", "2", "", ""};
        QTest::newRow("empty frequency") << "" << QStringList{"F Step", "1", "", "", "0"}
            << head + "You must provide a Frequency value for entry 3.\r\nFrequency set to 60 Hz."
            << QStringList{"F Step", "1", "", "60.00", "0", "", ""};
        QTest::newRow("empty relative frequency") << "relative" << QStringList{"F Sweep", "1", "", "", "0"}
            << head + "You must provide a Frequency value for entry 3.\r\nFrequency set to 100 % on Fnom."
            << QStringList{"F Sweep", "1", "", "100.00", "0", "", ""};
        // The value is set to the nearest limit, 16, rather than to the nominal frequency as for
        // an empty cell. The repeat count of a surge is emptied on the way.
        QTest::newRow("frequency below the minimum") << "" << QStringList{"F Srg/Sag", "1", "", "10", "5"}
            << head + "Frequency value must be larger than  16  for entry 3.\r\nFrequency set to 16 Hz."
            << QStringList{"F Srg/Sag", "1", "", "16", "", "", ""};
        // 2100 % of 60 Hz is 1260 Hz, above the maximum of 1200 Hz. The cell goes back to 100 %,
        // not to the percentage that would match the limit.
        QTest::newRow("relative frequency above the maximum") << "relative" << QStringList{"VF Sweep", "1", "50", "2100"}
            << head + "Frequency value must be less than  1200  for entry 3.\r\nFrequency set to 100 % of Fnom."
            << QStringList{"VF Sweep", "1", "50", "100.0", "", "", ""};
        QTest::newRow("drop: voltage and repeat emptied") << "" << QStringList{"V Drop", "0.5", "100", "", "3", "", "30"}
            << "" << QStringList{"V Drop", "0.5", "", "", "", "", "30"};
        // A delay keeps its time and a repeat count, which is filled with 0 when empty.
        QTest::newRow("delay: voltage, frequency, phase emptied") << ""
            << QStringList{"Delay", "0.5", "100", "50", "", "", "30"} << ""
            << QStringList{"Delay", "0.5", "", "", "0", "", ""};
        QTest::newRow("DC delay likewise") << "dc" << QStringList{"Delay", "0.5", "100", "", "", "", "30"} << ""
            << QStringList{"Delay", "0.5", "", "", "0", "", ""};
        // An Empty row must pass without a message although its duration is missing, or each
        // unused row of the grid would stop a run.
        QTest::newRow("empty row: time not looked at, cells emptied")
            << "" << QStringList{"Empty", "", "100", "50", "2", "", "30"} << ""
            << QStringList{"Empty", "", "", "", "", "", ""};
    }
    void cases()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, cells);
        QFETCH(QString, message);
        QFETCH(QStringList, after);
        ValidationContext ctx;
        ctx.freqMin = 16;
        ctx.freqMax = 1200;
        ctx.acVoltHigh = 150;
        ctx.vNomText = "120";
        ctx.fNomText = "60";
        ctx.dcMode = setup.contains("dc");
        ctx.absolute = !setup.contains("relative");
        ctx.cycles = setup.contains("cycles");
        if (setup.contains("comma"))
            ctx.decimalChar = ',';
        // The rows without a setup word need room for 300 V so that -301 is just over the limit;
        // the relative rows rely on the 150 V set above.
        if (setup.isEmpty())
            ctx.acVoltHigh = 300;
        setRow(3, cells);
        QCOMPARE(validateRow(ctx, 3), message);
        QCOMPARE(row(3), after);
        QCOMPARE(grid.rowType(3), StepTypeIndex(cells.first()));
        // The table counts rows from 0 and the grid from 1, so grid row 3 is table row 2.
        QCOMPARE(table.currentRow(), 2);  // the cell checked last is selected
    }

    void cellColours()
    {
        ValidationContext ctx;
        setRow(1, {"V Step", "1", "100", "", "0", "", "45"});
        setRow(2, {"Delay", "1", "", "", "0", "", ""});
        QCOMPARE(validateRow(ctx, 1), QString());
        QCOMPARE(validateRow(ctx, 2), QString());
        // The colours are a result of the validation, so both rows are checked before any is read.
        // A start phase that is set has its own colour, a voltage in use is white, and the
        // frequency of a V Step is grey.
        QCOMPARE(grid.background(1, col::Phase), PhaseMarkColour);
        QCOMPARE(grid.background(1, col::Volt), QColor(Qt::white));
        QCOMPARE(grid.background(1, col::Freq), UnusedCellColour);
        QCOMPARE(grid.background(2, col::Volt), UnusedCellColour);
        QCOMPARE(grid.background(2, col::Phase), UnusedCellColour);
        QCOMPARE(grid.background(2, col::Wave), UnusedCellColour);   // a delay uses its time only
        QCOMPARE(grid.background(2, col::Repeat), UnusedCellColour);
        QCOMPARE(UnusedCellColour, QColor(224, 224, 224));
    }

    // In AC a V Step has its frequency cell emptied. In DC the check must leave it alone for both
    // row types tried here, so the 5 is still there at the end. The type is set directly, without
    // writing the type cell.
    void dcNeverTouchesFrequency()
    {
        ValidationContext ctx;
        ctx.dcMode = true;
        grid.setText(1, col::Freq, "5");
        grid.setRowType(1, 5);
        QCOMPARE(ValidateTransientList(grid, ctx, 1, col::Freq), QString());
        grid.setRowType(1, 2);
        QCOMPARE(ValidateTransientList(grid, ctx, 1, col::Freq), QString());
        QCOMPARE(grid.text(1, col::Freq), QString("5"));
    }

    void correctedCellsPassTheNextStart()
    {
        ValidationContext ctx;
        ctx.freqMin = 45;
        setRow(1, {"V Step", "1", "100", "", "0"});
        setRow(2, {"F Step", "", "", "", ""});
        setRow(3, {"Delay", "", "", "", "", "", "15"});
        QStringList seen;
        // Each pass corrects one error and stops: first the duration of row 2, then its frequency,
        // then the duration of row 3. The last two passes find nothing, which shows that the
        // corrected values satisfy the checks themselves. The section call takes the second line
        // of each message, as the first is the same for all.
        for (int pass = 0; pass < 5; ++pass)
            seen << ValidateStepGrid(grid, ctx).section("\r\n", 1, 1);
        QCOMPARE(seen, (QStringList{"You must provide a Duration time value for entry 2.",
                                    "You must provide a Frequency value for entry 2.",
                                    "You must provide a Duration time value for entry 3.", "", ""}));
        QCOMPARE(row(2), (QStringList{"F Step", "0.001", "", "60.00", "0", "", ""}));
        QCOMPARE(row(3), (QStringList{"Delay", "0.001", "", "", "0", "", ""}));
    }

    void reportTitle()
    {
        // The nominal values appear in relative mode only, and Fnom is left out in DC. The decimal
        // character applies to the numbers, while the comma between the two entries is fixed text.
        QCOMPARE(ReportTitle(false, true, 120, 60, '.'), QString("Data entry mode: Absolute"));
        QCOMPARE(ReportTitle(true, true, 120, 60, '.'), QString("Data entry mode: Absolute DC"));
        QCOMPARE(ReportTitle(false, false, 115, 50, ','), QString("Data entry mode: Relative Vnom = 115,0, Fnom = 50,0"));
        QCOMPARE(ReportTitle(true, false, 28, 50, '.'), QString("Data entry mode: Relative Vnom = 28.0"));
    }

    void printedReport()
    {
        // The clock is replaced so that the print date in the footer and the one computed below
        // come from the same time.
        FakeClock clock;
        ScriptedDialogs dlg;
        gManufacturer = "Norvane";
        gAppTitle = "Torvimo";
        for (int r = 1; r <= 60; ++r)
            setRow(r, {"V Step", "1", QString::number(r)});
        setRow(61, {"Empty"});
        QTemporaryDir dir;
        // The printer lives within the lambda, so it is gone before the file is opened for
        // reading. The last row is part of the file name, which keeps the second print from
        // overwriting the first.
        auto print = [&](int lastRow, QList<gridprint::Page>& pages) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(dir.filePath(QString("report%1.pdf").arg(lastRow)));
            return PrintTransientListReport(printer, grid, lastRow,
                                            {"Bench run 4", "T&ransient List: <NEW>", "Data entry mode: Absolute"}, &pages);
        };
        QList<gridprint::Page> pages;
        QCOMPARE(print(61, pages), QString());
        QVERIFY(pages.size() >= 2);
        // The list name has its menu ampersand removed in the footer, and the angle brackets must
        // come through as plain text.
        QCOMPARE(pages.first().header, (QStringList{"Bench run 4 | Page #1", "Norvane", "Data entry mode: Absolute"}));
        const QString date = GeneralDateTime(clock.now());  // as every other footer
        QCOMPARE(pages.last().footer,
                 (QStringList{QString("Transient List: <NEW> | Page #%1").arg(pages.size()), "Printed on: " + date}));
        // Page rows are counted from 0: 0 is grid row 1 and 60 is grid row 61, the Empty one.
        QCOMPARE(pages.first().firstRow, 0);
        QCOMPARE(pages.last().lastRow, 60);  // the first empty row is the last printed
        QFile pdf(dir.filePath("report61.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // A PDF file begins with these five characters, so this tells a real document from an
        // empty or broken file.
        QVERIFY(pdf.read(5) == "%PDF-");

        QCOMPARE(print(0, pages), QString());  // the column headers only
        // The first print gave at least two pages, so a count of 1 also shows that the page list
        // is replaced and not added to. With no rows printed, the last row is -1.
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages.first().lastRow, -1);
        QVERIFY(dlg.shown.isEmpty());
    }
};

// The grid and the printer need the application object that this macro sets up before the tests
// run.
QTEST_MAIN(TestStepValidation)
#include "tst_stepvalidation.moc"

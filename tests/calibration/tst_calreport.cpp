/*
 * Checks the calibration report as plain text and then its printing. sample() and context() give
 * fixed coefficients, time and equipment; CalReportLines() turns them into lines, which are
 * compared with stored fixture texts or searched for column positions. The phase and option
 * globals shape the text as well, so they must be set before the lines are built. The printing
 * test sends the same lines through a PDF printer.
 */
#include <QtTest>
#include <calibration/CalReport.h>
#include <platform/GridPrint.h>
#include <QPrinter>
#include "CalFixture.h"

using namespace cal;

// The printed calibration report, compared as text, and its printing.
class TestCalReport : public QObject, CalFixture {
    Q_OBJECT

    static CalCoefficients sample()
    {
        // The numbers differ from one another, so a value printed in the wrong place shows up:
        // 512.75, the fourth of meas, belongs on the current line.
        CalCoefficients c;
        c.out = {"2600", "2610", "2590"};
        c.meas = {"1024.5", "1019.25", "1030", "512.75", "509.5", "515"};
        c.measSPhase = "1530.5";
        c.phase = {"0.2", "-0.1", "0"};
        return c;
    }
    static CalReportContext context()
    {
        CalReportContext x;
        x.when = QDateTime(QDate(2026, 1, 5), QTime(10, 0, 7));
        x.controllerTemp = 31.5;
        x.lastCalDate = "01-02-2025";
        x.equipment.Make = {"Keysight", "Keysight", "Ohmic", ""};
        x.equipment.Model = {"34401A", "34401A", "S-10", ""};
        x.equipment.Serial = {"MY41234", "MY45678", "1001", ""};
        x.equipment.CalDate = {"06-30-2026", "06-30-2026", "01-31-2026", ""};
        x.equipment.ShuntFactor = "0.01";
        x.equipment.CalTechnician = "J. Doe";
        return x;
    }
    static QString expected(const QString& name)
    {
        QFile f(QFINDTESTDATA("fixtures/" + name));
        // An unreadable fixture gives an empty text, which cannot equal a report because that ends
        // in a line break, so the comparison fails.
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(f.readAll());
    }

private slots:
    void initTestCase() { useDataDir(); }
    void init()
    {
        setUpCal();
        gOptions[Option::Advanced] = true;
        gOptions[Option::PhaseMode] = true;
        gModelIndex = 0;
    }
    void cleanup() { tearDownCal(); }

    void report_data()
    {
        QTest::addColumn<PhaseMode>("mode");
        QTest::addColumn<int>("phaseLimit");
        QTest::addColumn<QString>("fixture");
        QTest::newRow("three-phase") << PhaseMode::Three << 120 << "report-three-phase.txt";
        // Split phase is three-phase mode with a limit of 180, not a mode of its own.
        QTest::newRow("split-phase") << PhaseMode::Three << 180 << "report-split-phase.txt";
        QTest::newRow("single-phase") << PhaseMode::Single << 0 << "report-single-phase.txt";
    }
    void report()
    {
        QFETCH(PhaseMode, mode);
        QFETCH(int, phaseLimit);
        QFETCH(QString, fixture);
        gThreePhase = mode;
        gPhaseLimit = phaseLimit;
        const QString text = CalReportLines(sample(), context()).join('\n') + '\n';
        if (qEnvironmentVariableIsSet("TORVIMO_WRITE_FIXTURES")) {
            // The fixture is rewritten in place and must already exist to be found. The inner
            // scope closes the file before expected() reads it back.
            QFile out(QFINDTESTDATA("fixtures/" + fixture));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(text.toUtf8());
        }
        QCOMPARE(text, expected(fixture));
    }

    void columnsOfTheCoefficientLines()
    {
        const QStringList l = CalReportLines(sample(), context());
        const QString curr = l.filter("Curr AC Full Scale:").first();
        // Tab counts columns from 1 and indexOf from 0, hence 7 for Tab(8).
        QCOMPARE(curr.indexOf("Curr AC"), 7);             // Tab(8)
        QCOMPARE(curr.indexOf("512.75"), 39);             // Tab(40)
        QCOMPARE(curr.indexOf("Single Phs mode ="), 49);  // Tab(50)
        QCOMPARE(curr.indexOf("1530.5"), 69);             // Tab(70)
        const QString fw = l.filter("Firmware Revision").first();
        // Zones are 14 columns wide and start at 1, 15, 29 and 43; column 30 lies in the third, so
        // the text goes to 43, index 42.
        QCOMPARE(fw.indexOf("FW p/n"), 42);  // the next print zone after "1.05" ends at column 30
    }

    void noOptionsLeavesTheLineBare()
    {
        gOptions = OptionSet();
        QVERIFY(CalReportLines(sample(), context()).contains("       Installed Options: "));
    }

    void printsToAFile()
    {
        SetPrintToPdf(true);
        QTemporaryDir dir;
        dlg->files = {dir.filePath("report.pdf")};
        std::shared_ptr<QPrinter> printer;
        ChooseReportPrinter("Calibration Report", [&](std::shared_ptr<QPrinter> p) { printer = std::move(p); });
        QVERIFY(printer);
        QString error;
        QVERIFY(PrintCalReport(*printer, CalReportLines(sample(), context()), &error));
        // Lets go of the printer before the size of its file is read.
        printer.reset();
        QVERIFY(QFileInfo(dir.filePath("report.pdf")).size() > 1000);
        SetPrintToPdf(false);
    }
};

QTEST_MAIN(TestCalReport)
#include "tst_calreport.moc"

#include "HeldWindow.h"
#include <mainwindow/AllWindows.h>
#include <QtTest>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QListWidget>
#include <QPrinter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <calibration/CalReport.h>
#include <calibration/frmCalCheck.h>
#include <compliance/firmware/FirmwareRecord.h>
#include <compliance/firmware/frmMS704.h>
#include <compliance/firmware/frmMil704.h>
#include <compliance/firmware/frmRTCA.h>
#include <compliance/iec/IecReports.h>
#include <measurement/HarmonicPrint.h>
#include <measurement/TracePrint.h>
#include <measurement/frmHMeas.h>
#include <measurement/frmLimitEdit.h>
#include <measurement/frmTMeas.h>
#include <platform/GridPrint.h>
#include <reports/ReportHelpers.h>
#include <transients/StepValidation.h>
#include <transients/SequenceGrid.h>
#include <transients/frmMacro.h>
#include <transients/frmSequencer.h>
#include <transients/frmTrnstList.h>
#include <support/PrintedPages.h>
#include <support/TestFonts.h>
#include "../calibration/CalFixture.h"
#include "../transients/ThreePhaseList.h"
#include <functional>

// Every printed output of the program as the paper shows it, on A4 and on
// Letter (the paper of a US default printer), with the fonts of one font set
// (the program runs once for each set a workstation commonly has: DejaVu
// alone, with Liberation, with the URW fonts, with every face ghostscript
// brings): printed to PDF and read back word by word. Each output must be
// whole: every word inside the margins the output keeps, nothing over
// anything else, nothing cut short, no sheet that holds only a footer, a
// page mark or a rule, as many sheets as the output needs, and what the
// output itself promises (its page numbers, its texts, its footer).
class TestPrintedPages : public QObject, CalFixture {
    Q_OBJECT

    static constexpr double PrintableMargin = 18;  // a quarter inch, in points
    // The program's reports keep half an inch at the sides and an inch at
    // top and bottom; the firmware pages and the graphs half an inch all round.
    static constexpr QMarginsF ReportMargins{36, 72, 36, 72};
    static constexpr QMarginsF HalfInch{36, 36, 36, 36};
    QTemporaryDir dir;

    // Prints with `print` on the paper and reads the PDF back; the faults of
    // the pages (a word outside the margins given in points among them), or
    // why the output could not be read. The printer has the resolution of
    // the screen, as the windows' own printers have: a layout that goes by
    // whole device pixels is furthest off there.
    using Printer = std::function<QString(QPrinter&)>;
    QString printOn(QPageSize::PageSizeId paper, const QMarginsF& margins, const Printer& print, PrintedDocument& doc)
    {
        static int n = 0;
        const QString pdf = dir.filePath(QString("out%1.pdf").arg(++n));
        {
            QPrinter printer(QPrinter::ScreenResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setPageSize(QPageSize(paper));
            printer.setOutputFileName(pdf);
            if (const QString why = print(printer); !why.isEmpty())
                return "not printed: " + why;
        }
        if (!doc.read(pdf))
            return "the PDF does not read back";
        // For a look at the pages: TORVIMO_SHOT_DIR keeps each PDF under
        // the name of its row.
        if (const QString shots = qEnvironmentVariable("TORVIMO_SHOT_DIR"); !shots.isEmpty() && QTest::currentDataTag()) {
            const QString name = shots + '/' + QString(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]+"), "_") + ".pdf";
            QFile::remove(name);
            QFile::copy(pdf, name);
        }
        return (doc.pageFaults(PrintableMargin) + '\n' + outside(doc, margins)).trimmed();
    }
    // A firmware window's page printed as its Print does.
    QString printFirmwarePage(QPageSize::PageSizeId paper, const FirmwarePage& page, PrintedDocument& doc)
    {
        return printOn(paper, HalfInch, [&](QPrinter& p) {
            QString error;
            return PrintPage(p, page.lines, &error) ? QString() : error;
        }, doc);
    }

    // All lines of all sheets, in order.
    static QStringList allLines(const PrintedDocument& doc)
    {
        QStringList all;
        for (const PrintedPage& p : doc.pages)
            all << p.lines();
        return all;
    }
    // The sheet (1-based) of the first line equal to `line`; 0 when none.
    static int sheetOf(const PrintedDocument& doc, const QString& line)
    {
        for (int i = 0; i < doc.pages.size(); ++i)
            if (doc.pages.at(i).lines().contains(line))
                return i + 1;
        return 0;
    }
    // The words standing outside the margins (points) of the paper; the
    // slack only absorbs the rounding of the PDF's numbers (a line set to
    // end at the margin ends some hundredths of a point either side).
    static QString outside(const PrintedDocument& doc, const QMarginsF& m)
    {
        constexpr double slack = 0.1;
        QVector<PrintedWord> out;
        for (const PrintedPage& p : doc.pages) {
            const QRectF area = QRectF(QPointF(0, 0), p.size).marginsRemoved(m).adjusted(-slack, -slack, slack, slack);
            for (const PrintedWord& w : p.words)
                if (!area.contains(w.box))
                    out << w;
        }
        return out.isEmpty() ? QString() : "outside the margins: " + PrintedDocument::describe(out);
    }
    static QString printedOn() { return "Printed on: " + GeneralDateTime(programClock().now()); }
    // The output takes `want` sheets.
    static QString sheets(const PrintedDocument& doc, qsizetype want)
    {
        return doc.pages.size() == want ? QString() : QString("%1 sheets where %2").arg(doc.pages.size()).arg(want);
    }

    // ---- the outputs

    // The IEC 61000-4-11 report with `rows` sequences and `observations`
    // observation lines (the heading line "Observations:" included).
    QString iecReport(QPageSize::PageSizeId paper, int rows, int observations, bool eos)
    {
        ReportInfoRec info;
        info.Header0 = "Norvane";
        info.Header1 = "Power Source Test System";
        info.ReportTitle = "EN 61000-4-11 Test Report";
        info.TestFileName = "dips.411";
        info.TestType = "Voltage dips test";
        info.NominalVoltage = "230";
        info.NominalFrequency = "50";
        info.TestResult = "PASS";
        info.EutDescription = "Desk lamp, 60 W";
        info.TestedBy = "Jane Doe";
        info.TestSite = "Lab 2";
        info.TimeStarted = "Monday, January 5, 2026 10:00:00 AM";
        info.TimeEnded = "Monday, January 5, 2026 10:04:30 AM";
        info.EosOption = eos;
        QStringList obs{"Observations:"};
        for (int i = 1; i < observations; ++i)
            obs << QString("Remark %1 of the operator").arg(i);
        info.Observations = obs.join("\r\n");
        GridText grid;
        grid.headings = QStringList{"Dip to % Unom", "Cycles", "Start Phase", "No. Dips", "Gap (s)", "Delay (s)"};
        for (int r = 0; r < 100; ++r)
            grid.rows << (r < rows ? QStringList{"40", "10", "90", "3", "10", "10"} : QStringList(6));
        PrintedDocument doc;
        QString faults = printOn(paper, ReportMargins, [&](QPrinter& p) {
            return PrintIECGridReport(grid, info, p) ? QString() : dlg->messages().join(" | ");
        }, doc);
        // A short report is one sheet.
        if (faults.isEmpty() && rows + observations < 10)
            faults = sheets(doc, 1);
        // The maker's line ends every sheet, the observations' last sheet too.
        const QString last = obs.last();
        if (faults.isEmpty() && sheetOf(doc, last) != doc.pages.size())
            faults = QString("the last observation is on sheet %1 of %2").arg(sheetOf(doc, last)).arg(doc.pages.size());
        return faults;
    }

    QString calibrationReport(QPageSize::PageSizeId paper, bool longLines)
    {
        using namespace cal;
        CalCoefficients c;
        c.out = {"2600", "2610", "2590"};
        c.meas = {"1024.5", "1019.25", "1030", "512.75", "509.5", "515"};
        c.measSPhase = "1530.5";
        c.phase = {"0.2", "-0.1", "0"};
        CalReportContext x;
        x.when = QDateTime(QDate(2026, 1, 5), QTime(10, 0, 7));
        x.lastCalDate = "01-02-2025";
        x.equipment.Make = {"Keysight", "Keysight", "Ohmic", "Loadbank"};
        x.equipment.Model = {"34401A", "34401A", "S-10", "RL-3"};
        x.equipment.Serial = {"MY41234", "MY45678", "1001", "77"};
        x.equipment.CalDate = {"06-30-2026", "06-30-2026", "01-31-2026", "none"};
        x.equipment.ShuntFactor = "0.01";
        x.equipment.CalTechnician = "J. Doe";
        if (longLines) {
            gOptions[Option::Advanced] = true;
            gOptions[Option::PhaseMode] = true;
            x.equipment.Make[0] = "Keysight Technologies Deutschland GmbH";
            x.equipment.Model[0] = "34465A Truevolt 6.5 digit";
            x.equipment.Serial[0] = "MY-2024-0098765-A";
            x.equipment.Make[3] = "Precision Load Banks of the Midlands Limited";
            x.equipment.Serial[3] = "PLB-000123456789";
        }
        const QStringList lines = CalReportLines(c, x);
        PrintedDocument doc;
        QString faults = printOn(paper, ReportMargins, [&](QPrinter& p) {
            QString error;
            return PrintCalReport(p, lines, &error) ? QString() : error;
        }, doc);
        // Every line reads whole: the equipment's serial numbers above all.
        static const QRegularExpression blank("\\s");
        const QString flat = allLines(doc).join(' ').remove(blank);
        for (const QString& l : lines)
            if (!flat.contains(QString(l).remove(blank)))
                faults += "\nnot whole on the paper: " + l.trimmed();
        // A heading shares its sheet with its first entry.
        static const QRegularExpression ruleOnly("^[=\\-\\s]*$");
        const QList<int> sheets = sheetsOfLines(doc, lines);
        for (int i = 0; i + 1 < lines.size(); ++i) {
            if (!lines.at(i).trimmed().endsWith(':'))
                continue;
            int next = i + 1;
            while (next < lines.size() && ruleOnly.match(lines.at(next)).hasMatch())
                ++next;
            if (next < lines.size() && sheets.at(i) != sheets.at(next))
                faults += QString("\n\"%1\" ends sheet %2, its first entry \"%3\" starts sheet %4")
                              .arg(lines.at(i).trimmed())
                              .arg(sheets.at(i))
                              .arg(lines.at(next).trimmed())
                              .arg(sheets.at(next));
        }
        return faults.trimmed();
    }
    // The sheet (1-based) each of the lines printed on, in their order; a
    // line too long for the paper goes by its first part.
    static QList<int> sheetsOfLines(const PrintedDocument& doc, const QStringList& lines)
    {
        QList<QPair<int, QString>> printed;
        for (int i = 0; i < doc.pages.size(); ++i)
            for (const QString& l : doc.pages.at(i).lines())
                printed << qMakePair(i + 1, l.simplified());
        QList<int> out;
        int at = 0;
        for (const QString& l : lines) {
            const QString want = QString(l).replace('\t', ' ').simplified();
            int found = at;
            while (found < printed.size() && !(want.isEmpty() ? printed.at(found).second.isEmpty()
                                                              : want.startsWith(printed.at(found).second) &&
                                                                    !printed.at(found).second.isEmpty()))
                ++found;
            if (found < printed.size()) {
                out << printed.at(found).first;
                at = found + 1;
            } else {
                out << (out.isEmpty() ? 0 : out.last());
            }
        }
        return out;
    }

    // The trace window's graph of a simulated capture, or its samples as a
    // table: 58 rows of four samples a sheet, under the column headings.
    QString trace(QPageSize::PageSizeId paper, bool table)
    {
        gFrequency = 60;
        gWaveAcqPeriod = 10.4f;
        gWaveSettings.BufferSize = 16;
        gWaveSettings.PrintMode = 6;
        gPhaseSettings[0] = {120, 10, 0, 0, 0, 0, 0, 0, 0, 0};
        gOutputOn = RelayState::Closed;
        const HeldWindow held(OpenAsTheMenuDoes<frmTMeas>("frmTMeas"));
        auto* w = static_cast<frmTMeas*>(held.get());
        if (!w)
            return QStringLiteral("the menu did not open the window");
        w->Form_Activate();
        w->AcquireWaveforms();
        w->cmbPrint->setCurrentIndex(table ? 1 : 0);
        const int rows = (w->st.sampleCount + 3) / 4;
        PrintedDocument doc;
        QString faults = printOn(paper, table ? ReportMargins : HalfInch, [&](QPrinter& p) {
            const QString pdf = p.outputFileName();
            TracePrinterChooser() = [&](QPrinter& q, QWidget*) {
                q.setOutputFormat(QPrinter::PdfFormat);
                q.setPageSize(QPageSize(paper));
                q.setOutputFileName(pdf);
                return true;
            };
            p.setOutputFileName(dir.filePath("unused.pdf"));
            w->PrintWaveform();
            return w->statusText().startsWith("Print request failed") ? w->statusText() : QString();
        }, doc);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!faults.isEmpty())
            return faults;
        if (!table)
            return doc.pages.size() != 1 || doc.pages.first().words.size() < 5
                       ? "the graph does not read back: " + doc.text()
                       : QString();
        if (rows < 60)
            return QString("the capture holds only %1 rows").arg(rows);
        faults = sheets(doc, (rows + 57) / 58);
        for (int i = 0; i < doc.pages.size(); ++i) {
            const QStringList lines = doc.pages.at(i).lines();
            const int heading = int(lines.indexOf("Buf# Value | Buf# Value | Buf# Value | Buf# Value"));
            const int want = i + 1 < doc.pages.size() || rows % 58 == 0 ? 58 : rows % 58;
            if (heading != (i == 0 ? 2 : 0) || lines.size() - heading - 2 != want)
                faults += QString("\nsheet %1: the headings on line %2, %3 rows where %4")
                              .arg(i + 1)
                              .arg(heading + 1)
                              .arg(lines.size() - heading - 2)
                              .arg(want);
        }
        return faults.trimmed();
    }

    // The harmonic window's chart.
    QString harmonicChart(QPageSize::PageSizeId paper)
    {
        const HeldWindow heldW(OpenAsTheMenuDoes<frmHMeas>("frmHMeas"));
        if (!heldW)
            return QStringLiteral("the menu did not open the window");
        frmHMeas& w = *static_cast<frmHMeas*>(heldW.get());
        w.recordOf(meas::HarmParam::Voltage).header.stamp = "03-03-2025 , 14:05:09";
        w.cmbPrint->setCurrentIndex(1);
        PrintedDocument doc;
        // The window's own printer, as the menu command prints.
        QString faults = printOn(paper, HalfInch, [&](QPrinter& p) {
            const QString pdf = p.outputFileName();
            meas::setPrinterChooser([&](QPrinter& q, QWidget*) {
                q.setOutputFormat(QPrinter::PdfFormat);
                q.setPageSize(QPageSize(paper));
                q.setOutputFileName(pdf);
                return true;
            });
            p.setOutputFileName(dir.filePath("unused.pdf"));
            w.mnuFPrint_Click();
            meas::setPrinterChooser({});
            return dlg->messages().join(" | ");
        }, doc);
        if (faults.isEmpty() && !doc.text().contains("Norvane - Acquisition Date : 03-03-2025 , 14:05:09"))
            faults = "the chart's titles do not read back: " + doc.text();
        if (faults.isEmpty())
            faults = sheets(doc, 1);
        return faults;
    }

    // A MIL-STD-704 window's page, ordinary or with long observations: one
    // sheet that says "Page 1 of 1", or every sheet numbered as it truly is.
    QString mil704Page(QPageSize::PageSizeId paper, frmFirmwareTest& w, int moreObservations)
    {
        ReportInfoRec& r = w.run->info;
        InitReportHeader(r, w.selection, "/data/IEC_Test/bay4.grp", OutputMode::Ac,
                         QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
        r.TestResult = "COMPLETED";
        r.TimeEnded = "Monday, March 2, 2026 9:47:10 AM";
        r.TestedBy = "J. Operator";
        r.Temperature = "22 C";
        r.Pressure = "1013 hPa";
        w.selection.observations = "No anomalies.";
        for (int i = 1; i <= moreObservations; ++i)
            w.selection.observations += QString("\nObservation %1").arg(i);
        const FirmwarePage page = w.printedPage();
        if (!page.error.isEmpty())
            return page.error;
        PrintedDocument doc;
        QString faults = printFirmwarePage(paper, page, doc);
        const int n = int(doc.pages.size());
        for (int i = 0; i < n; ++i) {
            const QString mark = QString("Page %1 of %2").arg(i + 1).arg(n);
            if (!doc.pages.at(i).text().contains(mark))
                faults += QString("\nsheet %1 lacks \"%2\": %3").arg(i + 1).arg(mark, doc.pages.at(i).lines().mid(0, 6).join(" | "));
        }
        if (moreObservations == 0)
            faults += '\n' + sheets(doc, 1);
        for (int i = 1; i <= moreObservations; ++i)
            if (!allLines(doc).contains(QString("Observation %1").arg(i)))
                faults += QString("\nObservation %1 is missing").arg(i);
        return faults.trimmed();
    }

    // The DO-160 window's page on a workstation of the given notation:
    // the modulation settings as their boxes show them.
    QString do160Page(QPageSize::PageSizeId paper, QChar decimal)
    {
        QLocale::setDefault(decimal == ',' ? QLocale(QLocale::German, QLocale::Germany)
                                           : QLocale(QLocale::English, QLocale::UnitedStates));
        gDecimalChar = decimal;
        gOutputMode = OutputMode::Ac;
        const HeldWindow heldW(OpenAsTheMenuDoes<frmRTCA>("frmRTCA"));
        if (!heldW)
            return QStringLiteral("the menu did not open the window");
        frmRTCA& w = *static_cast<frmRTCA*>(heldW.get());
        w.Form_Activate();
        auto* freq = w.findChild<QComboBox*>("cmbFreq");
        auto* depth = w.findChild<QComboBox*>("cmbVMod");
        freq->setCurrentIndex(1);
        depth->setCurrentIndex(0);
        const QString level = freq->currentText();
        const QString shownDepth = depth->currentText();
        ReportInfoRec& r = w.run->info;
        InitReportHeader(r, w.selection, "/data/bay4.grp", OutputMode::Ac, QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
        r.TestResult = "COMPLETED";
        const FirmwarePage page = w.printedPage();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        gDecimalChar = '.';
        if (!page.error.isEmpty())
            return page.error;
        PrintedDocument doc;
        QString faults = printFirmwarePage(paper, page, doc);
        const QString flat = allLines(doc).join(' ');
        for (const QString& t : {"Level = " + level + ":", "Depth = " + shownDepth + ":"})
            if (!flat.contains(t))
                faults += "\nthe page lacks \"" + t + "\" as the box shows it";
        faults += '\n' + sheets(doc, 1);
        return faults.trimmed();
    }

    // The macro listing of `entries` entries: the closing rule with the last
    // entry.
    QString macroListing(QPageSize::PageSizeId paper, int entries)
    {
        gModelName = "Zq-E";
        const HeldWindow heldW(OpenAsTheMenuDoes<frmMacro>("frmMacro"));
        if (!heldW)
            return QStringLiteral("the menu did not open the window");
        frmMacro& w = *static_cast<frmMacro*>(heldW.get());
        for (int i = 1; i <= entries; ++i)
            w.lstMacro->addItem(QString("volt %1").arg(100 + i));
        PrintedDocument doc;
        QString faults = printOn(paper, ReportMargins, [&](QPrinter& p) { return w.PrintMacroListing(p); }, doc);
        const QString last = QString("volt %1").arg(100 + entries);
        if (faults.isEmpty() && sheetOf(doc, last) != doc.pages.size())
            faults = QString("the last entry is on sheet %1, the closing rule on sheet %2")
                         .arg(sheetOf(doc, last))
                         .arg(doc.pages.size());
        return faults;
    }

    // Footers: "Printed on: " and the date and time as the workstation writes
    // them, as the output check and the IEC 61000-4-11 report print it.
    static QString footerOnEverySheet(const PrintedDocument& doc, const QString& stamp)
    {
        QString faults;
        for (int i = 0; i < doc.pages.size(); ++i) {
            const QStringList lines = doc.pages.at(i).lines();
            // Alone on its line, or with the page number at the right.
            const bool found = std::any_of(lines.cbegin(), lines.cend(), [&](const QString& l) {
                return l == stamp || l.startsWith(stamp + " Page #");
            });
            if (!found)
                faults += QString("\nsheet %1 lacks \"%2\": %3").arg(i + 1).arg(stamp, lines.mid(lines.size() - 3).join(" | "));
        }
        return faults.trimmed();
    }

    QString stepReport(QPageSize::PageSizeId paper)
    {
        QTableWidget table;
        steps::TableStepGrid grid{&table};
        grid.setUp(false, false, false);
        for (int r = 1; r <= 3; ++r) {
            grid.setText(r, 1, "V Step");
            grid.setText(r, 2, "1");
            grid.setText(r, 3, QString::number(100 + r));
        }
        const QString stamp = printedOn();
        PrintedDocument doc;
        QString faults = printOn(paper, ReportMargins, [&](QPrinter& p) {
            return steps::PrintTransientListReport(p, grid, 3, {"Bench run 4", "T&ransient List: <NEW>",
                                                                "Data entry mode: Absolute"});
        }, doc);
        return (faults + '\n' + footerOnEverySheet(doc, stamp) + '\n' + sheets(doc, 1)).trimmed();
    }

    QString harmonicTables(QPageSize::PageSizeId paper)
    {
        const HeldWindow heldW(OpenAsTheMenuDoes<frmHMeas>("frmHMeas"));
        if (!heldW)
            return QStringLiteral("the menu did not open the window");
        frmHMeas& w = *static_cast<frmHMeas*>(heldW.get());
        w.recordOf(meas::HarmParam::Voltage).header.stamp = "03-03-2025 , 14:05:09";
        w.cmbPrint->setCurrentIndex(0);
        const QString stamp = printedOn();
        PrintedDocument doc;
        QString faults = printOn(paper, ReportMargins, [&](QPrinter& p) { return w.PrintTo(p); }, doc);
        // The odd and the even harmonics, each a print of its own.
        return (faults + '\n' + footerOnEverySheet(doc, stamp) + '\n' + sheets(doc, 2)).trimmed();
    }

    QString limitSet(QPageSize::PageSizeId paper)
    {
        const HeldWindow heldW(OpenAsTheMenuDoes<frmLimitEdit>("frmLimitEdit"));
        if (!heldW)
            return QStringLiteral("the menu did not open the window");
        frmLimitEdit& w = *static_cast<frmLimitEdit*>(heldW.get());
        const QString stamp = printedOn();
        PrintedDocument doc;
        QString faults = printOn(paper, ReportMargins, [&](QPrinter& p) { return w.PrintLimits(p); }, doc);
        return (faults + '\n' + footerOnEverySheet(doc, stamp)).trimmed();
    }

    // The output check's grid of 15 steps, as its Print button prints it.
    QString outputCheck(QPageSize::PageSizeId paper)
    {
        const HeldWindow heldW(OpenAsTheMenuDoes<frmCalCheck>("frmCalCheck"));
        if (!heldW)
            return QStringLiteral("the menu did not open the window");
        frmCalCheck& w = *static_cast<frmCalCheck*>(heldW.get());
        for (int r = 0; r < 15; ++r)
            for (int c = 0; c < 6; ++c)
                w.grdCalCheck->setItem(r, c, new QTableWidgetItem(QString::number((r + 1) * 10 + c) + ".00"));
        const QString stamp = printedOn();
        PrintedDocument doc;
        QString faults = printOn(paper, ReportMargins, [&](QPrinter& p) {
            QString error;
            return w.PrintReport(p, &error) ? QString() : error;
        }, doc);
        return (faults + '\n' + footerOnEverySheet(doc, stamp) + '\n' + sheets(doc, 1)).trimmed();
    }

    // The transient list window's grid, three-phase with every list in use
    // (all fourteen columns, the functions too): every value whole on the paper.
    QString transientList(QPageSize::PageSizeId paper)
    {
        gThreePhase = PhaseMode::Three;
        gPhaseLimit = 120;
        gOptions[Option::Advanced] = true;
        const HeldWindow heldW(OpenAsTheMenuDoes<frmTrnstList>("frmTrnstList"));
        if (!heldW)
            return QStringLiteral("the menu did not open the window");
        frmTrnstList& w = *static_cast<frmTrnstList*>(heldW.get());
        w.Form_Activate();
        w.ListFileName = ThreePhaseListFile();
        const QList<QStringList>& rows = ThreePhaseListRows();
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 14; ++c)
                w.setCell(r + 1, c + 1, rows[r].at(c));
        PrintedDocument doc;
        QString faults = printOn(paper, ReportMargins, [&](QPrinter& p) { return w.PrintListGrid(p); }, doc);
        const QStringList words = allLines(doc).join(' ').split(' ');
        for (const QStringList& row : rows)
            for (const QString& cell : row)
                if (!words.contains(cell))
                    faults += "\nnot whole on the paper: " + cell;
        return faults.trimmed();
    }

    // The sequencer's report of three steps.
    QString sequencerReport(QPageSize::PageSizeId paper)
    {
        const HeldWindow heldW(OpenAsTheMenuDoes<frmSequencer>("frmSequencer"));
        if (!heldW)
            return QStringLiteral("the menu did not open the window");
        frmSequencer& w = *static_cast<frmSequencer*>(heldW.get());
        const QStringList steps[] = {{"60", "120", "10", "0"}, {"50", "240", "12", "1.5"}, {"60", "48", "10", "0"}};
        for (int n = 1; n <= 3; ++n)
            for (int i = 0; i < 4; ++i)
                w.grdSequence->item(sequence::StepRow(n) - 1, 1 + i)->setText(steps[n - 1].at(i));
        PrintedDocument doc;
        QString faults = printOn(paper, ReportMargins, [&](QPrinter& p) { return w.PrintSequenceReport(p, 0); }, doc);
        return (faults + '\n' + sheets(doc, 1)).trimmed();
    }

    QMap<QString, std::function<QString(QPageSize::PageSizeId)>> outputs()
    {
        using P = QPageSize::PageSizeId;
        QMap<QString, std::function<QString(P)>> o;
        o["IEC report, 3 rows, 1 observation line"] = [this](P p) { return iecReport(p, 3, 1, false); };
        o["IEC report, 40 rows, 30 observation lines"] = [this](P p) { return iecReport(p, 40, 30, false); };
        // Table and observations ending at every place of the foot of a
        // sheet: the blank lines before the maker's line once reached a
        // sheet of their own. Every other size with the output switch's
        // line in the header.
        o["IEC report, 55 to 60 rows, 1 to 12 observation lines"] = [this](P p) {
            for (int rows = 55; rows <= 60; ++rows)
                for (int lines = 1; lines <= 12; ++lines)
                    if (const QString f = iecReport(p, rows, lines, rows % 2); !f.isEmpty())
                        return QString("%1 rows, %2 lines%3: %4").arg(rows).arg(lines).arg(rows % 2 ? ", EOS" : "", f);
            return QString();
        };
        o["calibration report"] = [this](P p) { return calibrationReport(p, false); };
        o["calibration report, long equipment lines"] = [this](P p) { return calibrationReport(p, true); };
        o["output check"] = [this](P p) { return outputCheck(p); };
        o["trace graph"] = [this](P p) { return trace(p, false); };
        o["trace table"] = [this](P p) { return trace(p, true); };
        o["harmonic chart"] = [this](P p) { return harmonicChart(p); };
        o["MIL-STD-704 page"] = [this](P p) {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmMil704>("frmMil704"));
            if (!heldW)
                return QStringLiteral("the menu did not open the window");
            frmMil704& w = *static_cast<frmMil704*>(heldW.get());
            return mil704Page(p, w, 0);
        };
        o["advanced MIL-STD-704 page"] = [this](P p) {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmMS704>("frmMS704"));
            if (!heldW)
                return QStringLiteral("the menu did not open the window");
            frmMS704& w = *static_cast<frmMS704*>(heldW.get());
            return mil704Page(p, w, 0);
        };
        o["advanced MIL-STD-704 page, long observations"] = [this](P p) {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmMS704>("frmMS704"));
            if (!heldW)
                return QStringLiteral("the menu did not open the window");
            frmMS704& w = *static_cast<frmMS704*>(heldW.get());
            return mil704Page(p, w, 60);
        };
        o["DO-160 page, \".\" workstation"] = [this](P p) { return do160Page(p, '.'); };
        o["DO-160 page, \",\" workstation"] = [this](P p) { return do160Page(p, ','); };
        o["macro listing, 40 to 50 entries"] = [this](P p) {
            for (int n = 40; n <= 50; ++n)
                if (const QString f = macroListing(p, n); !f.isEmpty())
                    return QString("%1 entries: %2").arg(n).arg(f);
            return QString();
        };
        o["step report footer"] = [this](P p) { return stepReport(p); };
        o["transient list"] = [this](P p) { return transientList(p); };
        o["sequencer report"] = [this](P p) { return sequencerReport(p); };
        o["harmonic tables footer"] = [this](P p) { return harmonicTables(p); };
        o["limit set footer"] = [this](P p) { return limitSet(p); };
        return o;
    }

private slots:
    void initTestCase()
    {
        useDataDir();
        QVERIFY(dir.isValid());
        RegisterAllWindows();
    }
    void init()
    {
        setUpCal(false);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        gDecimalChar = '.';
    }
    void cleanup()
    {
        CloseWindowsTheRegistryOpened();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        tearDownCal();
    }

    // The font set is the one asked for, whatever the machine has: the
    // report font and the fixed face resolve within it (the family less
    // the foundry that tells two files of one family apart).
    void fontSetInForce()
    {
        const QMap<QString, QStringList> faces{{"dejavu", {"DejaVu Sans", "DejaVu Sans Mono"}},
                                               {"liberation", {"Liberation Sans", "DejaVu Sans Mono"}},
                                               {"urw", {"Nimbus Sans", "DejaVu Sans Mono"}},
                                               {"ghostscript", {"Nimbus Sans", "Noto Sans Mono"}}};
        QVERIFY2(faces.contains(TestFontSet()), qPrintable(TestFontSet()));
        auto family = [](const QFont& f) { return QFontInfo(f).family().section(" [", 0, 0); };
        QCOMPARE(family(QFont("Arial")), faces.value(TestFontSet()).at(0));
        QCOMPARE(family(QFontDatabase::systemFont(QFontDatabase::FixedFont)), faces.value(TestFontSet()).at(1));
    }

    void outputOnPaper_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("paper");
        const auto o = outputs();
        for (auto it = o.cbegin(); it != o.cend(); ++it) {
            QTest::newRow(qPrintable(it.key() + ", A4")) << it.key() << int(QPageSize::A4);
            QTest::newRow(qPrintable(it.key() + ", Letter")) << it.key() << int(QPageSize::Letter);
        }
    }
    void outputOnPaper()
    {
        QFETCH(QString, output);
        QFETCH(int, paper);
        const QString faults = outputs().value(output)(QPageSize::PageSizeId(paper));
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
    }
};

QTEST_MAIN(TestPrintedPages)
#include "tst_printedpages.moc"

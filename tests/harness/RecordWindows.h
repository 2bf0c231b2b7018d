#pragma once
// The windows of the report-record table whose records are printed pages
// and saved files rather than Word reports: the EN 61000-4-11 window, the
// sequencer, the harmonic window and the transient list, each with the way
// it prints to PDF and a reader of what the paper shows.
#include "RowWindows.h"
#include "compliance/iec/IecRunFixture.h"
#include "transients/ListFixture.h"
#include <compliance/iec/IecTestFile.h>
#include <compliance/iec/IecWindows.h>
#include <compliance/iec/frmIEC411Test.h>
#include <measurement/HarmonicFiles.h>
#include <measurement/HarmonicPrint.h>
#include <measurement/MeasurementWindows.h>
#include <measurement/frmHMeas.h>
#include <platform/GridPrint.h>
#include <reports/ReportSettings.h>
#include <support/OpenAsTheMenuDoes.h>
#include <support/PrintedPages.h>
#include <transients/SequenceGrid.h>
#include <transients/TransientsWindows.h>
#include <transients/frmSequencer.h>
#include <transients/frmTrnstList.h>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <utility>

namespace records {

// The registered window `name` as its menu item opens it (the window
// registry's opener, with the menu's attributes); empty when it did not
// open. The fixture deletes it as it goes.
template <class W>
std::unique_ptr<W> OpenRecordWindow(const QString& name)
{
    return OwnedAsTheMenuOpens<W, RegisterTransientsWindows, RegisterMeasurementWindows>(name);
}

// Every line of every sheet, in order.
inline QStringList pageLines(const PrintedDocument& doc)
{
    QStringList all;
    for (const PrintedPage& p : doc.pages)
        all << p.lines();
    return all;
}

// The text after "label =" on the first line that starts with the label;
// none when no line does.
inline std::optional<QString> valueAfter(const QStringList& lines, const QString& label)
{
    for (const QString& l : lines)
        if (l.startsWith(label)) {
            const qsizetype eq = l.indexOf('=', label.size());
            return eq < 0 ? QString() : l.mid(eq + 1).trimmed();
        }
    return std::nullopt;
}

// ------------------------------------------------------------------- IEC

// The EN 61000-4-11 window on the simulated source, opened as its menu item
// opens it, its run driven by a timer the test fires (handed to the
// registry's opener), its report printed to PDF.
struct IecWindow {
    QTemporaryDir dir;
    QuickClock clock;
    ScriptedDialogs dlg;
    ManualTimer* timer = nullptr;
    QPointer<frmIEC411Test> w;
    int printed = 0;

    IecWindow()
    {
        ResetSourceStateForTests();
        ResetCommandServicesForTests();
        gInterfaceType = LinkKind::None;
        gAppTitle = "Torvimo";
        gAppVersion = "1.0.0";
        gManufacturer = "Norvane";
        gReportHeader = {"Norvane", "Power Source Test System"};
        gPhaseSettings[0].ACVolt = 230;
        gPhaseSettings[0].CurrLimit = 5;
        gFrequency = 50;
        gUserLimits = {65, 45, 300, 150, 0, 0, 0, 0, 0};
        gVoltRange = VoltRange::High;
        gReportFormat = ReportFormat::Printer;
        SetPrintToPdf(true);
        RegisterIecWindows();
        SetIecWindowRunTimer([this] {
            auto t = std::make_unique<ManualTimer>();
            timer = t.get();
            return t;
        });
        w = OpenAsTheMenuDoes<frmIEC411Test>(QStringLiteral("frmIEC411Test"));
        SetIecWindowRunTimer({});
        if (!w || !OpenedByRegistry(w))
            qFatal("the IEC window does not open through its menu's opener");
        w->measTimer()->stop();
    }
    // Closed as its close box does, through the close path; the close's own
    // question takes its default (No to saving the changes).
    ~IecWindow()
    {
        dlg.answers.clear();
        dlg.files.clear();
        dlg.inputs.clear();
        if (!CloseWindowsTheRegistryOpened() || w)
            qWarning("the IEC window did not go through its close path");
        SetPrintToPdf(false);
    }
    // Rows 1, 2, ... of the grid as the operator types them.
    void setRows(const QList<QStringList>& rows)
    {
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows.at(r).size(); ++c)
                w->grdSequence->item(r, c)->setText(rows.at(r).at(c));
    }
    // A run to its end; the operator finds the equipment working.
    void run()
    {
        dlg.answers.push_back(true);
        w->cmdStart_Click();
        for (int i = 0; i < 50 && timer->ticking(); ++i) {
            clock.advance(quint64(timer->ms));
            w->run().onTimer();
        }
    }
    QString file(const QString& name) const { return dir.filePath(name); }
    // A test file of one dip of the given level.
    QString dipFile(const QString& name, int level) const
    {
        IecTestTables t;
        t.SeqNumberDips = 1;
        t.TestLevel[0] = level;
        t.CycleTime[0] = 10;
        t.StartPhase[0] = 90;
        t.SeqRepeat = 3;
        t.SeqDuration = 10;
        t.GapDelay[0] = 10;
        IecFileSettings s;
        s.nominalVoltage = "230";
        s.nominalFrequency = "50";
        const QString path = file(name);
        SaveIecTestFile(path, t, s);
        return path;
    }
    void open(const QString& path)
    {
        dlg.files.push_back(path);
        w->mnuFOpen_Click();
    }

    // The report as the paper or the text file shows it.
    struct Page {
        QString result, type, file;
        QList<QList<double>> rows;  // the sequences listed, numbers only
        QString text;
    };
    static Page pageOf(const QStringList& lines)
    {
        Page p;
        p.text = lines.join(" | ");
        p.result = valueAfter(lines, "IEC TEST RESULT").value_or("(none)");
        p.type = valueAfter(lines, "Selected test type").value_or("(none)");
        p.file = valueAfter(lines, "Selected test file").value_or("(none)");
        // The table's lines, after its heading: the row number, then its
        // numbers.
        qsizetype from = lines.size();
        for (qsizetype i = 0; i < lines.size() && from == lines.size(); ++i)
            if (lines.at(i).startsWith("TEST PARAMETERS:") || lines.at(i).startsWith("Step no."))
                from = i + 1;
        for (qsizetype i = from; i < lines.size(); ++i) {
            const QStringList words = lines.at(i).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
            if (words.value(0) != QString::number(p.rows.size() + 1) || words.size() < 2)
                continue;
            QList<double> row;
            bool numbers = true;
            for (const QString& word : words.mid(1)) {
                bool ok = false;
                row << word.toDouble(&ok);
                numbers = numbers && ok;
            }
            if (numbers)
                p.rows << row;
        }
        return p;
    }
    // Print, to PDF.
    Page print()
    {
        gReportFormat = ReportFormat::Printer;
        const QString pdf = file(QString("iec%1.pdf").arg(++printed));
        dlg.files.push_back(pdf);
        w->cmdPrint_Click();
        PrintedDocument doc;
        return doc.read(pdf) ? pageOf(pageLines(doc)) : Page{};
    }
    // Print, to a text report.
    Page textReport()
    {
        gReportFormat = ReportFormat::TextFile;
        const QString txt = file(QString("iec%1.txt").arg(++printed));
        dlg.files.push_back(txt);
        w->cmdPrint_Click();
        gReportFormat = ReportFormat::Printer;
        QFile f(txt);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return pageOf(QString::fromLocal8Bit(f.readAll()).split("\r\n"));
    }
};

// ------------------------------------------------------------- sequencer

// The sequencer on the emulated three-phase source, printing to PDF.
struct SequencerWindow {
    ListFixture fx;
    QTemporaryDir dir;
    std::unique_ptr<frmSequencer> w;
    int printed = 0;

    SequencerWindow()
    {
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Three;
        gCurrentMax = 20;
        gModelName = "Zq-E";
        gSerialNumber = "HK1234";
        fx.src->withState([](EmulatedSource::State& s) {
            s.limCurrent = 20;
            s.currentMax = 20;
        });
        w = OpenRecordWindow<frmSequencer>(QStringLiteral("frmSequencer"));
    }
    // One step: 60 Hz, 120 V, 10 A, no dwell, with limits on the readings.
    void setStep()
    {
        const int r = sequence::StepRow(1);
        const QStringList stimulus{"60", "120", "10", "0"};
        for (int i = 0; i < stimulus.size(); ++i)
            w->grdSequence->item(r - 1, 1 + i)->setText(stimulus.at(i));
        w->grdSequence->item(r - 2, 5)->setText("130");
        w->grdSequence->item(r, 5)->setText("110");
    }
    // The tab of phase A, B or C (0..2).
    void choosePhase(int phase) { w->tbsPhase->setCurrentIndex(phase); }
    QString file(const QString& name) const { return dir.filePath(name); }

    // The page: the source line's phase and step 1's line.
    struct Page {
        QString phase, step;
        QString text;
    };
    Page print()
    {
        w->printToPdf = file(QString("seq%1.pdf").arg(++printed));
        w->mnuFPrint_Click();
        Page p;
        PrintedDocument doc;
        if (!doc.read(w->printToPdf))
            return p;
        const QStringList lines = pageLines(doc);
        p.text = lines.join(" | ");
        for (const QString& l : lines) {
            if (l.startsWith("Model = ")) {
                const qsizetype at = l.indexOf("Phase = ");
                p.phase = at < 0 ? QString() : l.mid(at + 8).trimmed();
            }
            if (l.startsWith("Step #1 "))
                p.step = l;
        }
        return p;
    }
    // Step 1's line as a page shows the grid: its label and the texts of
    // its shown cells.
    QString stepLine() const
    {
        const sequence::SequenceGrid& g = w->grid();
        QStringList words{"Step #1"};
        for (int c = 1; c <= sequence::Columns; ++c)
            if (!g.columnHidden(c) && !g.text(sequence::StepRow(1), c).isEmpty())
                words << g.text(sequence::StepRow(1), c);
        return words.join(' ');
    }
};

// -------------------------------------------------------------- harmonic

// The harmonic window on the simulated source with fixed random numbers,
// printing its tables and chart to PDF and saving to files.
struct HarmonicWindow {
    QTemporaryDir dir;
    FakeClock clock;
    ScriptedDialogs dlg;
    std::unique_ptr<frmHMeas> w;
    QString pdf;
    int made = 0;

    HarmonicWindow()
    {
        ResetSourceStateForTests();
        ResetCommandServicesForTests();
        gInterfaceType = LinkKind::None;
        gAppTitle = "Torvimo";
        gManufacturer = "Norvane";
        gFrequency = 60;
        gPhaseSettings[0].ACVolt = 120;
        meas::setPrinterChooser([this](QPrinter& p, QWidget*) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        });
        w = OpenRecordWindow<frmHMeas>(QStringLiteral("frmHMeas"));
        w->acquirer() = meas::HarmonicAcquirer([] { return 0.5; });
    }
    ~HarmonicWindow()
    {
        w.reset();
        meas::setPrinterChooser({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString file(const QString& name) const { return dir.filePath(name); }
    void chooseParameter(int index)
    {
        w->cmbParam->setCurrentIndex(index);
        w->cmbParam_Click();
    }
    // A measurement a second after the last thing done.
    void measure()
    {
        clock.advance(1000);
        w->cmdMeas_Click();
    }
    void open(const QString& path)
    {
        dlg.files.push_back(path);
        w->mnuFOpen_Click();
    }
    // Save As to a new file, read back.
    meas::HarmonicFileRead save()
    {
        const QString path = file(QString("saved%1.hmd").arg(++made));
        dlg.files.push_back(path);
        w->mnuFSaveAs_Click();
        return meas::readHarmonicFile(path);
    }

    // The printed tables and chart: the stamp, the THD pair and the
    // fundamental of the table, and the chart's caption.
    struct Page {
        QString stamp, thd, fundamental, chart;
        QString text;
    };
    Page print()
    {
        Page p;
        for (int kind : {0, 1}) {
            w->cmbPrint->setCurrentIndex(kind);
            pdf = file(QString("harm%1.pdf").arg(++made));
            w->mnuFPrint_Click();
            PrintedDocument doc;
            if (!doc.read(pdf))
                return p;
            const QStringList lines = pageLines(doc);
            p.text += lines.join(" | ") + " || ";
            if (kind == 0) {
                static const QRegularExpression stamp("^Acquisition Date :(.*)Page #1$");
                for (const QString& l : lines) {
                    if (const auto m = stamp.match(l); m.hasMatch() && p.stamp.isEmpty())
                        p.stamp = m.captured(1).trimmed();
                    if (l.startsWith("THD Voltage") && p.thd.isEmpty())
                        p.thd = l;
                    if (l.startsWith("Fund") && p.fundamental.isEmpty())
                        p.fundamental = l.split(' ').value(1);
                }
            } else {
                for (const QString& l : lines)
                    if (l.contains(" Hz"))
                        p.chart += l + ' ';
            }
        }
        return p;
    }
};

// The THD line a page prints for a record's two values.
inline QString thdLine(double volt, double curr)
{
    const auto two = [](double v) { return QString::number(v, 'f', 2); };
    return "THD Voltage = " + two(volt) + " % THD Current = " + two(curr) + " %";
}

// ---------------------------------------------------------- transient list

// The transient list window on the emulated source.
struct ListWindow {
    ListFixture fx;
    QTemporaryDir dir;
    std::unique_ptr<frmTrnstList> w;
    int printed = 0;

    ListWindow()
    {
        w = OpenRecordWindow<frmTrnstList>(QStringLiteral("frmTrnstList"));
        w->resize(900, 560);
        w->Form_Activate();
    }
    QString file(const QString& name) const { return dir.filePath(name); }
    // A one-point voltage list on phase A: 0.1 s at 120 V.
    void typeList()
    {
        const QList<QPair<int, QString>> cells{{1, "0.1"}, {4, "120.0"}, {5, "max"}, {6, "SINUSOID"}, {13, "0"}, {14, "0"}};
        for (const auto& [column, text] : cells)
            w->setCell(1, column, text);
        w->txtRepeat->setText("1");
    }
    // A run of the lists; stopped should it still go after ten seconds.
    void run()
    {
        QTimer guard;
        guard.setInterval(0);
        QObject::connect(&guard, &QTimer::timeout, [this] {
            if (fx.clock->ms > 10000 && w->running())
                w->cmdStop_Click();
        });
        guard.start();
        w->cmdStart_Click();
    }
    void open(const QString& path)
    {
        fx.dlg->files.push_back(path);
        w->mnuFOpen_Click();
    }
    void saveAs(const QString& path)
    {
        fx.dlg->files.push_back(path);
        w->mnuFAs_Click();
    }

    // The page: the footer's list file and the first row of the lists.
    struct Page {
        std::optional<QString> listFile;
        QString firstRow;
        QString text;
    };
    Page print()
    {
        const QString pdf = file(QString("list%1.pdf").arg(++printed));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        Page p;
        if (!w->PrintListGrid(printer).isEmpty())
            return p;
        PrintedDocument doc;
        if (!doc.read(pdf))
            return p;
        const QStringList lines = pageLines(doc);
        p.text = lines.join(" | ");
        for (const QString& l : lines) {
            if (l.startsWith("List file ="))
                p.listFile = l.mid(11).remove(QRegularExpression("\\s*Page #1$")).trimmed();
            if (l.startsWith("1 ") && p.firstRow.isEmpty())
                p.firstRow = l.mid(2);
        }
        return p;
    }
    // The first row as the grid shows it (its shown cells that hold text).
    QString firstRow() const
    {
        QStringList cells;
        for (int c = 1; c <= lists::ListCount; ++c)
            if (!w->grdTransList->isColumnHidden(c - 1) && !w->cell(1, c).isEmpty())
                cells << w->cell(1, c);
        return cells.join(' ');
    }
};

}  // namespace records

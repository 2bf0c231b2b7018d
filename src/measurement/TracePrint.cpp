/*
 * Lays the held samples out as pages of text, prints such pages, and prints the waveform graph.
 * The table is built as plain strings without a printer, and the text printing only scales and
 * draws the lines it is given. Graph printing borrows the screen's own view, changes its colours
 * for the print and sets them back. The choice of printer goes through one replaceable function,
 * so callers get their answer by callback whichever way it is made.
 */
#include "TracePrint.h"
#include "TraceDecode.h"
#include "WaveSettings.h"
#include <platform/GridPrint.h>
#include <platform/NumberText.h>
#include <platform/PageText.h>
#include <platform/PdfFileGuard.h>
#include <platform/PlotView.h>
#include <platform/WholeFile.h>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

namespace {
// Counts sample rows only. The first page adds four heading lines and later pages two, so the
// longest page has 62 lines, and that count decides the scale in PrintTextPages.
constexpr int RowsPerPage = 58;
const char* const Heading = "Buf#        Value | Buf#        Value | Buf#        Value | Buf#        Value";
const char* const Rule = "----------------- | ----------------- | ----------------- | -----------------";

QString fmt(double v, const char* mask)
{
    return numtext::formatMask(v, QString::fromLatin1(mask), numtext::workstationDecimalChar());
}

// Gives a pointer into the state, valid only while that vector is not resized. Without a parameter
// it is null, and the table then prints index numbers with no values.
const std::vector<float>* tableValues(const TraceState& st, std::optional<TraceParam> p)
{
    if (!p)
        return nullptr;
    switch (*p) {
    case TraceParam::Voltage:
    case TraceParam::Both:
    case TraceParam::ThreePhaseVoltage: return &st.volt;
    case TraceParam::Current:
    case TraceParam::ThreePhaseCurrent: return &st.curr;
    case TraceParam::Power: return &st.power;
    }
    return nullptr;
}
}  // namespace

QList<QStringList> TraceTablePages(const TraceState& st, std::optional<TraceParam> p, bool dcMode,
                                   const QString& manufacturer)
{
    QList<QStringList> pages;
    QStringList page;
    page << (dcMode ? "Waveform Data : " + st.traceTitle + " in DC mode"
                    : "Waveform Data : " + st.traceTitle + " @ " + fmt(st.captureFrequency, "##0.00") + " Hz");
    page << manufacturer + " - Acquisition Date : " + st.captureTime;
    page << QString::fromLatin1(Heading) << QString::fromLatin1(Rule);
    const std::vector<float>* values = tableValues(st, p);
    // A count below zero becomes 0, which leaves a single page holding just the headings.
    const int n = std::clamp(st.sampleCount, 0, int(st.volt.size()));
    int rows = 0;
    for (int r = 0; r <= n - 1; r += 4) {
        // The full page is put away only when another row follows, so 232 samples (58 rows) make
        // one page and no empty second one. A full record of 4096 samples has 1024 rows and takes
        // 18 pages.
        if (rows == RowsPerPage) {
            pages << page;
            page = QStringList{QString::fromLatin1(Heading), QString::fromLatin1(Rule)};
            rows = 0;
        }
        QStringList cells;
        // A row has four cells even when the count is no multiple of four: 10 samples give three
        // rows, the last running from 0008 to 0011. The size test below keeps the index inside the
        // vector.
        for (int i = r; i < r + 4; ++i) {
            QString cell = fmt(i, "0000");
            // A sample that did not come has no value to print.
            if (values && i < int(values->size()) && !trace::IsMissing((*values)[size_t(i)]))
                cell += "  " + fmt((*values)[size_t(i)], "##0.000");
            cells << cell;
        }
        page << cells.join(QStringLiteral(" | "));
        ++rows;
    }
    pages << page;
    return pages;
}

bool PrintTextPages(QPrinter& printer, const QList<QStringList>& pages, QString* error)
{
    // The margins are set before painting begins, because the printable area used for the scale
    // further down depends on them.
    printer.setPageMargins(QMarginsF(0.5, 1.0, 0.5, 1.0), QPageLayout::Inch);
    PdfFileGuard pdf(printer);
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = pdf.toFile() ? FileNotWrittenMessage(pdf.fileName(), QStringLiteral("the printer could not be started"))
                                  : QStringLiteral("The printer could not be started.");
        return false;
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(9);
    painter.setFont(font);
    // Measured for the printer rather than the screen, so the widths are in the units the painter
    // draws in.
    const QFontMetricsF fm(painter.font(), &printer);
    const double lineHeight = LinePitch(fm);
    // A fixed face whose lines would not fit the page between the margins
    // is printed smaller.
    double width = 0;
    qsizetype lines = 0;
    for (const QStringList& page : pages) {
        lines = std::max(lines, page.size());
        for (const QString& line : page)
            width = std::max(width, fm.horizontalAdvance(line));
    }
    const QSizeF area = PrintableArea(printer).size();
    const double k = std::min(
        {1.0, area.width() / std::max(width, 1.0), area.height() / std::max(LinesHeight(fm, int(lines)), 1.0)});
    painter.scale(k, k);
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            printer.newPage();
        // drawText places the baseline, so the first line starts one ascent down; at 0 its letters
        // would stand above the area.
        double y = fm.ascent();
        for (const QString& line : pages.at(i)) {
            painter.drawText(QPointF(0, y), line);
            y += lineHeight;
        }
    }
    // The painter is ended before the guard finishes, since the guard needs to know whether the
    // output was closed successfully.
    const bool ended = painter.end();
    if (const auto why = pdf.finish(ended)) {
        if (error)
            *error = *why;
        return false;
    }
    return true;
}

bool PrintTraceGraph(PlotView& view, QPrinter& printer, int printMode, QString* error)
{
    const bool white = HasPrintBit(printMode, WavePrintBit::WhiteBackground);
    const bool colourPrint = !HasPrintBit(printMode, WavePrintBit::BlackAndWhite);
    // On the screen's black background the lines stay white: black lines
    // there would not show.
    if (white)
        view.setColours(Qt::white, Qt::black);
    PlotView::PrintOptions options;
    options.colour = colourPrint;
    options.border = HasPrintBit(printMode, WavePrintBit::Border);
    // The result is held back until the screen colours are restored, so a failed print also leaves
    // the view black and white as DrawTraceGraph sets it.
    const bool ok = view.print(printer, options, error);
    view.setColours(Qt::black, Qt::white);
    view.redraw();
    return ok;
}

// Returns a reference to one shared object, so assigning to the result replaces the chooser for
// all later calls.
PrinterChooser& TracePrinterChooser()
{
    static PrinterChooser chooser;
    return chooser;
}

// With a chooser in place `done` runs before this function returns, so the caller must have its
// own state ready before calling.
void ChooseTracePrinter(std::shared_ptr<QPrinter> printer, QWidget* parent, std::function<void(bool)> done)
{
    if (TracePrinterChooser()) {
        done(TracePrinterChooser()(*printer, parent));
        return;
    }
    ShowPrintDialog(std::move(printer), parent, false, std::move(done));
}

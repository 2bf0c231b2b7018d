/*
 * Turns a grid, or several, into printed pages. reportFromGrid copies the texts of a table into a
 * GridReport, choosePrinter settles the printer and hands the yes or no to its callback, and
 * printGridReports paints the reports. It lays out each page from the top down: header lines,
 * column headers, as many rows as fit above the space kept for the footer, then the footer. The
 * running row index carries over from page to page, and a PrintedPage records what each one held.
 */
#include "HarmonicPrint.h"
#include <platform/GridPrint.h>
#include <platform/PageText.h>
#include <platform/PdfFileGuard.h>
#include <platform/WholeFile.h>
#include <platform/PrintCancelBox.h>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTableWidget>
#include <algorithm>

namespace meas {

namespace {
// A function-local static is built at its first use, and the reference lets setPrinterChooser
// replace it in place. It starts empty, which choosePrinter takes as "use the dialog".
PrinterChooser& chooser()
{
    static PrinterChooser c;
    return c;
}

// Takes its own copy of the text, so the report keeps its "{page}" for the next page. "Page
// {page}" gives "Page 3" on page 3.
QString withPage(QString s, int page) { return s.replace(QStringLiteral("{page}"), QString::number(page)); }
}  // namespace

void choosePrinter(std::shared_ptr<QPrinter> printer, QWidget* parent, std::function<void(bool)> done)
{
    // With a chooser set, done runs before this function returns; a caller must be ready for that.
    if (chooser()) {
        done(chooser()(*printer, parent));
        return;
    }
    ShowPrintDialog(std::move(printer), parent, true, std::move(done));
}

void setPrinterChooser(PrinterChooser c) { chooser() = std::move(c); }

// Takes texts only; corner, header and footer stay empty for the caller to fill in.
GridReport reportFromGrid(const QTableWidget& grid)
{
    GridReport r;
    for (int c = 0; c < grid.columnCount(); ++c) {
        const QTableWidgetItem* h = grid.horizontalHeaderItem(c);
        // A column without a header item gets its number counted from 1, so the header list is as
        // long as the grid is wide.
        r.columnHeaders << (h ? h->text() : QString::number(c + 1));
    }
    for (int row = 0; row < grid.rowCount(); ++row) {
        const QTableWidgetItem* h = grid.verticalHeaderItem(row);
        r.rowHeaders << (h ? h->text() : QString::number(row + 1));
        QStringList cells;
        for (int c = 0; c < grid.columnCount(); ++c) {
            const QTableWidgetItem* it = grid.item(row, c);
            // A cell without an item becomes an empty text instead of being skipped, which keeps
            // later cells under their own headers.
            cells << (it ? it->text() : QString());
        }
        r.cells << cells;
    }
    return r;
}

QList<PrintedPage> printGridReports(QPrinter& printer, const QList<GridReport>& reports, const QString& cancelText,
                                    QString* error)
{
    QList<PrintedPage> pages;
    PdfFileGuard pdf(printer);
    QPainter p;
    if (!p.begin(&printer)) {
        if (error)
            *error = pdf.toFile() ? FileNotWrittenMessage(pdf.fileName(), QStringLiteral("the printer could not be started"))
                                  : QStringLiteral("The printer could not be opened.");
        return pages;
    }
    const int dpi = printer.resolution();
    bool first = true;
    PrintCancelBox cancelBox(cancelText, printer.docName(), 0);
    for (const GridReport& r : reports) {
        // Each report is a print of its own, numbered from page 1. On a
        // printer it is a job of its own; a file holds them one after the other.
        if (!first && printer.outputFormat() == QPrinter::NativeFormat) {
            p.end();
            if (!p.begin(&printer)) {
                if (error)
                    *error = QStringLiteral("The printer could not be opened.");
                return pages;
            }
            // Beginning the painter again already opens the new job's first page; a newPage() on
            // top of that would put out a blank sheet.
            first = true;
        }
        // Twips are twentieths of a point, hence the division by 20 below: 1440 twips are 72
        // points, one inch.
        int pageNo = 0;
        // Margins measured from the paper's edge, in device pixels of the painter.
        const QRectF area = PageAreaWithin(
            printer, QMarginsF(r.sideTwips, r.topTwips, r.sideTwips, r.bottomTwips) / 20.0);
        const double top = area.top(), bottom = area.bottom(), left = area.left();
        QFont f(QStringLiteral("Arial"), 10);
        p.setFont(f);
        // Measured for the printer, not the screen, so that line height and wrapping fit the
        // resolution that is painted at.
        const QFontMetricsF fmf(f, &printer);
        const double lineH = fmf.height() * 1.3;
        const double width = std::max(1.0, area.width());
        // One column more than the headers, for the row headers at the left; all columns share the
        // width equally.
        const int cols = int(r.columnHeaders.size()) + 1;
        const double colW = width / std::max(1, cols);
        int row = 0;
        const int rows = int(r.cells.size());
        // The body runs at least once, so a report without rows still gets a page with its header,
        // column headers and footer; its lastRow then stays one below firstRow.
        do {
            // Asked before anything of the page is drawn. After a cancel, the pages returned are
            // those finished before it, and *error is left as it was.
            if (!cancelBox.pageStarts(pageNo + 1)) {
                printer.abort();
                p.end();
                return pages;
            }
            if (!first)
                printer.newPage();
            first = false;
            ++pageNo;
            PrintedPage page;
            page.firstRow = row;
            double y = std::max(0.0, top);
            // A left part that would run under the centred or right part is
            // wrapped onto further lines.
            auto fitted = [&](const PrintLine& l) {
                return FitPageLine({withPage(l.left, pageNo), withPage(l.centre, pageNo), withPage(l.right, pageNo)},
                                   fmf, width);
            };
            // Draws at y and moves it down by one line height for each wrapped line. The record
            // gets one entry per PrintLine, however many lines it took on paper.
            auto drawLine = [&](const PrintLine& l, QStringList& record) {
                for (const PageLineParts& part : fitted(l)) {
                    const QRectF box(left, y, width, lineH);
                    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, part.left);
                    p.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, part.centre);
                    p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, part.right);
                    y += lineH;
                }
                record << QStringList{withPage(l.left, pageNo), withPage(l.centre, pageNo), withPage(l.right, pageNo)}.join(
                    QStringLiteral(" | "));
            };
            for (const PrintLine& l : r.header)
                drawLine(l, page.header);
            y += lineH / 2;
            int footerLines = 0;
            for (const PrintLine& l : r.footer)
                footerLines += int(fitted(l).size());
            const double footerTop = bottom - footerLines * lineH;
            // Column headers.
            p.setPen(QPen(Qt::black, std::max(1, dpi / 150)));
            // Draws one box at the current y without moving it; the caller steps y once per row.
            // The text is inset by a thirtieth of an inch on both sides, 20 pixels at 600 dpi.
            auto cell = [&](int c, const QString& text, bool header) {
                const QRectF box(left + c * colW, y, colW, lineH);
                if (header)
                    p.fillRect(box, QColor(224, 224, 224));
                p.drawRect(box);
                p.drawText(box.adjusted(dpi / 30, 0, -dpi / 30, 0),
                           (c == 0 || header ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter, text);
            };
            cell(0, r.corner, true);
            for (int c = 0; c < cols - 1; ++c)
                cell(c + 1, r.columnHeaders.at(c), true);
            y += lineH;
            // A row goes on the page only when its whole box ends above the footer. If 25 of 40
            // rows fit, the first page records rows 0 to 24 and the second 25 to 39.
            while (row < rows && y + lineH <= footerTop) {
                cell(0, r.rowHeaders.value(row), true);
                // value() gives an empty text for a row shorter than the column headers; cells
                // beyond the headers are not printed.
                for (int c = 0; c < cols - 1; ++c)
                    cell(c + 1, r.cells.at(row).value(c), false);
                y += lineH;
                ++row;
            }
            page.lastRow = row - 1;
            y = footerTop;
            for (const PrintLine& l : r.footer)
                drawLine(l, page.footer);
            pages << page;
            // No row fitted although some are left: the next page would be no different, and the
            // loop would never end.
            if (page.lastRow < page.firstRow && row < rows) {
                if (error)
                    *error = QStringLiteral("The page is too small for the table.");
                p.end();
                return pages;
            }
        } while (row < rows);
    }
    const bool ended = p.end();
    if (const auto why = pdf.finish(ended)) {
        if (error)
            *error = *why;
    }
    return pages;
}

}  // namespace meas

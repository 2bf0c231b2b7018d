/*
 * Turns a QTableWidget into a plain table of texts and colours, and prints such a table page by
 * page with headings, grid lines and header and footer lines. TableFromWidget takes the snapshot;
 * Print measures it against the paper, settles the type size, divides the columns into sets and
 * then walks set by set, row by row. The measuring step leaves its results in variables that the
 * drawing steps share, so it has to run before a cell is drawn. Each page drawn is also recorded
 * in a Page, and that list is what the caller gets back.
 */
#include "GridPrint.h"
#include <platform/PageText.h>
#include <platform/PrintCancelBox.h>
#include <QApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QPrinter>
#include <platform/PdfFileGuard.h>
#include <platform/WholeFile.h>
#include <QTableWidget>
#include <cmath>

namespace gridprint {

namespace {
QString resolve(const QString& s, int page)
{
    QString t = s;
    return t.replace(QStringLiteral("{page}"), QString::number(page));
}

// Gives one text per line, even for a line whose parts are empty, so the record keeps the line
// positions. Empty parts bring no separator: left "A", no centre and right "Page {page}" give "A |
// Page 2" on page 2.
QStringList resolvedLines(const QList<PageLine>& lines, int page)
{
    QStringList out;
    for (const PageLine& l : lines) {
        QStringList parts;
        for (const QString& p : {l.left, l.centre, l.right})
            if (!p.isEmpty())
                parts << resolve(p, page);
        out << parts.join(QStringLiteral(" | "));
    }
    return out;
}

}  // namespace

Table TableFromWidget(const QTableWidget& w, int rowCount, int columnCount)
{
    Table t;
    // A negative count means no limit, and a count beyond the widget's size is cut to it, so the
    // loops below stay inside the grid.
    const int rows = rowCount < 0 ? w.rowCount() : qMin(rowCount, w.rowCount());
    const int cols = columnCount < 0 ? w.columnCount() : qMin(columnCount, w.columnCount());
    QList<int> shown;
    for (int c = 0; c < cols; ++c)
        if (!w.isColumnHidden(c))
            shown << c;
    // The area that holds data.
    int usedRows = 0, usedCols = 0;
    // usedCols counts positions among the visible columns, not widget columns. With column 1 of 0
    // to 3 hidden, shown is 0, 2, 3; a last text in column 2 sits at position 1, so usedCols is 2
    // and columns 0 and 2 remain. A cell that has a colour but no text does not extend the area.
    for (int r = 0; r < rows; ++r)
        for (int i = 0; i < shown.size(); ++i) {
            const QTableWidgetItem* it = w.item(r, shown.at(i));
            if (it && !it->text().isEmpty()) {
                usedRows = qMax(usedRows, r + 1);
                usedCols = qMax(usedCols, i + 1);
            }
        }
    // A grid without any text keeps its visible columns, so the heading row can still be printed,
    // with no rows below it.
    if (usedCols > 0)
        shown = shown.mid(0, usedCols);
    for (int c : shown) {
        const QTableWidgetItem* h = w.horizontalHeaderItem(c);
        // A column without a header item takes its number in the widget, so hidden columns leave
        // gaps in the numbering.
        t.columnHeaders << (h ? h->text() : QString::number(c + 1));
    }
    t.corner = w.property("cornerText").toString();
    for (int r = 0; r < usedRows; ++r) {
        const QTableWidgetItem* h = w.verticalHeaderItem(r);
        t.rowHeaders << (h ? h->text() : QString::number(r + 1));
        QStringList cells;
        QList<QColor> colours;
        for (int c : shown) {
            const QTableWidgetItem* it = w.item(r, c);
            cells << (it ? it->text() : QString());
            // A cell without a brush gets an invalid colour, which Print takes as "do not fill".
            colours << (it && it->background().style() != Qt::NoBrush ? it->background().color() : QColor());
        }
        t.cells << cells;
        t.backgrounds << colours;
    }
    return t;
}

QList<Page> Print(QPrinter& printer, const Job& job, const Table& table, QString* error)
{
    QList<Page> pages;
    printer.setDocName(job.jobName);
    printer.setPageOrientation(QPageLayout::Portrait);
    // Twenty twips make one point: the default top margin of 1440 twips becomes 72 points, one
    // inch. The page layout is set before the painter starts, so that the first page already has
    // it.
    printer.setPageMargins(QMarginsF(job.leftTwips / 20.0, job.topTwips / 20.0, job.rightTwips / 20.0,
                                     job.bottomTwips / 20.0),
                           QPageLayout::Point);
    PdfFileGuard pdf(printer);
    QPainter p;
    if (!p.begin(&printer)) {
        if (error)
            *error = pdf.toFile() ? FileNotWrittenMessage(pdf.fileName(), QStringLiteral("the printer could not be started"))
                                  : QStringLiteral("The printer could not be started.");
        return pages;
    }
    const QRectF area = PrintableArea(printer);
    const int nCols = int(table.columnHeaders.size());

    // Every heading and cell is printed whole: the columns take the width
    // of their widest text. A table wider than the page is printed in a
    // smaller type, down to 7 points; one still wider carries the columns
    // that do not fit to further pages (row numbers repeated on each).
    QFont font = p.font();
    double rowHeadW = 0, pad = 0;
    QList<double> widths;
    // Sets font, pad, rowHeadW and widths for the given type size as well as returning the total
    // width. The last call therefore decides what is drawn; calling it again later would leave the
    // widths out of step with the painter's font. Measuring against the printer gives widths in
    // its own units.
    auto measure = [&](double points) {
        font.setPointSizeF(points);
        const QFontMetricsF m(font, &printer);
        pad = m.averageCharWidth();
        rowHeadW = m.horizontalAdvance(table.corner) + 2 * pad;
        for (const QString& h : table.rowHeaders)
            rowHeadW = qMax(rowHeadW, m.horizontalAdvance(h) + 2 * pad);
        widths.clear();
        double total = rowHeadW;
        for (int c = 0; c < nCols; ++c) {
            double wdt = m.horizontalAdvance(table.columnHeaders.at(c)) + 2 * pad;
            for (const QStringList& row : table.cells)
                wdt = qMax(wdt, m.horizontalAdvance(row.value(c)) + 2 * pad);
            // A single column wider than the page is the one thing cut.
            widths << qMin(wdt, area.width() - rowHeadW);
            total += widths.last();
        }
        return total;
    };
    constexpr double NormalPoints = 9, SmallestPoints = 7;
    const double natural = measure(NormalPoints);
    if (natural > area.width()) {
        // The first guess scales the type by the overshoot and rounds down to a quarter point: 600
        // units on a page 500 wide give 9 * 500 / 600 = 7.5 points.
        const double points = qMax(SmallestPoints, std::floor(NormalPoints * area.width() / natural * 4) / 4);
        // Text width need not shrink exactly with the type size, so the guess is measured and
        // lowered by quarter points until the table fits or 7 points is reached. The loop
        // condition does the measuring, so the shared widths belong to the final size.
        for (double pt = points; measure(pt) > area.width() && pt > SmallestPoints;)
            pt = qMax(SmallestPoints, pt - 0.25);
    }
    p.setFont(font);
    const QFontMetricsF fm(font, &printer);
    const double lineH = fm.height() * 1.3;
    const double rowH = fm.height() * 1.5;

    // The column sets, each as wide as the page allows.
    QList<QPair<int, int>> bands;  // first and last column
    // A set takes at least one column, so the loop moves on even when that column fills the page.
    // With row headers 40 wide, three columns of 200 and a page of 500, the first set uses 440 and
    // ends at column 1; column 2 forms the second set.
    for (int c = 0; c < nCols;) {
        double used = rowHeadW + widths.at(c);
        int last = c;
        while (last + 1 < nCols && used + widths.at(last + 1) <= area.width())
            used += widths.at(++last);
        bands.append({c, last});
        c = last + 1;
    }
    // An empty range for a table without columns: the column loops below do nothing, but the pages
    // with their header and footer lines still come out.
    if (bands.isEmpty())
        bands.append({0, -1});

    auto fitted = [&](const QList<PageLine>& lines, int page) {
        QList<PageLineParts> out;
        for (const PageLine& l : lines)
            out += FitPageLine({resolve(l.left, page), resolve(l.centre, page), resolve(l.right, page)}, fm,
                               area.width());
        return out;
    };
    auto drawFitted = [&](const QList<PageLineParts>& lines, double top) {
        double y = top;
        for (const PageLineParts& l : lines) {
            const QRectF r(area.left(), y, area.width(), lineH);
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, l.left);
            p.drawText(r, Qt::AlignHCenter | Qt::AlignVCenter, l.centre);
            p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, l.right);
            y += lineH;
        }
    };
    // Fills first and draws the border afterwards, so the fill does not cover the grid line.
    // Headings are grey even when job.colours is off.
    auto cell = [&](double x, double y, double wdt, const QString& text, const QColor& bg, bool head) {
        const QRectF r(x, y, wdt, rowH);
        if (head)
            p.fillRect(r, QColor(224, 224, 224));
        else if (bg.isValid() && job.colours)
            p.fillRect(r, bg);
        p.drawRect(r);
        // The column width holds the text plus two pads while the text area gives up one, so a
        // text is shortened only in a column that was cut to the page width.
        p.drawText(r.adjusted(pad / 2, 0, -pad / 2, 0), Qt::AlignVCenter | (head ? Qt::AlignHCenter : Qt::AlignRight),
                   fm.elidedText(text, Qt::ElideRight, qMax(0.0, wdt - pad)));
    };

    const int nRows = int(table.cells.size());
    PrintCancelBox cancelBox(job.cancelText, job.jobName, 0);
    int page = 0;
    for (const auto& [firstCol, lastCol] : bands) {
        int next = 0;
        // Runs at least once per column set, so a table without rows still gives a page with
        // headings. Page numbers run on from one set to the next.
        do {
            ++page;
            // Cancelling discards the job through abort and returns the pages recorded so far.
            // *error is left as it was, so the caller cannot tell a cancel from it.
            if (!cancelBox.pageStarts(page)) {
                printer.abort();
                p.end();
                return pages;
            }
            if (page > 1)
                printer.newPage();
            const QList<PageLineParts> head = fitted(job.header, page);
            const QList<PageLineParts> foot = fitted(job.footer, page);
            // Counts the fitted lines, not those in the job, since wrapping can add some. One
            // further line height separates the header from the table.
            const double bodyTop = area.top() + lineH * (head.size() + 1);
            const double bodyBottom = area.bottom() - lineH * foot.size();
            drawFitted(head, area.top());
            drawFitted(foot, bodyBottom);
            Page rec;
            rec.header = resolvedLines(job.header, page);
            rec.footer = resolvedLines(job.footer, page);
            rec.firstColumn = firstCol;
            rec.lastColumn = lastCol;
            double y = bodyTop;
            double x = area.left();
            cell(x, y, rowHeadW, table.corner, QColor(), true);
            x += rowHeadW;
            for (int c = firstCol; c <= lastCol; ++c) {
                cell(x, y, widths.at(c), table.columnHeaders.at(c), QColor(), true);
                x += widths.at(c);
            }
            rec.firstRow = next;
            // At least one row on a page, however little room the lines leave.
            while (next < nRows && (next == rec.firstRow || y + 2 * rowH <= bodyBottom)) {
                y += rowH;
                x = area.left();
                cell(x, y, rowHeadW, table.rowHeaders.value(next), QColor(), true);
                x += rowHeadW;
                for (int c = firstCol; c <= lastCol; ++c) {
                    cell(x, y, widths.at(c), table.cells.at(next).value(c), table.backgrounds.value(next).value(c),
                         false);
                    x += widths.at(c);
                }
                ++next;
            }
            rec.lastRow = next - 1;
            pages << rec;
        } while (next < nRows);
    }
    // The painter is ended before the guard finishes, because finish is told whether the ending
    // succeeded. Its message replaces *error; the general one is used only where no text is there
    // yet.
    const bool ended = p.end();
    if (const auto why = pdf.finish(ended)) {
        if (error)
            *error = *why;
    } else if (!ended && error && error->isEmpty()) {
        *error = QStringLiteral("The print job could not be finished.");
    }
    return pages;
}

}  // namespace gridprint

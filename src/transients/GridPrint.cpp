#include "GridPrint.h"
#include <platform/PrintCancelBox.h>
#include <QApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QPrinter>
#include <QTableWidget>

namespace gridprint {

namespace {
QString resolve(const QString& s, int page)
{
    QString t = s;
    return t.replace(QStringLiteral("{page}"), QString::number(page));
}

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

void drawLines(QPainter& p, const QList<PageLine>& lines, int page, QRectF area, double lineHeight)
{
    double y = area.top();
    for (const PageLine& l : lines) {
        const QRectF r(area.left(), y, area.width(), lineHeight);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, resolve(l.left, page));
        p.drawText(r, Qt::AlignHCenter | Qt::AlignVCenter, resolve(l.centre, page));
        p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, resolve(l.right, page));
        y += lineHeight;
    }
}
}  // namespace

Table TableFromWidget(const QTableWidget& w, int rowCount, int columnCount)
{
    Table t;
    const int rows = rowCount < 0 ? w.rowCount() : qMin(rowCount, w.rowCount());
    const int cols = columnCount < 0 ? w.columnCount() : qMin(columnCount, w.columnCount());
    QList<int> shown;
    for (int c = 0; c < cols; ++c)
        if (!w.isColumnHidden(c))
            shown << c;
    // The area that holds data.
    int usedRows = 0, usedCols = 0;
    for (int r = 0; r < rows; ++r)
        for (int i = 0; i < shown.size(); ++i) {
            const QTableWidgetItem* it = w.item(r, shown.at(i));
            if (it && !it->text().isEmpty()) {
                usedRows = qMax(usedRows, r + 1);
                usedCols = qMax(usedCols, i + 1);
            }
        }
    if (usedCols > 0)
        shown = shown.mid(0, usedCols);
    for (int c : shown) {
        const QTableWidgetItem* h = w.horizontalHeaderItem(c);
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
    printer.setPageMargins(QMarginsF(job.leftTwips / 20.0, job.topTwips / 20.0, job.rightTwips / 20.0,
                                     job.bottomTwips / 20.0),
                           QPageLayout::Point);
    QPainter p;
    if (!p.begin(&printer)) {
        if (error)
            *error = QStringLiteral("The printer could not be started.");
        return pages;
    }
    QFont font = p.font();
    font.setPointSizeF(9);
    p.setFont(font);
    const QFontMetricsF fm(font, &printer);
    const QRectF area = QRectF(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    const double lineH = fm.height() * 1.3;
    const double rowH = fm.height() * 1.5;
    const double pad = fm.averageCharWidth();

    // Column widths from the widest text, scaled down to the page width.
    const int nCols = int(table.columnHeaders.size());
    QList<double> widths;
    double rowHeadW = fm.horizontalAdvance(table.corner) + 2 * pad;
    for (const QString& h : table.rowHeaders)
        rowHeadW = qMax(rowHeadW, fm.horizontalAdvance(h) + 2 * pad);
    for (int c = 0; c < nCols; ++c) {
        double wdt = fm.horizontalAdvance(table.columnHeaders.at(c)) + 2 * pad;
        for (const QStringList& row : table.cells)
            wdt = qMax(wdt, fm.horizontalAdvance(row.value(c)) + 2 * pad);
        widths << wdt;
    }
    double total = rowHeadW;
    for (double wdt : widths)
        total += wdt;
    const double scale = total > area.width() ? area.width() / total : 1.0;
    rowHeadW *= scale;
    for (double& wdt : widths)
        wdt *= scale;

    const double headerH = lineH * (job.header.size() + 1);
    const double footerH = lineH * job.footer.size();
    const double bodyTop = area.top() + headerH;
    const double bodyBottom = area.bottom() - footerH;
    const int perPage = qMax(1, int((bodyBottom - bodyTop) / rowH) - 1);
    const int nRows = int(table.cells.size());
    const int pageCount = qMax(1, (nRows + perPage - 1) / perPage);

    PrintCancelBox cancelBox(job.cancelText, job.jobName, pageCount);
    for (int page = 1; page <= pageCount; ++page) {
        if (!cancelBox.pageStarts(page)) {
            printer.abort();
            break;
        }
        if (page > 1)
            printer.newPage();
        Page rec;
        rec.header = resolvedLines(job.header, page);
        rec.footer = resolvedLines(job.footer, page);
        drawLines(p, job.header, page, QRectF(area.left(), area.top(), area.width(), headerH), lineH);
        drawLines(p, job.footer, page, QRectF(area.left(), bodyBottom, area.width(), footerH), lineH);

        auto cell = [&](double x, double y, double wdt, const QString& text, const QColor& bg, bool head) {
            const QRectF r(x, y, wdt, rowH);
            if (head)
                p.fillRect(r, QColor(224, 224, 224));
            else if (bg.isValid() && job.colours)
                p.fillRect(r, bg);
            p.drawRect(r);
            p.drawText(r.adjusted(pad / 2, 0, -pad / 2, 0), Qt::AlignVCenter | (head ? Qt::AlignHCenter : Qt::AlignRight),
                       fm.elidedText(text, Qt::ElideRight, qMax(0.0, wdt - pad)));
        };
        double y = bodyTop;
        double x = area.left();
        cell(x, y, rowHeadW, table.corner, QColor(), true);
        x += rowHeadW;
        for (int c = 0; c < nCols; ++c) {
            cell(x, y, widths.at(c), table.columnHeaders.at(c), QColor(), true);
            x += widths.at(c);
        }
        rec.firstRow = (page - 1) * perPage;
        rec.lastRow = qMin(nRows, page * perPage) - 1;
        for (int r = rec.firstRow; r <= rec.lastRow; ++r) {
            y += rowH;
            x = area.left();
            cell(x, y, rowHeadW, table.rowHeaders.value(r), QColor(), true);
            x += rowHeadW;
            for (int c = 0; c < nCols; ++c) {
                cell(x, y, widths.at(c), table.cells.at(r).value(c), table.backgrounds.value(r).value(c), false);
                x += widths.at(c);
            }
        }
        pages << rec;
    }
    if (!p.end() && error && error->isEmpty())
        *error = QStringLiteral("The print job could not be finished.");
    return pages;
}

}  // namespace gridprint

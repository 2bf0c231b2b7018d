/*
 * Lays out a table with header, footer, lead and tail text on a QPrinter, and chooses or readies
 * the printer it goes to. PrintGrid measures the columns once in device pixels, then runs a page
 * loop in which positions in lead, rows and tail carry on from sheet to sheet. Coded texts pass
 * through PrintLines, which splits them into parts, and FitPrintLines, which wraps them, before
 * drawLines paints them. The choosing functions answer through a callback that may run before they
 * return; ChooseReportPrinterStep waits for it and returns the printer instead.
 */
#include "GridPrint.h"
#include "PrintCancelBox.h"
#include "Dialogs.h"
#include "PdfFileGuard.h"
#include "WholeFile.h"
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

namespace {
// Looked at when ChooseReportPrinter is called; PreparePrinter goes by its pdfPath instead.
bool g_printToPdf = false;

// Measures in device pixels, worked out before the first page so that columns line up from sheet
// to sheet.
struct Layout {
    QRectF page;
    qreal line = 0;
    qreal pad = 0;
    qreal rowHeadWidth = 0;
    QList<qreal> widths;
};

void drawLines(QPainter& p, const QList<PrintLine>& lines, qreal top, const QRectF& page, qreal line)
{
    qreal y = top;
    for (const PrintLine& l : lines) {
        const QRectF r(page.left(), y, page.width(), line);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, l.left);
        if (!l.centre.isEmpty())
            p.drawText(r, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, l.centre);
        if (!l.right.isEmpty())
            p.drawText(r, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, l.right);
        y += line;
    }
}

void drawRow(QPainter& p, const Layout& lay, qreal y, const QString& head, const QStringList& cells, bool heading,
             const GridPrintJob& job)
{
    const qreal h = lay.line + lay.pad;
    qreal x = lay.page.left();
    auto box = [&](qreal w, const QString& text, bool shaded, Qt::Alignment align) {
        const QRectF r(x, y, w, h);
        // Fill, border, text in this order: a later fill would cover the border and the words.
        if (shaded && job.colour)
            p.fillRect(r, QColor(224, 224, 224));
        if (job.gridLines)
            p.drawRect(r);
        const QRectF inner = r.adjusted(lay.pad, 0, -lay.pad, 0);
        // Columns may be scaled narrower than their text, so a text too long for its cell ends in
        // an ellipsis instead of running into the next one.
        p.drawText(inner, align | Qt::AlignVCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(text, Qt::ElideRight, int(inner.width())));
        x += w;
    };
    if (job.rowHeadings)
        box(lay.rowHeadWidth, head, true, Qt::AlignCenter);
    // The headings set the number of columns: value() gives an empty cell for a short row, and
    // cells beyond the last heading are not drawn.
    for (int c = 0; c < lay.widths.size(); ++c)
        box(lay.widths.at(c), cells.value(c), heading, heading ? Qt::AlignCenter : Qt::AlignRight);
}
}  // namespace

QList<PrintLine> PrintLines(const QString& codedText, int page)
{
    QList<PrintLine> out;
    QString text = codedText;
    // The page number goes in before the split, so it can stand in any part. For page 3,
    // "A/cB/r/p" becomes "A/cB/r3" and gives left "A", centre "B", right "3".
    text.replace(QLatin1String("/p"), QString::number(page));
    static const QRegularExpression code(QStringLiteral("/[cr]"));
    for (const QString& line : text.split(QLatin1String("/n"))) {
        PrintLine l;
        // Points at the part now being filled; a code only switches it, and the text up to the
        // next code is appended there. Each line starts again at the left.
        QString* part = &l.left;
        int from = 0;
        for (auto m = code.globalMatch(line); m.hasNext();) {
            const QRegularExpressionMatch c = m.next();
            *part += line.mid(from, c.capturedStart() - from);
            part = c.captured() == QLatin1String("/c") ? &l.centre : &l.right;
            from = c.capturedEnd();
        }
        *part += line.mid(from);
        out.append(l);
    }
    return out;
}

QList<PrintLine> FitPrintLines(const QString& codedText, int page, const QFontMetricsF& fm, qreal width)
{
    QList<PrintLine> out;
    // Splitting an empty text would still give one blank line, which would take room on the page.
    if (codedText.isEmpty())
        return out;
    for (PrintLine l : PrintLines(codedText, page)) {
        // Lines it goes on over keep its indent.
        qsizetype blanks = 0;
        while (blanks < l.left.size() && l.left.at(blanks) == QLatin1Char(' '))
            ++blanks;
        const QString indent = l.left.left(blanks);
        // The indent is taken off and its width held back from the room, so that putting it in
        // front of each wrapped line does not push the text past the edge.
        l.left.remove(0, blanks);
        for (PrintLine f : FitPageLine(l, fm, width - fm.horizontalAdvance(indent))) {
            f.left.prepend(indent);
            out.append(f);
        }
    }
    return out;
}

bool PrintGrid(QPrinter& printer, const GridPrintJob& job, QString* error)
{
    printer.setDocName(job.jobName);
    // The margins must be set before PrintableArea is asked for the page rectangle.
    printer.setPageMargins(job.marginsInch, QPageLayout::Inch);
    PdfFileGuard pdf(printer);
    QPainter p;
    if (!p.begin(&printer)) {
        if (error)
            *error = pdf.toFile() ? FileNotWrittenMessage(pdf.fileName(), QStringLiteral("the printer could not be started"))
                                  : QStringLiteral("The printer could not be started.");
        return false;
    }
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSizeF(9);
    p.setFont(font);
    p.setPen(QPen(Qt::black, 0));
    Layout lay;
    lay.page = PrintableArea(printer);
    // Measured for the printer's own resolution; screen metrics would give wrong widths on paper.
    const QFontMetricsF fm(p.font(), p.device());
    lay.line = LinePitch(fm);
    lay.pad = fm.horizontalAdvance(QLatin1Char('0')) * 0.6;

    // Columns share the page width in proportion to their widest text.
    const int cols = int(job.columnHeadings.size());
    for (int c = 0; c < cols; ++c) {
        qreal w = fm.horizontalAdvance(job.columnHeadings.at(c));
        for (const QStringList& row : job.rows)
            w = qMax(w, fm.horizontalAdvance(row.value(c)));
        lay.widths << w + 4 * lay.pad;
    }
    // Sized for the last row number, which has the most digits.
    lay.rowHeadWidth = job.rowHeadings ? fm.horizontalAdvance(QString::number(job.rows.size())) + 4 * lay.pad : 0;
    qreal total = 0;
    for (qreal w : lay.widths)
        total += w;
    // Without columns the total is 0 and must not be divided by. With widths 100 and 300, a page
    // of 840 and row headings of 40, k is 2 and the columns become 200 and 600.
    if (total > 0) {
        const qreal k = (lay.page.width() - lay.rowHeadWidth) / total;
        for (qreal& w : lay.widths)
            w *= k;
    }

    const qreal rowH = lay.line + lay.pad;
    auto fit = [&](const QString& coded, int page) { return FitPrintLines(coded, page, fm, lay.page.width()); };
    // Lead and tail are wrapped once, before it is known which page they land on; header and
    // footer are wrapped anew for each page number.
    const QList<PrintLine> lead = fit(job.lead, 0);
    const QList<PrintLine> tail = fit(job.tail, 0);
    // Blank lines that end the tail only space it from the footer: where
    // they do not fit they are left out, never carried to a sheet that
    // would hold nothing else.
    qsizetype tailEnd = tail.size();
    while (tailEnd > 0 && tail.at(tailEnd - 1).left.trimmed().isEmpty() && tail.at(tailEnd - 1).centre.isEmpty() &&
           tail.at(tailEnd - 1).right.isEmpty())
        --tailEnd;
    int page = 1;
    int nextLead = 0, next = 0, nextTail = 0;
    bool tableStarted = cols == 0;
    bool ok = true;
    // Cancelling is no error: ok stays true, and the caller gets true without a message.
    bool cancelled = false;
    PrintCancelBox cancelBox(job.cancelText, job.jobName, 0);
    do {
        if (!cancelBox.pageStarts(page)) {
            printer.abort();
            cancelled = true;
            break;
        }
        const QList<PrintLine> head = fit(job.header, page);
        const QList<PrintLine> foot = fit(job.footer, page);
        drawLines(p, head, lay.page.top(), lay.page, lay.line);
        const qreal footTop = lay.page.bottom() - foot.size() * lay.line;
        drawLines(p, foot, footTop, lay.page, lay.line);
        // Half a line is kept free below the header and above the footer. With the page from 0 to
        // 1000, lines of 20, one header line and two footer lines, the body runs from 30 to 950.
        qreal y = lay.page.top() + head.size() * lay.line + lay.line / 2;
        const qreal limit = footTop - lay.line / 2;
        // Tells whether this sheet took any of the body; without this check, sheets with only
        // header and footer could follow without end.
        bool progress = false;
        for (; nextLead < lead.size() && y + lay.line <= limit; ++nextLead, y += lay.line) {
            drawLines(p, {lead.at(nextLead)}, y, lay.page, lay.line);
            progress = true;
        }
        // The column headings start the table on every page it reaches,
        // never alone at the foot of a page.
        const bool rowsLeft = next < job.rows.size();
        // While rows are left, room for the headings and one row is needed; a table without rows
        // needs only its headings. With rowH 30 and limit 950, a table with rows waits for the
        // next page at y 900, an empty one still fits.
        if (nextLead == lead.size() && cols > 0 && (rowsLeft || !tableStarted) &&
            y + (rowsLeft ? 2 : 1) * rowH <= limit) {
            drawRow(p, lay, y, QString(), job.columnHeadings, true, job);
            y += rowH;
            // Row numbers run on across pages, as next is not reset.
            for (; next < job.rows.size() && y + rowH <= limit; ++next, y += rowH)
                drawRow(p, lay, y, QString::number(next + 1), job.rows.at(next), false, job);
            tableStarted = true;
            progress = true;
        }
        if (tableStarted && next == job.rows.size()) {
            if (nextTail == 0 && cols > 0)
                y += lay.line / 2;
            for (; nextTail < tail.size() && y + lay.line <= limit; ++nextTail, y += lay.line) {
                drawLines(p, {tail.at(nextTail)}, y, lay.page, lay.line);
                progress = true;
            }
        }
        if (tableStarted && next == job.rows.size() && nextTail >= tailEnd)
            break;
        if (!progress) {
            // Not even one line fits between header and footer.
            ok = false;
            break;
        }
        ok = printer.newPage();
        ++page;
    } while (ok);
    // The painter has to end first: that completes the output which pdf.finish then deals with.
    const bool ended = p.end();
    if (!ok) {
        if (error)
            *error = QStringLiteral("The page is too small for the report.");
        return false;
    }
    // The file is written once every page is made; a cancelled print leaves
    // the earlier file as it was.
    if (cancelled)
        return true;
    if (const auto why = pdf.finish(ended)) {
        if (error)
            *error = *why;
        return false;
    }
    return true;
}

// With a pdfPath, done runs before this returns; otherwise the answer comes from the dialog.
void PreparePrinter(std::shared_ptr<QPrinter> printer, const QString& pdfPath, QWidget* parent,
                    std::function<void(bool)> done)
{
    if (!pdfPath.isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdfPath);
        done(true);
        return;
    }
    ShowPrintDialog(std::move(printer), parent, true, std::move(done));
}

std::shared_ptr<QPrinter> ChooseReportPrinterStep(const QString& documentName)
{
    // A flag of its own, since a null printer is also an answer (cancelled). The callback writes
    // to these locals by reference, so this function must not return before it has run.
    bool answered = false;
    std::shared_ptr<QPrinter> chosen;
    ChooseReportPrinter(documentName, [&](std::shared_ptr<QPrinter> p) {
        chosen = std::move(p);
        answered = true;
    });
    WaitUntilAnswered([&] { return answered; });
    return chosen;
}

// The dialog puts the choices into the caller's own printer, so done only has to say yes or no.
void ShowPrintDialog(std::shared_ptr<QPrinter> printer, QWidget* parent, bool ranges,
                     std::function<void(bool)> done)
{
    auto* dlg = new QPrintDialog(printer.get(), parent);
    if (!ranges) {
        dlg->setOption(QAbstractPrintDialog::PrintPageRange, false);
        dlg->setOption(QAbstractPrintDialog::PrintSelection, false);
    }
    // The printer lives as long as the dialog that sets it up.
    OpenDialog(dlg, [printer, done = std::move(done)](int result) { done(result == QDialog::Accepted); });
}

void SetPrintToPdf(bool on) { g_printToPdf = on; }
bool PrintToPdf() { return g_printToPdf; }

void ChooseReportPrinter(const QString& documentName, ChosenPrinter done)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (!g_printToPdf && !info.isNull()) {
        done(std::make_shared<QPrinter>(info, QPrinter::HighResolution));
        return;
    }
    FileDialogOptions o;
    o.title = QStringLiteral("Print Report to PDF File");
    o.fileName = documentName + QStringLiteral(".pdf");
    o.filter = QStringLiteral("PDF Files (*.pdf)|*.pdf|All Files (*.*)|*.*");
    dialogs().saveFileName(o, [done = std::move(done)](const std::optional<QString>& name) {
        if (!name || name->isEmpty()) {
            done(nullptr);
            return;
        }
        QString path = *name;
        // "Sales" becomes "Sales.pdf", while "Sales.txt" stays as typed.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".pdf");
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        // Set explicitly, because the name need not end in .pdf.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        done(std::move(printer));
    });
}

#pragma once
#include <QList>
#include <QMarginsF>
#include "PageText.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QFontMetricsF;
class QPrinter;
class QWidget;

// Prints a table with a page header and footer, as the program's grids
// print themselves; a lead text before the table and a tail text after it
// flow over as many pages as they need. Texts too long for the page are
// wrapped. In header and footer texts "/n" starts a new line, "/c"
// centres the text after it, "/r" right-aligns the rest of its line and "/p"
// stands for the page number.
struct GridPrintJob {
    QString jobName;
    QString cancelText;             // the box that lets the operator cancel the job
    QString header;                 // on every page
    QString footer;
    QString lead;                   // once, before the table (the report's own header)
    QString tail;                   // once, after the table
    QStringList columnHeadings;     // printed at the top of the table on every page
    QList<QStringList> rows;        // the data cells
    bool rowHeadings = true;        // row numbers 1, 2, ... at the left
    bool gridLines = true;
    bool colour = true;
    QMarginsF marginsInch{0.5, 1.0, 0.5, 1.0};  // left, top, right, bottom
};

// Prints the job on the printer; false and a message when it cannot.
bool PrintGrid(QPrinter& printer, const GridPrintJob& job, QString* error = nullptr);

// The lines of a header or footer text: each line split into its left,
// centred and right-aligned parts, "/p" replaced by the page number.
using PrintLine = PageLineParts;
QList<PrintLine> PrintLines(const QString& codedText, int page);
// The same lines as they fit `width` (device pixels) with the font's
// metrics: a left part longer than the room the centred or right part
// leaves it goes on over further lines, at its indent. No lines for an
// empty text.
QList<PrintLine> FitPrintLines(const QString& codedText, int page, const QFontMetricsF& fm, qreal width);

// The printer a report goes to: the desktop's default printer, or a PDF file
// when no printer is installed or PDF output is chosen (the file name is
// asked through the dialog service). `done` gets it, or nullptr when
// cancelled, once chosen.
using ChosenPrinter = std::function<void(std::shared_ptr<QPrinter>)>;
void ChooseReportPrinter(const QString& documentName, ChosenPrinter done);
// The same as a step of a run (the run waits for the choice).
std::shared_ptr<QPrinter> ChooseReportPrinterStep(const QString& documentName);
// Readies a window's printer: the PDF file pdfPath when one is given (a
// window's own PDF output), else the print dialog; `done` gets false when
// cancelled.
void PreparePrinter(std::shared_ptr<QPrinter> printer, const QString& pdfPath, QWidget* parent,
                    std::function<void(bool)> done);
// The print dialog for printer, opened through the one dialog way (no event
// loop of its own); `done` gets true for Print. Without `ranges` pages and
// a selection are not offered.
void ShowPrintDialog(std::shared_ptr<QPrinter> printer, QWidget* parent, bool ranges,
                     std::function<void(bool)> done);
// Sends reports to PDF files instead of the printer (a setting; tests too).
void SetPrintToPdf(bool on);
bool PrintToPdf();

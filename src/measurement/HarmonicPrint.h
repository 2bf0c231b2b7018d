#pragma once
#include <platform/PageText.h>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QPrinter;
class QTableWidget;
class QWidget;

// Printing of the harmonic windows: the printer dialog (replaceable, so
// that tests print to a file) and a grid printed as a report with header
// and footer lines of left, centred and right parts.
namespace meas {

// Shows the printer dialog for printer (through the one dialog way); `done`
// gets false when it was cancelled. A test's chooser answers at once.
using PrinterChooser = std::function<bool(QPrinter&, QWidget*)>;
void choosePrinter(std::shared_ptr<QPrinter> printer, QWidget* parent, std::function<void(bool)> done);
// Replaces the printer dialog; an empty chooser puts the dialog back.
void setPrinterChooser(PrinterChooser chooser);

using PrintLine = PageLineParts;  // "{page}" becomes the page number

struct GridReport {
    QList<PrintLine> header, footer;
    QString corner;
    QStringList columnHeaders;
    QStringList rowHeaders;
    QList<QStringList> cells;  // one list per row
    // Margins in twips (1440 to the inch).
    int topTwips = 1440, bottomTwips = 1440, sideTwips = 720;
};

// The grid's headers and cells (all rows).
GridReport reportFromGrid(const QTableWidget& grid);

// What went on each page, for the record: header and footer lines with the
// parts joined by " | ", and the rows.
struct PrintedPage {
    QStringList header, footer;
    int firstRow = 0, lastRow = -1;
};

// Prints the reports one after the other, each a print of its own with
// pages numbered from 1 (a job of its own on a printer, a new page of the
// file otherwise), with cancelText in the box that lets the operator cancel
// the printing. Returns the pages; *error on failure.
QList<PrintedPage> printGridReports(QPrinter& printer, const QList<GridReport>& reports, const QString& cancelText,
                                    QString* error = nullptr);

}  // namespace meas

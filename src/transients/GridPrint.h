#pragma once
#include <platform/PageText.h>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

class QPrinter;
class QTableWidget;

// Printing of a grid as a report: the cells with their column and row
// headers, colours and grid lines, and on every page header and footer
// lines with left, centred and right parts.

namespace gridprint {

// One header or footer line; "{page}" in any part becomes the page number.
using PageLine = PageLineParts;

struct Job {
    QString jobName;
    QString cancelText;               // text of the cancel box while printing
    QList<PageLine> header, footer;
    // Margins in twips (1440 to the inch).
    int topTwips = 1440, bottomTwips = 1440, leftTwips = 720, rightTwips = 720;
    bool colours = true;
};

// The block of a grid that is printed.
struct Table {
    QString corner;                   // header of the row-number column
    QStringList columnHeaders;
    QStringList rowHeaders;
    QList<QStringList> cells;         // one list per row
    QList<QList<QColor>> backgrounds; // same shape; invalid colour = white
};

// What went on a page, for the record.
struct Page {
    QStringList header, footer;       // the lines, parts joined by " | "
    int firstRow = 0, lastRow = -1;   // table rows (0-based) on the page
    int firstColumn = 0, lastColumn = -1;  // table columns (0-based) on the page
};

// The table of a QTableWidget: the first rowCount rows and the visible ones
// of the first columnCount columns (-1: all), cut to the last row and column
// that hold text.
Table TableFromWidget(const QTableWidget& w, int rowCount = -1, int columnCount = -1);

// Prints the table; returns the pages, or sets *error and returns what was
// printed before the failure. Cancelling in the cancel box ends the job.
// Every heading and cell is printed whole: a table too wide for the page is
// printed in a smaller type, and one still too wide in sets of columns, all
// rows of the first set, then of the next. A header or footer line whose
// left part would run under its centred or right part is wrapped.
QList<Page> Print(QPrinter& printer, const Job& job, const Table& table, QString* error = nullptr);

}  // namespace gridprint

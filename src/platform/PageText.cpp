/*
 * Fits text and areas to a printed page by measuring with the font metrics it is given.
 * FitPageLine works out how much room the left part of a header or footer has and leaves the
 * breaking to WrapToWidth. PrintableArea builds on PageAreaWithin, and LinesThatFit is the inverse
 * of LinesHeight, both counting in steps of LinePitch.
 */
#include "PageText.h"
#include <QFontMetricsF>
#include <QPrinter>
#include <algorithm>
#include <cmath>

QStringList WrapToWidth(const QString& text, const QFontMetricsF& fm, double firstRoom, double room)
{
    QStringList out;
    QString rest = text;
    double avail = firstRoom;
    while (!rest.isEmpty()) {
        if (fm.horizontalAdvance(rest) <= avail) {
            out << rest;
            break;
        }
        // The longest beginning that fits, at least one character.
        int lo = 1, hi = int(rest.size()) - 1;
        while (lo < hi) {
            // The middle is rounded up because lo = mid must make progress: with lo 3 and hi 4,
            // rounding down would repeat 3 for ever.
            const int mid = (lo + hi + 1) / 2;
            if (fm.horizontalAdvance(rest.left(mid)) <= avail)
                lo = mid;
            else
                hi = mid - 1;
        }
        int cut = lo;
        // The search includes the character just after the fitting piece, so a word that fits
        // exactly is not broken.
        const int space = int(rest.lastIndexOf(QLatin1Char(' '), cut));
        // A blank at position 0 would cut off nothing and leave an empty line, so the text is then
        // cut by characters.
        if (space > 0) {
            out << rest.left(space).trimmed();
            cut = space;
        } else {
            out << rest.left(cut);
        }
        rest = rest.mid(cut);
        while (rest.startsWith(QLatin1Char(' ')))
            rest.remove(0, 1);
        avail = room;
    }
    if (out.isEmpty())
        out << QString();
    return out;
}

QList<PageLineParts> FitPageLine(const PageLineParts& line, const QFontMetricsF& fm, double width)
{
    const double gap = 3 * fm.averageCharWidth();
    double room = width;
    // The centred part sets the limit when there is one: width 500, centre 100 and gap 12 leave
    // 188.
    if (!line.centre.isEmpty())
        room = (width - fm.horizontalAdvance(line.centre)) / 2 - gap;
    else if (!line.right.isEmpty())
        room = width - fm.horizontalAdvance(line.right) - gap;
    // The room can come out negative beside a long centred or right part; one average character is
    // the least.
    const QStringList left = WrapToWidth(line.left, fm, qMax(room, fm.averageCharWidth()), width);
    QList<PageLineParts> out{{left.first(), line.centre, line.right}};
    for (int i = 1; i < left.size(); ++i)
        out.append({left.at(i), QString(), QString()});
    return out;
}

QRectF PageAreaWithin(const QPrinter& printer, const QMarginsF& margins)
{
    const QPageLayout layout = printer.pageLayout();
    const double k = printer.resolution() / 72.0;
    // The painter's origin is the whole device pixel at the corner of the
    // printer's margins; the sheet is the page size in whole points.
    const QPoint origin = layout.paintRectPixels(printer.resolution()).topLeft();
    const QRectF inner = QRectF(layout.fullRectPoints()).marginsRemoved(margins);
    return QRectF(inner.left() * k - origin.x(), inner.top() * k - origin.y(), inner.width() * k, inner.height() * k);
}

QRectF PrintableArea(const QPrinter& printer)
{
    const QRectF area = PageAreaWithin(printer, printer.pageLayout().margins(QPageLayout::Point));
    // Starts at the painter's origin but keeps the unrounded right and bottom edges.
    return QRectF(0, 0, area.right(), area.bottom());
}

double LinePitch(const QFontMetricsF& fm) { return std::max(fm.lineSpacing(), fm.ascent() + fm.descent()); }

double LinesHeight(const QFontMetricsF& fm, int lines)
{
    return lines <= 0 ? 0.0 : (lines - 1) * LinePitch(fm) + fm.ascent() + fm.descent();
}

int LinesThatFit(const QFontMetricsF& fm, double height)
{
    // The hair's breadth keeps a height computed for exactly n lines at n.
    const double further = (height - fm.ascent() - fm.descent()) / LinePitch(fm);
    // With pitch 14 and ascent plus descent 12, a height of 40 gives (40 - 12) / 14 = 2 further
    // lines, so 3.
    return std::max(1, int(std::floor(further + 1e-9)) + 1);
}

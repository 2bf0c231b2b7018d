#include "ColumnWidths.h"
#include <QFontMetrics>
#include <algorithm>

namespace tables {

namespace {

// Widths of the columns in `fit` (the others are left at 0) inside `room`:
// their shares where those fit, else the shares narrowed in proportion,
// never below a column's least width (held there, the others share what is
// left). Columns whose least widths alone exceed the room take those.
QList<int> fitShares(const QList<int>& least, const QList<double>& share, const QList<bool>& fit, int room)
{
    const int n = int(share.size()) - 1;
    QList<int> width(n + 1, 0);
    double wanted = 0.0;
    for (int c = 1; c <= n; ++c)
        if (fit[c])
            wanted += std::max(double(least[c]), share[c]);
    QList<bool> held(n + 1, false);
    double scale = 1.0;
    if (wanted > room) {
        for (bool again = true; again;) {
            again = false;
            double left = room, shares = 0.0;
            for (int c = 1; c <= n; ++c) {
                if (!fit[c])
                    continue;
                if (held[c])
                    left -= least[c];
                else
                    shares += share[c];
            }
            scale = shares > 0.0 ? std::max(0.0, left) / shares : 0.0;
            for (int c = 1; c <= n; ++c)
                if (fit[c] && !held[c] && share[c] * scale < least[c]) {
                    held[c] = true;
                    again = true;
                }
        }
    }
    for (int c = 1; c <= n; ++c)
        if (fit[c])
            width[c] = held[c] ? least[c] : std::max(least[c], int(share[c] * scale));
    return width;
}

}  // namespace

int TwoLineWidth(const QFontMetrics& fm, const QString& text)
{
    const QString t = text.trimmed();
    int best = fm.horizontalAdvance(t);
    for (qsizetype i = t.indexOf(u' '); i > 0; i = t.indexOf(u' ', i + 1))
        best = std::min(best, std::max(fm.horizontalAdvance(t.left(i)), fm.horizontalAdvance(t.mid(i + 1))));
    return best;
}

QList<int> TestTableColumnWidths(QList<int> least, QList<double> share, int whole, int oneLine, int twoLines,
                                 int usable)
{
    const int n = int(share.size()) - 1;
    QList<bool> fit(n + 1, true);
    fit[0] = false;
    int room = usable;
    int wholeWidth = 0;
    if (whole >= 1 && whole <= n) {
        // One line where every other column keeps its share beside it.
        int others = 0;
        for (int c = 1; c <= n; ++c)
            if (c != whole)
                others += std::max(least[c], int(share[c]));
        wholeWidth = others + oneLine <= usable ? oneLine : twoLines;
        fit[whole] = false;
        room -= wholeWidth;
    }
    QList<int> width = fitShares(least, share, fit, room);
    if (whole >= 1 && whole <= n)
        width[whole] = wholeWidth;
    return width;
}

QList<int> FittedStepWidths(const QList<int>& least, QList<int> wanted, const QList<bool>& shown, int view)
{
    const int n = int(wanted.size()) - 1;
    int total = 0, spare = 0;
    for (int c = 1; c <= n; ++c)
        if (shown[c]) {
            total += wanted[c];
            spare += wanted[c] - least[c];
        }
    const int over = total - view;
    if (over > 0 && spare > 0) {
        const qint64 cut = std::min(over, spare);
        for (int c = 1; c <= n; ++c)
            if (shown[c]) {
                const qint64 excess = wanted[c] - least[c];
                wanted[c] -= int((excess * cut + spare - 1) / spare);
            }
    }
    return wanted;
}

}  // namespace tables

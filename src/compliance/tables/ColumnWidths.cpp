#include "ColumnWidths.h"
#include <QFontMetrics>
#include <algorithm>

namespace tables {

namespace {

// Shares of `usable` with the least widths given; columns from `whole` on
// keep theirs, the columns before it that can spare room give it up in
// proportion. True when those columns kept their shares.
bool fitShares(QList<double>& share, const QList<int>& least, int whole, int usable)
{
    const int n = int(share.size()) - 1;
    QList<bool> fixed(n + 1, false);
    for (int c = whole; c <= n; ++c)
        fixed[c] = true;
    bool kept = true;
    for (bool again = true; again;) {
        again = false;
        double room = usable;
        double shares = 0.0;
        for (int c = 1; c <= whole; ++c) {
            if (fixed[c])
                room -= std::max(least[c], int(share[c]));
            else
                shares += share[c];
        }
        if (shares <= 0.0 || room >= shares)
            break;
        kept = false;
        // Shares too small for their heading take the heading's width; the
        // others share what is left in proportion.
        const double scale = std::max(0.0, room) / shares;
        for (int c = 1; c <= n; ++c)
            if (!fixed[c] && share[c] * scale < least[c]) {
                fixed[c] = true;
                share[c] = least[c];
                again = true;
            }
        if (!again)
            for (int c = 1; c <= n; ++c)
                if (!fixed[c])
                    share[c] *= scale;
    }
    return kept;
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
    if (whole >= 1 && whole <= n) {
        QList<double> wide = share;
        least[whole] = oneLine;
        if (fitShares(wide, least, whole, usable)) {
            share = wide;
        } else {
            least[whole] = twoLines;
            fitShares(share, least, whole, usable);
        }
    }
    QList<int> width(n + 1, 0);
    for (int c = 1; c <= n; ++c)
        width[c] = std::max(least[c], int(share[c]));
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

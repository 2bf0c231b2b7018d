#pragma once
#include <QList>
#include <QString>

class QFontMetrics;

// Column widths of the test-table window's grids, worked out from what the
// grid measures. In every list entry c holds column c (1-based); entry 0 is
// not used.
namespace tables {

// The width a text needs on at most two lines: broken at the space that
// leaves the longer line shortest (a text without a space keeps one line).
int TwoLineWidth(const QFontMetrics& fm, const QString& text);

// The test table: every column inside the usable width, each its share of
// it where the shares fit, else the shares narrowed in proportion, never
// below a column's least width (its heading and its longest word). Column
// `whole` (0: none) is as wide as its texts need: on one line (`oneLine`
// wide) where the other columns keep their shares beside it, else on two
// (`twoLines`).
QList<int> TestTableColumnWidths(QList<int> least, QList<double> share, int whole, int oneLine, int twoLines,
                                 int usable);

// The step grid: the wanted widths of the shown columns, when they add up to
// more than `view`, are narrowed toward their least widths in proportion to
// what each can spare; hidden columns keep theirs.
QList<int> FittedStepWidths(const QList<int>& least, QList<int> wanted, const QList<bool>& shown, int view);

}  // namespace tables

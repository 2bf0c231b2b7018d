// The list grid of the transient list window: layout, cell rules, the moves
// between grid and list data, row insertion and deletion, and printing.
#include "GridPrint.h"
#include "frmTrnstList.h"
#include <core/ui/EntryBox.h>
#include <core/NumberEntry.h>
#include <core/SourceState.h>
#include <core/ui/Captions.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPrinter>
#include <QStyledItemDelegate>
#include <cmath>

using namespace lists;

namespace {

// Number cells take numbers within their range only; a refused entry
// leaves the cell as it was.
class ListCellDelegate : public QStyledItemDelegate {
public:
    explicit ListCellDelegate(frmTrnstList* w) : QStyledItemDelegate(w), m_w(w) {}

    // Commits an edited cell by taking the cases in order: blank text clears the cell, a column
    // without a mask stores the text as typed, a slew column takes MAX, and what remains must pass
    // AcceptEntryInRange. The order matters, because blank text and MAX have to be settled before
    // the text is judged as a number. Returning without setData is what leaves the old value
    // standing.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        // Model columns count from 0, while the lists, Info and the cell rules count from 1.
        const int column = index.column() + 1;
        const frmTrnstList::CellRule rule = m_w->cellRule(column);
        const QString text = edit->text();
        if (text.trimmed().isEmpty()) {
            model->setData(index, QString());
            return;
        }
        // Numbers are rounded once, to the decimals the list sends, as the
        // cell takes them: the cell shows what the run sends and Save writes.
        const QString mask = rule.kind == CellKind::Number ? QStringLiteral("0.") + QString(rule.decimals, QLatin1Char('0'))
                             : rule.kind == CellKind::Whole ? QStringLiteral("0")
                                                            : QString::fromLatin1(Info(column).mask);
        // Only a text column can get here with an empty mask, since the other two kinds build
        // theirs: a number with 3 decimals has "0.000", a whole number "0". The text is stored
        // untrimmed.
        if (mask.isEmpty()) {
            model->setData(index, text);
            return;
        }
        // Any spelling such as "max" or " Max " is stored as "MAX", so a slew cell holds a single
        // form of the word.
        if (IsSlewList(column) && text.trimmed().compare(QLatin1String("max"), Qt::CaseInsensitive) == 0) {
            model->setData(index, QStringLiteral("MAX"));
            return;
        }
        const QString header = QString::fromLatin1(Info(column).header);
        const auto refuse = [&](const QString& why) {
            RefuseCellEntry(editor, index, CellRefusal(index.row() + 1, header, why));
        };
        const auto dec = numtext::workstationDecimalChar();
        EntryRange range;  // a text column's numbers have no range
        if (rule.kind != CellKind::Text)
            range = {rule.min, rule.max, numtext::shortestDoubleText(rule.min, dec),
                     numtext::shortestDoubleText(rule.max, dec), rule.kind == CellKind::Whole};
        const auto accepted = AcceptEntryInRange(text, mask, dec, range);
        if (const auto* why = std::get_if<QString>(&accepted)) {
            refuse(*why);
            return;
        }
        const AcceptedEntry& e = std::get<AcceptedEntry>(accepted);
        // Numbers go through cellText, so a typed value looks the same as one put there by
        // ShowListData.
        model->setData(index, rule.kind == CellKind::Text ? e.text : m_w->cellText(column, ListPoint::num(e.value)));
    }

private:
    frmTrnstList* m_w;
};

}  // namespace

// Row and column count from 1. A cell without an item and one with empty text both read as empty,
// so callers cannot tell them apart.
QString frmTrnstList::cell(int row, int column) const
{
    const QTableWidgetItem* it = grdTransList->item(row - 1, column - 1);
    return it ? it->text() : QString();
}

// Creates an item only when there is text to hold; an existing item is kept and its text replaced,
// also by empty text.
void frmTrnstList::setCell(int row, int column, const QString& text)
{
    QTableWidgetItem* it = grdTransList->item(row - 1, column - 1);
    if (!it) {
        if (text.isEmpty())
            return;
        it = new QTableWidgetItem;
        it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grdTransList->setItem(row - 1, column - 1, it);
    }
    it->setText(text);
}

// Number formatting depends on the rules that Initialize_Grid stores. Before it has run, each rule
// is the default text kind and a number appears in its shortest form.
QString frmTrnstList::cellText(int column, const ListPoint& p) const
{
    switch (p.kind) {
    case ListPoint::Kind::Empty:
        return QString();
    case ListPoint::Kind::Text:
        return p.text;
    case ListPoint::Kind::Number:
        break;
    }
    const CellRule rule = cellRule(column);
    if (rule.kind == CellKind::Number)
        return numtext::formatMask(p.number, QStringLiteral("0.") + QString(rule.decimals, QLatin1Char('0')),
                                   decimalChar());
    // Halves go to the even neighbour: 2.5 shows as 2 and 3.5 as 4.
    if (rule.kind == CellKind::Whole)
        return QString::number(numtext::roundHalfEven(p.number));
    return numtext::shortestDoubleText(p.number, decimalChar());
}

// Fits the grid, the selection boxes and the cell rules to the present source state. Columns are
// hidden rather than removed, so a column number stays equal to its list number in every layout.
// Call it again when the source state changes, since cellText and the cell editor work from the
// rules stored here.
void frmTrnstList::Initialize_Grid(int rows, int columns)
{
    const ListSource src = ListSource::fromSourceState();
    QTableWidget* g = grdTransList;
    g->setUpdatesEnabled(false);
    g->setColumnCount(columns);
    g->setRowCount(rows);
    QStringList headers;
    for (int c = 1; c <= columns; ++c) {
        headers << QString::fromLatin1(Info(c).header);
        g->setColumnHidden(c - 1, false);
    }
    g->setHorizontalHeaderLabels(headers);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The divisor for the column width, not a strict count of the shown columns. A single-phase AC
    // source without the advanced lists goes from 14 to 8 and then to 7, so a grid 840 pixels wide
    // gets columns of 120.
    int n = ListCount;
    auto hide = [&](int first, int last, bool hidden) {
        for (int c = first; c <= last; ++c)
            g->setColumnHidden(c - 1, hidden);
    };

    if (!src.threePhase) {
        hide(7, 12, true);
        // The boxes are unticked as well as hidden, so a tick from an earlier layout cannot stay
        // set where the user no longer sees it.
        for (int i : {2, 3}) {
            chkSelect[size_t(i)]->setVisible(false);
            chkSelect[size_t(i)]->setChecked(false);
        }
        n -= 6;
    } else if (src.splitPhase) {
        hide(7, 9, true);
        hide(10, 12, false);
        chkSelect[2]->setVisible(false);
        chkSelect[2]->setChecked(false);
        chkSelect[3]->setVisible(true);
        n -= 3;
    } else {
        hide(7, 12, false);
        chkSelect[2]->setVisible(true);
        chkSelect[3]->setVisible(true);
        n -= 6;
    }

    // Columns 2, 3 and 6 lie outside the 7 to 12 handled by the phase branches, so neither step
    // undoes the other.
    if (src.dcMode) {
        for (int c : {2, 3, 6})
            g->setColumnHidden(c - 1, true);
        chkSelect[0]->setVisible(false);
        fraPhaseAngle->setVisible(false);
        n -= 1;
        if (!src.threePhase)
            g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        for (int c : {2, 3, 6})
            g->setColumnHidden(c - 1, false);
        chkSelect[0]->setVisible(true);
        fraPhaseAngle->setVisible(true);
    }

    // Must follow both branches above, because it looks at what they hid: a column that is already
    // hidden does not lower n a second time.
    for (int c : {6, 9, 12}) {
        if (!g->isColumnHidden(c - 1) && (!src.advanced || src.dcMode)) {
            g->setColumnHidden(c - 1, true);
            n -= 1;
        }
    }

    // One n-th of the grid's whole width each; with the row numbers beside
    // them the columns may then scroll sideways.
    const int width = qMax(1, g->width() / qMax(1, n));
    for (int c = 0; c < columns; ++c)
        g->setColumnWidth(c, width);

    // Rules are laid down for hidden columns too, since ShowListData and ReadGridIntoListData go
    // through all lists. Limits start at 0, so the repeat list runs from 0 to 99. A DC high limit
    // of 400 gives -400 to 400, while an AC limit gives 0 up to that limit.
    for (int c = 1; c <= ListCount; ++c) {
        CellRule r;
        r.kind = Info(c).cell;
        r.decimals = Info(c).decimals;
        if (c == idx(ListId::Freq)) {
            r.min = src.freqMin;
            r.max = src.freqMax;
        } else if (IsVoltList(c)) {
            r.min = src.dcMode ? -src.dcVoltHigh : 0;
            r.max = src.dcMode ? src.dcVoltHigh : src.acVoltHigh;
        } else if (c == idx(ListId::Repeat)) {
            r.max = 99;
        } else if (c == idx(ListId::AcqTrig)) {
            r.max = 1;
        }
        m_rules[size_t(c)] = r;
    }
    // Installs the delegate once, however often the grid is laid out; the view does not delete a
    // delegate it replaces. The class has no Q_OBJECT, hence dynamic_cast instead of qobject_cast.
    if (!g->itemDelegate() || !dynamic_cast<ListCellDelegate*>(g->itemDelegate()))
        g->setItemDelegate(new ListCellDelegate(this));
    g->setUpdatesEnabled(true);
}

// Writes only as many rows as each list has points. Cells below keep their text, so a shorter list
// needs ClearGrid first or the old tail remains and is read back as part of the list.
void frmTrnstList::ShowListData()
{
    for (int c = 1; c <= ListCount; ++c)
        for (int r = 1; r <= ListData.count(c); ++r)
            setCell(r, c, cellText(c, ListData.at(c, r)));
}

void frmTrnstList::ReadGridIntoListData()
{
    // Without this, text still in an open editor would be missing from the lists.
    CommitOpenCell(grdTransList);
    const QString zero = QStringLiteral("0") + decimalChar() + QStringLiteral("00");
    for (int c = 1; c <= ListCount; ++c) {
        int r = 1;
        // A list ends at its first empty cell: 10, 20, blank, 40 gives two points and the 40 is
        // not taken. In a full column r leaves the loop at MaxPoints + 1, so the count set below
        // is MaxPoints.
        for (; r <= MaxPoints; ++r) {
            const QString text = cell(r, c);
            if (text.isEmpty())
                break;
            // A zero in a shape column stands for the sine shape. Both the point form and the
            // workstation's own separator are recognised, so "0,00" works where the comma is the
            // decimal sign.
            if (IsShapeList(c))
                ListData.at(c, r) = ListPoint::txt(text == QLatin1String("0.00") || text == zero
                                                        ? QStringLiteral("SINUSOID")
                                                        : text);
            else
                ListData.at(c, r) = PointFromText(text);
        }
        ListData.setCount(c, r - 1);
    }
}

void frmTrnstList::ClearGrid()
{
    // An editor left open could write its text back into a cell after it had been cleared.
    CommitOpenCell(grdTransList);
    for (int r = 0; r < grdTransList->rowCount(); ++r)
        for (int c = 0; c < grdTransList->columnCount(); ++c)
            if (QTableWidgetItem* it = grdTransList->item(r, c)) {
                it->setText(QString());
                it->setBackground(Qt::white);
            }
}

// Puts a blank row above the current one, or at the top when there is none, and drops the last row
// to keep the row count fixed; whatever that last row held is lost. Until the new row is filled,
// ReadGridIntoListData ends each list there.
void frmTrnstList::mnuEInsert_Click()
{
    CommitOpenCell(grdTransList);
    const int row = qMax(0, grdTransList->currentRow());
    grdTransList->insertRow(row);
    grdTransList->removeRow(grdTransList->rowCount() - 1);
}

// The counterpart of insertion: rows below move up and a blank one is added at the end, so the row
// count stays the same. Without a current row nothing happens.
void frmTrnstList::mnuEDelete_Click()
{
    CommitOpenCell(grdTransList);
    const int row = grdTransList->currentRow();
    if (row < 0)
        return;
    grdTransList->removeRow(row);
    grdTransList->insertRow(grdTransList->rowCount());
}

void frmTrnstList::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    layoutGrid();
}

void frmTrnstList::layoutGrid()
{
    QWidget* c = centralWidget();
    // A resize can arrive before the controls have been built.
    if (!c || !m_top)
        return;
    const int innerW = c->width(), innerH = c->height();
    const int topH = m_top->sizeHint().height();
    m_top->setGeometry(0, 0, innerW, topH);
    // In twips: 270 less than the inner width above 10875, else 10605 wide.
    const int gridW = innerW > 10875 / TwipsPerPixel ? innerW - 270 / TwipsPerPixel : 10605 / TwipsPerPixel;
    const int commentH = txtComment->sizeHint().height();
    // The grid takes the height left between the top panel and the comment line, but never less
    // than 4095 twips. In a lower window the comment line therefore moves past the bottom edge
    // instead of the grid shrinking further.
    const int gridH = qMax(4095 / TwipsPerPixel, innerH - topH - commentH - 12);
    grdTransList->setGeometry(135 / TwipsPerPixel, topH, gridW, gridH);
    const int y = topH + gridH + 90 / TwipsPerPixel;
    const int labelW = lblComment->sizeHint().width();
    lblComment->setGeometry(135 / TwipsPerPixel, y, labelW, commentH);
    txtComment->setGeometry(135 / TwipsPerPixel + labelW + 6, y, qMax(100, gridW - labelW - 6), commentH);
}

// Prints what the grid shows, not ListData, so edits not yet read into the lists are included. The
// result is the error text filled in by the print call, and the pages are handed over, if asked
// for, whatever that text says.
QString frmTrnstList::PrintListGrid(QPrinter& printer, QList<gridprint::Page>* pages)
{
    CommitOpenCell(grdTransList);
    gridprint::Job job;
    job.jobName = gAppTitle + QStringLiteral(" Transient List Control");
    job.cancelText = QStringLiteral("Printing Transient List Report - Click Cancel to quit");
    job.header = {{gManufacturer, QStringLiteral("Transient List Data"), QStringLiteral("Page #{page}")}, {}};
    // The footer names where the printed lists came from.
    const QString from = m_listsFromSource ? QStringLiteral("none, lists read from the source") : ListFileName;
    job.footer = {{QStringLiteral("List file = ") + from, QString(), QStringLiteral("Page #{page}")},
                  {QStringLiteral("Printed on: ") + QLocale().toString(programClock().now().date(), QLocale::ShortFormat),
                   QString(), QString()}};
    QString error;
    const QList<gridprint::Page> printed = gridprint::Print(printer, job, gridprint::TableFromWidget(*grdTransList), &error);
    if (pages)
        *pages = printed;
    return error;
}

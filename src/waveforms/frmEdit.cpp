/*
 * Edits the shared waveform buffer gWaveData as a one-column grid of volts, working on cell texts
 * until the operator closes the dialog. FormLoad turns the buffer into texts; a typed entry passes
 * the cell delegate, while insert, delete and clear rebuild the whole list of texts and put it
 * back through fill. Two flags steer this: m_filling marks grid changes made by the code itself,
 * and Modified records that the cells were changed. Close checks the cells, copies the points back
 * and reports through gDialogResult; Cancel leaves the buffer as it was.
 */
#include "frmEdit.h"
#include "PointEditor.h"
#include "WaveformWindows.h"
#include <core/SourceState.h>
#include <core/ui/EntryBox.h>
#include <core/ui/Help.h>
#include <platform/Dialogs.h>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <functional>
#include <core/ui/ModalWindow.h>

namespace {
// Whole volts within the cell range, through the cell's rule. Every
// keystroke reaches the box; what the rule refuses is refused as a whole
// when the entry ends, with a word naming the row, and the cell keeps its
// value.
class WholeVoltsDelegate : public QStyledItemDelegate {
public:
    WholeVoltsDelegate(float peakVolts, QObject* parent) : QStyledItemDelegate(parent), m_peakVolts(peakVolts) {}
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* box = qobject_cast<QLineEdit*>(editor);
        if (!box) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        // The message box takes the focus from the cell's box; that second
        // commit must not refuse the same text again.
        if (m_refusing)
            return;
        const QString typed = box->text();
        if (typed == index.data().toString())
            return;  // left as it was: a value with decimals from the buffer stays
        // The result holds either the accepted text or the reason for the refusal, so the model is
        // written in the first case and left alone in the second.
        const auto taken = pointedit::TakeTypedCell(typed, index.row(), m_peakVolts, DisplayDecimalChar());
        if (const auto* e = std::get_if<AcceptedEntry>(&taken)) {
            model->setData(index, e->text);
            return;
        }
        m_refusing = true;
        RefuseCellEntry(editor, index, std::get<QString>(taken));
        m_refusing = false;
    }

private:
    float m_peakVolts;
    // Mutable because setModelData is const; it is set just while RefuseCellEntry runs.
    mutable bool m_refusing = false;
};
}  // namespace

frmEdit::frmEdit(QWidget* parent, StatusFn status) : QDialog(parent), m_status(std::move(status))
{
    setObjectName("frmEdit");
    setWindowTitle("Waveform Editor");
    auto* outer = new QHBoxLayout(this);
    auto* fraEdit = new QGroupBox("Data grid:", this);
    auto* g = new QVBoxLayout(fraEdit);
    grdEdit = new QTableWidget(pointedit::Rows, 1, fraEdit);
    grdEdit->setObjectName("grdEdit");
    grdEdit->setHorizontalHeaderLabels({"Value"});
    grdEdit->horizontalHeader()->setStretchLastSection(true);
    grdEdit->setSelectionMode(QAbstractItemView::SingleSelection);
    grdEdit->setMinimumSize(200, 320);
    g->addWidget(grdEdit);
    outer->addWidget(fraEdit, 1);
    auto* buttons = new QVBoxLayout;
    cmdInsert = new QPushButton("&Insert", this);
    cmdDelete = new QPushButton("&Delete", this);
    cmdClear = new QPushButton("Cl&ear", this);
    cmdHelp = new QPushButton("&Help", this);
    cmdCancel = new QPushButton("&Cancel", this);
    cmdOk = new QPushButton("Cl&ose", this);
    for (QPushButton* b : {cmdInsert, cmdDelete, cmdClear, cmdHelp})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdOk);
    outer->addLayout(buttons);
    // Push buttons in a QDialog are auto-default unless told otherwise; with that off, the Return
    // key that ends a cell entry does not close the dialog through these two.
    cmdOk->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);

    connect(cmdInsert, &QPushButton::clicked, this, &frmEdit::cmdInsert_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmEdit::cmdDelete_Click);
    connect(cmdClear, &QPushButton::clicked, this, &frmEdit::cmdClear_Click);
    connect(cmdHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(220); });
    connect(cmdCancel, &QPushButton::clicked, this, &frmEdit::cmdCancel_Click);
    connect(cmdOk, &QPushButton::clicked, this, &frmEdit::cmdOk_Click);
    // The signal also comes from setText calls made by the code, so m_filling has to tell a bulk
    // fill from an operator's change.
    connect(grdEdit, &QTableWidget::itemChanged, this, [this] {
        if (!m_filling)
            Modified = true;
    });
    FormLoad();
}

// The result is cleared before the dialog appears, so leaving it by a way that skips both button
// handlers, such as the Escape key, still reads as nothing written.
void frmEdit::showModal(QWidget* parent, StatusFn status, std::function<void()> closed)
{
    gDialogResult = false;
    ShowModalWindow(new frmEdit(parent, std::move(status)), std::move(closed));
}

// PeakVolts has to be known first: the delegate's range and the conversion of the buffer into cell
// texts both depend on it.
void frmEdit::FormLoad()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PeakVolts = wavewin::PeakVolts(wavewin::HighRangeForArb());
    // The grid does not take ownership of a delegate, so the parent given here is what deletes it.
    grdEdit->setItemDelegateForColumn(
        0, new WholeVoltsDelegate(PeakVolts, grdEdit));
    fill(pointedit::CellTexts(gWaveData.data(), PeakVolts, wavewin::DecimalChar()));
    Modified = false;
    QApplication::restoreOverrideCursor();
    if (m_status)
        m_status("Waveform Editor Active");
    grdEdit->setCurrentCell(0, 0);
}

// The first call creates the items and later calls reuse them. A list shorter than the grid leaves
// the remaining cells empty, since value() gives an empty string past the end. Modified is not
// touched here, so a caller that changes the data sets it itself.
void frmEdit::fill(const QStringList& texts)
{
    m_filling = true;
    for (int r = 0; r < pointedit::Rows; ++r) {
        QTableWidgetItem* it = grdEdit->item(r, 0);
        if (!it) {
            it = new QTableWidgetItem;
            it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdEdit->setItem(r, 0, it);
        }
        it->setText(texts.value(r));
    }
    m_filling = false;
}

// A cell without an item becomes an empty string, which keeps the list at full length and each
// list index equal to its row.
QStringList frmEdit::cellTexts() const
{
    QStringList out;
    for (int r = 0; r < pointedit::Rows; ++r)
        out << (grdEdit->item(r, 0) ? grdEdit->item(r, 0)->text() : QString());
    return out;
}

// The text bypasses the delegate's rule but still raises itemChanged, so a differing text sets
// Modified. The row must lie within the grid, as the item is used unchecked.
void frmEdit::setCellText(int row, const QString& text) { grdEdit->item(row, 0)->setText(text); }

void frmEdit::cmdInsert_Click()
{
    QStringList t = cellTexts();
    // currentRow() is -1 when no cell is current; the operation then applies to the first row.
    const int row = std::max(0, grdEdit->currentRow());
    pointedit::InsertRow(t, row);
    fill(t);
    Modified = true;
}

void frmEdit::cmdDelete_Click()
{
    QStringList t = cellTexts();
    const int row = std::max(0, grdEdit->currentRow());
    pointedit::DeleteRow(t, row);
    fill(t);
    grdEdit->setCurrentCell(row, 0);
    Modified = true;
}

void frmEdit::cmdClear_Click()
{
    cmdClear->setEnabled(false);
    // The work is done in the answer's callback, and the button stays disabled until then so that
    // the question cannot be asked twice. The zeros go into the grid; gWaveData keeps its points
    // until Close.
    dialogs().askYesNo("This operation will set all waveform\r\ndata points to zero!\r\nAre you sure you want to "
                       "continue ?",
                       gAppTitle, MsgIcon::Question, true, [this](bool yes) {
                           if (yes) {
                               if (m_status)
                                   m_status("Clearing all data points...");
                               fill(QStringList(pointedit::Rows, QStringLiteral("0")));
                               if (m_status)
                                   m_status("Waveform Editor Active");
                               Modified = true;
                           }
                           cmdClear->setEnabled(true);
                       });
}

void frmEdit::cmdOk_Click()
{
    // A point still being typed is taken first (Close by its access key).
    if (!TakeOpenCell(grdEdit))
        return;
    // Without a change the buffer is not rewritten from its text form, and the caller learns that
    // there is nothing new to plot.
    if (!Modified) {
        gDialogResult = false;
        accept();
        return;
    }
    const pointedit::ReadBack r = pointedit::PointsFromCells(cellTexts(), PeakVolts);
    if (r.badRow > 0) {
        // Nothing is written until every cell reads as a number.
        dialogs().message("Found Data Entry Error at Position " + QString::number(r.badRow) + ". Please Correct.",
                          gAppTitle, MsgIcon::Information);
        // badRow counts from 1, with 0 meaning no error, while grid rows count from 0: an error at
        // position 5 selects row 4.
        grdEdit->setCurrentCell(r.badRow - 1, 0);
        return;
    }
    // This is the one place where the dialog writes the shared buffer, reached after the whole
    // grid has been converted.
    std::copy(r.points.begin(), r.points.end(), gWaveData.begin());
    gDialogResult = true;
    accept();
}

void frmEdit::cmdCancel_Click()
{
    gDialogResult = false;
    reject();
}

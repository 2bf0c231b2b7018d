// The step grid of the transient window: layout, row types and colours,
// cell checks on leaving, row editing, the program files and the printed
// listing.
#include "frmTrans.h"
#include "StepExpansion.h"
#include "StepValidation.h"
#include <core/LineEnds.h>
#include <core/NumberEntry.h>
#include <core/ui/EntryBox.h>
#include <core/ui/SourceDoor.h>
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <platform/NumberText.h>
#include <platform/Dialogs.h>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <platform/GridPrint.h>
#include <QPrinter>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <cmath>

using namespace steps;
using namespace transient;

namespace {
bool dcMode() { return gOutputMode == OutputMode::Dc; }

// The Type and Waveform cells are drop-down lists.
class DropDownDelegate : public QStyledItemDelegate {
public:
    DropDownDelegate(QObject* parent, std::function<QStringList()> items)
        : QStyledItemDelegate(parent), m_items(std::move(items))
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        box->addItems(m_items());
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        box->setCurrentIndex(box->findText(index.data().toString(), Qt::MatchFixedString));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }

private:
    std::function<QStringList()> m_items;
};

// The number cells take an entry only in their column's format and range;
// a refused entry leaves the cell as it was, and a message says why. An
// emptied cell is left to the checks on leaving it.
class NumberCellDelegate : public QStyledItemDelegate {
public:
    NumberCellDelegate(QObject* parent, std::function<ValidationContext()> context)
        : QStyledItemDelegate(parent), m_context(std::move(context))
    {
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        const ValidationContext ctx = m_context();
        const std::optional<StepCellRule> rule = StepCellRuleOf(index.column() + 1, ctx);
        if (!rule || edit->text().trimmed().isEmpty()) {
            model->setData(index, rule ? QString() : edit->text());
            return;
        }
        const std::optional<QString> shown = StepCellEntry(edit->text(), *rule, ctx.decimalChar);
        if (!shown) {
            const QString header = model->headerData(index.column(), Qt::Horizontal).toString();
            RefuseCellEntry(editor, index,
                            CellRefusal(index.row() + 1, header, StepCellRefusal(edit->text(), *rule, ctx.decimalChar)));
            return;
        }
        model->setData(index, *shown);
    }

private:
    std::function<ValidationContext()> m_context;
};

class GridUpdate {
public:
    explicit GridUpdate(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~GridUpdate() { m_flag = m_was; }

private:
    bool& m_flag;
    bool m_was;
};
}  // namespace

QStringList frmTrans::waveformList() const
{
    QStringList names;
    for (int i = 0; i <= gWaveformLast && i < int(gWaveformNames.size()); ++i)
        if (!gWaveformNames[size_t(i)].isEmpty())
            names << gWaveformNames[size_t(i)];
    return names;
}

void frmTrans::InitTransientGrid(bool absolute)
{
    GridUpdate guard(m_inGridUpdate);
    grdRegs->hide();
    const bool dc = dcMode();
    m_grid->setUp(dc, chkCycles->isChecked() && gOutputMode == OutputMode::Ac, !absolute);
    grdRegs->setItemDelegateForColumn(col::Type - 1,
                                      new DropDownDelegate(grdRegs, [dc] { return StepTypeTexts(dc); }));
    grdRegs->setItemDelegateForColumn(col::Wave - 1, new DropDownDelegate(grdRegs, [this] { return waveformList(); }));
    for (int c : {col::Time, col::Volt, col::Freq, col::Repeat, col::Phase})
        grdRegs->setItemDelegateForColumn(c - 1, new NumberCellDelegate(grdRegs, [this] { return validationContext(); }));
    applyColumnLayout();
    lblTrigger->setVisible(true);
    txtTrigger->setVisible(true);
    spnTrigger[0]->setVisible(true);
    spnTrigger[1]->setVisible(true);
    for (int r = 1; r <= StepRows; ++r) {
        m_grid->setText(r, col::Type, QStringLiteral("Empty"));
        m_grid->setRowType(r, 0);
        SetRowCells(r);
    }
    grdRegs->show();
}

void frmTrans::applyColumnLayout()
{
    const bool dc = dcMode();
    const bool advanced = gOptions[Option::Advanced];
    // Widths in characters of the grid's font: Type, Time, Voltage, Freq.,
    // Repeat, Waveform and the start-phase column; 0 hides the column.
    std::array<double, 7> w{};
    if (dc)
        w = {14, 12, 12, 0, 10.9, 0, 9};
    else if (advanced)
        w = {10, 8, 8, 8, 6, 11, 6.5};
    else
        w = {12, 10, 10, 10, 8, 0, 7.5};
    const int ch = grdRegs->fontMetrics().averageCharWidth();
    for (int c = 0; c < 7; ++c) {
        grdRegs->setColumnHidden(c, w[size_t(c)] == 0);
        if (w[size_t(c)] > 0)
            grdRegs->setColumnWidth(c, int(w[size_t(c)] * ch * 1.25) + 8);
    }
    grdRegs->verticalHeader()->setMinimumWidth(3 * ch + 12);
    grdRegs->horizontalHeader()->setStretchLastSection(false);
}

void frmTrans::SetRowCells(int row)
{
    GridUpdate guard(m_inGridUpdate);
    m_grid->applyRowTypeLayout(row);
    for (int c = col::Time; c <= col::Last; ++c) {
        if (QTableWidgetItem* it = grdRegs->item(row - 1, c - 1)) {
            const bool used = StepUsesColumn(m_grid->rowType(row), c);
            it->setFlags(used ? it->flags() | Qt::ItemIsEditable : it->flags() & ~Qt::ItemIsEditable);
            it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
}

void frmTrans::ClearTransientGrid()
{
    GridUpdate guard(m_inGridUpdate);
    for (int r = 1; r <= StepRows; ++r)
        for (int c = col::Type; c <= col::Last; ++c)
            m_grid->setText(r, c, QString());
    for (int r = 1; r <= StepRows; ++r) {
        m_grid->setRowType(r, 0);
        SetRowCells(r);
        m_grid->setText(r, col::Type, QStringLiteral("Empty"));
    }
}

int frmTrans::LastUsedRow(int startRow) const { return FindSegmentEnd(*m_grid, startRow); }

ValidationContext frmTrans::validationContext() const
{
    ValidationContext ctx = ValidationContext::fromSourceState();
    ctx.absolute = optData[0]->isChecked();
    ctx.vNomText = txtVNom->text();
    ctx.fNomText = txtFNom->text();
    ctx.cycles = chkCycles->isChecked() && gOutputMode == OutputMode::Ac;
    return ctx;
}

void frmTrans::LeaveCell(int row, int column)
{
    if (row < 1 || row > StepRows || column < col::Type || column > col::Last)
        return;
    QString message;
    {
        GridUpdate guard(m_inGridUpdate);
        const int curRow = grdRegs->currentRow(), curCol = grdRegs->currentColumn();
        message = ValidateTransientList(*m_grid, validationContext(), row, column);
        if (column == col::Type)
            SetRowCells(row);
        if (message.isEmpty())
            grdRegs->setCurrentCell(curRow, curCol);
    }
    if (!message.isEmpty())
        dialogs().message(message, gAppTitle, MsgIcon::Information);
}

void frmTrans::RightClick(int row, int column)
{
    if (column < col::Type)
        return;
    GridUpdate guard(m_inGridUpdate);
    m_grid->setText(row, column, QString());
    m_grid->setBackground(row, column, Qt::white);
}

void frmTrans::mnuEInsert_Click()
{
    const int r = grdRegs->currentRow() + 1;
    if (r < 1)
        return;
    GridUpdate guard(m_inGridUpdate);
    grdRegs->insertRow(r - 1);
    grdRegs->removeRow(StepRows);   // the last row's content is lost
    for (int k = StepRows; k >= r + 1; --k)
        m_grid->setRowType(k, m_grid->rowType(k - 1));
    m_grid->setText(r, col::Type, QStringLiteral("Empty"));
    m_grid->setRowType(r, 0);
    SetRowCells(r);
    QStringList labels;
    for (int i = 1; i <= StepRows; ++i)
        labels << QString::number(i);
    grdRegs->setVerticalHeaderLabels(labels);
}

void frmTrans::mnuEDelete_Click()
{
    const int r = grdRegs->currentRow() + 1;
    if (r < 1)
        return;
    GridUpdate guard(m_inGridUpdate);
    grdRegs->removeRow(r - 1);
    grdRegs->insertRow(StepRows - 1);
    for (int k = r; k <= StepRows - 1; ++k)
        m_grid->setRowType(k, m_grid->rowType(k + 1));
    m_grid->setText(StepRows, col::Type, QStringLiteral("Empty"));
    m_grid->setRowType(StepRows, 0);
    SetRowCells(StepRows);
    QStringList labels;
    for (int i = 1; i <= StepRows; ++i)
        labels << QString::number(i);
    grdRegs->setVerticalHeaderLabels(labels);
    grdRegs->setCurrentCell(r - 1, grdRegs->currentColumn() < 0 ? 0 : grdRegs->currentColumn());
}

// ------------------------------------------------------------- program files

namespace {
// Why a step's waveform name cannot be saved, or nothing: a name the run
// could not send, or one not in the Waveform list that the file would give
// back as a position in it (a whole number).
QString unsavableWaveform(int step, const QString& wave, const QStringList& waves)
{
    if (wave.isEmpty() || waves.contains(wave))
        return {};
    if (!steps::WaveformCellSendable(wave))
        return steps::UnsendableWaveformMessage(step, wave);
    bool number = false;
    wave.trimmed().toInt(&number);
    if (number)
        return QStringLiteral("Step %1 names the waveform \"%2\", which a saved list would give back as a "
                              "position in the Waveform list.")
            .arg(step)
            .arg(wave);
    return {};
}

// True when the source's catalogue holds the waveform a cell names: a
// catalogue name in any case, or a short form of a built-in shape the
// source takes ("SIN", "SQU", "CSIN").
bool catalogueHolds(const QString& cell, const QStringList& waves)
{
    const QString shape = steps::ShapeEntry(cell.trimmed());
    if (waves.contains(shape, Qt::CaseInsensitive))
        return true;
    for (const char* s : {"SIN", "SQU", "CSIN"})
        if (shape.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
}  // namespace

TransientProgram frmTrans::program() const
{
    TransientProgram p;
    p.comment = txtComment->text();
    p.absolute = optData[0]->isChecked();
    p.vNom = txtVNom->text();
    p.fNom = txtFNom->text();
    p.cycles = chkCycles->isChecked() ? 1 : 0;
    p.steady = chkSteady->isChecked();
    for (int i = 0; i < 3; ++i)
        p.phase[size_t(i)] = chkPhase[size_t(i)]->isChecked() ? 1 : 0;
    p.mode = optMode[0]->isChecked() ? RunMode::Continuous : RunMode::Run;
    // The run count as the box's rule takes it; an entry it refuses (left
    // unfinished as the window closes) keeps the default.
    const auto count = TakeEntry(txtMode->text(), RunCountRule(), DisplayDecimalChar());
    p.runCount = std::holds_alternative<AcceptedEntry>(count) ? int(std::get<AcceptedEntry>(count).value) : 1;
    p.trig = optTrigSource[2]->isChecked()   ? TrigSource::Bus
             : optTrigSource[1]->isChecked() ? TrigSource::External
                                             : TrigSource::Immediate;
    p.autoPacing = optAuto->isChecked();
    p.once = optOnce->isChecked();
    p.banner = chkBanner->isChecked() ? 1 : 0;
    const QStringList waves = waveformList();
    for (int r = 1; r <= StepRows; ++r) {
        ProgramRow row{m_grid->text(r, col::Type), m_grid->text(r, col::Time),   m_grid->text(r, col::Volt),
                       m_grid->text(r, col::Freq), m_grid->text(r, col::Repeat), -1,
                       m_grid->text(r, col::Phase), {}};
        // A built-in shape is kept as its position in the Waveform list,
        // as files always have: the three head every catalogue. A stored
        // waveform is kept by its name, which stays its own when the
        // catalogue changes (its position would then name another, or
        // none); so is a name not in the list, as typed. One the file could
        // not give back is refused by Save and Save As (unsavableWaveforms)
        // and left out of the autosave, which could not be opened again
        // with it.
        const QString wave = m_grid->text(r, col::Wave);
        const int at = wave.isEmpty() ? -1 : int(waves.indexOf(wave));
        if (at >= 0 && (at <= ClippedSineSlot || !unsavableWaveform(r, wave, {}).isEmpty()))
            row.waveform = at;
        else if (!wave.isEmpty() && unsavableWaveform(r, wave, {}).isEmpty())
            row.waveName = wave;
        p.rows.append(row);
        if (IsEndRow(row.type))
            break;
    }
    return p;
}

QStringList frmTrans::setProgram(const TransientProgram& p)
{
    if (!p.comment.isEmpty())
        txtComment->setText(p.comment);
    optData_Click(p.absolute ? 0 : 1);
    txtVNom->setText(p.vNom);
    txtFNom->setText(p.fNom);
    chkCycles->setChecked(p.cycles != 0 && !dcMode());
    chkCycles_Click();
    chkSteady->setChecked(p.steady);
    chkSteady->setEnabled(!p.absolute);
    optMode_Click(p.mode == RunMode::Continuous ? 0 : 1);
    LoadEntryBox(txtMode, QString::number(p.runCount));  // the reader held it to the box's rule
    optTrigSource_Click(int(p.trig));
    if (p.autoPacing)
        optAuto->setChecked(true);
    if (p.once)
        optOnce->setChecked(true);
    chkBanner->setChecked(p.banner != 0);
    for (int i = 0; i < 3; ++i)
        chkPhase[size_t(i)]->setChecked(p.phase[size_t(i)] != 0);
    const QStringList waves = waveformList();
    GridUpdate guard(m_inGridUpdate);
    QStringList absent;
    int r = 1;
    for (const ProgramRow& row : p.rows) {
        if (r > StepRows)
            break;
        // A waveform the catalogue no longer holds is named for the
        // operator: a name kept as it is, a position beyond the list (an
        // older file's) as that position, its cell left empty.
        if (row.waveform >= 0 && row.waveform >= waves.size())
            absent << QStringLiteral("Step %1: waveform %2 of the Waveform list the file was saved with")
                          .arg(r)
                          .arg(row.waveform);
        else if (row.waveform < 0 && !row.waveName.isEmpty() && !catalogueHolds(row.waveName, waves))
            absent << QStringLiteral("Step %1: \"%2\"").arg(r).arg(row.waveName);
        m_grid->setRowType(r, StepTypeIndex(row.type));
        m_grid->setText(r, col::Type, row.type);
        m_grid->setText(r, col::Time, row.time);
        m_grid->setText(r, col::Volt, row.volt);
        m_grid->setText(r, col::Freq, row.freq);
        m_grid->setText(r, col::Repeat, row.repeat);
        m_grid->setText(r, col::Wave, row.waveform >= 0 ? waves.value(row.waveform) : row.waveName);
        m_grid->setText(r, col::Phase, row.extra);
        SetRowCells(r);
        if (IsEndRow(row.type))
            break;
        ++r;
    }
    return absent;
}

bool frmTrans::SaveTransientList(const QString& path)
{
    QString error;
    if (!transient::SaveTransientList(path, program(), &error)) {
        dialogs().message(SaveErrorMessage(error, path), gAppTitle, MsgIcon::Information);
        return false;
    }
    return true;
}

bool frmTrans::LoadTransientList(const QString& path)
{
    const TransientProgram before = program();
    const LoadResult r = transient::LoadTransientList(path, gThreePhase == PhaseMode::Three, before);
    if (r.ok) {
        const QStringList absent = setProgram(r.program);
        if (!absent.isEmpty())
            dialogs().message(QStringLiteral("The source's waveform catalogue does not hold the waveform of:") + CrLf +
                                  absent.join(CrLf) + CrLf +
                                  QStringLiteral("A run sends a name as it stands, for the source to refuse; a step "
                                                 "without a waveform runs a sine. Choose the waveform again, or "
                                                 "download it to the source."),
                              gAppTitle, MsgIcon::Information);
        return true;
    }
    dialogs().message(LoadErrorMessage(r.error, path), gAppTitle, MsgIcon::Information);
    // The list is reset to an empty screen; the options read before the
    // error are dropped too, so nothing of the unread file stays.
    TransientProgram options = before;
    options.rows.clear();
    options.comment.clear();
    setProgram(options);
    ClearTransientGrid();
    txtComment->clear();
    optMode_Click(1);
    return false;
}

namespace {
const QString kTlsFilter = QStringLiteral("Transient List (*.tls)|*.TLS|All Files (*.*)|*.*");
}

void frmTrans::mnuFNew_Click()
{
    // While this window's program runs, the window shows the program that
    // runs: the file actions are refused whole, and so is an answer that
    // comes once the run has begun.
    if (ui::OwnRunRefuses(this, m_runner->active()))
        return;
    mnuFNew->setEnabled(false);
    dialogs().askYesNo(QStringLiteral("This operation will erase all transient\r\n"
                                      "information shown in this window!\r\n"
                                      "Are you sure you want to continue ?"),
                       gAppTitle, MsgIcon::Question, true, [this](bool yes) {
                           if (yes && !ui::OwnRunRefuses(this, m_runner->active())) {
                               ClearTransientGrid();
                               txtComment->clear();
                               CurrentFileName.clear();
                           }
                           mnuFNew->setEnabled(true);
                       });
}

void frmTrans::mnuFOpen_Click()
{
    if (ui::OwnRunRefuses(this, m_runner->active()))
        return;
    dialogs().openFileName({QStringLiteral("Open Transient List File..."), QStringLiteral("*.tls"), {}, kTlsFilter, 1},
                           [this](const std::optional<QString>& name) {
                               if (name)
                                   openChosen(WithTlsExtension(*name));
                           });
}

void frmTrans::openChosen(const QString& path)
{
    if (ui::OwnRunRefuses(this, m_runner->active()))
        return;
    ClearTransientGrid();
    txtComment->clear();
    if (LoadTransientList(path)) {
        CurrentFileName = path;
        lblGrid->setText(QStringLiteral("T&ransient List: ") + path);
        return;
    }
    // The list was reset to an empty screen: it belongs to no file now, so
    // Save asks for a name instead of overwriting the file opened before
    // (or the one that could not be read) with the empty list.
    CurrentFileName.clear();
    lblGrid->setText(QString::fromLatin1(NewListCaption));
}

QWidget* frmTrans::openCellEditor() const
{
    // The grid holds no widgets of its own in its cells: one there is the
    // editor of the cell being edited.
    const QModelIndex at = grdRegs ? grdRegs->currentIndex() : QModelIndex();
    return at.isValid() ? grdRegs->indexWidget(at) : nullptr;
}

bool frmTrans::unsavableWaveforms()
{
    const QStringList waves = waveformList();
    for (int r = 1; r <= StepRows && !IsEndRow(m_grid->text(r, col::Type)); ++r) {
        if (const QString why = unsavableWaveform(r, m_grid->text(r, col::Wave), waves); !why.isEmpty()) {
            dialogs().message(why + QStringLiteral(" The list is not saved."), gAppTitle, MsgIcon::Information);
            return true;
        }
    }
    return false;
}

void frmTrans::mnuFAs_Click()
{
    if (ui::OwnRunRefuses(this, m_runner->active()))
        return;
    // The run count and a cell still being edited are saved as they show,
    // or nothing is saved; so is a waveform name the file could not give
    // back.
    if (!TakeEntryBox(txtMode) || !TakeOpenCell(grdRegs) || unsavableWaveforms())
        return;
    dialogs().saveFileName(
        {QStringLiteral("Save Transient List As ..."), QStringLiteral("*.tls"), {}, kTlsFilter, 1},
        [this](const std::optional<QString>& name) {
            if (!name)
                return;
            const QString path = WithTlsExtension(*name);
            ConfirmOverwrite(path, QStringLiteral("File specified already exists. Do you want to \r\noverwrite this file?"),
                             gAppTitle, [this, path](bool yes) {
                                 if (yes && !ui::OwnRunRefuses(this, m_runner->active()) &&
                                     SaveTransientList(path))
                                     CurrentFileName = path;
                             });
        });
}

void frmTrans::mnuFSave_Click()
{
    if (ui::OwnRunRefuses(this, m_runner->active()))
        return;
    if (!TakeEntryBox(txtMode) || !TakeOpenCell(grdRegs) || unsavableWaveforms())
        return;
    if (CurrentFileName.isEmpty())
        mnuFAs_Click();
    else
        SaveTransientList(CurrentFileName);
}

int frmTrans::printLastRow() const
{
    for (int r = 1; r <= StepRows; ++r)
        if (StepTypeIndex(m_grid->text(r, col::Type)) == 0)
            return r;
    return StepRows;
}

QString frmTrans::printSubtitle() const
{
    return ReportTitle(dcMode(), optData[0]->isChecked(), ParseSingle(txtVNom->text()), ParseSingle(txtFNom->text()),
                       DisplayDecimalChar());
}

QString frmTrans::PrintReport(QPrinter& printer)
{
    ReportTexts texts{txtComment->text(), lblGrid->text(), printSubtitle()};
    return PrintTransientListReport(printer, *m_grid, printLastRow(), texts);
}

void frmTrans::mnuFPrint_Click()
{
    // The report prints the steps and, for relative entries, the nominal
    // values: an entry refused as the press took the focus prints nothing.
    if (!TakeOpenCell(grdRegs) || (optData[1]->isChecked() && !TakeEntryBoxes({txtVNom, txtFNom})))
        return;
    auto printer = std::make_shared<QPrinter>();
    PreparePrinter(printer, printToPdf, this, [this, printer](bool chosen) {
        if (chosen)
            PrintReport(*printer);
    });
}

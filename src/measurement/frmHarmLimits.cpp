/*
 * Lets the operator edit, load, save and print a table of 50 harmonic limits, each a type and a
 * value. The grid is a view of the shared gHarmLimitSet: an accepted cell edit goes into that set
 * at once, while the comment and the voltage or current choice are collected only when saving.
 * Loading runs the other way, from file to set to grid. m_filling marks writes made by the code
 * itself, so that they are not taken for edits, and m_changed records edits not yet saved, which
 * activation and closing both consult.
 */
#include "frmLimitEdit.h"
#include <core/ui/SourceDoor.h>
#include "HarmonicFiles.h"
#include <core/ui/EntryBox.h>
#include <reports/ReportHelpers.h>
#include <core/NumberEntry.h>
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <core/ui/Help.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/FileKind.h>
#include <platform/NumberText.h>
#include <QAbstractItemDelegate>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrinter>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace meas;

namespace {
const QString HlmFilter = QStringLiteral("Harmonic Limits (*.hlm)|*.HLM|All Files (*.*)|*.*");
// Grid rows count from 0 but the limit set is used from index 1 to Rows, so its arrays need at
// least Rows + 1 elements. Grid row 0 is entry 1 and grid row 49 is entry 50.
constexpr int Rows = 50;
// A limit value: any number, three decimals as the grid shows it.
const QString ValueMask = QStringLiteral("##0.000");
}  // namespace

frmLimitEdit::frmLimitEdit(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmLimitEdit"));
    setAttribute(Qt::WA_QuitOnClose, false);
    // An accepted close deletes the window, so it must be created with new and no pointer to it
    // may be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowTitle(QStringLiteral("Harmonic Limit Editor"));
    // The order matters: build makes the grid, InitLimitGrid puts a type box and a value item in
    // each row, and FillLimitGrid uses both without testing for null.
    build();
    InitLimitGrid();
    FillLimitGrid();
}

frmLimitEdit::~frmLimitEdit()
{
    // A cell editor still open is committed as the widgets go, after this
    // window's own members are gone: nothing of it reaches them.
    if (grdLimits)
        grdLimits->disconnect(this);
}

void frmLimitEdit::build()
{
    auto* outer = new QVBoxLayout(this);
    menuBar = new QMenuBar(this);
    outer->setMenuBar(menuBar);
    QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
    mnuOpen = file->addAction(QStringLiteral("&Open..."), this, &frmLimitEdit::mnuOpen_Click);
    mnuSave = file->addAction(QStringLiteral("&Save"), this, &frmLimitEdit::mnuSave_Click);
    mnuSaveAs = file->addAction(QStringLiteral("&Save As..."), this, &frmLimitEdit::mnuSaveAs_Click);
    // The file actions touch only this window's own files and grid: they act
    // beside another window's run.
    ui::ActsBesideARun({mnuOpen, mnuSave, mnuSaveAs});
    file->addSeparator();
    mnuPrint = file->addAction(QStringLiteral("&Print"), this, &frmLimitEdit::mnuPrint_Click);
    file->addSeparator();
    mnuExit = file->addAction(QStringLiteral("E&xit"), this, [this] { close(); });
    QMenu* edit = menuBar->addMenu(QStringLiteral("&Edit"));
    mnuClearAll = edit->addAction(QStringLiteral("&Clear all"), this, &frmLimitEdit::mnuClearAll_Click);
    mnuHelp = menuBar->addAction(QStringLiteral("&Help"), this, &frmLimitEdit::mnuHelp_Click);

    auto* top = new QHBoxLayout;
    lblCmntLable = new QLabel(QStringLiteral("Comment:"), this);
    txtComment = new QLineEdit(QStringLiteral("Text1"), this);
    top->addWidget(lblCmntLable);
    top->addWidget(txtComment, 1);
    outer->addLayout(top);
    fraParameter = new QGroupBox(QStringLiteral("Type:"), this);
    auto* pl = new QHBoxLayout(fraParameter);
    const char* names[2] = {"Volt", "Current"};
    for (int i = 0; i < 2; ++i) {
        optParam[size_t(i)] = new QRadioButton(QString::fromLatin1(names[i]), fraParameter);
        pl->addWidget(optParam[size_t(i)]);
        // Qt emits clicked for a press by the operator but not for setChecked, so choosing a
        // button from code, here or in LoadLimitFile, does not count as an edit.
        connect(optParam[size_t(i)], &QRadioButton::clicked, this, [this, i] { optParam_Click(i); });
    }
    optParam[0]->setChecked(true);
    outer->addWidget(fraParameter);

    grdLimits = new QTableWidget(Rows, 2, this);
    grdLimits->setHorizontalHeaderLabels({QStringLiteral("Limit type"), QStringLiteral("Value")});
    grdLimits->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grdLimits->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Interactive);
    // cellChanged also fires when code sets an item or its text, hence the test of m_filling. The
    // handler counts from 1, so the value cell of the first row arrives as column 2, row 1.
    connect(grdLimits, &QTableWidget::cellChanged, this, [this](int row, int col) {
        if (!m_filling)
            grdLimits_Change(col + 1, row + 1);
    });
    outer->addWidget(grdLimits, 1);
    resize(EditorWidth, 560);
}

// Gives null for a row that has no box yet, which InitLimitGrid uses to tell whether one must be
// made. The other callers rely on InitLimitGrid having run.
QComboBox* frmLimitEdit::typeBox(int row) const { return qobject_cast<QComboBox*>(grdLimits->cellWidget(row, 0)); }

void frmLimitEdit::warn(const QString& text) { dialogs().message(text, gAppTitle, MsgIcon::Exclamation); }

// May be run again on a grid already in use: type boxes are kept, but each value item is replaced
// by an empty one, so FillLimitGrid has to follow before the values show again.
void frmLimitEdit::InitLimitGrid()
{
    m_filling = true;
    QStringList rows;
    for (int n = 1; n <= Rows; ++n)
        rows << QString::number(n);
    grdLimits->setVerticalHeaderLabels(rows);
    // The value column takes a third of the visible width but at least 60 pixels: a 300 pixel
    // viewport gives 100, a 150 pixel one gives 60.
    grdLimits->setColumnWidth(1, std::max(60, grdLimits->viewport()->width() / 3));
    for (int r = 0; r < Rows; ++r) {
        // Making the box only once also makes its connection only once. The captured r stays right
        // because rows are never moved or sorted here.
        if (!typeBox(r)) {
            auto* box = new QComboBox(grdLimits);
            box->addItems(limitTypeNames());
            connect(box, &QComboBox::currentIndexChanged, this, [this, r] {
                if (!m_filling)
                    grdLimits_Change(1, r + 1);
            });
            grdLimits->setCellWidget(r, 0, box);
        }
        auto* it = new QTableWidgetItem;
        it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The table takes ownership of the new item and deletes the one it replaces, so no pointer
        // to an old item may be kept across this call.
        grdLimits->setItem(r, 1, it);
    }
    m_filling = false;
}

void frmLimitEdit::FillLimitGrid()
{
    // Without the flag each text set below would come back through grdLimits_Change, which would
    // overwrite the set's values with their three-decimal form and mark the file as changed.
    m_filling = true;
    const QChar dec = numtext::workstationDecimalChar();
    for (int n = 1; n <= Rows; ++n) {
        // The stored number of a type serves as its list index, and grdLimits_Change converts the
        // index back the same way. The order of limitTypeNames must therefore follow the stored
        // numbers.
        typeBox(n - 1)->setCurrentIndex(toStored(gHarmLimitSet.types[size_t(n)]));
        grdLimits->item(n - 1, 1)->setText(numtext::formatMask(gHarmLimitSet.values[size_t(n)], ValueMask, dec));
    }
    m_filling = false;
}

// Runs each time the window becomes active. A file that failed to load is remembered by name, so
// returning to the window does not repeat the same warnings; a different file name is tried again,
// and a successful load clears the memory.
void frmLimitEdit::Form_Activate()
{
    // Edits not yet saved stay; otherwise the file last read is shown again.
    if (m_changed || gHarmLimitFile.isEmpty() || gHarmLimitFile == m_failedActivationFile)
        return;
    InitLimitGrid();
    if (!LoadLimitFile(gHarmLimitFile))
        m_failedActivationFile = gHarmLimitFile;
}

bool frmLimitEdit::LoadLimitFile(const QString& path)
{
    // The file is read into a local set, so one that is refused leaves the shared set, the file
    // name and the unsaved edits as they were.
    HarmonicLimitSet set;
    QString error;
    if (!readHarmonicLimitFile(path, set, &error)) {
        warn(filekind::namingFile(error, path));
        warn(QStringLiteral("Select limit file is invalid."));
        return false;
    }
    // The shared set has to be replaced before FillLimitGrid, which takes the rows from it and not
    // from the local copy.
    gHarmLimitSet = set;
    gHarmLimitFile = path;
    m_failedActivationFile.clear();
    txtComment->setText(set.comment);
    FillLimitGrid();
    optParam[set.parameter == HarmParam::Voltage ? 0 : 1]->setChecked(true);
    m_changed = false;
    return true;
}

bool frmLimitEdit::SaveLimitFile(const QString& path)
{
    // Types and values are already in the set through grdLimits_Change; only these two entries
    // still have to be fetched from the window.
    gHarmLimitSet.comment = txtComment->text();
    gHarmLimitSet.parameter = optParam[0]->isChecked() ? HarmParam::Voltage : HarmParam::Current;
    QString error;
    if (!writeHarmonicLimitFile(path, gHarmLimitSet, &error)) {
        warn(error);
        return false;  // the edits are still not saved
    }
    m_changed = false;
    return true;
}

// Takes one edited cell into the limit set. Column and row count from 1; column 1 is the type and
// any other column is treated as the value.
void frmLimitEdit::grdLimits_Change(int column, int row)
{
    if (row < 1 || row > Rows)
        return;
    if (column == 1) {
        // An index that matches no type, such as -1 for an empty selection, is stored as None.
        const std::optional<LimitType> t = limitTypeFromStored(typeBox(row - 1)->currentIndex());
        gHarmLimitSet.types[size_t(row)] = t.value_or(LimitType::None);
    } else {
        // The value rounded to the three decimals shown is the one kept and
        // saved; a text that is no number leaves the cell as it was.
        QTableWidgetItem* it = grdLimits->item(row - 1, 1);
        const QChar dec = numtext::workstationDecimalChar();
        const QString typed = it->text().trimmed();
        const std::optional<AcceptedEntry> e = AcceptEntry(typed, ValueMask, dec);
        // Setting the text fires cellChanged again, and without the flag this method would call
        // itself for its own correction.
        m_filling = true;
        it->setText(e ? e->text : numtext::formatMask(gHarmLimitSet.values[size_t(row)], ValueMask, dec));
        m_filling = false;
        // Returning here leaves both the stored value and m_changed alone, since a refused text
        // changes nothing in the set.
        if (!e) {
            RefuseCellEntry(grdLimits, grdLimits->model()->index(row - 1, 1),
                            CellRefusal(row, QStringLiteral("Value"), EntryRefusal(typed, dec)));
            return;
        }
        gHarmLimitSet.values[size_t(row)] = float(e->value);
    }
    m_changed = true;
}

// Only the flag is needed, as SaveLimitFile reads the chosen button itself.
void frmLimitEdit::optParam_Click(int) { m_changed = true; }

void frmLimitEdit::mnuOpen_Click()
{
    FileDialogOptions o;
    o.title = QStringLiteral("Open Harmonic Limit File...");
    o.filter = HlmFilter;
    o.filterIndex = 1;
    dialogs().openFileName(o, [this](const std::optional<QString>& chosen) {
        if (chosen)
            LoadLimitFile(withExtension(*chosen, QStringLiteral(".hlm")));
    });
}

void frmLimitEdit::mnuSave_Click()
{
    // A value still being typed is not in the set until its cell editor commits, so the open cell
    // is taken first, and nothing is saved if that fails.
    if (TakeOpenCell(grdLimits))
        SaveLimitFile(gHarmLimitFile);
}

void frmLimitEdit::mnuSaveAs_Click()
{
    if (!TakeOpenCell(grdLimits))
        return;
    FileDialogOptions o;
    o.title = QStringLiteral("Save Harmonic Limit File...");
    o.filter = HlmFilter;
    o.filterIndex = 1;
    dialogs().saveFileName(o, [this](const std::optional<QString>& chosen) {
        if (!chosen)
            return;
        // The extension is added before the overwrite question, so that the question concerns the
        // very name that will be written.
        const QString path = withExtension(*chosen, QStringLiteral(".hlm"));
        ConfirmOverwrite(path, QStringLiteral("File specified already exists.\r\nDo you want to overwrite this file?"),
                         gAppTitle, [this, path](bool yes) {
                             if (yes)
                                 SaveLimitFile(path);
                         });
    });
}

void frmLimitEdit::mnuClearAll_Click()
{
    dialogs().askYesNo(QStringLiteral("Are your sure you want to clear all limit values?"), gAppTitle,
                       MsgIcon::Question, true, [this](bool yes) {
                           if (!yes)
                               return;
                           // Only types and values are reset; the comment, the parameter and the
                           // current file name stay.
                           gHarmLimitSet.types.fill(LimitType::None);
                           gHarmLimitSet.values.fill(0.0f);
                           InitLimitGrid();
                           FillLimitGrid();
                           // Cleared limits are an edit like any other: the next
                           // activation keeps them.
                           m_changed = true;
                       });
}

void frmLimitEdit::mnuHelp_Click() { ShowHelpTopic(274); }

// Takes the texts as the grid shows them, so the printout has the same rounding and decimal
// separator as the screen and includes edits not yet saved.
GridReport frmLimitEdit::report() const
{
    GridReport r;
    r.corner = QStringLiteral("Harmonic");
    r.columnHeaders = {QStringLiteral("Limit type"), QStringLiteral("Value")};
    for (int row = 0; row < Rows; ++row) {
        r.rowHeaders << QString::number(row + 1);
        r.cells << QStringList{typeBox(row)->currentText(), grdLimits->item(row, 1)->text()};
    }
    return r;
}

// Returns an empty text on success, otherwise the failure for the caller to show. pages may be
// null; when given, it receives the printed pages.
QString frmLimitEdit::PrintLimits(QPrinter& printer, QList<PrintedPage>* pages)
{
    printer.setDocName(gAppTitle + QStringLiteral(" Harmonic Limits Definition"));
    GridReport r = report();
    r.header = {{{}, QStringLiteral("Harmonic Limit File Editor"), QStringLiteral("Page #{page}")}, {gManufacturer, {}, {}}};
    r.footer = {{QStringLiteral("Limits applied = ") + gHarmLimitFile, {}, QStringLiteral("Page #{page}")},
                {QStringLiteral("Printed on: ") + GeneralDateTime(programClock().now()), {}, {}}};
    QString error;
    const QList<PrintedPage> printed = printGridReports(printer, {r}, QStringLiteral("Printing Limits - Click Cancel to quit"), &error);
    if (pages)
        *pages = printed;
    return error;
}

void frmLimitEdit::mnuPrint_Click()
{
    // The callback shares ownership of the printer, which keeps it alive until the choice is made
    // even if this method has already returned.
    auto printer = std::make_shared<QPrinter>();
    choosePrinter(printer, this, [this, printer](bool chosen) {
        if (!chosen)
            return;
        const QString error = PrintLimits(*printer);
        if (!error.isEmpty())
            warn(error);
    });
}

void frmLimitEdit::closeEvent(QCloseEvent* e)
{
    // A value still being typed is an edit like any other; one refused as
    // the window closes keeps it open with the cell as it was.
    const int told = RefusalsTold();
    // Only the value column has cell editors; the type column holds combo boxes, whose choices are
    // stored at once.
    if (grdLimits->currentIndex().column() == 1)
        CommitOpenCell(grdLimits);
    // A refusal count that has moved since the start means the commit just made was refused.
    if (RefusalsTold() != told) {
        e->ignore();
        return;
    }
    // m_changed is tested only after the open cell was committed, so a value typed last is asked
    // about too. With no edits the question is skipped. Otherwise go runs after a No, or after a
    // Yes whose save succeeded.
    const bool now = !m_changed || CloseAfterAsking(this, &m_closeAnswered, [this](std::function<void()> go) {
        dialogs().askYesNo(QStringLiteral("Changes made to the limit file\r\nhave not been saved yet.\r\n"
                                          "Do you want to save them\r\nbefore closing this form ?"),
                           gAppTitle, MsgIcon::Question, false, [this, go](bool yes) {
                               // A failed save keeps the window, so that the edits are not lost.
                               // So does a cell refused before: Save writes no value the
                               // operator did not give.
                               if (!yes || (TakeOpenCell(grdLimits) && SaveLimitFile(gHarmLimitFile)))
                                   go();
                           });
    });
    if (now)
        e->accept();
    else
        e->ignore();
}

bool frmLimitEdit::event(QEvent* e)
{
    // The event is still passed on to QWidget below, so its own handling of activation is kept.
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    return QWidget::event(e);
}

// Setting the width back triggers a second resize event, which finds the width equal to
// EditorWidth and stops there. Minimized and maximized windows are left alone because their size
// comes from the window state.
void frmLimitEdit::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Only the height follows the operator; the grid takes up what the
    // layout leaves it.
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) && width() != EditorWidth)
        resize(EditorWidth, height());
}

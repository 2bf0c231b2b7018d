/*
 * Builds the switching-transients window and keeps its grid, boxes and preview in step, leaving
 * the run to `test`. A selection loads a table into m_table, FillTransientGrid turns one type of
 * it into rows, and the preview is then drawn as a frame first and a row second. Two flags keep
 * changes made by code from acting like the operator's: m_filling for the grid, m_selecting for
 * the option buttons and the type list. m_vnomRestore holds the voltage to fall back on, and
 * m_previewRow the row on show, counted from 1. The widgets must exist before any handler runs, so
 * buildUi comes early in the constructor.
 */
#include "frmABD0100Dips.h"
#include <core/ui/EntryBox.h>
#include <core/ui/EntryKeys.h>
#include "SwitchingPreview.h"
#include <core/LinkHealth.h>
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <core/ui/Help.h>
#include <core/ui/SourceDoor.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <platform/Paths.h>
#include <platform/PlotView.h>
#include <reports/ReportHelpers.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>
#include <core/InputHold.h>

using namespace switching;

namespace {
// Whole milliseconds within the column's limits, with spin buttons.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The range on the spin box keeps a time outside the column's limits from being entered: the
    // third column stops at 100. The view takes over the editor and deletes it when editing ends.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* box = new QSpinBox(parent);
        const ColumnLimits lim = LimitsOf(index.column());
        box->setRange(lim.minimum, lim.maximum);
        box->setAlignment(Qt::AlignCenter);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QSpinBox*>(editor);
        // An empty cell, as Cut leaves in the last row, converts to 0, which the box raises to its
        // minimum of 1.
        box->setValue(index.data().toString().toInt());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* box = static_cast<QSpinBox*>(editor);
        // Takes in digits still being typed; without it value() could give the number from before
        // them.
        box->interpretText();
        // Writing to the model raises itemChanged, through which the grid marks the data as
        // changed and rebuilds the preview.
        model->setData(index, QString::number(box->value()));
    }
};

QLineEdit* entry(QWidget* parent, const char* name, const QString& text, const QString& tip = {})
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setToolTip(tip);
    return e;
}

// Keeps a value box wide enough to show `widest` whole, the widest text its
// value takes: the layout cannot squeeze it below that.
void showWhole(QLineEdit* e, const QString& widest)
{
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
    const QMargins text = e->textMargins();
    const QMargins contents = e->contentsMargins();
    // The box keeps 2 px beside its text on each side, and room for the cursor.
    const int inner = e->fontMetrics().horizontalAdvance(widest) + 2 * 2 + 1 + text.left() + text.right() +
                      contents.left() + contents.right();
    // A text 50 px wide in a box without margins gives an inner width of 55. The style then adds
    // its own frame, so the minimum fits whichever style is in use; the height is passed along but
    // not used.
    const QSize size(inner, e->fontMetrics().height());
    e->setMinimumWidth(e->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, size, e).width());
}

QLabel* label(QWidget* parent, const QString& text, const char* name = nullptr)
{
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(name);
    return l;
}
}  // namespace

frmABD0100Dips::frmABD0100Dips(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("frmABD0100Dips");
    setWindowTitle(kCaption);
    m_tableFolder = paths::programFolder();
    buildUi();

    // Load: the grid, the type list on the still empty table, the source's
    // present voltage, the table of Table 1.1, the neutral list.
    SetupGridHeaders();
    m_previewRow = 1;
    // Checking the button would otherwise start optTestTable_Click and load the table now, before
    // the type list is filled.
    m_selecting = true;
    optTestTable[int(TestSelection::Table11)]->setChecked(true);
    cmbTestNumber->clear();
    for (int i = 1; i <= kTypeCount; ++i)
        cmbTestNumber->addItem(QString::number(i));
    m_selecting = false;
    cmbTestNumber->setCurrentIndex(0);
    // m_table still holds zeros here, so the grid shows 0 in its cells until the table is loaded
    // below.
    cmbTestNumber_Click();
    const float v = presentVoltage();
    txtVNom->setText(numtext::formatMask(v, "##0.0", DisplayDecimalChar()));
    // The first value to return to when a typed voltage is refused.
    m_vnomRestore = v;
    // loadTable has already told the operator of a failure; the window then opens all the same,
    // with the zeros in its grid.
    if (loadTable(TestSelection::Table11)) {
        fillGrid(FillTransientGrid(m_table, 1, InfoOf(TestSelection::Table11).rows));
        drawFrame(1, v);
        ClearPreviewData(m_preview);
        rebuildPreview(1);
    }
    // Opened during another window's run: the neutral list waits until that
    // run has ended, so nothing reaches the source inside it.
    if (!WhenNoRunInProgress(this, [this] {
            test.ResetList();
            setStatus("Ready...");
        }))
        setStatus(SetUpWaitsText);
}

void frmABD0100Dips::buildUi()
{
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);
    auto* top = new QHBoxLayout;
    outer->addLayout(top, 1);
    auto* left = new QVBoxLayout;
    top->addLayout(left);
    left->addWidget(buildSelection());
    left->addWidget(label(central, "Transient permutations data entry grid:", "lblSettingGrid"));
    grdSettings = new QTableWidget(central);
    grdSettings->setObjectName("grdSettings");
    left->addWidget(grdSettings);
    left->addWidget(buildValues());
    left->addStretch();

    auto* right = new QVBoxLayout;
    // The stretch gives extra width to the graph's column, while the column with the grid and
    // boxes keeps its own.
    top->addLayout(right, 1);
    pegoGraphic = new PlotView(central);
    pegoGraphic->setObjectName("pegoGraphic");
    // The graph grows with the window; at its least the window fits a
    // 1024 x 768 screen.
    pegoGraphic->setMinimumSize(420, 290);
    right->addWidget(pegoGraphic, 1);
    lblPreViewNo = label(central, "Graph preview = Row 1", "lblPreViewNo");
    right->addWidget(lblPreViewNo);
    outer->addWidget(buildUserData());

    auto* bar = new QStatusBar(this);
    bar->setObjectName("StatusBar1");
    statusPanel = new QLabel(bar);
    bar->addWidget(statusPanel, 1);
    setStatusBar(bar);
    ui::SetDoorWordLine(this, statusPanel);
    buildMenus();
}

QWidget* frmABD0100Dips::buildSelection()
{
    fraTestSelection = new QGroupBox("Test Selection:", this);
    fraTestSelection->setObjectName("fraTestSelection");
    auto* lay = new QHBoxLayout(fraTestSelection);
    auto* fraApp1Table = new QGroupBox("Figure/Table no:", fraTestSelection);
    fraApp1Table->setObjectName("fraApp1Table");
    auto* opts = new QGridLayout(fraApp1Table);
    // The button's index, the enumerator and the place in optTestTable are one number, so the
    // buttons must be made in this order. Two to a row: index 3 lands in row 1, column 1.
    for (int i = 0; i < kSelectionCount; ++i) {
        const SelectionInfo& info = InfoOf(TestSelection(i));
        auto* b = new QRadioButton(info.caption, fraApp1Table);
        b->setObjectName(QString("optTestTable(%1)").arg(i));
        b->setToolTip(info.toolTip);
        opts->addWidget(b, i / 2, i % 2);
        optTestTable << b;
        // One choice toggles two buttons, the old one off and the new one on, and only the second
        // acts. A setChecked in code arrives here as well unless m_selecting is set; Form_Activate
        // relies on that to change the selection.
        connect(b, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !m_selecting)
                optTestTable_Click(i);
        });
    }
    lay->addWidget(fraApp1Table);
    auto* type = new QVBoxLayout;
    lblTestType = label(fraTestSelection, "Type No:", "lblTestType");
    cmbTestNumber = new QComboBox(fraTestSelection);
    cmbTestNumber->setObjectName("cmbTestNumber");
    lblMs = label(fraTestSelection, "ms", "lblMs");
    // Matches Table 1.1, which the constructor selects; optTestTable_Click shows the label for
    // Figure A.
    lblMs->setVisible(false);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(cmbTestNumber);
    typeRow->addWidget(lblMs);
    type->addWidget(lblTestType);
    type->addLayout(typeRow);
    type->addStretch();
    lay->addLayout(type);
    // `activated` follows the operator's choice and not setCurrentIndex, so code that changes the
    // type calls cmbTestNumber_Click itself.
    connect(cmbTestNumber, &QComboBox::activated, this, [this](int) { cmbTestNumber_Click(); });
    return fraTestSelection;
}

QWidget* frmABD0100Dips::buildValues()
{
    auto* box = new QWidget(this);
    auto* g = new QGridLayout(box);
    g->setContentsMargins(0, 0, 0, 0);
    txtVNom = entry(box, "txtVNom", "100.0");
    txtFNom = entry(box, "txtFNom", "400.0");
    txtFreqF1 = entry(box, "txtFreqF1", "400.0");
    txtFreqF2 = entry(box, "txtFreqF2", "400.0");
    txtUserDelay = entry(box, "txtUserDelay", "1", "Post transient delay (Excludes 1 sec GUI overhead.");
    txtRepeat = entry(box, "txtRepeat", "1", "Repeat each transient this many times. Default = 1");
    // The count goes into the trigger command and the file: a whole number
    // from 1 to 9999, by the rule Open applies to the file.
    RoundEntryBox(txtRepeat, RepeatRule());
    for (QLineEdit* e : {txtVNom, txtFNom, txtFreqF1, txtFreqF2})
        showWhole(e, QStringLiteral("-0000.0"));
    // The nominal values and F1/F2 are sent with one decimal; each box
    // has the rule Start, Save and Open apply (limits: refreshEntryRules).
    refreshEntryRules();
    showWhole(txtUserDelay, QStringLiteral("0000.000"));
    showWhole(txtRepeat, QStringLiteral("9999"));
    // Index 0 is the unit of the voltage, 1 of the delay and 2 of the frequency. Form_Activate
    // rewrites 0 and 2 when the output mode changes, so the order matters there too.
    for (int i = 0; i < 3; ++i)
        lblDim << label(box, QStringList{"Vrms", "Secs.", "Hz"}.at(i), qPrintable(QString("lblDim(%1)").arg(i)));
    g->addWidget(label(box, "Unom:", "lblUnominal"), 0, 0);
    g->addWidget(txtVNom, 0, 1);
    g->addWidget(lblDim[0], 0, 2);
    g->addWidget(label(box, "Freq:", "lblFNom"), 0, 3);
    g->addWidget(txtFNom, 0, 4);
    g->addWidget(lblDim[2], 0, 5);
    g->addWidget(label(box, "Freq F1 < ta:", "lblFreqF1"), 1, 0);
    g->addWidget(txtFreqF1, 1, 1);
    g->addWidget(label(box, "Freq F2 > tb:", "lblFreqF2"), 1, 3);
    g->addWidget(txtFreqF2, 1, 4);
    g->addWidget(label(box, "Delay after each trans:", "lblGapDelay"), 2, 0);
    g->addWidget(txtUserDelay, 2, 1);
    g->addWidget(lblDim[1], 2, 2);
    // Alt+R is the Run menu's; the box goes by Alt+T, which nothing else
    // of the window takes.
    QLabel* lblRepeat = label(box, "Repea&t:", "lblRepeat");
    lblRepeat->setBuddy(txtRepeat);
    g->addWidget(lblRepeat, 2, 3);
    g->addWidget(txtRepeat, 2, 4);
    chkRetrigger = new QCheckBox("Retrig", box);
    chkRetrigger->setObjectName("chkRetrigger");
    chkRetrigger->setToolTip("If repeat count > 1, check to auto retrigger.");
    chkRetrigger->setChecked(true);
    g->addWidget(chkRetrigger, 2, 5);
    g->addWidget(label(box, "Note: Delay excludes 1 sec GUI overhead.", "lblWarning"), 3, 0, 1, 6);

    fraPhase = new QGroupBox("Ph&ase:", box);
    fraPhase->setObjectName("fraPhase");
    fraPhase->setToolTip("Select phase(s) to modulate");
    auto* phaseLay = new QHBoxLayout(fraPhase);
    // The name takes the list's size before the box joins it, which gives chkPhase(0) for A up to
    // chkPhase(2) for C.
    for (const char* t : {"A", "B", "C"}) {
        auto* c = new QCheckBox(t, fraPhase);
        c->setObjectName(QString("chkPhase(%1)").arg(chkPhase.size()));
        c->setChecked(true);
        phaseLay->addWidget(c);
        chkPhase << c;
    }
    g->addWidget(fraPhase, 4, 0, 1, 3);

    auto* relay = new QGroupBox("Output:", box);
    relay->setObjectName("fraOutputRelay");
    auto* relayLay = new QHBoxLayout(relay);
    cmdOutputOn = new QPushButton("On", relay);
    cmdOutputOn->setObjectName("cmdOutputOn");
    cmdOutputOff = new QPushButton("Off", relay);
    cmdOutputOff->setObjectName("cmdOutputOff");
    // Off during a run ends it (its question answered Yes): a way out, as
    // Abort is, taken at once inside a wait.
    MarkRunStop(cmdOutputOff);
    auto* img = new QLabel(QString::fromUtf8("\u25cf"), relay);
    img->setObjectName("imgOutput");
    img->setStyleSheet("color: red;");
    relayLay->addWidget(cmdOutputOn);
    relayLay->addWidget(cmdOutputOff);
    relayLay->addWidget(img);
    relayLay->addWidget(label(relay, "Output ON", "lblOutput"));
    g->addWidget(relay, 4, 3, 1, 3);

    auto* buttons = new QHBoxLayout;
    cmdStart = new QPushButton("&Start", box);
    cmdStart->setObjectName("cmdStart");
    cmdStart->setToolTip("Start modulation");
    cmdAbort = new QPushButton("&Abort", box);
    MarkRunStop(cmdAbort);
    cmdAbort->setObjectName("cmdAbort");
    cmdAbort->setToolTip("Abort modulation in progress");
    cmdPrint = new QPushButton("&Print", box);
    cmdPrint->setObjectName("cmdPrint");
    for (QPushButton* b : {cmdStart, cmdAbort, cmdPrint, cmdOutputOn, cmdOutputOff})
        b->setAutoDefault(false);
    buttons->addWidget(cmdStart);
    buttons->addWidget(cmdAbort);
    buttons->addStretch();
    buttons->addWidget(cmdPrint);
    g->addLayout(buttons, 5, 0, 1, 6);

    // These two entries need a further step once finished: the voltage redraws the preview and the
    // delay is raised to its least value.
    OnEntryFinished(txtVNom, this, [this] { txtVNom_Validate(); });
    OnEntryFinished(txtUserDelay, this, [this] { txtUserDelay_Validate(); });
    connect(cmdStart, &QPushButton::clicked, this, ui::BehindSourceDoor(this, [this] { cmdStart_Click(); }));
    // Connected without the source door that Start passes, because a way out has to act while a
    // run goes on.
    connect(cmdAbort, &QPushButton::clicked, this, &frmABD0100Dips::cmdAbort_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmABD0100Dips::mnuFPrint_Click);
    // The relay buttons talk to the source: beside another window's run they
    // are refused at the door. Off during this window's own run is its way
    // out (it asks, then aborts the run).
    connect(cmdOutputOn, &QPushButton::clicked, this, ui::BehindSourceDoor(this, [this] { test.outputOn(); }));
    connect(cmdOutputOff, &QPushButton::clicked, this, [this] {
        if (!test.running() && ui::SourceDoorRefuses(this))
            return;
        test.outputOff();
    });
    return box;
}

QWidget* frmABD0100Dips::buildUserData()
{
    auto* fra = new QGroupBox("User Data:", this);
    fra->setObjectName("fraUserData");
    auto* g = new QGridLayout(fra);
    txtTestedBy = entry(fra, "txtTestedBy", "Test department", "Enter user or department info");
    txtEUT = entry(fra, "txtEUT", QString(), "Equipment Under Test model");
    txtSite = entry(fra, "txtSite", QString());
    txtTemp = entry(fra, "txtTemp", QString::fromUtf8("25 \u00b0C"));
    txtHumidity = entry(fra, "txtHumidity", "95 %");
    txtPressure = entry(fra, "txtPressure", QString());
    txtComment = entry(fra, "txtComment", QString(), "General information about test conditions");
    // These boxes open with a text of their own and are kept wide enough for it; the others start
    // empty and have nothing to measure.
    for (QLineEdit* e : {txtTestedBy, txtTemp, txtHumidity})
        showWhole(e, e->text());
    const QList<QPair<const char*, QLineEdit*>> boxes{{"Tested by:", txtTestedBy}, {"EUT:", txtEUT},
                                                      {"Test Site:", txtSite},   {"Temp:", txtTemp},
                                                      {"Hum:", txtHumidity},     {"Press:", txtPressure}};
    // Three pairs of label and box to a row: item 4, "Hum:", goes to row 1, columns 2 and 3. The
    // comment below then spans the five columns beside its label.
    for (int i = 0; i < boxes.size(); ++i) {
        g->addWidget(label(fra, boxes[i].first), i / 3, 2 * (i % 3));
        g->addWidget(boxes[i].second, i / 3, 2 * (i % 3) + 1);
    }
    g->addWidget(label(fra, "Comment:"), 2, 0);
    g->addWidget(txtComment, 2, 1, 1, 5);
    return fra;
}

void frmABD0100Dips::buildMenus()
{
    QMenu* file = menuBar()->addMenu("&File");
    QAction* fileNew = file->addAction("&New", this, ownFileAction(&frmABD0100Dips::mnuFNew_Click));
    fileNew->setObjectName("mnuFNew");
    QAction* fileOpen = file->addAction("&Open...", this, ownFileAction(&frmABD0100Dips::mnuFOpen_Click));
    fileOpen->setObjectName("mnuFOpen");
    // Save, Save As and Print are not wrapped in ownFileAction, so their handlers are reached
    // during this window's own run as well. The wrapper is for commands that change the grid or
    // the values.
    QAction* fileSave = file->addAction("&Save", this, &frmABD0100Dips::mnuFSave_Click);
    fileSave->setObjectName("mnuFSave");
    QAction* fileSaveAs = file->addAction("Save &As...", this, &frmABD0100Dips::mnuFSAs_Click);
    fileSaveAs->setObjectName("mnuFSAs");
    // New and Open keep their own door in this window's run; beside another
    // window's run they touch only this window.
    ui::ActsBesideARun({fileNew, fileOpen});
    mnuFPrint = file->addAction("&Print...", this, &frmABD0100Dips::mnuFPrint_Click);
    mnuFPrint->setObjectName("mnuFPrint");
    file->addSeparator();
    file->addAction("E&xit", this, &QWidget::close)->setObjectName("mnuFExit");
    // The row commands change only this window's grid and its copy buffer:
    // beside another window's run they act; in this window's own run each
    // is refused whole, told in the window.
    QMenu* edit = menuBar()->addMenu("&Edit");
    QAction* cut = edit->addAction("Cu&t", this, ownFileAction(&frmABD0100Dips::mnuECut_Click));
    cut->setObjectName("mnuECut");
    QAction* copy = edit->addAction("&Copy", this, ownFileAction(&frmABD0100Dips::mnuECopy_Click));
    copy->setObjectName("mnuECopy");
    QAction* paste = edit->addAction("&Paste", this, ownFileAction(&frmABD0100Dips::mnuEPaste_Click));
    paste->setObjectName("mnuEPaste");
    ui::ActsBesideARun({cut, copy, paste});
    QMenu* run = menuBar()->addMenu("&Run");
    // Run and Stop lead to the handlers of the Start and Abort buttons, Run through the same door,
    // so the menu and the buttons follow the same rules.
    mnuRStart = run->addAction("&Run", this, ui::BehindSourceDoor(this, [this] { cmdStart_Click(); }));
    mnuRStart->setObjectName("mnuRStart");
    mnuRAbort = run->addAction("St&op", this, &frmABD0100Dips::cmdAbort_Click);
    MarkRunStop(mnuRAbort);
    mnuRAbort->setObjectName("mnuRAbort");
    menuBar()->addAction("&Help", this, [] { ShowHelpTopic(380); })->setObjectName("mnuHelp");
}

// Gives a function that asks test.running() at the moment of the click; a test made here would see
// only the state while the menus are built.
std::function<void()> frmABD0100Dips::ownFileAction(void (frmABD0100Dips::*act)())
{
    // What the run sends and records is what the window held at its Start:
    // while it goes on, what would change the grid or the values is refused
    // whole, with a word, never half applied.
    return [this, act] {
        if (test.running()) {
            ui::TellRefusalIn(this, ui::RunKeepsItsValuesText);
            return;
        }
        (this->*act)();
    };
}

void frmABD0100Dips::SetupGridHeaders()
{
    grdSettings->setColumnCount(kColumnCount);
    grdSettings->setHorizontalHeaderLabels(ColumnHeaders());
    // A view does not own its delegate, so the grid is passed as parent to free it.
    grdSettings->setItemDelegate(new CellDelegate(grdSettings));
    grdSettings->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grdSettings->setSelectionMode(QAbstractItemView::SingleSelection);
    // Four rows are what Table 1.1 needs at opening. Each cell also gets its item here, before the
    // handlers below are connected.
    setGridRowCount(4);
    connect(grdSettings, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Texts set by setGridRows arrive here too, cell by cell. Without this test each would
        // mark the data as changed and build a preview from a half-filled grid.
        if (m_filling)
            return;
        m_dataChanged = true;
        rebuildPreview(item->row() + 1);
    });
    // A click on the cell that is already current moves nothing, so clicks need this connection
    // besides currentCellChanged, which also follows the keyboard.
    connect(grdSettings, &QTableWidget::cellClicked, this, [this](int row, int) { grdSettings_Click(row + 1); });
    connect(grdSettings, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        // The row is -1 when no cell is current, and a shrinking grid can move the current cell
        // while it is being filled; neither calls for a preview.
        if (m_filling || row < 0)
            return;
        rebuildPreview(row + 1);
        m_previewRow = row + 1;
    });
}

void frmABD0100Dips::setGridRowCount(int rows)
{
    // A plain flag and not a count: calling this or setGridRows from inside another fill would
    // clear it while the outer fill still goes on.
    m_filling = true;
    grdSettings->setRowCount(rows);
    // Rows just added have no items, while setGridRows and Copy use an item without testing for
    // it, so each cell gets one here. Cells that have an item keep it and its text.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < kColumnCount; ++c)
            if (!grdSettings->item(r, c)) {
                auto* item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignCenter);
                grdSettings->setItem(r, c, item);
            }
    // Header, rows and both frame edges together, so the grid is as tall as its content: a header
    // of 25 px, four rows of 30 and a frame of 1 give 147.
    const int h = grdSettings->horizontalHeader()->sizeHint().height() +
                  rows * grdSettings->verticalHeader()->defaultSectionSize() + 2 * grdSettings->frameWidth();
    grdSettings->setFixedHeight(h);
    m_filling = false;
}

QList<GridRow> frmABD0100Dips::gridRows() const
{
    QList<GridRow> rows;
    for (int r = 0; r < grdSettings->rowCount(); ++r) {
        GridRow row;
        for (int c = 0; c < kColumnCount; ++c)
            row[size_t(c)] = grdSettings->item(r, c) ? grdSettings->item(r, c)->text() : QString();
        rows << row;
    }
    return rows;
}

// The grid's row count decides, not the list's: surplus rows are dropped and missing ones are
// blanked, so three rows in a grid of five leave the last two empty. The itemChanged handler does
// nothing meanwhile, so the caller has to see to m_dataChanged and the preview.
void frmABD0100Dips::setGridRows(const QList<GridRow>& rows)
{
    m_filling = true;
    for (int r = 0; r < grdSettings->rowCount(); ++r)
        for (int c = 0; c < kColumnCount; ++c)
            grdSettings->item(r, c)->setText(r < rows.size() ? rows.at(r)[size_t(c)] : QString());
    m_filling = false;
}

void frmABD0100Dips::fillGrid(const FilledGrid& g)
{
    setGridRows(g.rows);
    txtFreqF1->setText(g.freqF1);
    txtFreqF2->setText(g.freqF2);
}

QString frmABD0100Dips::tablePath(TestSelection s) const
{
    return m_tableFolder + QLatin1Char('/') + QString::fromLatin1(InfoOf(s).tableFile);
}

bool frmABD0100Dips::loadTable(TestSelection s)
{
    const QString path = tablePath(s);
    QString error;
    // A failed load leaves m_table as it was, so it still holds the table loaded before.
    if (LoadTransientTable(path, m_table, &error))
        return true;
    // What failed first, then where the table is looked for.
    dialogs().message(error, gAppTitle, MsgIcon::Critical);
    dialogs().message("Unable to load data base. Check for presence of:\r\n" + path + "\r\nin application directory.",
                      gAppTitle, MsgIcon::Critical);
    return false;
}

// The window has a single voltage box, so the first phase's setting stands for all three.
float frmABD0100Dips::presentVoltage() const
{
    return gOutputMode == OutputMode::Dc ? gPhaseSettings[0].DCVolt : gPhaseSettings[0].ACVolt;
}

// Draws the title and the axes only; the curve comes from rebuildPreview. The voltage sets the
// range and m_testFile goes into the title, so both must be up to date before the call.
void frmABD0100Dips::drawFrame(int titleNumber, float v)
{
    const auto [lo, hi] = PreviewRange(gOutputMode, v);
    DrawPreviewGraph(*pegoGraphic, PreviewTitle(titleNumber, m_testFile), kPreviewPoints, lo, hi);
}

// Takes a new snapshot at each call, so the boxes and the grid must hold their new texts before it
// is made.
void frmABD0100Dips::rebuildPreview(int row) { test.previewRow(snapshot(), row); }

// Gives 0, which is Figure A, when no button is checked.
int frmABD0100Dips::GetSelectedGroupIndex() const
{
    int selected = 0;
    for (int i = 0; i < optTestTable.size(); ++i)
        if (optTestTable[i]->isChecked())
            selected = i;
    return selected;
}

// An empty list has index -1 and so gives 0, which FillTransientGrid raises to type 1.
int frmABD0100Dips::typeNumber() const { return cmbTestNumber->currentIndex() + 1; }

// The base class goes first, so Form_Activate finds the window in its new state. The first Show
// counts as an activation because a window can appear without becoming the active one; m_activated
// limits that to once.
bool frmABD0100Dips::event(QEvent* e)
{
    const bool r = QMainWindow::event(e);
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    else if (e->type() == QEvent::Show && !m_activated) {
        m_activated = true;
        Form_Activate();
    }
    return r;
}

void frmABD0100Dips::Form_Activate()
{
    UpdateOutputRelayButtons();
    const bool dc = gOutputMode == OutputMode::Dc;
    optTestTable[int(TestSelection::Table12)]->setEnabled(SelectionEnabled(TestSelection::Table12, gOutputMode));
    optTestTable[int(TestSelection::Table2)]->setEnabled(SelectionEnabled(TestSelection::Table2, gOutputMode));
    // The nominal values follow the source, except at the activation that
    // the closing of the Open dialog brings (the values the file just gave
    // stay then) and during the window's own run: the run is setting the
    // source to them, and an activation while one of those lines waits
    // would put back the value it replaces, shown after the run and saved.
    const bool running = test.running();
    // exchange clears the flag as it reads it, so one Open spares one activation. It stands left
    // of the "or" and is therefore cleared during a run too.
    const bool keepLoaded = std::exchange(m_keepLoadedAtActivation, false) || running;
    const float v = keepLoaded ? m_vnomRestore : presentVoltage();
    // During a run the box is not touched at all. After an Open it is written again, from
    // m_vnomRestore.
    if (!running)
        txtVNom->setText(numtext::formatMask(v, "##0.0", DisplayDecimalChar()));
    refreshEntryRules();  // the source's limits as they are now
    if (!dc) {
        if (!keepLoaded)
            txtFNom->setText(numtext::formatMask(gFrequency, "##0.0", DisplayDecimalChar()));
        txtFNom->setEnabled(true);
        lblDim[0]->setText("Vrms");
        lblDim[2]->setText("Hz");
    } else {
        // The same word stands for the frequency in a user test file, and the load and save checks
        // know it.
        txtFNom->setText("DC");
        txtFNom->setEnabled(false);
        lblDim[0]->setText("Vdc");
        lblDim[2]->setText("DC");
    }
    const int sel = GetSelectedGroupIndex();
    // A mode change can rule out the checked selection. Checking Table 1.1 raises its toggled
    // signal, so optTestTable_Click loads that table and refills the grid; in DC mode this happens
    // to Table 2, outside it to Table 1.2.
    if (!SelectionEnabled(TestSelection(sel), gOutputMode))
        optTestTable[int(TestSelection::Table11)]->setChecked(true);
    m_vnomRestore = v;
    // Single-phase mode leaves only the first phase to choose. Going back to another mode unlocks
    // the boxes but leaves B and C as they are.
    if (gThreePhase != PhaseMode::Single) {
        fraPhase->setEnabled(true);
    } else {
        chkPhase[1]->setChecked(false);
        chkPhase[2]->setChecked(false);
        fraPhase->setEnabled(false);
    }
}

// Any relay state other than Closed is shown as open.
void frmABD0100Dips::UpdateOutputRelayButtons() { showRelay(gOutputOn == RelayState::Closed); }

void frmABD0100Dips::optTestTable_Click(int index)
{
    const TestSelection s = SelectionFromIndex(index);
    const SelectionInfo& info = InfoOf(s);
    const float v0 = presentVoltage();
    // Keeps the button and the type list from calling their handlers while both are being changed.
    m_selecting = true;
    if (!optTestTable[index]->isChecked())
        optTestTable[index]->setChecked(true);
    cmbTestNumber->clear();
    lblTestType->setText(info.typeLabel);
    lblMs->setVisible(info.msShown);
    cmbTestNumber->addItems(info.types);
    // Comes before the refill below, which asks the grid how many rows to fill.
    setGridRowCount(info.rows);
    m_selecting = false;
    cmbTestNumber->setCurrentIndex(0);
    // This refill still reads the previous table. It is needed for its other effects, clearing
    // m_testFile and putting the preview back to row 1, and its rows are what stays if the load
    // below fails.
    cmbTestNumber_Click();
    if (!loadTable(s))
        return;
    fillGrid(FillTransientGrid(m_table, 1, info.rows));
    drawFrame(1, v0);
    ClearPreviewData(m_preview);
    rebuildPreview(1);
}

void frmABD0100Dips::cmbTestNumber_Click()
{
    if (m_selecting)
        return;
    // Taken from the box and not from the source, so a voltage the operator typed goes on setting
    // the preview's range.
    const float v = ParseSingle(txtVNom->text());
    const int t = typeNumber();
    fillGrid(FillTransientGrid(m_table, t, grdSettings->rowCount()));
    // The table's rows replace the user file's: the file supplies nothing now.
    m_testFile.clear();
    // Comes after m_testFile is cleared, or the title would still be given the old file.
    drawFrame(t, v);
    m_previewRow = 1;
    rebuildPreview(1);
}

// Called when the boxes are built and at each activation: the voltage limit follows the output
// mode and range, and the three frequency boxes follow gFreqMin and gFreqMax.
void frmABD0100Dips::refreshEntryRules()
{
    RoundEntryBox(txtVNom, VnomRule(GetRangeMaxVoltage()));
    RoundEntryBox(txtFNom, FnomRule(gFreqMin, gFreqMax));
    RoundEntryBox(txtFreqF1, FrequencyRule(QStringLiteral("Freq F1"), gFreqMin, gFreqMax));
    RoundEntryBox(txtFreqF2, FrequencyRule(QStringLiteral("Freq F2"), gFreqMin, gFreqMax));
    RoundEntryBox(txtUserDelay, DelayRule());
}

// The setting silences only the message; the caller puts the old value back either way.
void frmABD0100Dips::refuseEntry()
{
    if (gShowEntryErrors)
        dialogs().message("User data entry out of range or invalid.\r\nNo change in settings made.", gAppTitle,
                          MsgIcon::Exclamation);
}

// With a limit of 150 and a last good value of 100, typing 200 brings back "100.0" and leaves the
// preview alone, while 120 becomes the new value to fall back on.
void frmABD0100Dips::txtVNom_Validate()
{
    const std::optional<QString> ok = CheckedVnom(txtVNom->text(), GetRangeMaxVoltage());
    if (!ok) {
        refuseEntry();
        txtVNom->setText(numtext::formatMask(m_vnomRestore, "##0.0", DisplayDecimalChar()));
        return;
    }
    txtVNom->setText(*ok);
    // Read from the accepted text and not from what was typed, so the kept value and the box agree
    // to the last decimal.
    m_vnomRestore = ParseSingle(*ok);
    refreshPreviewFrame(m_vnomRestore);
}

// The voltage sets the graph's range, so the frame has to be redrawn before the row. The row is
// the one last on show, not the first.
void frmABD0100Dips::refreshPreviewFrame(float v)
{
    ClearPreviewData(m_preview);
    drawFrame(typeNumber(), v);
    rebuildPreview(m_previewRow);
}

// Corrects and never refuses, so unlike the voltage it needs no earlier value to return to: 0
// becomes 0.001.
void frmABD0100Dips::txtUserDelay_Validate() { txtUserDelay->setText(CheckedDelay(txtUserDelay->text())); }

void frmABD0100Dips::grdSettings_Click(int row)
{
    rebuildPreview(row);
    // previewRow clamps the row for itself; it is clamped here as well so that a later redraw
    // starts from a row the grid has.
    m_previewRow = qBound(1, row, grdSettings->rowCount());
}

void frmABD0100Dips::mnuECopy_Click()
{
    // Without a current cell currentRow gives -1, and the first row is taken. Cut and Paste do the
    // same.
    const int r = qMax(0, grdSettings->currentRow());
    for (int c = 0; c < kColumnCount; ++c)
        m_copyBuffer[size_t(c)] = grdSettings->item(r, c)->text();
}

// Copies before removing, as the buffer is all that keeps the row. Rows A, B, C, D cut at B become
// A, C, D and an empty row, so the grid keeps its row count.
void frmABD0100Dips::mnuECut_Click()
{
    mnuECopy_Click();
    const int r = qMax(0, grdSettings->currentRow());
    QList<GridRow> rows = gridRows();
    rows.removeAt(r);
    rows.append(GridRow{});
    setGridRows(rows);
    // Set by hand, because the itemChanged handler does nothing while setGridRows writes.
    m_dataChanged = true;
}

// Inserts at the current row and drops the last one: pasting X at B turns A, B, C, D into A, X, B,
// C. The buffer stays as it is, so the same row can be pasted again.
void frmABD0100Dips::mnuEPaste_Click()
{
    const int r = qMax(0, grdSettings->currentRow());
    QList<GridRow> rows = gridRows();
    rows.insert(r, m_copyBuffer);
    rows.removeLast();
    setGridRows(rows);
    m_dataChanged = true;
}

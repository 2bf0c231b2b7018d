/*
 * Builds the window in which a list of voltage and frequency steps is edited, and hands that list
 * to a runner that plays it on the source. The constructor lays out the controls, wraps the table
 * in a step grid, gives both grid and window to the runner, then restores the autosaved list.
 * Start first makes the open cell and the entry boxes settle their text, then passes a snapshot of
 * the options to the runner, which reports back through the setRunning(), setStatus() and
 * selectRow() group of overrides. Edits in the table reach LeaveCell() through signals, and
 * m_inGridUpdate mutes those signals while code itself changes the table. Closing is refused
 * during a run and otherwise writes the autosave file that the next construction reads.
 */
#include "frmTrans.h"
#include <core/ui/SourceDoor.h>
#include "TransientMonitor.h"
#include <core/CommandServices.h>
#include <core/Numbers.h>
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <core/StringTable.h>
#include <core/UiHooks.h>
#include <core/NumberEntry.h>
#include <core/ui/EntryBox.h>
#include <core/ui/EntryKeys.h>
#include <core/ui/Help.h>
#include <core/ui/RunFocus.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <platform/Paths.h>
#include <QFileInfo>
#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <core/InputHold.h>

using namespace steps;
using namespace transient;

namespace {
// A QPointer resets itself when the window is destroyed, so TransientWindow() gives null rather
// than a dangling pointer once the window has gone.
QPointer<frmTrans> g_trans;

bool dcMode() { return gOutputMode == OutputMode::Dc; }
bool threePhase() { return gThreePhase == PhaseMode::Three; }
// Formats a number by the given mask with the operator's decimal character, so the text can be
// read back by the same entry rules that read typed text.
QString display(double v, const char* mask)
{
    return numtext::formatMask(v, QString::fromLatin1(mask), DisplayDecimalChar());
}
}  // namespace

frmTrans* TransientWindow() { return g_trans.data(); }

QString frmTrans::AutosaveFile()
{
    // The constructor reads this file and closeEvent() and KeepProgramAtProgramEnd() write it, so
    // the path is formed in this one place.
    return paths::userDataFolder() + QLatin1Char('/') + paths::appName() + QStringLiteral(".dtl");
}

frmTrans::frmTrans(QWidget* parent) : QMainWindow(parent)
{
    g_trans = this;
    setObjectName(QStringLiteral("frmTrans"));
    setWindowTitle(QStringLiteral("Transient List Editor"));
    // Has to come first: it creates grdRegs, which the step grid below wraps, and the menus and
    // handlers refer to controls made here.
    build();
    buildMenus();
    m_grid = std::make_unique<TableStepGrid>(grdRegs);
    // The runner is given the grid object and this window as its view. m_runner is declared after
    // m_grid, so it is destroyed before the grid it was given; keep that order of members.
    m_runner = std::make_unique<TransientRunner>(*m_grid, static_cast<TransientRunView&>(*this));

    // Form_Load.
    for (int i = 0; i < 3; ++i)
        chkPhase[size_t(i)]->setText(QString(QChar(65 + i)));
    // Done before InitTransientGrid(), which reads chkCycles when it sets the grid up: a DC source
    // has no cycles to count time in.
    if (dcMode()) {
        chkCycles->setChecked(false);
        chkCycles->hide();
    }
    // Makes every row Empty and installs the cell delegates. This must precede the autosave load,
    // because setProgram() fills rows just as far as the program goes and leaves those below as
    // they are.
    InitTransientGrid(optData[0]->isChecked());
    fraPhase->setEnabled(threePhase());
    if (threePhase() && IsSplitPhase(gModelIndex))
        chkPhase[1]->setEnabled(false);
    // Tested first so that a start without an autosave file opens an empty list instead of showing
    // a load error.
    if (QFileInfo::exists(AutosaveFile()))
        LoadTransientList(AutosaveFile());
    // The restored list belongs to no file chosen by the operator. With the name empty, Save goes
    // on to Save As rather than writing to some earlier path.
    CurrentFileName.clear();
    // Output monitoring is not offered in waveform acquisition mode. Form_Activate() applies the
    // same rule again, as the mode may change while the window is open.
    chkMonitor->setEnabled(!gWaveAcqMode);
    if (gWaveAcqMode)
        chkMonitor->setChecked(false);
}

frmTrans::~frmTrans()
{
    // A cell editor still open would be committed as the widgets go, after
    // this window's own members are gone: it closes here without its entry.
    if (!grdRegs)
        return;
    // Cuts the table's signals to this window first, so that closing the editor or removing the
    // widgets cannot call LeaveCell() on a half-destroyed object.
    grdRegs->disconnect(this);
    // The delegate's closeEditor signal is what the table listens to for dropping an editor; sent
    // without a commitData before it, the typed text never reaches the cell.
    if (QWidget* editor = openCellEditor())
        emit grdRegs->itemDelegateForIndex(grdRegs->currentIndex())
            ->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void frmTrans::build()
{
    auto* central = new QWidget(this);
    auto* top = new QVBoxLayout(central);
    auto* commentRow = new QHBoxLayout;
    commentRow->addWidget(new QLabel(QStringLiteral("Comment:"), central));
    txtComment = new QLineEdit(QStringLiteral("User comment"), central);
    commentRow->addWidget(txtComment, 1);
    top->addLayout(commentRow);

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    lblGrid = new QLabel(QString::fromLatin1(NewListCaption), central);
    left->addWidget(lblGrid);
    grdRegs = new QTableWidget(central);
    grdRegs->setObjectName(QStringLiteral("grdRegs"));
    grdRegs->setSelectionMode(QAbstractItemView::SingleSelection);
    grdRegs->setContextMenuPolicy(Qt::CustomContextMenu);
    grdRegs->verticalHeader()->setDefaultSectionSize(grdRegs->fontMetrics().height() + 6);
    // The row-number column is headed "No." in the grid's corner.
    if (auto* corner = grdRegs->findChild<QAbstractButton*>()) {
        // The table has no setter for a corner caption, so a label is laid inside the corner
        // button. That button is found as the first QAbstractButton under the table, so this must
        // run before other buttons are placed in it.
        auto* no = new QLabel(QStringLiteral("No."), corner);
        no->setObjectName(QStringLiteral("lblNo"));
        no->setAlignment(Qt::AlignCenter);
        auto* cornerLayout = new QHBoxLayout(corner);
        cornerLayout->setContentsMargins(0, 0, 0, 0);
        cornerLayout->addWidget(no);
    }
    // As the label's buddy the table takes the focus on the label's mnemonic, Alt+R. Captions set
    // later need to keep the ampersand in "T&ransient" for this to go on working.
    lblGrid->setBuddy(grdRegs);
    left->addWidget(grdRegs, 1);
    body->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    fraMode = new QGroupBox(QStringLiteral("Data &Mode:"), central);
    auto* mg = new QGridLayout(fraMode);
    optData[0] = new QRadioButton(QStringLiteral("Absolute"), fraMode);
    optData[1] = new QRadioButton(QStringLiteral("Relative (%)"), fraMode);
    optData[0]->setChecked(true);
    chkCycles = new QCheckBox(QStringLiteral("Time in Cycles"), fraMode);
    chkSteady = new QCheckBox(QStringLiteral("Use Steady State"), fraMode);
    txtVNom = new QLineEdit(display(120, "##0.0"), fraMode);
    txtFNom = new QLineEdit(display(60, "##0.0"), fraMode);
    mg->addWidget(optData[0], 0, 0);
    mg->addWidget(optData[1], 0, 1);
    mg->addWidget(chkCycles, 1, 0);
    mg->addWidget(chkSteady, 1, 1);
    mg->addWidget(new QLabel(QStringLiteral("V_nom:"), fraMode), 2, 0);
    mg->addWidget(txtVNom, 2, 1);
    mg->addWidget(new QLabel(QStringLiteral("F_nom:"), fraMode), 3, 0);
    mg->addWidget(txtFNom, 3, 1);
    // Absolute is the initial choice, and the nominal values and the steady state option apply to
    // relative entries; optData_Click() enables the three together.
    txtVNom->setEnabled(false);
    txtFNom->setEnabled(false);
    chkSteady->setEnabled(false);
    // Relative entries are taken of these values: a number in the
    // workstation's notation, to the thousandth a program file may hold.
    RoundEntryBox(txtVNom, EntryRule{QStringLiteral("##0.0##"), {}, QStringLiteral("V_nom")});
    RoundEntryBox(txtFNom, EntryRule{QStringLiteral("##0.0##"), {}, QStringLiteral("F_nom")});
    right->addWidget(fraMode);

    // Alt+A is the Transient menu's; the frame goes by Alt+P, which nothing
    // else of the window takes.
    fraPhase = new QGroupBox(QStringLiteral("&Phase:"), central);
    auto* ph = new QHBoxLayout(fraPhase);
    for (int i = 0; i < 3; ++i) {
        chkPhase[size_t(i)] = new QCheckBox(fraPhase);
        ph->addWidget(chkPhase[size_t(i)]);
    }
    chkPhase[0]->setChecked(true);
    right->addWidget(fraPhase);

    auto* fraRun = new QGroupBox(QStringLiteral("Run:"), central);
    auto* rg = new QGridLayout(fraRun);
    optMode[0] = new QRadioButton(QStringLiteral("Conti&nuous"), fraRun);
    optMode[1] = new QRadioButton(QStringLiteral("R&un"), fraRun);
    optMode[1]->setChecked(true);
    txtMode = new QLineEdit(QStringLiteral("1"), fraRun);
    txtMode->setMaximumWidth(60);
    rg->addWidget(optMode[0], 0, 0, 1, 3);
    rg->addWidget(optMode[1], 1, 0);
    rg->addWidget(txtMode, 1, 1);
    rg->addWidget(new QLabel(QStringLiteral("times"), fraRun), 1, 2);
    right->addWidget(fraRun);

    auto* fraTrig = new QGroupBox(QStringLiteral("Trigger source:"), central);
    auto* tg = new QVBoxLayout(fraTrig);
    // The order matters beyond the captions: runSettings() reads index 1 as External and 2 as Bus,
    // and setProgram() uses a TrigSource value directly as the index.
    const char* trigNames[] = {"Immediate", "External Trigger", "GPIB bus GET"};
    for (int i = 0; i < 3; ++i) {
        optTrigSource[size_t(i)] = new QRadioButton(QString::fromLatin1(trigNames[i]), fraTrig);
        tg->addWidget(optTrigSource[size_t(i)]);
    }
    optTrigSource[0]->setChecked(true);
    right->addWidget(fraTrig);

    fraStep = new QGroupBox(QStringLiteral("Step:"), central);
    fraStep->setToolTip(QStringLiteral("Pace transient using dwell time only (Auto) or triggered (Once)"));
    auto* sg = new QHBoxLayout(fraStep);
    optAuto = new QRadioButton(QStringLiteral("Auto"), fraStep);
    optOnce = new QRadioButton(QStringLiteral("Once"), fraStep);
    optAuto->setChecked(true);
    sg->addWidget(optAuto);
    sg->addWidget(optOnce);
    // Starts locked to agree with the Immediate trigger chosen above; optTrigSource_Click() keeps
    // the two in step afterwards.
    fraStep->setEnabled(false);
    right->addWidget(fraStep);

    chkBanner = new QCheckBox(QStringLiteral("Show Popup when done"), central);
    chkMonitor = new QCheckBox(QStringLiteral("Monitor output."), central);
    right->addWidget(chkBanner);
    right->addWidget(chkMonitor);

    lblTrigger = new QLabel(QStringLiteral("Trigger Waveform Acquisition at step number :"), central);
    lblTrigger->setWordWrap(true);
    right->addWidget(lblTrigger);
    auto* trigRow = new QHBoxLayout;
    txtTrigger = new QLineEdit(QStringLiteral("1"), central);
    txtTrigger->setMaximumWidth(60);
    spnTrigger[0] = new QToolButton(central);
    spnTrigger[0]->setArrowType(Qt::UpArrow);
    spnTrigger[1] = new QToolButton(central);
    spnTrigger[1]->setArrowType(Qt::DownArrow);
    trigRow->addWidget(txtTrigger);
    trigRow->addWidget(spnTrigger[0]);
    trigRow->addWidget(spnTrigger[1]);
    trigRow->addStretch();
    right->addLayout(trigRow);

    auto* buttons = new QHBoxLayout;
    cmdStart = new QPushButton(QStringLiteral("&Start"), central);
    cmdStop = new QPushButton(QStringLiteral("S&top"), central);
    MarkRunStop(cmdStop);
    cmdStop->setEnabled(false);
    buttons->addWidget(cmdStart);
    buttons->addWidget(cmdStop);
    right->addLayout(buttons);
    right->addStretch();
    body->addLayout(right);
    top->addLayout(body, 1);
    setCentralWidget(central);
    StatusBar1 = new QLabel(QStringLiteral("Ready..."), this);
    statusBar()->addWidget(StatusBar1, 1);
    resize(900, 640);

    // The buttons and boxes are wired to clicked, which setChecked() does not emit. Code that
    // changes an option, such as setProgram(), therefore has to call the matching handler itself
    // to bring the dependent controls along.
    connect(cmdStart, &QPushButton::clicked, this, &frmTrans::cmdStart_Click);
    connect(cmdStop, &QPushButton::clicked, this, &frmTrans::cmdStop_Click);
    for (int i = 0; i < 2; ++i) {
        connect(optData[size_t(i)], &QRadioButton::clicked, this, [this, i] { optData_Click(i); });
        connect(optMode[size_t(i)], &QRadioButton::clicked, this, [this, i] { optMode_Click(i); });
        connect(spnTrigger[size_t(i)], &QToolButton::clicked, this, [this, i] { spnTrigger_Click(i); });
    }
    for (int i = 0; i < 3; ++i)
        connect(optTrigSource[size_t(i)], &QRadioButton::clicked, this, [this, i] { optTrigSource_Click(i); });
    connect(chkCycles, &QCheckBox::clicked, this, &frmTrans::chkCycles_Click);
    connect(chkMonitor, &QCheckBox::clicked, this, &frmTrans::chkMonitor_Click);
    // The run count and the trigger step are whole numbers, taken when their
    // entry ends or when Start or Save uses them, never corrected as typed.
    RoundEntryBox(txtMode, RunCountRule());
    RoundEntryBox(txtTrigger, TriggerStepRule());
    OnEntryLeft(txtVNom, [this] { txtVNom_LostFocus(); });
    OnEntryLeft(txtFNom, [this] { txtFNom_LostFocus(); });
    // Qt counts rows and columns from 0, the step grid from 1, so leaving table cell (0, 1)
    // validates row 1, column 2. A previous index of -1 means no cell was current, so there is
    // nothing to check.
    connect(grdRegs, &QTableWidget::currentCellChanged, this, [this](int, int, int prevRow, int prevCol) {
        if (m_inGridUpdate || prevRow < 0 || prevCol < 0)
            return;
        LeaveCell(prevRow + 1, prevCol + 1);
    });
    // itemChanged fires for any cell and also for changes of flags or alignment. Just the Type
    // column acts here, since the type decides which other cells of the row are in use; other
    // columns wait until the cell is left.
    connect(grdRegs, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        // A new step type lays its row out at once.
        if (m_inGridUpdate || it->column() != col::Type - 1)
            return;
        LeaveCell(it->row() + 1, col::Type);
    });
    // No menu opens: a right click empties the cell under the pointer through RightClick(), and a
    // click outside the cells does nothing.
    connect(grdRegs, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const QModelIndex i = grdRegs->indexAt(p);
        if (i.isValid())
            RightClick(i.row() + 1, i.column() + 1);
    });
}

void frmTrans::buildMenus()
{
    QMenu* file = menuBar()->addMenu(LoadResString(1000));
    // The file actions keep their own door in this window's run; beside
    // another window's run they touch only this window.
    mnuFNew = file->addAction(LoadResString(1001), this, &frmTrans::mnuFNew_Click);
    ui::ActsBesideARun({mnuFNew, file->addAction(LoadResString(1002), this, &frmTrans::mnuFOpen_Click),
                        file->addAction(LoadResString(1004), this, &frmTrans::mnuFSave_Click),
                        file->addAction(LoadResString(1005), this, &frmTrans::mnuFAs_Click)});
    file->addSeparator();
    mnuFPrint = file->addAction(LoadResString(1010), this, &frmTrans::mnuFPrint_Click);
    file->addSeparator();
    // Close can be chosen at any time because closeEvent() itself turns it down while this
    // window's run is active.
    ui::ActsBesideARun(file->addAction(LoadResString(1012), this, &QWidget::close));
    QMenu* edit = menuBar()->addMenu(LoadResString(1020));
    edit->addAction(LoadResString(1027), this, &frmTrans::mnuEInsert_Click);
    edit->addAction(LoadResString(1028), this, &frmTrans::mnuEDelete_Click);
    QMenu* trans = menuBar()->addMenu(LoadResString(1140));
    // The menu entries share the buttons' handlers, so each handler checks the state for itself
    // rather than relying on which control was used.
    mnuTRun = trans->addAction(LoadResString(1061), this, &frmTrans::cmdStart_Click);
    mnuTStop = trans->addAction(LoadResString(1062), this, &frmTrans::cmdStop_Click);
    MarkRunStop(mnuTStop);
    mnuTStop->setEnabled(false);
    menuBar()->addAction(LoadResString(1090), this, [] { ShowHelpTopic(110); });
}

// ---------------------------------------------------------------- options

void frmTrans::optData_Click(int index)
{
    // Index 0 is absolute, 1 relative. Only the headings change; numbers already in the grid are
    // not converted, so a 100 entered as volts then stands for 100 percent. Both header items must
    // exist, and build() creates none, so the grid has to be set up before a list is loaded.
    const bool relative = index == 1;
    optData[size_t(index)]->setChecked(true);
    txtVNom->setEnabled(relative);
    txtFNom->setEnabled(relative);
    chkSteady->setEnabled(relative);
    grdRegs->horizontalHeaderItem(col::Volt - 1)->setText(relative ? QStringLiteral("Volt (%)") : QStringLiteral("Voltage"));
    grdRegs->horizontalHeaderItem(col::Freq - 1)->setText(relative ? QStringLiteral("Freq. (%)") : QStringLiteral("Freq."));
}

void frmTrans::optMode_Click(int index)
{
    // Checks the button itself because setProgram() and a failed load call this without a click.
    // The count box is open in Run mode alone, and cmdStart_Click() likewise skips its check in
    // Continuous mode.
    optMode[size_t(index)]->setChecked(true);
    txtMode->setEnabled(index == 1);
}

void frmTrans::optTrigSource_Click(int index)
{
    optTrigSource[size_t(index)]->setChecked(true);
    // With Immediate there is no trigger to pace single steps, so pacing returns to Auto and the
    // choice is locked. Since this overwrites the pacing, setProgram() calls it before restoring
    // the saved Auto or Once.
    if (index == 0) {
        optAuto->setChecked(true);
        fraStep->setEnabled(false);
    } else {
        fraStep->setEnabled(true);
    }
}

void frmTrans::chkCycles_Click()
{
    // The same condition is used by InitTransientGrid() and validationContext(); the three must
    // agree, or the heading would show one unit while the checks apply another. Times already
    // entered are not converted.
    const bool cycles = chkCycles->isChecked() && gOutputMode == OutputMode::Ac;
    grdRegs->horizontalHeaderItem(col::Time - 1)->setText(cycles ? QStringLiteral("Cycles") : QStringLiteral("Time (s)"));
}

void frmTrans::chkMonitor_Click()
{
    const MonitorServices& mon = MonitorServicesInUse();
    // The service is an optional callback, so it is tested before the call. Clearing the box
    // closes nothing.
    if (chkMonitor->isChecked() && mon.showMeasWindow)
        mon.showMeasWindow();
}

void frmTrans::txtVNom_LostFocus()
{
    // Text that is no number is its rule's to refuse, never a limit.
    const std::optional<AcceptedEntry> e = AcceptEntry(txtVNom->text(), QStringLiteral("##0.0##"));
    if (!e)
        return;
    // Narrowed to float to match the limits, so that an entry equal to a limit is not taken as
    // beyond it through a difference in precision.
    const float v = float(e->value);
    if (dcMode()) {
        // DC allows either polarity, up to the limit of the selected range. With a limit of 400,
        // an entry of -450 becomes -400.0, while -350 is left exactly as typed.
        const float l = gVoltRange == VoltRange::High ? gDcVoltLimitHigh : gDcVoltLimitLow;
        if (v > l)
            txtVNom->setText(display(l, "##0.0"));
        else if (v < -l)
            txtVNom->setText(display(-l, "#0.0"));
    } else {
        // AC amplitude has no sign, so the range runs from 0 to the limit. With a limit of 300,
        // 350 becomes 300.0 and -5 becomes 0.0.
        const float l = gVoltRange == VoltRange::High ? gAcVoltLimitHigh : gAcVoltLimitLow;
        if (v > l)
            txtVNom->setText(display(l, "##0.0"));
        else if (v < 0)
            txtVNom->setText(display(0, "#0.0"));
    }
}

void frmTrans::txtFNom_LostFocus()
{
    const std::optional<AcceptedEntry> e = AcceptEntry(txtFNom->text(), QStringLiteral("##0.0##"));
    if (!e)
        return;
    // Unlike the voltage, the frequency has a lower bound other than zero: with bounds of 45 and
    // 500, an entry of 40 becomes 45.0 and 600 becomes 500.0.
    const float f = float(e->value);
    if (f > gFreqMax)
        txtFNom->setText(display(gFreqMax, "###0.0"));
    else if (f < gFreqMin)
        txtFNom->setText(display(gFreqMin, "##0.0"));
}

void frmTrans::spnTrigger_Click(int index)
{
    // A step from the number the box holds by its rule's reading (a text
    // that is no number counts as 0); the result is a row of the grid.
    const std::optional<AcceptedEntry> e = AcceptEntry(txtTrigger->text(), QStringLiteral("0"), DisplayDecimalChar());
    const qint64 v = e ? qint64(e->value) : 0;
    const qint64 rows = StepRows;
    qint64 next = v;
    // Index 0 is the up arrow, 1 the down arrow. Up takes 0 to 1 and 5 to 6, and stays put on the
    // last row; down takes 5 to 4, stays at 1, and brings a number past the last row back to it.
    if (index == 0)
        next = v < 1 ? 1 : v < rows ? v + 1 : v;
    else
        next = v > rows ? rows : v > 1 ? v - 1 : v;
    // The box is rewritten when the number changes or its text could not be read. In the
    // unreadable case v is 0, and either arrow writes 1: up by its own step, down by the floor
    // applied here.
    if (next != v || !e)
        txtTrigger->setText(QString::number(next < 1 ? 1 : next));
}

void frmTrans::Form_Activate()
{
    // Runs whenever the window becomes active, because phase mode, model and acquisition mode are
    // globals that can change while another window is in front.
    if (threePhase()) {
        fraPhase->setEnabled(true);
        chkPhase[1]->setEnabled(!IsSplitPhase(gModelIndex));
    } else {
        fraPhase->setEnabled(false);
        // Single-phase output always means phase A, so ticks left over from three-phase use are
        // cleared; runSettings() would otherwise pass them on.
        chkPhase[0]->setChecked(true);
        chkPhase[1]->setChecked(false);
        chkPhase[2]->setChecked(false);
    }
    // Skipped while Start is disabled: during a run the runner governs this box through
    // setMonitorEnabled(), and switching windows must not undo that.
    if (cmdStart->isEnabled()) {
        if (gWaveAcqMode)
            chkMonitor->setChecked(false);
        chkMonitor->setEnabled(!gWaveAcqMode);
    }
}

bool frmTrans::event(QEvent* e)
{
    // The options are refreshed first and the event is still passed on, as QMainWindow needs to
    // see the activation too.
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    return QMainWindow::event(e);
}

void frmTrans::closeEvent(QCloseEvent* e)
{
    if (RunInProgress()) {
        dialogs().message(QStringLiteral("Transient execution in progress. Cannot close\r\n"
                                         "transient window as requested. Abort transient\r\n"
                                         "in progress first."),
                          gAppTitle, MsgIcon::Information);
        e->ignore();
        return;
    }
    // The save's result is not used: SaveTransientList() reports a failure in a message, and the
    // window closes all the same.
    SaveTransientList(AutosaveFile());
    e->accept();
}

void frmTrans::KeepProgramAtProgramEnd()
{
    if (!RunInProgress())
        SaveTransientList(AutosaveFile());
}

// -------------------------------------------------------------------- run

RunSettings frmTrans::runSettings() const
{
    // The number boxes are passed as text. The count may be unchecked in Continuous mode and the
    // nominal values in Absolute mode, because cmdStart_Click() takes those entries just in the
    // modes that use them.
    RunSettings s;
    s.absolute = optData[0]->isChecked();
    s.steady = chkSteady->isChecked();
    s.cycles = chkCycles->isChecked();
    s.vNomText = txtVNom->text();
    s.fNomText = txtFNom->text();
    for (int i = 0; i < 3; ++i)
        s.phases[size_t(i)] = chkPhase[size_t(i)]->isChecked();
    s.mode = optMode[0]->isChecked() ? RunMode::Continuous : RunMode::Run;
    s.runCountText = txtMode->text();
    s.trig = optTrigSource[2]->isChecked()   ? TrigSource::Bus
             : optTrigSource[1]->isChecked() ? TrigSource::External
                                             : TrigSource::Immediate;
    s.autoPacing = optAuto->isChecked();
    s.monitor = chkMonitor->isChecked();
    s.banner = chkBanner->isChecked();
    s.triggerText = txtTrigger->text();
    return s;
}

void frmTrans::cmdStart_Click()
{
    // The Run menu entry also arrives here, so the button's state serves as the guard against
    // starting twice.
    if (!cmdStart->isEnabled())
        return;
    // An open cell editor hands its entry to the grid first; a refused
    // entry runs nothing.
    if (!TakeOpenCell(grdRegs))
        return;
    // setRunning() disables the table, and a disabled widget cannot keep the keyboard focus, so
    // the focus is moved to a known place beforehand.
    if (QWidget* f = QApplication::focusWidget(); f && grdRegs->isAncestorOf(f))
        cmdStart->setFocus();
    // The nominal values of relative entries as the boxes stand, the focus
    // perhaps still in one: numbers held to the source's limits as on
    // leaving the box, or refused and nothing run.
    if (optData[1]->isChecked()) {
        if (!TakeEntryBoxes({txtVNom, txtFNom}))
            return;
        txtVNom_LostFocus();
        txtFNom_LostFocus();
    }
    // The run count (in Run mode) and the trigger step likewise: the run
    // takes what the boxes show.
    if (optMode[1]->isChecked() && !TakeEntryBox(txtMode))
        return;
    if (!TakeEntryBox(txtTrigger))
        return;
    ui::ShowBusyPointer();
    // The settings are collected at the last moment, after the boxes above have been rounded or
    // limited, so the runner receives the same text the operator sees.
    m_runner->start(runSettings());
    ui::ShowNormalPointer();
}

void frmTrans::cmdStop_Click()
{
    // Taken whenever the run is on (Stop is enabled from the checks on),
    // not only once the source is programmed.
    if (m_runner->active())
        m_runner->stop();
}

void frmTrans::setRunning(bool running)
{
    ShowRunControls(this, cmdStart, cmdStop, running, {grdRegs});
    // ShowRunControls() is given the two buttons and the table but not the menu actions, so these
    // are switched here and must mirror Start and Stop.
    mnuTRun->setEnabled(!running);
    grdRegs->setEnabled(!running);
    mnuTStop->setEnabled(running);
}

void frmTrans::setStatus(const QString& text) { StatusBar1->setText(text); }

void frmTrans::selectRow(int row)
{
    // Keeps the change of current cell from being taken as the operator leaving a cell, which
    // would validate it and perhaps raise a message in mid-run. The flag ends as false, not at its
    // earlier value, so do not call this while a GridUpdate guard is held.
    m_inGridUpdate = true;
    // Rows count from 1, so step 3 selects table row 2; 0 or less means no step and removes both
    // the selection and the current cell.
    if (row >= 1) {
        grdRegs->setCurrentCell(row - 1, 0);
        grdRegs->selectRow(row - 1);
    } else {
        grdRegs->clearSelection();
        grdRegs->setCurrentCell(-1, -1);
    }
    m_inGridUpdate = false;
}

void frmTrans::setNominal(const QString& vNom, const QString& fNom)
{
    // The texts are shown exactly as the runner hands them over; the limit checks of the LostFocus
    // handlers are not applied here.
    txtVNom->setText(vNom);
    txtFNom->setText(fNom);
}

// Changes just whether the box can be used; its tick stays as it was.
void frmTrans::setMonitorEnabled(bool enabled) { chkMonitor->setEnabled(enabled); }

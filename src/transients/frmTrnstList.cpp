/*
 * Runs a window that edits transient lists in a grid, reads them from or writes them to a source,
 * runs them, and keeps them in list files. Three copies of the settings have to agree: the grid
 * cells, ListData and the boxes above the grid. Run, Write and the save paths first take an open
 * cell, then copy the grid into ListData, then pass ListData on; Read, New and Open go the other
 * way and redraw or clear the grid after changing ListData. A run polls inside its own click
 * handler, so events, a close among them, can reach the window while that handler is still on the
 * stack. File questions are answered through callbacks, and the answer checks again whether a run
 * has begun meanwhile.
 */
#include "frmTrnstList.h"
#include <core/SourceOwner.h>
#include <core/LineEnds.h>
#include <core/CommandServices.h>
#include <core/LinkHealth.h>
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <core/StringTable.h>
#include <core/ui/Captions.h>
#include <core/ui/EntryBox.h>
#include <core/ui/Help.h>
#include <core/ui/RunFocus.h>
#include <core/ui/SourceDoor.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/GridPrint.h>
#include <platform/NumberText.h>
#include <reports/ReportHelpers.h>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <core/InputHold.h>

namespace {
// The rules the repeat and start-phase boxes take an entry by, before their
// limits: a number in the workstation's notation; anything else is refused,
// never read as 1 or 0. The count as typed: ClampRepeatCount rounds it.
EntryRule RepeatEntryRule() { return EntryRule{QStringLiteral("0.######"), {}, QStringLiteral("Repeat")}; }
// The angle stored in a list file goes through this rule too, so a typed and a loaded angle end up
// with the same single decimal.
EntryRule PhaseAngleEntryRule() { return EntryRule{QStringLiteral("##0.0"), {}, QStringLiteral("Start at")}; }
}  // namespace

using namespace lists;

namespace {
const QString ListFilter = QStringLiteral("Transient List File (*.TRL)|*.TRL|All Files (*.*)|*.*");
// Set by the constructor and cleared by QPointer itself when the window is destroyed, so
// TransientListWindow returns null both before the first window exists and after it is gone. It
// does not own the window.
QPointer<frmTrnstList> g_instance;
}  // namespace

frmTrnstList* TransientListWindow() { return g_instance.data(); }

// The order matters: Form_Load checks boxes, sets captions and switches menu items, so both build
// steps must have created them first. Until Form_Load has run, the menus show bare string-table
// numbers.
frmTrnstList::frmTrnstList(QWidget* parent) : QMainWindow(parent)
{
    g_instance = this;
    setObjectName(QStringLiteral("frmTrnstList"));
    setWindowTitle(QStringLiteral("Transient Control"));
    buildControls();
    buildMenus();
    resize(760, 520);
    Form_Load();
}

frmTrnstList::~frmTrnstList() = default;

// Creates the widgets and wires them, but leaves the starting choices to Form_Load. Children are
// owned by their Qt parents, so nothing here is deleted by hand.
void frmTrnstList::buildControls()
{
    auto* central = new QWidget(this);
    setCentralWidget(central);
    m_top = new QWidget(central);
    auto* top = new QHBoxLayout(m_top);
    top->setContentsMargins(6, 4, 6, 4);

    fraTrigSource = new QGroupBox(QStringLiteral("Trigger Source:"), m_top);
    fraTrigSource->setObjectName(QStringLiteral("fraTrigSource"));
    auto* trigLayout = new QVBoxLayout(fraTrigSource);
    auto* trigGroup = new QButtonGroup(fraTrigSource);
    // The position in this array is the trigger index used throughout: 0 is Immediate, 1 External,
    // 2 Bus. triggerSettings, fileContents and the list file rely on the same order, so a
    // reordering would change what saved files mean.
    const char* trigCaptions[3] = {"Immediate", "ExtTrig", "GPIB GET"};
    for (int i = 0; i < 3; ++i) {
        auto* o = new QRadioButton(QString::fromLatin1(trigCaptions[i]), fraTrigSource);
        o->setObjectName(QStringLiteral("optTrigSource_%1").arg(i));
        optTrigSource[size_t(i)] = o;
        trigGroup->addButton(o, i);
        trigLayout->addWidget(o);
        // clicked comes only from the user, not from setChecked. Code that picks a trigger source
        // itself has to bring the Step frame into line as well, as applyFileContents does by
        // calling optTrigSource_Click.
        connect(o, &QRadioButton::clicked, this, [this, i] { optTrigSource_Click(i); });
    }

    fraStep = new QGroupBox(QStringLiteral("Step:"), m_top);
    fraStep->setObjectName(QStringLiteral("fraStep"));
    fraStep->setToolTip(QStringLiteral("Pace transient using dwell time only (Auto) or triggered (Once)"));
    auto* stepLayout = new QVBoxLayout(fraStep);
    optAuto = new QRadioButton(QStringLiteral("Auto"), fraStep);
    optAuto->setObjectName(QStringLiteral("optAuto"));
    optOnce = new QRadioButton(QStringLiteral("Once"), fraStep);
    optOnce->setObjectName(QStringLiteral("optOnce"));
    stepLayout->addWidget(optAuto);
    stepLayout->addWidget(optOnce);

    auto* repeatBox = new QWidget(m_top);
    auto* repeatLayout = new QVBoxLayout(repeatBox);
    repeatLayout->setContentsMargins(0, 0, 0, 0);
    chkRetrigger = new QCheckBox(QStringLiteral("Retrig"), repeatBox);
    chkRetrigger->setObjectName(QStringLiteral("chkRetrigger"));
    chkRetrigger->setToolTip(QStringLiteral("Select to force retrigger for each repeat"));
    lblRepeat = new QLabel(QStringLiteral("&Repeat:"), repeatBox);
    lblRepeat->setObjectName(QStringLiteral("lblRepeat"));
    txtRepeat = new QLineEdit(QStringLiteral("1"), repeatBox);
    txtRepeat->setObjectName(QStringLiteral("txtRepeat"));
    txtRepeat->setMaximumWidth(70);
    lblRepeat->setBuddy(txtRepeat);
    repeatLayout->addWidget(chkRetrigger);
    repeatLayout->addWidget(lblRepeat);
    repeatLayout->addWidget(txtRepeat);
    RoundEntryBox(txtRepeat, RepeatEntryRule());
    connect(txtRepeat, &QLineEdit::returnPressed, this, &frmTrnstList::txtRepeat_LostFocus);
    // The filter lets eventFilter see the reason for a focus loss, which decides whether the entry
    // is taken. Return is handled by the connection above, since it leaves the focus where it is.
    txtRepeat->installEventFilter(this);

    fraPhaseAngle = new QGroupBox(QStringLiteral("&Phase Angle:"), m_top);
    fraPhaseAngle->setObjectName(QStringLiteral("fraPhaseAngle"));
    auto* phaseLayout = new QGridLayout(fraPhaseAngle);
    optPhaseAngle[0] = new QRadioButton(QStringLiteral("Start Randomly"), fraPhaseAngle);
    optPhaseAngle[1] = new QRadioButton(QStringLiteral("Start at:"), fraPhaseAngle);
    optPhaseAngle[0]->setObjectName(QStringLiteral("optPhaseAngle_0"));
    optPhaseAngle[1]->setObjectName(QStringLiteral("optPhaseAngle_1"));
    txtPhaseAngle = new QLineEdit(numtext::formatMask(0, QStringLiteral("##0.0"), decimalChar()), fraPhaseAngle);
    txtPhaseAngle->setObjectName(QStringLiteral("txtPhaseAngle"));
    txtPhaseAngle->setMaximumWidth(60);
    phaseLayout->addWidget(optPhaseAngle[0], 0, 0, 1, 2);
    phaseLayout->addWidget(optPhaseAngle[1], 1, 0);
    phaseLayout->addWidget(txtPhaseAngle, 1, 1);
    RoundEntryBox(txtPhaseAngle, PhaseAngleEntryRule());
    connect(txtPhaseAngle, &QLineEdit::returnPressed, this, &frmTrnstList::txtPhaseAngle_LostFocus);
    txtPhaseAngle->installEventFilter(this);

    fraSelection = new QGroupBox(QStringLiteral("&List Selections:"), m_top);
    fraSelection->setObjectName(QStringLiteral("fraSelection"));
    auto* selLayout = new QGridLayout(fraSelection);
    for (int i = 0; i < 4; ++i) {
        // Box 0 is the frequency and boxes 1 to 3 are the voltages. Form_Load replaces the shared
        // "Volt Select" caption with one that names the letter.
        auto* c = new QCheckBox(i == 0 ? QStringLiteral("Freq Select") : QStringLiteral("Volt Select"), fraSelection);
        c->setObjectName(QStringLiteral("chkSelect_%1").arg(i));
        chkSelect[size_t(i)] = c;
        // Fills column by column: boxes 0 and 1 go in the first column, 2 and 3 in the second. Box
        // 2, for example, lands in row 0, column 1.
        selLayout->addWidget(c, i % 2, i / 2);
    }

    auto* buttons = new QWidget(m_top);
    auto* buttonLayout = new QVBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    cmdStart = new QPushButton(QStringLiteral("&Start"), buttons);
    cmdStart->setObjectName(QStringLiteral("cmdStart"));
    cmdStop = new QPushButton(QStringLiteral("S&top"), buttons);
    MarkRunStop(cmdStop);
    cmdStop->setObjectName(QStringLiteral("cmdStop"));
    auto* output = new QWidget(buttons);
    auto* outLayout = new QHBoxLayout(output);
    outLayout->setContentsMargins(0, 0, 0, 0);
    imgOutput = new QLabel(output);
    imgOutput->setObjectName(QStringLiteral("imgOutput"));
    QPixmap lamp(14, 14);
    lamp.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the label; a pixmap
        // should not be copied or used while a painter is still active on it.
        QPainter p(&lamp);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(255, 0, 0));
        p.setPen(QColor(128, 0, 0));
        p.drawEllipse(1, 1, 12, 12);
    }
    imgOutput->setPixmap(lamp);
    lblOutput = new QLabel(LoadResString(1121), output);
    lblOutput->setObjectName(QStringLiteral("lblOutput"));
    outLayout->addWidget(imgOutput);
    outLayout->addWidget(lblOutput);
    buttonLayout->addWidget(cmdStart);
    buttonLayout->addWidget(cmdStop);
    buttonLayout->addWidget(output);
    connect(cmdStart, &QPushButton::clicked, this, &frmTrnstList::cmdStart_Click);
    connect(cmdStop, &QPushButton::clicked, this, &frmTrnstList::cmdStop_Click);

    top->addWidget(fraTrigSource);
    top->addWidget(fraStep);
    top->addWidget(repeatBox);
    top->addWidget(fraPhaseAngle);
    top->addWidget(fraSelection);
    top->addStretch(1);
    top->addWidget(buttons);

    grdTransList = new QTableWidget(central);
    grdTransList->setObjectName(QStringLiteral("grdTransList"));
    // Row height follows the font, with 8 pixels to spare, so text is not cut off when a larger
    // font is in use.
    grdTransList->verticalHeader()->setDefaultSectionSize(grdTransList->fontMetrics().height() + 8);

    lblComment = new QLabel(QStringLiteral("Comment:"), central);
    lblComment->setObjectName(QStringLiteral("lblComment"));
    txtComment = new QLineEdit(central);
    txtComment->setObjectName(QStringLiteral("txtComment"));

    StatusBar1 = new QLabel(LoadResString(1135), this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->addWidget(StatusBar1, 1);
}

void frmTrnstList::buildMenus()
{
    // Menu items carry their string-table id; LoadResStrings puts the texts in.
    auto item = [](QMenu* m, const char* name, int id) {
        QAction* a = m->addAction(QString::number(id));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("1000"));
    file->setObjectName(QStringLiteral("mnuFule"));
    mnuFNew = item(file, "mnuFNew", 1001);
    mnuFOpen = item(file, "mnuFOpen", 1002);
    mnuFSave = item(file, "mnuFSave", 1004);
    mnuFAs = item(file, "mnuFAs", 1005);
    file->addSeparator();
    mnuFPrint = item(file, "mnuFPrint", 1010);
    file->addSeparator();
    mnuFExit = item(file, "mnuFExit", 1012);
    // The file actions keep their own door in this window's run; beside
    // another window's run they touch only this window.
    ui::ActsBesideARun({mnuFNew, mnuFOpen, mnuFSave, mnuFAs, mnuFExit});
    QMenu* edit = menuBar()->addMenu(QStringLiteral("1020"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    mnuEInsert = item(edit, "mnuEInsert", 1027);
    mnuEDelete = item(edit, "mnuEDelete", 1028);
    QMenu* trans = menuBar()->addMenu(QStringLiteral("1140"));
    trans->setObjectName(QStringLiteral("mnuTrans"));
    mnuTRun = item(trans, "mnuTRun", 1061);
    mnuTStop = item(trans, "mnuTStop", 1062);
    MarkRunStop(mnuTStop);
    trans->addSeparator();
    mnuTRead = item(trans, "mnuTRead", 1141);
    mnuTWrite = item(trans, "mnuTWrite", 1142);
    mnuHelp = menuBar()->addAction(QStringLiteral("1090"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));

    connect(mnuFNew, &QAction::triggered, this, &frmTrnstList::mnuFNew_Click);
    connect(mnuFOpen, &QAction::triggered, this, &frmTrnstList::mnuFOpen_Click);
    connect(mnuFSave, &QAction::triggered, this, &frmTrnstList::mnuFSave_Click);
    connect(mnuFAs, &QAction::triggered, this, &frmTrnstList::mnuFAs_Click);
    connect(mnuFPrint, &QAction::triggered, this, &frmTrnstList::mnuFPrint_Click);
    connect(mnuFExit, &QAction::triggered, this, &frmTrnstList::mnuFExit_Click);
    connect(mnuEInsert, &QAction::triggered, this, &frmTrnstList::mnuEInsert_Click);
    connect(mnuEDelete, &QAction::triggered, this, &frmTrnstList::mnuEDelete_Click);
    connect(mnuTRun, &QAction::triggered, this, &frmTrnstList::mnuTRun_Click);
    connect(mnuTStop, &QAction::triggered, this, &frmTrnstList::mnuTStop_Click);
    connect(mnuTRead, &QAction::triggered, this, &frmTrnstList::mnuTRead_Click);
    connect(mnuTWrite, &QAction::triggered, this, &frmTrnstList::mnuTWrite_Click);
    connect(mnuHelp, &QAction::triggered, this, &frmTrnstList::mnuHelp_Click);
}

// Sets the starting state: Immediate trigger, Auto step with its frame locked, random start phase,
// and the three voltages selected. The frequency box is not touched and so stays unchecked. The
// grid is laid out before it is filled.
void frmTrnstList::Form_Load()
{
    LoadResStrings(this);
    const char letters[3] = {'A', 'B', 'C'};
    for (int i = 1; i <= 3; ++i)
        chkSelect[size_t(i)]->setText(QStringLiteral("Volt ") + QLatin1Char(letters[i - 1]) + QStringLiteral(" Select"));
    optTrigSource[0]->setChecked(true);
    // Done by hand because setChecked on the Immediate button does not run optTrigSource_Click.
    // Together with the Auto choice below, it gives the same state a click on Immediate would.
    fraStep->setEnabled(false);
    optAuto->setChecked(true);
    optPhaseAngle[0]->setChecked(true);
    for (int i = 1; i <= 3; ++i)
        chkSelect[size_t(i)]->setChecked(true);
    setRunning(false);
    Initialize_Grid(MaxPoints, ListCount);
    ShowListData();
}

QChar frmTrnstList::decimalChar() const { return DisplayDecimalChar(); }

void frmTrnstList::warn(const QString& text) { dialogs().message(text, gAppTitle, MsgIcon::Exclamation); }

// ActivationChange arrives both when the window gains and when it loses activation; the
// isActiveWindow test lets only the gain through to Form_Activate.
void frmTrnstList::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

void frmTrnstList::Form_Activate()
{
    // What was typed into the grid goes into the list data before the grid
    // is laid out and filled again, so switching windows loses nothing.
    if (m_gridShown)
        ReadGridIntoListData();
    Initialize_Grid(MaxPoints, ListCount);
    ShowListData();
    m_gridShown = true;
    // The repeat count is read back only when nothing else talks to the
    // source: activated beside another window's run, or inside another
    // request's wait, the window sends nothing and keeps its box. The query
    // lets events in, and a close among them may take the window with it.
    if (!m_runner.running() && !AnyRunInProgress() && !ExchangeWaiting()) {
        const QPointer<frmTrnstList> self(this);
        const QString count = QueryListCount();
        if (!self)
            return;
        // On an idle link, the count the source reports replaces whatever the box held at each
        // activation.
        txtRepeat->setText(count);
    }
    ShowOutputState(this);
}

// Closing during a run takes two passes. The first asks the run to stop and refuses the close;
// when the run returns, mnuTRun_Click sees m_closeAfterRun and calls close() again, which then
// gets past the running test.
void frmTrnstList::closeEvent(QCloseEvent* e)
{
    // A run polls inside this window's handler: the window goes once the run
    // has noticed the stop.
    if (m_runner.running()) {
        m_closeAfterRun = true;
        m_runner.requestStop();
        e->ignore();
        return;
    }
    // Beside another window's run the source's modes are that run's: the
    // window closes without setting them back (nothing would go out).
    if (gInterfaceType != LinkKind::None && !SourceRefusesHere())
        SetFixedModes(ListSource::fromSourceState());
    e->accept();
}

// The check boxes are offset by one against the voltage array: box 0 is the frequency, so box 1
// gives volt[0] and box 3 gives volt[2]. A change to the box order has to be made here as well.
lists::ListSelections frmTrnstList::selections() const
{
    ListSelections s;
    s.freq = chkSelect[0]->isChecked();
    for (int i = 0; i < 3; ++i)
        s.volt[size_t(i)] = chkSelect[size_t(i + 1)]->isChecked();
    return s;
}

// The repeat count and the angle are passed on as text, just as the boxes show them. mnuTRun_Click
// therefore calls takeEntries first, so that they have been through their rules and limits by the
// time they are read.
lists::TriggerSettings frmTrnstList::triggerSettings() const
{
    TriggerSettings t;
    t.repeatText = txtRepeat->text();
    t.step = optAuto->isChecked() ? StepMode::Auto : StepMode::Once;
    // Immediate is the fallback, used when neither of the other two buttons is checked.
    t.source = optTrigSource[2]->isChecked()   ? TriggerSource::Bus
               : optTrigSource[1]->isChecked() ? TriggerSource::External
                                               : TriggerSource::Immediate;
    t.retrigger = chkRetrigger->isChecked();
    t.startAtPhase = optPhaseAngle[1]->isChecked();
    t.phaseAngleText = txtPhaseAngle->text();
    return t;
}

// Keeps the buttons and the menu in step. The two menu items always get opposite states, so
// exactly one of Run and Stop can be chosen.
void frmTrnstList::setRunning(bool running)
{
    ShowRunControls(this, cmdStart, cmdStop, running);
    mnuTRun->setEnabled(!running);
    mnuTStop->setEnabled(running);
}

void frmTrnstList::setStatus(const QString& text) { StatusBar1->setText(text); }

void frmTrnstList::showOutputState() { ShowOutputState(this); }

// ---- Transient menu ----

void frmTrnstList::mnuTRun_Click()
{
    // The run lets events in while it polls, so Run can be chosen again from inside the run.
    // Without this test, a second run would start on top of the first.
    if (m_runner.running())
        return;
    // A run sends what the grid and the boxes show, also when Run is chosen
    // while a cell or a box still has the focus; an entry refused as the
    // press took the focus runs nothing.
    if (!TakeOpenCell(grdTransList) || !takeEntries())
        return;
    ReadGridIntoListData();
    // Returns only when the run is over, so the lines below are where a close put off by
    // closeEvent is carried out.
    m_runner.run(ListData, ListSource::fromSourceState(), selections(), triggerSettings());
    if (m_closeAfterRun) {
        // Cleared before close(), so the flag cannot close the window again after a later run.
        // close() comes last because the handler has nothing left to do with the window.
        m_closeAfterRun = false;
        close();
    }
}

// Only a request: the run ends once its polling notices it, and control then goes back to
// mnuTRun_Click.
void frmTrnstList::mnuTStop_Click() { m_runner.requestStop(); }

// Sends the lists and the selections but no trigger settings, so the repeat and phase boxes are
// not checked here as they are for a run.
void frmTrnstList::mnuTWrite_Click()
{
    if (!TakeOpenCell(grdTransList))
        return;
    ReadGridIntoListData();
    m_runner.write(ListData, ListSource::fromSourceState(), selections());
}

// ListData is filled in place and then redrawn, so the source's lists replace what the grid
// showed. The note, if there is one, is shown last, when the window already holds the new lists
// and count.
void frmTrnstList::mnuTRead_Click()
{
    const QString note = ReadListsFromSource(ListData, ListSource::fromSourceState());
    // Marks the lists as coming from the source rather than a file. New, a successful Open and a
    // successful save reset it.
    m_listsFromSource = true;
    ClearGrid();
    ShowListData();
    txtRepeat->setText(QueryListCount());
    if (!note.isEmpty())
        dialogs().message(note, gAppTitle, MsgIcon::Information);
}

// Immediate forces Auto and locks the Step frame; the other sources only unlock it. The earlier
// step is not remembered: going from ExtTrig with Once to Immediate and back leaves Auto checked.
void frmTrnstList::optTrigSource_Click(int index)
{
    if (index == 0) {
        optAuto->setChecked(true);
        fraStep->setEnabled(false);
    } else {
        fraStep->setEnabled(true);
    }
}

bool frmTrnstList::eventFilter(QObject* watched, QEvent* e)
{
    // The boxes are brought into range when the focus moves to another
    // control of this window, not when a menu opens or another window is
    // activated: Run from the menu sends the repeat box as it stands.
    if (e->type() == QEvent::FocusOut && (watched == txtRepeat || watched == txtPhaseAngle)) {
        const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
        if (why != Qt::PopupFocusReason && why != Qt::ActiveWindowFocusReason) {
            if (watched == txtRepeat)
                txtRepeat_LostFocus();
            else
                txtPhaseAngle_LostFocus();
        }
    }
    // The event is passed on after the entry has been handled, so the line edit still does its own
    // work on losing the focus.
    return QMainWindow::eventFilter(watched, e);
}

// A number is held to its limits; text the box's rule refuses is left to
// it (told, and the value before put back), never read as 1 or 0.
void frmTrnstList::txtRepeat_LostFocus()
{
    // TakeEntry gives either an accepted value or a refusal. Only an accepted value is clamped and
    // written back; after a refusal this handler leaves the text as it is.
    const auto taken = TakeEntry(txtRepeat->text(), RepeatEntryRule(), decimalChar());
    if (const AcceptedEntry* e = std::get_if<AcceptedEntry>(&taken))
        txtRepeat->setText(ClampRepeatCount(e->value));
}

// The rule serves only as a gate here. The clamp works from the box's text rather than the
// accepted value, and both use the same decimal character.
void frmTrnstList::txtPhaseAngle_LostFocus()
{
    if (std::holds_alternative<AcceptedEntry>(TakeEntry(txtPhaseAngle->text(), PhaseAngleEntryRule(), decimalChar())))
        txtPhaseAngle->setText(ClampPhaseAngleEntry(txtPhaseAngle->text(), decimalChar()));
}

bool frmTrnstList::takeEntries()
{
    // As the boxes stand, the focus perhaps still in one: each through its
    // rule, then held to its limits as on leaving it.
    if (!TakeEntryBoxes({txtRepeat, txtPhaseAngle}))
        return false;
    txtRepeat_LostFocus();
    txtPhaseAngle_LostFocus();
    return true;
}

// ---- File menu ----

void frmTrnstList::mnuFNew_Click()
{
    // While this window's list runs, the window shows the list that runs:
    // the file actions are refused whole, and so is an answer that comes
    // once the run has begun.
    if (ui::OwnRunRefuses(this, running()))
        return;
    dialogs().askYesNo(QStringLiteral("This operation will erase all transient") + CrLf +
                           QStringLiteral("information shown in this window!") + CrLf +
                           QStringLiteral("Are you sure you want to continue ?"),
                       gAppTitle, MsgIcon::Question, true, [this](bool yes) {
                           if (!yes || ui::OwnRunRefuses(this, running()))
                               return;
                           // Both the grid and ListData have to be emptied. If cells were left in
                           // the grid, the next ReadGridIntoListData would bring the old lists
                           // back.
                           ClearGrid();
                           ListData.clear();
                           // The cleared lists are no file's: Save asks for a name rather
                           // than writing empty lists over the file last opened or saved.
                           ListFileName.clear();
                           m_listsFromSource = false;
                       });
}

// Collects what a list file holds. The lists come from ListData and not from the grid, so a caller
// must run ReadGridIntoListData first or the latest cell edits are missing from the file.
lists::ListFileContents frmTrnstList::fileContents() const
{
    ListFileContents c;
    c.comment = txtComment->text();
    c.listCount = ClampRepeatEntry(txtRepeat->text()).toInt();
    for (int i = 0; i < 4; ++i)
        c.select[size_t(i)] = chkSelect[size_t(i)]->isChecked() ? 1 : 0;
    c.phaseOption = {optPhaseAngle[0]->isChecked(), optPhaseAngle[1]->isChecked()};
    c.phaseAngle = float(PhaseAngleFromText(txtPhaseAngle->text(), decimalChar()));
    // Index 0, Immediate, stands unless a checked button is found.
    c.triggerIndex = 0;
    for (int i = 0; i < 3; ++i)
        if (optTrigSource[size_t(i)]->isChecked())
            c.triggerIndex = i;
    c.autoStep = optAuto->isChecked();
    c.onceStep = optOnce->isChecked();
    c.lists = ListData;
    return c;
}

// Puts a loaded file into the boxes and ListData but leaves the grid alone. The caller redraws it
// afterwards; otherwise the next ReadGridIntoListData would overwrite the loaded lists with the
// old cells.
void frmTrnstList::applyFileContents(const lists::ListFileContents& c)
{
    if (!c.comment.isEmpty())
        txtComment->setText(c.comment);
    // The count and the start phase are held to the boxes' limits as a
    // typed entry is, so the window shows what a run then sends.
    txtRepeat->setText(ClampRepeatCount(c.listCount));
    for (int i = 0; i < 4; ++i)
        chkSelect[size_t(i)]->setChecked(c.select[size_t(i)] == 1);
    for (int i = 0; i < 2; ++i)
        if (c.phaseOption[size_t(i)])
            optPhaseAngle[size_t(i)]->setChecked(true);
    // The angle from the file's digits, through the box's rule: "45.35"
    // shows and runs as 45.4, as typed, not as the single it was stored in.
    double phase = double(qBound(-360.0f, c.phaseAngle, 360.0f));
    if (!c.phaseAngleText.isEmpty()) {
        const auto taken = TakeStoredEntry(c.phaseAngleText, PhaseAngleEntryRule(), decimalChar());
        if (const auto* e = std::get_if<AcceptedEntry>(&taken))
            phase = qBound(-360.0, e->value, 360.0);
    }
    txtPhaseAngle->setText(numtext::formatMask(phase, QStringLiteral("##0.0"), decimalChar()));
    // An index outside 0 to 2, such as -1 or 5, falls back to Immediate instead of reaching past
    // the button array.
    const int trig = c.triggerIndex >= 0 && c.triggerIndex < 3 ? c.triggerIndex : 0;
    optTrigSource[size_t(trig)]->setChecked(true);
    // Has to come before the step flags, because it checks Auto for index 0. With index 1 and
    // onceStep set, the frame is unlocked here and Once is then checked below.
    optTrigSource_Click(trig);
    if (c.autoStep)
        optAuto->setChecked(true);
    if (c.onceStep)
        optOnce->setChecked(true);
    ListData = c.lists;
}

void frmTrnstList::mnuFOpen_Click()
{
    if (ui::OwnRunRefuses(this, running()))
        return;
    FileDialogOptions o;
    o.title = QStringLiteral("Open Transient List File...");
    o.filter = ListFilter;
    o.filterIndex = 1;
    // The answer comes through a callback, and a run may have begun by then, so openChosen tests
    // for that again before it touches anything.
    dialogs().openFileName(o, [this](const std::optional<QString>& chosen) {
        if (chosen)
            openChosen(*chosen);
    });
}

void frmTrnstList::openChosen(QString name)
{
    if (ui::OwnRunRefuses(this, running()))
        return;
    // Only a name with no "." anywhere, folders included, gets the extension.
    if (!name.contains(QLatin1Char('.')))
        name += QStringLiteral(".trl");
    if (!name.contains(QStringLiteral(".trl"), Qt::CaseInsensitive)) {
        dialogs().message(LoadResString(2046) + CrLf + LoadResString(2047) + QStringLiteral(".trl") +
                              QStringLiteral("."),
                          gAppTitle, MsgIcon::Information);
        return;
    }
    // Loaded into a local first, so a file that cannot be read leaves the boxes, ListData and
    // ListFileName as they were.
    ListFileContents c;
    const QString error = LoadListFile(name, c);
    if (!error.isEmpty()) {
        warn(error);
        return;
    }
    applyFileContents(c);
    ListFileName = name;
    m_listsFromSource = false;
    // Redrawn only after applyFileContents has put the new lists into ListData, since ShowListData
    // draws from there.
    ClearGrid();
    ShowListData();
}

void frmTrnstList::mnuFSave_Click()
{
    if (ui::OwnRunRefuses(this, running()))
        return;
    // Comes before the entry checks because mnuFAs_Click makes the same checks itself.
    if (ListFileName.isEmpty()) {
        mnuFAs_Click();
        return;
    }
    if (!TakeOpenCell(grdTransList) || !takeEntries())
        return;
    ReadGridIntoListData();
    const QString error = SaveListFile(ListFileName, fileContents());
    if (!error.isEmpty())
        warn(error);
    else
        m_listsFromSource = false;
}

void frmTrnstList::mnuFAs_Click()
{
    if (ui::OwnRunRefuses(this, running()))
        return;
    // Cell and boxes are settled before the dialog opens, so a refused entry is dealt with before
    // a name is asked for. The grid itself is read later, in saveChosen.
    if (!TakeOpenCell(grdTransList) || !takeEntries())
        return;
    FileDialogOptions o;
    o.title = QStringLiteral("Save Transient List File As...");
    o.filter = ListFilter;
    o.filterIndex = 1;
    o.fileName = ListFileName;
    dialogs().saveFileName(o, [this](const std::optional<QString>& chosen) {
        if (!chosen)
            return;
        const QString name = *chosen;
        // The name is captured by copy, since the confirmation may be answered after the outer
        // callback has returned.
        ConfirmOverwrite(name, LoadResString(1511) + CrLf + LoadResString(1512), gAppTitle, [this, name](bool yes) {
            if (yes)
                saveChosen(name);
        });
    });
}

// Reads the grid at the moment of saving, not when Save As was chosen. The name is kept only after
// a successful write, so a failed one leaves Save pointing at the file used before.
void frmTrnstList::saveChosen(const QString& name)
{
    if (ui::OwnRunRefuses(this, running()))
        return;
    ReadGridIntoListData();
    const QString error = SaveListFile(name, fileContents());
    if (!error.isEmpty()) {
        warn(error);
        return;
    }
    ListFileName = name;
    m_listsFromSource = false;
}

void frmTrnstList::mnuFPrint_Click()
{
    if (!TakeOpenCell(grdTransList))
        return;
    // Shared ownership keeps the printer alive until the callback has run, even if this handler
    // has returned by then. The lambda's copy is what holds it.
    auto printer = std::make_shared<QPrinter>();
    ShowPrintDialog(printer, this, true, [this, printer](bool chosen) {
        if (!chosen)
            return;
        const QString error = PrintListGrid(*printer);
        if (!error.isEmpty())
            dialogs().message(error, gAppTitle, MsgIcon::Information);
    });
}

// Goes through closeEvent like the window's own close button, so a run in progress is stopped
// first here too.
void frmTrnstList::mnuFExit_Click() { close(); }

void frmTrnstList::mnuHelp_Click() { ShowHelpTopic(800); }

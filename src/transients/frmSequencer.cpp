/*
 * Runs a window in which an operator edits a grid of test steps, loads and saves it, runs it
 * against the source and prints the result. m_grid holds the contents and the table widget mirrors
 * it: refreshGrid carries m_grid to the table, cellEdited carries an accepted entry back.
 * StartSequenceRun hands m_grid to a SequenceRunner with a set of callbacks and repeats passes
 * while the loop option stays ticked. m_running guards edits and file actions during a run, and a
 * disabled Stop item is how a stop request reaches the runner. When a run ends its facts and grid
 * are copied to m_ran, which later prints use in place of the live grid.
 */
#include "frmSequencer.h"
#include <core/ui/EntryBox.h>
#include <core/ui/SourceDoor.h>
#include <core/NumberEntry.h>
#include <platform/NumberText.h>
#include "SequenceReport.h"
#include <core/CommandServices.h>
#include <core/LinkHealth.h>
#include <core/StartGate.h>
#include <core/Numbers.h>
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <core/ui/Help.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/Paths.h>
#include <reports/ReportHelpers.h>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <platform/GridPrint.h>
#include <QPrinter>
#include <platform/WholeFile.h>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <core/InputHold.h>

using namespace sequence;

namespace {
// A QPointer turns null by itself when the window is destroyed, so SequencerWindow returns null
// instead of a dangling pointer once the window has gone.
QPointer<frmSequencer> g_sequencer;
bool dcMode() { return gOutputMode == OutputMode::Dc; }

// Gathers the source's limits from the program's globals at the moment of the call. Cell entries
// ask for them anew each time, so a changed output mode or limit applies to the next entry; a run
// asks once, before its first pass.
RangeLimits sourceLimits()
{
    RangeLimits l;
    l.dcMode = dcMode();
    l.freqMin = gFreqMin;
    l.freqMax = gFreqMax;
    l.acVoltHigh = gAcVoltLimitHigh;
    l.dcVoltHigh = gDcVoltLimitHigh;
    l.currentMax = gCurrentMax;
    return l;
}

// A dot anywhere in the string counts as an extension: "ramp" becomes "ramp.seq", while "ramp.txt"
// is kept as it is.
QString withSeq(const QString& name) { return name.contains(QLatin1Char('.')) ? name : name + QStringLiteral(".seq"); }
}  // namespace

frmSequencer* SequencerWindow() { return g_sequencer.data(); }

frmSequencer::frmSequencer(QWidget* parent) : QMainWindow(parent)
{
    g_sequencer = this;
    setObjectName(QStringLiteral("frmSequencer"));
    setWindowTitle(QStringLiteral("Stimulus / Response Test Sequencer"));
    build();
    buildMenus();
    // Form_Load.
    tbsPhase->addTab(QStringLiteral("Phase &A"));
    // A split-phase model gets two tabs, A and C, so the tab at index 1 is phase C there and phase
    // B elsewhere. selectedPhase depends on this order when it turns the tab index into a phase
    // number.
    if (!IsSplitPhase(gModelIndex))
        tbsPhase->addTab(QStringLiteral("Phase &B"));
    tbsPhase->addTab(QStringLiteral("Phase &C"));
    InitSequenceGrid();
    ClearSequenceGrid();
    ParametersChanged = false;
    AbortRequested = false;
    CurrentFileName.clear();
    Form_Activate();
}

frmSequencer::~frmSequencer()
{
    // A cell editor still open is committed as the widgets go, after this
    // window's own members are gone: nothing of it reaches them.
    if (grdSequence)
        grdSequence->disconnect(this);
}

// Creates the widgets, each owned through its Qt parent, so the raw member pointers need no
// delete. The constructor calls it first, because the tabs and the grid must exist before they are
// filled.
void frmSequencer::build()
{
    auto* central = new QWidget(this);
    auto* top = new QVBoxLayout(central);
    tbsPhase = new QTabBar(central);
    tbsPhase->setObjectName(QStringLiteral("tbsPhase"));
    top->addWidget(tbsPhase);
    // The table counts rows and columns from 0, while m_grid counts its cells from 1 and keeps the
    // row labels and column headers at index 0. Each crossing between the two adds or takes away
    // 1.
    grdSequence = new QTableWidget(Rows, Columns, central);
    grdSequence->setObjectName(QStringLiteral("grdSequence"));
    grdSequence->setContextMenuPolicy(Qt::CustomContextMenu);
    grdSequence->verticalHeader()->setDefaultSectionSize(grdSequence->fontMetrics().height() + 6);
    // The columns share the grid's width.
    grdSequence->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    top->addWidget(grdSequence, 1);

    auto* bottom = new QHBoxLayout;
    auto* fraTestEnds = new QGroupBox(QStringLiteral("End of Test options:"), central);
    auto* fraTestOptions = new QGroupBox(QStringLiteral("Execution options:"), central);
    auto* endsLayout = new QVBoxLayout(fraTestEnds);
    auto* optsLayout = new QVBoxLayout(fraTestOptions);
    // The tips, the captions and the reads in runOptions share one order by index. Moving an entry
    // in one of them without the others would tie a check box to the wrong option.
    const char* tips[] = {"Print a test report after test is completed", "Print or save only when a FAIL occured",
                          "Save data to a new file after each test", "Turn AC Source output of at the end of the test",
                          "Repeat test sequence continuously", "Abort sequence on any compare failure",
                          "Changes voltage ranges based on requested voltage setting"};
    const QStringList captions = RunOptionCaptions();
    for (int i = 0; i < 7; ++i) {
        // Options 0 to 3 go in the end-of-test frame and 4 to 6 in the execution frame, so the
        // loop option at index 4 is the first box of the second frame.
        QGroupBox* frame = i < 4 ? fraTestEnds : fraTestOptions;
        chkTestOption[size_t(i)] = new QCheckBox(captions.at(i), frame);
        chkTestOption[size_t(i)]->setToolTip(QString::fromLatin1(tips[i]));
        (i < 4 ? endsLayout : optsLayout)->addWidget(chkTestOption[size_t(i)]);
    }
    bottom->addWidget(fraTestEnds);
    bottom->addWidget(fraTestOptions);

    auto* fraUserData = new QGroupBox(QStringLiteral("User Data:"), central);
    auto* ug = new QGridLayout(fraUserData);
    txtTestedBy = new QLineEdit(QStringLiteral("Test department"), fraUserData);
    txtTestedBy->setToolTip(QStringLiteral("Enter user or department info"));
    txtEUT = new QLineEdit(fraUserData);
    txtEUT->setToolTip(QStringLiteral("Equipment Under Test model"));
    txtComment = new QLineEdit(fraUserData);
    txtComment->setToolTip(QStringLiteral("General information about test conditions"));
    ug->addWidget(new QLabel(QStringLiteral("Tested by:"), fraUserData), 0, 0);
    ug->addWidget(txtTestedBy, 0, 1);
    ug->addWidget(new QLabel(QStringLiteral("EUT:"), fraUserData), 1, 0);
    ug->addWidget(txtEUT, 1, 1);
    ug->addWidget(new QLabel(QStringLiteral("Comment:"), fraUserData), 2, 0);
    ug->addWidget(txtComment, 2, 1);
    bottom->addWidget(fraUserData, 1);

    auto* outputBox = new QVBoxLayout;
    auto* img = new QLabel(QStringLiteral("●"), central);
    img->setObjectName(QStringLiteral("imgOutput"));
    img->setStyleSheet(QStringLiteral("color: red; font-size: 18pt;"));
    auto* lblOutput = new QLabel(QStringLiteral("Output ON"), central);
    lblOutput->setObjectName(QStringLiteral("lblOutput"));
    outputBox->addStretch();
    outputBox->addWidget(img, 0, Qt::AlignHCenter);
    outputBox->addWidget(lblOutput, 0, Qt::AlignHCenter);
    outputBox->addStretch();
    bottom->addLayout(outputBox);
    top->addLayout(bottom);
    setCentralWidget(central);

    StatusBar1[0] = new QLabel(QStringLiteral("Ready..."), this);
    StatusBar1[0]->setToolTip(QStringLiteral("Test Status"));
    statusBar()->addWidget(StatusBar1[0], 1);
    for (int i = 1; i < 3; ++i) {
        StatusBar1[size_t(i)] = new QLabel(this);
        StatusBar1[size_t(i)]->setAlignment(Qt::AlignCenter);
        StatusBar1[size_t(i)]->setMinimumWidth(90);
        StatusBar1[size_t(i)]->setToolTip(i == 1 ? QStringLiteral("System Time") : QStringLiteral("System Date"));
        statusBar()->addPermanentWidget(StatusBar1[size_t(i)]);
    }
    auto* clock = new QTimer(this);
    auto showClock = [this] {
        const QDateTime now = QDateTime::currentDateTime();
        StatusBar1[1]->setText(QLocale().toString(now.time(), QLocale::ShortFormat));
        StatusBar1[2]->setText(QLocale().toString(now.date(), QLocale::ShortFormat));
    };
    connect(clock, &QTimer::timeout, this, showClock);
    // Called once by hand, since the timer first fires after a full second and both labels would
    // be blank until then.
    showClock();
    clock->start(1000);
    resize(900, 700);

    connect(grdSequence, &QTableWidget::itemChanged, this, &frmSequencer::cellEdited);
    // The context menu signal serves as a plain right-click: no menu opens and the cell under the
    // pointer is erased at once. A click outside the cells gives an invalid index and does
    // nothing.
    connect(grdSequence, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const QModelIndex i = grdSequence->indexAt(p);
        if (i.isValid())
            RightClick(i.row() + 1, i.column() + 1);
    });
}

void frmSequencer::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // The file actions keep their own door in this window's run; beside
    // another window's run they touch only this window.
    ui::ActsBesideARun({file->addAction(QStringLiteral("&New"), this, &frmSequencer::mnuFNew_Click),
                        file->addAction(QStringLiteral("&Open..."), this, &frmSequencer::mnuFOpen_Click),
                        file->addAction(QStringLiteral("&Save"), this, &frmSequencer::mnuFSave_Click),
                        file->addAction(QStringLiteral("Save &As..."), this, &frmSequencer::mnuFSAs_Click)});
    file->addSeparator();
    file->addAction(QStringLiteral("&Print"), this, &frmSequencer::mnuFPrint_Click);
    file->addSeparator();
    file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
    QMenu* test = menuBar()->addMenu(QStringLiteral("&Test"));
    mnuTRun = test->addAction(QStringLiteral("&Run"), this, &frmSequencer::mnuTRun_Click);
    mnuTStop = test->addAction(QStringLiteral("St&op"), this, &frmSequencer::mnuTStop_Click);
    MarkRunStop(mnuTStop);
    // Stop is enabled just while a run may be stopped. The runner's stopRequested callback reads
    // this state, so the item works as a flag as well as a command.
    mnuTStop->setEnabled(false);
    QMenu* mode = test->addMenu(QStringLiteral("&Mode"));
    mnuTMNormal = mode->addAction(QStringLiteral("&Normal"), this, [this] { mnuTMode_Click(false); });
    mnuTMSingle = mode->addAction(QStringLiteral("&Single Step"), this, [this] { mnuTMode_Click(true); });
    mnuTMNormal->setCheckable(true);
    mnuTMSingle->setCheckable(true);
    mnuTMNormal->setChecked(true);
    test->addSeparator();
    test->addAction(QStringLiteral("&Clear Meas Data"), this, &frmSequencer::mnuTClear_Click);
    menuBar()->addAction(QStringLiteral("&Help"), this, [] { ShowHelpTopic(118); });
}

// ------------------------------------------------------------------ grid

void frmSequencer::InitSequenceGrid()
{
    // The output mode goes in because the grid's layout depends on it; Form_Activate applies it
    // again when the window is next activated.
    m_grid.init(dcMode());
    refreshGrid();
}

void frmSequencer::ClearSequenceGrid()
{
    m_grid.clear();
    grdSequence->clearSelection();
    refreshGrid();
    ForgetRefusedCells(grdSequence);
}

// Copies m_grid to the table: headers, hidden columns, texts, colours and flags. Items are made on
// the first call and reused after that, so the method can be called at any time, also from the
// runner's callbacks in the middle of a pass.
void frmSequencer::refreshGrid()
{
    // Setting an item's text, colour or flags emits itemChanged. Without this flag cellEdited
    // would take the window's own updates for operator entries and mark the parameters as changed.
    m_inRefresh = true;
    QStringList headers, labels;
    for (int c = 1; c <= Columns; ++c)
        headers << m_grid.header(c);
    for (int r = 1; r <= Rows; ++r)
        labels << m_grid.rowLabel(r);
    grdSequence->setHorizontalHeaderLabels(headers);
    grdSequence->setVerticalHeaderLabels(labels);
    for (int c = 1; c <= Columns; ++c)
        grdSequence->setColumnHidden(c - 1, m_grid.columnHidden(c));
    for (int r = 1; r <= Rows; ++r) {
        for (int c = 1; c <= Columns; ++c) {
            QTableWidgetItem* it = grdSequence->item(r - 1, c - 1);
            if (!it) {
                it = new QTableWidgetItem;
                grdSequence->setItem(r - 1, c - 1, it);
            }
            const Cell& x = m_grid.cell(r, c);
            if (it->text() != x.text)
                it->setText(x.text);
            it->setBackground(x.colour);
            it->setTextAlignment(c == int(Col::Status) ? Qt::AlignCenter : (Qt::AlignRight | Qt::AlignVCenter));
            // The Status column cannot be typed into. The flag is cleared on each refresh, so
            // newly made items are covered too.
            if (c == int(Col::Status))
                it->setFlags(it->flags() & ~Qt::ItemIsEditable);
        }
        // Step rows stand 4 pixels taller than the others. With a font height of 16 the default
        // row is 22 and a step row is 26.
        if (KindOfRow(r) == RowKind::Step)
            grdSequence->setRowHeight(r - 1, grdSequence->verticalHeader()->defaultSectionSize() + 4);
    }
    m_inRefresh = false;
}

// Takes what the operator typed into m_grid, or puts the old text back. m_grid changes last, after
// the entry has been accepted, so until then it still holds the value to restore.
void frmSequencer::cellEdited(QTableWidgetItem* item)
{
    if (m_inRefresh)
        return;
    const int r = item->row() + 1, c = item->column() + 1;
    // A run runs the steps the grid held at its Start: an edit that
    // reaches a cell meanwhile is put back.
    if (m_running) {
        m_inRefresh = true;
        item->setText(m_grid.text(r, c));
        m_inRefresh = false;
        return;
    }
    // An emptied number cell skips the range check below and is stored as empty text; columns
    // before Freq take any text.
    QString text = item->text().trimmed();
    if (c >= int(Col::Freq) && !text.isEmpty()) {
        // Number cells take numbers within the column's range only; a
        // refused entry leaves the cell as it was and says why. A number
        // taken is rounded once, to the decimals it is sent with (two for a
        // step's frequency, voltage and current limit), and shows with the
        // cell's three decimals.
        const ValueRange range = ColumnRange(c, sourceLimits());
        // With the two-decimal format an entry of 60.126 is taken as 60.13 and the cell shows
        // 60.130. The remaining number columns keep three decimals.
        const bool sent = c == int(Col::Freq) || c == int(Col::Volt) || c == int(Col::CurLim);
        const QChar dec = DisplayDecimalChar();
        const auto accepted =
            AcceptEntryInRange(text, sent ? QStringLiteral("##0.00") : QStringLiteral("##0.000"), dec,
                               {range.low, range.high, numtext::shortestDoubleText(range.low, dec),
                                numtext::shortestDoubleText(range.high, dec)});
        // The result holds either the accepted number or the text that says why it was refused, so
        // a null pointer here means a refusal and the std::get below finds its string.
        const auto* e = std::get_if<AcceptedEntry>(&accepted);
        m_inRefresh = true;
        item->setText(e ? NumberCellText(e->value) : m_grid.text(r, c));
        m_inRefresh = false;
        if (!e) {
            RefuseCellEntry(grdSequence, grdSequence->model()->index(item->row(), item->column()),
                            CellRefusal(m_grid.text(r, 0), m_grid.text(0, c), std::get<QString>(accepted)));
            return;
        }
        // Stored in the same form the cell now shows, so the next refreshGrid finds both texts
        // equal and leaves the cell alone.
        text = NumberCellText(e->value);
    }
    m_grid.setText(r, c, text);
    ParametersChanged = true;
}

// Erases one cell, given by its row and column counted from 1; lower values are ignored, which
// keeps labels and headers from being erased.
void frmSequencer::RightClick(int row, int column)
{
    if (row < 1 || column < 1)
        return;
    // Assigning a fresh Cell resets the colour along with the text, so no mark of an earlier
    // result stays behind on an empty cell.
    m_grid.cell(row, column) = Cell{};
    refreshGrid();
    ParametersChanged = true;
}

void frmSequencer::mnuTClear_Click()
{
    m_grid.clearRunResults();
    // The last run's record goes with its readings; otherwise Print would still print the run
    // whose results were just cleared.
    m_ran.reset();
    grdSequence->clearSelection();
    refreshGrid();
}

// ------------------------------------------------------------ activation

void frmSequencer::Form_Activate()
{
    tbsPhase->setVisible(gThreePhase == PhaseMode::Three);
    m_grid.applyOutputMode(dcMode());
    refreshGrid();
    ShowOutputState(this);
}

bool frmSequencer::event(QEvent* e)
{
    // The output mode and phase mode are globals that may change while another window is in front,
    // so they are read again each time this one becomes active.
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    return QMainWindow::event(e);
}

void frmSequencer::closeEvent(QCloseEvent* e)
{
    mnuTRun->setEnabled(true);
    // Disabling Stop is itself the stop request: the runner's callback sees it at its next check,
    // and the loop condition in StartSequenceRun sees it between passes.
    mnuTStop->setEnabled(false);
    if (m_running) {
        NoteOperatorAbort();
        // The pass ends at its next stop check; the window goes after it.
        m_closePending = true;
        // The run is still on the call stack and uses this window's members, so the close is
        // refused for now. StartSequenceRun calls close again once it has finished.
        e->ignore();
        return;
    }
    // With no unsaved changes the window closes at once. Otherwise the outcome of the question
    // decides, and saveAs receives the step that continues the close after the save dialog.
    const bool now =
        !ParametersChanged ||
        CloseAskingToSave(this, &m_closeAnswered,
                          QStringLiteral("You made changes to the test parameters.\rWould you like to save these changes?"),
                          gAppTitle, false, [this](std::function<void()> go) { saveAs(go); });
    if (now)
        e->accept();
    else
        e->ignore();
}

// ------------------------------------------------------------------ files

UserData frmSequencer::userData() const { return {txtTestedBy->text(), txtEUT->text(), txtComment->text()}; }

void frmSequencer::setUserData(const UserData& u)
{
    txtTestedBy->setText(u.testedBy);
    txtEUT->setText(u.eut);
    txtComment->setText(u.comment);
}

namespace {
const QString kOpenFilter = QStringLiteral("Sequence Test Files (*.seq)|*.SEQ|All Files (*.*)|*.*");
const QString kSaveFilter = QStringLiteral("Sequence Test File (*.seq)|*.SEQ|All Files (*.*)|*.*");
}

void frmSequencer::mnuFNew_Click()
{
    // While this window's sequence runs, the window shows the sequence that
    // runs: the file actions are refused whole, and so is an answer that
    // comes once the run has begun.
    if (ui::OwnRunRefuses(this, m_running))
        return;
    dialogs().askYesNo(QStringLiteral("This operation will erase all entries from the data entry grid.\r\n"
                                      "Are you sure you want to continue ?"),
                       gAppTitle, MsgIcon::Question, true, [this](bool yes) {
                           if (!yes || ui::OwnRunRefuses(this, m_running))
                               return;
                           InitSequenceGrid();
                           ClearSequenceGrid();
                           CurrentFileName.clear();
                           m_ran.reset();
                       });
}

void frmSequencer::mnuFOpen_Click()
{
    if (ui::OwnRunRefuses(this, m_running))
        return;
    // Before the first choice the dialog starts in the SEQ_Test folder of the user's data. Open
    // and Save As then share m_dialogName, so each starts from the path last chosen in either.
    if (m_dialogName.isEmpty())
        m_dialogName = paths::userDataFolder() + QStringLiteral("/SEQ_Test/*.seq");
    dialogs().openFileName({QStringLiteral("Open Sequence Test File..."), m_dialogName, {}, kOpenFilter, 1},
                           [this](const std::optional<QString>& name) {
                               if (name)
                                   openChosen(withSeq(*name));
                           });
}

void frmSequencer::openChosen(const QString& path)
{
    if (ui::OwnRunRefuses(this, m_running))
        return;
    // Remembered before the file is read, so after a failed load the next dialog still starts at
    // that path.
    m_dialogName = path;
    QString error;
    const auto loaded = LoadSequenceFile(path, &error);
    if (!loaded) {
        // The window keeps what it showed, user data included, with its
        // edits still unsaved: nothing of the unread file (nor of its
        // companion) may reach the current program's files at the next Save.
        dialogs().message("The sequence file could not be read:\r\n" + path + "\r\n" + error, gAppTitle,
                          MsgIcon::Critical);
        return;
    }
    // Starts from the texts now shown, so a field that the loader leaves untouched keeps its
    // present value instead of turning blank.
    UserData u = userData();
    LoadSequenceUserData(CompanionIniName(path), u);
    setUserData(u);
    m_grid = *loaded;
    // The record belongs to the replaced sequence; kept, it would be printed in place of the file
    // just opened.
    m_ran.reset();
    // The whole grid was replaced, hidden columns included, so the frequency column must be hidden
    // or shown again to suit the present output mode.
    m_grid.setColumnHidden(int(Col::Freq), dcMode());
    refreshGrid();
    ForgetRefusedCells(grdSequence);  // every cell is the file's now
    ParametersChanged = false;
    CurrentFileName = path;
}

// Writes the sequence and then its companion file, and tells the operator of a failure itself.
// True means both were written; callers clear ParametersChanged on that alone.
bool frmSequencer::saveTo(const QString& path)
{
    // The user data beside the sequence is written only with it: a sequence
    // that could not be written keeps its own user data.
    const QString error = SaveSequenceFile(path, m_grid);
    if (!error.isEmpty()) {
        dialogs().message("The sequence file could not be written:\r\n" + path + "\r\n" + error, gAppTitle,
                          MsgIcon::Critical);
        return false;
    }
    QString why;
    if (!SaveSequenceUserData(CompanionIniName(path), userData(), &why)) {
        dialogs().message(FileNotWrittenMessage(CompanionIniName(path), why), gAppTitle, MsgIcon::Critical);
        // The sequence file is already on disk here. Returning false leaves ParametersChanged as
        // it was, so closing the window still asks about unsaved changes that were pending.
        return false;
    }
    return true;
}

void frmSequencer::mnuFSave_Click()
{
    if (ui::OwnRunRefuses(this, m_running))
        return;
    // An editor still open holds text that m_grid has not received yet. It is taken in first,
    // since saving goes from m_grid; a refused entry stops the save.
    if (!TakeOpenCell(grdSequence))
        return;
    if (CurrentFileName.isEmpty()) {
        mnuFSAs_Click();
        return;
    }
    if (saveTo(CurrentFileName))
        ParametersChanged = false;
}

void frmSequencer::mnuFSAs_Click()
{
    if (ui::OwnRunRefuses(this, m_running))
        return;
    saveAs({});
}

// Asks for a name, confirms an overwrite, saves, and then calls the given continuation if there is
// one. Each answer may arrive after this method has returned, so the state it needs travels in the
// callbacks.
void frmSequencer::saveAs(std::function<void()> then)
{
    // The window can be destroyed while a dialog waits for its answer. The callbacks test this
    // pointer before they touch a member.
    QPointer<frmSequencer> self(this);
    auto after = [self, then] {
        if (self && then)
            then();
    };
    if (!TakeOpenCell(grdSequence)) {
        after();
        return;
    }
    if (m_dialogName.isEmpty())
        m_dialogName = paths::userDataFolder() + QStringLiteral("/SEQ_Test/*.seq");
    dialogs().saveFileName(
        {QStringLiteral("Save Sequence Test File..."), m_dialogName, {}, kSaveFilter, 1},
        [self, after](const std::optional<QString>& name) {
            if (!self || !name) {
                after();
                return;
            }
            const QString path = withSeq(*name);
            self->m_dialogName = path;
            ConfirmOverwrite(path, QStringLiteral("File specified already exists.\r\nDo you want to overwrite this file?"),
                             gAppTitle, [self, after, path](bool yes) {
                                 // The order matters: the window must still exist, the operator
                                 // must have agreed and no run may have begun while the question
                                 // was open. saveTo comes last, so nothing is written unless all
                                 // three hold.
                                 if (self && yes && !ui::OwnRunRefuses(self, self->m_running) &&
                                     self->saveTo(path)) {
                                     self->CurrentFileName = path;
                                     self->ParametersChanged = false;
                                 }
                                 after();
                             });
        });
}

// -------------------------------------------------------------------- run

int frmSequencer::selectedPhase() const
{
    // A tab bar with no current tab reports -1, which is taken as phase A. On a split-phase model
    // tab 1 gives 2; with three tabs the indexes 0, 1 and 2 are the phases themselves.
    const int tab = std::max(0, tbsPhase->currentIndex());
    if (IsSplitPhase(gModelIndex) && tab == 1)
        return 2;
    return tab;
}

RunOptions frmSequencer::runOptions() const
{
    RunOptions o;
    o.printReport = chkTestOption[0]->isChecked();
    o.failOnly = chkTestOption[1]->isChecked();
    o.saveData = chkTestOption[2]->isChecked();
    o.outputOff = chkTestOption[3]->isChecked();
    o.loop = chkTestOption[4]->isChecked();
    o.abortOnFail = chkTestOption[5]->isChecked();
    o.autoRange = chkTestOption[6]->isChecked();
    return o;
}

void frmSequencer::mnuTRun_Click()
{
    // Stop and a refused close enable Run again while the pass is still ending. The m_running test
    // is what then keeps a second run from starting inside the first.
    if (mnuTRun->isEnabled() && !m_running && TakeOpenCell(grdSequence))
        StartSequenceRun();
}

void frmSequencer::mnuTStop_Click()
{
    // Nothing of the run but its closing steps reaches the source from here.
    if (m_running)
        NoteOperatorAbort();
    mnuTStop->setEnabled(false);
    mnuTRun->setEnabled(true);
}

// The two items are not in an exclusive group, so each is set by hand. This also restores the tick
// that Qt removes when the already chosen item is clicked.
void frmSequencer::mnuTMode_Click(bool single)
{
    mnuTMSingle->setChecked(single);
    mnuTMNormal->setChecked(!single);
}

// Runs the whole sequence and returns after the last pass. The refusals come first, before any
// state is changed for the run; after the loop the controls are put back and a close asked for
// meanwhile is carried out.
void frmSequencer::StartSequenceRun()
{
    // A Start pressed while another part waits for the source (a meter's
    // tick) runs once that exchange has ended.
    if (StartWhenExchangeEnds(this, [this] { mnuTRun_Click(); },
                              [this](const QString& t) { StatusBar1[0]->setText(t); }))
        return;
    // One run in the program at a time.
    if (const QString why = RunStartRefusal(); !why.isEmpty()) {
        StatusBar1[0]->setText(why);
        return;
    }
    // The reports of an unattended loop must not wait for a dialog after
    // each pass: where they go is settled before the first step is sent
    // when every pass prints one. Under "Fail" a pass prints only when a
    // limit failed: the question waits for the first report to print.
    m_runReports = 0;
    m_runPrinterAsked = false;
    // chooseRunPrinter also returns true when no report is wanted or the destination is already
    // known, so false here means the operator declined the choice.
    if (!chkTestOption[1]->isChecked() && !chooseRunPrinter()) {
        StatusBar1[0]->setText(QStringLiteral("Run not started: no file chosen for the printed reports."));
        return;
    }
    const RunScope scope(ops::SequencerRun);
    AbortRequested = false;
    // The phase is read once and the tabs are disabled, so each pass and each report of this run
    // uses the same phase.
    const int phase = selectedPhase();
    m_runFacts = shownFacts(phase);
    tbsPhase->setEnabled(false);
    mnuTRun->setEnabled(false);
    mnuTStop->setEnabled(true);
    m_running = true;
    // The triggers are saved to be restored after the run. Turning them off keeps new editors from
    // opening, and cellEdited puts back an edit that still arrives.
    const auto editTriggers = grdSequence->editTriggers();
    grdSequence->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // These callbacks are the runner's way to the window: they show progress and answer its
    // questions. They capture this, which is why the window must outlive the loop.
    SequenceView view;
    view.status = [this](const QString& t) {
        StatusBar1[0]->setText(t);
        refreshGrid();
    };
    view.selectRow = [this](int row) {
        refreshGrid();
        if (row >= 1)
            grdSequence->selectRow(row - 1);
        else
            grdSequence->clearSelection();
    };
    view.showOutputState = [this] { ShowOutputState(this); };
    // Read at each call, so the operator can change between normal and single step during a run.
    view.singleStep = [this] { return mnuTMSingle->isChecked(); };
    view.stopRequested = [this] { return !mnuTStop->isEnabled(); };
    view.printReport = [this] {
        refreshGrid();
        return printPassReport();
    };
    SequenceRunner runner(m_grid, view);
    runner.setRangeLimits(sourceLimits());
    // Loop mode is read between passes, so clearing it ends a loop run.
    RunOptions opt = runOptions();
    // Done once ahead of the first pass; this loop does not clear the readings again between
    // passes.
    m_grid.clearRunResults();
    do {
        // The options are read anew for each pass and copied to the facts with the output mode, so
        // a report names what its own pass ran with even if a box was ticked in between.
        opt = runOptions();
        m_runFacts.options = opt;
        m_runFacts.mode = gOutputMode;
        runner.runPass(phase, gOutputMode, opt, CurrentFileName);
        // Input that came during the pass is taken in before the next one:
        // the program's end seen here ends the run here, as at a step's head.
        TakeInWaysOut();
    } while (chkTestOption[4]->isChecked() && mnuTStop->isEnabled() && !runner.abortRequested() && !m_closePending
             && !RunMustStop());
    AbortRequested = runner.abortRequested();
    refreshGrid();
    // Copies both the facts and the grid, so later edits, another tab or changed options do not
    // alter what Print shows of this run.
    m_ran = RunRecord{m_runFacts, m_grid};
    // Must be false before the close below; otherwise closeEvent would take the run as still going
    // and refuse again.
    m_running = false;
    grdSequence->setEditTriggers(editTriggers);
    tbsPhase->setEnabled(true);
    mnuTRun->setEnabled(true);
    mnuTStop->setEnabled(false);
    // Dropping the printer and the PDF name makes the next run ask afresh where its reports go.
    m_runPrinter.reset();
    m_runPdf.clear();
    m_runPrinterAsked = false;
    if (m_closePending) {
        m_closePending = false;
        // Kept for the end, when the controls are restored. This time closeEvent passes its
        // running check and can go on to the question about unsaved changes.
        close();
    }
}

// ------------------------------------------------------------------ report

ReportInfo frmSequencer::shownFacts(int phase) const
{
    ReportInfo info;
    info.appTitle = gAppTitle;
    info.modelName = gModelName;
    info.serialNumber = gSerialNumber;
    info.mode = gOutputMode;
    info.threePhase = gThreePhase == PhaseMode::Three;
    info.phase = phase;
    info.options = runOptions();
    return info;
}

// The facts come by value, so the user data and date go into a copy and the stored run record
// stays as it was. Printing the same run twice can therefore show a comment typed in between.
QString frmSequencer::reportError(QPrinter& printer, ReportInfo facts, const SequenceGrid& grid)
{
    facts.user = userData();
    facts.printedOn = programClock().now().date();
    QString error;
    gridprint::Print(printer, SequenceReportJob(facts), SequenceReportTable(grid), &error);
    return error;
}

// The phase argument counts just when there is neither a run nor a record. After a run on phase A,
// for example, a call with phase C still prints the phase A record.
QString frmSequencer::PrintSequenceReport(QPrinter& printer, int phase)
{
    // The run going on, as it stands (in progress, its readings so far);
    // else the last run's record while it stands: the readings with the
    // phase, output and options they were taken with, whichever tab is
    // chosen now.
    QString error;
    if (m_running) {
        ReportInfo during = m_runFacts;
        during.inProgress = true;
        error = reportError(printer, during, m_grid);
    } else {
        error = m_ran ? reportError(printer, m_ran->facts, m_ran->grid)
                      : reportError(printer, shownFacts(phase), m_grid);
    }
    if (!error.isEmpty())
        dialogs().message(error, gAppTitle, MsgIcon::Information);
    return error;
}

bool frmSequencer::chooseRunPrinter()
{
    if (!chkTestOption[0]->isChecked() || !printToPdf.isEmpty() || m_runPrinter)
        return true;
    // Set before the question, so a declined choice is remembered and later passes of the run do
    // not ask again.
    m_runPrinterAsked = true;
    m_runPrinter = ChooseReportPrinterStep(gAppTitle + QStringLiteral(" Stimulus - Response Test Report"));
    // Only a PDF choice leaves a name here. For a paper printer m_runPdf stays empty, and
    // printPassReport then leaves the printer's output setting alone.
    if (m_runPrinter && m_runPrinter->outputFormat() == QPrinter::PdfFormat)
        m_runPdf = m_runPrinter->outputFileName();
    return m_runPrinter != nullptr;
}

QString frmSequencer::printPassReport()
{
    // A preset PDF path needs no question, and each pass of a loop writes to that same name.
    if (!printToPdf.isEmpty()) {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printToPdf);
        return reportError(printer, m_runFacts, m_grid);
    }
    // The first report to print asks where reports go, once per run;
    // declined, no report of the run is printed.
    if (!m_runPrinter && !m_runPrinterAsked)
        chooseRunPrinter();
    if (!m_runPrinter)
        return QStringLiteral("No printer or file was chosen for the printed reports.");
    // The first report takes the chosen name, say "run.pdf"; from the second on, FreeFileName
    // supplies one, so a loop does not overwrite its earlier reports.
    if (!m_runPdf.isEmpty())
        m_runPrinter->setOutputFileName(m_runReports == 0 ? m_runPdf : FreeFileName(m_runPdf));
    // Counted before printing, so a report that fails still uses up the chosen name and the next
    // one goes to a free name.
    ++m_runReports;
    return reportError(*m_runPrinter, m_runFacts, m_grid);
}

void frmSequencer::printReport(int phase)
{
    // The callback shares ownership of the printer, which keeps it alive until the choice is
    // answered, even if this method has already returned.
    auto printer = std::make_shared<QPrinter>();
    PreparePrinter(printer, printToPdf, this, [this, printer, phase](bool chosen) {
        if (chosen)
            PrintSequenceReport(*printer, phase);
    });
}

void frmSequencer::mnuFPrint_Click()
{
    // The report prints the steps: a cell refused as the press took the
    // focus prints nothing.
    if (TakeOpenCell(grdSequence))
        printReport(selectedPhase());
}

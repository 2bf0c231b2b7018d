#include "frmFirmwareTest.h"
#include <core/SourceOwner.h>
#include <core/ui/SourceDoor.h>
#include "FirmwareRecord.h"
#include "FirmwareReport.h"
#include "GroupTestFile.h"
#include <core/CommandServices.h>
#include <core/SourceState.h>
#include <core/ui/Captions.h>
#include <core/ui/Help.h>
#include <core/ui/RunFocus.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/GridPrint.h>
#include <reports/ReportHelpers.h>
#include <reports/ReportSettings.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <core/InputHold.h>

frmFirmwareTest::frmFirmwareTest(FirmwareSelection sel, QWidget* parent)
    : ClosingDialog(parent), m_ownSelection(std::move(sel)), selection(m_ownSelection)
{
}

frmFirmwareTest::frmFirmwareTest(FirmwareSelection* external, QWidget* parent)
    : ClosingDialog(parent), selection(*external)
{
}

frmFirmwareTest::~frmFirmwareTest() = default;

FirmwareSourceFacts frmFirmwareTest::facts() const { return run ? run->facts() : CurrentFirmwareFacts(); }

QGroupBox* frmFirmwareTest::optionFrame(const QString& name, const QString& title, const QStringList& captions,
                                        QList<QRadioButton*>& buttons, const std::function<void(int)>& clicked)
{
    auto* box = new QGroupBox(title, this);
    box->setObjectName(name);
    auto* lay = new QHBoxLayout(box);
    const QString arrayName = name == "fraRevision" ? "optStandard" : name.mid(3).prepend("opt");
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions.at(i), box);
        b->setObjectName(QString("%1(%2)").arg(arrayName).arg(i));
        lay->addWidget(b);
        buttons << b;
        connect(b, &QRadioButton::clicked, this, [this, clicked, i] {
            if (!m_syncing)
                clicked(i);
        });
    }
    return box;
}

void frmFirmwareTest::buildWindow(const QString& caption, int helpTopic)
{
    m_helpTopic = helpTopic;
    setWindowTitle(caption);
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QMenuBar(this);
    outer->setMenuBar(bar);
    QMenu* file = bar->addMenu("&File");
    // The file actions keep their own door in this window's run; beside
    // another window's run they touch only this window.
    ui::ActsBesideARun({file->addAction("&New", this, &frmFirmwareTest::mnuFNew_Click),
                        file->addAction("&Open...", this, &frmFirmwareTest::mnuFOpen_Click),
                        file->addAction("&Save", this, &frmFirmwareTest::mnuFSave_Click),
                        file->addAction("Save &As...", this, &frmFirmwareTest::mnuFSAs_Click)});
    mnuFPrint = file->addAction("&Print...", this, &frmFirmwareTest::cmdPrint_Click);
    file->addAction("E&xit", this, &QDialog::close);
    QMenu* runMenu = bar->addMenu("&Run");
    mnuRAll = runMenu->addAction("&All", this, &frmFirmwareTest::cmdStart_Click);
    mnuRStop = runMenu->addAction("St&op", this, &frmFirmwareTest::cmdAbort_Click);
    MarkRunStop(mnuRStop);
    bar->addAction("&Help", this, [this] { ShowHelpTopic(m_helpTopic); });

    // The test tabs across the whole width, so that every tab of the strip
    // shows (no scroll arrows); below them the options in columns, the user
    // data, the buttons and the bars: all of it whole on a 1024 x 768 screen.
    tabSections = new QTabWidget(this);
    tabSections->setObjectName("tabSections");
    tabSections->setMinimumWidth(440);
    outer->addWidget(tabSections, 1);
    for (int g = 0; g < selection.groups.size(); ++g) {
        auto* page = new QWidget;
        page->setObjectName(QString("fraTestMode(%1)").arg(g));
        auto* lay = new QVBoxLayout(page);
        QList<QCheckBox*> boxes;
        const TestGroup& group = selection.groups.at(g);
        for (int b = 0; b < group.boxes.size(); ++b) {
            auto* c = new QCheckBox(group.boxes.at(b).caption, page);
            c->setObjectName(QString("%1(%2)").arg(group.arrayName).arg(b));
            connect(c, &QCheckBox::toggled, this, [this, g, b](bool on) {
                if (m_syncing)
                    return;
                selection.box(g, b).value = on ? 1 : 0;
                testBox_Click();
            });
            lay->addWidget(c);
            boxes << c;
        }
        lay->addStretch();
        chk << boxes;
        fraTestMode << page;
        tabSections->addTab(page, group.tabCaption);
    }
    auto* obsPage = new QWidget;
    obsPage->setObjectName(QString("fraTestMode(%1)").arg(selection.groups.size()));
    auto* obsLay = new QVBoxLayout(obsPage);
    txtObservations = new QPlainTextEdit(obsPage);
    txtObservations->setObjectName("txtObservations");
    connect(txtObservations, &QPlainTextEdit::textChanged, this,
            [this] { selection.observations = txtObservations->toPlainText(); });
    obsLay->addWidget(txtObservations);
    fraTestMode << obsPage;
    tabSections->addTab(obsPage, "Observations");
    connect(tabSections, &QTabWidget::currentChanged, this, &frmFirmwareTest::tabSections_Click);

    options = new QWidget(this);
    options->setObjectName("options");
    auto* body = new QHBoxLayout(options);
    body->setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout;
    body->addLayout(column, 1);
    auto* column2 = new QVBoxLayout;
    body->addLayout(column2, 1);
    fraStandard = optionFrame(selection.window == FirmwareWindow::Do160 ? "fraStandard" : "fraRevision",
                              selection.window == FirmwareWindow::Do160    ? "Standard:"
                              : selection.window == FirmwareWindow::Mil704 ? "&Revision:"
                                                                           : "Mil-Std 704 &Rev:",
                              selection.standardCaptions, optStandard, [this](int i) { optStandard_Click(i); });
    column->addWidget(fraStandard);
    addOwnOptions(column, body);
    column->addStretch();
    fraPhase = optionFrame("fraPhase", "Select &Phase:", selection.phaseCaptions, optPhase,
                           [this](int i) { optPhase_Click(i); });
    column2->addWidget(fraPhase);
    auto* nominal = new QHBoxLayout;
    auto* lblFType = new QLabel("Fnom:", this);
    lblFType->setObjectName("lblFType");
    nominal->addWidget(lblFType);
    lblFNom = new QLabel(this);
    lblFNom->setObjectName("lblFNom");
    nominal->addWidget(lblFNom);
    nominal->addStretch();
    imgOutput = new QLabel(QString::fromUtf8("\u25cf"), this);
    imgOutput->setObjectName("imgOutput");
    imgOutput->setStyleSheet("color: red;");
    lblOutput = new QLabel(this);
    lblOutput->setObjectName("lblOutput");
    nominal->addWidget(imgOutput);
    nominal->addWidget(lblOutput);
    column2->addLayout(nominal);

    lblTestTime = new QLabel("Times: hh:mm:ss", this);
    lblTestTime->setObjectName("lblTestTime");
    // Room for the estimate's lines from the start: the window does not
    // grow once the estimate is shown.
    lblTestTime->setMinimumHeight(4 * lblTestTime->fontMetrics().lineSpacing());
    lblTestTime->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column2->addWidget(lblTestTime);
    column2->addStretch();
    outer->addWidget(options);

    // The user data three to a row, the comment across the whole width.
    auto* user = new QGroupBox("User Data:", this);
    user->setObjectName("fraUserData");
    auto* form = new QGridLayout(user);
    auto edit = [&](QLineEdit*& e, const char* name, const char* label, QString FirmwareSelection::*field,
                    const char* tip, int row, int col, int span) {
        e = new QLineEdit(selection.*field, user);
        e->setObjectName(name);
        if (*tip)
            e->setToolTip(tip);
        connect(e, &QLineEdit::textChanged, this, [this, field](const QString& t) { selection.*field = t; });
        form->addWidget(new QLabel(label, user), row, 2 * col);
        form->addWidget(e, row, 2 * col + 1, 1, span);
    };
    edit(txtTestedBy, "txtTestedBy", "Tested by:", &FirmwareSelection::testedBy, "Enter user or department info", 0, 0,
         1);
    edit(txtEUT, "txtEUT", "EUT:", &FirmwareSelection::eut, "Equipment Under Test model", 0, 1, 1);
    edit(txtComment, "txtComment", "Comment:", &FirmwareSelection::comment, "General information about test conditions",
         2, 0, 5);
    edit(txtSite, "txtSite", "Test Site:", &FirmwareSelection::site, "", 0, 2, 1);
    edit(txtTemp, "txtTemp", "Temp:", &FirmwareSelection::temperature, "", 1, 0, 1);
    edit(txtHumidity, "txtHumidity", "Hum:", &FirmwareSelection::humidity, "", 1, 1, 1);
    edit(txtPressure, "txtPressure", "Press:", &FirmwareSelection::pressure, "", 1, 2, 1);
    for (int col : {1, 3, 5})
        form->setColumnStretch(col, 1);
    outer->addWidget(user);

    auto* buttons = new QHBoxLayout;
    auto button = [&](QPushButton*& b, const char* name, const char* text, void (frmFirmwareTest::*slot)()) {
        b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    button(cmdStart, "cmdStart", "S&tart", &frmFirmwareTest::cmdStart_Click);
    button(cmdAbort, "cmdAbort", "&Abort", &frmFirmwareTest::cmdAbort_Click);
    MarkRunStop(cmdAbort);
    addOwnButtons(buttons);
    button(cmdSelect, "cmdSelect", "Select All", &frmFirmwareTest::cmdSelect_Click);
    button(cmdUnselect, "cmdUnselect", "Unselect All", &frmFirmwareTest::cmdUnselect_Click);
    button(cmdPrint, "cmdPrint", "Print Report", &frmFirmwareTest::cmdPrint_Click);
    outer->addLayout(buttons);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setValue(0);
    outer->addWidget(ProgressBar1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    statusPanel = new QLabel("Status", StatusBar1);
    statusPanel->setObjectName("StatusBar1Panel1");
    StatusBar1->addWidget(statusPanel, 1);
    outer->addWidget(StatusBar1);
    refreshFromSelection();

    tabSections->setMinimumWidth(qMax(tabSections->minimumWidth(), tabSections->tabBar()->sizeHint().width() + 8));
}

// The size the layout asks for once activation has shown what the source
// offers, as far as the screen has room for it under a window frame.
void frmFirmwareTest::fitToContents()
{
    ResizeToDesign(this, sizeHint());
    FitOnScreen(this);
}

void frmFirmwareTest::refreshFromSelection()
{
    m_syncing = true;
    for (int g = 0; g < chk.size(); ++g) {
        for (int b = 0; b < chk.at(g).size(); ++b) {
            const TestBox& box = selection.box(g, b);
            QCheckBox* c = chk[g][b];
            c->setText(box.caption);
            c->setCheckState(box.value == 2 ? Qt::PartiallyChecked : box.value == 1 ? Qt::Checked : Qt::Unchecked);
            c->setVisible(box.visible);
            c->setEnabled(box.enabled);
        }
    }
    for (int i = 0; i < optStandard.size(); ++i) {
        optStandard[i]->setChecked(i == selection.standard);
        optStandard[i]->setEnabled(selection.standardEnabled.value(i, true));
    }
    for (int i = 0; i < optPhase.size(); ++i) {
        optPhase[i]->setChecked(i == selection.phase);
        optPhase[i]->setEnabled(selection.phaseEnabled.value(i, true));
    }
    if (!(run && run->running()))
        fraPhase->setEnabled(selection.phaseFrameEnabled);
    lblFNom->setText(selection.nominalFrequencyText);
    if (txtObservations->toPlainText() != selection.observations)
        txtObservations->setPlainText(selection.observations);
    for (auto [e, v] : {std::pair{txtEUT, &selection.eut}, {txtTestedBy, &selection.testedBy},
                        {txtComment, &selection.comment}, {txtSite, &selection.site},
                        {txtTemp, &selection.temperature}, {txtHumidity, &selection.humidity},
                        {txtPressure, &selection.pressure}})
        if (e->text() != *v)
            e->setText(*v);
    refreshOwnOptions();
    m_syncing = false;
}

void frmFirmwareTest::setTabToolTips(const QMap<QString, QString>& tips)
{
    for (int t = 0; t < tabSections->count(); ++t)
        tabSections->setTabToolTip(t, tips.value(tabSections->tabText(t)));
}

QString frmFirmwareTest::statusText() const { return statusPanel->text(); }
QString frmFirmwareTest::testTimeText() const { return lblTestTime->text(); }

void frmFirmwareTest::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_activated) {
        m_activated = true;
        Form_Activate();
        fitToContents();
    }
}

bool frmFirmwareTest::event(QEvent* e)
{
    if (e->type() == QEvent::WindowDeactivate) {
        // Message boxes, input boxes and file and print dialogs belong to
        // this window's own commands; any other window is another window of
        // the program.
        const QWidget* next = QApplication::activeWindow();
        m_otherWindowActive = next && next != this && !qobject_cast<const QMessageBox*>(next) &&
                              !qobject_cast<const QFileDialog*>(next) && !qobject_cast<const QInputDialog*>(next) &&
                              !qobject_cast<const QPrintDialog*>(next);
    } else if (e->type() == QEvent::WindowActivate && m_otherWindowActive) {
        m_otherWindowActive = false;
        if (m_activated && !(run && run->running()))
            Form_Activate();
    }
    return QDialog::event(e);
}

void frmFirmwareTest::testBox_Click() { updateTestTime(); }

void frmFirmwareTest::updateTestTime()
{
    if (run)
        lblTestTime->setText(run->EstimateTestTime(programClock().now()));
}

void frmFirmwareTest::tabSections_Click(int index)
{
    // The tab widget shows the chosen tab's frame; Select All reads the index.
    (void)index;
}

// ---- run ----

void frmFirmwareTest::cmdStart_Click()
{
    if (!run || run->running() || !takeOwnEntries())
        return;
    SetRunControlEnabled(this, cmdStart, false, cmdAbort);
    mnuRAll->setEnabled(false);
    run->RunTestSequence();
    SetRunControlEnabled(this, cmdStart, true, cmdAbort);
    mnuRAll->setEnabled(true);
    if (m_closePending) {
        // The status line goes with the window: a source that may still be
        // powering the EUT is told before it does.
        if (run->sourceStillRunning())
            dialogs().message(QStringLiteral("The test sequence was aborted, but the source did not report the end of "
                                             "the aborted test.\r\nIt may still be running the test: check the source and the EUT."),
                              gAppTitle, MsgIcon::Exclamation);
        // The close that ended the run: its abort went out in the run's
        // closing steps, none of the window's own follows.
        close();
        m_closePending = false;
    }
}

void frmFirmwareTest::cmdAbort_Click()
{
    // The abort of a window whose test is idle stops nothing: beside
    // another window's run it sends nothing and says why.
    if (!(run && run->running()) && ui::SourceDoorRefuses(this))
        return;
    if (run)
        run->AbortTest();
}

std::optional<QString> frmFirmwareTest::chooseWordReportName()
{
    return ChooseFirmwareReportName(selection.window, CurrentReportNaming(), ReportFolderOf(gReportFolder),
                                    FirmwareReportPrefix(selection.window));
}

FirmwareSelection frmFirmwareTest::reportedSelection() const
{
    if (!run || !run->ranSelection)
        return selection;
    FirmwareSelection s = *run->ranSelection;
    for (QString FirmwareSelection::*field :
         {&FirmwareSelection::eut, &FirmwareSelection::testedBy, &FirmwareSelection::comment, &FirmwareSelection::site,
          &FirmwareSelection::temperature, &FirmwareSelection::humidity, &FirmwareSelection::pressure,
          &FirmwareSelection::observations})
        s.*field = selection.*field;
    return s;
}

OutputMode frmFirmwareTest::reportedOutputMode() const
{
    return run && run->ranSelection ? run->ranOutputMode() : OutputMode(gOutputMode);
}

ReportResult frmFirmwareTest::writeWordReport(const QString& path)
{
    ReportInfoRec printed = printedRecord();
    return WriteFirmwareWordReport(printed, reportedSelection(), reportedOutputMode(),
                                   ReportTemplatePath(FirmwareTemplateName(selection.window)), path,
                                   programClock().now());
}

void frmFirmwareTest::closeEvent(QCloseEvent* e)
{
    if (run && run->running()) {
        // The run unwinds first (its test ends at the source's next
        // report); the window closes when the run has returned.
        run->AbortTest();
        m_closePending = true;
        e->ignore();
        return;
    }
    // Beside another window's run the source is that run's: an idle window
    // closes without an abort of its own (it would not go out).
    if (run && !m_closePending && !SourceRefusesHere())
        run->AbortTest();
    Wait(1.0);
    e->accept();
}

void frmFirmwareTest::setStatus(const QString& text) { statusPanel->setText(text); }

void frmFirmwareTest::setProgress(int value, int maximum)
{
    ProgressBar1->setMaximum(qMax(1, maximum));
    ProgressBar1->setValue(qMin(value, qMax(1, maximum)));
}

void frmFirmwareTest::markBox(int group, int index, bool running)
{
    QCheckBox* c = chk.value(group).value(index);
    // Black on cyan: the box's frame is locked during the run, and the grey
    // text of a disabled box cannot be read on cyan.
    if (c)
        c->setStyleSheet(running ? QStringLiteral("QCheckBox, QCheckBox:disabled { background-color: rgb(0, 255, 255); "
                                                  "color: black; }")
                                 : QString());
}

void frmFirmwareTest::setLocked(bool locked)
{
    // The focus in what the run locks goes to Abort, not on to a text box.
    if (locked) {
        for (int i = 0; i + 1 < fraTestMode.size(); ++i)
            MoveFocusBeforeDisabling(this, cmdAbort, {fraTestMode[i]});
        MoveFocusBeforeDisabling(this, cmdAbort, {cmdSelect, cmdUnselect, cmdPrint, fraStandard, fraPhase});
    }
    for (int i = 0; i + 1 < fraTestMode.size(); ++i)
        fraTestMode[i]->setEnabled(!locked);
    for (QWidget* w : {static_cast<QWidget*>(cmdSelect), static_cast<QWidget*>(cmdUnselect),
                       static_cast<QWidget*>(cmdPrint), static_cast<QWidget*>(fraStandard)})
        w->setEnabled(!locked);
    mnuFPrint->setEnabled(!locked);
    fraPhase->setEnabled(locked ? false : selection.phaseFrameEnabled);
    setOwnOptionsLocked(locked);
}

void frmFirmwareTest::setTestTime(const QString& text) { lblTestTime->setText(text); }

void frmFirmwareTest::showOutputState() { ShowOutputState(this); }

// ---- selections ----

void frmFirmwareTest::cmdSelect_Click()
{
    SelectAllOnTab(selection, groupOfTab(tabSections->currentIndex()) + 1, 1);
    refreshFromSelection();
    testBox_Click();
}

void frmFirmwareTest::cmdUnselect_Click()
{
    SelectAllOnTab(selection, groupOfTab(tabSections->currentIndex()) + 1, 0);
    refreshFromSelection();
    testBox_Click();
}

// ---- files ----

// What the run sends and records is what the window held at its Start:
// while it goes on, a file action is refused whole, with a word.
bool frmFirmwareTest::ownRunRefuses() { return ui::OwnRunRefuses(this, run && run->running()); }

GroupFileMenu frmFirmwareTest::fileMenu()
{
    return GroupFileMenu{selection, selection.testFileName, m_dialogName, facts(), [this] { return ownRunRefuses(); }};
}

void frmFirmwareTest::mnuFNew_Click()
{
    if (ownRunRefuses())
        return;
    GroupFileMenu menu = fileMenu();
    menu.New();
    cmdPrint->setEnabled(false);
    mnuFPrint->setEnabled(false);
    refreshFromSelection();
    testBox_Click();
}

void frmFirmwareTest::mnuFOpen_Click()
{
    if (ownRunRefuses())
        return;
    const FirmwareSelection before = selection;
    GroupFileMenu menu = fileMenu();
    // A cancelled Open, or a file of another type, changes nothing: the
    // last run can still be printed. A file tried disables printing, loaded
    // or not.
    menu.Open([this, before](GroupFileOpen opened) {
        if (opened == GroupFileOpen::NotTried)
            return;
        cmdPrint->setEnabled(false);
        mnuFPrint->setEnabled(false);
        if (opened == GroupFileOpen::Failed)
            return;
        fileOpened(before);
        refreshFromSelection();
        testBox_Click();
    });
}

void frmFirmwareTest::fileOpened(const FirmwareSelection& before)
{
    (void)before;
    if (run)
        run->rebuildTables();
}

void frmFirmwareTest::mnuFSave_Click()
{
    if (ownRunRefuses() || !takeOwnEntries())
        return;
    GroupFileMenu menu = fileMenu();
    menu.Save([](bool) {});
}

void frmFirmwareTest::mnuFSAs_Click()
{
    if (ownRunRefuses() || !takeOwnEntries())
        return;
    GroupFileMenu menu = fileMenu();
    menu.SaveAs([](bool) {});
}

// ---- reports ----

// The report prints the run's record with the user data of the boxes as
// they are now; the record itself stays as the run left it.
ReportInfoRec frmFirmwareTest::printedRecord() const
{
    ReportInfoRec info = run->info;
    CopyUserData(info, selection);
    return info;
}

FirmwarePage frmFirmwareTest::printedPage() const
{
    return BuildPrintedReport(printedRecord(), reportedSelection(), reportedOutputMode(), printedSummary());
}

void frmFirmwareTest::cmdPrint_Click()
{
    if (!takeOwnEntries())
        return;
    cmdPrint->setEnabled(false);
    mnuFPrint->setEnabled(false);
    setStatus("Processing print request...Please stand by...");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const FirmwareWindow w = selection.window;
    switch (gReportFormat) {
    case ReportFormat::Printer: {
        // A page that stops early (no run yet) prints what it holds and
        // says why it stopped.
        const FirmwarePage page = printedPage();
        ChooseReportPrinter(windowTitle(), [this, page](std::shared_ptr<QPrinter> printer) {
            if (!printer)
                return;
            QString err;
            if (!PrintPage(*printer, page.lines, &err))
                setStatus("Print operation failed. " + err);
            else if (!page.error.isEmpty())
                setStatus(page.error);
        });
        break;
    }
    case ReportFormat::TextFile:
        dialogs().message(ReportTextNotSupportedText(w), gAppTitle, MsgIcon::Information);
        break;
    case ReportFormat::WordProcessor: {
        const auto name = chooseWordReportName();
        if (!name)
            break;
        const ReportResult r = writeWordReport(*name);
        // A report written whole says nothing more; one that lacks parts of
        // its template says which.
        if (r.outcome == ReportOutcome::Failed)
            dialogs().message(FirmwareWordErrorText(w, r.error), gAppTitle, MsgIcon::Critical);
        else
            TellReportSaved(r, *name, savedReportNote());
        break;
    }
    }
    QApplication::restoreOverrideCursor();
    cmdPrint->setEnabled(true);
    mnuFPrint->setEnabled(true);
    if (statusText() == "Processing print request...Please stand by...")
        setStatus("Ready...");
}

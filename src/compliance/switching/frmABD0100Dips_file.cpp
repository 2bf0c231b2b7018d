// The switching-transients window: its File menu, report, run and closing.
#include "frmABD0100Dips.h"
#include "SwitchingPreview.h"
#include "SwitchingReport.h"
#include <core/LinkHealth.h>
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <core/ui/RunFocus.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <platform/Paths.h>
#include <platform/PlotView.h>
#include <reports/ReportHelpers.h>
#include <reports/ReportSettings.h>
#include <QPointer>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <core/ui/RelayButtons.h>

using namespace switching;

namespace {
// User files are written: they live with the user's data, not the read-only program files.
QString userTestFolder() { return paths::userDataFolder() + QStringLiteral("/SEQ_Test"); }

QString defaultTestFile() { return userTestFolder() + QStringLiteral("/*") + QLatin1String(kUserFileExtension); }
}  // namespace

// The user test file dialogs share their name: they start from the last
// file chosen in either.
FileDialogOptions frmABD0100Dips::testFileDialog(const QString& title) const
{
    FileDialogOptions o;
    o.title = title;
    o.fileName = m_lastDialogFile.isEmpty() ? defaultTestFile() : m_lastDialogFile;
    // The dialog starts in the folder of that file; the user's own folder
    // is made first, or the dialog would open wherever another one was.
    if (m_lastDialogFile.isEmpty())
        QDir().mkpath(userTestFolder());
    o.initialDir = QFileInfo(o.fileName).absolutePath();
    o.filter = kUserFileFilter;
    o.filterIndex = 1;
    return o;
}

TestValues frmABD0100Dips::currentValues() const
{
    TestValues v;
    v.rows = gridRows();
    // Rows left blank below the test's own (a file of fewer rows than the
    // table) are no rows of it: they neither run, print nor save.
    const auto blank = [](const GridRow& r) {
        return std::all_of(r.begin(), r.end(), [](const QString& c) { return c.trimmed().isEmpty(); });
    };
    while (!v.rows.isEmpty() && blank(v.rows.last()))
        v.rows.removeLast();
    v.vnom = txtVNom->text();
    v.fnom = txtFNom->text();
    v.delay = txtUserDelay->text();
    v.repeat = txtRepeat->text();
    v.freqF1 = txtFreqF1->text();
    v.freqF2 = txtFreqF2->text();
    v.retrigger = chkRetrigger->isChecked();
    for (int p = 0; p < 3; ++p)
        v.phases[size_t(p)] = chkPhase[p]->isChecked();
    return v;
}

void frmABD0100Dips::applyValues(const TestValues& v)
{
    setGridRows(v.rows);
    if (v.vnom != txtVNom->text()) {
        txtVNom->setText(v.vnom);
        m_vnomRestore = ParseSingle(v.vnom);
    }
    if (v.fnom != txtFNom->text())
        txtFNom->setText(v.fnom);
    txtUserDelay->setText(v.delay);
    txtRepeat->setText(v.repeat);
    txtFreqF1->setText(v.freqF1);
    txtFreqF2->setText(v.freqF2);
    chkRetrigger->setChecked(v.retrigger);
    for (int p = 0; p < 3; ++p)
        chkPhase[p]->setChecked(v.phases[size_t(p)]);
}

void frmABD0100Dips::mnuFNew_Click()
{
    const int t = typeNumber();
    fillGrid(FillTransientGrid(m_table, t, grdSettings->rowCount()));
    drawFrame(t, ParseSingle(txtVNom->text()));
    rebuildPreview(1);
    m_dataChanged = true;
    m_testFile.clear();
}

void frmABD0100Dips::mnuFOpen_Click()
{
    dialogs().openFileName(testFileDialog("Open User Test File..."), [this](const std::optional<QString>& chosen) {
        if (chosen)
            openChosen(*chosen);
    });
}

void frmABD0100Dips::openChosen(QString name)
{
    m_lastDialogFile = name;
    if (!QFileInfo(name).fileName().contains(QLatin1Char('.')))
        name += QLatin1String(kUserFileExtension);
    if (!name.contains(QLatin1String(kUserFileExtension), Qt::CaseInsensitive)) {
        dialogs().message(QStringLiteral("File type selected is not a valid for this test mode.\r\n"
                                         "EN 61000-4 file type must be ") +
                              kUserFileExtension + ".",
                          gAppTitle, MsgIcon::Information);
        return;
    }
    TestValues loaded;
    QString error;
    if (!LoadUserTestFile(name, grdSettings->rowCount(), currentValues(), loaded, &error)) {
        dialogs().message(error, gAppTitle, MsgIcon::Critical);
        return;
    }
    applyValues(loaded);
    m_vnomRestore = ParseSingle(txtVNom->text());
    // When the window is active again already, the dialog's activation has
    // come and gone: none is left to keep the values for.
    m_keepLoadedAtActivation = !isActiveWindow();
    m_dataChanged = false;
    m_testFile = name;
    drawFrame(0, ParseSingle(txtVNom->text()));
    rebuildPreview(1);
}

bool frmABD0100Dips::takeEntries()
{
    // The focus may still be in a box or a cell: its text is taken now, by
    // its rule, with the limits of the source as it is now. The frequency only where
    // it is one ("DC" in DC mode).
    refreshEntryRules();
    if (!TakeOpenCell(grdSettings) || !TakeEntryBox(txtVNom) || (txtFNom->isEnabledTo(this) && !TakeEntryBox(txtFNom)) ||
        !TakeEntryBoxes({txtFreqF1, txtFreqF2, txtUserDelay, txtRepeat}))
        return false;
    // Shown as the run takes it: 0.001 s at least.
    txtUserDelay->setText(CheckedDelay(txtUserDelay->text()));
    m_vnomRestore = ParseSingle(txtVNom->text());
    return true;
}

bool frmABD0100Dips::saveTo(const QString& path)
{
    QString error;
    if (!SaveUserTestFile(path, currentValues(), &error)) {
        dialogs().message(error, gAppTitle, MsgIcon::Critical);
        return false;
    }
    return true;
}

void frmABD0100Dips::mnuFSave_Click() { save({}); }

void frmABD0100Dips::save(std::function<void()> then)
{
    QPointer<frmABD0100Dips> self(this);
    auto after = [self, then] {
        if (self && then)
            then();
    };
    if (!takeEntries()) {
        after();
        return;
    }
    if (m_testFile.isEmpty()) {
        saveAs(after);
        return;
    }
    // The changes count as saved only when the file was written.
    if (saveTo(m_testFile))
        m_dataChanged = false;
    after();
}

void frmABD0100Dips::mnuFSAs_Click()
{
    if (takeEntries())
        saveAs({});
}

void frmABD0100Dips::saveAs(std::function<void()> then)
{
    QPointer<frmABD0100Dips> self(this);
    auto after = [self, then] {
        if (self && then)
            then();
    };
    dialogs().saveFileName(testFileDialog("Save User Test File..."), [self, after](const std::optional<QString>& chosen) {
        if (!self || !chosen) {
            after();
            return;
        }
        QString name = *chosen;
        self->m_lastDialogFile = name;
        if (QFileInfo(name).suffix().isEmpty())
            name += QLatin1String(kUserFileExtension);
        ConfirmOverwrite(name, "File specified already exists.\r\nDo you want to overwrite this file?", gAppTitle,
                         [self, after, name](bool yes) {
                             if (self && yes && self->saveTo(name)) {
                                 self->m_dataChanged = false;
                                 self->m_testFile = name;
                             }
                             after();
                         });
    });
}

void frmABD0100Dips::mnuFPrint_Click()
{
    if (!takeEntries())
        return;
    cmdPrint->setEnabled(false);
    mnuFPrint->setEnabled(false);
    setStatus("Printing Report, please wait...");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Snapshot now = snapshot();
    // The report is the run's record (its rows, file and values) while the
    // run goes on or its table and type are selected; otherwise it is the
    // selection's, with no run's result or times. The run's own record is
    // kept either way: its selection picked again prints it again.
    const std::optional<Snapshot>& ran = test.ran();
    const bool runStands = ran && (test.running() || SameTest(*ran, now));
    SwitchingRecord printed = runStands ? test.record() : selectionRecord(now);
    // Printed while the run goes on: the report says it was in progress
    // then, never the "completed" its record holds until it ends.
    if (test.running())
        MarkPrintedDuringRun(printed.info);
    const Snapshot s = runStands ? *ran : now;
    CopyUserData(printed.info, now.user);
    if (gReportFormat != ReportFormat::WordProcessor) {
        dialogs().message("Selected print format not supported.\r\nSelect MS Word from Options menu.", gAppTitle,
                          MsgIcon::Exclamation);
    } else if (const auto name = ChooseReportName(CurrentReportNaming(), ReportFolderOf(gReportFolder),
                                                  SwitchingReportPrefix(s.selection), kReportNumberRange)) {
        setStatus("Print processing: Initializing MS word file.");
        const auto tellFailure = [](const QString& error) {
            dialogs().message("Error in function Print_ABD100_Word of module frmABD010018.\r\n" + error, gAppTitle,
                              MsgIcon::Critical);
        };
        // Each place the template lacks is told as it is met, and the report
        // goes on; the preview keeps the last row the report drew.
        const ReportResult r = WriteSwitchingReport(
            printed, s.values.rows, s.selection, s.values.freqF1, s.values.freqF2,
            ReportTemplatePath(SwitchingTemplateName(s.selection)), *name, programClock().now(),
            [this, &s](int row) {
                test.previewRow(s, row);
                m_previewRow = row;
                return pegoGraphic;
            },
            [this](const QString& text) { setStatus(text); }, tellFailure);
        if (r.outcome == ReportOutcome::Failed)
            tellFailure(r.error);
        if (r.outcome != ReportOutcome::Failed)
            setStatus("Print processing: Completed.");
    }
    QApplication::restoreOverrideCursor();
    mnuFPrint->setEnabled(true);
    cmdPrint->setEnabled(true);
    // The report's own faults were shown in their boxes; the print has ended.
    setStatus("Ready...");
}

void frmABD0100Dips::cmdStart_Click()
{
    if (test.running() || !takeEntries())
        return;
    test.start();
    if (m_closeAfterRun)
        QTimer::singleShot(0, this, &QWidget::close);
}

void frmABD0100Dips::cmdAbort_Click() { test.abort(); }

void frmABD0100Dips::closeEvent(QCloseEvent* e)
{
    if (test.running() || test.asking()) {
        // The run is still on the call stack: stop it, and close once it has
        // unwound.
        test.stopForClose();
        m_closeAfterRun = true;
        e->ignore();
        return;
    }
    // A close that waited for its run to unwind was that run's way out: the
    // run's closing steps sent its abort, and it goes out once.
    const bool afterItsRun = std::exchange(m_closeAfterRun, false);
    // Closed during another window's run: nothing goes to the source.
    const bool quiet = AnyRunInProgress();
    if (!quiet && !afterItsRun)
        test.stopForClose();
    const bool now = !m_dataChanged || CloseAfterAsking(this, &m_closeAnswered, [this](std::function<void()> go) {
        dialogs().askYesNo("You made changes to data table. Would you like to save\r\nthis data to a file?",
                           gAppTitle, MsgIcon::Question, false, [this, go](bool yes) {
                               if (!yes) {
                                   go();
                                   return;
                               }
                               // The save cancelled or failed: the edits would be lost, so
                               // the window stays open with them.
                               save([this, go] {
                                   if (!m_dataChanged)
                                       go();
                               });
                           });
    });
    if (!now) {
        e->ignore();
        return;
    }
    if (!quiet)
        test.RestoreFixedModes();
    e->accept();
    emit closed();
}

// ---- the run's view ----

QString frmABD0100Dips::statusText() const { return statusPanel->text(); }
void frmABD0100Dips::setStatus(const QString& text) { statusPanel->setText(text); }

void frmABD0100Dips::setRunning(bool running)
{
    // The values and the grid the run started with stay as they are until
    // it ends: the boxes take no typing meanwhile.
    for (QLineEdit* e : {txtVNom, txtFNom, txtFreqF1, txtFreqF2, txtUserDelay, txtRepeat})
        e->setReadOnly(running);
    if (running) {
        if (!m_editTriggers)
            m_editTriggers = grdSettings->editTriggers();
        grdSettings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    } else if (m_editTriggers) {
        grdSettings->setEditTriggers(*m_editTriggers);
        m_editTriggers.reset();
    }
    // The focus goes to Abort before Start and the selection are disabled.
    if (running)
        MoveFocusBeforeDisabling(this, cmdAbort, {cmdStart, fraTestSelection});
    fraTestSelection->setEnabled(!running);
    SetRunControlEnabled(this, cmdStart, !running, cmdAbort);
    mnuRStart->setEnabled(!running);
    if (running) {
        cmdPrint->setEnabled(true);
        mnuFPrint->setEnabled(true);
    }
}

void frmABD0100Dips::setStartEnabled(bool on) { SetRunControlEnabled(this, cmdStart, on && !test.running(), cmdAbort); }
// While Abort works the focus is off every control, then back on Abort (or
// on Start once the run has ended).
void frmABD0100Dips::setAbortEnabled(bool on) { SetRunControlEnabled(this, cmdAbort, on, cmdStart); }

void frmABD0100Dips::showRelay(bool closed)
{
    cmdOutputOn->setEnabled(!closed);
    cmdOutputOff->setEnabled(closed);
    ui::ColourRelayButtons(cmdOutputOn, cmdOutputOff, closed);
    ShowOutputState(this);
}

bool frmABD0100Dips::SameTest(const Snapshot& a, const Snapshot& b)
{
    return a.selection == b.selection && a.typeText == b.typeText;
}

SwitchingRecord frmABD0100Dips::selectionRecord(const Snapshot& s) const
{
    RecordInputs in;
    in.selection = s.selection;
    in.typeText = s.typeText;
    in.phaseSet = s.values.phases;
    in.phaseEnabled = s.phaseEnabled;
    in.testFile = s.testFile;
    in.user = s.user;
    // The nominal values the window shows, where they are numbers.
    if (const auto v = CheckedVnom(s.values.vnom, GetRangeMaxVoltage()))
        in.nominalVolts = ParseSingle(*v);
    if (const auto f = CheckedFnom(s.values.fnom, gFreqMin, gFreqMax))
        in.nominalFrequency = ParseSingle(*f);
    SwitchingRecord record;
    FillReportInfo(record, gOutputMode, in, programClock().now());
    ReportInfoRec& info = record.info;
    info.TestResult.clear();
    info.TimeStarted.clear();
    info.TimeEnded.clear();
    return record;
}

Snapshot frmABD0100Dips::snapshot()
{
    Snapshot s;
    s.selection = SelectionFromIndex(GetSelectedGroupIndex());
    s.typeText = cmbTestNumber->currentText();
    s.values = currentValues();
    // A box counts as enabled by its own state: the phase frame is disabled
    // on a single-phase source, where phase A is still the phase tested.
    for (int p = 0; p < 3; ++p)
        s.phaseEnabled[size_t(p)] = chkPhase[p]->isEnabledTo(fraPhase);
    s.testFile = m_testFile;
    s.user = {txtEUT->text(), txtTestedBy->text(), txtComment->text(), txtSite->text(),
              txtTemp->text(), txtHumidity->text(), txtPressure->text()};
    return s;
}

void frmABD0100Dips::showBuild(const TransientList& list, int row)
{
    txtVNom->setText(list.vnomText);
    if (list.delayWasZero) {
        QApplication::beep();
        QApplication::beep();
        txtUserDelay->setText(list.delayText);
    }
    m_preview = list.preview;
    SetGraphData(*pegoGraphic, m_preview);
    QString text = QStringLiteral("Graph preview = Row ") + QString::number(row);
    if (list.previewClipped)
        text += QStringLiteral(" (the transient is longer than the preview: only its first %1 ms are shown)")
                    .arg(kPreviewSamples - kPreviewLead);
    if (list.levelClamped)
        text += QStringLiteral(" (a level below 0 V is held at 0 V)");
    lblPreViewNo->setText(text);
}

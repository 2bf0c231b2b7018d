// The EN 61000-4-11 window's buttons and menus: the run, the reports and the
// test files.
#include "IecReports.h"
#include "IecTestFile.h"
#include <reports/ReportHelpers.h>
#include <reports/ReportSettings.h>
#include "frmIEC411Test.h"
#include <core/SourceState.h>
#include <core/ui/EntryBox.h>
#include <QTableWidget>
#include <core/ui/SourceDoor.h>
#include <core/StringTable.h>
#include <platform/Dialogs.h>
#include <platform/GridPrint.h>
#include <platform/Paths.h>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {
const QString kTestFileFilter =
    QStringLiteral("EN 61000-4-11 Voltage Immunity Test (*.411)|*.411|All Files (*.*)|*.*");
}  // namespace

IecRunInputs frmIEC411Test::runInputs() const
{
    IecRunInputs in;
    in.testFilePath = m_testFile;
    in.unom = txtParm[0]->text();
    in.fnom = txtParm[1]->text();
    in.eut = txtEUT->text();
    in.testedBy = txtTestedBy->text();
    in.comment = txtComment->text();
    in.site = txtSite->text();
    in.temperature = txtTemp->text();
    in.humidity = txtHumidity->text();
    in.pressure = txtPressure->text();
    in.includePeak = chkPeakCurrent->isChecked();
    in.preTestDelay = txtPreTest->text();
    return in;
}

void frmIEC411Test::FillReportInfo() { m_run.FillReportInfo(runInputs()); }

void frmIEC411Test::cmdStart_Click()
{
    if (m_run.active())
        return;
    // The nominal boxes and the sequence cell as they stand, the focus
    // perhaps still in one.
    if (!takeEntries() || !TakeOpenCell(grdSequence))
        return;
    m_run.mode = currentMode();
    SequenceGridText g = readGridText();
    m_run.start(g, runInputs());
    setGridText(g);  // cells the copy corrected
}

void frmIEC411Test::cmdAbort_Click() { m_run.stop(); }

// ---- reports ----

void frmIEC411Test::refreshRecordFromBoxes(ReportInfoRec& info) const
{
    info.EutDescription = txtEUT->text();
    info.TestedBy = txtTestedBy->text();
    info.UserComment = txtComment->text();
    info.TestSite = txtSite->text();
    info.Temperature = txtTemp->text();
    info.Humidity = txtHumidity->text();
    info.Pressure = txtPressure->text();
    info.Observations = txtObservation->toPlainText();
}

bool frmIEC411Test::showsRecordedTest() const
{
    return m_ran && m_ran->mode == currentMode();
}

frmIEC411Test::ReportRecord frmIEC411Test::reportRecord() const
{
    ReportRecord r;
    if (showsRecordedTest()) {
        r = *m_ran;
    } else {
        FillIecTestFacts(r.info, runInputs(), currentMode());
        r.grid = gridText();
    }
    refreshRecordFromBoxes(r.info);
    return r;
}

void frmIEC411Test::cmdPrint_Click()
{
    // The boxes and an open cell as Start and Save take them, the focus
    // perhaps still in one: a refused entry prints nothing.
    if (!takeEntries() || !TakeOpenCell(grdSequence))
        return;
    cmdPrint->setEnabled(false);
    mnuFPrint->setEnabled(false);
    setStatus(QStringLiteral("Processing print request...Please stand by..."));
    auto record = std::make_shared<ReportRecord>(reportRecord());
    // Once the report is made (or its chooser cancelled).
    auto done = [this] {
        cmdPrint->setEnabled(true);
        mnuFPrint->setEnabled(true);
        // A failure, or where a word-processor report was saved, stays shown.
        if (panels[0]->text() == QLatin1String("Processing print request...Please stand by..."))
            setStatus(QStringLiteral("Ready..."));
    };
    switch (CurrentReportFormat()) {
    case ReportFormat::Printer: printToPrinter(record, done); break;
    case ReportFormat::WordProcessor:
        writeWordReport(*record);
        done();
        break;
    case ReportFormat::TextFile: writeTextReport(record, done); break;
    }
}

void frmIEC411Test::printToPrinter(std::shared_ptr<ReportRecord> record, std::function<void()> done)
{
    ChooseReportPrinter(gAppTitle + record->info.ReportTitle,
                        [this, record, done](std::shared_ptr<QPrinter> printer) {
                            // Without a printer: cancelled.
                            if (printer && !PrintIECGridReport(record->grid, record->info, *printer))
                                setStatus(QStringLiteral("Print request failed..."));
                            done();
                        });
}

void frmIEC411Test::writeTextReport(std::shared_ptr<ReportRecord> record, std::function<void()> done)
{
    FileDialogOptions o;
    o.title = QStringLiteral("Save Test Report As...");
    o.filter = QStringLiteral("Test Report File (*.txt)|*.txt|All Files (*.*)|*.*");
    o.filterIndex = 1;
    o.initialDir = ReportFolderOf(gReportFolder);
    dialogs().saveFileName(o, [this, record, done](const std::optional<QString>& name) {
        if (!name || name->isEmpty()) {
            done();
            return;
        }
        QString path = *name;
        if (!QFileInfo(path).fileName().contains(QLatin1Char('.')))
            path += QStringLiteral(".txt");
        auto write = [this, record, done, path](bool yes) {
            if (yes && !WriteIECTextReport(record->grid, record->info, path))
                setStatus(QStringLiteral("Print request failed..."));
            done();
        };
        if (!QFileInfo::exists(path)) {
            write(true);
            return;
        }
        dialogs().askYesNo(QStringLiteral("File specified already exists. Do you want to \r\noverwrite this file?"),
                           gAppTitle, MsgIcon::Question, true, write);
    });
}

void frmIEC411Test::writeWordReport(ReportRecord& record)
{
    QString path;
    const std::optional<ReportResult> r = MakeIECWordReport(record.grid, record.info, &path);
    if (!r)
        return;  // abandoned at the name prompt
    if (r->outcome == ReportOutcome::Failed) {
        setStatus(QStringLiteral("Print request failed..."));
        return;
    }
    if (r->outcome == ReportOutcome::Incomplete)
        dialogs().message(ReportOutcomeText(*r, path), gAppTitle, MsgIcon::Exclamation);
    setStatus(ReportSavedStatusText(path));
}

// ---- test files ----

void frmIEC411Test::mnuFNew_Click()
{
    // While this window's test runs, its tables are the run's: the file
    // actions are refused whole, and so is an answer that comes once the
    // run has begun.
    if (ui::OwnRunRefuses(this, m_run.active()))
        return;
    dialogs().askYesNo(LoadResString(1531) + QStringLiteral("\r\n") + LoadResString(1532), gAppTitle,
                       MsgIcon::Question, true, [this](bool yes) {
                           if (!yes || ui::OwnRunRefuses(this, m_run.active()))
                               return;
                           ClearSequenceGrid();
                           dropRunRecord();
                           txtEUT->clear();
                           txtComment->clear();
                           // The file last opened or saved stays the one Save writes to.
                       });
}

namespace {
FileDialogOptions testFileDialog(const QString& lastName, const QString& title)
{
    FileDialogOptions o;
    o.title = title;
    o.filter = kTestFileFilter;
    o.filterIndex = 1;
    o.fileName = lastName.isEmpty() ? paths::userDataFolder() + QStringLiteral("/Seq_Test/*.411") : lastName;
    o.initialDir = lastName.isEmpty() ? paths::userDataFolder() + QStringLiteral("/Seq_Test") : QFileInfo(lastName).path();
    return o;
}
}  // namespace

void frmIEC411Test::mnuFOpen_Click()
{
    if (ui::OwnRunRefuses(this, m_run.active()))
        return;
    dialogs().openFileName(testFileDialog(m_dialogName, QStringLiteral("Open IEC Test File...")),
                           [this](const std::optional<QString>& name) {
                               if (name && !name->isEmpty())
                                   openChosen(*name);
                           });
}

void frmIEC411Test::openChosen(QString path)
{
    if (ui::OwnRunRefuses(this, m_run.active()))
        return;
    if (!QFileInfo(path).fileName().contains(QLatin1Char('.')))
        path += QStringLiteral(".411");
    m_dialogName = path;
    if (!path.contains(QLatin1String(".411"), Qt::CaseInsensitive)) {
        dialogs().message(LoadResString(2046) + QStringLiteral("\r\n") + LoadResString(2047) + QStringLiteral(".411."),
                          gAppTitle, MsgIcon::Information);
        return;
    }
    // A file that cannot be read to its end changes nothing: neither the
    // window, nor its companion's user data, nor the name Save writes to.
    if (!OpenTestFile(path))
        return;
    const std::array<QString, 2> fromTestFile{txtParm[0]->text(), txtParm[1]->text()};
    LoadUserData(this, CompanionUserFile(path));
    // The companion holds the nominal values too, written as the boxes
    // showed them: through the boxes' rule as well, as the test file's are,
    // shown as the companion holds them. One that is no number leaves the
    // test file's.
    for (int k = 0; k < 2; ++k) {
        const auto taken = TakeStoredEntry(txtParm[size_t(k)]->text(), NominalRule(k), DecimalChar());
        if (const AcceptedEntry* e = std::get_if<AcceptedEntry>(&taken))
            showFileNominal(k, e->text);
        else
            txtParm[size_t(k)]->setText(fromTestFile[size_t(k)]);
    }
    cmdPrint->setEnabled(false);
    mnuFPrint->setEnabled(false);
    m_testFile = path;
}

bool frmIEC411Test::OpenTestFile(const QString& path)
{
    IecTestTables tables = m_run.tables;
    const IecFileRead r = LoadIecTestFile(path, tables);
    if (!r.ok) {
        dialogs().message(r.error, gAppTitle, MsgIcon::Information);
        return false;
    }
    m_run.tables = tables;
    dropRunRecord();
    const IecFileSettings& s = r.settings;
    if (s.includePeak)
        chkPeakCurrent->setChecked(true);
    // A whole number of 0 or more, as the reader gives it: the box's rule
    // takes every one.
    if (!s.preTestDelay.isEmpty())
        LoadEntryBox(txtPreTest, s.preTestDelay);
    for (const auto& [box, text] : {std::pair{txtTestedBy, s.testedBy}, std::pair{txtSite, s.site},
                                    std::pair{txtEUT, s.eut}, std::pair{txtComment, s.comment}})
        if (!text.isEmpty())
            box->setText(text);
    // The reader took the values through the boxes' rule; the boxes show
    // them as the file holds them. The estimate below, and one after a
    // change of mode, keep the Fnom held before the file was read.
    showFileNominal(0, s.nominalVoltage);
    showFileNominal(1, s.nominalFrequency);
    dialogs().message(NominalNoteText(r.nominalMissing), gAppTitle, MsgIcon::Information);
    m_saved = true;
    showTestTime(OpenedFileEstimate(m_run.tables, currentMode(), m_run.nominal[1]));
    tmrMeas->setInterval(m_run.tables.MeasUpdateRate > 0 ? m_run.tables.MeasUpdateRate : 1000);
    FillSequenceGrid(currentMode());
    ForgetRefusedCells(grdSequence);  // every cell is the file's now
    return true;
}

bool frmIEC411Test::SaveTestFile(const QString& path)
{
    IecFileSettings s;
    s.includePeak = chkPeakCurrent->isChecked();
    s.preTestDelay = txtPreTest->text();
    s.testedBy = txtTestedBy->text();
    s.site = txtSite->text();
    s.eut = txtEUT->text();
    s.comment = txtComment->text();
    s.nominalVoltage = txtParm[0]->text();
    s.nominalFrequency = txtParm[1]->text();
    QString error;
    if (!SaveIecTestFile(path, m_run.tables, s, &error)) {
        dialogs().message(error, gAppTitle, MsgIcon::Information);
        return false;
    }
    if (!SaveUserData(this, CompanionUserFile(path)))
        return false;
    m_saved = true;
    return true;
}

void frmIEC411Test::mnuFSave_Click()
{
    if (ui::OwnRunRefuses(this, m_run.active()))
        return;
    if (!takeEntries() || !TakeOpenCell(grdSequence))
        return;
    if (m_testFile.isEmpty()) {
        mnuFSAs_Click();
        return;
    }
    ReadSequenceGrid(currentMode());
    SaveTestFile(m_testFile);
}

void frmIEC411Test::mnuFSAs_Click()
{
    if (ui::OwnRunRefuses(this, m_run.active()))
        return;
    if (!takeEntries() || !TakeOpenCell(grdSequence))
        return;
    saveAs({});
}

void frmIEC411Test::saveAs(std::function<void(bool saved)> then)
{
    QPointer<frmIEC411Test> self(this);
    auto after = [self, then](bool saved) {
        if (self && then)
            then(saved);
    };
    dialogs().saveFileName(
        testFileDialog(m_dialogName, QStringLiteral("Save IEC Test File...")),
        [self, after](const std::optional<QString>& name) {
            if (!self || !name || name->isEmpty()) {
                after(false);
                return;
            }
            QString path = *name;
            if (QFileInfo(path).suffix().isEmpty())
                path += QStringLiteral(".411");  // the dialog's default extension
            self->m_dialogName = path;
            auto save = [self, after, path](bool yes) {
                bool saved = false;
                // The grid is read into the tables: not into a running test's.
                if (self && yes && !ui::OwnRunRefuses(self, self->m_run.active())) {
                    self->ReadSequenceGrid(self->currentMode());
                    saved = self->SaveTestFile(path);
                    if (saved)
                        self->m_testFile = path;
                }
                after(saved);
            };
            if (!QFileInfo::exists(path)) {
                save(true);
                return;
            }
            dialogs().askYesNo(LoadResString(1511) + QStringLiteral("\r\n") + LoadResString(1512), gAppTitle,
                               MsgIcon::Question, true, save);
        });
}

void frmIEC411Test::mnuFExit_Click()
{
    gDialogResult = 1;
    close();
}

void frmIEC411Test::closeEvent(QCloseEvent* e)
{
    if (m_close == CloseStage::Decided) {
        m_close = CloseStage::None;  // shown again, it is asked afresh
        e->accept();
        return;
    }
    // The window stays until the close is decided: a close asked again
    // meanwhile (while its question or chooser is up, or its steps wait for
    // the source) is the one under way.
    e->ignore();
    if (m_close != CloseStage::None)
        return;
    m_close = CloseStage::UnderWay;
    const QPointer<frmIEC411Test> self(this);
    const bool measuring = tmrMeas->isActive();
    tmrMeas->stop();
    m_inClose = true;
    const auto leaving = qScopeGuard([self] {
        if (self)
            self->m_inClose = false;
    });
    // A run still going is stopped at once, whatever the answer below.
    const bool runStopped = m_run.active();
    if (runStopped) {
        m_run.closing();
        if (!self)
            return;
    }
    if (m_saved) {
        finishClose(runStopped);
    } else {
        dialogs().askYesNo(
            QStringLiteral("You made changes to the EN 61000-4-11 test parameters.\r\n"
                           "Would you like to save these changes?"),
            gAppTitle, MsgIcon::Question, false, [self, measuring, runStopped](bool yes) {
                if (!self)
                    return;
                if (!yes) {
                    self->finishClose(runStopped);
                    return;
                }
                // A nominal box that cannot be saved keeps the window open,
                // its changes with it.
                if (!self->takeEntries()) {
                    self->keepOpen(measuring);
                    return;
                }
                // The changes are kept in a file, or the window stays with
                // them: a chooser cancelled (or a file not written) calls the
                // close off.
                self->saveAs([self, measuring, runStopped](bool saved) {
                    if (saved)
                        self->finishClose(runStopped);
                    else
                        self->keepOpen(measuring);
                });
            });
    }
    if (self && m_close == CloseStage::Decided) {
        m_close = CloseStage::None;
        e->accept();
    }
}

void frmIEC411Test::finishClose(bool runStopped)
{
    const QPointer<frmIEC411Test> self(this);
    // An idle window, too, leaves the source stopped in fixed mode at Unom
    // and its record aborted; a run this close stopped has done so.
    if (!runStopped) {
        m_run.closing();
        if (!self)
            return;
    }
    m_close = CloseStage::Decided;
    // Decided inside closeEvent, that close lets the window go.
    if (!m_inClose)
        close();
}

void frmIEC411Test::keepOpen(bool measuring)
{
    m_close = CloseStage::None;
    if (measuring)
        tmrMeas->start();
}

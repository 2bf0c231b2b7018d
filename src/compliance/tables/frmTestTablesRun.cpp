// The test-table window: the run, the output relay and the test frequency.
#include <core/ui/EntryBox.h>
#include <core/ui/SourceDoor.h>
#include "TableHelpers.h"
#include "TableReport.h"
#include "Waveforms.h"
#include "frmTestTables.h"
#include <core/Numbers.h>
#include <core/ui/RunFocus.h>
#include <core/SourceState.h>
#include <reports/ReportHelpers.h>
#include <QAction>
#include <utility>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTableWidget>
#include <algorithm>
#include <climits>

using namespace tables;

RunOptions frmTestTables::runOptions() const
{
    RunOptions o;
    if (optExecutionControl[1]->isChecked())
        o.exec = ExecutionControl::SingleStep;
    else if (optExecutionControl[2]->isChecked())
        o.exec = ExecutionControl::LoopOnStep;
    o.returnSteady = chkReturnSteady->isChecked();
    o.autoAcquire = chkAutoAcquire->isChecked();
    o.trigOutBot = optTrigOut->isChecked();
    return o;
}

// What the report record takes from the report settings, the source and the
// sequence (the File-menu file, else the test row's sequence), at load and
// at Start.
ReportRunFacts frmTestTables::reportFacts() const
{
    ReportRunFacts facts;
    facts.headers[0] = gReportHeader[0];
    facts.headers[1] = gReportHeader[1];
    facts.mode = gOutputMode;
    facts.acVolt = gPhaseSettings[0].ACVolt;
    facts.dcVolt = gPhaseSettings[0].DCVolt;
    facts.frequency = gFrequency;
    // What supplied the steps: a file of the File menu (named alone) or a
    // test row's sequence (by its whole path); a File-menu name left from
    // before a row click names nothing of these steps.
    if (m_seq->source() != SequenceSource::TestRow)
        facts.testFileName = m_seq->fileName();
    facts.sequenceFile = m_seq->rowSequencePath();
    facts.started = QDateTime::currentDateTime();
    return facts;
}

void frmTestTables::cmdStart_Click()
{
    // Start and Run > Run are disabled during a run; a start that still
    // comes (a queued click) is refused.
    if (m_run->running())
        return;
    // Run > Run chosen with a step cell still being edited runs what it
    // holds; a cell refused as the press took the focus runs nothing.
    if (!TakeOpenCell(grdSettings))
        return;
    if (!profile().steps.startNote.isEmpty())
        txtDescription->setPlainText(profile().steps.startNote);
    // The measured frequencies and the report record belong to the last run
    // that went ahead: a start refused or declined at its checks leaves both.
    bool ranSteps = false;
    m_run->started = [this, &ranSteps] {
        ranSteps = true;
        m_acq->clearMeasured();
        fillReportRecordAtStart();
        showRunGoingAhead();
    };
    // The shapes a step may name: the source's catalogue and the library's
    // waveforms, which the window sends at activation.
    RunSource source = RunSource::fromSourceState(profile().steps);
    source.waveforms << WaveformListNames(m_revision.waveformList(), m_revision.folder());
    const RunOutcome outcome = m_run->run(m_seq->sequence(), std::max(1, activeSequenceRow()), runOptions(), source,
                                          [this] { acquireAfterRun(); });
    m_run->started = nullptr;
    // Refused before its checks (another run holds the source, or a reply
    // is awaited): nothing began, so the record of the last run, its end
    // time too, and what the window shows of it stay as they are.
    if (outcome == RunOutcome::AlreadyRunning)
        return;
    if (ranSteps) {
        m_info.TestResult = m_run->testResult();
        m_totalTestSeconds = m_run->totalTestSeconds();
        takeRunEnd();
    }
    const bool refusedShowsLoaded = !ranSteps && profile().steps.refusedStart == RefusedStart::ShowsLoadedTotal;
    if (refusedShowsLoaded)
        setTestProgress(FormatElapsedOfTotal(QStringLiteral("Complete test: "), 0, m_totalTestSeconds), 0,
                        int(std::clamp<qint64>(m_totalTestSeconds, 1, INT_MAX)));
    // Every run sets the end time; a refused start too unless it keeps the last run.
    if (ranSteps || refusedShowsLoaded)
        m_info.TimeEnded = LongDateTime(QDateTime::currentDateTime());
    if (runOptions().exec != ExecutionControl::AllSteps && m_run->nextActiveRow() <= grdSettings->rowCount()) {
        grdSettings->setCurrentCell(m_run->nextActiveRow() - 1, 0);
        grdSettings->selectRow(m_run->nextActiveRow() - 1);
    }
}

void frmTestTables::fillReportRecordAtStart()
{
    ReportRunFacts facts = reportFacts();
    facts.eut = txtEUT->text();
    facts.testedBy = txtTestedBy->text();
    facts.temperature = txtTemp->text();
    facts.site = txtSite->text();
    facts.humidity = txtHumidity->text();
    facts.pressure = txtPressure->text();
    facts.comment = txtComment->text();
    FillTableReportRecord(m_info, profile(), facts);
    RanTest ran = m_held.value_or(shownTest());
    ran.sequence = m_seq->sequence();
    ran.mode = gOutputMode;
    ran.threePhase = gThreePhase == PhaseMode::Three;
    m_ran = std::move(ran);
}

// The run's end, as its report prints it: the entry its closing measurement
// took (or would have taken) and what that measurement was judged against.
void frmTestTables::takeRunEnd()
{
    if (!m_ran)
        return;
    m_ran->entry = cmbTestFrequency->currentIndex();
    m_ran->frequency = gFrequency;
    m_ran->limits = m_limits;
}

RanTest frmTestTables::shownTest() const
{
    RanTest t;
    t.group = GetSelectedGroupIndex();
    t.revisionIndex = m_revision.revisionIndex();
    t.libraryName = cmbAirFrame->currentText();
    t.selectedTestText = m_testDescription;
    t.testTable = m_table.table();
    return t;
}

void frmTestTables::stopPressed()
{
    if (!m_testRunning && !m_acq->acquiring() && ui::SourceDoorRefuses(this))
        return;
    cmdAbort_Click();
}

void frmTestTables::cmdAbort_Click()
{
    // Stop, the close and Exit during a measurement of this window (not a
    // run's own) end it as its abort does: the sweep measures the entry it
    // is at and sets the entry in use back; the last run's record and the
    // source's lists stay as they are.
    if (m_acq->acquiring() && !m_testRunning) {
        m_acq->requestAbort();
        return;
    }
    // Stop waits for the source: a close inside that wait is taken once
    // Stop has returned, so the window is never deleted under it.
    ++m_handlersUnderWay;
    struct Return {
        frmTestTables* w;
        ~Return()
        {
            if (--w->m_handlersUnderWay == 0 && std::exchange(w->m_closeAfterHandler, false))
                QMetaObject::invokeMethod(w, [w = w] { w->close(); }, Qt::QueuedConnection);
        }
    } handlerReturn{this};
    // Abort is disabled while it works: the focus leaves it for no text box.
    MoveFocusBeforeDisabling(this, m_testRunning ? nullptr : cmdStart, {cmdAbort});
    cmdAbort->setEnabled(false);
    if (m_acq->acquiring())
        m_acq->requestAbort();
    // Outside a run (Run > Stop) the present settings are restored, as the
    // window shows them now.
    if (!m_run->running()) {
        m_run->setSource(RunSource::fromSourceState(profile().steps));
        m_run->setOptions(runOptions());
    }
    m_run->abort();
    m_info.TestResult = kResultUserAbort;
    cmdAbort->setEnabled(m_testRunning);
}

void frmTestTables::cmdOutputOn_Click()
{
    m_run->setSource(RunSource::fromSourceState(profile().steps));
    m_run->outputOn();
    UpdateOutputRelayButtons();
}

void frmTestTables::cmdOutputOff_Click()
{
    if (!m_testRunning)
        m_run->setSource(RunSource::fromSourceState(profile().steps));
    m_run->outputOff([this] { UpdateOutputRelayButtons(); });
}

void frmTestTables::selectTestFrequencySilently(int index)
{
    const QSignalBlocker block(cmbTestFrequency);
    cmbTestFrequency->setCurrentIndex(index);
    m_frequencyEntry = cmbTestFrequency->currentIndex();
}

void frmTestTables::cmbTestFrequency_Click(int index)
{
    if (gOutputMode == OutputMode::Dc)
        return;
    if (profile().dcEntryRunsNested && index == 0 && cmbTestFrequency->count() > 1 &&
        profile().frequencyText(0) == QLatin1String("DC")) {
        // The first AC entry takes the place of "DC": choosing it runs its
        // own handler at once, and this one then goes on with it.
        selectTestFrequencySilently(1);
        cmbTestFrequency_Click(1);
    }
    if (!m_testRunning)
        m_run->setSource(RunSource::fromSourceState(profile().steps));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int chosen = m_run->selectTestFrequency(index);
    QApplication::restoreOverrideCursor();
    if (chosen != cmbTestFrequency->currentIndex())
        selectTestFrequencySilently(chosen);
}

// --------------------------------------------------------------- TableBoxes

namespace {
// The hourglass of a measurement or a run gives way to the normal pointer
// while a box waits for the operator.
class NormalPointer {
public:
    NormalPointer()
    {
        while (QApplication::overrideCursor()) {
            QApplication::restoreOverrideCursor();
            ++m_lifted;
        }
    }
    ~NormalPointer()
    {
        for (int k = 0; k < m_lifted; ++k)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    NormalPointer(const NormalPointer&) = delete;
    NormalPointer& operator=(const NormalPointer&) = delete;

private:
    int m_lifted = 0;
};
}  // namespace

void frmTestTables::tell(const QString& text, MsgIcon icon)
{
    const NormalPointer pointer;
    TableBoxes::tell(text, icon);
}

bool frmTestTables::askYesNo(const QString& text, MsgIcon icon, bool defaultNo)
{
    const NormalPointer pointer;
    return TableBoxes::askYesNo(text, icon, defaultNo);
}

bool frmTestTables::askOkCancel(const QString& text, MsgIcon icon, bool defaultCancel)
{
    const NormalPointer pointer;
    return TableBoxes::askOkCancel(text, icon, defaultCancel);
}

// ------------------------------------------------------------ TableRunView

void frmTestTables::setRunning(bool running)
{
    m_testRunning = running;
    // Closed during its run: the window goes once it has ended. The close
    // asked then is over whatever it meets (a save question may keep the
    // window open): a later run or measurement does not close it again.
    if (!running && m_closeAfterRun && !m_acq->acquiring())
        QMetaObject::invokeMethod(this, [this] {
            m_closeAfterRun = false;
            close();
        }, Qt::QueuedConnection);
    // The focus goes to the control that ends what comes next (Abort at the
    // start, Start at the end) before the control holding it is disabled:
    // Qt would pass it on to the next control in the tab order, a text box
    // with its text selected for the next key to overwrite.
    QPushButton* next = running ? cmdAbort : cmdStart;
    next->setEnabled(true);
    if (running)
        MoveFocusBeforeDisabling(this, next,
                                 {cmdStart, fraExecOptions, grdSettings, grdTestNumbers, cmbAirFrame, fraTableSelect,
                                  profile().steps.triggerOptionsDuringRun ? nullptr : fraOptions});
    else
        MoveFocusBeforeDisabling(this, next, {cmdAbort});
    cmdStart->setEnabled(!running);
    mnuRStart->setEnabled(!running);
    cmdAbort->setEnabled(running);
    fraExecOptions->setEnabled(!running);
    // Where the profile says so the trigger options stay usable: each range
    // takes the one selected when its lists are sent.
    fraOptions->setEnabled(!running || profile().steps.triggerOptionsDuringRun);
    grdSettings->setEnabled(!running);
    grdTestNumbers->setEnabled(!running);
    // Print and "Test in progress" come once the checks let the run go on.
    if (!running)
        lblTestInProgress->setVisible(false);
    // The grids, the library and the groups stay as the run found them: a
    // group or library chosen during a run would load another test's steps
    // into the sequence the run is sending.
    cmbAirFrame->setEnabled(!running);
    fraTableSelect->setEnabled(!running);
}

void frmTestTables::showRunGoingAhead()
{
    cmdPrint->setEnabled(true);
    mnuFPrint->setEnabled(true);
    lblTestInProgress->setVisible(true);
}

std::optional<bool> frmTestTables::trigOutBotNow() const { return optTrigOut->isChecked(); }

void frmTestTables::setStatus(const QString& text) { statusBar()->showMessage(text); }

void frmTestTables::setStepProgress(const QString& label, int value, int maximum)
{
    lblProgressStep->setText(label);
    pgbProgressStep->setRange(0, std::max(1, maximum));
    pgbProgressStep->setValue(std::clamp(value, 0, std::max(1, maximum)));
}

void frmTestTables::setTestProgress(const QString& label, int value, int maximum)
{
    lblProgressTest->setText(label);
    pgbProgressTest->setRange(0, std::max(1, maximum));
    pgbProgressTest->setValue(std::clamp(value, 0, std::max(1, maximum)));
}

void frmTestTables::selectRows(int first, int last)
{
    if (first < 1 || first > grdSettings->rowCount())
        return;
    last = std::clamp(last, first, grdSettings->rowCount());
    grdSettings->setCurrentCell(first - 1, 0);
    const QItemSelection rows(grdSettings->model()->index(first - 1, 0),
                              grdSettings->model()->index(last - 1, std::max(0, grdSettings->columnCount() - 1)));
    grdSettings->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void frmTestTables::showOutputState(bool on)
{
    (void)on;
    UpdateOutputRelayButtons();
}

void frmTestTables::showTestFrequency(int index) { selectTestFrequencySilently(index); }

int frmTestTables::shownTestFrequency() const { return cmbTestFrequency->currentIndex(); }

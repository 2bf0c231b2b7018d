/*
 * Runs the advanced MIL-STD 704 test window on top of the shared firmware test window. One
 * Ms704Selection, owned here and lent to the base class, holds the operator's choices: the option
 * handlers change it through the Ms704 functions, then refresh the controls and the time estimate
 * from it. The run object reports back through hooks set in the constructor, which show readings,
 * monitor values and the selected frequency. Readings reach the measurement area from a live
 * measurement, a data file or a report, together with the frequency its harmonic table is based
 * on. Form_Activate has to fit the selection to the source before the tables and controls are
 * filled from it.
 */
#include "frmMS704.h"
#include <core/ui/SourceDoor.h>
#include "Ms704MeasArea.h"
#include "Ms704Report.h"
#include <core/ui/frmSetup.h>
#include <core/ui/WindowRegistry.h>
#include <platform/Clock.h>
#include <reports/ReportSettings.h>
#include <core/CommandServices.h>
#include <core/SourceState.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMap>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

frmMS704::frmMS704(QWidget* parent)
    : frmMS704(std::make_unique<Ms704Selection>(MakeMs704Selection()), nullptr, parent)
{
}

frmMS704::frmMS704(Ms704Kept& kept, QWidget* parent)
    : frmMS704(std::make_unique<Ms704Selection>(MakeMs704Selection()), &kept, parent)
{
}

// The base class is initialised before m_ms, so it takes its pointer while the parameter still
// owns the selection. Moving the unique_ptr afterwards leaves the object at the same address, and
// the pointer stays good. This is why the public constructors make the selection first and
// delegate here.
frmMS704::frmMS704(std::unique_ptr<Ms704Selection> ms, Ms704Kept* kept, QWidget* parent)
    : frmFirmwareTest(&ms->base, parent), m_ms(std::move(ms)), m_kept(kept)
{
    setObjectName("frmMS704");
    // The kept state goes in before the run and the controls are built, so both start from it.
    // Without a kept record the window starts from a fresh selection and empty readings.
    if (m_kept) {
        selection.testFileName = m_kept->testFileName;
        m_ms->rec = m_kept->rec;
        m_readings = m_kept->readings;
    }
    // The base class member run owns the object once it is moved below. m_run is a plain pointer
    // to the same object, kept for the members that Ms704Run adds, and must not be deleted or used
    // after run is replaced.
    auto r = std::make_unique<Ms704Run>(*m_ms, static_cast<FirmwareRunView&>(*this), m_readings);
    m_run = r.get();
    m_run->nominalText = [this](const QString& t) { lblFNom->setText(t); };
    m_run->testFreqSelected = [this] {
        for (int i = 0; i < optTestFreq.size(); ++i)
            optTestFreq[i]->setChecked(i == selection.testFreq);
    };
    m_run->measured = [this] {
        // Zero tells showReadings to use the source's present frequency, replacing one left by an
        // earlier file read or report.
        m_gridFrequency = 0;
        showReadings();
    };
    m_run->logged = [this] { showMonitor(); };
    // Qt stacks override cursors, so each call with true needs one matching call with false, or
    // the wait cursor stays.
    m_run->busy = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    run = std::move(r);
    m_ms->groupChanged = [this] {
        run->rebuildTables();
        updateTestTime();
        tellLimits();
    };
    // The run and its hooks are in place before the window is built. The two calls after it need
    // the menus, frames and tabs to exist: placeLeadingTabs moves frames that addOwnOptions
    // creates.
    buildWindow("MIL-STD 704 (Rev A - F)", HelpContextId);
    addMenuSeparators();
    placeLeadingTabs();
    if (auto* fType = findChild<QLabel*>("lblFType"))
        fType->setText("Fprog:");
    lblTestTime->setToolTip("Estimated test duration and time + date of completion.");
    setTabToolTips({
        {"Test Settings", "Standard Revision and EUT group selections"},
        {"EUT Performance Test", "EUT Validation tests"},
        {"Normal (1)", "Test selections for Steady State Tests"},
        {"Norm Transients (1)", "Test selections for Normal Transients Tests"},
        {"Transfer (2)", "Test selections for Transfer Interrupts"},
        {"Abnormal (3)", "Test selections for Abnormal tests"},
        {"Emergency (4)", "Test selections for Emergency tests"},
        {"Power Failure (6)", "Test selections for Power Failure tests"},
        {"Observations", "User observations during the test"},
    });
}

// This window's menus set Print and Exit, and Stop, apart from the rest.
void frmMS704::addMenuSeparators()
{
    if (auto* file = qobject_cast<QMenu*>(mnuFPrint->parent())) {
        // The list is a copy taken before the first separator goes in, so print + 1 still names
        // the action that followed Print. With Open, Print, Exit the index is 1 and the menu
        // becomes Open, bar, Print, bar, Exit. When Print is last there is no second bar.
        const QList<QAction*> items = file->actions();
        const qsizetype print = items.indexOf(mnuFPrint);
        file->insertSeparator(mnuFPrint)->setObjectName("mnuFBar1");
        if (print >= 0 && print + 1 < items.size())
            file->insertSeparator(items.at(print + 1))->setObjectName("mnuFBar2");
    }
    if (auto* runMenu = qobject_cast<QMenu*>(mnuRStop->parent()))
        runMenu->insertSeparator(mnuRStop)->setObjectName("mnuRBar1");
}

frmMS704::~frmMS704()
{
    // The members are still alive in the destructor's body, so they can be copied out here. The
    // kept record must outlive the window.
    if (m_kept) {
        m_kept->testFileName = selection.testFileName;
        m_kept->rec = m_ms->rec;
        m_kept->readings = m_readings;
    }
}

void frmMS704::addOwnOptions(QVBoxLayout* column, QHBoxLayout* /*row*/)
{
    fraPowerGroup = optionFrame("fraPowerGroup", "Power Group:", selection.groupCaptions, optPowerGroup,
                                [this](int i) { optPowerGroup_Click(i); });
    // The long group captions three to a row, in columns.
    delete fraPowerGroup->layout();
    // A widget holds one layout at a time, so the frame's own had to be deleted before the grid
    // could be installed. Deleting a layout leaves its buttons alive as children of the frame.
    auto* groups = new QGridLayout(fraPowerGroup);
    // Button 4, for example, lands in row 1, column 1.
    for (int i = 0; i < optPowerGroup.size(); ++i)
        groups->addWidget(optPowerGroup[i], i / 3, i % 3);
    // The frequency goes through Ms704SelectTestFreq, which is given the whole selection, so all
    // controls are refreshed afterwards and not just these buttons.
    fraTestFreq = optionFrame("fraTestFreq", "Nom. Freq:", selection.testFreqCaptions, optTestFreq, [this](int i) {
        Ms704SelectTestFreq(*m_ms, i);
        refreshFromSelection();
    });
    chkVarFreqRepeat = new QCheckBox("TVF/SVF Auto Cycle", fraTestFreq);
    chkVarFreqRepeat->setObjectName("chkVarFreqRepeat");
    chkVarFreqRepeat->setToolTip("When set, cycles through 400, 360, 600 and 800 Hz tests for TVF and SVF Group");
    // Qt emits toggled for setChecked as well as for a click. The m_syncing test keeps a refresh
    // of the controls from being taken as the operator's choice.
    connect(chkVarFreqRepeat, &QCheckBox::toggled, this, [this](bool on) {
        if (m_syncing)
            return;
        m_ms->autoCycle = on;
        updateTestTime();
    });
    fraTestFreq->layout()->addWidget(chkVarFreqRepeat);

    fraExeMode = optionFrame("fraExeMode", "Execution:", {"Continuous", "Single:"}, optExeMode,
                             [this](int i) { m_ms->singleStep = i == 1; });
    cmbTestCondition = new QComboBox(fraExeMode);
    cmbTestCondition->setObjectName("cmbTestCondition");
    for (int i = 0; i < kMs704TestConditions; ++i)
        cmbTestCondition->addItem(TestConditionText(i));
    // Connected after the items are added, because the first item added to an empty combo box
    // changes its index and would call this handler. An index of -1, no item selected, is stored
    // as condition 0.
    connect(cmbTestCondition, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_syncing)
            m_ms->testCondition = qMax(0, i);
    });
    fraExeMode->layout()->addWidget(cmbTestCondition);
    column->addWidget(fraExeMode);

    fraMonitor = new QGroupBox("Monitor:", this);
    fraMonitor->setObjectName("fraMeasurements");
    auto* mon = new QHBoxLayout(fraMonitor);
    const QString zero = numtext::inNotation(QStringLiteral("0.0"), DisplayDecimalChar());
    txtFOut = new QLabel("F: " + numtext::inNotation(QStringLiteral("400.0"), DisplayDecimalChar()), fraMonitor);
    // One arg call fills all three places, since each is marked %1. These texts stand until the
    // logged hook calls showMonitor.
    txtVOut = new QLabel(QString("A: %1  B: %1  C: %1").arg(zero), fraMonitor);
    mon->addWidget(txtFOut);
    mon->addWidget(txtVOut);
    column->addWidget(fraMonitor);

    // The measurement area, the second tab (placed with the settings tab
    // once the window is built).
    m_area = new Ms704MeasArea;
    // The area is created without a parent. It gets one in placeLeadingTabs, when the tab widget
    // takes it in.
    connect(m_area->cmdUpdateMeas, &QPushButton::clicked, this, &frmMS704::cmdUpdateMeas_Click);
    connect(m_area->cmdFileRead, &QPushButton::clicked, this, &frmMS704::cmdFileRead_Click);
    m_area->openWaveSettings = [](std::function<void()> closed) {
        OpenRegisteredWindow(QStringLiteral("frmMSGraphSetup"), std::move(closed));
    };
    m_area->openSpectrumSettings = [this](std::function<void()> closed) {
        frmSetup::showModal(this, std::move(closed));
    };
}

namespace {

// Tabs with half the style's room beside their captions.
class NarrowTabs : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        // Other metrics pass through unchanged. The halving is whole-number division, so a space
        // of 25 becomes 12.
        return metric == PM_TabBarTabHSpace ? value / 2 : value;
    }
};

// Takes a widget out of whichever layout under `layout` holds it.
bool takeFromLayout(QLayout* layout, QWidget* w)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w) {
            // takeAt hands the layout item to the caller, who must delete it; the widget itself is
            // not deleted. The search ends at once, because removing the item shifts the indexes
            // after it.
            delete layout->takeAt(i);
            return true;
        }
        if (item->layout() && takeFromLayout(item->layout(), w))
            return true;
    }
    return false;
}

}  // namespace

// The first two tabs: the test settings (power group, test frequency,
// revision and phase) and the EUT measurements; the test tabs follow.
void frmMS704::placeLeadingTabs()
{
    auto* settings = new QWidget;
    settings->setObjectName("fraTestSettings");
    auto* lay = new QVBoxLayout(settings);
    // The casts give the braced list a single element type. The order here is the order of the
    // frames on the tab, from top to bottom.
    for (QWidget* frame : {static_cast<QWidget*>(fraPowerGroup), static_cast<QWidget*>(fraTestFreq),
                           static_cast<QWidget*>(fraStandard), static_cast<QWidget*>(fraPhase)}) {
        // The result is ignored on purpose: a frame that no layout holds, such as one
        // addOwnOptions did not put in its column, is simply added below.
        takeFromLayout(options->layout(), frame);
        lay->addWidget(frame);
    }
    lay->addStretch();
    // The two leading tabs push every test tab two places to the right. groupOfTab subtracts the
    // same two, so a tab added or removed here must be matched there.
    tabSections->insertTab(0, settings, "Test Settings");
    tabSections->insertTab(1, m_area, "EUT Performance Test");
    tabSections->setCurrentIndex(0);
    // Every one of the nine tabs shows on a 1024 pixel wide screen.
    auto* narrow = new NarrowTabs;
    // setStyle does not take ownership, so the tab bar is made the parent and deletes the style
    // with itself.
    narrow->setParent(tabSections->tabBar());
    tabSections->tabBar()->setStyle(narrow);
    // The size hint is read after the narrow style is set, so it counts the reduced spacing. A
    // hint of 900 gives a minimum of 908, while a hint of 400 gives 440.
    tabSections->setMinimumWidth(qMax(440, tabSections->tabBar()->sizeHint().width() + 8));
}

int frmMS704::groupOfTab(int tabIndex) const
{
    // With six groups, tab 2 is group 0 and tab 7 is group 5. Tabs 0 and 1 give negative numbers
    // and tab 8 gives 6, so all three return -1, meaning no test group.
    const int g = tabIndex - 2;
    return g >= 0 && g < selection.groups.size() ? g : -1;
}

// Copies the selection into the controls and never the other way. value(i) yields false for an
// index its list does not hold, so such a button is disabled instead of reading past the end.
void frmMS704::refreshOwnOptions()
{
    for (int i = 0; i < optPowerGroup.size(); ++i) {
        optPowerGroup[i]->setChecked(i == selection.group);
        optPowerGroup[i]->setEnabled(m_ms->groupEnabled.value(i));
    }
    for (int i = 0; i < optTestFreq.size(); ++i) {
        optTestFreq[i]->setChecked(i == selection.testFreq);
        optTestFreq[i]->setEnabled(m_ms->testFreqEnabled.value(i));
    }
    fraTestFreq->setVisible(selection.testFreqVisible);
    chkVarFreqRepeat->setChecked(m_ms->autoCycle);
    chkVarFreqRepeat->setEnabled(m_ms->autoCycleEnabled);
    optExeMode[0]->setChecked(!m_ms->singleStep);
    optExeMode[1]->setChecked(m_ms->singleStep);
    cmbTestCondition->setCurrentIndex(m_ms->testCondition);
    m_area->setLimitText(m_ms->limits.ithdText);
}

void frmMS704::addOwnButtons(QBoxLayout* row)
{
    cmdSkip = new QPushButton("Skip to Next", this);
    cmdSkip->setObjectName("cmdSkip");
    cmdSkip->setAutoDefault(false);
    // Skip acts on this window's own test; beside another window's run it
    // is refused at the door.
    // During this window's own test the run keeps it live.
    ui::ActsBesideARun(cmdSkip);
    connect(cmdSkip, &QPushButton::clicked, this, [this] {
        if (!(run && run->running()) && ui::SourceDoorRefuses(this))
            return;
        cmdSkip_Click();
    });
    row->addWidget(cmdSkip);
}

// The source decides what a skip means, with or without a test running.
void frmMS704::cmdSkip_Click() { SendCommand(0, QStringLiteral("ms704:skip")); }

// Reads the phase mode and the Advanced option afresh at each activation, so a change made
// elsewhere shows when the window is next activated.
void frmMS704::applyLayout()
{
    const Ms704MeasLayout l = Ms704LayoutFor(gThreePhase, gOptions[Option::Advanced]);
    m_area->applyLayout(l);
}

void frmMS704::Form_Activate()
{
    const FirmwareSourceFacts f = facts();
    // Done at the first activation only. Repeating it would save the already shortened acquisition
    // settings into m_acq, over the ones closeEvent has to restore.
    if (!m_adapted) {
        Ms704SetShortestAcquisition(m_acq);
        Ms704AdaptToSource(*m_ms, f);
        // A path set in the selection takes precedence over the default limits file. The limits
        // are loaded for the group selected once the source has been adapted to.
        m_ms->limits = LoadMs704DistortionLimits(
            m_ms->limitsPath.isEmpty() ? Ms704DistortionLimitsPath() : m_ms->limitsPath, selection.group);
        m_adapted = true;
        if (gOptions[Option::Advanced])
            m_area->setupGraphs();
    }
    applyLayout();
    // The selection gets its means of asking the source as a function, so the Ms704 code needs no
    // window of its own. The calls that follow show the result: tables first, then controls, then
    // the estimate.
    Ms704Activate(*m_ms, f, [](const QString& q) { return Query(0, q, 1); });
    Ms704EnableTestsForGroup(*m_ms, selection.group);
    showOutputState();
    run->rebuildTables();
    refreshFromSelection();
    updateTestTime();
    tellLimits();
}

void frmMS704::tellLimits()
{
    // There are three cases. A warning is shown at once; with no warning, the earlier one is
    // replaced by "Ready..." if the status line still shows it; any other message is left alone.
    // Remembering the last warning is what tells these apart.
    const QString warning = tables::LimitsWarning(m_ms->limits, Ms704DistortionLimitsFileName());
    if (!warning.isEmpty())
        setStatus(warning);
    else if (!m_limitsWarning.isEmpty() && statusText() == m_limitsWarning)
        setStatus(QStringLiteral("Ready..."));
    m_limitsWarning = warning;
}

void frmMS704::closeEvent(QCloseEvent* e)
{
    // The run's abort goes first; the shared acquisition settings come back
    // once the window really goes.
    frmFirmwareTest::closeEvent(e);
    // A close that was refused leaves the window in use, so the acquisition settings stay as the
    // window set them.
    if (e->isAccepted())
        Ms704RestoreAcquisition(m_acq);
}

QString frmMS704::reportsFolder() const
{
    return m_run->reportsFolder.isEmpty() ? Ms704ReportsFolder() : m_run->reportsFolder;
}

std::optional<QString> frmMS704::chooseWordReportName()
{
    setStatus(QStringLiteral("Print processing: Initializing MS word file."));
    // The prefix comes from the group the report will print, which may differ from the one now
    // selected.
    return ChooseFirmwareReportName(selection.window, CurrentReportNaming(), reportsFolder(),
                                    Ms704ReportPrefix(reportedSelection().group));
}

QList<PageLine> frmMS704::printedSummary() const
{
    // The run's measurement at its test frequency, whatever is shown since.
    const Ms704Selection ms = reportedMs();
    return Ms704PrintedSummary(Ms704GraphData(
        ms.base.group, ms.rec.testFreq, Ms704RunBlocks(ms.base.group, ms.rec.testFreq, m_run->ranMeasurements)));
}

// The advanced selections a report prints: the last run's (see
// reportedSelection), else the window's.
Ms704Selection frmMS704::reportedMs() const
{
    // Before any run there is nothing to report but the present choices. Both paths return a copy,
    // so a report cannot alter the window's selection.
    if (!m_run->ranMs)
        return *m_ms;
    Ms704Selection s = *m_run->ranMs;
    s.base = reportedSelection();
    return s;
}

ReportResult frmMS704::writeWordReport(const QString& path)
{
    // Brings the selection record up to date before reportedMs may copy it.
    Ms704ReadSelections(*m_ms);
    const Ms704Selection ms = reportedMs();
    const int group = ms.base.group;
    const auto progress = [this](const QString& t) { setStatus(t); };
    ReportInfoRec printed = printedRecord();
    // A record without a run fails at its summary, before any data is read.
    if (!NominalFrequencyFault(run->info).isEmpty())
        return WriteMs704WordReport(printed, ms, {}, std::nullopt, ReportTemplatePath(Ms704TemplateName(group)),
                                    path, programClock().now(), {}, progress);
    // Only what the run measured: the data files on disk may be another
    // run's. The frequencies it did not measure read "not measured", as the
    // saved report tells.
    const Ms704BlockData blocks = Ms704RunBlocks(group, ms.rec.testFreq, m_run->ranMeasurements);
    // Empty when there are no readings for the selected frequency; the area then keeps what it
    // shows.
    const std::optional<Ms704Readings> selected = Ms704GraphData(group, ms.rec.testFreq, blocks);
    if (selected && IsVariableFrequencyGroup(group)) {
        // The area ends the report showing the selected test frequency.
        m_readings = *selected;
        // The table must follow the reported frequency and not the source's present one. If the
        // run ended at 800 Hz and 400 Hz is selected, the fundamental has to be 400.
        m_gridFrequency = TestFreqValue(ms.rec.testFreq);
        showReadings();
    }
    const QList<Ms704GraphPicture> pictures =
        Ms704GraphPictures(group, selected, gWaveSettings, gGraphSettings, gWaveAcqPeriod, gWaveAcqOffset);
    // Rebuilt for each report from the blocks that hold no readings, for savedReportNote to tell.
    // In a variable frequency group the block's key is the frequency index; in other groups the
    // run's own test frequency gives the name.
    m_notMeasured.clear();
    for (auto it = blocks.cbegin(); it != blocks.cend(); ++it)
        if (!it.value())
            m_notMeasured << FreqIndexName(IsVariableFrequencyGroup(group) ? it.key() : ms.rec.testFreq)
                                 .replace(QLatin1Char('_'), QLatin1Char(' '));
    return WriteMs704WordReport(printed, ms, blocks, selected, ReportTemplatePath(Ms704TemplateName(group)), path,
                                programClock().now(), pictures, progress);
}

QString frmMS704::savedReportNote() const
{
    if (m_notMeasured.isEmpty())
        return {};
    return QStringLiteral("The last run did not measure at %1: those blocks read \"not measured\".")
        .arg(m_notMeasured.join(QStringLiteral(", ")));
}

void frmMS704::optStandard_Click(int index)
{
    // The buttons are also set by the window itself during a refresh; such a change must not
    // select the revision again.
    if (m_syncing)
        return;
    Ms704SelectRevision(*m_ms, index, facts());
    refreshFromSelection();
    updateTestTime();
}

// The file's revision is chosen as the operator chooses it: its power
// groups, test frequencies and allowed tests follow, then the file's boxes
// are applied.
void frmMS704::fileOpened(const FirmwareSelection& before)
{
    // A copy is needed because Ms704SelectRevision works on the live selection and may change the
    // boxes the file has just filled.
    const FirmwareSelection loaded = selection;
    // The earlier revision is put back so that the selection steps from it to the file's, as it
    // would on a click.
    selection.standard = before.standard;
    Ms704SelectRevision(*m_ms, loaded.standard, facts());
    // Groups without a section in the file keep what the revision gave them. The same indexes are
    // used in both selections, so the groups and their boxes must match in number and order.
    for (int g = 0; g < selection.groups.size(); ++g)
        if (!selection.groups.at(g).fileSection.isEmpty())
            for (int b = 0; b < selection.groups.at(g).boxes.size(); ++b)
                selection.box(g, b).value = loaded.groups.at(g).boxes.at(b).value;
    // Comes last, so the tables are built from the file's boxes and not from the revision's
    // defaults.
    run->rebuildTables();
}

void frmMS704::optPowerGroup_Click(int index)
{
    if (m_syncing)
        return;
    Ms704SelectGroup(*m_ms, index, facts());
    refreshFromSelection();
    updateTestTime();
}

void frmMS704::optPhase_Click(int index)
{
    selection.phase = index;
    updateTestTime();
}

void frmMS704::setOwnOptionsLocked(bool locked)
{
    // The measurement area stays locked for the whole run: its Update would
    // change the source's phase and frequency in the middle of a test.
    for (QWidget* w : {static_cast<QWidget*>(fraPowerGroup), static_cast<QWidget*>(fraTestFreq),
                       static_cast<QWidget*>(fraExeMode), static_cast<QWidget*>(m_area)})
        w->setEnabled(!locked);
}

void frmMS704::cmdUpdateMeas_Click()
{
    if (run->running())
        return;
    // Beside another window's run the measurement would be refused line by
    // line and write a record of nothing over the last one: refused whole.
    if (ui::SourceDoorRefuses(this))
        return;
    // Three-phase measurement needs both the source in three-phase mode and a three-phase group;
    // otherwise a single phase is measured.
    const bool three = gThreePhase == PhaseMode::Three && IsThreePhaseGroup(selection.group);
    m_gridFrequency = 0;
    // An empty text means success; anything else is the reason and goes to the status line.
    const QString err = m_run->AcquireEUTMeasurements(three);
    setStatus(err.isEmpty() ? QStringLiteral("Ready...") : err);
}

void frmMS704::cmdFileRead_Click()
{
    // The test frequency index picks the data file, so the record is brought up to date before the
    // path is made.
    Ms704ReadSelections(*m_ms);
    const QString path = Ms704MeasDataPath(reportsFolder(), m_ms->rec.testFreq);
    const QString bare = QFileInfo(path).fileName();
    if (tellIfDataFileMissing(m_ms->rec.testFreq))
        return;
    // Waveform and spectrum are asked for with the Advanced option; without it the scalar values
    // are enough.
    const tables::MeasDataRead r = tables::ReadMeasDataFile(
        path, Ms704MeasDataLayout(), gOptions[Option::Advanced] ? tables::MeasBlocks::All : tables::MeasBlocks::Scalars);
    if (!r.ok()) {
        // Nothing shown changes when the file cannot be read whole.
        dialogs().message("File " + bare + " cannot be read: " + r.error + "\r\nOperation aborted.", gAppTitle,
                          MsgIcon::Critical);
        return;
    }
    // The new readings are put together in a copy, and m_readings is replaced in one step at the
    // end.
    Ms704Readings back = m_readings;
    back.setRecord(r.record);
    // If either block is absent, the waveform and harmonics already held are put back together,
    // with the mark of where the harmonics end, so the three stay consistent with one another.
    if (!r.waveform || !r.spectrum) {
        back.wave = m_readings.wave;
        back.harm = m_readings.harm;
        back.harmMissingFrom = m_readings.harmMissingFrom;
    } else {
        // The stored waveform's split between voltage and current follows
        // the frequency it was taken at.
        back.samplesPerChannel = tables::StoredSamplesPerChannel(r.record, gWaveAcqPeriod);
    }
    m_readings = back;
    m_gridFrequency = TestFreqValue(m_ms->rec.testFreq);
    showReadings();
}

// True means the operator has already been told, so the caller just returns.
bool frmMS704::tellIfDataFileMissing(int testFreqIndex)
{
    const QString path = Ms704MeasDataPath(reportsFolder(), testFreqIndex);
    if (QFileInfo::exists(path))
        return false;
    dialogs().message("File " + QFileInfo(path).fileName() +
                          " not found.\r\nRun test or acquire measurement data\r\n"
                          "before attempting to load file.\r\nOperation aborted.",
                      gAppTitle, MsgIcon::Critical);
    return true;
}

void frmMS704::showReadings()
{
    // After a measurement the table's frequencies follow the source's
    // frequency; after a file read, the file's test frequency.
    const double f = m_gridFrequency > 0 ? m_gridFrequency : double(gFrequency);
    m_area->showReadings(m_readings, m_ms->limits, f);
}

void frmMS704::showMonitor()
{
    txtFOut->setText("F: " + m_run->log.freqOut);
    // The three-argument form of arg fills the places in one pass, so a percent sign inside a
    // logged value is not taken for a place marker.
    txtVOut->setText(QString("A: %1  B: %2  C: %3")
                         .arg(m_run->log.voltOut[0], m_run->log.voltOut[1], m_run->log.voltOut[2]));
}

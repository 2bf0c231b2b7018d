// The test-table window: building, loading, activation, closing, libraries
// and power groups.
#include "frmTestTables.h"
#include <core/SourceOwner.h>
#include <platform/NumberText.h>
#include <QPointer>
#include <QItemSelectionModel>
#include <core/LinkHealth.h>
#include <core/LineEnds.h>
#include <cmath>
#include "TableHelpers.h"
#include "Waveforms.h"
#include <measurement/TraceDecode.h>
#include <core/CommandServices.h>
#include <core/Discovery.h>
#include <core/HfCalFactors.h>
#include <core/InputHold.h>
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <core/WaveformCatalog.h>
#include <core/ui/Captions.h>
#include <core/ui/Help.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/Paths.h>
#include <reports/ReportHelpers.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <core/ui/RelayButtons.h>

using namespace tables;

namespace {

SourceView sourceView()
{
    return {gOutputMode, gThreePhase == PhaseMode::Three, gFrequency, gVoltRange};
}
}  // namespace

frmTestTables::frmTestTables(ProfileBinding profile, const QString& appPath, QWidget* parent, int storedRevision)
    : QMainWindow(parent), m_profile(profile),
      m_appPath(appPath.isEmpty() ? paths::programFolder() : appPath), m_storedRevision(storedRevision)
{
    setObjectName(profile.data->windowName);
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_seq = std::make_unique<SequenceModel>(gDecimalChar.isNull() ? QChar('.') : gDecimalChar,
                                            MaxSequenceColumns, this);
    m_seq->setOptions(profile.data->sequence);
    m_run = std::make_unique<TableRun>(profile, this);
    m_acq = std::make_unique<EutAcquisition>(profile, m_readings, this);
    // Limits chosen by the measured total are in place before it is judged.
    m_acq->limitsAfterPower = [this] { reloadLimits(LimitsTrigger::AfterAcquisition); };
    // The shipped libraries may lie in a read-only folder: measurement data
    // go to the user's own Reports folder unless a library folder was given.
    m_reportsFolder = QDir(appPath.isEmpty() ? paths::userDataFolder() : appPath).filePath(QStringLiteral("Reports"));
    QDir().mkpath(m_reportsFolder);
    m_acq->dataFolder = m_reportsFolder;
    setWindowTitle(profile.data->caption);
    m_controls = profile.hooks->makeControls();
    m_controls->limitsTableChosen = [this] { reloadLimits(LimitsTrigger::OptionChosen); };

    buildMenus();
    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(6, 6, 6, 6);
    v->addWidget(buildTopBar());
    tabSections = new QTabWidget(central);
    tabSections->setObjectName(QStringLiteral("tabSections"));
    tabSections->addTab(buildSelectionPage(), QStringLiteral("Test Selection"));
    tabSections->addTab(buildControlPage(), QStringLiteral("Test Control"));
    tabSections->addTab(buildMeasurementPage(), QStringLiteral("EUT Performance Measurements"));
    v->addWidget(tabSections, 1);
    v->addWidget(buildUserData());
    setCentralWidget(central);
    for (const auto& [name, tip] : profile.data->texts.controlToolTips)
        if (auto* w = findChild<QWidget*>(name))
            w->setToolTip(tip);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    connect(tabSections, &QTabWidget::currentChanged, this, [this](int i) { tabSections_Click(i); });
    fitToScreen();

    connect(m_seq.get(), &SequenceModel::gridReset, this, [this] { fillSequenceGrid(); });
    connect(m_seq.get(), &SequenceModel::cellChanged, this, [this](int r, int c) { refreshSequenceCell(r, c); });
    // Each step of a load or save is told in the status bar as it is reached,
    // drawn at once: the window takes no events meanwhile.
    connect(m_seq.get(), &SequenceModel::recordReached, this, [this](const QString& text) {
        setStatus(text);
        statusBar()->repaint();
    });

    grdTestNumbers->viewport()->installEventFilter(this);
    grdSettings->viewport()->installEventFilter(this);
    Form_Load();
}

frmTestTables::~frmTestTables()
{
    // A cell editor still open is committed as the widgets go, after this
    // window's own members are gone: nothing of it reaches them.
    if (grdSettings)
        grdSettings->disconnect(this);
}

// The design size where the free area of the screen has room for it and a
// window frame, else as much as there is room for; centred in that area.
void frmTestTables::fitToScreen()
{
    ResizeToDesign(this, QSize(1264, 820));
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(PositionFor(size() + WindowFrameRoom, s->availableGeometry()));
}

// ------------------------------------------------------------- life cycle

void frmTestTables::Form_Load()
{
    m_loading = true;
    const bool busy = profile().busyPointerAtLoad;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    // A failure part-way opens the window with what was set up so far.
    try {
        loadSteps();
    } catch (const std::exception& e) {
        dialogs().message(profile().loadErrorText() + CrLf + QString::fromLocal8Bit(e.what()), gAppTitle,
                          MsgIcon::Critical);
    }
    tabSections->setCurrentIndex(0);
    if (busy)
        QApplication::restoreOverrideCursor();
    m_loading = false;
}

void frmTestTables::loadSteps()
{
    lblDemoMode->setVisible(gInterfaceType == LinkKind::None);
    const TestTableProfile& p = profile();

    // Test frequencies; in AC the load frequency is programmed first, so the
    // group below follows the frequency the output then runs at.
    for (const TestFrequency& f : p.frequencies)
        cmbTestFrequency->addItem(f.text);
    m_run->setSource(RunSource::fromSourceState(p.steps));
    const FrequencyAtLoad load = FrequencyEntryAtLoad(p, gOutputMode, gFrequency);
    selectTestFrequencySilently(load.entry);
    if (gOutputMode != OutputMode::Dc)
        cmbTestFrequency_Click(load.entry);
    const int initial = m_profile.hooks->initialGroup(p, sourceView());
    m_acq->clearMeasured();
    if (!optTestTable.isEmpty())
        optTestTable.at(0)->setChecked(true);
    cmbTestFrequency->setEnabled(load.listEnabled);

    // Libraries: where the profile asks, the list's first entry when user
    // libraries are listed; then the load revision.
    const QStringList entries = LibraryEntries(p, m_appPath);
    cmbAirFrame->addItems(entries);
    if (p.userLibrariesOpenFirstEntry && entries.size() > p.builtInRevisions.size()) {
        cmbAirFrame->setCurrentIndex(0);
        cmbAirFrame_Click(0);
    }
    const int revisionEntry = p.revisionEntryAtOpen(m_storedRevision, int(cmbAirFrame->count()));
    if (revisionEntry >= 0 && revisionEntry < cmbAirFrame->count()) {
        cmbAirFrame->setCurrentIndex(revisionEntry);
        cmbAirFrame_Click(revisionEntry);
    }

    // The group the source's state calls for.
    if (gOutputMode == OutputMode::Dc || p.groupAtLoad == GroupAtLoad::Chosen) {
        setGroupButton(initial);
        optTestTable_Click(initial);
    } else {
        const int before = m_groupIndex;
        m_groupIndex = initial;
        setGroupButton(initial);
        if (!SelectPowerGroupTable(m_groupIndex)) {
            m_groupIndex = before;  // the table on show is still that group's
            setGroupButton(before);
        } else if (p.groupChoiceLoadsFirstTest) {
            loadTestRow(1);
        } else {
            markHeldTestRow();
        }
    }

    if (gOptions[Option::Advanced])
        DownloadWaveformList();
    if (gInterfaceType != LinkKind::None && p.errorQueueAfterWaveforms)
        (void)ReadErrorQueue();

    for (int ph = 0; ph < 3; ++ph) {
        QComboBox* list = cmbWaveform[ph];
        list->clear();
        addCatalogueWaveforms(list, 0);
        if (gPhaseSettings[ph].WaveIndex <= list->count() - 1) {
            list->setCurrentIndex(gPhaseSettings[ph].WaveIndex);
        } else if (list->count() > 0) {
            list->setCurrentIndex(0);
            gPhaseSettings[ph].WaveIndex = 0;
        }
    }
    Display_Steady_State_Settings();
    InitListDefaults();

    if (gOptions[Option::Advanced] && gInterfaceType != LinkKind::None)
        PrepareWaveformAcquisition();
    if (p.acquisition.defaultPeriodAtLoadAlways || (gOptions[Option::Advanced] && gOutputMode != OutputMode::Dc))
        ApplyDefaultSamplePeriod(p.acquisition, gThreePhase == PhaseMode::Three);
    // The waveform graphs are laid out for one capture at the present
    // frequency and sample interval, and show zeros until a measurement or a
    // file read fills them.
    m_readings.samplesPerChannel = trace::BlockSamples * CaptureBlockCount(gOutputMode, gWaveAcqPeriod, gFrequency);
    for (QVector<float>& wave : m_readings.data.waveform)
        wave.fill(0.0f, kWaveformValues);
    showWaveforms();
    for (int ph = 0; ph < 3; ++ph) {
        setupSpectrumGraph(ph);
        Display_Spectrum_Grid(ph);
    }
    tabLoadMeas->setCurrentIndex(0);
    tabLoadMeas_Click(0);
    if (!gOptions[Option::Advanced]) {
        for (QWidget* w : {static_cast<QWidget*>(txtCDistLimit), static_cast<QWidget*>(txtCDistResult)})
            w->hide();
        for (int ph = 0; ph < 3; ++ph) {
            txtCurrDistortion[ph]->hide();
            txtVoltDistortion[ph]->hide();
        }
        // The parameters page alone: the distortion labels and the tab strip go too.
        for (const char* name : {"lblCurrDistortion", "lblVoltDistortion", "lblCDistLimit", "lblCDistResult"})
            if (auto* l = findChild<QLabel*>(QLatin1String(name)))
                l->hide();
        tabLoadMeas->tabBar()->hide();
    }
    LoadHfCalFactors();
    fillLoadRecord();
}

// The record of a window that has run nothing: where the profile fills one
// at load, the present settings and "No Test Selected".
void frmTestTables::fillLoadRecord()
{
    if (profile().reportRecordAtLoad)
        m_info = loadRecord();
}

ReportInfoRec frmTestTables::loadRecord() const
{
    ReportInfoRec info;
    const TestTableProfile& p = profile();
    if (!p.reportRecordAtLoad)
        return info;
    FillTableReportRecord(info, p, reportFacts());
    info.TestResult = QStringLiteral("No Test Selected");
    if (p.report.endTimeAtLoad)
        info.TimeEnded = info.TimeStarted;
    return info;
}

void frmTestTables::dropRunRecord()
{
    if (!m_ran)
        return;
    m_ran.reset();
    m_info = loadRecord();
}

const RanTest* frmTestTables::standingRun() const
{
    if (!m_ran)
        return nullptr;
    // A run on other phases or another output measured what the window no
    // longer offers to measure: its record does not stand beside them.
    if (m_ran->threePhase != (gThreePhase == PhaseMode::Three) || m_ran->mode != gOutputMode)
        return nullptr;
    return &*m_ran;
}

bool frmTestTables::heldIsSelected() const
{
    return m_held && m_held->group == GetSelectedGroupIndex() && m_held->libraryName == cmbAirFrame->currentText() &&
           m_held->revisionIndex == m_revision.revisionIndex();
}

void frmTestTables::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (!e->spontaneous())
        Form_Activate();
}

void frmTestTables::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    placeUserData();
}

bool frmTestTables::event(QEvent* e)
{
    if (e->type() == QEvent::WindowDeactivate) {
        // Activation counts only on a return from another window of the
        // program, never from one of this window's own boxes.
        QTimer::singleShot(0, this, [this] {
            QWidget* w = QApplication::activeWindow();
            if (w && w != this && !QApplication::activeModalWidget())
                m_awayToOtherWindow = true;
        });
    } else if (e->type() == QEvent::WindowActivate && m_awayToOtherWindow && !m_inActivate) {
        m_awayToOtherWindow = false;
        QTimer::singleShot(0, this, [this] {
            // The return's read-back is the window's own work on the source,
            // as at its opening: its close in one of the waits stops it at
            // its next line, and the window closes once it has unwound.
            const WindowTask task(this);
            Form_Activate();
        });
    }
    return QMainWindow::event(e);
}

void frmTestTables::Form_Activate()
{
    if (m_inActivate)
        return;
    m_inActivate = true;
    const bool linked = gInterfaceType != LinkKind::None;
    // Activated beside a run (this window's or another's) or inside another
    // request's wait, the window talks to nobody: it shows what it has.
    const bool talk = linked && !AnyRunInProgress() && !ExchangeWaiting();
    if (talk && profile().rereadSourceAtActivation) {
        QuerySourceSettings(gModelIndex);
        // Closed meanwhile: the rest of the activation is for a window
        // that goes.
        if (OpeningMustStop()) {
            m_inActivate = false;
            return;
        }
    } else if (linked) {
        // The settings on hand are shown: let what is pending run, and give
        // a serial source time to settle first.
        programClock().processEvents();
        if (gInterfaceType == LinkKind::Rs232)
            Wait(0.5);
    }
    lblDemoMode->setVisible(!linked);
    Display_Steady_State_Settings();
    UpdateOutputRelayButtons();
    const bool three = gThreePhase == PhaseMode::Three;
    ShowMeasDisplay(three);
    if (three) {
        chkPhaseDisplay->setEnabled(true);
    } else {
        chkPhaseDisplay->setChecked(false);
        chkPhaseDisplay->setEnabled(false);
    }
    ShowFrequencyColumns(gOutputMode != OutputMode::Dc);
    applyColumnVisibility();

    const bool dc = gOutputMode == OutputMode::Dc;
    lblAmplitude->setText(dc ? QStringLiteral("Volts (DC):") : QStringLiteral("Volts (RMS):"));
    lblVoltRMS->setText(dc ? QStringLiteral("Volt DC (V):") : QStringLiteral("Volt RMS (V):"));
    lblCurrRMS->setText(dc ? QStringLiteral("Curr DC (A):") : QStringLiteral("Curr RMS (A):"));
    lblFreqMeas->setText(dc ? QStringLiteral("DC") : QStringLiteral("Hz"));
    lblPowerlev->setText(dc ? QStringLiteral("Power (W):") : QStringLiteral("App. Power (VA):"));
    showTotalCaption(dc ? QStringLiteral("Total W         ") : profile().texts.totalPowerAc);

    m_controls->activate(gOutputMode == OutputMode::Dc, gThreePhase == PhaseMode::Three, m_revision.revisionIndex());
    reloadLimits(LimitsTrigger::Activation);
    applyGroupRules();

    // The selected group must fit the output mode.
    const int g = GetSelectedGroupIndex();
    const bool phasesFit = three || profile().singlePhaseKeepsGroup;
    const int fallback = FallbackGroup(profile(), gOutputMode, phasesFit);
    if (!GroupFitsMode(profile(), g, gOutputMode, phasesFit) && fallback >= 0) {
        setGroupButton(fallback);
        optTestTable_Click(fallback);
        // A fallback whose table did not load was refused: nothing changed to warn of.
        if (m_groupIndex == fallback) {
            const QString text = ModeChangeWarning(profile(), dc, m_revision.revisionIndex(), fallback);
            dialogs().message(text, gAppTitle, MsgIcon::Exclamation);
        }
    }
    if (talk) {
        const QString err = ReadErrorQueue();
        if (!err.isEmpty())
            dialogs().message(err, gAppTitle, MsgIcon::Exclamation);
    }
    m_inActivate = false;
}

void frmTestTables::closeEvent(QCloseEvent* e)
{
    if (m_testRunning || m_acq->acquiring()) {
        // A run or a sweep is in progress inside this window's handlers: it
        // is stopped (the program's close does not ask) and the window
        // closes once it has unwound.
        e->ignore();
        if (m_closeAfterRun)
            return;
        auto stop = [this] {
            m_closeAfterRun = true;
            cmdAbort_Click();
        };
        if (ProgramClosing()) {
            stop();
            return;
        }
        // The run goes on while the question is open.
        QPointer<frmTestTables> self(this);
        dialogs().askYesNo(QStringLiteral("A test is in progress. Stop the test and close the window?"), gAppTitle,
                           MsgIcon::Question, false, [self, stop](bool yes) {
                               if (self && yes && !self->m_closeAfterRun &&
                                   (self->m_testRunning || self->m_acq->acquiring()))
                                   stop();
                               else if (self && yes)
                                   self->close();
                           });
        return;
    }
    if (m_handlersUnderWay > 0) {
        // Inside a wait of one of the window's own handlers: the window
        // closes once that handler has returned, never under it.
        e->ignore();
        m_closeAfterHandler = true;
        return;
    }
    // Yes to saving the changes keeps the window open behind the Save As;
    // No closes it.
    if (m_seq->modified() && !CloseAfterAsking(this, &m_closeAnswered, [this](std::function<void()> go) {
            dialogs().askYesNo(kSaveChangesQuestion, gAppTitle, MsgIcon::Question, false, [this, go](bool yes) {
                if (yes)
                    saveAs({});
                else
                    go();
            });
        })) {
        e->ignore();
        return;
    }
    // Beside another window's run the source's lists are that run's: the
    // window closes without setting them back (nothing would go out).
    if (!SourceRefusesHere())
        InitListDefaults();
    if (onClosed)
        onClosed(cmbAirFrame->currentIndex());
    e->accept();
}

void frmTestTables::showTotalCaption(const QString& text)
{
    static const QRegularExpression gap(QStringLiteral(" {2,}(?=\\S)"));
    const QRegularExpressionMatch m = gap.match(text);
    lblUnBal->setText(m.hasMatch() ? text.left(m.capturedStart()) : text);
    if (profile().texts.unbalanceLabel.isEmpty())
        lblUnbalance->setText(m.hasMatch() ? text.mid(m.capturedEnd()) : QString());
}

void frmTestTables::InitListDefaults()
{
    RunSource src = RunSource::fromSourceState(profile().steps);
    for (const QString& c : ListDefaultCommands(src, profile().steps))
        SendCommand(0, c);
    if (gInterfaceType != LinkKind::None) {
        const QString err = ReadErrorQueue();
        if (!err.isEmpty())
            dialogs().message(err, gAppTitle, MsgIcon::Exclamation);
    }
}

void frmTestTables::DownloadWaveformList()
{
    const auto fields = ReadWaveformList(m_revision.waveformList());
    if (!fields)
        return;
    QStringList catalog;
    for (const QString& n : gWaveformNames)
        catalog << n;
    const WaveformPlan plan = PlanWaveformDownloads(*fields, m_revision.folder(), catalog, profile().waveformRule);
    // Each entry in list order: a file that cannot be sent is told in its
    // turn, between the downloads of the entries around it.
    qsizetype told = 0;
    const auto tellUpTo = [&](int downloads) {
        for (; told < plan.messages.size() && plan.messageBefore.value(told) <= downloads; ++told)
            dialogs().message(plan.messages.at(told), gAppTitle, MsgIcon::Exclamation);
    };
    const bool linked = gInterfaceType != LinkKind::None;
    const bool replace = profile().waveformRule == WaveformRule::ReplaceExisting;
    for (int k = 0; k < plan.downloads.size(); ++k) {
        tellUpTo(k);
        if (!linked)
            continue;
        const WaveformDownload& d = plan.downloads.at(k);
        if (d.replace)
            SendCommand(0, QStringLiteral("trac:del ") + d.entry.sourceName);
        setStatus(QStringLiteral("Downloading ") + d.entry.sourceName + QStringLiteral("waveform data."));
        if (DownloadWaveform(d.entry.sourceName, kWavePoints - 1, d.points.data()))
            setStatus(QString());
        else
            setStatus(d.entry.sourceName + QStringLiteral(" download failed."));
    }
    tellUpTo(int(plan.downloads.size()));
    if (!linked)
        return;
    if (plan.missingListed && !replace)
        for (const QString& c : SteadyVoltageCommands(RunSource::fromSourceState(profile().steps)))
            SendCommand(0, c);
}

void frmTestTables::addCatalogueWaveforms(QComboBox* list, int from)
{
    for (int n = std::max(0, from); n <= gWaveformLast && n < int(gWaveformNames.size()); ++n)
        if (!gWaveformNames[n].isEmpty())
            list->addItem(gWaveformNames[n]);
}

void frmTestTables::Display_Steady_State_Settings()
{
    const bool dc = gOutputMode == OutputMode::Dc;
    const bool three = gThreePhase == PhaseMode::Three;
    // Shown in the workstation's notation, as the step grid shows its numbers.
    const QChar dp = DisplayDecimalChar();
    auto shown = [dp](double v) { return numtext::formatMask(v, QStringLiteral("##0.0"), dp); };
    txtFrequency->setText(dc ? QStringLiteral("DC") : shown(gFrequency));
    txtOprnMode->setText(dc ? QStringLiteral("DC")
                            : (gOutputMode == OutputMode::AcDc ? QStringLiteral("AC+DC") : QStringLiteral("AC")));
    for (int ph = 1; ph < 3; ++ph) {
        cmbWaveform[ph]->setVisible(three && !dc);
        if (!three) {
            txtAmplitude[ph]->setText(QStringLiteral("n/a"));
            txtCurrent[ph]->setText(QStringLiteral("n/a"));
            txtPhaseAngle[ph]->setText(QStringLiteral("n/a"));
        }
    }
    for (int ph = 0; ph < (three ? 3 : 1); ++ph) {
        const PhaseSettingRec& s = gPhaseSettings[ph];
        if (!dc) {
            txtAmplitude[ph]->setText(shown(s.ACVolt));
            txtPhaseAngle[ph]->setText(shown(s.PhaseAngle));
            cmbWaveform[ph]->setVisible(true);
            // A waveform sent since the list was filled joins it from the catalogue.
            if (s.WaveIndex >= cmbWaveform[ph]->count())
                addCatalogueWaveforms(cmbWaveform[ph], int(cmbWaveform[ph]->count()));
            if (cmbWaveform[ph]->count() > 0 && s.WaveIndex >= cmbWaveform[ph]->count()) {
                // An index the catalogue does not reach either ends the display
                // here: what is shown so far stays, the rest keeps its text.
                tell(QStringLiteral("The waveform list of phase %1 has no entry %2.")
                             .arg(QChar(QLatin1Char('A' + ph)))
                             .arg(s.WaveIndex) +
                         CrLf + QStringLiteral("In module Display_Steady_State_Settings."),
                     MsgIcon::Exclamation);
                return;
            }
            if (cmbWaveform[ph]->count() > 0)
                cmbWaveform[ph]->setCurrentIndex(s.WaveIndex);
        } else {
            txtAmplitude[ph]->setText(shown(s.DCVolt));
            txtPhaseAngle[ph]->setText(QStringLiteral("n/a"));
            cmbWaveform[ph]->setVisible(false);
        }
        txtCurrent[ph]->setText(shown(s.CurrLimit));
    }
}

void frmTestTables::UpdateOutputRelayButtons()
{
    const bool closed = gOutputOn == RelayState::Closed;
    cmdOutputOn->setEnabled(!closed);
    cmdOutputOff->setEnabled(closed);
    ui::ColourRelayButtons(cmdOutputOn, cmdOutputOff, closed);
    ShowOutputState(this);
}

void frmTestTables::tabSections_Click(int index)
{
    if (index == 0)
        Display_Steady_State_Settings();
    else if (index == 1)
        ShowPhaseDataColumns(chkPhaseDisplay->isEnabled() && chkPhaseDisplay->isChecked());
}

// ------------------------------------------------------ libraries, groups

void frmTestTables::cmbAirFrame_Click(int index)
{
    if (index < 0 || index >= cmbAirFrame->count())
        return;
    RevisionFolder folder(profile(), m_appPath, cmbAirFrame->itemText(index), index);
    if (!(folder == m_revision)) {
        auto apply = [this, folder](bool go) {
            if (!go) {
                cmbAirFrame->setCurrentIndex(m_revision.listIndex());
                return;
            }
            // The last run's record stays: its report names what ran.
            m_revision = folder;
            applyGroupRules();
            SelectPowerGroupTable(GetSelectedGroupIndex());
            loadTestRow(1);
            if (!m_loading)
                reloadLimits(LimitsTrigger::RevisionChosen);
            m_controls->revisionChosen(gOutputMode == OutputMode::Dc, m_revision.revisionIndex());
        };
        if (m_loading)
            apply(true);
        else
            confirmDiscardEdits(apply);
        return;
    } else {
        if (profile().sameRevisionChangesNothing)
            return;
        m_revision = folder;  // the list position may differ for the same folder
        applyGroupRules();
        // The table stays; where the profile says so, its first test is loaded again.
        if (profile().sameRevisionReloadsFirstTest && !m_loading)
            confirmDiscardEdits([this](bool go) {
                if (go)
                    loadTestRow(1);
            });
    }
    m_controls->revisionChosen(gOutputMode == OutputMode::Dc, m_revision.revisionIndex());
}

QString frmTestTables::groupLabel(int group, bool afterFileNew) const
{
    const int rev = m_revision.revisionIndex();
    QString label = afterFileNew && !profile().newFileLabelFormat.isEmpty() ? profile().newFileLabelFormat
                                                                             : profile().groupLabelFormat;
    label.replace(QStringLiteral("%4"), QChar(65 + std::max(0, group)));
    label.replace(QStringLiteral("%1"), QString(m_revision.letter()));
    label.replace(QStringLiteral("%2"), profile().groupCodeAt(group, rev));
    label.replace(QStringLiteral("%3"), profile().groupCaption(group, rev));
    return label;
}

void frmTestTables::applyGroupRules()
{
    const int rev = m_revision.revisionIndex();
    const bool three = gThreePhase == PhaseMode::Three;
    for (int k = 0; k < optTestTable.size(); ++k) {
        const PowerGroup& g = profile().groups.at(k);
        optTestTable.at(k)->setText(profile().groupCaption(k, rev));
        // A group the revision disables stays selected when it already is.
        optTestTable.at(k)->setEnabled(profile().groupInRevision(k, rev) && (!g.threePhaseOnly || three));
    }
}

int frmTestTables::GetSelectedGroupIndex() const
{
    for (int k = 0; k < optTestTable.size(); ++k)
        if (optTestTable.at(k)->isChecked())
            return k;
    return 0;
}

void frmTestTables::setGroupButton(int group)
{
    if (group >= 0 && group < optTestTable.size())
        optTestTable.at(group)->setChecked(true);
}

void frmTestTables::optTestTable_Click(int index)
{
    if (index == m_groupIndex) {
        setGroupButton(index);
        return;
    }
    // Where a three-phase group stays selected on one phase, only the output
    // mode admits a group.
    const bool three = gThreePhase == PhaseMode::Three || profile().singlePhaseKeepsGroup;
    if (GroupFitsMode(profile(), index, gOutputMode, three)) {
        // The test table changes; the step grid stays unless the profile loads
        // the table's first test, which asks before edits are lost. A group
        // whose table does not load is refused: its button goes back, so the
        // button, label, table, run and report go on naming the group in use.
        setGroupButton(index);
        if (!SelectPowerGroupTable(index)) {
            setGroupButton(m_groupIndex);
            return;
        }
        // The last run's record stays until the next run starts: its
        // report names the group, test and file that ran, with the blocks
        // measured since it began.
        m_groupIndex = index;
        auto rest = [this, index](bool load) {
            if (load)
                loadTestRow(1);
            else
                markHeldTestRow();
            if (!m_loading)
                reloadLimits(LimitsTrigger::GroupChosen);
            applyFrequencyAfterGroup(index);
        };
        if (profile().groupChoiceLoadsFirstTest && !m_loading)
            confirmDiscardEdits(rest);
        else
            rest(profile().groupChoiceLoadsFirstTest);
        return;
    } else {
        const bool dc = gOutputMode == OutputMode::Dc;
        const QString text = QStringLiteral("WARNING: Power source is in ") +
                             (dc ? QStringLiteral("DC") : QStringLiteral("AC")) + QStringLiteral(" mode.") + CrLf +
                             QStringLiteral("The power group selected requires the power") + CrLf +
                             QStringLiteral("source to be in ") + (dc ? QStringLiteral("AC") : QStringLiteral("DC")) +
                             QStringLiteral(" mode instead.") + CrLf +
                             QStringLiteral("Switch output mode from main program") + CrLf +
                             QStringLiteral("screen before selecting this test.");
        dialogs().message(text, gAppTitle, MsgIcon::Exclamation);
        setGroupButton(m_groupIndex);
    }
    applyFrequencyAfterGroup(index);
}

void frmTestTables::applyFrequencyAfterGroup(int group)
{
    const auto choice = FrequencyAfterGroup(profile(), group, gOutputMode);
    if (!choice)
        return;
    const int before = cmbTestFrequency->currentIndex();
    cmbTestFrequency->setEnabled(choice->enabled);
    if (choice->entry != before) {
        selectTestFrequencySilently(choice->entry);
        cmbTestFrequency_Click(choice->entry);
    }
}

bool frmTestTables::SelectPowerGroupTable(int group)
{
    const QString path = m_revision.structureTable(profile().groupCodeAt(group, m_revision.revisionIndex()));
    // A revision that is not available (no library folder at all) shows the
    // default table: one row without a sequence; so does a group the
    // revision does not offer, when its folder has no table for it. A
    // library folder that lacks the table of a group it offers is an error,
    // never an empty load.
    const bool available = QFileInfo(m_revision.folder()).isDir();
    const bool offered = profile().groupInRevision(group, m_revision.revisionIndex());
    const bool defaults = !available || (!offered && !QFileInfo::exists(path));
    Loaded<StructureTable> t = defaults ? Loaded<StructureTable>{StructureTable(), QString()}
                                        : LoadStructureTable(path, MaxTableColumns, profile().structureFirstColumn);
    if (!t) {
        // The grid keeps the table in use.
        dialogs().message(t.error, gAppTitle, MsgIcon::Critical);
        dialogs().message(QStringLiteral("Load FAILED"), QString(), MsgIcon::None);
        return false;
    }
    m_table = TestTableModel();
    m_table.setTable(std::move(*t.value));
    fillTestTableGrid();
    decorateLinkRows();
    lblTestGroup->setText(groupLabel(GetSelectedGroupIndex()));
    return true;
}

bool frmTestTables::isLinkCell(int row, int column) const
{
    return profile().linkCellText(GetSelectedGroupIndex(), m_revision.revisionIndex(), row, column).has_value();
}

namespace {
constexpr int kLinkRowTwips = 350;  // the height of the two link rows
}  // namespace

// The first of the two link rows of the group shown; 0 when its table has
// no link column or the group no link rows.
int frmTestTables::linkFirstRow() const
{
    const int column = profile().link.column;
    const int first = profile().groups.value(GetSelectedGroupIndex()).linkRow;
    return column > 0 && column <= grdTestNumbers->columnCount() ? std::max(first, 0) : 0;
}

void frmTestTables::decorateLinkRows()
{
    const TableLink& link = profile().link;
    const int group = GetSelectedGroupIndex();
    const int first = linkFirstRow();
    if (first <= 0)
        return;
    for (int row = first; row <= first + 1 && row <= grdTestNumbers->rowCount(); ++row) {
        QTableWidgetItem* item = grdTestNumbers->item(row - 1, link.column - 1);
        if (!item) {
            item = new QTableWidgetItem;
            grdTestNumbers->setItem(row - 1, link.column - 1, item);
        }
        item->setText(profile().linkCellText(group, m_revision.revisionIndex(), row, link.column).value_or(QString()));
        QFont font = item->font();
        font.setBold(true);
        font.setUnderline(true);
        item->setFont(font);
        item->setForeground(QColor(31, 30, 154));
        item->setData(Qt::ToolTipRole, link.caption);
    }
    fitTestTableColumns();
}

// Each row as tall as its texts take at their columns' widths, never below
// one line; the link rows stand at least 350 twips tall.
void frmTestTables::fitTestTableRows()
{
    const int first = linkFirstRow();
    const int line = grdTestNumbers->verticalHeader()->defaultSectionSize();
    const QAbstractItemView* view = grdTestNumbers;  // the view's own measure of its rows
    for (int row = 1; row <= grdTestNumbers->rowCount(); ++row) {
        int height = std::max(line, view->sizeHintForRow(row - 1));
        if (first > 0 && (row == first || row == first + 1))
            height = std::max(height, kLinkRowTwips / TwipsPerPixel);
        grdTestNumbers->setRowHeight(row - 1, height);
    }
}

void frmTestTables::grdTestNumbers_Click(int row)
{
    confirmDiscardEdits([this, row](bool go) {
        if (go)
            loadTestRow(row);
    });
}

// The test table highlights the row whose steps the grid holds, and none
// when they came from another table or a file of the File menu.
void frmTestTables::markHeldTestRow()
{
    const bool here = m_held && m_held->row > 0 && m_held->group == GetSelectedGroupIndex() &&
                      m_held->libraryName == cmbAirFrame->currentText() && m_held->row <= grdTestNumbers->rowCount();
    if (here)
        grdTestNumbers->selectRow(m_held->row - 1);
    else
        grdTestNumbers->selectionModel()->clear();
}

void frmTestTables::loadTestRow(int row)
{
    const StructureTable& t = m_table.table();
    const QString name = t.sequenceName(row);
    m_testDescription = t.testDescription(row);
    if (name.isEmpty()) {
        const QString cleared = QStringLiteral("No test sequence file selected, test settings cleared.");
        m_seq->clearToEmptyStep();
        // The description box's text is what Save writes.
        m_seq->setDescription(cleared);
        m_held = shownTest();
        m_held->row = row;
        // Nothing of the earlier steps is left to save.
        m_seq->setModified(false);
        txtTestFileHeader->setText(cleared);
        setStatus(QStringLiteral("No test sequence file available for this entry, test settings cleared."));
    } else {
        const QString path = m_revision.sequenceFile(name);
        QString error;
        // A sequence the table names but the library lacks is an error: the
        // steps shown stay as they were.
        if (!path.isEmpty() && m_seq->load(path, SequenceSource::TestRow, &error)) {
            afterSequenceLoaded();
            m_held->row = row;
        } else {
            if (!error.isEmpty())
                dialogs().message(error, gAppTitle, MsgIcon::Critical);
            dialogs().message(QStringLiteral("ERROR: Test file failed to load."), gAppTitle, MsgIcon::Critical);
            setStatus(QStringLiteral("Test sequence file load failed."));
        }
    }
    if (gThreePhase == PhaseMode::Three)
        ShowPhaseDataColumns(chkPhaseDisplay->isChecked());
}

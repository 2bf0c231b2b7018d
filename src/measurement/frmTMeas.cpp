/*
 * Builds and runs the waveform window: it sets up capture settings, hands captures to the free
 * acquisition routine, draws the resulting traces and loads or saves them as files. Trace data
 * lives in the member st, while the interval, offset and sync mode are globals shared with other
 * code, so the widget handlers write through to them. The constructor makes the widgets and then
 * calls Form_Load. Each later activation runs Form_Activate, which fills the parameter list for
 * the current phase mode. AcquireWaveforms passes hooks back into the window, and m_running guards
 * against a second capture or an early close meanwhile.
 */
#include "frmTMeas.h"
#include <core/LinkHealth.h>
#include <core/ui/SourceDoor.h>
#include <algorithm>
#include "TraceAcquisition.h"
#include "TraceDataFile.h"
#include "frmWaveSetup.h"
#include <core/CommandServices.h>
#include <core/Numbers.h>
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <core/ui/EntryBox.h>
#include <core/ui/EntryKeys.h>
#include <core/ui/Help.h>
#include <core/ui/ToolbarIcons.h>
#include <platform/FileKind.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <platform/PlotView.h>
#include <QApplication>
#include <QCheckBox>
#include <QSignalBlocker>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <core/InputHold.h>

namespace {
// Holds the one window through a QPointer, which turns null by itself when the window is deleted.
// instance() relies on that to tell a closed window from an open one.
QPointer<frmTMeas>& theWindow()
{
    static QPointer<frmTMeas> w;
    return w;
}

// One toolbar row. The key serves as icon name, object name, index into buttons and the value
// Toolbar1_ButtonClick compares, so changing a key here means changing it in that dispatch and in
// setRunCommandsEnabled too.
struct ToolbarButton {
    const char* key;
    const char* tip;
    bool separatorBefore;
};
// Separators stand at positions 1, 4, 7, 11 and 13.
const ToolbarButton ToolbarButtons[] = {
    {"tb-wavemeas", "Acquire data", true},
    {"tb-abort", "Abort acquisition", false},
    {"tb-fileopen", "Open waveform data file", true},
    {"tb-filesave", "Save waveform data to disk", false},
    {"tb-clear", "Clear Graph Display", true},
    {"tb-wavesetup", "Configure waveform display and scaling", false},
    {"tb-print", "Print waveform data", false},
    {"tb-exit", "Exit", true},
    {"tb-help", "Help", true},
};

// Pairs of description and pattern separated by bars, shared by the open and the save dialog.
const char* const FileFilter = "Waveform Meas Data (*.wfd)|*.WFD|All Files (*.*)|*.*";
}  // namespace

// Returns null when no window exists and create is false, so callers that pass false must test the
// result. With create true a closed window is replaced by a fresh one, since closing deletes the
// old object along with its traces in st.
frmTMeas* frmTMeas::instance(bool create)
{
    QPointer<frmTMeas>& w = theWindow();
    if (!w && create) {
        w = new frmTMeas;
        w->setAttribute(Qt::WA_DeleteOnClose);
    }
    return w;
}

// Activating the window matters beyond bringing it to the front: the activation reaches
// changeEvent and from there Form_Activate, which fills the parameter list.
void frmTMeas::showWindow()
{
    frmTMeas* w = instance(true);
    w->show();
    w->raise();
    w->activateWindow();
}

// Signals are connected while the widgets are being made, so handlers can already fire during
// Form_Load. That call has to stay last: it runs chkSync_Click, which ticks a menu action, and it
// writes to the readout labels and the status bar.
frmTMeas::frmTMeas(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmTMeas"));
    setWindowTitle(QStringLiteral("Waveform Display"));
    resize(900, 560);

    auto* central = new QWidget(this);
    setCentralWidget(central);

    // The graph.
    auto* fraPreview = new QGroupBox(central);
    fraPreview->setObjectName(QStringLiteral("fraPreview"));
    auto* previewLayout = new QVBoxLayout(fraPreview);
    Pego1 = new PlotView(fraPreview);
    Pego1->setObjectName(QStringLiteral("Pego1"));
    Pego1->setMinimumSize(440, 240);
    Pego1->setZoomEnabled(true);
    previewLayout->addWidget(Pego1);

    // Parameter and print format.
    cmbParam = new QComboBox(central);
    cmbParam->setObjectName(QStringLiteral("cmbParam"));
    cmbPrint = new QComboBox(central);
    cmbPrint->setObjectName(QStringLiteral("cmbPrint"));
    auto* choices = new QGridLayout;
    choices->addWidget(new QLabel(QStringLiteral("Parameter:"), central), 0, 0);
    choices->addWidget(cmbParam, 0, 1);
    choices->addWidget(new QLabel(QStringLiteral("Print Format:"), central), 1, 0);
    choices->addWidget(cmbPrint, 1, 1);
    // Fires for changes made by code as well as by the user, so clearing and refilling the list in
    // Form_Activate also runs cmbParam_Click. st.paramClickEnabled is the switch that silences it.
    connect(cmbParam, &QComboBox::currentIndexChanged, this, [this] { cmbParam_Click(); });

    // Phase.
    fraPhase = new QGroupBox(QStringLiteral("Phas&e:"), central);
    fraPhase->setObjectName(QStringLiteral("fraPhase"));
    auto* phaseLayout = new QHBoxLayout(fraPhase);
    for (int k = 0; k < 3; ++k) {
        auto* o = new QRadioButton(fraPhase);
        o->setObjectName(QStringLiteral("optPhs_%1").arg(k));
        optPhs[size_t(k)] = o;
        phaseLayout->addWidget(o);
        // A change of phase toggles two buttons, the one going off and the one coming on. Only the
        // latter is passed on, so optPhs_Click runs once with the new phase.
        connect(o, &QRadioButton::toggled, this, [this, k](bool on) {
            if (on)
                optPhs_Click(k);
        });
    }

    // Acquisition settings.
    auto* fraAcq = new QGroupBox(QStringLiteral("Acquisition Control:"), central);
    fraAcq->setObjectName(QStringLiteral("fraAcq"));
    auto* acq = new QGridLayout(fraAcq);
    // Makes an up and a down button and stores them in that order. The click handlers depend on
    // it: they treat index 0 as a step up and index 1 as a step down.
    auto spinPair = [&](std::array<QToolButton*, 2>& spin, const QString& name) {
        auto* box = new QVBoxLayout;
        box->setSpacing(0);
        for (int k = 0; k < 2; ++k) {
            auto* b = new QToolButton(fraAcq);
            b->setObjectName(QStringLiteral("%1_%2").arg(name).arg(k));
            b->setArrowType(k == 0 ? Qt::UpArrow : Qt::DownArrow);
            b->setFixedSize(18, 12);
            spin[size_t(k)] = b;
            box->addWidget(b);
        }
        return box;
    };
    txtPeriod = new QLineEdit(QStringLiteral("10.4"), fraAcq);
    txtPeriod->setObjectName(QStringLiteral("txtPeriod"));
    txtOffset = new QLineEdit(QStringLiteral("0"), fraAcq);
    txtOffset->setObjectName(QStringLiteral("txtOffset"));
    // Read in the workstation's notation, so shown in it from the start.
    txtTrigPhase = new QLineEdit(numtext::formatMask(0, QStringLiteral("0.0"), numtext::workstationDecimalChar()), fraAcq);
    txtTrigPhase->setObjectName(QStringLiteral("txtTrigPhase"));
    for (QLineEdit* e : {txtPeriod, txtOffset, txtTrigPhase})
        e->setMaximumWidth(70);
    lblTrigPhase = new QLabel(QStringLiteral("Trig phs"), fraAcq);
    lblTrigPhase->setObjectName(QStringLiteral("lblTrigPhase"));
    acq->addWidget(new QLabel(QStringLiteral("Sampling:"), fraAcq), 0, 0);
    acq->addWidget(txtPeriod, 0, 1);
    acq->addLayout(spinPair(spnPeriod, QStringLiteral("spnPeriod")), 0, 2);
    acq->addWidget(new QLabel(QString::fromUtf8("\u00b5s"), fraAcq), 0, 3);
    acq->addWidget(new QLabel(QStringLiteral("Offset:"), fraAcq), 1, 0);
    acq->addWidget(txtOffset, 1, 1);
    acq->addLayout(spinPair(spnOffset, QStringLiteral("spnOffset")), 1, 2);
    acq->addWidget(new QLabel(QStringLiteral("ms"), fraAcq), 1, 3);
    acq->addWidget(lblTrigPhase, 2, 0);
    acq->addWidget(txtTrigPhase, 2, 1);
    chkSync = new QCheckBox(QStringLiteral("Trans. Sync."), fraAcq);
    chkSync->setObjectName(QStringLiteral("chkSync"));
    chkContinuous = new QCheckBox(QStringLiteral("Cont. mode"), fraAcq);
    chkContinuous->setObjectName(QStringLiteral("chkContinuous"));
    acq->addWidget(chkSync, 3, 0, 1, 4);
    acq->addWidget(chkContinuous, 4, 0, 1, 4);
    // The interval is applied on Enter only, unlike the offset, which is applied whenever its
    // entry finishes. AcquireWaveforms therefore looks for an interval that was typed but never
    // entered.
    connect(txtPeriod, &QLineEdit::returnPressed, this, &frmTMeas::txtPeriod_Enter);
    OnEntryFinished(txtOffset, this, [this] { txtOffset_Leave(); });
    connect(txtTrigPhase, &QLineEdit::textChanged, this, [this] { st.replotPending = true; });
    // The interval and the offset are held to their steps and limits by
    // their own handlers; the rule refuses a text that is no number in the
    // workstation's notation, which would otherwise read as 0.
    RoundEntryBox(txtPeriod, EntryRule{QStringLiteral("##0.0#########"), {}, QStringLiteral("Sampling")});
    RoundEntryBox(txtOffset, EntryRule{QStringLiteral("0.##########"), {}, QStringLiteral("Offset")});
    RoundEntryBox(txtTrigPhase, EntryRule{QStringLiteral("##0.0"),
                                          EntryRange{-360, 360, QStringLiteral("-360"), QStringLiteral("360")},
                                          QStringLiteral("Trig phs")});
    for (int k = 0; k < 2; ++k) {
        connect(spnPeriod[size_t(k)], &QToolButton::clicked, this, [this, k] { spnPeriod_Click(k); });
        connect(spnOffset[size_t(k)], &QToolButton::clicked, this, [this, k] { spnOffset_Click(k); });
    }
    connect(chkSync, &QCheckBox::toggled, this, &frmTMeas::chkSync_Click);
    connect(chkContinuous, &QCheckBox::toggled, this, &frmTMeas::chkContinuous_Click);

    // Readouts.
    auto* readouts = new QGridLayout;
    for (int k = 0; k < TraceReadoutCount; ++k) {
        lblMType[size_t(k)] = new QLabel(TraceReadoutName(k, false), central);
        lblMType[size_t(k)]->setObjectName(QStringLiteral("lblMType_%1").arg(k));
        lblMeas[size_t(k)] = new QLabel(central);
        lblMeas[size_t(k)]->setObjectName(QStringLiteral("lblMeas_%1").arg(k));
        lblMeas[size_t(k)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lblMeas[size_t(k)]->setFrameShape(QFrame::Panel);
        lblMeas[size_t(k)]->setFrameShadow(QFrame::Sunken);
        lblMeas[size_t(k)]->setMinimumWidth(80);
        readouts->addWidget(lblMType[size_t(k)], k, 0);
        readouts->addWidget(lblMeas[size_t(k)], k, 1);
    }

    auto* side = new QVBoxLayout;
    side->addLayout(choices);
    side->addWidget(fraPhase);
    side->addWidget(fraAcq);
    side->addLayout(readouts);
    side->addStretch(1);
    auto* main = new QHBoxLayout(central);
    main->addWidget(fraPreview, 1);
    main->addLayout(side);

    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    buildMenus();
    buildToolbar();
    Form_Load();
}

// A window destroyed while busy would leave its wait cursor on the application's override stack,
// where it would stay for every other window.
frmTMeas::~frmTMeas()
{
    if (m_busy)
        QApplication::restoreOverrideCursor();
}

void frmTMeas::buildMenus()
{
    QMenuBar* bar = menuBar();
    // Handlers hang on triggered, which Qt emits for a user's choice but not for setChecked().
    // This lets the check box handlers tick their menu items without the menu handlers calling
    // back.
    auto item = [this](QMenu* m, const char* name, const QString& caption, auto handler) {
        QAction* a = m->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    mnuFOpen = item(file, "mnuFOpen", QStringLiteral("&Open..."), [this] { OpenTraceFile(); });
    mnuFSaveAs = item(file, "mnuFSaveAs", QStringLiteral("&Save As..."), [this] { SaveTraceFile(); });
    // The file actions touch only this window's own files and grid: they act
    // beside another window's run.
    ui::ActsBesideARun({mnuFOpen, mnuFSaveAs});
    file->addSeparator();
    mnuFPrint = item(file, "mnuFPrint", QStringLiteral("&Print"), [this] { PrintWaveform(); });
    file->addSeparator();
    mnuFExit = item(file, "mnuFExit", QStringLiteral("E&xit"), [this] { close(); });

    QMenu* acquire = bar->addMenu(QStringLiteral("&Acquire"));
    acquire->setObjectName(QStringLiteral("mnuAcquire"));
    mnuAData = item(acquire, "mnuAData", QStringLiteral("Retrieve &Data"), [this] { AcquireWaveforms(); });
    acquire->addSeparator();
    mnuASync = item(acquire, "mnuASync", QStringLiteral("Sync to Transient"), [this] { mnuASync_Click(); });
    mnuASync->setCheckable(true);
    mnuAMode = item(acquire, "mnuAMode", QStringLiteral("&Continuous Mode"), [this] { mnuAMode_Click(); });
    mnuAMode->setCheckable(true);

    QMenu* graph = bar->addMenu(QStringLiteral("&Graph"));
    graph->setObjectName(QStringLiteral("mnuGraph"));
    mnuGClear = item(graph, "mnuGClear", QStringLiteral("&Clear"), [this] { ClearTraceGraph(); });
    mnuGSetup = item(graph, "mnuGSetup", QStringLiteral("&Setup..."), [this] { OpenTraceSetup(); });
    graph->addSeparator();
    QMenu* params = graph->addMenu(QStringLiteral("&Parameter"));
    params->setObjectName(QStringLiteral("mnuGParameter"));
    // The order follows the parameter index used by mnuGPParam and by the rows of cmbParam.
    // Entries 4 and 5 are shown or hidden by Form_Activate according to the phase mode.
    const QString captions[TraceParamCount] = {QStringLiteral("&Voltage"), QStringLiteral("&Current"),
                                               QStringLiteral("&Power"), QStringLiteral("&Both"),
                                               QStringLiteral("Three phase Voltage"),
                                               QStringLiteral("Three phase Current")};
    for (int k = 0; k < TraceParamCount; ++k) {
        QAction* a = params->addAction(captions[k]);
        a->setObjectName(QStringLiteral("mnuGPParam_%1").arg(k));
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, k] { mnuGPParam_Click(k); });
        mnuGPParam[size_t(k)] = a;
    }

    mnuHelp = bar->addAction(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    connect(mnuHelp, &QAction::triggered, this, [] { ShowHelpTopic(275); });
}

void frmTMeas::buildToolbar()
{
    Toolbar1 = addToolBar(QStringLiteral("Toolbar1"));
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->clear();
    buttons.clear();
    // Each action is filed in buttons under its key so that setRunCommandsEnabled can find it
    // later. The lambda takes the key by value because it outlives the loop.
    for (const ToolbarButton& b : ToolbarButtons) {
        if (b.separatorBefore)
            Toolbar1->addSeparator();
        const QString key = QString::fromLatin1(b.key);
        QAction* a = Toolbar1->addAction(ToolbarIcon(key), QString::fromLatin1(b.tip));
        a->setObjectName(key);
        if (key == QLatin1String("tb-abort"))
            MarkRunStop(a);
        a->setToolTip(QString::fromLatin1(b.tip));
        a->setStatusTip(QString::fromLatin1(b.tip));
        connect(a, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
        buttons.insert(key, a);
    }
}

// Brings widgets and st in line with the shared settings before the first activation. The
// parameter list is still empty at this point, which is why the first plot names Voltage outright
// instead of asking param().
void frmTMeas::Form_Load()
{
    st.paramClickEnabled = true;
    setBusy(true);
    const QString letters[3] = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    for (int k = 0; k < 3; ++k)
        optPhs[size_t(k)]->setText(letters[k]);
    chkContinuous->hide();
    chkContinuous->setChecked(false);
    cmbPrint->addItems({QStringLiteral("Waveform"), QStringLiteral("Table")});
    cmbPrint->setCurrentIndex(0);
    fraPhase->setEnabled(threePhase());
    // The phase the window works on shows as chosen, in three-phase mode too.
    optPhs[size_t(std::clamp(st.selectedPhase, 0, 2))]->setChecked(true);
    st.captureFrequency = gFrequency;
    chkSync->setChecked(gWaveAcqMode);
    // Called directly because setChecked() emits nothing when the box already has that state, as
    // with a stored mode of false. The box equals gWaveAcqMode here, so the door is not asked and
    // only the menu item and the trigger phase box are brought into line.
    chkSync_Click();
    txtOffset->setText(QString::number(gWaveAcqOffset));
    txtTrigPhase->setVisible(true);
    if (gInterfaceType != LinkKind::None) {
        // The interval the source works with; a reply that is no usable
        // interval leaves the stored one.
        if (const std::optional<float> us = ReadBackInterval(Query(0, QStringLiteral("sens:swe:tint?"), 1)))
            gWaveAcqPeriod = *us;
    }
    // In three-phase mode the interval has a floor of 31.2, so a stored 10.4 is raised to 31.2 and
    // the raised value is kept in the shared setting. It has to come after the read-back, which
    // may have replaced the stored value.
    if (threePhase() && gWaveAcqPeriod < 31.2f)
        gWaveAcqPeriod = 31.2f;
    txtPeriod->setText(numtext::formatMask(gWaveAcqPeriod, QStringLiteral("##0.0"), numtext::workstationDecimalChar()));
    st.sampleInterval = gWaveAcqPeriod;
    // The buffer size counts blocks and is held to 1 through 16 before it is turned into samples:
    // 0 gives one block and 20 gives sixteen. Form_Activate and OpenTraceSetup repeat this
    // formula, so a changed limit has to be changed in all three.
    st.sampleCount = std::clamp(gWaveSettings.BufferSize, 1, 16) * trace::BlockSamples;
    showReadouts();
    PlotWaveforms(TraceParam::Voltage);
    setBusy(false);
    setStatusText(QStringLiteral("Ready..."));
}

// Qt sends ActivationChange both when the window gains and when it loses activation. The
// isActiveWindow() test lets only the gain through.
void frmTMeas::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

// Rebuilds whatever depends on the phase mode, model and output mode, since these globals may have
// changed while another window was active. It runs on each activation, so it must be repeatable
// and must keep the user's choice of parameter.
void frmTMeas::Form_Activate()
{
    // A capture in progress keeps its parameter list and settings.
    if (m_running)
        return;
    // Read before clear(), which resets the index to -1.
    const int remembered = cmbParam->currentIndex();
    cmbParam->clear();
    cmbParam->addItems({QStringLiteral("Voltage"), QStringLiteral("Current"), QStringLiteral("Power"),
                        QStringLiteral("Both")});
    if (!threePhase()) {
        fraPhase->setEnabled(false);
        optPhs[0]->setChecked(true);
        mnuGPParam[4]->setVisible(false);
        mnuGPParam[5]->setVisible(false);
    } else {
        fraPhase->setEnabled(true);
        // On a split-phase model button 1 cannot be chosen. If it was the chosen one the selection
        // moves to button 0, which also updates st.selectedPhase through optPhs_Click.
        const bool split = IsSplitPhase(gModelIndex);
        optPhs[1]->setEnabled(!split);
        if (split && optPhs[1]->isChecked())
            optPhs[0]->setChecked(true);
        cmbParam->addItems(split ? QStringList{QStringLiteral("2 Phs Voltage"), QStringLiteral("2 Phs Current")}
                                 : QStringList{QStringLiteral("3 Phs Voltage"), QStringLiteral("3 Phs Current")});
        mnuGPParam[4]->setVisible(true);
        mnuGPParam[5]->setVisible(true);
    }
    // The remembered row may no longer exist. With row 5 chosen in three-phase mode and a return
    // to the four-row list, the choice falls back to row 0.
    cmbParam->setCurrentIndex(remembered >= 0 && remembered < cmbParam->count() ? remembered : 0);
    lblMType[3]->setText(TraceReadoutName(3, outputMode() == OutputMode::Dc));
    // The upper limit applies to the interval shown and to st.sampleInterval, not to
    // gWaveAcqPeriod. A stored 200 outside three-phase mode shows as 104.0, and shows as 200.0
    // again once three-phase mode returns. The offset is treated differently: its lower limit is
    // written back to the shared setting.
    const float top = threePhase() ? 312.0f : 104.0f;
    st.sampleInterval = std::min(gWaveAcqPeriod, top);
    gWaveAcqOffset = std::max<qint32>(gWaveAcqOffset, OffsetLow(threePhase()));
    txtPeriod->setText(numtext::formatMask(st.sampleInterval, QStringLiteral("##0.0"), numtext::workstationDecimalChar()));
    txtOffset->setText(QString::number(gWaveAcqOffset));
    // The size is capped first because the offset is compared with the capped size. A size of 12
    // with an offset of 10 becomes 8 and 7. Both are written to the shared settings, so the sample
    // count below must be worked out afterwards.
    if (gAsciiMeasMode) {
        if (gWaveSettings.BufferSize > 8)
            gWaveSettings.BufferSize = 8;
        if (gWaveSettings.BufferOffset > gWaveSettings.BufferSize)
            gWaveSettings.BufferOffset = gWaveSettings.BufferSize - 1;
    }
    st.sampleCount = std::clamp(gWaveSettings.BufferSize, 1, 16) * trace::BlockSamples;
    lblTrigPhase->setVisible(true);
    txtTrigPhase->setVisible(true);
    if (gTransientStarted)
        retrieveArmedCapture();
}

// The capture a transient armed is retrieved once. While another run goes on
// (the transient's own polling, say) it waits for that run to end and is
// retrieved then; the flag stays set until a retrieval has succeeded.
void frmTMeas::retrieveArmedCapture()
{
    // Activation may happen many times while the retrieval waits. The flag keeps a second callback
    // from being queued beside the first.
    if (m_armedRetrievalWaits || m_running)
        return;
    // The callback may run much later, so it tests the transient flag and m_running again instead
    // of trusting the state at the time of queueing. A refused or unfinished capture leaves
    // gTransientStarted set, and the next activation tries again.
    const bool now = WhenNoRunInProgress(this, [this] {
        m_armedRetrievalWaits = false;
        if (!gTransientStarted || m_running)
            return;
        st.replotPending = true;
        if (AcquireWaveforms() == TraceRunEnd::Done)
            gTransientStarted = false;
    });
    if (!now) {
        m_armedRetrievalWaits = true;
        setStatusText(ArmedCaptureWaitsText);
    }
}

bool frmTMeas::threePhase() const { return gThreePhase == PhaseMode::Three; }

OutputMode frmTMeas::outputMode() const { return gOutputMode; }

// Empty when the current row stands for no parameter. Callers have to handle that case:
// ClearTraceGraph then clears only the readouts, and OpenTraceSetup does not redraw.
std::optional<TraceParam> frmTMeas::param() const { return TraceParamFromIndex(cmbParam->currentIndex()); }

QString frmTMeas::statusText() const { return statusBar()->currentMessage(); }

void frmTMeas::setStatusText(const QString& text) { statusBar()->showMessage(text); }

// Qt stacks override cursors, so each set needs exactly one restore. Ignoring a repeated state
// keeps this window's share of the stack at one at most, however often the capture hook reports
// busy.
void frmTMeas::setBusy(bool on)
{
    if (on == m_busy)
        return;
    m_busy = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void frmTMeas::showReadouts()
{
    for (int k = 0; k < TraceReadoutCount; ++k)
        lblMeas[size_t(k)]->setText(st.readouts[size_t(k)]);
}

// Runs the same methods as the menu items. Keys are those of ToolbarButtons; an unknown key falls
// through and does nothing.
void frmTMeas::Toolbar1_ButtonClick(const QString& key)
{
    if (key == QLatin1String("tb-wavemeas"))
        AcquireWaveforms();
    else if (key == QLatin1String("tb-abort"))
        Abort();
    else if (key == QLatin1String("tb-fileopen"))
        OpenTraceFile();
    else if (key == QLatin1String("tb-filesave"))
        SaveTraceFile();
    else if (key == QLatin1String("tb-clear"))
        ClearTraceGraph();
    else if (key == QLatin1String("tb-wavesetup"))
        OpenTraceSetup();
    else if (key == QLatin1String("tb-print"))
        PrintWaveform();
    else if (key == QLatin1String("tb-exit"))
        close();
    else if (key == QLatin1String("tb-help"))
        ShowHelpTopic(275);
}

// ---------------------------------------------------------------- drawing

void frmTMeas::PlotWaveforms(std::optional<TraceParam> p)
{
    // Drawing also happens in the middle of a capture and of Form_Load. Restoring the earlier
    // state, not plain false, keeps their wait cursor up after the plot.
    const bool wasBusy = m_busy;
    setBusy(true);
    const TraceGraphLayout layout = TraceGraphFor(st, p, outputMode(), gWaveSettings, gWaveAcqOffset);
    st.replotPending = false;
    DrawTraceGraph(*Pego1, layout, st.samples(p.value_or(TraceParam::Voltage)).data());
    setBusy(wasBusy);
}

// Follows a change of the list: ticks the matching menu entry, redraws and sets the title.
// openTraceFile switches it off while it sets the list itself, so that a loaded file is drawn
// once, by the loader.
void frmTMeas::cmbParam_Click()
{
    if (!st.paramClickEnabled)
        return;
    const std::optional<TraceParam> p = param();
    for (int k = 0; k < TraceParamCount; ++k)
        mnuGPParam[size_t(k)]->setChecked(p && int(*p) == k);
    PlotWaveforms(p);
    if (p)
        st.traceTitle = TraceTitleFor(*p, st.selectedPhase);
}

void frmTMeas::mnuGPParam_Click(int index)
{
    // Clicking a checkable action flips its own tick, so choosing the current parameter again
    // would untick it. Setting all the ticks from the index puts that right.
    for (int k = 0; k < TraceParamCount; ++k)
        mnuGPParam[size_t(k)]->setChecked(k == index);
    // Outside three-phase mode the list has four rows, so indexes 4 and 5 select nothing. A valid
    // index goes on through the list's change signal to cmbParam_Click, which does the drawing.
    if (index < cmbParam->count())
        cmbParam->setCurrentIndex(index);
}

// ----------------------------------------------------------------- entries

bool frmTMeas::ApplyOffsetEntry()
{
    if (!TakeEntryBox(txtOffset))
        return false;
    const OffsetEntry e = ::ApplyOffsetEntry(txtOffset->text(), threePhase());
    txtOffset->setText(e.text);
    gWaveAcqOffset = e.value;
    return true;
}

// Works like ApplyOffsetEntry for the interval. It leaves st.sampleInterval alone, since that is
// the time axis of the traces already held and not the setting for the next capture.
bool frmTMeas::ApplyPeriodEntry()
{
    if (!TakeEntryBox(txtPeriod))
        return false;
    const PeriodEntry e = ::ApplyPeriodEntry(txtPeriod->text(), threePhase());
    txtPeriod->setText(e.text);
    gWaveAcqPeriod = e.value;
    st.replotPending = true;
    return true;
}

// The result is not needed here: a refused entry leaves the old offset in force, and the plot is
// marked as pending either way.
void frmTMeas::txtOffset_Leave()
{
    ApplyOffsetEntry();
    st.replotPending = true;
}

void frmTMeas::spnOffset_Click(int index)
{
    // A step is an entry of its own: it starts from the offset shown, one
    // refused before included.
    if (!TakeEntryBoxInForce(txtOffset))
        return;
    // Stepping starts from the text in the box, and the stepped value goes straight to the shared
    // offset without a further Enter.
    const OffsetEntry e = StepOffset(txtOffset->text(), index == 0, threePhase());
    txtOffset->setText(e.text);
    gWaveAcqOffset = e.value;
    st.replotPending = true;
}

void frmTMeas::txtPeriod_Enter() { ApplyPeriodEntry(); }

void frmTMeas::spnPeriod_Click(int index)
{
    // A step is an entry of its own: it starts from the interval shown, one
    // refused before included.
    if (!TakeEntryBoxInForce(txtPeriod))
        return;
    const PeriodEntry e = StepPeriod(txtPeriod->text(), index == 0, threePhase());
    txtPeriod->setText(e.text);
    gWaveAcqPeriod = e.value;
    st.replotPending = true;
}

// Applies the box to the shared mode, from a click, from the menu or from Form_Load. The trigger
// phase can be edited only while sync is off.
void frmTMeas::chkSync_Click()
{
    const bool sync = chkSync->isChecked();
    // The acquisition mode is shared with a transient program, which reads
    // it at each of its ranges: beside a run the change is refused at the
    // door, the box and the menu item put back as they were.
    if (sync != gWaveAcqMode && ui::SourceDoorRefuses(this)) {
        // Without the blockers, putting the box back would emit toggled and run this handler again
        // from inside itself.
        const QSignalBlocker box(chkSync);
        chkSync->setChecked(gWaveAcqMode);
        if (mnuASync) {
            const QSignalBlocker item(mnuASync);
            mnuASync->setChecked(gWaveAcqMode);
        }
        return;
    }
    txtTrigPhase->setEnabled(!sync);
    gWaveAcqMode = sync;
    mnuASync->setChecked(sync);
    st.replotPending = true;
}

// By the time triggered arrives the action has already flipped its tick, so copying it to the box
// is enough. The box's toggled signal then runs chkSync_Click, including its possible refusal.
void frmTMeas::mnuASync_Click() { chkSync->setChecked(mnuASync->isChecked()); }

// The box is hidden by Form_Load and is driven from the menu, but it remains the state that a
// running capture reads through its hook. The parameter list is locked while continuous mode is
// on.
void frmTMeas::chkContinuous_Click()
{
    const bool on = chkContinuous->isChecked();
    mnuAMode->setChecked(on);
    cmbParam->setEnabled(!on);
}

void frmTMeas::mnuAMode_Click() { chkContinuous->setChecked(mnuAMode->isChecked()); }

// Records the phase and marks the plot as pending; nothing is redrawn here.
void frmTMeas::optPhs_Click(int index)
{
    st.selectedPhase = index;
    st.replotPending = true;
}

// ----------------------------------------------------------------- capture

void frmTMeas::setRunCommandsEnabled(bool on)
{
    // Only one capture at a time: a second one would disturb the transfer.
    for (const char* key : {"tb-wavemeas", "tb-print", "tb-fileopen", "tb-filesave", "tb-clear", "tb-wavesetup"})
        buttons.value(QString::fromLatin1(key))->setEnabled(on);
    for (QAction* a : {mnuAData, mnuFOpen, mnuFSaveAs, mnuFPrint, mnuGClear, mnuGSetup})
        a->setEnabled(on);
}

// Checks all three entry boxes, takes the choices from the widgets and runs the free function of
// the same name to its end. The window can still receive events meanwhile, which is why m_running
// is set before the call. Returns Refused when a capture is already running or an entry fails its
// rule, and otherwise the result of the run.
TraceRunEnd frmTMeas::AcquireWaveforms()
{
    if (m_running)
        return TraceRunEnd::Refused;
    // The phase box as it stands, its entry finished or not: taken through
    // its rule, or the capture sends nothing.
    const std::optional<double> trigPhase = TakeEntryBox(txtTrigPhase);
    if (!trigPhase)
        return TraceRunEnd::Refused;
    // A sampling interval typed but not yet entered is the one the box
    // shows: it is entered now, as Enter would. The offset is applied by
    // the capture itself; a text there that is no number stops the
    // capture now, before anything is sent.
    if (txtPeriod->isModified() && !ApplyPeriodEntry())
        return TraceRunEnd::Refused;
    if (!TakeEntryBox(txtOffset))
        return TraceRunEnd::Refused;
    m_running = true;
    // The parameter, phase, sync mode and trigger phase are copied once and hold for the whole
    // run, whereas continuous mode and the abort flag are asked for through hooks and so can
    // change while it goes on.
    TraceRunSettings run;
    run.param = param();
    int phase = 0;
    for (int k = 0; k < 3; ++k)
        if (optPhs[size_t(k)]->isChecked())
            phase = k;
    run.phase = phase;
    run.splitPhase = IsSplitPhase(gModelIndex);
    run.syncToTransient = chkSync->isChecked();
    run.trigPhaseDeg = float(*trigPhase);

    TraceRunHooks h;
    h.capture.status = [this](const QString& t) { setStatusText(t); };
    h.capture.busy = [this](bool on) { setBusy(on); };
    h.capture.abortRequested = [this] { return st.abortRequested; };
    h.capture.clearAbort = [this] { st.abortRequested = false; };
    h.continuous = [this] { return chkContinuous->isChecked(); };
    h.commandsEnabled = [this](bool on) { setRunCommandsEnabled(on); };
    h.applyOffsetEntry = [this] { ApplyOffsetEntry(); };
    h.draw = [this](std::optional<TraceParam> p) { PlotWaveforms(p); };
    h.readoutsChanged = [this] { showReadouts(); };
    const TraceRunEnd end = ::AcquireWaveforms(st, run, h);
    setBusy(false);
    // Has to be cleared before close(), or closeEvent would see a running capture and refuse
    // again. The result is held in a local, and deletion on close is deferred by Qt, so returning
    // after close() still works.
    m_running = false;
    if (m_closePending)
        close();
    return end;
}

// Sets the flag that the capture reads through its abortRequested hook. Continuous mode is
// switched off as well, so the run does not go on to another pass, and the box's handler unlocks
// the parameter list.
void frmTMeas::Abort()
{
    st.abortRequested = true;
    // From the press on nothing of the capture in progress reaches the
    // source: its set-up, fetch and readouts are refused, its waits end.
    // Nothing else is stopped.
    if (m_running)
        NoteMonitorStop(ops::TraceCapture);
    mnuAMode->setChecked(false);
    chkContinuous->setChecked(false);
}

// Works together with the end of AcquireWaveforms: the first close is ignored and remembered in
// m_closePending, and the capture calls close() again once m_running is false. Accepting at once
// would delete the window while the run still holds hooks into it.
void frmTMeas::closeEvent(QCloseEvent* e)
{
    if (m_running) {
        // A capture in progress stops first; the window closes when it has.
        m_closePending = true;
        Abort();
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
}

// ------------------------------------------------------- clear and set-up

void frmTMeas::ClearTraceGraph()
{
    if (const std::optional<TraceParam> p = param()) {
        std::vector<float>& s = st.samples(*p);
        std::fill(s.begin(), s.end(), 0.0f);
        switch (*p) {
        // The three-phase traces share their extremes with the single ones, so clearing either
        // kind resets the same pair.
        case TraceParam::Voltage:
        case TraceParam::ThreePhaseVoltage: st.voltMax = st.voltMin = 0; break;
        case TraceParam::Current:
        case TraceParam::ThreePhaseCurrent: st.currMax = st.currMin = 0; break;
        case TraceParam::Power: st.powerMax = st.powerMin = 0; break;
        case TraceParam::Both: break;
        }
        PlotWaveforms(p);
    }
    st.readouts = ClearedTraceReadouts();
    showReadouts();
    // Set after the drawing, because PlotWaveforms clears this flag.
    st.replotPending = true;
}

void frmTMeas::OpenTraceSetup()
{
    // The callback changes nothing if the dialog was not confirmed. Otherwise the buffer size may
    // be new, so the sample count is worked out again before the redraw.
    frmWaveStp::showModal(this, [this] {
        if (!gDialogResult)
            return;
        st.sampleCount = std::clamp(gWaveSettings.BufferSize, 1, 16) * trace::BlockSamples;
        if (const std::optional<TraceParam> p = param())
            PlotWaveforms(p);
    });
}

// ------------------------------------------------------------------- files

void frmTMeas::OpenTraceFile()
{
    FileDialogOptions o;
    o.title = QStringLiteral("Open Waveform Data File...");
    o.filter = QString::fromLatin1(FileFilter);
    o.filterIndex = 1;
    dialogs().openFileName(o, [this](const std::optional<QString>& chosen) {
        if (chosen)
            openTraceFile(*chosen);
    });
}

// Everything that can refuse the file comes before st is touched: reading, phase mode, interval,
// then offset. A failure at any of these shows a message and leaves the current traces as they
// were.
void frmTMeas::openTraceFile(const QString& picked)
{
    const std::optional<QString> chosen = picked;
    QString error;
    const std::optional<WaveformFileContents> f = ReadWaveformFile(WaveformFileName(*chosen), &error);
    if (!f) {
        dialogs().message(filekind::namingFile(error, WaveformFileName(*chosen)), gAppTitle, MsgIcon::Information);
        return;
    }
    // The list's length stands for the phase mode: with four rows, kinds 4 and 5 are turned away,
    // and with six they are accepted.
    if (int(f->kind) >= cmbParam->count()) {
        dialogs().message(QStringLiteral("This file holds the traces of all phases; they can be shown only while "
                                         "the source is in three-phase mode."),
                          gAppTitle, MsgIcon::Information);
        return;
    }
    // The file's offset and sampling interval through the boxes' rules, as
    // typed ones: shown in the workstation's notation and as a capture then
    // sends them (whole milliseconds; whole steps of the interval). A value
    // either rule refuses loads nothing of the file.
    const auto interval = TakeStoredEntry(f->intervalText, *EntryRuleOf(txtPeriod), DisplayDecimalChar());
    if (const QString* why = std::get_if<QString>(&interval)) {
        dialogs().message(filekind::namingFile(*why, WaveformFileName(*chosen)), gAppTitle, MsgIcon::Information);
        return;
    }
    if (const std::optional<QString> why = LoadEntryBox(txtOffset, f->offsetText)) {
        dialogs().message(filekind::namingFile(*why, WaveformFileName(*chosen)), gAppTitle, MsgIcon::Information);
        return;
    }
    ApplyOffsetEntry();
    LoadEntryBox(txtPeriod, f->intervalText);
    ApplyPeriodEntry();
    // From here to the matching true there must be no early return, or the parameter list would
    // stop responding. Because cmbParam_Click is off, the menu ticks and the plot are done by hand
    // below.
    st.paramClickEnabled = false;
    ApplyWaveformFile(st, *f);
    // The loaded traces keep the time axis they were taken with.
    st.sampleInterval = float(std::get<AcceptedEntry>(interval).value);
    showReadouts();
    cmbParam->setCurrentIndex(int(f->kind));
    for (int k = 0; k < TraceParamCount; ++k)
        mnuGPParam[size_t(k)]->setChecked(k == int(f->kind));
    PlotWaveforms(f->kind);
    st.paramClickEnabled = true;
}

void frmTMeas::SaveTraceFile()
{
    // The file keeps the offset the box shows, in whole milliseconds as a
    // capture would take it; a text that is no number saves nothing.
    if (!ApplyOffsetEntry())
        return;
    FileDialogOptions o;
    o.title = QStringLiteral("Save Waveform Data As ...");
    o.filter = QString::fromLatin1(FileFilter);
    o.filterIndex = 1;
    // The dialogs report through callbacks, and the parameter, the traces and the offset text are
    // read only after the overwrite question is answered, not when the dialog opens.
    dialogs().saveFileName(o, [this](const std::optional<QString>& chosen) {
        if (!chosen)
            return;
        // The name is completed before the overwrite question, so the question concerns the same
        // file that is then written.
        const QString name = WaveformFileName(*chosen);
        ConfirmOverwrite(name, QStringLiteral("File specified already exists.\r\nDo you want to overwrite this file?"),
                         gAppTitle, [this, name](bool yes) {
                             if (!yes)
                                 return;
                             QString error;
                             if (!WriteWaveformFile(name, st, param(), txtOffset->text(),
                                                    outputMode() == OutputMode::Dc, &error))
                                 dialogs().message(error, gAppTitle, MsgIcon::Information);
                         });
    });
}

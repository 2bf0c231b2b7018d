// The main window: its controls and layout, toolbar and status bar.
#include "frmMain.h"
#include "HeldActions.h"
#include "SetupFiles.h"
#include <core/ui/Help.h>
#include <core/ui/SourceDoor.h>
#include <core/SystemDialogs.h>
#include <core/ui/frmSplash.h>
#include "PanelLogic.h"
#include "Settings.h"
#include "Startup.h"
#include <core/ui/ToolbarIcons.h>
#include <core/BusTrace.h>
#include <core/CommandServices.h>
#include <core/Discovery.h>
#include <core/GpibReport.h>
#include <core/Identification.h>
#include <core/Lan.h>
#include <core/LinkHealth.h>
#include <core/Links.h>
#include <core/Numbers.h>
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <core/StringTable.h>
#include <core/UiHooks.h>
#include <core/WaveformCatalog.h>
#include <core/ui/frmViewer.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/Gpib.h>
#include <platform/NumberText.h>
#include <platform/Paths.h>
#include <reports/ReportHelpers.h>
#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

#include "frmMain_parts.h"
#include "StatusLine.h"

using namespace mainpanel;

namespace {
// One place of the toolbar. The key is the action's data and object name and the name
// setItemVisible is given; the image is named apart from it, as "tb-power_on" uses the picture
// "tb-poweron".
struct ToolbarRow {
    const char* key;     // nullptr for a separator
    const char* image;
    const char* tip;
};

// A row's index is its toolbar position less one, separators included: "tb-filenew" has index 1
// and position 2. Adding or moving a row shifts the positions after it, which must keep agreeing
// with panel::ToolbarPosition, and the count 29 is repeated in BuildToolbar and toolbarEntry.
const ToolbarRow kToolbar[29] = {
    {nullptr, nullptr, nullptr},
    {"tb-filenew", "tb-filenew", "Reset to Defaults"},
    {"tb-fileopen", "tb-fileopen", "Open Setup File"},
    {"tb-filesave", "tb-filesave", "Save Setup"},
    {nullptr, nullptr, nullptr},
    {"tb-transients", "tb-transients", "Transients"},
    {"tb-sequencer", "tb-sequencer", "Output Sequencer"},
    {"tb-power_on", "tb-poweron", "Power on Settings"},
    {"tb-configuration", "tb-configuration", "AC Source Configuration"},
    {"tb-interface", "tb-interface", "Interface Settings"},
    {"tb-busmonitor", "tb-busmonitor", "Open bus monitor window"},
    {nullptr, nullptr, nullptr},
    {"tb-harmwave", "tb-harmwave", "Create harmonic waveforms"},
    {"tb-arbwave", "tb-arbwave", "Create arbitrary waveforms"},
    {nullptr, nullptr, nullptr},
    {"tb-measurements", "tb-measurements", "Display standard measurement window"},
    {"tb-harmonics", "tb-harmonics", "Display harmonic analysis window"},
    {"tb-trace", "tb-trace", "Display waveform capture window"},
    {nullptr, nullptr, nullptr},
    {"tb-do160", "tb-do160", "RTCA DO-160 Rev E Test window (SW)"},
    {"tb-ms704", "tb-ms704", "MIL STD-704 A-F Test window (MS704 SW)"},
    {"tb-mil704", "tb-mil704", "MIL STD-704 D-E Test window (MIL704 FW)"},
    {"tb-Abd010018", "tb-Abd010018", "Airbus ABD0100.1.8 Test window (SW)"},
    {"tb-QE", "tb-QE", "Airbus ABD0100.1.8.1 A350 Test window"},
    {"tb-AMD24", "tb-AMD24", "Airbus AMD24 Test window (SW)"},
    {"tb-Boeing", "tb-Boeing", "Boeing B787 Test window (SW)"},
    {nullptr, nullptr, nullptr},
    {"tb-iec411", "tb-iec411", "EN/IEC61000-4-11 Voltage Dips Test window"},
    {"tb-help", "tb-help", "On line Help"},
};

}



frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("frmMain");
    // The first condition names the times when an operator's action has to wait: an exchange or
    // query under way, or the panel being filled. The second tells that the window or the program
    // is closing. Both are asked through functions, so they give the state of the moment and not
    // that of construction.
    mHeldPanel = new HeldActions(
        this, [this] { return ExchangeWaiting() || QueryInProgress() || !mPanelReady || mInitBusy || mLoadingSetup; },
        [this] { return m_closing || m_closed || ProgramClosing(); });
    buildPanel();
    installHooks();
    BuildMenus();
    SetVivuFrameHook([this](bool on) {
        if (fraVivu)
            fraVivu->setVisible(on);
    });
    // The line event is turned into its numeric code first, because Comm1_CommEvent works with the
    // numbers that CommEventCode gives.
    ports().serialPort.setLineEventHandler([this](SerialLineEvent e) { Comm1_CommEvent(CommEventCode(e)); });
}

frmMain::~frmMain()
{
    // The hooks and the line handler hold this window's pointer. They are emptied before the
    // members and child widgets go, so that no later call from a service or the port reaches a
    // window that is gone.
    ui::SetHooks({});
    SetVivuFrameHook({});
    ports().serialPort.setLineEventHandler({});
    if (mSplash)
        mSplash->close();
}

void frmMain::installHooks()
{
    ui::Hooks h;
    h.statusText = [this](int panel, const QString& text) {
        // Panels are numbered from 1 to 5. A text for another number, or one that comes before
        // BuildStatusBar has made the panel, is dropped.
        if (panel >= 1 && panel <= 5 && mPanels[panel])
            mPanels[panel]->setText(text);
    };
    h.busyPointer = [](bool busy) {
        // Override pointers stack up in Qt. Each busy call adds one, and a single call with false
        // removes the whole stack, so three busy calls followed by one end still bring the normal
        // pointer back.
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            while (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
    };
    h.caption = [this](const QString& c) { setWindowTitle(c); };
    h.frontPanelLock = [this] {
        // A box already ticked emits nothing when ticked again; the test makes it plain that the
        // lock is set once and that this hook does not release it.
        if (chkFront && !chkFront->isChecked())
            chkFront->setChecked(true);  // runs chkFront_Click
    };
    h.waveformLists = [this] { RefillWaveformLists(); };
    h.sourceFrames = [this](bool on) {
        const QList<QWidget*> frames{fraOutput, fraFreq, fraWave, fraRelay, fraRange, fraPhase};
        // Disabled, a frame takes the focus from the box the operator is
        // typing in, and the Return that ends the entry would find no box:
        // the value shown would never be sent. The focus goes back to that
        // box as the frames come back (input held during the pass follows
        // then), unless the operator has put it elsewhere meanwhile.
        if (!on) {
            // The focus has to be read before the loop disables the frames, as disabling takes it
            // away. A box outside these frames is not remembered, since it keeps its focus.
            QWidget* typing = QApplication::focusWidget();
            const bool inFrames = typing && std::any_of(frames.begin(), frames.end(), [typing](QWidget* f) {
                return f && f->isAncestorOf(typing);
            });
            mFocusAtPass = inFrames ? typing : nullptr;
        }
        for (QWidget* f : frames)
            if (f)
                f->setEnabled(on);
        // This follows the loop because a box in a disabled frame cannot take the focus. The
        // window's own focusWidget() is empty unless the operator has gone to another control, and
        // in that case the remembered box is left alone.
        if (on && mFocusAtPass && !focusWidget() && mFocusAtPass->isEnabled())
            mFocusAtPass->setFocus(Qt::OtherFocusReason);
        if (on)
            mFocusAtPass = nullptr;
    };
    ui::SetHooks(h);
    // While a run holds the source the panel's settings cannot go out: the
    // panel is disabled, and its status line says which run holds it.
    OnSourceHoldChanged(this, [this](bool held) {
        // The central widget holds the panel's controls but not the menus, toolbars or status bar,
        // so those are not disabled with it and the status line can still name the run.
        if (QWidget* panel = centralWidget())
            panel->setEnabled(!held);
        if (held)
            ui::TellRefusalIn(this, ui::HeldControlsText());
    });
}


// ---------------------------------------------------------------------------
// The panel's controls and layout
// ---------------------------------------------------------------------------

void frmMain::buildPanel()
{
    auto* central = new QWidget(this);
    central->setObjectName("panel");
    auto* outer = new QVBoxLayout(central);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(buildFrequencyFrame());
    left->addWidget(buildOutputFrame());
    left->addWidget(buildWaveformFrame());
    left->addStretch(1);
    // The left column takes the spare width, which lets its sliders grow; the settings column
    // keeps its natural width and stays at the top.
    columns->addLayout(left, 1);
    columns->addWidget(buildSettingsColumn(), 0, Qt::AlignTop);
    outer->addLayout(columns, 1);

    lblDemoMode = new QLabel("SIMULATION MODE", central);
    lblDemoMode->setObjectName("lblDemoMode");
    lblDemoMode->setStyleSheet("color: #b00000; font-weight: bold");
    lblDemoMode->setAlignment(Qt::AlignCenter);
    outer->addWidget(lblDemoMode);
    setCentralWidget(central);

    // Connected last, so that selections made while building, such as the first phase button, do
    // not run their handlers.
    connectPanel();
    resize(980, 620);
}

QWidget* frmMain::buildFrequencyFrame()
{
    fraFreq = new QGroupBox("Frequency", this);
    fraFreq->setObjectName("fraFreq");
    auto* l = new QHBoxLayout(fraFreq);
    lblFreq = new QLabel("Freq (Hz)", fraFreq);
    lblFreq->setObjectName("lblFreq");
    freqSpacer = new QWidget(fraFreq);
    freqSpacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A hidden widget takes no room in the layout, so the spacer has no effect on the row until it
    // is shown.
    freqSpacer->hide();
    auto* sliderBox = new QVBoxLayout;
    sliderBox->setSpacing(0);
    hscFreq = new PanelSlider("hscFreq", fraFreq);
    auto* limits = new QHBoxLayout;
    lblFmin = new QLabel(fraFreq);
    lblFmin->setObjectName("lblFmin");
    lblFMax = new QLabel(fraFreq);
    lblFMax->setObjectName("lblFMax");
    limits->addWidget(lblFmin);
    limits->addStretch();
    limits->addWidget(lblFMax);
    sliderBox->addWidget(hscFreq);
    sliderBox->addLayout(limits);
    txtFreq = entryBox(fraFreq, "txtFreq");
    l->addWidget(lblFreq);
    l->addWidget(freqSpacer);
    l->addLayout(sliderBox, 1);
    l->addWidget(txtFreq);
    return fraFreq;
}

QWidget* frmMain::buildOutputFrame()
{
    fraOutput = new QGroupBox("Output", this);
    fraOutput->setObjectName("fraOutput");
    auto* g = new QGridLayout(fraOutput);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(4);

    // the box around the phase-angle row, drawn behind it
    shpPhaseBox = new QFrame(fraOutput);
    shpPhaseBox->setObjectName("shpPhaseBox");
    shpPhaseBox->setFrameShape(QFrame::Box);
    shpPhaseBox->setFrameShadow(QFrame::Plain);
    shpPhaseBox->setStyleSheet("QFrame#shpPhaseBox { background: #e3eaf3; "
                               "border: 1px solid palette(mid); border-radius: 3px; }");
    // The box lies in the same grid cells as the phase-angle row: row 3, columns 2 to 8, which
    // hold the entry box and the three pairs of button and readout. It must stay lowest, or its
    // filled ground would cover them.
    g->addWidget(shpPhaseBox, 3, 2, 1, 7);
    shpPhaseBox->lower();

    // Captions, sliders and boxes are matched by index, and index r stands in grid row r + 1,
    // since row 0 holds the phase check boxes. Phase has index 2 and so row 3, where the drawn box
    // lies.
    const char* captions[4] = {"&Voltage (V)", "C&urrent (A)", "&Phase (deg)", "&DC (%AC)"};
    hscAmp = new PanelSlider("hscAmp", fraOutput);
    hscCur = new PanelSlider("hscCur", fraOutput);
    hscPhase = new PanelSlider("hscPhase", fraOutput);
    hscOffset = new PanelSlider("hscOffset", fraOutput);
    txtAmpc = entryBox(fraOutput, "txtAmpc");
    txtCurc = entryBox(fraOutput, "txtCurc");
    txtPhsc = entryBox(fraOutput, "txtPhsc");
    txtOffset = entryBox(fraOutput, "txtOffset");
    QSlider* sliders[4] = {hscAmp, hscCur, hscPhase, hscOffset};
    QLineEdit* boxes[4] = {txtAmpc, txtCurc, txtPhsc, txtOffset};
    for (int r = 0; r < 4; ++r) {
        auto* cap = new QLabel(QString::fromLatin1(captions[r]), fraOutput);
        // The letter marked in the caption moves the focus to its buddy; without one the shortcut
        // has nowhere to go.
        cap->setBuddy(boxes[r]);
        mRowCaptions[size_t(r)] = cap;
        g->addWidget(cap, r + 1, 0);
        g->addWidget(sliders[r], r + 1, 1);
        g->addWidget(boxes[r], r + 1, 2);
    }
    lblPDC = new QLabel("Eff DC =", fraOutput);
    lblPDC->setObjectName("lblPDC");
    lblPDC->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(lblPDC, 5, 2);

    for (int p = 0; p < 3; ++p) {
        // A phase uses two grid columns: 3 and 4 for the first, 5 and 6 for the second, 7 and 8
        // for the third. The phase-angle row needs both, for its button and its readout; the other
        // rows span them.
        const int col = 3 + 2 * p;
        const QString idx = QStringLiteral("(%1)").arg(p);
        chkPh[p] = new QCheckBox(QStringLiteral("Phs") + QChar('A' + p), fraOutput);
        chkPh[p]->setObjectName("chkPh" + idx);
        chkPh[p]->setChecked(true);
        g->addWidget(chkPh[p], 0, col, 1, 2);
        lblAmp[p] = readout(fraOutput, "lblAmp" + idx);
        lblCur[p] = readout(fraOutput, "lblCur" + idx);
        lblPhs[p] = readout(fraOutput, "lblPhs" + idx);
        lblOffset[p] = readout(fraOutput, "lblOffset" + idx);
        lblDCPctAC[p] = readout(fraOutput, "lblDCPctAC" + idx);
        optPhaseSelect[p] = new QRadioButton(fraOutput);
        optPhaseSelect[p]->setObjectName("optPhaseSelect" + idx);
        optPhaseSelect[p]->setToolTip(QStringLiteral("Phase angle of phase ") + QChar('A' + p));
        g->addWidget(lblAmp[p], 1, col, 1, 2);
        g->addWidget(lblCur[p], 2, col, 1, 2);
        g->addWidget(optPhaseSelect[p], 3, col);
        g->addWidget(lblPhs[p], 3, col + 1);
        g->addWidget(lblOffset[p], 4, col, 1, 2);
        g->addWidget(lblDCPctAC[p], 5, col, 1, 2);
    }
    // The group keeps one phase selected at a time and numbers the buttons by phase. The first is
    // selected here, before anything is connected, so there is a selection from the start.
    auto* selectGroup = new QButtonGroup(fraOutput);
    for (int p = 0; p < 3; ++p)
        selectGroup->addButton(optPhaseSelect[p], p);
    optPhaseSelect[0]->setChecked(true);
    g->setColumnStretch(1, 1);
    return fraOutput;
}

QWidget* frmMain::buildWaveformFrame()
{
    fraWave = new QGroupBox("Waveform", this);
    fraWave->setObjectName("fraWave");
    auto* v = new QVBoxLayout(fraWave);
    auto* row = new QHBoxLayout;
    for (int p = 0; p < 3; ++p) {
        const QString idx = QStringLiteral("(%1)").arg(p);
        lblWave[p] = new QLabel(QStringLiteral("Phs") + QChar('A' + p), fraWave);
        lblWave[p]->setObjectName("lblWave" + idx);
        cmbWave[p] = new QComboBox(fraWave);
        cmbWave[p]->setObjectName("cmbWave" + idx);
        // The width comes from the twelve characters set below and not from the entries, so
        // refilling the lists with long waveform names does not widen the panel.
        cmbWave[p]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        cmbWave[p]->setMinimumContentsLength(12);
        lblWave[p]->setBuddy(cmbWave[p]);
        row->addWidget(lblWave[p]);
        row->addWidget(cmbWave[p], 1);
    }
    v->addLayout(row);
    // the distortion levels, each under its phase's place; a hidden phase
    // keeps its place so that the others do not move under another phase
    fraClip = new QGroupBox("Cl&ipped Sine:", fraWave);
    fraClip->setObjectName("fraClip");
    auto* clip = new QHBoxLayout(fraClip);
    for (int p = 0; p < 3; ++p) {
        lblClip[p] = new QLabel(QStringLiteral("Phs") + QChar('A' + p), fraClip);
        cmbClip[p] = new QComboBox(fraClip);
        cmbClip[p]->setObjectName(QStringLiteral("cmbClip(%1)").arg(p));
        cmbClip[p]->setToolTip(QStringLiteral("Total harmonic distortion of phase ") + QChar('A' + p) + QStringLiteral(" in percent"));
        lblClip[p]->setBuddy(cmbClip[p]);
        for (QWidget* c : {static_cast<QWidget*>(lblClip[p]), static_cast<QWidget*>(cmbClip[p])}) {
            QSizePolicy sp = c->sizePolicy();
            sp.setRetainSizeWhenHidden(true);
            c->setSizePolicy(sp);
        }
        clip->addWidget(lblClip[p]);
        clip->addWidget(cmbClip[p]);
        clip->addStretch(1);
    }
    clip->addWidget(new QLabel("% THD", fraClip));
    v->addWidget(fraClip);
    return fraWave;
}

QWidget* frmMain::buildSettingsColumn()
{
    auto* col = new QWidget(this);
    auto* g = new QGridLayout(col);
    g->setContentsMargins(0, 0, 0, 0);

    // The number given to optionFrame is that of the captions and of the button array. The place
    // in the array is what the frame's click handler later receives, so the order of the captions
    // fixes what a number means there.
    fraMode = optionFrame<3>(col, "fraMode", "Mode", "optMode", {"AC", "DC", "AC + DC"}, optMode);
    fraRange = optionFrame<2>(col, "fraRange", "Range", "optRange", {"Low", "High"}, optRange);
    fraPhase = optionFrame<2>(col, "fraPhase", "Phases", "optPhase", {"1 Phs", "3 Phs"}, optPhase);
    fraRelay = optionFrame<2>(col, "fraRelay", "Output Relay", "optRelay", {"Open", "Closed"}, optRelay);
    fraSense = optionFrame<2>(col, "fraSense", "Sense", "optSense", {"Intern.", "Extern."}, optSense);
    fraVivu = optionFrame<2>(col, "fraVivu", "VIVU", "optVivu", {"Bypass", "Flicker"}, optVivu);

    // current protection: mode and delay
    fraProt = optionFrame<2>(col, "fraProt", "Protection", "optProt", {"CC", "CV"}, optProt);
    {
        auto* delay = new QHBoxLayout;
        txtCLDelay = entryBox(fraProt, "txtCLDelay");
        auto* spins = new QVBoxLayout;
        spins->setSpacing(0);
        spnCLDelay[0] = spinButton(fraProt, "spnCLDelay(0)", Qt::UpArrow);
        spnCLDelay[1] = spinButton(fraProt, "spnCLDelay(1)", Qt::DownArrow);
        spins->addWidget(spnCLDelay[0]);
        spins->addWidget(spnCLDelay[1]);
        delay->addWidget(txtCLDelay);
        delay->addLayout(spins);
        delay->addWidget(new QLabel("s", fraProt));
        // The two inserts go before the last item of the frame's layout. With three items the
        // label enters at 2; the count is then 4, and the delay row enters at 3, behind its label.
        // The cast relies on optionFrame having given the frame a vertical layout.
        auto* l = static_cast<QVBoxLayout*>(fraProt->layout());
        l->insertWidget(l->count() - 1, new QLabel("Delay:", fraProt));
        l->insertLayout(l->count() - 1, delay);
    }

    fraALC = new QGroupBox("ALC", col);
    fraALC->setObjectName("fraALC");
    {
        auto* l = new QVBoxLayout(fraALC);
        chkALC = new QCheckBox("Engaged", fraALC);
        chkALC->setObjectName("chkALC");
        chkALCTrip = new QCheckBox("Trip", fraALC);
        chkALCTrip->setObjectName("chkALCTrip");
        // The trip box starts disabled and is filled by code until something enables it.
        chkALCTrip->setEnabled(false);
        l->addWidget(chkALC);
        l->addWidget(chkALCTrip);
        l->addStretch();
    }

    fraImpedance = new QGroupBox("Output Impedance", col);
    fraImpedance->setObjectName("fraImpedance");
    {
        auto* l = new QHBoxLayout(fraImpedance);
        chkImpedance = new QCheckBox("Enabled", fraImpedance);
        chkImpedance->setObjectName("chkImpedance");
        txtResistive = entryBox(fraImpedance, "txtResistive");
        // The value and its two arrows start disabled, in keeping with the "Enabled" box, which
        // starts unticked.
        txtResistive->setEnabled(false);
        auto* spins = new QVBoxLayout;
        spins->setSpacing(0);
        spnResistive[0] = spinButton(fraImpedance, "spnResistive(0)", Qt::UpArrow);
        spnResistive[1] = spinButton(fraImpedance, "spnResistive(1)", Qt::DownArrow);
        spnResistive[0]->setEnabled(false);
        spnResistive[1]->setEnabled(false);
        spins->addWidget(spnResistive[0]);
        spins->addWidget(spnResistive[1]);
        cmdFlickZ = new QPushButton("Flicker", fraImpedance);
        cmdFlickZ->setObjectName("cmdFlickZ");
        cmdFlickZ->setToolTip("Set output impedance to IEC725 Flicker reference impedance value");
        l->addWidget(chkImpedance);
        l->addWidget(txtResistive);
        l->addLayout(spins);
        l->addWidget(new QLabel("mOhms", fraImpedance));
        l->addWidget(cmdFlickZ);
        l->addStretch();
    }

    fraRegisters = new QGroupBox("Registers", col);
    fraRegisters->setObjectName("fraRegisters");
    {
        auto* l = new QHBoxLayout(fraRegisters);
        cmbNvm = new QComboBox(fraRegisters);
        cmbNvm->setObjectName("cmbNvm");
        cmbNvm->setMinimumContentsLength(3);
        cmdSave = new QPushButton("Save", fraRegisters);
        cmdSave->setObjectName("cmdSave");
        cmdRecall = new QPushButton("Reca&ll", fraRegisters);
        cmdRecall->setObjectName("cmdRecall");
        l->addWidget(cmbNvm);
        l->addWidget(cmdSave);
        l->addWidget(cmdRecall);
        l->addStretch();
    }

    chkFront = new QCheckBox("Front Panel Loc&k", col);
    chkFront->setObjectName("chkFront");

    g->addWidget(fraMode, 0, 0);
    g->addWidget(fraRange, 0, 1);
    g->addWidget(fraPhase, 1, 0);
    g->addWidget(fraRelay, 1, 1);
    g->addWidget(fraProt, 2, 0);
    g->addWidget(fraSense, 2, 1);
    g->addWidget(fraALC, 3, 0);
    g->addWidget(fraVivu, 3, 1);
    g->addWidget(fraImpedance, 4, 0, 1, 2);
    g->addWidget(fraRegisters, 5, 0, 1, 2);
    g->addWidget(chkFront, 6, 0, 1, 2);
    // An empty row below the last one takes the spare height, which keeps the frames close
    // together at the top.
    g->setRowStretch(7, 1);
    return col;
}

// Decides when an operator's change is carried out: at once while the panel is being filled,
// refused beside another window's run, and otherwise through mHeldPanel, which may hold it. act is
// the work itself; restore sets the control back to what the operator gave, for the case that a
// refresh changed it while the action waited. Actions without a value of their own, such as the
// arrow buttons, pass no restore.
void frmMain::operatorAction(const std::function<void()>& act, const std::function<void()>& restore)
{
    // A refresh, a setup being applied or the panel not yet ready only
    // displays: nothing to hold.
    if (!mPanelReady || mInitBusy || mLoadingSetup) {
        act();
        return;
    }
    // While a run of another window holds the source the setting is refused
    // at the door, before any of it is done: nothing is sent, nothing stored
    // changes, the control the operator changed shows the setting in force
    // again and the status bar names the run. A setting held behind another
    // exchange asks again when its turn comes.
    const auto actOrRefuse = [this, act] {
        // The door is asked when the action runs, not when it was requested, since a run may have
        // begun in between. refreshPanel then shows the setting in force in place of the one
        // refused.
        if (ui::SourceDoorRefuses(this)) {
            refreshPanel();
            return;
        }
        act();
    };
    // A refusal known now is told at once. Through the same function it refreshes the panel and
    // gives the same word as one that comes after waiting.
    if (SourceRefusesHere()) {
        actOrRefuse();
        return;
    }
    // actOrRefuse carries a copy of act, because the caller's function may be gone by the time a
    // held action runs.
    mHeldPanel->run(actOrRefuse, restore);
}

void frmMain::connectPanel()
{
    // Each control's action goes through operatorAction: held while another
    // exchange waits for the source, it is done later with the control set
    // back to what the operator gave (a refresh meanwhile may have changed
    // it), without that setting running the handler twice.
    auto enter = [this](QLineEdit* box, void (frmMain::*handler)(int&)) {
        // The text is copied as Return is pressed, so a held entry is restored as typed even when
        // a refresh has written another value into the box. The handlers take the key by
        // reference, hence the local variable holding the code of Return.
        connect(box, &QLineEdit::returnPressed, this, [this, box, handler] {
            operatorAction(
                [this, handler] {
                    int key = 13;
                    (this->*handler)(key);
                },
                [box, text = box->text()] { box->setText(text); });
        });
    };
    enter(txtAmpc, &frmMain::txtAmpc_KeyPress);
    enter(txtCurc, &frmMain::txtCurc_KeyPress);
    enter(txtPhsc, &frmMain::txtPhsc_KeyPress);
    enter(txtOffset, &frmMain::txtOffset_KeyPress);
    enter(txtFreq, &frmMain::txtFreq_KeyPress);
    enter(txtCLDelay, &frmMain::txtCLDelay_KeyPress);
    enter(txtResistive, &frmMain::txtResistive_KeyPress);
    // Leaving this box counts as an entry too; QLineEdit has no signal that gives the reason for
    // losing the focus, so eventFilter watches for it.
    txtOffset->installEventFilter(this);

    // Index 0 is the upward arrow and 1 the downward one, as buildSettingsColumn made them.
    for (int i = 0; i < 2; ++i) {
        connect(spnCLDelay[i], &QToolButton::clicked, this,
                [this, i] { operatorAction([this, i] { spnCLDelay_Click(i); }); });
        connect(spnResistive[i], &QToolButton::clicked, this,
                [this, i] { operatorAction([this, i] { spnResistive_Click(i); }); });
    }

    // A handler without arguments, as an action.
    auto member = [this](void (frmMain::*handler)()) { return [this, handler] { (this->*handler)(); }; };
    // A slider's position as the operator left it.
    auto sliderAt = [](QSlider* s) {
        // The position is read when the signal arrives, not when the action runs. sliderPosition()
        // is used because for keys and track clicks Qt reports the action after moving the
        // position but before value() follows. The blocker keeps setValue from emitting
        // valueChanged, which would start the action a second time.
        return [s, at = s->sliderPosition()] {
            const QSignalBlocker quiet(s);
            s->setValue(at);
        };
    };
    // change: a committed position; scroll: the operator moving the slider
    // (dragging, keys, clicks on the track)
    auto scroll = [this, member, sliderAt](QSlider* s, void (frmMain::*handler)()) {
        // Dragging comes through this signal, keys and clicks on the track through the next one.
        connect(s, &QSlider::sliderMoved, this,
                [this, s, handler, member, sliderAt] { operatorAction(member(handler), sliderAt(s)); });
        connect(s, &QSlider::actionTriggered, this, [this, s, handler, member, sliderAt](int action) {
            // A drag is reported as SliderMove here as well; leaving it out keeps the handler from
            // running twice for one movement.
            if (action != QAbstractSlider::SliderNoAction && action != QAbstractSlider::SliderMove)
                operatorAction(member(handler), sliderAt(s));
        });
    };
    auto change = [this, member, sliderAt](QSlider* s, void (frmMain::*handler)()) {
        connect(s, &QSlider::valueChanged, this,
                [this, s, handler, member, sliderAt] { operatorAction(member(handler), sliderAt(s)); });
    };
    // These three also act on a committed value, including one set by code. Phase and frequency
    // have no such connection: they follow the operator's movements, and frequency has the release
    // of the mouse besides.
    change(hscAmp, &frmMain::hscAmp_Change);
    change(hscCur, &frmMain::hscCur_Change);
    change(hscOffset, &frmMain::hscOffset_Change);
    scroll(hscAmp, &frmMain::hscAmp_Scroll);
    scroll(hscCur, &frmMain::hscCur_Scroll);
    scroll(hscPhase, &frmMain::hscPhase_Scroll);
    scroll(hscFreq, &frmMain::hscFreq_Scroll);
    // The cast holds because buildFrequencyFrame creates hscFreq as a PanelSlider; the member
    // itself is declared as something plainer. The position is captured at the release.
    static_cast<PanelSlider*>(hscFreq)->onMouseUp = [this, sliderAt] {
        operatorAction([this] { hscFreq_MouseUp(); }, sliderAt(hscFreq));
    };

    // An option button's action; held, it is done later with the button
    // selected again as the operator left it.
    auto optionAction = [this](QRadioButton* b, void (frmMain::*handler)(int), size_t i) {
        // The array index becomes the handler's argument, so button 1 of optRange runs
        // optRange_Click(1). Selecting the button again is silenced, since its toggled signal
        // would start another action.
        operatorAction([this, handler, i] { (this->*handler)(int(i)); },
                       [b] {
                           const QSignalBlocker quiet(b);
                           b->setChecked(true);
                       });
    };
    auto options = [this, optionAction](auto& buttons, void (frmMain::*handler)(int)) {
        for (size_t i = 0; i < buttons.size(); ++i) {
            QRadioButton* b = buttons[i];
            connect(b, &QRadioButton::toggled, this, [optionAction, handler, i, b](bool on) {
                // One choice toggles two buttons, the one that goes off and the one that comes on.
                // Going from "Low" to "High", the first reports false and is passed over, the
                // second reports true and acts, so the handler runs once. Selections made by code
                // arrive here too, which is why operatorAction tells a refresh from an operator's
                // change.
                if (on)
                    optionAction(b, handler, i);
            });
        }
    };
    options(optMode, &frmMain::optMode_Click);
    options(optRange, &frmMain::optRange_Click);
    options(optPhase, &frmMain::optPhase_Click);
    options(optRelay, &frmMain::optRelay_Click);
    // The protection buttons act on every click, also on the button already
    // selected: a click always sends the mode it shows, whatever the source
    // was set to meanwhile (its front panel, another program). Selecting
    // them to show the source's mode sends nothing.
    for (size_t i = 0; i < optProt.size(); ++i) {
        QRadioButton* b = optProt[i];
        connect(b, &QRadioButton::clicked, this,
                [optionAction, i, b] { optionAction(b, &frmMain::optProt_Click, i); });
    }
    options(optSense, &frmMain::optSense_Click);
    options(optVivu, &frmMain::optVivu_Click);
    options(optPhaseSelect, &frmMain::optPhaseSelect_Click);

    auto listAt = [](QComboBox* list, int i) {
        return [list, i] {
            // Setting the index back must not report a change, or the held choice would be queued
            // again by its own restoring.
            const QSignalBlocker quiet(list);
            list->setCurrentIndex(i);
        };
    };
    for (int p = 0; p < 3; ++p) {
        connect(cmbWave[p], &QComboBox::currentIndexChanged, this, [this, p, listAt](int i) {
            // Emptying a list reports index -1. That is no choice of a waveform, and passing it on
            // would run the handler while the list is being refilled.
            if (i >= 0)
                operatorAction([this, p] { cmbWave_Click(p); }, listAt(cmbWave[p], i));
        });
        connect(cmbClip[p], &QComboBox::currentIndexChanged, this, [this, p, listAt](int i) {
            if (i >= 0)
                operatorAction([this, p] { cmbClip_Click(p); }, listAt(cmbClip[p], i));
        });
    }
    auto tick = [this](QCheckBox* box, void (frmMain::*handler)()) {
        connect(box, &QCheckBox::toggled, this, [this, box, handler](bool on) {
            // The restore carries the state the signal reported, so a held tick is put back even
            // if a refresh has cleared the box. The handler gets no argument and has to read the
            // box itself, which is why the restoring matters.
            operatorAction([this, handler] { (this->*handler)(); },
                           [box, on] {
                               const QSignalBlocker quiet(box);
                               box->setChecked(on);
                           });
        });
    };
    tick(chkImpedance, &frmMain::chkImpedance_Click);
    tick(chkALC, &frmMain::chkALC_Click);
    tick(chkALCTrip, &frmMain::chkALCTrip_Click);
    // The lock box is also ticked by the services before they talk on the
    // bus: it acts at once.
    // Beside another window's run it is put back as it was: the source stays
    // as the run holds it.
    connect(chkFront, &QCheckBox::toggled, this, [this](bool on) {
        if (ui::SourceDoorRefuses(this)) {
            // Without the blocker, putting the box back would emit toggled, come here again, be
            // refused again and swing back without end.
            const QSignalBlocker quiet(chkFront);
            chkFront->setChecked(!on);
            return;
        }
        chkFront_Click();
    });
    connect(cmdFlickZ, &QPushButton::clicked, this, [this] { operatorAction([this] { cmdFlickZ_Click(); }); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { operatorAction([this] { cmdSave_Click(); }); });
    connect(cmdRecall, &QPushButton::clicked, this, [this] { operatorAction([this] { cmdRecall_Click(); }); });
}

bool frmMain::eventFilter(QObject* watched, QEvent* e)
{
    // A label has no click signal, so the release of a button over the logo stands for one. The
    // event ends here.
    if (watched == lblLogo && e->type() == QEvent::MouseButtonRelease) {
        Toolbar2_ButtonClick();
        return true;
    }
    if (watched == txtOffset && e->type() == QEvent::FocusOut) {
        // A box of the program's own (a refused entry's message) taking the
        // focus is no move of the operator's.
        const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
        if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason)
            operatorAction([this] { txtOffset_LostFocus(); },
                           [this, text = txtOffset->text()] { txtOffset->setText(text); });
    }
    // The loss of focus is not consumed above; it goes on from here, so the entry box still does
    // its own work, such as hiding the cursor.
    return QMainWindow::eventFilter(watched, e);
}

// A later item with the same name takes the place of the earlier one, and menuItem then finds the
// new one.
void frmMain::SetMenuItem(const QString& name, QAction* item) { mMenuItems.insert(name, item); }

// An unknown name gives null, which setItemVisible counts on to pass over items that do not exist.
QAction* frmMain::menuItem(const QString& name) const { return mMenuItems.value(name).data(); }

void frmMain::showClipBox(int phase, bool visible)
{
    // Caption and list change together. Both keep their room while hidden, by the size policy set
    // in buildWaveformFrame, so the other phases do not move.
    cmbClip[phase]->setVisible(visible);
    lblClip[phase]->setVisible(visible);
}

void frmMain::setItemVisible(const QString& name, bool visible)
{
    // The prefix tells toolbar keys from menu names, so a menu item must not be named with "tb-"
    // at its start. A position outside the bar gives null from toolbarEntry and nothing happens.
    if (name.startsWith(QLatin1String("tb-"))) {
        if (QAction* a = toolbarEntry(panel::ToolbarPosition(name)))
            a->setVisible(visible);
    } else if (QAction* a = menuItem(name)) {
        a->setVisible(visible);
    }
}

void frmMain::BuildToolbar()
{
    // The bar and its connection are made on the first call alone. Connecting again at a rebuild
    // would run a button's action twice.
    if (!Toolbar1) {
        Toolbar1 = new QToolBar("Toolbar1", this);
        Toolbar1->setObjectName("Toolbar1");
        Toolbar1->setMovable(false);
        Toolbar1->setIconSize(QSize(24, 24));
        addToolBar(Qt::TopToolBarArea, Toolbar1);
        connect(Toolbar1, &QToolBar::actionTriggered, this, &frmMain::onToolbarAction);
    }
    // The old entries go before the new ones are made, so no position keeps pointing at an action
    // of an earlier build. New actions start visible: after a rebuild, entries hidden by
    // setItemVisible have to be hidden again.
    Toolbar1->clear();
    mToolbarEntries.fill(nullptr);
    for (int pos = 1; pos <= 29; ++pos) {
        const ToolbarRow& row = kToolbar[pos - 1];
        QAction* a = nullptr;
        if (!row.key) {
            a = Toolbar1->addSeparator();
        } else {
            a = Toolbar1->addAction(ToolbarIcon(QString::fromLatin1(row.image)), QString());
            // The key travels with the action as its data, and onToolbarAction reads it back to
            // know which button was pressed.
            a->setData(QString::fromLatin1(row.key));
            a->setToolTip(QString::fromLatin1(row.tip));
            a->setStatusTip(a->toolTip());  // the description
            a->setObjectName(QString::fromLatin1(row.key));
        }
        mToolbarEntries[pos] = a;
    }
}

QAction* frmMain::toolbarEntry(int position) const
{
    // Positions start at 1, so place 0 of the array stays null. Separators have a position too and
    // are returned like buttons.
    return position >= 1 && position <= 29 ? mToolbarEntries[position] : nullptr;
}

void frmMain::onToolbarAction(QAction* a)
{
    const QString key = a->data().toString();
    // Listeners hear of the button first; the window's own action comes after them and may open a
    // dialog.
    emit toolbarButtonClicked(key);
    Toolbar1_ButtonClick(key);
}

void frmMain::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar1");
    bar->setSizeGripEnabled(true);
    struct PanelRow {
        Qt::Alignment align;
        int widthTwips;
        bool spring;
        const char* text;
        const char* tip;
    };
    // Row i describes panel i + 1. A spring row is given a share of the free width, the others a
    // fixed one.
    const PanelRow rows[5] = {
        {Qt::AlignLeft | Qt::AlignVCenter, 3500, true, "Ready...", "Program Status"},
        {Qt::AlignCenter, 850, false, "", "System Time"},
        {Qt::AlignCenter, 800, false, "", "System Date"},
        {Qt::AlignCenter, 1000, true, "", "Output relay status"},
        {Qt::AlignCenter, 1200, true, "Simulation", "Interface Status"},
    };
    // The spring panels share the width the fixed ones leave, the program's
    // status most of it; each shows its whole text, on more lines where
    // one is too short.
    for (int i = 0; i < 5; ++i) {
        // A panel made by an earlier call is used again, so calling this twice adds no second set.
        // New panels are plain labels where the width is fixed and StatusLine where it can grow;
        // the program status asks for its minimum width, the other two for their text on one line.
        QLabel* l = mPanels[i + 1] ? mPanels[i + 1] : !rows[i].spring ? new QLabel(bar)
                                        : new StatusLine(i == 0 ? StatusLine::Width::Minimum : StatusLine::Width::OneLine, bar);
        l->setAlignment(rows[i].align);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setText(QString::fromLatin1(rows[i].text));
        l->setToolTip(QString::fromLatin1(rows[i].tip));
        // Fifteen twips are one pixel at 96 dots per inch, so 3500 becomes 233 pixels.
        const int px = rows[i].widthTwips / 15;
        // For a spring panel the table's width is a floor. A fixed panel takes the larger of that
        // width and a sample date in the user's short format plus 10 pixels, because 800 twips are
        // just 53 pixels and a long date form would be cut.
        if (rows[i].spring)
            l->setMinimumWidth(px);
        else
            l->setFixedWidth(qMax(px, l->fontMetrics().horizontalAdvance(QDate(2026, 12, 28).toString(QLocale().dateFormat(QLocale::ShortFormat))) + 10));
        // The stretch factors are 4, 1 and 1, so the program status receives about four sixths of
        // the width shared out, and fixed panels none. A reused panel is already in the bar and is
        // not added again.
        if (!mPanels[i + 1])
            bar->addPermanentWidget(l, !rows[i].spring ? 0 : i == 0 ? 4 : 1);
        mPanels[i + 1] = l;
    }
    // A setting refused beside another window's run is told here.
    ui::SetDoorWordLine(this, mPanels[1]);
    // The timer is made once and belongs to the window. The direct call after the start fills the
    // panels at once instead of a second later.
    if (!mClockTimer) {
        mClockTimer = new QTimer(this);
        auto tick = [this] {
            mPanels[2]->setText(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
            mPanels[3]->setText(QLocale().toString(QTime::currentTime(), QLocale::ShortFormat));
        };
        connect(mClockTimer, &QTimer::timeout, this, tick);
        mClockTimer->start(1000);
        tick();
    }
}

QString frmMain::statusPanelText(int panel) const
{
    // Numbers outside 1 to 5 and panels not yet made give an empty text, within the same bounds as
    // the statusText hook.
    return panel >= 1 && panel <= 5 && mPanels[panel] ? mPanels[panel]->text() : QString();
}

void frmMain::ShowInterfaceStatus()
{
    // The simulation label sits above the logo toolbar; the layout keeps it there.
    ui::SetStatusText(5, LinkStatusText());
    chkFront->setVisible(true);
    // The simulation label stands for the absence of a link, so this has to run again whenever
    // gInterfaceType changes.
    lblDemoMode->setVisible(gInterfaceType == LinkKind::None);
}

// isHidden() tells whether the label itself was hidden. isVisible() would also be false while the
// window has not been shown yet, and so would not answer the question.
bool frmMain::simulationLabelVisible() const { return lblDemoMode && !lblDemoMode->isHidden(); }

void frmMain::ShowMakerLogo()
{
    // The toolbar and label are made on the first call; later calls change the picture alone.
    if (!Toolbar2) {
        Toolbar2 = new QToolBar("Toolbar2", this);
        Toolbar2->setObjectName("Toolbar2");
        Toolbar2->setMovable(false);
        addToolBar(Qt::BottomToolBarArea, Toolbar2);
        lblLogo = new QLabel(Toolbar2);
        lblLogo->setCursor(Qt::PointingHandCursor);
        // The filter is what makes the logo clickable: eventFilter compares the sender with
        // lblLogo and runs Toolbar2_ButtonClick.
        lblLogo->installEventFilter(this);
        Toolbar2->addWidget(lblLogo);
    }
    // Set on each call, so a manufacturer read later replaces the logo shown before.
    lblLogo->setPixmap(MakerLogo(LogoForBrand(gManufacturer), 28));
}

// The main window: the whole-panel refresh from the source state.
#include "frmMain.h"
#include "SetupFiles.h"
#include <core/ui/Help.h>
#include <core/SystemDialogs.h>
#include <core/ui/frmSplash.h>
#include "PanelLogic.h"
#include "Settings.h"
#include "Startup.h"
#include <core/ui/ToolbarIcons.h>
#include <core/BusTrace.h>
#include <core/SourceOwner.h>
#include <core/CommandServices.h>
#include <core/Discovery.h>
#include <core/GpibReport.h>
#include <core/Identification.h>
#include <core/Lan.h>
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

using namespace mainpanel;

// ---------------------------------------------------------------------------
// Whole-panel refresh
// ---------------------------------------------------------------------------

void frmMain::InitControls()
{
    // While this flag is up, optMode_Click skips re-reading the source and zeroing the simulated
    // voltages, and optPhase_Click and cmdRecall_Click do not call InitControls, so a handler run
    // by the refresh does not replace the state being shown.
    mInitBusy = true;
    try {
        // Comes first because it sets the scales and spans that the later steps turn values into
        // slider positions with; moveSlider pins a position outside the span to the nearest end.
        SetSliderLimits();
        InitOptionControls();
        InitApplicationMenus();
        LoadRegisterList();
        LoadClipLists();
        LoadWaveformLists();
        ShowPhaseMode();
        ShowProtectionControls();
        // Has to precede DisplaySteadyState: it sets the top of the current slider and may lower
        // the stored limits, and the display then shows the lowered figures.
        ShowCurrentRange();
        DisplaySteadyState();
        ShowOutputMode();
        ShowModeLayout(gOutputMode);
        ShowPhaseLayout(gThreePhase);
        gModelName = GetModelName();
        ui::SetMainCaption(panel::WindowCaption());
        for (QSlider* s : {hscAmp, hscCur, hscPhase, hscOffset})
            s->update();
        mInitBusy = false;
        for (QSlider* s : {hscAmp, hscCur, hscPhase, hscOffset})
            s->update();
    } catch (const std::exception& e) {
        dialogs().message("Trapped error " + QString::fromLocal8Bit(e.what()) +
                              "\r\nwhile initializing controls on main program window.",
                          gAppTitle, MsgIcon::Information);
        // The flag must also drop on the error path, or optMode_Click would go on skipping its
        // source read. The steps after the one that threw have not run, so the panel can be part
        // old, part new.
        mInitBusy = false;
    }
}

// Sliders hold whole numbers: a value times its scale, divided by the same scale when read back.
// After the spans are set, the stored frequency and the first phase's voltage and angle are pulled
// inside them, so a following display finds a position for each.
void frmMain::SetSliderLimits()
{
    mVoltScale = panel::VoltScale;
    mCurrScale = panel::CurrScale;
    mPhaseScale = panel::PhaseScale;
    mFreqScale = panel::FreqScale;

    const panel::SliderSpan f = panel::FrequencySpan(gFreqMin, gFreqMax);
    setSpan(hscFreq, f.min, f.max, f.tick);
    lblFMax->setText(plainNumber(gFreqMax));
    lblFmin->setText(plainNumber(gFreqMin));
    if (gFrequency < gFreqMin)
        gFrequency = gFreqMin;
    else if (gFrequency > gFreqMax)
        gFrequency = gFreqMax;

    // VoltageSpan reports through this flag whether the mode and range gave a usable span; if not,
    // the voltage and offset sliders and the range captions stay as they were.
    bool validMode = false;
    const panel::SliderSpan v = panel::VoltageSpan(gOutputMode, gVoltRange, &validMode);
    if (validMode) {
        setVoltageSliderSpan(v.min, v.max);
        // The offset slider counts percent on the voltage scale, from -50 to 50: a scale of 10
        // gives -500 to 500. hscOffset_Change divides by the same scale, and txtOffset_LostFocus
        // refuses entries beyond the same 50.
        const int offsetMax = mVoltScale * 50;
        setSpan(hscOffset, -offsetMax, offsetMax, panel::TickSpacing(-offsetMax, offsetMax));
        optRange[0]->setText(panel::RangeCaption(panel::RangeLimit(gOutputMode, VoltRange::Low)));
        optRange[1]->setText(panel::RangeCaption(panel::RangeLimit(gOutputMode, VoltRange::High)));
    }
    selectOption(optRange, VoltRange(gVoltRange));

    // Spans a full turn each way, so a scale of 10 gives -3600 to 3600. txtPhsc_KeyPress derives
    // the range it accepts from these ends.
    setSpan(hscPhase, -mPhaseScale * 360, mPhaseScale * 360, panel::TickSpacing(-mPhaseScale * 360, mPhaseScale * 360, 12));

    PhaseSettingRec& a = gPhaseSettings[0];
    // The limits are read back from the slider, so its span must already be set. With a scale of
    // 10 and a maximum of 1500 the high limit is 150 V, and a stored 200 V becomes 150 V.
    const float low = float(hscAmp->minimum()) / float(mVoltScale);
    const float high = float(hscAmp->maximum()) / float(mVoltScale);
    if (a.ACVolt < low)
        a.ACVolt = low;
    else if (a.ACVolt > high)
        a.ACVolt = high;
    if (a.PhaseAngle < -360)
        a.PhaseAngle = -360;
    else if (a.PhaseAngle > 360)
        a.PhaseAngle = 360;
}

// setSpan works with signals blocked, so a position cut by the new span sends no voltage; the
// callers set the figure that counts afterwards.
void frmMain::setVoltageSliderSpan(int min, int max)
{
    setSpan(hscAmp, min, max, panel::TickSpacing(min, max));
}

void frmMain::InitOptionControls()
{
    for (const panel::ItemVisibility& item : panel::OptionItems())
        setItemVisible(item.name, item.visible);
    fraWave->setVisible(gOptions[Option::Advanced] || gModelIndex == SiblingSeriesModel);
    fraImpedance->setVisible(false);
    // The button array is indexed by the stored code of each mode, so the buttons must stand in
    // the order of those codes.
    for (const OutputMode m : allValues<OutputMode>())
        optMode[size_t(toStored(m))]->setEnabled(ModeAllowed(m));
    fraVivu->setVisible(gVivuOption);
    selectOption(optVivu, gVivuMode);
}

void frmMain::InitApplicationMenus()
{
    for (const panel::ItemVisibility& item : panel::ApplicationItems())
        setItemVisible(item.name, item.visible);
}

void frmMain::ShowApplicationItems(bool visible)
{
    for (const char* name : {"mnuARTCA", "mnuAMil", "mnuABar1", "mnuAABD", "mnuABoeing", "tb-do160", "tb-ms704",
                             "tb-mil704", "tb-Abd010018", "tb-QE", "tb-AMD24", "tb-Boeing"})
        setItemVisible(QString::fromLatin1(name), visible);
}

void frmMain::LoadRegisterList()
{
    // An empty selection reads as -1 and is raised to register 0. A selection past the new end
    // falls to the last register: with gLastRegister at 7, a former 12 becomes 7.
    int keep = qMax(0, cmbNvm->currentIndex());
    cmbNvm->clear();
    // The item text is the register number itself; cmdSave_Click and cmdRecall_Click convert that
    // text back to a number.
    for (int r = 0; r <= gLastRegister; ++r)
        cmbNvm->addItem(QString::number(r));
    if (keep > gLastRegister)
        keep = gLastRegister;
    selectItem(cmbNvm, keep);
}

void frmMain::LoadClipLists()
{
    for (int p = 0; p < 3; ++p) {
        {
            // Clearing the list and adding its first item both move the current index. Unblocked,
            // those moves could reach cmbClip_Click, which stores the index as the phase's clip
            // level.
            const QSignalBlocker block(cmbClip[p]);
            cmbClip[p]->clear();
            // The list holds 44 levels, 0 to 43, in order, so an item's index is also its level.
            for (int t = 0; t <= 43; ++t)
                cmbClip[p]->addItem(QString::number(t));
            // Left without a selection so that the choice made after the block ends counts as a
            // change, even for level 0.
            cmbClip[p]->setCurrentIndex(-1);
        }
        // A level the list does not hold selects nothing, as the waveform
        // lists do, and the refresh goes on.
        selectItem(cmbClip[p], gPhaseSettings[p].ClipThd);
    }
}

void frmMain::LoadWaveformLists()
{
    try {
        // Beside a run that holds the source the catalog cannot be asked:
        // the lists show the names last read.
        if (gInterfaceType != LinkKind::None && gModelIndex != SiblingSeriesModel && !SourceRefusesHere())
            QueryWaveformCatalog(gModelIndex);
        for (int p = 0; p < 3; ++p) {
            PhaseSettingRec& ph = gPhaseSettings[p];
            {
                const QSignalBlocker block(cmbWave[p]);
                cmbWave[p]->clear();
                // Bounded by the last waveform read and by the size of the name array. Empty names
                // are left out and later ones move up: sine, empty, square gives two items with
                // square at position 1.
                for (int j = 0; j <= gWaveformLast && j < WaveformSlots; ++j)
                    if (!gWaveformNames[j].isEmpty())
                        cmbWave[p]->addItem(gWaveformNames[j]);
                cmbWave[p]->setCurrentIndex(-1);
            }
            // An index the list cannot hold falls back to the first item. With an empty list
            // count() - 1 is -1, so even index 0 takes the fallback, and setCurrentIndex(0) then
            // selects nothing.
            if (ph.WaveIndex >= 0 && ph.WaveIndex <= cmbWave[p]->count() - 1) {
                cmbWave[p]->setCurrentIndex(ph.WaveIndex);
            } else {
                cmbWave[p]->setCurrentIndex(0);
                // Assigned after the selection, because cmbWave_Click stores the list position in
                // the same field when it runs.
                ph.WaveIndex = SineSlot;
            }
            if (ph.WaveIndex == ClippedSineSlot)
                selectItem(cmbClip[p], ph.ClipThd);
        }
        // Hidden first, then shown if one of the three records holds the clipped sine.
        // ShowPhaseLayout decides again later with the phase mode taken into account.
        fraClip->setVisible(false);
        for (const PhaseSettingRec& ph : gPhaseSettings)
            if (ph.WaveIndex == ClippedSineSlot)
                fraClip->setVisible(true);
    } catch (const std::exception& e) {
        // Reported here and not passed on, so a failed catalog query does not stop the remaining
        // steps of InitControls.
        dialogs().message(QString::fromLocal8Bit(e.what()), gAppTitle, MsgIcon::Critical);
    }
}

void frmMain::ShowPhaseMode()
{
    mPhaseModeBusy = true;
    fraPhase->setVisible(gOptions[Option::PhaseMode]);
    // The buttons show the phase mode in force.
    selectOption(optPhase, PhaseMode(gThreePhase));
    // Sets which phase boxes are enabled. isTarget depends on that, and ShowCurrentRange uses
    // isTarget later in the refresh, so this has to happen before it.
    EnablePhaseSelectors();
    mPhaseModeBusy = false;
}

void frmMain::ShowProtectionControls()
{
    optProt[0]->setVisible(true);
    optProt[1]->setEnabled(true);
    fraRange->setVisible(true);
}

// Works out the highest current limit now available, fits the slider to it and lowers stored
// limits that exceed it. It sends no limit to the source; it only queries.
void frmMain::ShowCurrentRange()
{
    txtCLDelay->setText(fmt(gCurrProtDelay, "##0.00"));
    // Beside a run that holds the source its limit cannot be asked: the
    // slider keeps the range it has (a refused query is no reading).
    if (gInterfaceType != LinkKind::None && SourceRefusesHere())
        return;
    mCurrentMax = UpdateCurrentLimitRange();
    if (gInterfaceType != LinkKind::None) {
        QString reply;
        // Asks up to four times until a reply has at least five characters: "10.00" ends the loop,
        // while an empty reply or "10" asks again. After the fourth try the last reply is used as
        // it is.
        for (int i = 0; i < 4; ++i) {
            reply = Query(0, "inst:nsel 1;:curr? max", 1);
            if (reply.size() >= 5)
                break;
        }
        const double v = ReplyValue(reply);
        // A reading of 1 A or less is not taken, which covers a reply that converts to 0; the
        // maximum from UpdateCurrentLimitRange then stands.
        if (v > 1.0)
            mCurrentMax = float(v);
    }
    mCurrentMax = panel::CutToCentiamps(mCurrentMax);
    // A maximum outside this window, such as 0.5 or 50, leaves the slider's end unchanged, though
    // it still serves as the cap below.
    if (mCurrentMax > 1.0f && mCurrentMax < 40.1f)
        setSliderMax(hscCur, panel::SliderPosition(mCurrentMax, mCurrScale));
    hscCur->setTickInterval(qMax(1, panel::TickSpacing(hscCur->minimum(), hscCur->maximum())));
    hscCur->setPageStep(hscCur->tickInterval());
    // The first phase decides: if its limit is 15 A and the maximum 10 A, its record, the entry
    // box and each ticked phase go to 10 A.
    if (gPhaseSettings[0].CurrLimit > mCurrentMax) {
        gPhaseSettings[0].CurrLimit = mCurrentMax;
        txtCurc->setText(fmt(mCurrentMax, "##0.00"));
        for (int p = 0; p < 3; ++p) {
            if (isTarget(p)) {
                lblCur[p]->setText(fmt(mCurrentMax, "###0.00"));
                gPhaseSettings[p].CurrLimit = mCurrentMax;
            }
        }
    }
}

// Copies the stored state into the controls. Moving a slider can run its change handler, and the
// voltage and current handlers send while mPanelReady is up, so optPhase_Click and cmdRecall_Click
// lower that flag around a refresh.
void frmMain::DisplaySteadyState()
{
    mDisplayBusy = true;
    moveSlider(hscFreq, panel::SliderPosition(gFrequency, mFreqScale));
    // Written after the slider, as with the boxes below, so the stored value has the last word
    // over what a change handler derived from the slider's step.
    txtFreq->setText(fmt(gFrequency, "###0.0"));

    const bool external = gOptions[Option::ClockAux] && gAuxSync;
    hscFreq->setVisible(!external);
    lblFmin->setVisible(!external);
    lblFMax->setVisible(!external);
    freqSpacer->setVisible(external);  // the caption moves next to the box

    // Mirrors the mapping in chkALC_Click: both boxes ticked is On, the first alone is Regulate,
    // neither is Off. A change to one must be made in the other.
    switch (gAlcMode) {
    case AlcMode::Off:
        chkALC->setChecked(false);
        chkALCTrip->setChecked(false);
        chkALCTrip->setEnabled(false);
        break;
    case AlcMode::On:
        chkALC->setChecked(true);
        chkALCTrip->setChecked(true);
        chkALCTrip->setEnabled(true);
        break;
    case AlcMode::Regulate:
        chkALC->setChecked(true);
        chkALCTrip->setChecked(false);
        chkALCTrip->setEnabled(true);
        break;
    }
    selectOption(optRange, VoltRange(gVoltRange));

    // The sliders and entry boxes show the first phase's record; the loop further down gives each
    // phase its own labels.
    const PhaseSettingRec& a = gPhaseSettings[0];
    const float volts = gOutputMode == OutputMode::Dc ? a.DCVolt : a.ACVolt;
    moveSlider(hscAmp, panel::SliderPosition(volts, mVoltScale));
    txtAmpc->setText(fmt(volts, "##0.0"));
    moveSlider(hscCur, panel::SliderPosition(a.CurrLimit, mCurrScale));
    txtCurc->setText(fmt(a.CurrLimit, "##0.00"));
    moveSlider(hscPhase, panel::SliderPosition(a.PhaseAngle, mPhaseScale));
    txtPhsc->setText(fmt(a.PhaseAngle, "##0.0"));
    moveSlider(hscOffset, panel::SliderPosition(a.DCOffset, mVoltScale));
    txtOffset->setText(fmt(a.DCOffset, "##0.00"));

    for (int p = 0; p < 3; ++p) {
        const PhaseSettingRec& ph = gPhaseSettings[p];
        lblAmp[p]->setText(fmt(gOutputMode == OutputMode::Dc ? ph.DCVolt : ph.ACVolt, "##0.0"));
        lblOffset[p]->setText(fmt(ph.DCOffset, "##0.00"));
        // The offset is stored in percent of the AC voltage and shown here in volts: 10 percent at
        // 120 V gives 12.0.
        lblDCPctAC[p]->setText(fmt(ph.DCOffset * ph.ACVolt / 100, "##0.0"));
        lblCur[p]->setText(fmt(ph.CurrLimit, "##0.00"));
        lblPhs[p]->setText(fmt(ph.PhaseAngle, "##0.0"));
    }

    selectOption(optRelay, RelayState(gOutputOn));
    // The protection mode the source is in; showing it sends nothing (its
    // buttons act on a click, connectPanel).
    selectOption(optProt, gCurrProtOn);
    fraSense->setVisible(true);
    fraSense->setEnabled(true);
    selectOption(optSense, gExtSense);
    showRelayState();

    chkImpedance->setChecked(a.ImpOn);
    txtResistive->setText(fmt(a.ImpReal, "#0"));
    mDisplayBusy = false;
}

void frmMain::showRelayState()
{
    optRelay[1]->setStyleSheet(gOutputOn == RelayState::Closed ? QStringLiteral("color: rgb(255, 0, 0)") : QStringLiteral("color: rgb(0, 0, 0)"));
    ui::SetStatusText(4, gOutputOn == RelayState::Closed ? QStringLiteral("Output ON") : QStringLiteral("Output OFF"));
}

void frmMain::ShowOutputMode() { selectOption(optMode, OutputMode(gOutputMode)); }

void frmMain::ShowModeLayout(OutputMode mode)
{
    if (!isKnown(mode))
        return;
    const bool dc = mode == OutputMode::Dc, acdc = mode == OutputMode::AcDc;
    fraFreq->setVisible(!dc);
    if (!dc)
        fraFreq->setEnabled(!gLineSync);
    fraWave->setVisible(!dc && gOptions[Option::Advanced]);
    // DC has no phase angle; only AC+DC has a DC offset.
    hscPhase->setVisible(!dc);
    shpPhaseBox->setVisible(!dc);
    mRowCaptions[2]->setVisible(!dc);
    txtPhsc->setVisible(!dc);
    for (int p = 0; p < 3; ++p) {
        // The first phase's column does not depend on the phase mode; the other two appear in
        // three-phase mode only.
        const bool column = p == 0 || gThreePhase == PhaseMode::Three;
        optPhaseSelect[p]->setVisible(!dc && column);
        lblPhs[p]->setVisible(!dc && column);
        lblOffset[p]->setVisible(acdc && column);
        lblDCPctAC[p]->setVisible(acdc && column);
    }
    hscOffset->setEnabled(acdc);
    txtOffset->setEnabled(acdc);
    hscOffset->setVisible(acdc);
    txtOffset->setVisible(acdc);
    mRowCaptions[3]->setVisible(acdc);
    lblPDC->setVisible(acdc);
}

// The visibility tests per phase match those in ShowModeLayout, so both methods give the same
// result in either order; a changed rule has to go into both.
void frmMain::ShowPhaseLayout(PhaseMode mode)
{
    const bool three = mode == PhaseMode::Three;
    const bool dc = gOutputMode == OutputMode::Dc, acdc = gOutputMode == OutputMode::AcDc;
    for (int p = 1; p < 3; ++p) {
        chkPh[p]->setVisible(three);
        lblAmp[p]->setVisible(three);
        lblCur[p]->setVisible(three);
        lblPhs[p]->setVisible(three && !dc);
        optPhaseSelect[p]->setVisible(three && !dc);
        lblOffset[p]->setVisible(three && acdc);
        lblDCPctAC[p]->setVisible(three && acdc);
        cmbWave[p]->setVisible(three);
        lblWave[p]->setVisible(three);
        showClipBox(p, three);
    }
    // Outside three-phase mode only the first phase counts. The other records may still hold a
    // clipped sine, for which LoadWaveformLists has shown the frame, so its visibility is set
    // again here.
    if (!three) {
        showClipBox(1, false);
        showClipBox(2, false);
        const bool clip = gPhaseSettings[0].WaveIndex == ClippedSineSlot;
        fraClip->setVisible(clip);
        showClipBox(0, clip);
    } else {
        // This branch shows the frame but does not hide it; LoadWaveformLists and cmbWave_Click
        // hide it before they look for a clipped sine.
        for (int p = 0; p < 3; ++p) {
            if (gPhaseSettings[p].WaveIndex == ClippedSineSlot) {
                fraClip->setVisible(true);
                showClipBox(p, true);
            } else {
                showClipBox(p, false);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Output values: senders, entry boxes, sliders
// ---------------------------------------------------------------------------

bool frmMain::isTarget(int phase) const
{
    // A box can stay ticked while the phase mode has it disabled, so the tick alone does not make
    // a phase a target of the senders.
    return chkPh[phase]->isChecked() && chkPh[phase]->isEnabled();
}

// With no selector checked the answer is the first phase, so callers can index the records without
// a test.
int frmMain::selectedPhase() const
{
    int sel = 0;
    for (int p = 0; p < 3; ++p)
        if (optPhaseSelect[p]->isChecked())
            sel = p;
    return sel;
}

// The main window: the handlers behind the controls and what they send.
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
#include <core/CommandServices.h>
#include <core/Discovery.h>
#include <core/GpibReport.h>
#include <core/Identification.h>
#include <core/Lan.h>
#include <core/Links.h>
#include <core/NumberEntry.h>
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


// Only the message depends on gShowEntryErrors. The callers put the last good value back and
// return either way, so a refused entry is not sent even when nothing is said.
void frmMain::refuseEntry()
{
    if (gShowEntryErrors)
        dialogs().message(panel::EntryRefusedText(), gAppTitle, MsgIcon::Exclamation);
}

// Goes through the ticked phases: the label is written first, and only with mPanelReady up does
// the value reach the record and the source. The entry box and the slider handlers both end here.
void frmMain::SendVoltage(float volts)
{
    const bool three = gThreePhase == PhaseMode::Three;
    bool first = true;
    for (int p = 0; p < 3; ++p) {
        if (!isTarget(p))
            continue;
        PhaseSettingRec& ph = gPhaseSettings[p];
        lblAmp[p]->setText(fmt(volts, "##0.0"));
        if (gOutputMode == OutputMode::AcDc)
            lblDCPctAC[p]->setText(fmt(volts * ph.DCOffset / 100, "##0.0"));
        if (!mPanelReady)
            continue;
        // The phase's own maximum can change the value asked for; the label is then rewritten, so
        // label, record and command agree.
        const float v = panel::VoltageForPhase(volts, gMaxVoltages[p]);
        if (v != volts)
            lblAmp[p]->setText(fmt(v, "##0.0"));
        if (gOutputMode == OutputMode::Dc)
            ph.DCVolt = v;
        else
            ph.ACVolt = v;
        // The flag marks the first phase really sent, not the first column: with only the second
        // and third ticked, the second carries it.
        SendCommand(0, panel::VoltageCommand(p, three, first, gOutputMode, v));
        first = false;
    }
    // Reads the current maximum again now that the voltage has changed, and lowers stored limits
    // that lie above it.
    ShowCurrentRange();
}

// Same pattern as SendVoltage but without a bound of its own: the callers must pass a value in
// range, which the box gets from its entry check and the slider from its span.
void frmMain::SendCurrentLimit(float amps)
{
    const bool three = gThreePhase == PhaseMode::Three;
    bool first = true;
    for (int p = 0; p < 3; ++p) {
        if (!isTarget(p))
            continue;
        lblCur[p]->setText(fmt(amps, "###0.00"));
        if (!mPanelReady)
            continue;
        gPhaseSettings[p].CurrLimit = amps;
        SendCommand(0, panel::CurrentCommand(p, three, first, amps));
        first = false;
    }
}

// Acts on the one phase chosen by the selector buttons and pays no heed to the tick boxes. Nothing
// happens, not even on the label, if that selector is disabled.
void frmMain::SendPhase(float& degrees)
{
    const int p = selectedPhase();
    if (!optPhaseSelect[p]->isEnabled())
        return;
    lblPhs[p]->setText(fmt(degrees, "###0.0"));
    if (!mPanelReady)
        return;
    gPhaseSettings[p].PhaseAngle = degrees;
    // Without line sync, 30 degrees asked for the first phase becomes 0 in the record, on the
    // label and in the command, which is built from the record after this step.
    if (gFirmwareRev < 0.02f && p == 0 && !gLineSync) {
        // early firmware keeps phase A at 0 degrees
        gPhaseSettings[0].PhaseAngle = 0;
        lblPhs[0]->setText(fmt(0, "##0.0"));
    }
    SendCommand(0, panel::PhaseAngleCommand(p, gThreePhase == PhaseMode::Three, gPhaseSettings[p].PhaseAngle));
}

void frmMain::SendOffset(float& percent)
{
    txtOffset->setText(fmt(percent, "##0.00"));
    // Uncouples the phases first, so that a command meant for one phase is not applied to the
    // others.
    SendCommand(0, "inst:coup none");
    for (int p = 0; p < 3; ++p) {
        if (!isTarget(p))
            continue;
        PhaseSettingRec& ph = gPhaseSettings[p];
        lblOffset[p]->setText(fmt(percent, "##0.00"));
        // Percent to volts: 25 percent of 120 V shows 30.0. The command below gets both figures,
        // since the percentage alone does not fix the voltage.
        lblDCPctAC[p]->setText(fmt(ph.ACVolt * percent / 100, "##0.0"));
        if (!mPanelReady)
            continue;
        ph.DCOffset = percent;
        SendCommand(0, panel::OffsetCommand(p, gThreePhase == PhaseMode::Three, percent, ph.ACVolt));
    }
}

// The bound is asked from the source on each call and the value cut to it. The parameter is a
// reference, so the caller's variable is cut as well.
void frmMain::SendResistiveImpedance(float& milliohms)
{
    // The bound from an earlier call, or gImpedanceMax before there has been one; it goes along
    // with the reply when the new bound is worked out.
    const float inForce = mImpedanceBound > 0 ? mImpedanceBound : float(gImpedanceMax);
    mImpedanceBound = panel::ImpedanceBoundFrom(Query(0, "outp:imp:real? max", 1), inForce);
    // With a bound of 1000, a request for 1200 shows, stores and sends 1000.
    if (milliohms > mImpedanceBound)
        milliohms = mImpedanceBound;
    txtResistive->setText(fmt(milliohms, "#0"));
    SendCommand(0, "inst:coup none");
    for (int p = 0; p < 3; ++p) {
        // The three records take the value whether ticked or not; only the command is limited to
        // ticked phases.
        gPhaseSettings[p].ImpReal = milliohms;
        if (mPanelReady && isTarget(p))
            SendCommand(0, panel::ImpedanceCommand(p, gThreePhase == PhaseMode::Three, milliohms));
    }
}

void frmMain::SendImpedanceState(bool& on)
{
    // The state is common to the three phases: each record takes it, and a single command carries
    // it.
    for (PhaseSettingRec& ph : gPhaseSettings)
        ph.ImpOn = on;
    if (mPanelReady)
        SendCommand(0, panel::ImpedanceStateCommand(on));
}

float frmMain::UpdateCurrentLimitRange() { return panel::UpdateCurrentLimitRange(); }

void frmMain::EnablePhaseSelectors()
{
    const bool three = gThreePhase == PhaseMode::Three;
    for (int p = 1; p < 3; ++p) {
        chkPh[p]->setEnabled(three);
        optPhaseSelect[p]->setEnabled(three);
    }
    // Must follow the loop, which has just enabled the second phase in three-phase mode. On a
    // split-phase model that leaves the third as the only extra target; in single-phase mode both
    // stay disabled.
    if (IsSplitPhase(gModelIndex)) {
        chkPh[1]->setEnabled(false);
        optPhaseSelect[1]->setEnabled(false);
    }
}

void frmMain::txtAmpc_KeyPress(int& key)
{
    if (key != 13)
        return;
    // Enter is handed back as 0 through the reference once it has been taken; other keys return
    // unchanged above.
    key = 0;
    float v = 0;
    // The low end comes from the slider, so box and slider share it: a minimum of -1500 at a scale
    // of 10 allows entries down to -150 V.
    const panel::Range r = panel::VoltageEntryRange(gOutputMode, gVoltRange, double(hscAmp->minimum()) / mVoltScale);
    if (!panel::AcceptEntry(txtAmpc->text(), r, QStringLiteral("##0.0"), v)) {
        refuseEntry();
        const PhaseSettingRec& a = gPhaseSettings[0];
        // The box returns to the stored voltage of the mode in force, and the slider and the
        // source are left alone.
        txtAmpc->setText(fmt(gOutputMode == OutputMode::Dc ? a.DCVolt : a.ACVolt, "##0.0"));
        return;
    }
    txtAmpc->setText(fmt(v, "##0.0"));
    // Moved silently, because hscAmp_Change would otherwise send the voltage once and the call
    // below a second time.
    showOnSlider(hscAmp, panel::SliderPosition(v, mVoltScale));
    SendVoltage(v);
}

void frmMain::txtCurc_KeyPress(int& key)
{
    if (key != 13)
        return;
    key = 0;
    float a = 0;
    if (!panel::AcceptEntry(txtCurc->text(), {0, gCurrentMax}, QStringLiteral("##0.00"), a)) {
        refuseEntry();
        txtCurc->setText(fmt(gPhaseSettings[0].CurrLimit, "##0.00"));
        return;
    }
    txtCurc->setText(fmt(a, "###0.00"));
    // The silent move keeps hscCur_Change from sending the limit ahead of the call below.
    showOnSlider(hscCur, panel::SliderPosition(a, mCurrScale));
    SendCurrentLimit(a);
}

void frmMain::txtPhsc_KeyPress(int& key)
{
    if (key != 13)
        return;
    key = 0;
    float d = 0;
    // Worked back from the slider's ends, so the box follows whatever span SetSliderLimits gave
    // it: -3600 to 3600 at a scale of 10 means -360 to 360 degrees.
    const panel::Range r{double(hscPhase->minimum()) / mPhaseScale, double(hscPhase->maximum()) / mPhaseScale};
    if (!panel::AcceptEntry(txtPhsc->text(), r, QStringLiteral("##0.0"), d)) {
        refuseEntry();
        // Restores the angle of the selected phase, not of the first, since this box edits
        // whichever phase the selector buttons point to.
        txtPhsc->setText(fmt(gPhaseSettings[selectedPhase()].PhaseAngle, "##0.0"));
        return;
    }
    txtPhsc->setText(fmt(d, "###0.0"));
    moveSlider(hscPhase, panel::SliderPosition(d, mPhaseScale));
    SendPhase(d);
}

void frmMain::txtOffset_KeyPress(int& key)
{
    if (key != 13)
        return;
    key = 0;
    // Enter and leaving the box share one path, so the check, the rounding and the sending are the
    // same for both.
    txtOffset_LostFocus();
}

void frmMain::txtOffset_LostFocus()
{
    // Rounded once, to the box's two decimals: the box, the command and a
    // setup file's replay carry the same offset.
    const std::optional<AcceptedEntry> e = ::AcceptEntry(txtOffset->text(), QStringLiteral("##0.00"));
    // Both ends belong to the range: 50 passes and 50.01 is refused. The missing entry is tested
    // first, because without one there is no value to read.
    if (!e || e->value < -50 || e->value > 50) {
        refuseEntry();
        txtOffset->setText(fmt(gPhaseSettings[0].DCOffset, "##0.00"));
        return;
    }
    float pct = float(e->value);
    showOnSlider(hscOffset, panel::SliderPosition(pct, mVoltScale));
    SendOffset(pct);
}

void frmMain::txtFreq_KeyPress(int& key)
{
    if (key != 13)
        return;
    key = 0;
    // Kept so that an error from the source can be undone: if 400 is entered at 60 and the source
    // reports an error, gFrequency and the box go back to 60.
    const float before = gFrequency;
    float f = 0;
    switch (panel::CheckFrequencyEntry(txtFreq->text(), f)) {
    case panel::FreqEntry::Refused:
        refuseEntry();
        txtFreq->setText(fmt(gFrequency, "###0.0"));
        return;
    // Outside the user limits the box only falls back to the stored frequency; refuseEntry is not
    // called from here.
    case panel::FreqEntry::OutsideUserLimits:
        txtFreq->setText(fmt(gFrequency, "###0.0"));
        return;
    case panel::FreqEntry::Accepted:
        break;
    }
    txtFreq->setText(fmt(f, "###0.0"));
    moveSlider(hscFreq, panel::SliderPosition(f, mFreqScale));
    // Until the panel is ready the entry changes only what is shown; gFrequency keeps its value.
    if (!mPanelReady)
        return;
    gFrequency = f;
    SendCommand(0, panel::FrequencyCommand(f));
    // The queue is read straight after the command, so an error found here is put down to the new
    // frequency.
    const QString errors = ReadErrorQueue();
    if (!errors.isEmpty()) {
        dialogs().message(errors, gAppTitle, MsgIcon::Exclamation);
        gFrequency = before;
        txtFreq->setText(fmt(gFrequency, "###0.0"));
    }
}

void frmMain::txtCLDelay_KeyPress(int& key)
{
    if (key != 13)
        return;
    key = 0;
    // Rounded once, to the box's two decimals, before it is sent and kept.
    const std::optional<AcceptedEntry> e = ::AcceptEntry(txtCLDelay->text(), QStringLiteral("##0.00"));
    if (!e) {
        refuseEntry();
        txtCLDelay->setText(fmt(gCurrProtDelay, "##0.00"));
        return;
    }
    // A delay outside the limits is moved into them, not refused, and the box then shows the
    // figure that is stored and sent.
    const float d = panel::ClampProtectionDelay(float(e->value));
    txtCLDelay->setText(fmt(d, "##0.00"));
    gCurrProtDelay = d;
    if (mPanelReady) {
        const QString reply = SendCommandChecked(0, panel::ProtectionDelayCommand(d, false));
        if (!reply.isEmpty())
            dialogs().message(reply, gAppTitle, MsgIcon::Information);
    }
}

void frmMain::spnCLDelay_Click(int index)
{
    // The box as it stands, its entry perhaps not finished: through its
    // rule, or refused and nothing sent.
    const std::optional<AcceptedEntry> e = ::AcceptEntry(txtCLDelay->text(), QStringLiteral("##0.00"));
    if (!e) {
        refuseEntry();
        txtCLDelay->setText(fmt(gCurrProtDelay, "##0.00"));
        return;
    }
    float d = float(e->value);
    // The first button adds a hundredth and the other takes one away: 0.10 becomes 0.11 or 0.09.
    // The limits are applied after the step, so stepping past an end stays at that end.
    d += index == 0 ? 0.01f : -0.01f;
    d = panel::ClampProtectionDelay(d);
    txtCLDelay->setText(fmt(d, "##0.00"));
    gCurrProtDelay = d;
    if (mPanelReady) {
        const QString reply = SendCommandChecked(0, panel::ProtectionDelayCommand(d, true));
        if (!reply.isEmpty())
            dialogs().message(reply, gAppTitle, MsgIcon::Information);
    }
}

void frmMain::txtResistive_KeyPress(int& key)
{
    if (key != 13)
        return;
    key = 0;
    // No value means that takeResistive has already reported the refusal and restored the box, so
    // returning is all that is left to do.
    const std::optional<float> typed = takeResistive();
    if (!typed)
        return;
    float z = panel::ClampImpedance(*typed);
    SendResistiveImpedance(z);
    // A value entered by hand replaces the one set by cmdFlickZ_Click, so that button loses its
    // highlight.
    setFlickerFace(false);
}

// Gives a value only if the box passes the entry rule; otherwise it handles the refusal itself and
// returns nothing. Callers must test the result before using it.
std::optional<float> frmMain::takeResistive()
{
    // Whole milliohms, as the box shows them and the source is sent.
    if (const std::optional<AcceptedEntry> e = ::AcceptEntry(txtResistive->text(), QStringLiteral("#0")))
        return float(e->value);
    refuseEntry();
    txtResistive->setText(fmt(gPhaseSettings[0].ImpReal, "#0"));
    return std::nullopt;
}

void frmMain::spnResistive_Click(int index)
{
    const std::optional<float> typed = takeResistive();
    if (!typed)
        return;
    // The step is one milliohm from what the box holds, not from the stored value: 250 typed and
    // stepped up gives 251.
    float z = *typed + (index == 0 ? 1.f : -1.f);
    z = panel::ClampImpedance(z);
    SendResistiveImpedance(z);
    setFlickerFace(false);
}

// Sets the flag and the button colour together so they cannot disagree; the empty style sheet
// gives the button its normal look back.
void frmMain::setFlickerFace(bool inForce)
{
    m_flickerInForce = inForce;
    cmdFlickZ->setStyleSheet(inForce ? QStringLiteral("background-color: rgb(255, 0, 0)") : QString());
}

void frmMain::hscAmp_Change()
{
    // Turns the position back into volts: 1205 at a scale of 10 is 120.5 V.
    float v = float(hscAmp->value()) / float(mVoltScale);
    const panel::Range r = panel::VoltageEntryRange(gOutputMode, gVoltRange, double(hscAmp->minimum()) / mVoltScale);
    float bounded = v;
    // The high end is checked in each mode, the low end only in DC, where the span reaches below
    // zero.
    if (v > r.high)
        bounded = float(r.high);
    else if (gOutputMode == OutputMode::Dc && v < r.low)
        bounded = float(r.low);
    if (bounded != v) {
        v = bounded;
        // Correcting the position would raise this handler again from within itself; with signals
        // blocked the voltage is sent once, below.
        const QSignalBlocker block(hscAmp);
        hscAmp->setValue(panel::SliderPosition(v, mVoltScale));
    }
    txtAmpc->setText(fmt(v, "##0.0"));
    if (mPanelReady)
        SendVoltage(v);
}

void frmMain::hscAmp_Scroll()
{
    // Only on GPIB does the voltage follow the slider during a drag; on the other links
    // hscAmp_Change sends it once the position is committed.
    if (gInterfaceType != LinkKind::Gpib)
        return;
    // PanelSlider switches tracking off, so value() keeps the old position during a drag and
    // sliderPosition() has to be read.
    float v = float(hscAmp->sliderPosition()) / float(mVoltScale);
    const panel::Range r = panel::VoltageEntryRange(gOutputMode, gVoltRange, double(hscAmp->minimum()) / mVoltScale);
    if (v > r.high)
        v = float(r.high);
    else if (gOutputMode == OutputMode::Dc && v < r.low)
        v = float(r.low);
    txtAmpc->setText(fmt(v, "##0.0"));
    if (mPanelReady)
        SendVoltage(v);
}

void frmMain::hscCur_Change()
{
    const float a = float(hscCur->value()) / float(mCurrScale);
    txtCurc->setText(fmt(a, "###0.00"));
    if (mPanelReady)
        SendCurrentLimit(a);
}

void frmMain::hscCur_Scroll()
{
    // As with the voltage, the limit follows the drag on GPIB only; elsewhere hscCur_Change sends
    // it on release.
    if (gInterfaceType != LinkKind::Gpib)
        return;
    const float a = float(hscCur->sliderPosition()) / float(mCurrScale);
    txtCurc->setText(fmt(a, "###0.00"));
    if (mPanelReady)
        SendCurrentLimit(a);
}

void frmMain::hscPhase_Scroll()
{
    float a = float(hscPhase->sliderPosition()) / float(mPhaseScale);
    txtPhsc->setText(fmt(a, "###0.0"));
    // No readiness test is needed here: SendPhase updates the label and stops before the record
    // and the command if the panel is not ready.
    SendPhase(a);
}

void frmMain::hscOffset_Change()
{
    float pct = float(hscOffset->value()) / float(mVoltScale);
    SendOffset(pct);
}

void frmMain::hscFreq_Scroll()
{
    float f = float(hscFreq->sliderPosition()) / float(mFreqScale);
    // The first user limit is the upper one and the second the lower, hence the order. With limits
    // of 45 and 500, a drag to 600 shows 500.0.
    const float clamped = qBound(gUserLimits[1], f, gUserLimits[0]);
    if (clamped != f) {
        f = clamped;
        // While the mouse holds the slider only the text is limited; moving the slider then would
        // work against the drag. The command waits for hscFreq_MouseUp.
        if (!hscFreq->isSliderDown()) {
            const QSignalBlocker block(hscFreq);
            hscFreq->setSliderPosition(panel::SliderPosition(f, mFreqScale));
        }
    }
    txtFreq->setText(fmt(f, "###0.0"));
}

void frmMain::hscFreq_MouseUp()
{
    float f = float(hscFreq->sliderPosition()) / float(mFreqScale);
    const float clamped = qBound(gUserLimits[1], f, gUserLimits[0]);
    if (clamped != f) {
        f = clamped;
        const QSignalBlocker block(hscFreq);
        // The button is up by now, so the slider can be put on the limit; signals are blocked to
        // keep the correction from raising the handlers.
        hscFreq->setValue(panel::SliderPosition(f, mFreqScale));
    }
    txtFreq->setText(fmt(f, "###0.0"));
    if (!mPanelReady)
        return;
    gFrequency = float(hscFreq->sliderPosition()) / float(mFreqScale);
    SendCommand(0, panel::FrequencyCommand(f));
}

// ---------------------------------------------------------------------------
// Mode, range, phase and relay
// ---------------------------------------------------------------------------

void frmMain::zeroVoltageDisplay()
{
    // If the position changes, hscAmp_Change runs and sends 0 V to the ticked phases while the
    // panel is ready. A slider already at 0 raises nothing, so the box and labels are written
    // separately below.
    moveSlider(hscAmp, 0);
    txtAmpc->setText(fmt(0, "##0.0"));
    for (int p = 0; p < 3; ++p) {
        if (!isTarget(p))
            continue;
        lblAmp[p]->setText(fmt(0, "##0.0"));
        if (gOutputMode == OutputMode::AcDc)
            lblDCPctAC[p]->setText(fmt(0, "##0.0"));
    }
}

// Takes the phase mode the source is still in, not the one just chosen, and goes by that mode's
// outputs instead of the tick boxes. An output left out would still carry voltage when the mode
// changes.
void frmMain::zeroEveryOutput(PhaseMode inForce)
{
    // The slider shows 0 without its change handling: that would send in the
    // form of the new phase mode, to the phases ticked for it.
    showOnSlider(hscAmp, 0);
    txtAmpc->setText(fmt(0, "##0.0"));
    bool first = true;
    for (int p : panel::OutputsOf(inForce, IsSplitPhase(gModelIndex))) {
        PhaseSettingRec& ph = gPhaseSettings[p];
        ph.ACVolt = 0;
        if (gOutputMode == OutputMode::Dc)
            ph.DCVolt = 0;
        lblAmp[p]->setText(fmt(0, "##0.0"));
        if (gOutputMode == OutputMode::AcDc)
            lblDCPctAC[p]->setText(fmt(0, "##0.0"));
        SendCommand(0, panel::VoltageCommand(p, inForce == PhaseMode::Three, first, gOutputMode, 0));
        first = false;
    }
}

// Fits the panel to the new mode, tells the source, then reads back what the source made of it and
// shows that. During a refresh the reading back is skipped.
void frmMain::optMode_Click(int index)
{
    const OutputMode mode = optionValue<OutputMode>(index);
    gOutputMode = mode;
    if (optMode[index]->isChecked()) {
        const float lowLimit = panel::RangeLimit(mode, VoltRange::Low);
        const float highLimit = panel::RangeLimit(mode, VoltRange::High);
        const int max = hscAmp->maximum();
        // DC runs both ways, so the same maximum is mirrored: 1500 gives -1500 to 1500 in DC and 0
        // to 1500 otherwise. SetSliderLimits sets the final span further down.
        setVoltageSliderSpan(mode == OutputMode::Dc ? -max : 0, max);
        optRange[0]->setText(panel::RangeCaption(lowLimit));
        // A range whose limit is 0 in this mode is not offered.
        optRange[0]->setVisible(lowLimit > 0);
        optRange[1]->setText(panel::RangeCaption(highLimit));
        optRange[1]->setVisible(highLimit > 0);
    }
    ShowModeLayout(gOutputMode);
    if (mPanelReady) {
        const QString reply = SendCommandChecked(0, panel::ModeCommand(mode));
        // Only pure AC is recorded as AC coupled; AC+DC counts as DC, like DC itself.
        gSenseCoupDC = mode == OutputMode::Ac ? SenseCoupling::Ac : SenseCoupling::Dc;
        moveSlider(hscAmp, 0);
        ShowCurrentRange();
        // ShowCurrentRange acts only when the first phase is over the maximum; here each record is
        // compared on its own, ticked or not.
        for (PhaseSettingRec& ph : gPhaseSettings) {
            if (ph.CurrLimit > mCurrentMax) {
                ph.CurrLimit = mCurrentMax;
                txtCurc->setText(fmt(mCurrentMax, "###0.0"));
            }
        }
        hscCur->setTickInterval(qMax(1, panel::TickSpacing(hscCur->minimum(), hscCur->maximum())));
        if (!reply.isEmpty()) {
            QApplication::beep();
            ui::SetStatusText(1, reply);
        } else {
            ui::SetStatusText(1, "Ready...");
        }
    }
    // A whole-panel refresh shows a state already read or loaded: reading
    // the source again (or zeroing the simulated voltages) would replace it.
    if (!mInitBusy) {
        if (gInterfaceType != LinkKind::None) {
            QuerySourceSettings(gModelIndex);
        } else {
            // With no link the records are the simulated source, so the mode change zeroes them
            // where a real source would be read.
            for (PhaseSettingRec& ph : gPhaseSettings) {
                ph.ACVolt = 0;
                ph.DCVolt = 0;
                ph.DCOffset = 0;
            }
        }
        // The limits come after the new state is read and before it is shown, since the display
        // needs spans that fit the mode.
        SetSliderLimits();
        // If DisplaySteadyState is already running further up the call chain, it finishes the
        // display itself.
        if (!mDisplayBusy)
            DisplaySteadyState();
    }
    GetMaxVoltages(gThreePhase == PhaseMode::Three ? 3 : 0);
    programClock().processEvents();
    hscFreq->update();
}

void frmMain::optRange_Click(int index)
{
    try {
        ShowCurrentRange();
        const VoltRange range = optionValue<VoltRange>(index);
        gVoltRange = range;
        if (optRange[index]->isChecked()) {
            // Whole slider steps that do not exceed the range: 150 V at a scale of 10 gives 1500,
            // mirrored to -1500 in DC.
            const int max = int(std::floor(double(mVoltScale) * panel::RangeLimit(gOutputMode, range)));
            setVoltageSliderSpan(gOutputMode == OutputMode::Dc ? -max : 0, max);
            // While a setup is being loaded the voltages are left alone, as zeroing them would
            // wipe values the setup brings.
            if (mPanelReady && !mLoadingSetup)
                zeroVoltageDisplay();
        }
        if (mPanelReady && gInterfaceType != LinkKind::None) {
            SendCommand(0, panel::RangeCommand(panel::RangeLimit(gOutputMode, range)));
            DelayMs(gRelayHoldoff);
            const QString errors = ReadErrorQueue();
            if (!errors.isEmpty())
                dialogs().message(errors, gAppTitle, MsgIcon::Information);
            // An output that was on gets its relay command again after the range change, so the
            // source matches the state the panel shows.
            if (gOutputOn == RelayState::Closed)
                SendCommand(0, panel::RelayCommand(RelayState::Closed));
        }
        // Asked a second time because the maximum current read at the top belongs to the range
        // before the change.
        ShowCurrentRange();
        GetMaxVoltages(3);
    } catch (const std::exception& e) {
        dialogs().message(QString::fromLocal8Bit(e.what()) + "\r\nOccured in module VRange change.", gAppTitle,
                          MsgIcon::Information);
    }
}

void frmMain::optPhase_Click(int index)
{
    const PhaseMode mode = optionValue<PhaseMode>(index);
    // Taken before gThreePhase changes: the outputs must be brought to 0 V in the form of the old
    // mode.
    const PhaseMode inForce = gThreePhase;
    if (optPhase[index]->isChecked()) {
        if (mode == PhaseMode::Single) {
            gThreePhase = PhaseMode::Single;
            // Ticks the one phase left, so the senders have a target. The other boxes keep their
            // ticks and are only disabled, which is enough for isTarget to pass over them.
            chkPh[0]->setChecked(true);
            for (int p = 1; p < 3; ++p) {
                chkPh[p]->setEnabled(false);
                optPhaseSelect[p]->setEnabled(false);
                cmbWave[p]->setEnabled(false);
            }
        } else {
            gThreePhase = PhaseMode::Three;
            // On a split-phase model only the third phase joins the first; its angle selector
            // stays disabled.
            if (IsSplitPhase(gModelIndex)) {
                chkPh[2]->setEnabled(true);
                cmbWave[2]->setEnabled(true);
                optPhaseSelect[2]->setEnabled(false);
            } else {
                for (int p = 1; p < 3; ++p) {
                    chkPh[p]->setEnabled(true);
                    optPhaseSelect[p]->setEnabled(true);
                    cmbWave[p]->setEnabled(true);
                }
            }
        }
    }
    if (mPanelReady) {
        // The source changes its phase mode with the outputs at 0 V: every
        // output of the mode in force, whichever phase the source has
        // selected and whichever boxes are ticked.
        zeroEveryOutput(inForce);
        SendCommand(0, panel::PhaseModeCommand(mode));
        ui::ShowBusyPointer();
        ui::SetStatusText(1, "Switching Phase Mode. Wait while AC source resets...");
        DelayMs(100);
        ui::SetStatusText(1, "Ready...");
        ui::ShowNormalPointer();
        if (gInterfaceType != LinkKind::None) {
            // Lowered so that the handlers run by the refresh find the panel not ready and do not
            // send the values just read back as new settings.
            mPanelReady = false;
            QuerySourceSettings(gModelIndex);
            // A refresh already under way goes on to show the state itself; a second one is not
            // started inside it.
            if (!mInitBusy)
                InitControls();
            mPanelReady = true;
        }
        const QString errors = ReadErrorQueue();
        if (!errors.isEmpty())
            dialogs().message(errors, gAppTitle, MsgIcon::Information);
    }
    ShowCurrentRange();
    ShowPhaseLayout(gThreePhase);
    GetMaxVoltages(3);
}

void frmMain::optRelay_Click(int index)
{
    gOutputOn = optionValue<RelayState>(index);
    showRelayState();
    if (mPanelReady) {
        SendCommand(0, panel::RelayCommand(gOutputOn));
        // The hold-off lets the relay command take effect before the queue is read, so that an
        // error it causes can be seen.
        DelayMs(gRelayHoldoff);
        const QString errors = ReadErrorQueue();
        if (!errors.isEmpty())
            dialogs().message(errors, gAppTitle, MsgIcon::Information);
    }
}

void frmMain::optProt_Click(int index)
{
    gCurrProtOn = optionValue<ProtectionMode>(index);
    if (mPanelReady) {
        const QString reply = SendCommandChecked(0, panel::ProtectionCommand(gCurrProtOn));
        if (!reply.isEmpty())
            dialogs().message(reply, gAppTitle, MsgIcon::Information);
    }
}

void frmMain::optSense_Click(int index)
{
    // Drops a call that arrives while an earlier one is still sending or showing its message.
    if (m_senseBusy)
        return;
    m_senseBusy = true;
    gExtSense = optionValue<SenseMode>(index);
    if (mPanelReady) {
        const QString reply = SendCommandChecked(0, panel::SenseCommand(gExtSense));
        if (!reply.isEmpty())
            dialogs().message(reply, gAppTitle, MsgIcon::Information);
    }
    m_senseBusy = false;
}

void frmMain::optVivu_Click(int index)
{
    // Recorded with the steady state (and setup files); the source is not told.
    gVivuMode = optionValue<VivuMode>(index);
}

void frmMain::optPhaseSelect_Click(int index)
{
    // A button that loses its check when another is chosen has nothing to show.
    if (!optPhaseSelect[index]->isChecked())
        return;
    // Box and slider are filled from the label, the figure last shown for that phase: "120.0" puts
    // 120.0 in the box and the slider at that angle.
    const QString shown = lblPhs[index]->text();
    txtPhsc->setText(shown);
    moveSlider(hscPhase, panel::SliderPosition(numtext::leadingNumber(shown), mPhaseScale));
}

// ---------------------------------------------------------------------------
// Waveform, clip, impedance, ALC and registers
// ---------------------------------------------------------------------------

void frmMain::cmbWave_Click(int index)
{
    const int p = index;
    PhaseSettingRec& ph = gPhaseSettings[p];
    const int pos = cmbWave[p]->currentIndex();
    // Stored before the readiness test, so choices made during a refresh or with the panel not
    // ready still reach the record.
    ph.WaveIndex = pos;
    if (pos == ClippedSineSlot)
        selectItem(cmbClip[p], ph.ClipThd);
    fraClip->setVisible(false);
    for (int q = 0; q < 3; ++q) {
        // A clipped sine in the second or third phase counts only in three-phase mode, the same
        // rule as in ShowPhaseLayout.
        const bool shown = gPhaseSettings[q].WaveIndex == ClippedSineSlot && (q == 0 || gThreePhase == PhaseMode::Three);
        if (shown)
            fraClip->setVisible(true);
        showClipBox(q, shown);
    }
    if (!mPanelReady || !cmbWave[p]->isEnabled())
        return;
    const QString cmd = panel::WaveformCommand(p, pos, cmbWave[p]->currentText());
    if (panel::WaveformGuardTrips(pos, mWaveformProtection, lblAmp[p]->text())) {
        // a non-sine shape at a high voltage: take the phase to 0 V first
        const bool ticked = chkPh[p]->isChecked();
        // The voltage sender passes over unticked phases, so the box is ticked while the slider
        // goes to 0 and then gets its former state back.
        if (!ticked)
            chkPh[p]->setChecked(true);
        moveSlider(hscAmp, 0);
        txtAmpc->setText(fmt(0, "##0.0"));
        chkPh[p]->setChecked(ticked);
        ph.ACVolt = 0;
        SendVoltage(0);
    }
    if (gOptions[Option::Advanced]) {
        SendCommand(0, cmd);
        DelayMs(500);
        const QString errors = ReadErrorQueue();
        if (!errors.isEmpty())
            dialogs().message(errors, gAppTitle, MsgIcon::None);
    }
    GetMaxVoltages(p);
}

void frmMain::cmbClip_Click(int index)
{
    const int p = index;
    const int old = gPhaseSettings[p].ClipThd;
    const int chosen = cmbClip[p]->currentIndex();
    // Without a ready panel the choice is only stored. The No branch below relies on this to put
    // the old level back quietly.
    if (!mPanelReady) {
        gPhaseSettings[p].ClipThd = chosen;
        return;
    }
    const QString cmd = panel::ClipCommand(p, chosen);
    // With the output relay open there is no output voltage to drop, so the level is sent without
    // a question.
    if (gOutputOn != RelayState::Closed) {
        gPhaseSettings[p].ClipThd = chosen;
        SendCommandChecked(0, cmd);
        return;
    }
    // The level in force stays stored until Yes: while the question is open
    // a setup saved or a run started takes the level the source has.
    dialogs().askYesNo("WARNING: Changing clip level will require output voltage\r\n"
                       "to be dropped to 0 V. Do you wish to proceed?",
                       gAppTitle, MsgIcon::Question, true, [this, p, old, chosen, cmd](bool yes) {
                           // The answer may come after this method has returned, so the phase,
                           // both levels and the command are captured by copy.
                           if (yes) {
                               gPhaseSettings[p].ClipThd = chosen;
                               SendCommandChecked(0, cmd);
                               // The voltage drops on the three phases, not only the one whose
                               // level changed; the records follow and the panel is drawn from
                               // them.
                               for (PhaseSettingRec& q : gPhaseSettings)
                                   q.ACVolt = 0;
                               DisplaySteadyState();
                               return;
                           }
                           // Selecting the old level can run this handler again; with the flag
                           // down it only stores that level and neither asks nor sends.
                           mPanelReady = false;
                           selectItem(cmbClip[p], old);
                           mPanelReady = true;
                       });
}

void frmMain::chkImpedance_Click()
{
    if (!chkImpedance->isChecked()) {
        txtResistive->setEnabled(false);
        spnResistive[0]->setEnabled(false);
        spnResistive[1]->setEnabled(false);
        bool off = false;
        SendImpedanceState(off);
        setFlickerFace(false);
        return;
    }
    txtResistive->setEnabled(true);
    spnResistive[0]->setEnabled(true);
    spnResistive[1]->setEnabled(true);
    const std::optional<float> typed = takeResistive();
    // A refused entry does not stop the switching on: the stored impedance, which takeResistive
    // has put back in the box, is used.
    float z = typed ? *typed : gPhaseSettings[0].ImpReal;
    // output impedance and ALC exclude each other
    chkALC->setChecked(false);
    chkALCTrip->setChecked(false);
    chkALCTrip->setEnabled(false);
    bool on = true;
    // The state goes out before the value, so the impedance is already switched on when its figure
    // arrives.
    SendImpedanceState(on);
    SendResistiveImpedance(z);
}

void frmMain::cmdFlickZ_Click()
{
    // The value depends on the phase mode, so after a change of mode the button has to be pressed
    // again to get the matching one.
    float z = panel::FlickerImpedance(gThreePhase == PhaseMode::Three);
    SendResistiveImpedance(z);
    setFlickerFace(true);
}

void frmMain::chkALC_Click()
{
    if (chkALC->isChecked()) {
        chkALCTrip->setEnabled(true);
        // A trip box still ticked from before counts again as soon as the first box is ticked,
        // giving On and not Regulate.
        gAlcMode = chkALCTrip->isChecked() ? AlcMode::On : AlcMode::Regulate;
    } else {
        gAlcMode = AlcMode::Off;
        chkALCTrip->setEnabled(false);
    }
    if (!mPanelReady)
        return;
    if (gAlcMode == AlcMode::On || gAlcMode == AlcMode::Regulate) {
        txtResistive->setEnabled(false);
        spnResistive[0]->setEnabled(false);
        spnResistive[1]->setEnabled(false);
        setFlickerFace(false);
        chkImpedance->setChecked(false);  // its handler switches the impedance off first
    } else {
        txtResistive->setEnabled(true);
        spnResistive[0]->setEnabled(true);
        spnResistive[1]->setEnabled(true);
    }
    SendToAllUnits(panel::AlcCommand(gAlcMode));
    // A short pause lets the ALC command take effect before its errors are read.
    Wait(0.2);
    const QString errors = ReadErrorQueue();
    if (!errors.isEmpty()) {
        QApplication::beep();
        ui::SetStatusText(1, errors);
    } else {
        ui::SetStatusText(1, "Ready...");
    }
}

void frmMain::chkALCTrip_Click()
{
    // Works the mode out from both boxes together, so a trip tick is never judged without the ALC
    // box beside it.
    gAlcMode = panel::AlcModeFor(chkALC->isChecked(), chkALCTrip->isChecked());
    if (mPanelReady)
        SendToAllUnits(panel::AlcCommand(gAlcMode));
}

void frmMain::cmdSave_Click()
{
    // Read now and captured by copy, so the register chosen at the click is the one saved to, even
    // if the list changes while the question is open.
    const int slot = cmbNvm->currentText().toInt();
    auto save = [slot] {
        SendCommand(0, panel::SaveCommand(slot));
        DelayMs(100);
        const QString errors = ReadErrorQueue();
        if (!errors.isEmpty())
            dialogs().message(errors, gAppTitle, MsgIcon::Information);
    };
    const QString question = panel::SaveQuestion();
    // An empty question means there is nothing to confirm, and the save runs at once.
    if (question.isEmpty()) {
        save();
        return;
    }
    dialogs().askYesNo(question, gAppTitle, MsgIcon::Question, true, [save](bool yes) {
        if (yes)
            save();
    });
}

void frmMain::cmdRecall_Click()
{
    // Stays disabled until the last line, on the error path as well, so a second click cannot
    // start another recall during the waits.
    cmdRecall->setEnabled(false);
    SendCommand(0, panel::RecallCommand(cmbNvm->currentText().toInt()));
    DelayMs(100);
    const QString errors = ReadErrorQueue();
    if (!errors.isEmpty()) {
        dialogs().message(errors + " Register may be empty.", gAppTitle, MsgIcon::Information);
    } else {
        ui::ShowBusyPointer();
        // Gives the source time to take on the recalled settings before they are read back;
        // reading too early could show the old ones.
        Wait(1);
        ui::ShowNormalPointer();
        if (gInterfaceType != LinkKind::None) {
            QuerySourceSettings(gModelIndex);
            // Lowered for the refresh only, so that showing the recalled values does not send them
            // to the source again.
            mPanelReady = false;
            if (!mInitBusy)
                InitControls();
            mPanelReady = true;
        }
    }
    cmdRecall->setEnabled(true);
}

void frmMain::chkFront_Click()
{
    const bool lock = chkFront->isChecked();
    switch (gInterfaceType) {
    case LinkKind::Rs232:
        SerialSend(lock ? "syst:rem" : "syst:loc");
        break;
    case LinkKind::Gpib: {
        // The GPIB calls take a list of addresses that must end with NOADDR; without it they would
        // read past the array.
        const gpib::Addr4882_t list[2] = {gpib::Addr4882_t(gGpibAddress), gpib::NOADDR};
        if (!lock) {
            gpib::EnableLocal(gGpibBoard, list);
            // ibsta holds the status of the latest GPIB call, so it is tested before another call
            // replaces it.
            if (gpib::ibsta & gpib::ERR) {
                QString m = "Error finding all listeners.";
                ShowGpibError(m);
            }
        } else {
            gpib::EnableRemote(gGpibBoard, list);
            if (gpib::ibsta & gpib::ERR)
                break;
            // Reached only if EnableRemote raised no error.
            gpib::Send(gGpibBoard, gpib::Addr4882_t(gGpibAddress), "ABORT", gpib::NLend);
            if (gpib::ibsta & gpib::ERR) {
                QString m = "Error Locking Front Panel.";
                ShowGpibError(m);
            }
        }
        break;
    }
    case LinkKind::Lan:
        // The same remote and local commands as on the serial link, followed by a pause of
        // gCmdDelay.
        LanSend(ports().lanSocket, lock ? "syst:rem" : "syst:loc");
        DelayMs(gCmdDelay);
        break;
    default:
        dialogs().message("No interface available to Lock\r\nor Unlock Front panel!", gAppTitle, MsgIcon::Information);
        break;
    }
}

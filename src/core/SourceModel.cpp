/*
 * Fills the shared source state with the defaults of a reset or of a simulated model, and answers
 * questions about the model from that same state. SimulateModel works in steps that feed each
 * other: options and limits first, power and current from them, then the steady state, and last
 * the name and caption. ResetOutputSettings rewrites only the steady state and the phase records,
 * so it relies on the limits and gMultiPhase being filled already.
 */
#include "SourceModel.h"
#include "Numbers.h"
#include "SourceState.h"
#include "StringTable.h"
#include "UiHooks.h"
#include <platform/NumberText.h>
#include <cmath>

namespace {
struct ModelRow {
    bool threePhase;
    bool phaseModeOption;
    double currentMultiplier;
    double powerMultiplier;
    int systemSettingId;      // string id, or 0 for the literal below
    const char* systemSettingText;
};

// Rows are indexed by model number, 0 to 12. The multipliers work on different bases: for row 3,
// power is 750 * 1.5 = 1125 and current about 6.5 * 0.5 = 3.25.
const ModelRow kModels[13] = {
    {false, false, 1, 1, 1383, nullptr},
    {false, false, 2, 2, 1384, nullptr},
    {false, false, 3, 3, 0, "Zq-C"},
    {true, false, 0.5, 1.5, 0, "Zq-D"},
    {true, true, 1, 1, 1387, nullptr},
    {true, true, 1, 1, 1387, nullptr},
    {false, false, 4, 4, 1389, nullptr},
    {false, false, 6, 6, 0, "Zq-H"},
    {true, false, 2, 6, 0, "Zq-J"},
    {true, true, 2, 6, 0, "Zq-K"},
    {false, false, 1, 1, 1393, nullptr},
    {false, false, 2, 2, 1394, nullptr},
    {true, true, 1, 1, 1395, nullptr},
};
}

QString ModelTableName(int modelIndex)
{
    if (modelIndex < 0 || modelIndex > 12)
        return QString();
    return LoadResString(1383 + modelIndex);
}

float SimulatedMaxVoltage()
{
    // Only Dc takes the DC limits; the other modes, AC with DC included, use the AC ones.
    if (gOutputMode == OutputMode::Dc)
        return gVoltRange == VoltRange::High ? gDcVoltLimitHigh : gDcVoltLimitLow;
    return gVoltRange == VoltRange::High ? gAcVoltLimitHigh : gAcVoltLimitLow;
}

static void storeSimulatedMaxVoltages()
{
    const float v = SimulatedMaxVoltage();
    // In single phase, elements 1 and 2 keep their earlier values. Phase mode, output mode and
    // range must be set before this runs, since all three decide what is stored.
    if (gThreePhase == PhaseMode::Single)
        gMaxVoltages[0] = v;
    else
        gMaxVoltages = {v, v, v};
}

// The power-on steady state that a reset and a simulated model share.
static void resetCommonSteadyState()
{
    gFrequency = 60;
    gCurrProtDelay = 0.1f;
    gLineSync = false;
    gVoltRange = VoltRange::Low;
    gOutputMode = OutputMode::Ac;
    gOutputOn = RelayState::Open;
    gCurrProtOn = ProtectionMode::ConstantCurrent;
    gExtSense = SenseMode::Internal;
    gVivuMode = VivuMode::Bypass;
}

static void setStandardPhaseAngles()
{
    gPhaseSettings[0].PhaseAngle = 0;
    gPhaseSettings[1].PhaseAngle = 240;
    gPhaseSettings[2].PhaseAngle = 120;
}

void ResetOutputSettings()
{
    resetCommonSteadyState();
    // Comes from the capability, so a multi-phase source returns to three phases even if single
    // was selected.
    gThreePhase = gMultiPhase ? PhaseMode::Three : PhaseMode::Single;
    for (PhaseSettingRec& p : gPhaseSettings) {
        p.ACVolt = 0;
        p.DCVolt = 0;
        p.DCOffset = 0;
        p.CurrLimit = 5.0f;
        p.WaveIndex = SineSlot;
        p.ClipThd = 0;
        p.ImpOn = false;
        p.ImpReal = float(gImpedanceMin);
        p.ImpAux = 0;
    }
    setStandardPhaseAngles();
    storeSimulatedMaxVoltages();
}

// The name and caption come from gModelIndex, not from m, so the caller has to set gModelIndex to
// the same model first.
void SimulateModel(int m)
{
    // 1-2: options and phase arrangement
    gOptions.fill(true);
    gOptions[Option::Iec411] = false;
    gOptions[Option::QP] = false;
    gOptions[Option::QL] = false;
    gOptions[Option::Lan] = false;
    gOptions[Option::Advanced] = !(m == 10 || m == 11 || m == 12);
    gAcVoltLimitRange2 = 0;
    gLastRegister = 15;
    gMultiPhase = false;
    gPhaseLimit = 0;
    gThreePhase = PhaseMode::Single;
    // Undoes the fill above; the table turns it back on for models 4, 5, 9 and 12 only.
    gOptions[Option::PhaseMode] = false;
    // 3-5
    gCurrentLimit = 5;
    const bool known = m >= 0 && m <= 12;
    if (known && kModels[m].threePhase) {
        gMultiPhase = true;
        gPhaseLimit = 120;
        gThreePhase = PhaseMode::Three;
        if (kModels[m].phaseModeOption)
            gOptions[Option::PhaseMode] = true;
    }
    gCurrentMax = gCurrentLimit / 0.76923f;
    if (gInterfaceType == LinkKind::None)
        gMultiPhase = false;
    // 6: fixed limits
    gImpedanceMax = 1000;
    gImpedanceMin = 17;
    gFreqMax = 1000;
    gFreqMin = 16;
    gAcVoltLimitLow = 150;
    gAcVoltLimitHigh = 300;
    gDcVoltLimitLow = 200;
    gDcVoltLimitHigh = 400;
    gDcNegVoltLimitLow = -200;
    gDcNegVoltLimitHigh = -400;
    gOptions[Option::Language] = false;
    gOptions[Option::ClockMaster] = false;
    gOptions[Option::ClockAux] = false;
    // 7-8: power and phase current
    const double base = std::floor(double(gAcVoltLimitLow) * double(gCurrentLimit));
    // An index outside the table keeps the bare 150 * 5 = 750 as power, gets a current of 0, and
    // leaves gSystemSetting as it was.
    double power = base;
    double current = 0;
    if (known) {
        power = base * kModels[m].powerMultiplier;
        current = double(gCurrentMax) * kModels[m].currentMultiplier;
        gSystemSetting = kModels[m].systemSettingId ? LoadResString(kModels[m].systemSettingId)
                                                    : QString::fromLatin1(kModels[m].systemSettingText);
    }
    gPowerRating = float(power);
    // 9: identity defaults
    if (gFirmwarePartNumber.isEmpty())
        gFirmwarePartNumber = "KTR402-1";
    // Zero counts as not yet known. The default must come before the trigger mode is chosen: 0.3
    // gives Trigger, while a 0 left here would give FunctionStrobe.
    if (gFirmwareRev == 0)
        gFirmwareRev = 0.3f;
    gTrigOutMode = gFirmwareRev < 0.02f ? TrigOutMode::FunctionStrobe : TrigOutMode::Trigger;
    // 10: waveform catalog
    gWaveformLast = 59;
    gWaveformNames[0] = "SINUSOID";
    gWaveformNames[1] = "SQUARE";
    gWaveformNames[2] = "CSINUSOID";
    for (int i = 3; i <= 59; ++i)
        gWaveformNames[i].clear();
    // 11: steady state
    resetCommonSteadyState();
    gRelayHoldoff = 100;
    gRiMode = RemoteInhibit::Live;
    gSenseCoupDC = SenseCoupling::Dc;
    for (PhaseSettingRec& p : gPhaseSettings) {
        p.ACVolt = 0;
        p.CurrLimit = float(current);
        p.WaveIndex = SineSlot;
        p.ClipThd = 0;
        p.ImpReal = float(gImpedanceMin);
        p.ImpAux = 0;
        p.ImpOn = false;
    }
    setStandardPhaseAngles();
    // 12: data-log defaults
    for (int r = 0; r < 2; ++r) {
        LogSettingRec& log = gLogSettings[r];
        log.Phase = {true, false, false};
        log.Enabled = false;
        log.Mode = LogFileMode::Overwrite;
        log.Stamp = LogStamp::DateTime;
        log.Comment = gManufacturer + " Corporation. " + gAppTitle;
    }
    for (int i = 0; i <= 7; ++i)
        gLogSettings[0].Readout[i] = true;
    // 13-14
    gModelName = GetModelName();
    gScpiVersion = "1991.0";
    ui::SetMainCaption(gAppTitle + " - " + gModelName + " [Firmware revision = " +
                       numtext::formatMask(gFirmwareRev, "0.00", numtext::workstationDecimalChar()) + "]");
}

bool IsSecondSeriesSource() { return ReplyValueIs(gScpiVersion, 1995.0); }

// Both 0 (single phase) and 120 (three phases) mean not split; 180, say, would be split.
bool IsSplitPhase(int) { return gPhaseLimit != 0 && gPhaseLimit != 120; }

bool IsMultiUnitSystem(int) { return false; }

QString GetModelName()
{
    QString name = gModelIndex == SiblingSeriesModel ? QString::number(SiblingSeriesModel) : ModelTableName(gModelIndex);
    struct Suffix {
        const char* text;
        Option option;
    };
    static const Suffix suffixes[] = {
        {"-QA", Option::Do160}, {"-QB", Option::Iec411}, {"-QC", Option::Mil704}, {"-QD", Option::Mil704F},
        {"-QE", Option::A350}, {"-QF", Option::Language}, {"-QG", Option::Abd}, {"-QH", Option::Amd24},
        {"-QJ", Option::B787}, {"-QK", Option::Lan}, {"-QL", Option::QL}, {"-QM", Option::ClockMaster},
        {"-QN", Option::ClockAux}, {"-QP", Option::QP}, {"-QR", Option::PhaseMode}, {"-QS", Option::WattHour},
    };
    // Suffixes follow the order of the table. A simulated model 0 ends in
    // -QA-QC-QD-QE-QG-QH-QJ-QS.
    for (const Suffix& s : suffixes) {
        bool on = gOptions[s.option];
        // A frequency limit under 600 shows -QL even while the option itself is off in gOptions.
        if (s.option == Option::QL && gFreqMax < 600)
            on = true;
        if (on)
            name += QLatin1String(s.text);
    }
    return name;
}

// An out-of-range limit jumps to a fixed end, not to the nearest one: with 16 to 1000, a slot 0 of
// 5 becomes 1000 and a slot 1 of 2000 becomes 16. A voltage limit of 0 is in range and stays 0.
void ClampUserLimits()
{
    if (gUserLimits[0] < gFreqMin || gUserLimits[0] > gFreqMax)
        gUserLimits[0] = gFreqMax;
    if (gUserLimits[1] < gFreqMin || gUserLimits[1] > gFreqMax)
        gUserLimits[1] = gFreqMin;
    if (gUserLimits[2] < 0 || gUserLimits[2] > gAcVoltLimitHigh)
        gUserLimits[2] = gAcVoltLimitHigh;
    if (gUserLimits[3] < 0 || gUserLimits[3] > gAcVoltLimitLow)
        gUserLimits[3] = gAcVoltLimitLow;
}

float CalcPowerRating(int m, double current, float volt)
{
    // Rounded down before the factor: 3.3 * 150.5 = 496.65 becomes 496, so model 2 gives 1488. An
    // unlisted index uses factor 1.
    const double base = std::floor(current * double(volt));
    double factor = 1;
    switch (m) {
    case 1: factor = 2; break;
    case 2: case 4: case 5: factor = 3; break;
    case 3: factor = 1.5; break;
    case 6: factor = 4; break;
    case 7: case 8: factor = 6; break;
    default: factor = 1; break;
    }
    return float(base * factor);
}

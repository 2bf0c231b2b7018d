/*
 * Turns panel settings into slider spans, accepted values, command texts and item visibility, and
 * sends nothing itself. A typed value passes an entry check or a clamp first, and the command
 * builders then format it without checking it again, so the caller must keep that order. Limits,
 * model, options and phase settings are read from the shared state at each call, so a result is
 * out of date once those change. Phases are counted from 0 here and from 1 in the command texts.
 */
#include "PanelLogic.h"
#include <core/NumberEntry.h>
#include <core/Numbers.h>
#include <core/SourceCodes.h>
#include <core/SourceState.h>
#include <platform/NumberText.h>
#include <cmath>

namespace panel {

namespace {
QChar displayDecimal() { return DisplayDecimalChar(); }
QString num(double v, const char* mask) { return FormatForInstrument(v, QString::fromLatin1(mask)); }
bool isOn(Option option) { return gOptions[option]; }
}

QString EntryRefusedText()
{
    return QStringLiteral("User data entry out of range or invalid.\r\nNo change in settings made.");
}

// ---- sliders ----

int SliderPosition(double value, int scale)
{
    // Rounding also absorbs single-precision error: 115.1 held as a float is slightly below 115.1,
    // and cutting would give step 1150 instead of 1151. An exact half goes to the even step: 12.25
    // x 10 = 122.5 gives 122.
    return int(numtext::roundHalfEven(value * scale));
}

int TickSpacing(int min, int max, int divisions)
{
    // A divisions value of 0 or less gives 0 instead of a division by zero. A span shorter than
    // the number of divisions gives 0 too.
    return divisions > 0 ? int(std::floor(double(max - min) / divisions)) : 0;
}

SliderSpan FrequencySpan(float freqMin, float freqMax)
{
    SliderSpan s;
    // A fixed 400 Hz source gets 3999 to 4001. That span of 2 steps makes the tick 0, so a caller
    // must cope with a zero tick.
    if (freqMax == freqMin) {
        s.max = SliderPosition((double(freqMax) + 0.1) , FreqScale);
        s.min = SliderPosition((double(freqMin) - 0.1), FreqScale);
    } else {
        s.max = SliderPosition(freqMax, FreqScale);
        s.min = SliderPosition(freqMin, FreqScale);
    }
    s.tick = TickSpacing(s.min, s.max);
    return s;
}

float RangeLimit(OutputMode outputMode, VoltRange voltRange)
{
    const bool high = voltRange == VoltRange::High;
    // AC+DC takes the AC limits; only pure DC has its own.
    if (outputMode == OutputMode::Dc)
        return high ? gDcVoltLimitHigh : gDcVoltLimitLow;
    return high ? gAcVoltLimitHigh : gAcVoltLimitLow;
}

SliderSpan VoltageSpan(OutputMode outputMode, VoltRange voltRange, bool* valid)
{
    SliderSpan s;
    const bool ok = isKnown(outputMode);
    if (valid)
        *valid = ok;
    // An unknown mode leaves the span all zero. A caller that passes no valid pointer cannot tell
    // this from a real result.
    if (!ok)
        return s;
    s.max = SliderPosition(RangeLimit(outputMode, voltRange), VoltScale);
    // A DC limit of 200 V gives -2000 to 2000 with a tick of 400; the same limit in AC gives 0 to
    // 2000 with a tick of 200.
    s.min = outputMode == OutputMode::Dc ? -s.max : 0;
    s.tick = TickSpacing(s.min, s.max);
    return s;
}

QString RangeCaption(float limit)
{
    return numtext::formatMask(limit, QStringLiteral("###"), displayDecimal()) + QStringLiteral(" V");
}

// ---- entry checks ----

Range VoltageEntryRange(OutputMode outputMode, VoltRange voltRange, double sliderLowVolts)
{
    const bool high = voltRange == VoltRange::High;
    // Elements 6 and 7 already hold negative voltages, so they serve as lower bounds without a
    // change of sign. The slider's lower bound plays no part in DC mode.
    if (outputMode == OutputMode::Dc)
        return high ? Range{gUserLimits[6], gUserLimits[4]} : Range{gUserLimits[7], gUserLimits[5]};
    return Range{sliderLowVolts, high ? gUserLimits[2] : gUserLimits[3]};
}

bool AcceptEntry(const QString& text, Range r, const QString& mask, float& value)
{
    // The leading :: reaches the shared entry rule; without it the name would mean this function.
    // Rounding comes before the range check, so with a high bound of 150 and the mask "##0.0",
    // 150.04 is taken as 150.0 while 150.06 becomes 150.1 and is refused.
    const std::optional<AcceptedEntry> e = ::AcceptEntry(text, mask, displayDecimal());
    if (!e || e->value < r.low || e->value > r.high) {
        value = 0;
        return false;
    }
    value = float(e->value);
    return true;
}

FreqEntry CheckFrequencyEntry(const QString& text, float& value)
{
    if (!AcceptEntry(text, {gFreqMin, gFreqMax}, QStringLiteral("###0.0"), value))
        return FreqEntry::Refused;
    // Here value already holds the typed frequency and is not reset to 0, so the caller must go by
    // the result and not by the value. Element 0 is the upper limit and element 1 the lower.
    if (value < gUserLimits[1] || value > gUserLimits[0])
        return FreqEntry::OutsideUserLimits;
    return FreqEntry::Accepted;
}

float ClampProtectionDelay(float seconds)
{
    // The negated comparison is also true for a NaN, which therefore becomes 0.1 instead of
    // slipping through both tests.
    if (!(seconds >= 0.1f))
        return 0.1f;
    return seconds > 5.0f ? 5.0f : seconds;
}

float ClampImpedance(float milliohms)
{
    // Written negated for the same reason as in the delay clamp: a NaN ends at the lower bound.
    if (!(milliohms >= float(gImpedanceMin)))
        return float(gImpedanceMin);
    return milliohms > float(gImpedanceMax) ? float(gImpedanceMax) : milliohms;
}

float ImpedanceBoundFrom(const QString& reply, float boundInForce)
{
    const double v = ReplyValue(reply);
    // The test on v is negated so that a NaN also keeps the bound in force. A reply of 201 gives
    // 200.
    if (reply.trimmed().isEmpty() || !(v > 0))
        return boundInForce;
    return float(v - 1);
}

float VoltageForPhase(float v, float maxVolt)
{
    return maxVolt > 0 && v > maxVolt ? maxVolt : v;
}

// ---- commands ----

QString PhasePrefix(int phase, bool threePhase, bool firstOfCall)
{
    // Only the first command of a call uncouples the outputs; later ones rely on that, so it must
    // be sent first. Phase 1 gives "inst:coup none;:inst:nsel 2;:" as the first and "inst:nsel
    // 2;:" afterwards. The closing ";:" returns to the command root, so the caller can append a
    // full command.
    if (!threePhase)
        return QString();
    return (firstOfCall ? QStringLiteral("inst:coup none;:inst:nsel ") : QStringLiteral("inst:nsel ")) +
           QString::number(phase + 1) + QStringLiteral(";:");
}

QString VoltageCommand(int phase, bool threePhase, bool firstOfCall, OutputMode outputMode, float volts)
{
    return PhasePrefix(phase, threePhase, firstOfCall) + (outputMode == OutputMode::Dc ? QStringLiteral("volt ") : QStringLiteral("volt:ac ")) +
           num(volts, "##0.0");
}

QList<int> OutputsOf(PhaseMode mode, bool splitPhase)
{
    // These are indexes from 0, ready for PhasePrefix. Split phase leaves out index 1 and has no
    // effect outside three-phase mode.
    if (mode != PhaseMode::Three)
        return {0};
    return splitPhase ? QList<int>{0, 2} : QList<int>{0, 1, 2};
}

QString CurrentCommand(int phase, bool threePhase, bool firstOfCall, float amps)
{
    return PhasePrefix(phase, threePhase, firstOfCall) + QStringLiteral("curr ") + num(amps, "##0.00");
}

QString PhaseAngleCommand(int phase, bool threePhase, float degrees)
{
    // Passing true makes each angle command uncouple the outputs itself, so it can be sent alone
    // and in any order.
    return PhasePrefix(phase, threePhase, true) + QStringLiteral("phas ") + num(degrees, "##0.0");
}

QString OffsetCommand(int phase, bool threePhase, float percent, float acVolt)
{
    // Offset and AC voltage travel in one message. This one does not uncouple the outputs, so in
    // three-phase mode that must have been done before. Phase 2 with 10 % and 115 V gives
    // "inst:nsel 3;:volt:offs 10.00;:volt 115.00".
    const QString body = QStringLiteral("volt:offs ") + num(percent, "##0.00") + QStringLiteral(";:volt ") + num(acVolt, "##0.00");
    return threePhase ? QStringLiteral("inst:nsel ") + QString::number(phase + 1) + QStringLiteral(";:") + body : body;
}

QString ImpedanceCommand(int phase, bool threePhase, float milliohms)
{
    // Rounded to whole milliohms before formatting, halves to even, so 12.5 is sent as 12.
    const QString value = num(double(numtext::roundHalfEven(milliohms)), "#0");
    return (threePhase ? QStringLiteral("inst:nsel ") + QString::number(phase + 1) + QStringLiteral(";:") : QString()) +
           QStringLiteral("outp:imp:real ") + value;
}

QString ImpedanceStateCommand(bool on)
{
    return on ? QStringLiteral("outp:imp:stat on") : QStringLiteral("outp:imp:stat off");
}

QString WaveformCommand(int phase, int listPosition, const QString& itemText)
{
    // The output is selected even in single-phase mode, unlike with PhasePrefix. Only phase 0
    // uncouples the outputs, so a run over several phases must start with it.
    QString cmd = phase == 0 ? QStringLiteral("inst:coup none;:inst:nsel 1") : QStringLiteral("inst:nsel ") + QString::number(phase + 1);
    cmd += QStringLiteral(";:func ");
    switch (listPosition) {
    case SineSlot: return cmd + QStringLiteral("sin");
    case SquareSlot: return cmd + QStringLiteral("squ");
    case ClippedSineSlot: return cmd + QStringLiteral("csin");
    default: return cmd + itemText;
    }
}

QString ClipCommand(int phase, int thd)
{
    return QStringLiteral("inst:nsel ") + QString::number(phase + 1) + QStringLiteral(";:func:csin ") + QString::number(thd) +
           QStringLiteral(" thd");
}

QString ModeCommand(OutputMode outputMode)
{
    // DC and AC+DC sense with DC coupling.
    const SenseCoupling coupling = outputMode == OutputMode::Ac ? SenseCoupling::Ac : SenseCoupling::Dc;
    // Mode and coupling go in one message, so no other command can come between them.
    return "source:mode " + CommandWord(outputMode) + ";:sens:coup " + CommandWord(coupling);
}

// The output is switched off before the range changes and is not switched on again here; that is
// left to the caller.
QString RangeCommand(float volts) { return QStringLiteral("outp 0;:volt:rang ") + num(volts, "##0.0"); }
QString PhaseModeCommand(PhaseMode mode) { return "syst:conf:nout " + CommandWord(mode); }
QString RelayCommand(RelayState state) { return "outp " + CommandWord(state); }
QString ProtectionCommand(ProtectionMode mode) { return "CURR:PROT:STAT " + CommandWord(mode).toUpper(); }
QString SenseCommand(SenseMode mode) { return "volt:sens " + CommandWord(mode); }
QString AlcCommand(AlcMode alcMode) { return "volt:alc " + CommandWord(alcMode); }

QString FrequencyCommand(float hertz) { return QStringLiteral("FREQ ") + num(hertz, "###0.0"); }

QString ProtectionDelayCommand(float seconds, bool fromSpinButtons)
{
    // A delay of 0.25 s is sent as 0.250 from the entry box and as 0.25 from the spin buttons.
    return QStringLiteral("curr:prot:del ") + num(seconds, fromSpinButtons ? "##0.00" : "##0.000");
}

QString SaveCommand(int reg) { return QStringLiteral("*sav ") + QString::number(reg); }
QString RecallCommand(int reg) { return QStringLiteral("*RCL ") + QString::number(reg); }

// ---- current limit ----

float UpdateCurrentLimitRange()
{
    const float L = gCurrentLimit;
    const bool high = gVoltRange == VoltRange::High;
    const int m = gModelIndex;
    float I = 0, K = 0, P = 0;
    if (gOutputMode == OutputMode::Ac) {
        if (!high) {
            K = gAcVoltLimitLow * 0.76923f;
            I = L / 0.76923f;
        } else {
            K = gAcVoltLimitHigh * 0.76923f;
            I = L / 1.53846f;
        }
        // P uses the low-range limit in both ranges. With L = 10 A and limits of 150 and 300 V,
        // the low range gives 13 A up to about 115 V and 10 A at 150 V; the high range gives 6.5 A
        // up to about 231 V and 5 A at 300 V.
        P = gAcVoltLimitLow * L;
        const float v = gPhaseSettings[0].ACVolt;
        if (v > K)
            I = P / v;
    } else {
        // AC+DC comes here as well and is judged by the DC limits and the DC voltage.
        if (!high) {
            K = gDcVoltLimitLow * 0.76923f;
            I = L / 1.53846f;
            P = L * gDcVoltLimitLow * 0.5f;
            const bool doubled = m == 1 || m == 6 || m == 11;
            if (doubled)
                I *= 2;
            // With P fixed at 250, K must be worked out again from I, or the current would jump at
            // the knee. This has to follow the doubling: L = 10 A gives 13 A when doubled and a
            // knee near 19.2 V, and at 50 V the result is 5 A.
            if (doubled || m == 0 || m == 10) {
                P = 250;
                K = 250 / I;
            }
        } else {
            K = gDcVoltLimitHigh * 0.76923f;
            I = L / 3.07692f;
            P = L * gDcVoltLimitLow * 0.5f;
        }
        // DC settings may be negative; the limit depends on the magnitude alone.
        const float v = std::fabs(gPhaseSettings[0].DCVolt);
        if (v > K)
            I = P / v;
    }
    const bool dcLow = gOutputMode == OutputMode::Dc && !high;
    const bool three = gThreePhase == PhaseMode::Three;
    float factor = 1;
    switch (m) {
    case 1: case 11: factor = dcLow ? 1 : 2; break;
    case 2: case 4: case 5: case 12: factor = three ? 1 : 3; break;
    case 3: factor = three ? 0.5f : 1.5f; break;
    case 6: factor = dcLow ? 2 : 4; break;
    case 7: case 8: case 9: factor = three ? 2 : 6; break;
    default: factor = 1; break;
    }
    return I * factor;
}

float CutToCentiamps(float amps)
{
    // Cut down and not rounded, so the offered limit does not exceed the computed one: 12.349 A
    // becomes 12.34 A.
    return float(std::floor(float(CurrScale) * amps)) / float(CurrScale);
}

// ---- other rules ----

AlcMode AlcModeFor(bool engaged, bool trip)
{
    // Trip wins whatever the engaged box says.
    if (trip)
        return AlcMode::On;
    return engaged ? AlcMode::Regulate : AlcMode::Off;
}

bool WaveformGuardTrips(int listPosition, bool guardOn, const QString& shownVolts)
{
    if (listPosition == SineSlot || !guardOn)
        return false;
    // With a range limit of 150 V, half is 75 V: a shown 75.0 does not trip the guard, 75.1 does.
    // The text in the box is what counts, not the stored setting.
    const double half = (gVoltRange == VoltRange::High ? gAcVoltLimitHigh : gAcVoltLimitLow) / 2.0;
    return numtext::leadingNumber(shownVolts) > half;
}

QString SaveQuestion()
{
    if (gThreePhase == PhaseMode::Single) {
        // In single-phase mode only phase A is looked at, so a zero left in the other phases does
        // not raise the question.
        if (gPhaseSettings[0].CurrLimit == 0)
            return QStringLiteral("Current limit set to zero. Are you\r\nsure you want to save this setup?");
        return QString();
    }
    // One phase at zero is enough, and the question does not say which.
    for (const PhaseSettingRec& p : gPhaseSettings)
        if (p.CurrLimit == 0)
            return QStringLiteral("One or more current limits set to zero.\r\nAre you sure you want to save this setup?");
    return QString();
}

QString WindowCaption()
{
    const QChar dec = displayDecimal();
    QString fw = numtext::formatMask(gFirmwareRev, QStringLiteral("0.###"), dec);
    if (!fw.contains(dec))
        fw += dec;  // a whole revision keeps its separator: "1."
    return gAppTitle + QStringLiteral(" - ") + gModelName + QStringLiteral(" S/N: ") + gSerialNumber + QStringLiteral(" [FW = ") +
           fw + QStringLiteral("]");
}

float FlickerImpedance(bool threePhase) { return threePhase ? 240.f : 400.f; }

// ---- option-dependent items ----

QList<ItemVisibility> OptionItems()
{
    const bool advanced = isOn(Option::Advanced);
    // The sibling series shows the waveform items without the advanced option, but not the
    // analysis and capture items.
    const bool waveforms = advanced || gModelIndex == SiblingSeriesModel;
    return {
        {QStringLiteral("mnuWave"), waveforms},     {QStringLiteral("tb-harmwave"), waveforms},
        {QStringLiteral("tb-arbwave"), waveforms},  {QStringLiteral("mnuMAnal"), advanced},
        {QStringLiteral("tb-harmonics"), advanced}, {QStringLiteral("mnuMWave"), advanced},
        {QStringLiteral("tb-trace"), advanced},
    };
}

QList<ItemVisibility> ApplicationItems()
{
    // Hidden items are listed as well as visible ones, so applying the list also takes away what
    // an earlier source showed. An item that is not in the list keeps its state.
    QList<ItemVisibility> items;
    auto set = [&items](const char* name, bool visible) { items.append({QString::fromLatin1(name), visible}); };
    const bool do160 = isOn(Option::Do160), mil = isOn(Option::Mil704), milF = isOn(Option::Mil704F), abd = isOn(Option::Abd),
               b787 = isOn(Option::B787), amd = isOn(Option::Amd24), a350 = isOn(Option::A350);
    // With none of these options the parent menus are hidden, and their sub-items need no entry of
    // their own. The toolbar buttons have no such parent and are named one by one.
    if (!do160 && !mil && !milF && !abd && !b787 && !amd && !a350) {
        for (const char* n : {"mnuARTCA", "mnuAMil", "mnuABar1", "mnuAABD", "mnuABoeing", "tb-do160", "tb-ms704",
                              "tb-mil704", "tb-Abd010018", "tb-QE", "tb-AMD24", "tb-Boeing"})
            set(n, false);
    } else {
        set("mnuABar1", true);
        set("mnuARTCA", do160);
        set("tb-do160", do160);
        // Either option shows the parent menu; each sub-item then follows its own option.
        if (milF || mil) {
            set("mnuAMil", true);
            set("mnuAMilLegacy", mil);
            set("tb-mil704", mil);
            set("mnuAMilAdvanced", milF);
            set("mnuAMS704Tables", milF);
            set("tb-ms704", milF);
        } else {
            set("mnuAMil", false);
            set("tb-mil704", false);
            set("tb-ms704", false);
        }
        // The parent shows with any of the three options. The second separator needs entries on
        // both sides, so it shows for amd together with a350 or abd, and not for amd alone.
        if (!a350 && !amd && !abd) {
            set("mnuAABD", false);
            set("tb-Abd010018", false);
            set("tb-QE", false);
            set("tb-AMD24", false);
        } else {
            set("mnuAABD", true);
            set("mnuAABDBar1", true);
            set("mnuAAirbusABDTables", abd);
            set("mnuAAirbusABDTransients", abd);
            set("tb-Abd010018", abd);
            set("mnuAAirbusAMDTables", amd);
            set("tb-AMD24", amd);
            set("mnuAABDA350Tables", a350);
            set("tb-QE", a350);
            set("mnuAABDBar2", amd && (a350 || abd));
        }
        set("mnuABoeing", b787);
        set("tb-Boeing", b787);
    }
    // Set outside the branches above, so these two items follow their own option even when no test
    // option is installed.
    const bool wattHour = isOn(Option::WattHour);
    set("mnuMWattHour", wattHour);
    set("mnuMBar2", wattHour);
    return items;
}

int ToolbarPosition(const QString& key)
{
    static const struct {
        const char* key;
        int pos;
    } rows[] = {
        {"tb-harmwave", 13}, {"tb-arbwave", 14}, {"tb-harmonics", 17}, {"tb-trace", 18},
        {"tb-do160", 20},    {"tb-ms704", 21},   {"tb-mil704", 22},    {"tb-Abd010018", 23},
        {"tb-QE", 24},       {"tb-AMD24", 25},   {"tb-Boeing", 26},
    };
    // Keys are compared exactly, including case, so "tb-abd010018" gives 0. The caller must test
    // for 0 before using the result as a position.
    for (const auto& r : rows)
        if (key == QLatin1String(r.key))
            return r.pos;
    return 0;
}

}

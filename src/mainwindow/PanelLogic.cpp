#include "PanelLogic.h"
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <platform/NumberText.h>
#include <cmath>

namespace panel {

namespace {
QChar displayDecimal() { return QChar(ushort(gDecimalChar ? gDecimalChar : '.')); }
QString num(double v, const char* mask) { return FormatForInstrument(v, QString::fromLatin1(mask)); }
bool isOn(int option) { return gOptions[option] == 1; }
}

QString EntryRefusedText()
{
    return QStringLiteral("User data entry out of range or invalid.\r\nNo change in settings made.");
}

// ---- sliders ----

int SliderPosition(double value, int scale)
{
    return int(numtext::roundHalfEven(value * scale));
}

int TickSpacing(int min, int max, int divisions)
{
    return divisions > 0 ? int(std::floor(double(max - min) / divisions)) : 0;
}

SliderSpan FrequencySpan(float freqMin, float freqMax)
{
    SliderSpan s;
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

float RangeLimit(int outputMode, int voltRange)
{
    if (outputMode == 1)
        return voltRange != 0 ? gDcVoltLimitHigh : gDcVoltLimitLow;
    return voltRange != 0 ? gAcVoltLimitHigh : gAcVoltLimitLow;
}

SliderSpan VoltageSpan(int outputMode, int voltRange, bool* valid)
{
    SliderSpan s;
    const bool ok = outputMode >= 0 && outputMode <= 2;
    if (valid)
        *valid = ok;
    if (!ok)
        return s;
    s.max = SliderPosition(RangeLimit(outputMode, voltRange), VoltScale);
    s.min = outputMode == 1 ? -s.max : 0;
    s.tick = TickSpacing(s.min, s.max);
    return s;
}

QString RangeCaption(float limit)
{
    return numtext::formatMask(limit, QStringLiteral("###"), displayDecimal()) + QStringLiteral(" V");
}

// ---- entry checks ----

Range VoltageEntryRange(int outputMode, int voltRange, double sliderLowVolts)
{
    if (outputMode == 1)
        return voltRange != 0 ? Range{gUserLimits[6], gUserLimits[4]} : Range{gUserLimits[7], gUserLimits[5]};
    return Range{sliderLowVolts, voltRange != 0 ? gUserLimits[2] : gUserLimits[3]};
}

bool AcceptEntry(const QString& text, Range r, float& value)
{
    float v = 0;
    if (!TryParseSingle(text, v) || double(v) < r.low || double(v) > r.high) {
        value = 0;
        return false;
    }
    value = v;
    return true;
}

FreqEntry CheckFrequencyEntry(const QString& text, float& value)
{
    if (!TryParseSingle(text, value) || value < gFreqMin || value > gFreqMax)
        return FreqEntry::Refused;
    if (value < gUserLimits[1] || value > gUserLimits[0])
        return FreqEntry::OutsideUserLimits;
    return FreqEntry::Accepted;
}

float ClampProtectionDelay(float seconds)
{
    if (!(seconds >= 0.1f))
        return 0.1f;
    return seconds > 5.0f ? 5.0f : seconds;
}

float ClampImpedance(float milliohms)
{
    if (!(milliohms >= float(gImpedanceMin)))
        return float(gImpedanceMin);
    return milliohms > float(gImpedanceMax) ? float(gImpedanceMax) : milliohms;
}

float ImpedanceBoundFrom(const QString& reply, float boundInForce)
{
    const double v = ReplyValue(reply);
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
    if (!threePhase)
        return QString();
    return (firstOfCall ? QStringLiteral("inst:coup none;:inst:nsel ") : QStringLiteral("inst:nsel ")) +
           QString::number(phase + 1) + QStringLiteral(";:");
}

QString VoltageCommand(int phase, bool threePhase, bool firstOfCall, int outputMode, float volts)
{
    return PhasePrefix(phase, threePhase, firstOfCall) + (outputMode == 1 ? QStringLiteral("volt ") : QStringLiteral("volt:ac ")) +
           num(volts, "##0.0");
}

QString CurrentCommand(int phase, bool threePhase, bool firstOfCall, float amps)
{
    return PhasePrefix(phase, threePhase, firstOfCall) + QStringLiteral("curr ") + num(amps, "##0.00");
}

QString PhaseAngleCommand(int phase, bool threePhase, float degrees)
{
    return PhasePrefix(phase, threePhase, true) + QStringLiteral("phas ") + num(degrees, "##0.0");
}

QString OffsetCommand(int phase, bool threePhase, float percent, float acVolt)
{
    const QString body = QStringLiteral("volt:offs ") + num(percent, "##0.00") + QStringLiteral(";:volt ") + num(acVolt, "##0.00");
    return threePhase ? QStringLiteral("inst:nsel ") + QString::number(phase + 1) + QStringLiteral(";:") + body : body;
}

QString ImpedanceCommand(int phase, bool threePhase, float milliohms)
{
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
    QString cmd = phase == 0 ? QStringLiteral("inst:coup none;:inst:nsel 1") : QStringLiteral("inst:nsel ") + QString::number(phase + 1);
    cmd += QStringLiteral(";:func ");
    switch (listPosition) {
    case 0: return cmd + QStringLiteral("sin");
    case 1: return cmd + QStringLiteral("squ");
    case 2: return cmd + QStringLiteral("csin");
    default: return cmd + itemText;
    }
}

QString ClipCommand(int phase, int thd)
{
    return QStringLiteral("inst:nsel ") + QString::number(phase + 1) + QStringLiteral(";:func:csin ") + QString::number(thd) +
           QStringLiteral(" thd");
}

QString ModeCommand(int outputMode)
{
    switch (outputMode) {
    case 1: return QStringLiteral("source:mode dc;:sens:coup dc");
    case 2: return QStringLiteral("source:mode acdc;:sens:coup dc");
    default: return QStringLiteral("source:mode ac;:sens:coup ac");
    }
}

QString RangeCommand(float volts) { return QStringLiteral("outp 0;:volt:rang ") + num(volts, "##0.0"); }
QString PhaseModeCommand(bool threePhase) { return threePhase ? QStringLiteral("syst:conf:nout 3") : QStringLiteral("syst:conf:nout 1"); }
QString RelayCommand(bool closed) { return closed ? QStringLiteral("outp 1") : QStringLiteral("outp 0"); }
QString ProtectionCommand(bool on) { return on ? QStringLiteral("CURR:PROT:STAT ON") : QStringLiteral("CURR:PROT:STAT OFF"); }
QString SenseCommand(bool external) { return external ? QStringLiteral("volt:sens ext") : QStringLiteral("volt:sens int"); }

QString AlcCommand(int alcMode)
{
    switch (alcMode) {
    case 1: return QStringLiteral("volt:alc on");
    case 2: return QStringLiteral("volt:alc reg");
    default: return QStringLiteral("volt:alc off");
    }
}

QString FrequencyCommand(float hertz) { return QStringLiteral("FREQ ") + num(hertz, "###0.0"); }

QString ProtectionDelayCommand(float seconds, bool fromSpinButtons)
{
    return QStringLiteral("curr:prot:del ") + num(seconds, fromSpinButtons ? "##0.00" : "##0.000");
}

QString SaveCommand(int reg) { return QStringLiteral("*sav ") + QString::number(reg); }
QString RecallCommand(int reg) { return QStringLiteral("*RCL ") + QString::number(reg); }

// ---- current limit ----

float UpdateCurrentLimitRange()
{
    const float L = gCurrentLimit;
    const bool high = gVoltRange != 0;
    const int m = gModelIndex;
    float I = 0, K = 0, P = 0;
    if (gOutputMode != 1 && gOutputMode != 2) {
        if (!high) {
            K = gAcVoltLimitLow * 0.76923f;
            I = L / 0.76923f;
        } else {
            K = gAcVoltLimitHigh * 0.76923f;
            I = L / 1.53846f;
        }
        P = gAcVoltLimitLow * L;
        const float v = gPhaseSettings[0].ACVolt;
        if (v > K)
            I = P / v;
    } else {
        if (!high) {
            K = gDcVoltLimitLow * 0.76923f;
            I = L / 1.53846f;
            P = L * gDcVoltLimitLow * 0.5f;
            const bool doubled = m == 1 || m == 6 || m == 11;
            if (doubled)
                I *= 2;
            if (doubled || m == 0 || m == 10) {
                P = 250;
                K = 250 / I;
            }
        } else {
            K = gDcVoltLimitHigh * 0.76923f;
            I = L / 3.07692f;
            P = L * gDcVoltLimitLow * 0.5f;
        }
        const float v = std::fabs(gPhaseSettings[0].DCVolt);
        if (v > K)
            I = P / v;
    }
    const bool dcLow = gOutputMode == 1 && !high;
    const bool three = gThreePhase != 0;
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
    return float(std::floor(float(CurrScale) * amps)) / float(CurrScale);
}

// ---- other rules ----

int AlcModeFor(bool engaged, bool trip)
{
    if (trip)
        return 1;
    return engaged ? 2 : 0;
}

bool WaveformGuardTrips(int listPosition, bool guardOn, const QString& shownVolts)
{
    if (listPosition == 0 || !guardOn)
        return false;
    const double half = (gVoltRange != 0 ? gAcVoltLimitHigh : gAcVoltLimitLow) / 2.0;
    return numtext::leadingNumber(shownVolts) > half;
}

QString SaveQuestion()
{
    if (gThreePhase == 0) {
        if (gPhaseSettings[0].CurrLimit == 0)
            return QStringLiteral("Current limit set to zero. Are you\r\nsure you want to save this setup?");
        return QString();
    }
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
    const bool advanced = isOn(OptAdvanced);
    const bool waveforms = advanced || gModelIndex == 100;
    return {
        {QStringLiteral("mnuWave"), waveforms},     {QStringLiteral("tb-harmwave"), waveforms},
        {QStringLiteral("tb-arbwave"), waveforms},  {QStringLiteral("mnuMAnal"), advanced},
        {QStringLiteral("tb-harmonics"), advanced}, {QStringLiteral("mnuMWave"), advanced},
        {QStringLiteral("tb-trace"), advanced},
    };
}

QList<ItemVisibility> ApplicationItems()
{
    QList<ItemVisibility> items;
    auto set = [&items](const char* name, bool visible) { items.append({QString::fromLatin1(name), visible}); };
    const bool do160 = isOn(OptDo160), mil = isOn(OptMil704), milF = isOn(OptMil704F), abd = isOn(OptAbd),
               b787 = isOn(OptB787), amd = isOn(OptAmd24), a350 = isOn(OptA350);
    if (!do160 && !mil && !milF && !abd && !b787 && !amd && !a350) {
        for (const char* n : {"mnuARTCA", "mnuAMil", "mnuABar1", "mnuAABD", "mnuABoeing", "tb-do160", "tb-ms704",
                              "tb-mil704", "tb-Abd010018", "tb-QE", "tb-AMD24", "tb-Boeing"})
            set(n, false);
    } else {
        set("mnuABar1", true);
        set("mnuARTCA", do160);
        set("tb-do160", do160);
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
    const bool wattHour = isOn(OptWattHour);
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
    for (const auto& r : rows)
        if (key == QLatin1String(r.key))
            return r.pos;
    return 0;
}

}

#include "MeasurementState.h"
#include "WattHourMeter.h"
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <platform/NumberText.h>

namespace meas {

OutputKind outputKind()
{
    switch (gOutputMode) {
    case 1: return OutputKind::Dc;
    case 2: return OutputKind::AcDc;
    default: return OutputKind::Ac;
    }
}

bool threePhaseMode() { return gThreePhase != 0; }
bool linkConfigured() { return gInterfaceType != 0; }
bool splitPhaseSource() { return IsSplitPhase(gModelIndex); }
bool advancedOption() { return gOptions[OptAdvanced] == 1; }

std::array<PhaseProgram, PhaseCount> programmedPhases()
{
    std::array<PhaseProgram, PhaseCount> out{};
    for (size_t p = 0; p < out.size(); ++p) {
        const PhaseSettingRec& r = gPhaseSettings[p];
        out[p] = {r.ACVolt, r.CurrLimit, r.PhaseAngle, r.DCVolt, r.DCOffset};
    }
    return out;
}

QChar fieldSeparator() { return gFieldSeparator > 0 ? QChar(gFieldSeparator) : QLatin1Char('\t'); }
QChar decimalChar() { return numtext::workstationDecimalChar(); }

StampStyle standardLogStamp() { return gLogSettings[0].Stamp != 0 ? StampStyle::DateTime : StampStyle::DayCount; }

StandardLogFile standardLogFile()
{
    const LogSettingRec& r = gLogSettings[0];
    StandardLogFile f;
    f.fileName = r.FileName;
    f.comment = r.Comment;
    f.mode = r.Mode != 0 ? FileMode::Append : FileMode::Overwrite;
    f.stamp = standardLogStamp();
    return f;
}

PassSetup passSetupFromState()
{
    PassSetup s;
    s.showLineVoltage = gShowLineVoltage != 0;
    s.mode = outputKind();
    s.threePhase = threePhaseMode();
    s.linked = linkConfigured();
    s.voltAverage = gVoltAverage;
    s.currAverage = gCurrAverage;
    s.firmwareRev = gFirmwareRev;
    s.frequency = gFrequency;
    s.program = programmedPhases();
    s.stamp = standardLogStamp();
    s.decimalChar = decimalChar();
    s.separator = fieldSeparator();
    return s;
}

WattHourSetup wattHourSetupFromState()
{
    WattHourSetup s;
    s.linked = linkConfigured();
    s.threePhase = threePhaseMode();
    s.splitPhase = splitPhaseSource();
    s.program = programmedPhases();
    return s;
}

}  // namespace meas

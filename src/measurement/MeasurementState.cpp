/*
 * Copies the program's shared settings into plain structures that are returned by value, so a
 * measurement works on the values as they stood when its set-up was built. The small accessors
 * each translate one setting, and the two set-up builders are put together from them, which keeps
 * both kinds of measurement on the same reading of the link, phase mode and programmed output.
 */
#include "MeasurementState.h"
#include "WattHourMeter.h"
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <platform/NumberText.h>

namespace meas {

OutputKind outputKind() { return gOutputMode; }

bool threePhaseMode() { return gThreePhase == PhaseMode::Three; }
bool linkConfigured() { return gInterfaceType != LinkKind::None; }
bool splitPhaseSource() { return IsSplitPhase(gModelIndex); }
bool advancedOption() { return gOptions[Option::Advanced]; }

std::array<PhaseProgram, PhaseCount> programmedPhases()
{
    std::array<PhaseProgram, PhaseCount> out{};
    for (size_t p = 0; p < out.size(); ++p) {
        const PhaseSettingRec& r = gPhaseSettings[p];
        // Filled by position in the member order of PhaseProgram; its members are all floats, so a
        // swapped pair would still compile.
        out[p] = {r.ACVolt, r.CurrLimit, r.PhaseAngle, r.DCVolt, r.DCOffset};
    }
    return out;
}

QChar fieldSeparator() { return gFieldSeparator.isNull() ? QLatin1Char('\t') : gFieldSeparator; }
QChar decimalChar() { return numtext::workstationDecimalChar(); }

StampStyle standardLogStamp() { return gLogSettings[0].Stamp; }

StandardLogFile standardLogFile()
{
    const LogSettingRec& r = gLogSettings[0];
    StandardLogFile f;
    f.fileName = r.FileName;
    f.comment = r.Comment;
    f.mode = r.Mode;
    f.stamp = standardLogStamp();
    return f;
}

PassSetup passSetupFromState()
{
    // phases, readouts and lineVoltages stay all false here; the caller ticks them before the pass
    // runs.
    PassSetup s;
    s.showLineVoltage = gShowLineVoltage;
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

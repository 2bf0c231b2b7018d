#pragma once
#include "MeasurementLog.h"
#include "MeasurementPass.h"
#include "MeasurementTypes.h"
#include "WattHourMeter.h"

// The one place where the measurement code reads the shared state's stored
// forms and turns them into its own types.
namespace meas {

OutputKind outputKind();       // gOutputMode
bool threePhaseMode();         // gThreePhase
bool linkConfigured();         // gInterfaceType
bool splitPhaseSource();       // IsSplitPhase(gModelIndex)
bool advancedOption();         // gOptions(Option::Advanced)
std::array<PhaseProgram, PhaseCount> programmedPhases();  // gPhaseSettings
QChar fieldSeparator();        // gFieldSeparator (a TAB when unset)
QChar decimalChar();           // the workstation's decimal separator

// Record 0 of the data-log settings, as the cycle opens its file.
struct StandardLogFile {
    QString fileName;
    QString comment;
    FileMode mode = FileMode::Overwrite;
    StampStyle stamp = StampStyle::DateTime;
};
StandardLogFile standardLogFile();
StampStyle standardLogStamp();

// The pass set-up from the shared state, with the window's choices left empty.
PassSetup passSetupFromState();
WattHourSetup wattHourSetupFromState();

}  // namespace meas

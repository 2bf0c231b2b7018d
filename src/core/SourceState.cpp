/*
 * Holds the state the program shares: link settings, identity, limits, steady state, busy flags
 * and preferences, with a few helpers on top. The globals start value-initialised, and
 * ResetSourceStateForTests puts them back, so a variable added here needs a line there too or its
 * value leaks from one test into the next. StoredChangeRefused combines the hold on the source,
 * the run's abort and the fate of the last line to say whether a changed value may be kept.
 */
#include "SourceState.h"
#include "CommandServices.h"
#include "InputHold.h"
#include "LinkHealth.h"
#include "SourceOwner.h"

LinkKind gInterfaceType{};
int gGpibAddress{};
int gGpibBoard{};
int gScopeAddress{};
int gMeterAddress{};
int gCommPort{};
int gBaudIndex{};
bool gHandshake{};
QString gIpAddress{};
qint32 gSocketPort{};
bool gLanConnected{};
int gModelIndex{};
QString gModelName{};
QString gSerialNumber{};
// Zero stands for not known: SimulateModel then fills in 0.3.
float gFirmwareRev{};
QString gFirmwarePartNumber{};
QString gScpiVersion{};
QString gSystemSetting{};
QString gManufacturer{};
QString gAppTitle{};
QString gAppVersion{};
OptionSet gOptions{};
float gFreqMax{};
float gFreqMin{};
float gAcVoltLimitLow{};
float gAcVoltLimitHigh{};
float gDcVoltLimitLow{};
float gDcVoltLimitHigh{};
float gDcNegVoltLimitLow{};
float gDcNegVoltLimitHigh{};
float gAcVoltLimitRange2{};
float gCurrentLimit{};
float gCurrentMax{};
float gPowerRating{};
bool gMultiPhase{};
// 0 for single phase, 120 for three phases; IsSplitPhase takes any other value as split.
int gPhaseLimit{};
int gImpedanceMax{};
int gImpedanceMin{};
std::array<float, 3> gMaxVoltages{};
int gLastRegister{};
int gRelayHoldoff{};
TrigOutMode gTrigOutMode{};
float gFreqQueryMax{};
float gFreqQueryMin{};
std::array<QString, WaveformSlots> gWaveformNames{};
int gWaveformLast{};
// Slots 0 and 1 hold the highest and lowest frequency, 2 and 3 the AC voltage limits of the high
// and low range; ClampUserLimits brings these four into range.
std::array<float, 9> gUserLimits{};
std::array<bool, 3> gAllowedModes{};
Stored<float> gFrequency{};
bool gLineSync{};
bool gAuxSync{};
Stored<VoltRange> gVoltRange{};
Stored<OutputMode> gOutputMode{};
Stored<PhaseMode> gThreePhase{};
AlcMode gAlcMode{};
ProtectionMode gCurrProtOn{};
float gCurrProtDelay{};
Stored<RelayState> gOutputOn{};
SenseMode gExtSense{};
SenseCoupling gSenseCoupDC{};
RemoteInhibit gRiMode{};
VivuMode gVivuMode{};
std::array<PhaseSettingRec, 3> gPhaseSettings{};
int gCmdDelay{};
int gArbDownloadDelay{};
bool gMonitorCommands{};
bool gMonitorResponses{};
bool gQueryBusy{};
bool gIdle{};
bool gConfigBusy{};
bool gCatalogBusy{};
bool gReadStateBusy{};
bool gMeasBusy{};
bool gWhmBusy{};
bool gTransientStarted{};
QChar gDecimalChar{};
QChar gFieldSeparator{};
bool gAsciiMeasMode{};
bool gDialogResult{};
std::array<float, 4096> gWaveData{};
std::array<std::array<float, 4>, 4> gHfCalFactors{};
int gVSliderDelay{};
int gPcSecond{};
bool gArbRestriction{};
bool gVivuOption{};
int gScopeModel{};
bool gWaveAcqMode{};
qint32 gWaveAcqOffset{};
float gWaveAcqPeriod{};
bool gShowLineVoltage{};
QString gCalSaveDir{};
bool gShowEntryErrors{};
bool gAutoRefresh{};
QString gWaveLibDir{};
std::array<QString, 2> gReportHeader{};
ReportFormat gReportFormat{};
ReportNaming gFileNamePrompt{};
QString gReportFolder{};
int gVoltAverage{};
int gCurrAverage{};
GraphSettingsRec gGraphSettings{};
WaveSettingsRec gWaveSettings{};
std::array<LogSettingRec, 2> gLogSettings{};

// The mode's stored number is the index, so it must be 0 to 2; at() throws std::out_of_range for
// anything else. No mode is allowed until gAllowedModes has been filled.
bool ModeAllowed(OutputMode mode) { return gAllowedModes.at(size_t(toStored(mode))); }

// A null character means no separator has been set; the fallback to a point does not change
// gDecimalChar.
QChar DisplayDecimalChar() { return gDecimalChar.isNull() ? QChar('.') : gDecimalChar; }

// Leaves the hold on the source alone; ResetSourceOwnerForTests frees that separately.
void ResetSourceStateForTests()
{
    gInterfaceType = {};
    gGpibAddress = {};
    gGpibBoard = {};
    gScopeAddress = {};
    gMeterAddress = {};
    gCommPort = {};
    gBaudIndex = {};
    gHandshake = {};
    gIpAddress = {};
    gSocketPort = {};
    gLanConnected = {};
    gModelIndex = {};
    gModelName = {};
    gSerialNumber = {};
    gFirmwareRev = {};
    gFirmwarePartNumber = {};
    gScpiVersion = {};
    gSystemSetting = {};
    gManufacturer = {};
    gAppTitle = {};
    gAppVersion = {};
    gOptions = {};
    gFreqMax = {};
    gFreqMin = {};
    gAcVoltLimitLow = {};
    gAcVoltLimitHigh = {};
    gDcVoltLimitLow = {};
    gDcVoltLimitHigh = {};
    gDcNegVoltLimitLow = {};
    gDcNegVoltLimitHigh = {};
    gAcVoltLimitRange2 = {};
    gCurrentLimit = {};
    gCurrentMax = {};
    gPowerRating = {};
    gMultiPhase = {};
    gPhaseLimit = {};
    gImpedanceMax = {};
    gImpedanceMin = {};
    gMaxVoltages = {};
    gLastRegister = {};
    gRelayHoldoff = {};
    gTrigOutMode = {};
    gFreqQueryMax = {};
    gFreqQueryMin = {};
    gWaveformNames = {};
    gWaveformLast = {};
    gUserLimits = {};
    gAllowedModes = {};
    gFrequency.resetForTests();
    gLineSync = {};
    gAuxSync = {};
    gVoltRange.resetForTests();
    gOutputMode.resetForTests();
    gThreePhase.resetForTests();
    gAlcMode = {};
    gCurrProtOn = {};
    gCurrProtDelay = {};
    gOutputOn.resetForTests();
    gExtSense = {};
    gSenseCoupDC = {};
    gRiMode = {};
    gVivuMode = {};
    for (PhaseSettingRec& p : gPhaseSettings) {
        p.ACVolt.resetForTests();
        p.DCVolt.resetForTests();
        // A fresh record supplies the defaults its declaration gives, which need not be zero.
        const PhaseSettingRec fresh;
        p.CurrLimit = fresh.CurrLimit;
        p.PhaseAngle = fresh.PhaseAngle;
        p.WaveIndex = fresh.WaveIndex;
        p.ClipThd = fresh.ClipThd;
        p.DCOffset = fresh.DCOffset;
        p.ImpReal = fresh.ImpReal;
        p.ImpAux = fresh.ImpAux;
        p.ImpOn = fresh.ImpOn;
    }
    gCmdDelay = {};
    gArbDownloadDelay = {};
    gMonitorCommands = {};
    gMonitorResponses = {};
    gQueryBusy = {};
    gIdle = {};
    gConfigBusy = {};
    gCatalogBusy = {};
    gReadStateBusy = {};
    gMeasBusy = {};
    gWhmBusy = {};
    gTransientStarted = {};
    gDecimalChar = {};
    gFieldSeparator = {};
    gAsciiMeasMode = {};
    gDialogResult = {};
    gWaveData = {};
    gHfCalFactors = {};
    gVSliderDelay = {};
    gPcSecond = {};
    gArbRestriction = {};
    gVivuOption = {};
    gScopeModel = {};
    gWaveAcqMode = {};
    gWaveAcqOffset = {};
    gWaveAcqPeriod = {};
    gShowLineVoltage = {};
    gCalSaveDir = {};
    gShowEntryErrors = {};
    gAutoRefresh = {};
    gWaveLibDir = {};
    gReportHeader = {};
    gReportFormat = {};
    gFileNamePrompt = {};
    gReportFolder = {};
    gVoltAverage = {};
    gCurrAverage = {};
    gGraphSettings = {};
    gWaveSettings = {};
    gLogSettings = {};
}

// The run's own Abort sends its urgent lines (the relay opened as it aborts)
// from where it was pressed, and its closing steps go out after the abort:
// what went out there is stored too. Once the run's traffic is refused (its
// operator's abort noted, the program's end asked, its window's opening
// stopped) a value set beside a line that was refused is not stored; one
// set beside the line that went out before the press came is.
bool StoredChangeRefused()
{
    // Both tests have to refuse. Where a noted abort was pressed, before the closing steps, the
    // ordinary one refuses but the urgent one does not, so a value set with the abort can still be
    // stored. In another window's event during a run both refuse. With the source free neither
    // does.
    if (SourceRefusesHere() && SourceRefusesUrgent())
        return true;
    // A stopped opening does not count during the closing steps, so their changes can be stored;
    // the other two refusals count there as well.
    const bool runRefused = AbortRefusesTraffic() || ProgramEndRefuses() || (OpeningMustStop() && !InClosingSteps());
    // Say an abort is noted: a value beside a line that went out gives false and is stored, while
    // one beside the next, refused line gives true. Without such a refusal the answer is false
    // however the last line fared.
    return runRefused && !LastLineWentOut();
}

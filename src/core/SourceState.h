#pragma once
#include <QString>
#include <array>

// The one shared state of the connected (or simulated) power source and of
// the program's preferences. Every window reads and writes these instances.

// ---- link settings ----
extern int gInterfaceType;      // 0 none (simulated), 1 RS-232, 2 GPIB, 3 LAN
extern int gGpibAddress;        // 0..30
extern int gGpibBoard;          // 0..7
extern int gScopeAddress;
extern int gMeterAddress;
extern int gCommPort;           // 1..8
extern int gBaudIndex;          // 0..6
extern int gHandshake;          // 1 RTS/CTS, 0 none
extern QString gIpAddress;
extern qint32 gSocketPort;
extern bool gLanConnected;

// ---- identity ----
extern int gModelIndex;         // 0..12, or 100 for a sibling-series unit
extern QString gModelName;
extern QString gSerialNumber;
extern float gFirmwareRev;
extern QString gFirmwarePartNumber;
extern QString gScpiVersion;
extern QString gSystemSetting;
extern QString gManufacturer;
extern QString gAppTitle;
extern QString gAppVersion;

// ---- options ----
enum OptionIndex {
    OptLanguage = 0, OptPhaseMode = 1, OptAdvanced = 2, OptDo160 = 3, OptMil704 = 4,
    OptIec411 = 5, OptWattHour = 6, OptClockMaster = 7, OptClockAux = 8, OptMil704F = 9,
    OptAbd = 10, OptQP = 11, OptQL = 12, OptB787 = 13, OptAmd24 = 14, OptA350 = 15,
    OptLan = 16, OptQT = 17
};
constexpr int OptionCount = 21;
extern std::array<int, OptionCount> gOptions;   // 1 installed, 0 not

// ---- source limits ----
extern float gFreqMax;
extern float gFreqMin;
extern float gAcVoltLimitLow;
extern float gAcVoltLimitHigh;
extern float gDcVoltLimitLow;
extern float gDcVoltLimitHigh;
extern float gDcNegVoltLimitLow;
extern float gDcNegVoltLimitHigh;
extern float gAcVoltLimitRange2;
extern float gCurrentLimit;
extern float gCurrentMax;
extern float gPowerRating;
extern int gMultiPhase;         // 0/1
extern int gPhaseLimit;         // 0 single, 120 three, other split
extern int gImpedanceMax;       // milliohms
extern int gImpedanceMin;       // milliohms
extern std::array<float, 3> gMaxVoltages;
extern int gLastRegister;
extern int gRelayHoldoff;       // ms
extern int gTrigOutMode;
extern float gFreqQueryMax;
extern float gFreqQueryMin;

// ---- waveform catalog ----
constexpr int WaveformSlots = 65;
extern std::array<QString, WaveformSlots> gWaveformNames;
extern int gWaveformLast;

// ---- operator limits ----
extern std::array<float, 9> gUserLimits;
extern std::array<int, 3> gAllowedModes;

// ---- steady-state output ----
struct PhaseSettingRec {
    float ACVolt = 0;
    float CurrLimit = 0;
    float PhaseAngle = 0;
    int WaveIndex = 0;
    int ClipThd = 0;
    float DCVolt = 0;
    float DCOffset = 0;     // percent of the phase's AC voltage
    float ImpReal = 0;      // milliohms
    float ImpAux = 0;
    int ImpOn = 0;
};

extern float gFrequency;
extern bool gLineSync;
extern bool gAuxSync;
extern int gVoltRange;          // 0 low, 1 high
extern int gOutputMode;         // 0 AC, 1 DC, 2 AC+DC
extern int gThreePhase;         // 0/1
extern int gAlcMode;            // 0 off, 1 on, 2 regulation
extern int gCurrProtOn;
extern float gCurrProtDelay;
extern int gOutputOn;
extern int gExtSense;
extern int gSenseCoupDC;
extern int gRiMode;
extern int gVivuMode;
extern std::array<PhaseSettingRec, 3> gPhaseSettings;

// ---- preferences and busy flags ----
extern int gCmdDelay;           // ms
extern int gArbDownloadDelay;   // ms
extern bool gMonitorCommands;
extern bool gMonitorResponses;
extern bool gQueryBusy;
extern bool gIdle;
extern bool gConfigBusy;
extern bool gCatalogBusy;
extern bool gReadStateBusy;
extern bool gMeasBusy;
extern bool gWhmBusy;
extern bool gTransientStarted;
extern int gDecimalChar;        // 46 '.' or 44 ','
extern int gFieldSeparator;     // 9
extern bool gAsciiMeasMode;
extern int gDialogResult;
extern std::array<float, 4096> gWaveData;
extern std::array<std::array<float, 4>, 4> gHfCalFactors;

// ---- preferences kept with the per-user settings ----
extern int gVSliderDelay;
extern int gPcSecond;
extern bool gArbRestriction;
extern int gVivuOption;
extern int gScopeModel;
extern int gWaveAcqMode;
extern qint32 gWaveAcqOffset;
extern float gWaveAcqPeriod;
extern int gShowLineVoltage;
extern QString gCalSaveDir;
extern bool gShowEntryErrors;
extern bool gAutoRefresh;
extern int gAbdTestRev;
extern int gA350TestRev;
extern int gMs704TestRev;
extern int gDo160TestRev;
extern int gB787TestRev;
extern int gAmd24TestRev;
extern QString gWaveLibDir;
extern std::array<QString, 2> gReportHeader;
extern int gReportFormat;
extern int gFileNamePrompt;
extern QString gReportFolder;
extern int gVoltAverage;
extern int gCurrAverage;

struct GraphSettingsRec {
    std::array<int, 4> Color{};
    std::array<int, 2> YScale{};
    std::array<int, 2> YMaximum{};
    int Grid = 0;
    int PrintMode = 0;
};
extern GraphSettingsRec gGraphSettings;

struct WaveSettingsRec {
    std::array<int, 3> Color{};
    std::array<int, 3> YScale{};
    std::array<float, 3> YMaximum{};
    int Grid = 0;
    int PrintMode = 0;
    int BufferSize = 0;
    int BufferOffset = 0;
};
extern WaveSettingsRec gWaveSettings;

// One data-log setting; record 0 the standard log, record 1 the harmonic log.
struct LogSettingRec {
    std::array<int, 9> Readout{};
    std::array<int, 3> Phase{};
    int Enabled = 0;
    int Mode = 0;
    int Stamp = 0;
    int Interval = 0;
    QString FileName;
    QString Comment;
};
extern std::array<LogSettingRec, 2> gLogSettings;

// Window-open flags of the test-table windows.
extern bool gDo160TablesOpen;
extern bool gMs704TablesOpen;
extern bool gAbdTablesOpen;
extern bool gA350TablesOpen;
extern bool gAmd24TablesOpen;
extern bool gB787TablesOpen;

// Puts every variable above back to its program-start value (tests).
void ResetSourceStateForTests();

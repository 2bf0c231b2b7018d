#pragma once
#include "SourceTypes.h"
#include <QChar>
#include <QString>
#include <array>

// The one shared state of the connected (or simulated) power source and of
// the program's preferences. Every window reads and writes these instances.

// True when a value set now would not be the source's: the run that holds
// the source refuses the code running now (see SourceOwner.h), or the run's
// own traffic is refused (the operator's abort noted outside its closing
// steps, the program's end asked, a way out stopped the window's opening)
// and the last line the exchange was given did not go out
// (LastLineWentOut in CommandServices.h). The run's own Abort, where its
// urgent lines go out, and its closing steps are not refused.
bool StoredChangeRefused();

// A setting of the output as this program last set it at the source (the
// relay, the output mode, the phase mode, the frequency, the range, each
// phase's voltages). Assignment is the one way to change one, and it is
// taken only where the exchange lets the line that sets it go out: what was
// not sent is not stored, so the panel shows and a later run sends what the
// source has (the run sends no "outp 1" for an "outp 0" that never went out,
// its refused "outp 1" after Off leaves the relay open, and the frequency a
// calibration set point asked for in vain is not the panel's). Every source
// value is kept in one of these (a test scans the sources for any other).
template <class T>
class Stored {
public:
    constexpr Stored(T value = T{}) : m_value(value) {}
    Stored(const Stored&) = default;
    Stored& operator=(const Stored& other) { return *this = other.m_value; }
    Stored& operator=(T value)
    {
        if (!StoredChangeRefused())
            m_value = value;
        return *this;
    }
    Stored& operator+=(T step) { return *this = T(m_value + step); }
    operator T() const { return m_value; }
    template <class U>
    explicit operator U() const
    {
        return static_cast<U>(m_value);
    }
    // The program-start value, whatever refuses now (tests).
    void resetForTests() { m_value = T{}; }

private:
    T m_value;
};

// ---- link settings ----
extern LinkKind gInterfaceType;
extern int gGpibAddress;        // 0..30
extern int gGpibBoard;          // 0..7
extern int gScopeAddress;
extern int gMeterAddress;
extern int gCommPort;           // 1..8
extern int gBaudIndex;          // 0..6
extern bool gHandshake;         // RTS/CTS handshaking
extern QString gIpAddress;
extern qint32 gSocketPort;
extern bool gLanConnected;

// ---- identity ----
extern int gModelIndex;         // 0..12, or SiblingSeriesModel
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
extern OptionSet gOptions;      // installed options

// ---- source limits ----
extern float gFreqMax;              // hertz
extern float gFreqMin;              // hertz
extern float gAcVoltLimitLow;       // volts RMS, highest of the low range
extern float gAcVoltLimitHigh;      // volts RMS, highest of the high range
extern float gDcVoltLimitLow;       // volts
extern float gDcVoltLimitHigh;      // volts
extern float gDcNegVoltLimitLow;    // volts (negative)
extern float gDcNegVoltLimitHigh;   // volts (negative)
extern float gAcVoltLimitRange2;    // volts RMS
extern float gCurrentLimit;         // amperes
extern float gCurrentMax;           // amperes
extern float gPowerRating;          // volt-amperes
extern bool gMultiPhase;        // a source with more than one phase
extern int gPhaseLimit;         // degrees between phases: 0 single, 120 three, other split
extern int gImpedanceMax;       // milliohms
extern int gImpedanceMin;       // milliohms
extern std::array<float, 3> gMaxVoltages;   // volts, highest settable per phase
extern int gLastRegister;       // highest *sav/*rcl register
extern int gRelayHoldoff;       // ms
extern TrigOutMode gTrigOutMode;
extern float gFreqQueryMax;         // hertz
extern float gFreqQueryMin;         // hertz

// ---- waveform catalog ----
constexpr int WaveformSlots = 65;
// The built-in shapes at the head of the catalog; stored waveforms follow.
constexpr int SineSlot = 0;
constexpr int SquareSlot = 1;
constexpr int ClippedSineSlot = 2;
extern std::array<QString, WaveformSlots> gWaveformNames;
extern int gWaveformLast;

// ---- operator limits ----
// Hertz (0 highest, 1 lowest frequency) and volts (2..3 AC high and low
// range, 4..5 DC, 6..7 negative DC); element 8 is not used.
extern std::array<float, 9> gUserLimits;
// Output modes the operator allows, by mode: AC, DC, AC+DC.
extern std::array<bool, 3> gAllowedModes;
bool ModeAllowed(OutputMode mode);

// ---- steady-state output ----
struct PhaseSettingRec {
    Stored<float> ACVolt = 0.0f;   // volts RMS
    float CurrLimit = 0;    // amperes
    float PhaseAngle = 0;   // degrees
    int WaveIndex = 0;      // position in the waveform catalog
    int ClipThd = 0;        // percent
    Stored<float> DCVolt = 0.0f;   // volts
    float DCOffset = 0;     // percent of the phase's AC voltage
    float ImpReal = 0;      // milliohms
    float ImpAux = 0;
    bool ImpOn = false;     // output impedance programmed
};

extern Stored<float> gFrequency;  // hertz
extern bool gLineSync;
extern bool gAuxSync;
extern Stored<VoltRange> gVoltRange;
extern Stored<OutputMode> gOutputMode;
extern Stored<PhaseMode> gThreePhase;
extern AlcMode gAlcMode;
extern ProtectionMode gCurrProtOn;
extern float gCurrProtDelay;    // seconds
extern Stored<RelayState> gOutputOn;
extern SenseMode gExtSense;
extern SenseCoupling gSenseCoupDC;
extern RemoteInhibit gRiMode;
extern VivuMode gVivuMode;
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
extern QChar gDecimalChar;      // the workstation's: '.' or ','; null before start-up
extern QChar gFieldSeparator;   // of exported data: a TAB
// The decimal character numbers are shown with: gDecimalChar, '.' while unset.
QChar DisplayDecimalChar();
extern bool gAsciiMeasMode;
extern bool gDialogResult;      // the last modal dialog was confirmed
extern std::array<float, 4096> gWaveData;
extern std::array<std::array<float, 4>, 4> gHfCalFactors;

// ---- preferences kept with the per-user settings ----
extern int gVSliderDelay;       // ms
extern int gPcSecond;           // ms the workstation counts for a second
extern bool gArbRestriction;
extern bool gVivuOption;        // the main window shows its VIVU buttons
extern int gScopeModel;
extern bool gWaveAcqMode;       // captures are armed by transient runs
extern qint32 gWaveAcqOffset;
extern float gWaveAcqPeriod;
extern bool gShowLineVoltage;   // the measurement window shows line-to-line voltages
extern QString gCalSaveDir;
extern bool gShowEntryErrors;
extern bool gAutoRefresh;
extern QString gWaveLibDir;
extern std::array<QString, 2> gReportHeader;
extern ReportFormat gReportFormat;
extern ReportNaming gFileNamePrompt;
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
    std::array<bool, 9> Readout{};  // readouts logged
    std::array<bool, 3> Phase{};    // phases logged
    bool Enabled = false;
    LogFileMode Mode = LogFileMode::Overwrite;
    LogStamp Stamp = LogStamp::DayCount;
    int Interval = 0;
    QString FileName;
    QString Comment;
};
extern std::array<LogSettingRec, 2> gLogSettings;

// Puts every variable above back to its program-start value (tests).
void ResetSourceStateForTests();

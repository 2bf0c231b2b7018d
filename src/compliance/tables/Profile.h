#pragma once
#include "PreRun.h"
#include <QList>
#include <QString>
#include <QStringList>

// The data that sets one standard's test-table window apart from another's.
// A profile is a plain record: every behaviour that data cannot carry goes
// through the hooks of ProfileHooks.h. The engine reads these fields through
// one code path for every standard.
namespace tables {

// Whether a power group runs on AC (and AC+DC) or on DC output.
enum class GroupKind : int {
    Ac = 0,
    Dc = 1,
};

// The frequency category of a group.
enum class FrequencyCategory : int {
    Fixed = 0,     // constant frequency (400 Hz): test-frequency list disabled
    Variable = 1,  // variable frequency: test-frequency list enabled
    Dc = 2,        // DC: test frequency "DC", list disabled
};

// One frequency block of the report: the data file of test-frequency entry
// `entry` fills the report's block `slot`. Every block reads its own file, so
// a block never shows the values of the frequency on display instead.
struct ReportBlock {
    int slot = 0;
    int entry = 0;
};

struct PowerGroup {
    QString code;         // structure-table tag, "ACF115"
    QString caption;      // option-button caption, "A (CF): 115V/400Hz"
    QString reportName;   // report text, "A(CF) 115V"
    GroupKind kind = GroupKind::Ac;
    FrequencyCategory frequency = FrequencyCategory::Fixed;
    bool threePhaseOnly = false;
    QString templateStem;   // report template stem, "DO160_ACF"
    QString reportPrefix;   // report name prefix, "DO160_ACF-"
    QList<ReportBlock> reportBlocks;
    int harmonicStartColumn = 1;  // first spectrum column the report's harmonic table takes
    QList<int> sweepEntries;      // test-frequency entries of an all-frequency sweep
    // Captions and codes that change with the revision: entry k serves
    // RevisionIndex k (the last entry every later one); empty: caption, code.
    QStringList captionByRevision;
    QStringList codeByRevision;
    // Revisions the group may be chosen in: bit k for RevisionIndex k
    // (indices past bit 30 count as bit 30); -1: every revision.
    int enabledRevisions = -1;
};

// One entry of the test-frequency list.
struct TestFrequency {
    QString text;      // "DC", "360_Hz", "400_Hz" (also the data-file tag)
    double hz = 0.0;   // 0 for "DC"
};

// Spectrum and bandwidth of the harmonic measurements.
struct SpectrumLayout {
    int harmonics = 40;             // orders 1..harmonics are judged
    bool voltageSpectrum = true;    // voltage harmonics measured and stored
    bool revisedLimit = true;       // limit relaxed by the voltage distortion (D = B + k*C)
    double revisedFactor = 1.25;    // k
    double bandwidthSinglePhase = 19500.0;  // last order inside the bandwidth: Int(x / f)
    double bandwidthThreePhase = 6500.0;
    int bandwidthMultiplierSinglePhase = 1;  // last order = multiplier x Int(x / f)
    int graphPoints = 20;
};

// Where the distortion limits live and how their sections are named.
struct LimitsFileInfo {
    QString fileName;              // "DO160_Distortion_Limits.ini"
    bool inLibraryFolder = true;   // else in the program folder
    QString ithdKey = QStringLiteral("Ithd");
    QString harmonicKeyPrefix = QStringLiteral("IHarmLimit_");
    QString ithdDefault = QStringLiteral("0.0");
};

// How steps become list points.
struct StepOptions {
    bool hfCorrection = true;                            // VF600/700/800 factors by point frequency
    QString frequencyMask = QStringLiteral("##0.0");
    QString emptyShape = QStringLiteral("sin");
    QString restoreFunction = QStringLiteral(";:func sine");  // appended to phase A's restore
    bool syncAcRangesAtZero = true;                      // AC ranges start synchronised at 0 degrees
    bool yieldOnAbortRestore = true;
    int maxListPoints = 100;                             // points of one list (a linked range)
    DcRangeCheck rangeMaxCheck = DcRangeCheck::AcLimits; // which limits a DC run is checked against
    QString triggerCount = QStringLiteral("none");       // "trig:coun <n>" of the transient trigger
    // Trigger output in one command with its source ("…;:outp:ttlt:sour bot"),
    // and "outp:ttlt:mode fstr" for a list-driven trigger.
    bool triggerOutputCombined = false;
};

// Waveform acquisition details.
struct AcquisitionOptions {
    bool armWithSync = true;           // "trig:sync:sour phase" + "trig:sync:phas 0" when arming
    bool armWithFrequencyQuery = false;  // the first capture asks "meas:freq?" instead of "init:seq3"
    bool delayWholeSum = false;        // delay Int(whole sum) instead of Int(record) + 1000/fmin + 10
    double defaultPeriodUsSingle = 0;  // sample interval when the source gives none (0: none)
    double defaultPeriodUsThree = 0;
    double simulatedPowerFactor = 0;   // simulation values (0: the engine's own)
    double simulatedVoltageThd = 0;
};

// Texts and choices of the report.
struct ReportOptions {
    QString title;                // "RTCA/DO160 Test Report"
    bool inputBox = true;         // the "Input:" box and its bookmark
    QString revisionGroupFormat;  // Bk504: "Rev %1, %2" (letter, group report name)
    int sequenceNumberWidth = 2;  // digits of the "Ts" row numbers
    // Bk504's revision letter is read from the selected library entry
    // ("..._RevE" gives "E"; a user library gives its own name) instead of
    // the letter base plus the entry's index.
    bool revisionLetterFromEntry = false;
};

// The profile's own controls in the window's slot for them.
struct ProfileControls {
    bool eutCategory = false;      // "EUT Category:" A/B/C, fed to the power-factor verdicts
    // Revisions that show the EUT category (bit k for RevisionIndex k); -1: every one.
    int eutCategoryRevisions = -1;
    QList<int> distortionTables;   // "Tbl <n>" choices of the limits table (first selected at activation)
};

// The two trigger-output options of the run: their captions and the one a
// window opens on.
struct TriggerOptionButtons {
    QString listCaption = QStringLiteral("List");  // a trigger at every list point
    QString botCaption = QStringLiteral("BoT");    // a trigger at the beginning of each sublist
    bool botAtStart = false;
};

struct TestTableProfile {
    // Identity.
    QString windowName;         // "frmDO160Tables"
    QString caption;            // "RTCA DO160 Test Tables"
    int helpTopic = 0;
    QString openFlagKey;        // "gDo160TablesOpen"
    QString revisionKey;        // "gDo160TestRev"
    bool revisionReadAtOpen = false;   // else the window opens on revisionAtLoad
    bool revisionWrittenAtClose = true;
    int revisionOutOfRangeEntry = 0;   // entry when the stored revision is not below the entry count
    bool rereadSourceAtActivation = true;  // the source's settings are read again at each activation
    QString loadErrorText;      // "Error loading frmDO160Tables."

    // Tags and file names.
    QString libraryTag;           // "DO160": the default of the user-library and data-file names
    QString userLibrariesFile;    // "DO160UserTestLibraries.txt" (program folder); empty: <tag>UserTestLibraries.txt
    QString structurePrefix;      // "DO160_Structure_" (+ group code + ".ini")
    QString waveformListPattern;  // "DO160%1_WaveformList.txt", %1 = revision letter
    // Waveforms the source already holds are deleted and sent again; else
    // only missing ones are sent, then the steady-state volts again.
    bool waveformsReplaceExisting = true;
    QString dataFilePrefix;       // "MeasData_DO160_" (+ frequency text + ".txt"); empty: MeasData_<tag>_
    QString dialogLabel;          // "RTCA/DO160 Test File"
    int structureFirstColumn = 1; // first column of a structure table's header row
    // The group label: %1 revision letter, %2 group code, %3 group caption.
    QString groupLabelFormat = QStringLiteral("%3");

    // Revisions: built-in library entries, then the user libraries.
    QStringList builtInRevisions;  // list texts, also folder names
    int revisionAtLoad = 0;        // list entry selected when the window opens
    int revisionIndexMax = -1;     // RevisionIndex is clamped to 0..max (-1: not clamped)
    int revisionLetterBase = 65;   // letter = character (base + RevisionIndex)

    // Groups.
    QList<PowerGroup> groups;
    bool groupChoiceLoadsFirstTest = false;  // an accepted group loads its table's first test
    int acFallbackGroup = 0;       // group chosen when the selected one does not fit AC
    int dcFallbackGroup = 0;       // ... DC

    // Test frequencies.
    QList<TestFrequency> frequencies;
    int frequencyAtLoad = 0;
    int frequencySettleMs = 1100;  // wait after choosing a test frequency
    bool programsTestFrequency = true;  // else the choice only names the data file (settle, slew max)
    // The all-frequency acquisition programs each entry's frequency (and the
    // output's frequency again afterwards) even where a choice only names the file.
    bool sweepProgramsFrequency = false;
    // The window opens on the entry at or below the source's frequency
    // (programmed) instead of frequencyAtLoad.
    bool frequencyAtLoadFromSource = false;
    // The window opening picks its group from the output as it finds it,
    // before any test frequency is programmed; a variable-frequency group
    // then opens on the entry at or below the source's frequency, enabled.
    bool groupFromPresentOutput = false;

    // Grid limits.
    int maxTableColumns = 12;
    int maxSequenceColumns = 25;

    TriggerOptionButtons triggerButtons;
    SpectrumLayout spectrum;
    LimitsFileInfo limits;
    StepOptions steps;
    AcquisitionOptions acquisition;
    ReportOptions report;
    ProfileControls controls;

    // Convenience lookups (empty text / -1 for an index outside the lists).
    QString groupCode(int index) const;
    QString groupName(int index) const;
    int frequencyIndex(const QString& text) const;
    QString frequencyText(int index) const;
    // Caption and code of a group at a RevisionIndex; whether it may be chosen there.
    QString groupCaption(int index, int revisionIndex) const;
    QString groupCodeAt(int index, int revisionIndex) const;
    bool groupInRevision(int index, int revisionIndex) const;
    // The list entry a window opens on for a stored revision.
    int revisionEntryAtOpen(int stored, int entryCount) const;
};

// Building blocks of the profile records.
struct GroupSpec {
    const char* code;
    const char* caption;
    GroupKind kind;
    FrequencyCategory frequency;
    bool threePhaseOnly = false;
};
// A group whose report name is its code, template stem + "_Template" and
// prefix stem + "-" unless set afterwards.
PowerGroup MakeGroup(const GroupSpec& row, const QString& templateStem, QList<ReportBlock> blocks,
                     int harmonicColumn, QList<int> sweep);
// "DC", then "<hz>_Hz" for each frequency.
QList<TestFrequency> FrequencyList(const QList<int>& hz);
// "<stem>A", "<stem>B", ... for count revisions from letter base.
QStringList RevisionNames(const QString& stem, int count, int letterBase = 65);
// Entries first..last, ascending.
QList<int> EntryRange(int first, int last);

}  // namespace tables

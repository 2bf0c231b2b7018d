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
    bool harmonicStopsAtBwl = true;  // a harmonic-table row ends after its "BWL" cell
    bool reportsPhaseAOnly = false;  // the report gives phase A alone, whatever the source
    bool harmonicTablesAllPhases = false;  // harmonic tables for phases A-C even on one phase
    QList<int> sweepEntries;      // test-frequency entries of an all-frequency sweep
    // Captions and codes that change with the revision: entry k serves
    // RevisionIndex k (the last entry every later one); empty: caption, code.
    QStringList captionByRevision;
    QStringList codeByRevision;
    // The first of the two test-table rows that link to another window
    // (TestTableProfile::link); 0: the group's table has none.
    int linkRow = 0;
    // Report name (the revision-and-group line) and report-name prefix by
    // revision, as above; empty: reportName, reportPrefix.
    QStringList reportNameByRevision;
    QStringList reportPrefixByRevision;
    // Revisions the group may be chosen in: bit k for RevisionIndex k
    // (indices past bit 30 count as bit 30); -1: every revision.
    int enabledRevisions = -1;
};

// The test-frequency entry a window opens on, and whether its list opens enabled.
enum class LoadFrequency : int {
    LoadEntry = 0,    // the profile's frequencyAtLoad; the list opens disabled
    SourceEntry = 1,  // the entry at or below the output's frequency; the list opens enabled outside DC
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
    bool restoreOnAbortAtOpen = false;  // "Revert to Steady State on Abort" ticked when the window opens
    QString startNote;  // written into the step description box by Start; empty: the box is left as it is
    int maxListPoints = 100;                             // points of one list (a linked range)
    DcRangeCheck rangeMaxCheck = DcRangeCheck::AcLimits; // which limits a DC run is checked against
    bool rangeTwo = true;                                // an AC third range has its own maximum
    QString triggerCount = QStringLiteral("none");       // "trig:coun <n>" of the transient trigger
    // Trigger output in one command with its source ("…;:outp:ttlt:sour bot"),
    // and "outp:ttlt:mode fstr" for a list-driven trigger.
    bool triggerOutputCombined = false;
    // A source error during the run fails it: no acquisition after it and
    // no "Test Completed.".
    bool sourceErrorFailsRun = false;
    // "func:mode" and "func sin" only when the source has the advanced-features option.
    bool functionNeedsAdvanced = false;
    bool fixedModesAfterRun = false;  // the run puts the source back into fixed modes after its steps
};

// How a sequence file is loaded and edited.
struct SequenceOptions {
    QString freqMask;          // "Freq" cells shown in this mask ("#0.00"); empty: as any number
    QString triggerColumn;     // heading of a per-step trigger column ("Trig"); empty: none
    bool multiLineComments = false;  // "Comment" and "Description" cells take several lines
    QString markedColumn;      // a column shown light yellow ("PhsB"); empty: none
};

// The simulated source's peak current.
enum class SimulatedPeak {
    TwiceLimit,        // twice the current limit; 0.15 A with the relay open
    // The current limit in AC, the current read-out's own text in DC; with
    // the relay open 0.15 A in AC, 0.05 A in DC.
    LimitOrCurrentInDc,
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
    SimulatedPeak simulatedPeak = SimulatedPeak::TwiceLimit;
    QString powerMask = QStringLiteral("###0.0");  // the apparent-power read-out of a live source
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
    QString singlePhaseSuffix;    // after "Phase A" / "Output A" in Bk114 ("/1")
    // The status while the test table is typed: %1 the group's report name, %2 its code.
    QString groupStatus = QStringLiteral("Print processing: DO160 Test Power Group %1");
    // The status before a harmonic table names the phase by its letter
    // ("... for Phase A"), else by its number ("... for Phase 1").
    bool harmonicStatusPhaseLetter = false;
    // A report the template could not take whole: ask whether to keep it
    // (No keeps nothing), or keep it and say what is missing.
    bool askOnError = true;
};

// Two cells of a group's test table that open another window of the program.
struct TableLink {
    int column = 0;            // test-table column of the link cells; 0: no link
    QString text;              // written into both cells
    int firstRevision = 0;     // RevisionIndex from which the text shows (the cells stay links)
    QString window;            // the window opened ("frmABD0100Dips")
    QString caption;           // its caption while opened from here
};

// Captions of shared controls and texts of shared boxes that differ between
// the standards' windows; the defaults are the later standards' texts.
struct WindowTexts {
    QString groupFrame = QStringLiteral("Power Group Test Table:");
    QString updateMeas = QStringLiteral("Update Meas.");
    QString acquireAll = QStringLiteral("Acquire data at all frequencies");
    QString resetPeak = QStringLiteral("clr");
    QString resetPeakTip = QStringLiteral("Clear peak hold latch");  // empty: no tool tip
    QString measAbort = QStringLiteral("Abort Meas.");
    QString totalPowerAc = QStringLiteral("Total VA        ");  // lblUnBal outside DC
    // The unbalance read-out's own label; empty: the read-out stands beside
    // the total, under lblUnBal's text.
    QString unbalanceLabel = QStringLiteral("Unbalance:");
    // The second line of the box that refuses to print in another report format.
    QString formatHint = QStringLiteral("Select MS Word from Options menu.");
};
// The plain measurement buttons: "Update", "Auto Acquire", "Reset Peak" (no tool tip), "Abort".
void UsePlainMeasButtonTexts(WindowTexts& texts);

// What the measurement page shows without the advanced-features option.
enum class BasicMeasurementView : int {
    DisabledTabs = 0,    // the distortion boxes hidden, the tabs after "Parameters" disabled
    ParametersOnly = 1,  // the distortion boxes and their labels hidden, the tab strip too
};

// The profile's own controls in the window's slot for them.
struct ProfileControls {
    bool eutCategory = false;      // "EUT Category:" A/B/C, fed to the power-factor verdicts
    // Revisions that show the EUT category (bit k for RevisionIndex k); -1: every one.
    int eutCategoryRevisions = -1;
    QList<int> distortionTables;   // "Tbl <n>" choices of the limits table (first selected at activation)
    // The "FSlew MAX:" box of the source settings frame. No command reads
    // it (a run's slews come from its steps); a text reading 0 becomes "100".
    bool maxFrequencySlewBox = false;
    BasicMeasurementView basicMeasurementView = BasicMeasurementView::DisabledTabs;
};

// The two trigger-output options of the run: their captions and the one a
// window opens on.
struct TriggerOptionButtons {
    QString listCaption = QStringLiteral("List");  // a trigger at every list point
    QString botCaption = QStringLiteral("BoT");    // a trigger at the beginning of each sublist
    bool botAtStart = false;
    QString frameCaption = QStringLiteral("Trig Out Source:");  // the frame the two buttons sit in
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
    // The top of the user-data frame lies this many twips above the bottom
    // of the client area (status bar included) at every window size; 0: the
    // frame keeps its own height above the status bar.
    int userDataTopTwips = 0;

    // Tags and file names.
    QString libraryTag;           // "DO160": the default of the user-library and data-file names
    QString userLibrariesFile;    // "DO160UserTestLibraries.txt" (program folder); empty: <tag>UserTestLibraries.txt
    QString structurePrefix;      // "DO160_Structure_" (+ group code + ".ini")
    QString waveformListPattern;  // "DO160%1_WaveformList.txt", %1 = revision letter
    // Waveforms the source already holds are deleted and sent again; else
    // only missing ones are sent, then the steady-state volts again.
    bool waveformsReplaceExisting = true;
    QString dataFilePrefix;       // "MeasData_DO160_" (+ frequency text + ".txt"); empty: MeasData_<tag>_
    // The data files lie in the operator's report folder when one is set
    // (else in the Reports folder beside the libraries).
    bool dataFileInReportFolder = false;
    QString dialogLabel;          // "RTCA/DO160 Test File"
    int structureFirstColumn = 1; // first column of a structure table's header row
    // The group label: %1 revision letter, %2 group code, %3 group caption.
    QString groupLabelFormat = QStringLiteral("%3");
    // The group label after File > New, as groupLabelFormat with %4 the
    // letter of character code 65 + group index; empty: groupLabelFormat.
    QString newFileLabelFormat;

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
    // The lines of the activation warning that name the fallback group, after
    // "WARNING: Power source mode has been changed". Empty: "to DC mode. Power
    // group <code> has been" / "selected since previously selected group", and
    // "to AC or AC+DC mode. Power group <code> has" / "been selected since
    // previously selected group".
    QStringList dcFallbackLines;
    QStringList acFallbackLines;

    // The report record is filled when the window opens ("No Test Selected");
    // else first by a run.
    bool reportRecordAtLoad = true;

    // Test frequencies.
    QList<TestFrequency> frequencies;
    int frequencyAtLoad = 0;
    int frequencySettleMs = 1100;  // wait after choosing a test frequency
    bool programsTestFrequency = true;  // else the choice only names the data file (settle, slew max)
    // The all-frequency acquisition programs each entry's frequency (and the
    // output's frequency again afterwards) even where a choice only names the file.
    bool sweepProgramsFrequency = false;
    // Which entry the window opens on (programmed before the group is
    // chosen, so the group follows the frequency the output then runs at).
    LoadFrequency loadFrequency = LoadFrequency::LoadEntry;
    // A measured frequency above this one maps to the last entry (a list
    // whose last entry stands off its regular steps, 880 Hz then 900 Hz);
    // 0: the entry at or below the frequency throughout.
    double frequencyMatchTopHz = 0.0;

    // Grid limits.
    int maxTableColumns = 12;
    int maxSequenceColumns = 25;

    SequenceOptions sequence;
    TriggerOptionButtons triggerButtons;
    SpectrumLayout spectrum;
    LimitsFileInfo limits;
    StepOptions steps;
    AcquisitionOptions acquisition;
    ReportOptions report;
    ProfileControls controls;
    WindowTexts texts;
    TableLink link;

    // Convenience lookups (empty text / -1 for an index outside the lists).
    QString groupCode(int index) const;
    QString groupName(int index) const;
    int frequencyIndex(const QString& text) const;
    QString frequencyText(int index) const;
    // Caption and code of a group at a RevisionIndex; whether it may be chosen there.
    QString groupCaption(int index, int revisionIndex) const;
    QString groupCodeAt(int index, int revisionIndex) const;
    QString groupReportName(int index, int revisionIndex) const;
    QString groupReportPrefix(int index, int revisionIndex) const;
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

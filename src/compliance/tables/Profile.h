#pragma once
#include "PreRun.h"
#include "platform/NumberText.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What sets one standard's test-table window apart from another's, read top
// to bottom. A profile is a plain record whose defaults are what most
// standards share: a profile file sets only what differs. Behaviour that data
// cannot carry, the profile's own controls among it, goes through the hooks
// of ProfileHooks.h; the engine reads every field through one code path.
namespace tables {

// ------------------------------------------------------------ the choices

// How the remembered revision is taken up when the window opens and kept
// when it closes.
enum class RevisionMemory : int {
    ReadAndWritten = 0,  // opens on the remembered entry (revisionEntry when out of range), kept at close
    WrittenOnly = 1,     // always opens on revisionEntry; the entry left is kept at close
    ReadOnly = 2,        // opens on the remembered entry (revisionEntry when out of range), never kept
};

// How the waveforms of a revision's list reach the source when the window opens.
enum class WaveformRule : int {
    SendMissing = 0,      // only waveforms the source lacks are sent, then the steady-state volts again
    ReplaceExisting = 1,  // waveforms the source already holds are deleted and sent again
};

// The test-frequency entry a window opens on, and whether its list opens enabled.
enum class LoadFrequency : int {
    LoadEntry = 0,    // the 400 Hz entry (LoadFrequencyEntry); the list opens disabled
    SourceEntry = 1,  // the entry at or below the output's frequency; the list opens enabled outside DC
    // As SourceEntry, counted in the list's regular steps from its first AC
    // entry (Int(f / step) less the entries below it) and limited to the AC
    // entries: a last entry off the steps (900 Hz after 880 Hz) is reached
    // only where the steps would pass it.
    StepEntry = 2,
};

// How the window takes up the power group the output calls for when it opens.
enum class GroupAtLoad : int {
    // In DC the group is chosen as a click chooses it; in AC its button is
    // set and its table loaded, the test-frequency list left as it is.
    TableInAc = 0,
    // Chosen as a click chooses it in every mode: the frequency list follows the group.
    Chosen = 1,
};

// What choosing a test frequency does.
enum class FrequencySelect : int {
    Programmed = 0,  // the entry's frequency is programmed ("freq:slew 440;:freq <f>", settle, "freq:slew max")
    // The entry only names the data file: settle, "freq:slew max"; the
    // all-frequency acquisition alone programs each entry's frequency and
    // puts the output's frequency back afterwards.
    FileOnly = 1,
};

// The trigger commands of each linked range.
enum class TriggerOutput : int {
    // "trig:coun none"; the trigger output's mode and its source (BoT or
    // list) in two commands; AC ranges start synchronised at their phase angle.
    Separate = 0,
    // As Separate, with mode and source in one command; a list-driven
    // trigger takes "outp:ttlt:mode fstr".
    Combined = 1,
    // "trig:coun all", trigger output as Separate; ranges are never phase-synchronised.
    CountAllUnsynced = 2,
};

// How a waveform capture is armed.
enum class CaptureArm : int {
    SyncThenInit = 0,            // "trig:sync:sour phase" + "trig:sync:phas 0", then "init:seq3"
    SyncThenFrequencyQuery = 1,  // as SyncThenInit, the first capture asking "meas:freq?" instead of "init:seq3"
    InitOnly = 2,                // "init:seq3" without the phase synchronisation
};

// The simulated source's peak current.
enum class SimulatedPeak {
    TwiceLimit,        // twice the current limit; 0.15 A with the relay open
    // The current limit in AC, the current read-out's own text in DC; with
    // the relay open 0.15 A in AC, 0.05 A in DC.
    LimitOrCurrentInDc,
};

// Which harmonics are measured and how their limit is formed.
enum class SpectrumKind : int {
    CurrentOnly = 0,        // current harmonics; five grid columns, the limit as the table gives it
    // Current and voltage harmonics; seven grid columns, the limit relaxed
    // by the voltage distortion (D = B + RevisedLimitFactor x C).
    CurrentAndVoltage = 1,
};

// The captions of the two trigger-output options and the one a window opens on.
enum class TriggerButtons : int {
    ListFirst = 0,  // "List" (selected) and "BoT"
    BotFirst = 1,   // "Trig List" and "Trig BOT" (selected)
};

// The box of a failed acquisition: the error's text and the line naming
// the module, in the order the standard's window shows them.
enum class AcquisitionErrorOrder : int {
    ErrorThenModule = 0,
    ModuleThenError = 1,
};

// The captions of the measurement page's buttons.
enum class MeasButtons : int {
    Described = 0,  // "Update Meas.", "Acquire data at all frequencies", "clr" (tool tip), "Abort Meas."
    Plain = 1,      // "Update", "Auto Acquire", "Reset Peak" (no tool tip), "Abort"
    // "Update Meas.", "Acquire data at all frequencies", "Reset Peak" (no tool tip), "Abort"
    DescribedAcquire = 2,
};

// What a start refused at its checks leaves of the last run.
enum class RefusedStart : int {
    // "Complete test:" shows the loaded sequence's total again, and the
    // report record takes the end time.
    ShowsLoadedTotal = 0,
    // The last run's total stays in "Complete test:", and the record gets no
    // end time: a run that did not start has none.
    KeepsLastRun = 1,
};

// The per-phase read-outs of the measurement page: their captions and layout.
enum class ReadoutLayout : int {
    // A row per phase ("Phase A" ...) under a heading per reading ("Peak Curr (A):",
    // "Curr THD (%):", "Volt THD (%):"); the frequency box captioned "Frequency:".
    PhaseRows = 0,
    // A column per phase under "Phs A", "Phs B", "Phs C", a row per reading
    // ("Inrush Current (A):", "Current Distortion (%):", "Voltage Distortion (%):");
    // the frequency box captioned "Freq.".
    PhaseColumns = 1,
};

// ------------------------------------------------------------ power groups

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
    bool reportsPhaseAOnly = false;  // the report gives phase A alone, whatever the source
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

// One entry of the test-frequency list.
struct TestFrequency {
    QString text;      // "DC", "360_Hz", "400_Hz" (also the data-file tag)
    double hz = 0.0;   // 0 for "DC"
};

// ------------------------------------------------------------ sub-records

// How a sequence file is loaded and edited.
struct SequenceOptions {
    QString freqMask;          // "Freq" cells shown in this mask ("#0.00"); empty: as any number
    QString triggerColumn;     // heading of a per-step trigger column ("Trig"); empty: none
    bool multiLineComments = false;  // "Comment" and "Description" cells take several lines
    QString markedColumn;      // a column shown light yellow ("PhsB"); empty: none
};

// The harmonic measurements: orders, bandwidth and graph.
struct SpectrumLayout {
    int harmonics = 50;             // orders 1..harmonics are judged
    SpectrumKind kind = SpectrumKind::CurrentOnly;
    // Last order inside the bandwidth: multiplier x Int(x / f) on one phase,
    // Int(x / f) on three.
    double bandwidthSinglePhase = 16000.0;
    double bandwidthThreePhase = 16000.0;
    int bandwidthMultiplierSinglePhase = 3;
    int graphPoints = 25;
    // The harmonic graphs open on a fixed axis from 0 to the settings'
    // maximum, whatever the scale setting; the first data drawn apply it.
    bool fixedAxisAtLoad = false;
    bool voltageSpectrum() const { return kind == SpectrumKind::CurrentAndVoltage; }
    bool revisedLimit() const { return kind == SpectrumKind::CurrentAndVoltage; }
};

// Where the distortion limits live and what a missing total-distortion key reads.
struct LimitsFileInfo {
    QString fileName;              // "DO160_Distortion_Limits.ini"
    bool inLibraryFolder = true;   // else in the program folder
    QString ithdDefault = QStringLiteral("12.0");
    // A missing file, section or key reads as its default (the total's
    // default, harmonic limits 0: not judged) instead of judging nothing.
    bool missingReadsDefaults = false;
};

// How steps become list points and how a run starts, fails and ends.
struct StepOptions {
    bool hfCorrection = true;                            // VF600/700/800 factors by point frequency
    QString frequencyMask = QStringLiteral("##0.0");
    QString restoreFunction = QStringLiteral(";:func sin");  // appended to phase A's restore
    TriggerOutput trigger = TriggerOutput::Separate;
    bool yieldOnAbortRestore = true;
    bool restoreOnAbortAtOpen = false;  // "Revert to Steady State on Abort" ticked when the window opens
    QString startNote;  // written into the step description box by Start; empty: the box is left as it is
    DcRangeCheck rangeMaxCheck = DcRangeCheck::DcLimits; // which limits a DC run is checked against
    bool rangeTwo = true;                                // an AC third range has its own maximum
    // A source error during the run fails it: no acquisition after it and
    // no "Test Completed.".
    bool sourceErrorFailsRun = false;
    // "func:mode" and "func sin" only when the source has the advanced-features option.
    bool functionNeedsAdvanced = false;
    bool fixedModesAfterRun = false;  // the run puts the source back into fixed modes after its steps
    // The box of a source error after a range's ":init" (and of a source that
    // stays busy) opens with "Execution step aborted.", the error after it;
    // else the error comes first.
    bool stepAbortedFirst = false;
    // The trigger-output options stay usable during a run; each range takes
    // the one selected when its lists are sent.
    bool triggerOptionsDuringRun = false;
    RefusedStart refusedStart = RefusedStart::ShowsLoadedTotal;
};

// Waveform acquisition and the simulated source's readings.
struct AcquisitionOptions {
    CaptureArm arm = CaptureArm::SyncThenInit;
    bool delayWholeSum = true;         // delay Int(whole sum), else Int(record) + 1000/fmin + 10
    double defaultPeriodUsSingle = 0;  // sample interval when the source gives none (0: none)
    double defaultPeriodUsThree = 0;
    double simulatedPowerFactor = 0;   // simulation values (0: the engine's own)
    double simulatedVoltageThd = 0;
    SimulatedPeak simulatedPeak = SimulatedPeak::TwiceLimit;
    QString powerMask = QStringLiteral("###0.0");  // the apparent-power read-out of a live source
    // A data file read back shows the present programmed frequency in the
    // measured-frequency box (plain number text), not the stored text.
    bool readShowsPresentFrequency = false;
    // On LAN the waveform fetch asks for the waveform settings' blocks.
    bool lanFetchesTraceSettings = false;
    // The order of the two lines in the box of a failed acquisition.
    AcquisitionErrorOrder errorOrder = AcquisitionErrorOrder::ErrorThenModule;
    // The line of that box naming the module, as the standard's window spells it.
    QString moduleErrorLine = QStringLiteral("Error occurred in module AcquireMeasData.");
    // In AC or AC+DC a frequency of 0 leaves no block count: the measurement
    // ends with its error box and records nothing (else one block is taken).
    bool zeroFrequencyFails = false;
    // The window's load puts in the default sample interval whatever the
    // output; else only with the advanced-features option outside DC, where
    // the load works out its capture length.
    bool defaultPeriodAtLoadAlways = true;
};

// Texts and choices of the report.
// Which frequency blocks of its group a report writes.
enum class ReportedBlocks : int {
    MeasuredInRun = 0,  // those measured since the present run began
    WholePlan = 1,      // every block of the group, from its frequency's data file
};

struct ReportOptions {
    QString title;                // "RTCA/DO160 Test Report"
    QString revisionGroupFormat = QStringLiteral("Rev %1, %2");  // Bk504: letter, group report name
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
    bool harmonicStopsAtBwl = true;  // a harmonic-table row ends after its "BWL" cell
    ReportedBlocks blocks = ReportedBlocks::MeasuredInRun;
    // A report the template could not take whole: ask whether to keep it
    // (No keeps nothing), or keep it and say what is missing.
    bool askOnError = true;
    // Without a File-menu file the record names the test row's sequence by
    // its name (the structure table's cell), else by its whole path.
    bool sequenceByName = false;
    // The record filled at load takes its start time as end time; else the
    // end time stays empty until a run ends.
    bool endTimeAtLoad = true;
    // A block's frequency field holds the frequency as a plain number ("800"),
    // not the frequency box's text ("800.0 Hz").
    bool blockFrequencyAsNumber = false;
    // A block read back from its data file (a variable-frequency group) whose
    // file is missing or damaged is told at that block, in the words of the
    // window's own file reading; else one note names them all at the end.
    bool dataFileBoxPerBlock = false;
    // Non-empty: each place the template lacks is asked about as it is met,
    // under this first line ("Error in function ... of module ..."), with
    // "Do you wish to continue?" (No writes nothing), or only told where the
    // window asks nothing; else one question (or note) at the end.
    QString errorFunctionLine;
};

// Two cells of a group's test table that open another window of the program.
struct TableLink {
    int column = 0;            // test-table column of the link cells; 0: no link
    QString text;              // written into both cells
    int firstRevision = 0;     // RevisionIndex from which the text shows (before it the cells stay
                               // links holding " " and nothing)
    QString window;            // the window opened ("frmABD0100Dips")
    QString caption;           // its caption while opened from here
};

// Captions and look of the shared controls where the standards' windows differ.
struct WindowTexts {
    QString groupFrame = QStringLiteral("Power Group Test Table:");
    MeasButtons measButtons = MeasButtons::Described;
    ReadoutLayout readouts = ReadoutLayout::PhaseRows;
    QString totalPowerAc = QStringLiteral("Total VA        ");  // lblUnBal outside DC
    // The unbalance read-out's own label below the total; empty: the read-out
    // stands beside the total's box, captioned by what totalPowerAc holds
    // after a run of blanks ("Total VA                Unbal.").
    QString unbalanceLabel = QStringLiteral("Unbalance:");
    // The second line of the box that refuses to print in another report format.
    QString formatHint = QStringLiteral("Select MS Word from Options menu.");
    // The present-settings frame: the current limits' label and the frame's tool tip (empty: none).
    QString steadyCurrentLabel = QStringLiteral("Current (A):");
    QString steadyToolTip;
    QString printButton = QStringLiteral("Print Report");  // cmdPrint
    // The frame holding Start and Abort (fraExecControl); empty: no frame.
    QString execControlFrame;
    // Tool tips of the shared controls, by object name ("optExecutionControl(2)").
    QList<QPair<QString, QString>> controlToolTips;
};

// The engine's constants: the same for every standard.
constexpr int LoadFrequencyEntry = 2;     // the 400 Hz entry of every test-frequency list
constexpr int MaxTableColumns = 12;       // columns of a structure table
constexpr int MaxSequenceColumns = 25;    // columns of a sequence
constexpr int MaxRangePoints = 100;       // points of one list (a linked range)
constexpr double RevisedLimitFactor = 1.25;  // k of the revised limit D = B + k x C
constexpr int SequenceNumberWidth = 2;    // least digits of the report's "Ts" row numbers

// ------------------------------------------------------------ the profile

struct TestTableProfile {
    // The window: its name (also in "Error loading <name>."), caption and
    // help topic; its open flag and remembered revision (TableSettings.h),
    // and how that revision is taken up.
    QString windowName;         // "frmDO160Tables"
    QString caption;            // "RTCA DO160 Test Tables"
    int helpTopic = 0;
    bool* openFlag = nullptr;
    int* storedRevision = nullptr;
    RevisionMemory revisionMemory = RevisionMemory::ReadAndWritten;
    int revisionEntry = 0;      // the entry opened when the remembered one is not read or out of range
    // The source's settings are read again at each activation; else the
    // activation lets pending window events run and, on a serial link, gives
    // the source 0.5 s more before it reads the settings on hand.
    bool rereadSourceAtActivation = false;
    // The top of the user-data frame lies this many twips above the bottom
    // of the client area (status bar included) at every window size; 0: the
    // frame keeps its own height above the status bar.
    int userDataTopTwips = 1425;
    // The hourglass pointer shows while the window opens.
    bool busyPointerAtLoad = false;
    // With user libraries listed, the window opening selects the list's first
    // entry (loading its table) before the entry it opens on.
    bool userLibrariesOpenFirstEntry = false;

    // Library files: what the structure tables, waveform lists, user-library
    // list and measurement data files are called and where they lie.
    QString libraryTag;           // "DO160": the default of the user-library and data-file names
    QString userLibrariesFile;    // program folder; empty: <tag>UserTestLibraries.txt
    // An empty line (or field) of that file is an empty list entry, so the
    // entries after it keep their list positions; else it is skipped.
    bool userLibraryEmptyEntries = false;
    QString structurePrefix;      // "DO160_Structure_" (+ group code + ".ini")
    int structureFirstColumn = 0; // first column of a structure table's header row
    QString waveformListPattern;  // "DO160%1_WaveformList.txt", %1 = revision letter
    WaveformRule waveformRule = WaveformRule::SendMissing;
    bool errorQueueAfterWaveforms = true;  // the load reads the error queue after the waveform list
    QString dataFilePrefix;       // empty: MeasData_<tag>_ (+ frequency text + ".txt")
    // Fractions in the data files: 0.5, or .5 with Drop.
    numtext::LeadingZero dataFileLeadingZero = numtext::LeadingZero::Keep;
    // The data files lie in the operator's report folder when one is set
    // (else in the Reports folder beside the libraries).
    bool dataFileInReportFolder = false;
    // Reading a data file back: in DC the power-factor and distortion boxes
    // of each phase keep their texts (the file's are dropped).
    bool dataFileDcKeepsRatios = false;
    // Reading a data file back leaves the verdict boxes as they were: the
    // distortion verdict's colour and the power-factor limits and verdict.
    bool dataFileKeepsVerdicts = false;
    // The standard judges the power factor: its data files end with the
    // power-factor limits and verdict as shown, so that a report block read
    // back from a frequency's file gives that frequency's verdict, not the
    // last measurement's. The engine's own window judges none and writes
    // none.
    bool dataFilePowerFactor = false;
    QString dialogLabel;          // "RTCA/DO160 Test File"

    // Revisions: built-in library entries (then the user libraries), how far
    // RevisionIndex goes and the letter it names.
    QStringList builtInRevisions;  // list texts, also folder names
    int revisionIndexMax = -1;     // RevisionIndex is clamped to 0..max (-1: not clamped)
    int revisionLetterBase = 65;   // letter = character (base + RevisionIndex)

    // Power groups: the buttons, their label, what choosing one loads, and
    // where a mode change that no longer fits the group moves to.
    QList<PowerGroup> groups;
    // The group label: %1 revision letter, %2 group code, %3 group caption.
    QString groupLabelFormat = QStringLiteral("%3");
    // The group label after File > New, as groupLabelFormat with %4 the
    // letter of character code 65 + group index; empty: groupLabelFormat.
    QString newFileLabelFormat;
    bool groupChoiceLoadsFirstTest = true;  // an accepted group loads its table's first test
    GroupAtLoad groupAtLoad = GroupAtLoad::TableInAc;
    // A three-phase group checked when the source turns single-phase stays
    // checked (its button disabled) at activation, no message; else the
    // mode's fallback group replaces it.
    bool singlePhaseKeepsGroup = false;
    // Choosing the revision already chosen loads the first test of the table
    // again (the table itself is not reloaded); else it changes nothing.
    bool sameRevisionReloadsFirstTest = false;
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
    // Choosing an entry that names the folder already in use changes
    // nothing, not even the list position the revision letter follows;
    // else the new position is taken and the group rules applied again.
    bool sameRevisionChangesNothing = false;

    // Test frequencies: the list, the entry the window opens on, what a
    // choice does and how a measured frequency maps to an entry.
    QList<TestFrequency> frequencies;
    LoadFrequency loadFrequency = LoadFrequency::LoadEntry;
    FrequencySelect frequencySelect = FrequencySelect::Programmed;
    int frequencySettleMs = 1100;  // wait after choosing a test frequency
    // A measured frequency above this one maps to the last entry (a list
    // whose last entry stands off its regular steps, 880 Hz then 900 Hz);
    // 0: the entry at or below the frequency throughout.
    double frequencyMatchTopHz = 0.0;
    // Choosing "DC" outside DC mode selects the first AC entry, whose own
    // choice runs at once, nested; the outer choice then goes on with that
    // entry, so its commands go out twice. Else the entry is chosen once.
    bool dcEntryRunsNested = true;

    // The run: sequence editing, the trigger-output options, the commands
    // of a range and the end of a run.
    SequenceOptions sequence;
    bool phaseDisplayAtStart = true;  // "Show Phase B, C data" ticked when the window opens
    TriggerButtons triggerButtons = TriggerButtons::ListFirst;
    QString triggerFrame = QStringLiteral("Trig Out Source:");  // the frame the two options sit in
    StepOptions steps;

    // Measurements and verdicts: harmonics, distortion limits, captures.
    SpectrumLayout spectrum;
    LimitsFileInfo limits;
    AcquisitionOptions acquisition;

    // The report, the shared controls' texts, and test-table cells that
    // open another window.
    ReportOptions report;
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
    // The text of a test-table cell that links to another window (link);
    // nullopt for every other cell.
    std::optional<QString> linkCellText(int group, int revisionIndex, int row, int column) const;
    // The list entry a window opens on for a stored revision.
    int revisionEntryAtOpen(int stored, int entryCount) const;
    // Whether the entry left is kept in the stored revision at close.
    bool revisionWrittenAtClose() const { return revisionMemory != RevisionMemory::ReadOnly; }
    // The first line of the box that reports a failed load.
    QString loadErrorText() const { return QStringLiteral("Error loading ") + windowName + QLatin1Char('.'); }
};

// The texts of the measurement page's buttons.
struct MeasButtonTexts {
    QString update, acquireAll, resetPeak, resetPeakTip, abort;
};
MeasButtonTexts MeasButtonTextsOf(MeasButtons buttons);
// The captions of the trigger-output options: the list option, the BoT option.
QStringList TriggerButtonCaptions(TriggerButtons buttons);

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

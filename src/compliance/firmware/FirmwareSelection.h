#pragma once
#include <core/NumberEntry.h>
#include <core/SourceTypes.h>
#include <QList>
#include <QString>
#include <QStringList>

// What the operator has chosen in a firmware-driven test window, kept apart
// from the window: the standard or revision, group, phase and test
// frequency options, the test boxes of each tab, the DO-160 parameters and
// the report's user data. The windows show it and write the operator's
// changes into it; the run, the group test files and the reports read it.

enum class FirmwareWindow { Do160, Mil704, Ms704 };

struct TestBox {
    QString caption;      // also its key in the group test file
    int value = 0;        // 0 clear, 1 ticked, 2 greyed
    bool visible = true;
    bool enabled = true;
    bool ticked() const { return value == 1; }
    // A box takes part in a run only when the operator can see and use it.
    bool runs() const { return value == 1 && visible && enabled; }
};

struct TestGroup {
    QString arrayName;    // "chkNormal", ...
    QString tabCaption;   // the tab the boxes lie on
    QString fileSection;  // section in the group test file; empty: not stored
    int firstEntry = 0;   // command table entry of box 0
    QList<TestBox> boxes;
};

// A group of boxes named by its array, tab, file section, first entry in
// the command table and captions.
TestGroup MakeTestGroup(const char* array, const char* tab, const char* section, int first, const QStringList& captions);

struct FirmwareSelection {
    FirmwareWindow window = FirmwareWindow::Do160;
    QList<TestGroup> groups;

    QStringList standardCaptions;   // optStandard
    QList<bool> standardEnabled;
    int standard = 0;
    QStringList groupCaptions;      // optGroup (DO-160)
    bool groupVisible = false;
    int group = 0;
    QStringList phaseCaptions{"A", "B", "C", "All"};
    QList<bool> phaseEnabled{true, true, true, true};
    bool phaseFrameEnabled = true;
    int phase = 0;
    QStringList testFreqCaptions;   // optTestFreq (MIL-STD-704)
    bool testFreqVisible = false;
    int testFreq = 0;

    // DO-160 parameters.
    QStringList freqModList, voltModList, interruptList;
    QString freqMod, voltMod, interrupt, repeat = "2";

    // User data and observations.
    QString eut, testedBy = "Test department", comment, site, temperature = QString::fromUtf8("25 \u00b0C"),
                humidity = "95 %", pressure, observations;

    // The nominal frequency label.
    QString nominalFrequencyText;

    // The group test file last opened or saved (empty: none); the run's
    // report names it.
    QString testFileName;

    TestBox& box(int group, int index) { return groups[group].boxes[index]; }
    const TestBox& box(int group, int index) const { return groups[group].boxes[index]; }
    int groupIndex(const QString& arrayName) const;
    TestBox* find(const QString& arrayName, int index);
};

// The source facts the windows adapt to, read from the shared state in one place.
struct FirmwareSourceFacts {
    bool linked = false;
    bool threePhase = false;
    bool splitPhase = false;
    OutputMode outputMode = OutputMode::Ac;
    VoltRange voltRange = VoltRange::High;
    float frequency = 400;
};
FirmwareSourceFacts CurrentFirmwareFacts();

// Hides a box and clears it: a hidden box never runs.
void HideAndClear(TestBox& b);

// ---- DO-160 window ----
FirmwareSelection MakeDo160Selection();
// Standard option k selected (with the click handling when it changes).
void Do160SetStandard(FirmwareSelection& s, int k);
void Do160SetGroup(FirmwareSelection& s, int k);
void Do160SetPhase(FirmwareSelection& s, int k);
void Do160UpdateTestVisibility(FirmwareSelection& s);
void Do160FillInterrupts(FirmwareSelection& s);
void Do160GroupNames(FirmwareSelection& s);
// The activation: phase options, boxes, standard and group from the source
// (queried with a link), nominal frequency and the surge box.
void Do160Activate(FirmwareSelection& s, const FirmwareSourceFacts& f);
// How many times the power interruption test runs: a whole number from 1
// to 9, typed into its box or read from a group test file alike.
EntryRule Do160RepeatRule();

// ---- Legacy MIL-STD-704 window ----
FirmwareSelection MakeMil704Selection();
void Mil704SetStandard(FirmwareSelection& s, int k, const FirmwareSourceFacts& f);
void Mil704Activate(FirmwareSelection& s, const FirmwareSourceFacts& f);

// Ticks (1) or clears (0) the boxes of a tab that the operator can use; the
// DO-160 window also leaves disabled boxes alone. Other tabs: nothing.
void SelectAllOnTab(FirmwareSelection& s, int tab, int value);

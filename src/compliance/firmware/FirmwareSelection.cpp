/*
 * Builds the starting selections of the DO-160 and legacy MIL-STD-704 windows and keeps their
 * dependent fields in step as options change. The two Make functions lay out the test groups and
 * option lists, and the Activate functions then adapt that layout to a snapshot of source facts,
 * querying a linked source for its standard. Setters write one option and refresh what depends on
 * it, such as box visibility or the interrupt list. Activation relies on the groups and boxes
 * standing at the indexes the Make functions gave them, because boxes are addressed by position.
 */
#include "FirmwareSelection.h"
#include <core/CommandServices.h>
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <platform/NumberText.h>
#include <cmath>

int FirmwareSelection::groupIndex(const QString& arrayName) const
{
    for (int i = 0; i < groups.size(); ++i)
        if (groups.at(i).arrayName == arrayName)
            return i;
    return -1;
}

// An unknown array name or an index outside the group gives null, so a caller can pass names and
// numbers read from elsewhere. The pointer leads into the selection's own list and lasts only as
// long as that list is neither changed in size nor replaced.
TestBox* FirmwareSelection::find(const QString& arrayName, int index)
{
    const int g = groupIndex(arrayName);
    if (g < 0 || index < 0 || index >= groups.at(g).boxes.size())
        return nullptr;
    return &groups[g].boxes[index];
}

// Takes a copy of the shared state at the moment of the call; later changes of the source show
// only in a new call.
FirmwareSourceFacts CurrentFirmwareFacts()
{
    FirmwareSourceFacts f;
    f.linked = gInterfaceType != LinkKind::None;
    f.threePhase = gThreePhase == PhaseMode::Three;
    // Limits of 0 and 120 both count as not split; another value, such as 180, sets the flag.
    f.splitPhase = gPhaseLimit != 0 && gPhaseLimit != 120;
    f.outputMode = gOutputMode;
    f.voltRange = gVoltRange;
    f.frequency = gFrequency;
    return f;
}

// Clearing the value as well means a box that is shown again later comes back unticked.
void HideAndClear(TestBox& b)
{
    b.visible = false;
    b.value = 0;
}

TestGroup MakeTestGroup(const char* array, const char* tab, const char* section, int first, const QStringList& captions)
{
    TestGroup g;
    g.arrayName = QString::fromLatin1(array);
    g.tabCaption = QString::fromLatin1(tab);
    g.fileSection = QString::fromLatin1(section);
    g.firstEntry = first;
    // Only the caption is given, so each box starts clear, visible and enabled.
    for (const QString& c : captions)
        g.boxes.append(TestBox{c});
    return g;
}

namespace {

// Phase options as both windows set them on activation.
void applyPhaseOptions(FirmwareSelection& s, const FirmwareSourceFacts& f)
{
    // Without three phases the choice is forced to option 0 and the frame is locked. With three
    // phases each activation chooses option 3 (All) again, whatever was chosen before, and a
    // split-phase source loses option 1 (B).
    if (!f.threePhase) {
        s.phaseFrameEnabled = false;
        s.phase = 0;
        s.phaseEnabled = {true, false, false, false};
    } else {
        s.phaseFrameEnabled = true;
        s.phaseEnabled = {true, !f.splitPhase, true, true};
        s.phase = 3;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// DO-160
// ---------------------------------------------------------------------------

FirmwareSelection MakeDo160Selection()
{
    FirmwareSelection s;
    s.window = FirmwareWindow::Do160;
    // The first entries follow from the box counts: 10 boxes from entry 0, then 3 from entry 10,
    // then 6 from entry 13. Adding or removing a box shifts the entries of the groups after it.
    s.groups << MakeTestGroup("chkNormal", "Normal State", "Normal State test", 0,
                          {"Voltage and Frequency Minimum (16.5.1.1)", "Voltage and Frequency Maximum (16.5.1.1)",
                           "Voltage Unbalance (16.5.1.1)", "Frequency Modulation (16.5.1.3)",
                           "Waveform Distortion (16.6.3)", "Voltage Modulation (16.5.1.2)",
                           "Voltage Surge (16.5.1.5.1)", "Power Interruption (16.5.1.4) #",
                           "Frequency Transients (16.5.1.5.2)", "Frequency Variations (16.5.1.6)"});
    s.groups << MakeTestGroup("chkEmergency", "Emergency", "Emergency State test", 10,
                          {"Voltage and Frequency Minimum (16.5.1.1)", "Voltage and Frequency Maximum (16.5.1.1)",
                           "Voltage Unbalance (16.5.1.1)"});
    s.groups << MakeTestGroup("chkAbnormal", "Abnormal", "Abnormal State test", 13,
                          {"Voltage Minimum (16.5.3.1)", "Voltage Maximum (16.5.3.1)", "Voltage Under (16.5.3.2)",
                           "Voltage Surge (16.5.3.3.1)", QString::fromUtf8("Voltage Unbalance (3 \u00f8) (16.5.3.1)"),
                           "Frequency Transient (16.5.3.3.2)"});
    s.groups[0].boxes[8].visible = false;
    s.groups[0].boxes[9].visible = false;
    s.groups[2].boxes[5].visible = false;
    s.standardCaptions = {"RTCA", "RTCA2", "EUROCAE", "AIRBUS"};
    s.standardEnabled = {true, true, true, true};
    s.groupCaptions = {"Group 1", "Group 2", "Group 3"};
    s.freqModList = {"0.014", "0.02", "0.05", "0.1", "0.2", "0.5", "1.0", "2.0", "5.0", "10", "20", "50", "100"};
    s.voltModList = {"1.0", "2.0", "5.0", "10", "20", "50", "100", "200"};
    s.freqMod = s.freqModList.first();
    s.voltMod = s.voltModList.first();
    // Both calls read the standard, group and phase, which still have their defaults of 0 here, so
    // the list starts as 1 to 15.
    Do160FillInterrupts(s);
    Do160UpdateTestVisibility(s);
    return s;
}

// With standard 1 or 2 the group decides between two sets of boxes. For example, standard 2 with
// group index 1 shows normal box 9 and hides and clears normal box 8 and abnormal box 5.
void Do160UpdateTestVisibility(FirmwareSelection& s)
{
    TestBox& n8 = s.box(0, 8);
    TestBox& n9 = s.box(0, 9);
    TestBox& a4 = s.box(2, 4);
    TestBox& a5 = s.box(2, 5);
    if (s.standard == 1 || s.standard == 2) {
        if (s.group == 0) {
            n8.visible = true;
            HideAndClear(n9);
            a5.visible = true;
        } else {
            HideAndClear(n8);
            n9.visible = true;
            HideAndClear(a5);
        }
        // Within these standards the three-phase unbalance box needs both standard 1 and the All
        // phase option, which is why a phase change also comes through here.
        if (s.standard == 1 && s.phase == 3)
            a4.visible = true;
        else
            HideAndClear(a4);
    } else {
        HideAndClear(n8);
        HideAndClear(n9);
        HideAndClear(a5);
    }
}

// Standard 0 or 3 offers 1 to 15, standard 1 or 2 adds 16 to 18, and group index 1 or 2 under
// those adds 21 to 26, making 24 entries. Numbers 19 and 20 are not offered.
void Do160FillInterrupts(FirmwareSelection& s)
{
    s.interruptList.clear();
    for (int i = 1; i <= 15; ++i)
        s.interruptList << QString::number(i);
    if (s.standard == 1 || s.standard == 2) {
        for (int i = 16; i <= 18; ++i)
            s.interruptList << QString::number(i);
        if (s.group == 1 || s.group == 2)
            for (int i = 21; i <= 26; ++i)
                s.interruptList << QString::number(i);
    }
    // Each refill drops the earlier choice and goes back to "1", since the old number may not be
    // in the new list.
    s.interrupt = s.interruptList.first();
}

void Do160GroupNames(FirmwareSelection& s)
{
    if (s.standard == 2) {
        s.groupVisible = true;
        s.groupCaptions = {"Group 1", "Group 2", "Group 3"};
    } else if (s.standard == 1) {
        s.groupVisible = true;
        s.groupCaptions = {"A(CF)", "A(NF)", "A(WF)"};
    } else {
        // The captions stay in place while hidden, so the range check in Do160SetGroup still has
        // three entries to count.
        s.groupVisible = false;
    }
}

void Do160SetStandard(FirmwareSelection& s, int k)
{
    // Choosing the present standard again changes nothing, which keeps the chosen interrupt from
    // being reset by a refill.
    if (k < 0 || k >= s.standardCaptions.size() || k == s.standard)
        return;
    s.standard = k;
    Do160FillInterrupts(s);
    Do160GroupNames(s);
    Do160UpdateTestVisibility(s);
}

void Do160SetGroup(FirmwareSelection& s, int k)
{
    if (k < 0 || k >= s.groupCaptions.size() || k == s.group)
        return;
    // The new group must be stored first, because both calls below read it.
    s.group = k;
    Do160FillInterrupts(s);
    Do160UpdateTestVisibility(s);
}

void Do160SetPhase(FirmwareSelection& s, int k)
{
    if (k < 0 || k > 3)
        return;
    // The interrupt list does not depend on the phase, so only the visibility is refreshed.
    s.phase = k;
    Do160UpdateTestVisibility(s);
}

void Do160Activate(FirmwareSelection& s, const FirmwareSourceFacts& f)
{
    const int phase = s.phase;
    applyPhaseOptions(s, f);
    // A phase chosen here runs its click handling as the operator's does.
    if (s.phase != phase)
        Do160UpdateTestVisibility(s);
    // Called here as well because Do160SetStandard returns early when the standard has not changed
    // and would then leave the group names as they were.
    Do160GroupNames(s);
    s.box(0, 0).caption = "Voltage and Frequency Minimum (16.5.1.1)";
    s.box(0, 1).caption = "Voltage and Frequency Maximum (16.5.1.1)";
    s.box(1, 0).caption = "Voltage and Frequency Minimum (16.5.1.1)";
    s.box(1, 1).caption = "Voltage and Frequency Maximum (16.5.1.1)";
    for (int g : {0, 1}) {
        TestBox& b = s.box(g, 2);
        if (f.threePhase)
            b.visible = true;
        else
            HideAndClear(b);
    }
    s.box(0, 3).visible = true;
    s.box(0, 4).visible = true;
    s.box(0, 5).caption = "Voltage Modulation (16.5.1.2)";
    if (!f.linked) {
        Do160SetStandard(s, 0);
        Do160SetGroup(s, 0);
    } else {
        DelayMs(1000);
        const QString stan = Query(0, "do160:stan?", 1).toUpper();
        // A reply that matches none of the names below, an empty one included, selects standard 0.
        // A plain "RTCA" reply also ends there, as only "RTCA2" is looked for.
        int k = 0;
        if (stan.contains("EUR"))
            k = 2;
        else if (stan.contains("AIRB"))
            k = 3;
        else if (stan.contains("RTCA2"))
            k = 1;
        Do160SetStandard(s, k);
        // The group is set after the standard because its refill and visibility depend on the
        // standard in force.
        const QString gro = Query(0, "do160:gro?", 1).trimmed().toUpper();
        if (const auto v = ReplyNumber(gro)) {
            const qint64 g = numtext::roundHalfEven(*v);
            // Numeric replies count from 1, so "2" selects index 1. A number outside 1 to 3 leaves
            // the group unchanged, as does text that is not listed below.
            if (g >= 1 && g <= s.groupCaptions.size())
                Do160SetGroup(s, int(g - 1));
        } else if (gro == "ACF") {
            Do160SetGroup(s, 0);
        } else if (gro == "ANF") {
            Do160SetGroup(s, 1);
        } else if (gro == "AWF") {
            Do160SetGroup(s, 2);
        }
    }
    s.nominalFrequencyText = numtext::formatMask(f.frequency, "###", DisplayDecimalChar()) + " Hz";
    // In the low range the box is disabled but keeps its value: a tick does not run while disabled
    // and counts again once the range allows it.
    TestBox& surge = s.box(2, 3);
    if (f.voltRange != VoltRange::Low) {
        surge.enabled = true;
        surge.caption = "Voltage Surge (16.5.3.3.1)";
    } else {
        surge.enabled = false;
        surge.caption = "Voltage Surge - Requires High V Range";
    }
}

EntryRule Do160RepeatRule()
{
    // The limits stand here as numbers, as text and in the message, and RepeatCount keeps the same
    // range, so they have to change together.
    return EntryRule{QStringLiteral("0"), EntryRange{1, 9, QStringLiteral("1"), QStringLiteral("9"), true},
                     QStringLiteral("Repeat"),
                     QStringLiteral("The power interruption test is repeated 1 to 9 times.")};
}

// ---------------------------------------------------------------------------
// Legacy MIL-STD-704
// ---------------------------------------------------------------------------

FirmwareSelection MakeMil704Selection()
{
    FirmwareSelection s;
    s.window = FirmwareWindow::Mil704;
    // The groups take consecutive table entries: 7 boxes from 0, 4 from 7, 2 from 11 and 4 from
    // 13, ending at entry 16.
    s.groups << MakeTestGroup("chkNormal", "Steady State", "Normal State test", 0,
                          {"Voltage Test (5.2.3)", "Voltage Modulation Test (5.2.3)", "Voltage Unbalance Test",
                           "Voltage Phase Unbalance (5.2.3)", "Waveform Distortion (5.2.3)", "Frequency Test (5.2.3)",
                           "Frequency Modulation Test (5.2.3)"});
    s.groups << MakeTestGroup("chkTransient", "Transient", "Transient State test", 7,
                          {"Voltage High (5.2.3)", "Voltage Low (5.2.3)", "Frequency High (5.2.3)",
                           "Frequency Low (5.2.3)"});
    s.groups << MakeTestGroup("chkEmergency", "Emergency", "Emergency State test", 11,
                          {"Voltage Test (5.2.5)", "Frequency Test (5.2.5)"});
    s.groups << MakeTestGroup("chkAbnormal", "Abnormal", "Abnormal State test", 13,
                          {"Over Voltage Test (5.2.4)", "Under Voltage Test (5.2.4)", "Over Frequency Test (5.2.4)",
                           "Under Frequency Test (5.2.4)"});
    s.standardCaptions = {"704D-1980", "704E-1991", "704F-2004"};
    s.standardEnabled = {true, true, true};
    s.standard = 1;
    s.testFreqCaptions = {"400 Hz", "VAR", "60 Hz"};
    s.testFreq = 0;
    s.testFreqVisible = false;
    return s;
}

// Unlike the DO-160 setter this does not return when the standard is unchanged, because the
// visibility of the test frequency also depends on the output mode.
void Mil704SetStandard(FirmwareSelection& s, int k, const FirmwareSourceFacts& f)
{
    if (k < 0 || k >= s.standardCaptions.size())
        return;
    s.standard = k;
    s.testFreqVisible = f.outputMode != OutputMode::Dc && k == 2;
}

void Mil704Activate(FirmwareSelection& s, const FirmwareSourceFacts& f)
{
    applyPhaseOptions(s, f);
    const bool dc = f.outputMode == OutputMode::Dc;
    // One box, and so one table entry, serves the unbalance test with AC and the ripple test with
    // DC.
    TestBox& unb = s.box(0, 2);
    if (!dc) {
        if (f.threePhase)
            unb.visible = true;
        else
            HideAndClear(unb);
        unb.caption = "Voltage Unbalance Test";
    } else {
        unb.caption = "Voltage Ripple Test";
    }
    // Pairs of group and box index, so {1, 2} is Transient, Frequency High. With DC these are
    // hidden and cleared, which leaves the voltage tests and the ripple box.
    const QList<QPair<int, int>> acOnly = {{0, 1}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {1, 2},
                                           {1, 3}, {2, 1}, {3, 2}, {3, 3}};
    for (const auto& [g, i] : acOnly) {
        if (dc)
            HideAndClear(s.box(g, i));
        else
            s.box(g, i).visible = true;
    }
    if (f.linked) {
        DelayMs(1000);
        const QString vers = Query(0, "mil704:vers?", 1).toUpper();
        // F is looked for before D, and a reply with neither letter selects index 1, the 704E
        // revision.
        Mil704SetStandard(s, vers.contains('F') ? 2 : vers.contains('D') ? 0 : 1, f);
        const QString freq = Query(0, "mil704:freq?", 1).toUpper();
        s.testFreq = freq.contains("60") ? 2 : freq.contains("VFR") ? 1 : 0;
    }
    // Comes after the queries so that a 60 Hz source ends with 704F and the 60 Hz option, whatever
    // it replied. The comparison is exact: 59.9 does not count as 60.
    if (f.frequency == 60.0f) {
        s.standardEnabled[0] = false;
        s.standardEnabled[1] = false;
        Mil704SetStandard(s, 2, f);
        s.testFreq = 2;
    } else {
        // Sets the same standard again to bring the test frequency's visibility in line with the
        // present output mode.
        Mil704SetStandard(s, s.standard, f);
    }
    s.nominalFrequencyText = dc ? QStringLiteral("DC")
                                : numtext::formatMask(f.frequency, "###", DisplayDecimalChar()) + " Hz";
}

// Tabs count from 1, so tab 1 is group 0. Hidden or disabled boxes keep their value when clearing
// as well as when ticking.
void SelectAllOnTab(FirmwareSelection& s, int tab, int value)
{
    if (tab < 1 || tab > s.groups.size())
        return;
    for (TestBox& b : s.groups[tab - 1].boxes)
        if (b.visible && b.enabled)
            b.value = value;
}

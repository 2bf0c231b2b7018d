/*
 * Keeps the choices of the MIL-STD-704 window consistent and turns them into the source's set-up
 * commands. A changed revision decides which power groups may be chosen, the group decides the
 * test frequencies, the test boxes and the distortion limits, and Ms704ReadSelections then copies
 * the result into the record that SetupCommands reads. The handlers call one another, and the ones
 * for revision and group return at once when the value is unchanged, which is what ends the
 * cascade. The nominal frequency is shared through the global gFrequency, so a frequency change
 * has to write it together with the option index.
 */
#include "Ms704Selection.h"
#include <core/CommandServices.h>
#include <core/SourceState.h>
#include <platform/Clock.h>
#include <platform/NumberText.h>
#include <platform/Paths.h>
#include <QDir>
#include <cmath>

namespace {

// A null box is skipped, so results of find() can be passed straight in. Disabling also zeroes the
// value, so a test the group cannot run does not stay selected; enabling leaves the value alone,
// so a box cleared earlier comes back empty.
void setEnabledAndClear(TestBox* b, bool enable)
{
    if (!b)
        return;
    b->enabled = enable;
    if (!enable)
        b->value = 0;
}

}  // namespace

Ms704Selection MakeMs704Selection()
{
    // The number given to each group is the count of boxes before it: 8 normal tests put the
    // transients at 8, their 6 put the transfer at 14, then 15, 24 and 28. Adding or removing a
    // box means shifting the number of every later group.
    Ms704Selection m;
    FirmwareSelection& s = m.base;
    s.window = FirmwareWindow::Ms704;
    s.groups << MakeTestGroup("chkNormal", "Normal (1)", "Normal State test", 0,
                      {"Steady State Limits, Nominal Voltage (Method 102)",
                       "Steady State Limits, High Voltage (Method 102)",
                       "Steady State Limits, Low Voltage (Method 102)", "Steady State Limits, Unbalance (Method 102)",
                       "Voltage Phase Difference (Method 103)", "Voltage Modulation (Method 104)",
                       "Frequency Modulation (Method 105)", "Voltage, Total Distortion (Method 107)"});
    s.groups << MakeTestGroup("chkTransients", "Norm Transients (1)", "", 8,
                      {"Voltage Transient, Over (Method 109)", "Voltage Transient, Under (Method 109)",
                       "Voltage Transient, Combination (Method 109)", "Frequency Transient, Over (Method 110)",
                       "Frequency Transient, Under (Method 110)", "Frequency Transient, Combination (Method 110)"});
    s.groups << MakeTestGroup("chkTransfer", "Transfer (2)", "Transient State test", 14, {"Power Interrupt (Method 201)"});
    s.groups << MakeTestGroup("chkAbnormal", "Abnormal (3)", "Abnormal State test", 15,
                      {"Abnormal Limits, Nominal (Method 301)", "Abnormal Limits, Low (Method 301)",
                       "Abnormal Limits, High (Method 301)", "Abnormal Voltage Transients Over (Method 302)",
                       "Abnormal Voltage Transients Under (Method 302)",
                       "Abnormal Voltage Transients Combination (Method 302)",
                       "Abnormal Frequency Transients Over (Method 303)",
                       "Abnormal Frequency Transients Under (Method 303)",
                       "Abnormal Frequency Transients Combination (Method 303)"});
    s.groups << MakeTestGroup("chkEmergency", "Emergency (4)", "Emergency State test", 24,
                      {"Voltage and Frequency, Nominal (Method 401)", "Voltage and Frequency, Low (Method 401)",
                       "Voltage and Frequency, High (Method 401)", "Voltage and Frequency, Unbalance (Method 401)"});
    s.groups << MakeTestGroup("chkPowerFail", "Power Failure (6)", "", 28,
                      {"Three Phases (Method 601)", "Combination, One Phase (Method 602)",
                       "Combination, Two Phases (Method 602)", "Phase Reversal (Method 603)"});
    s.standardCaptions = {"704A", "704B", "704C", "704D-1980", "704E-1991", "704F-2004"};
    s.standardEnabled = {true, true, true, true, true, true};
    // These defaults go into the options only. The record keeps its own initial values until
    // Ms704ReadSelections runs, and neither the limits nor gFrequency is set here.
    s.standard = 5;
    s.groupCaptions = {"TAC - Three Phase AC, Fixed Frequency", "TVF - Three Phase AC, Variable Frequency",
                       "SAC - Single Phase AC, Fixed Frequency", "SVF - Single Phase AC, Variable Frequency",
                       "SXF - Single Phase AC, 60 Hz Frequency"};
    s.groupVisible = true;
    s.group = 0;
    s.testFreqCaptions = {"800 Hz", "600 Hz", "400 Hz", "360 Hz", "60 Hz"};
    s.testFreqVisible = true;
    s.testFreq = 2;
    s.phase = 0;
    s.observations = QStringLiteral("Observations:\n");
    return m;
}

QString TestConditionText(int index)
{
    if (index >= 0 && index < 26)
        return QString(QChar('A' + index));
    // Past Z the letter is doubled rather than counted on as in a spreadsheet: 26 gives "AA", 27
    // gives "BB" and 43 gives "RR". An index outside the range falls back to the first condition.
    if (index >= 26 && index < kMs704TestConditions)
        return QString(2, QChar('A' + index - 26));
    return QStringLiteral("A");
}

double TestFreqValue(int index)
{
    static const double v[] = {800.0, 600.0, 400.0, 360.0, 60.0};
    return index >= 0 && index < 5 ? v[index] : 0.0;
}

// The match is within half a hertz, so 400.3 finds index 2 while 405 finds nothing and returns -1.
// Callers must handle the -1 before using it as an index.
int TestFreqIndexOf(double hz)
{
    for (int i = 0; i < 5; ++i)
        if (std::fabs(TestFreqValue(i) - hz) < 0.5)
            return i;
    return -1;
}

QString FreqIndexName(int index)
{
    static const char* const n[] = {"800_Hz", "600_Hz", "400_Hz", "360_Hz", "60_Hz"};
    return index >= 0 && index < 5 ? QString::fromLatin1(n[index]) : QStringLiteral("???_Hz");
}

// The table follows the order of PowerGroup, and the same codes are sent to the source and looked
// for in its reply. An index outside it gives an empty string, which any reply would contain, so a
// search must stay within 0..4.
QString PowerGroupCode(int g)
{
    static const char* const c[] = {"TAC", "TVF", "SAC", "SVF", "SXF"};
    return g >= 0 && g < 5 ? QString::fromLatin1(c[g]) : QString();
}

bool IsVariableFrequencyGroup(int g) { return g == int(PowerGroup::Tvf) || g == int(PowerGroup::Svf); }
bool IsThreePhaseGroup(int g) { return g == int(PowerGroup::Tac) || g == int(PowerGroup::Tvf); }

// Interpolates linearly between fixed points, with neighbouring bands meeting at 200 VA for 1000,
// 410 for 4000, 660 for 12000 and 830 for 21000. A total of 2500 VA gives 1500 * 210 / 3000 + 200
// = 305 VA. Below the first point and above 30000 VA the limit is a plain share of the total.
float GetUnbalanceLimit(float x)
{
    if (x < 1000.0f)
        return 0.2f * x;
    if (x < 4000.0f)
        return (x - 1000.0f) * 210.0f / 3000.0f + 200.0f;
    if (x < 12000.0f)
        return (x - 4000.0f) * 250.0f / 8000.0f + 410.0f;
    if (x < 21000.0f)
        return (x - 12000.0f) * 170.0f / 9000.0f + 660.0f;
    if (x <= 30000.0f)
        return (x - 21000.0f) * 170.0f / 9000.0f + 830.0f;
    return 0.033f * x;
}

// Each index is clamped before use, so a record out of range still yields well-formed commands.
// Revision 5, group 1 and frequency 2 give "ms704:rev F", "ms704:gro TVF" and "ms704:freq 400".
// Phase and auto cycle are not part of this list.
QStringList SetupCommands(const Ms704SelectionRec& r)
{
    QStringList out;
    out << QStringLiteral("ms704:rev ") + QChar('A' + qBound(0, r.revision, 5));
    out << QStringLiteral("ms704:gro ") + PowerGroupCode(qBound(0, r.powerGroup, 4));
    out << QStringLiteral("ms704:freq ") + QString::number(int(TestFreqValue(qBound(0, r.testFreq, 4))));
    if (!r.singleStep) {
        out << QStringLiteral("ms704:step cont");
    } else {
        out << QStringLiteral("ms704:step single");
        // The condition goes out only in single-step mode, after the command that selects that
        // mode; a continuous run leaves it out.
        out << QStringLiteral("ms704:test:cond ") + TestConditionText(r.testCondition);
    }
    return out;
}

// The source numbers its phases from 1 and the options from 0, so phase 1 (B) becomes "inst:coup
// none;:inst:nsel 2".
QString PhaseCouplingCommand(int phase)
{
    if (phase == 3)
        return QStringLiteral("inst:coup all");
    if (phase >= 0 && phase < 3)
        return QStringLiteral("inst:coup none;:inst:nsel ") + QString::number(phase + 1);
    return {};
}

// Only the test condition is clamped here; the other indices are copied as they stand, since the
// select handlers refuse values out of range. Call it after the last option has changed, because
// the record does not follow the options by itself.
void Ms704ReadSelections(Ms704Selection& s)
{
    s.rec.revision = s.base.standard;
    s.rec.phase = s.base.phase;
    s.rec.powerGroup = s.base.group;
    s.rec.testFreq = s.base.testFreq;
    s.rec.singleStep = s.singleStep;
    s.rec.testCondition = qBound(0, s.testCondition, kMs704TestConditions - 1);
    s.rec.autoCycle = s.autoCycle;
}

QString Ms704DistortionLimitsFileName() { return QStringLiteral("MS704_Distortion_Limits.ini"); }

QString Ms704DistortionLimitsPath()
{
    return paths::findDataFile(Ms704DistortionLimitsFileName());
}

tables::DistortionLimits LoadMs704DistortionLimits(const QString& path, int g)
{
    tables::LimitsFileInfo info;
    info.fileName = Ms704DistortionLimitsFileName();
    info.inLibraryFolder = false;
    info.ithdDefault = QStringLiteral("12.0");
    // Each power group has its own section, so group 3 reads MS704_Group_3, and that one name
    // fills both section entries of the call.
    const QString section = QStringLiteral("MS704_Group_") + QString::number(g);
    return tables::LoadDistortionLimits(path, info, {section, section}, 50);
}

void Ms704EnableTestsForGroup(Ms704Selection& s, int g)
{
    FirmwareSelection& b = s.base;
    TestBox* unbalance = b.find("chkNormal", 3);
    TestBox* phaseDiff = b.find("chkNormal", 4);
    TestBox* abnormal = b.find("chkAbnormal", 0);
    TestBox* emergency = b.find("chkEmergency", 3);
    QList<TestBox*> powerFail;
    // Starts at 1, so the first power-failure box keeps its state whatever the group.
    for (int i = 1; i < 4; ++i)
        powerFail << b.find("chkPowerFail", i);
    // Everything is enabled first and the exceptions are taken away afterwards. Without this,
    // boxes disabled for the previous group would stay disabled, for example after going from SAC
    // to TAC.
    for (TestBox* x : {unbalance, phaseDiff, abnormal, emergency})
        setEnabledAndClear(x, true);
    for (TestBox* x : powerFail)
        setEnabledAndClear(x, true);
    const bool single = g == int(PowerGroup::Sac) || g == int(PowerGroup::Svf) || g == int(PowerGroup::Sxf);
    // Variable-frequency groups lose the nominal abnormal-limits box. SVF is single phase as well,
    // so it also loses the boxes below, while TVF loses only this one.
    if (g == int(PowerGroup::Tvf) || g == int(PowerGroup::Svf))
        setEnabledAndClear(abnormal, false);
    if (single) {
        for (TestBox* x : {unbalance, phaseDiff, emergency})
            setEnabledAndClear(x, false);
        for (TestBox* x : powerFail)
            setEnabledAndClear(x, false);
    }
}

// Writes the option, gFrequency and the record together so that they agree. Whether the option is
// enabled is not checked here, only that the index exists.
void Ms704SelectTestFreq(Ms704Selection& s, int k)
{
    if (k < 0 || k >= 5)
        return;
    s.base.testFreq = k;
    gFrequency = float(TestFreqValue(k));
    s.rec.testFreq = k;
}

// Replaces the current frequency choice with the group's default: 400 Hz, or 60 Hz for SXF. The
// record is not written, so callers follow up with Ms704ReadSelections. Auto cycle is only made
// available or not; its tick in autoCycle is left as it was.
void Ms704UpdateTestFreqOptions(Ms704Selection& s)
{
    const int g = s.base.group;
    for (int i = 0; i < 5; ++i)
        s.testFreqEnabled[i] = false;
    if (IsVariableFrequencyGroup(g)) {
        for (int i = 0; i < 4; ++i)
            s.testFreqEnabled[i] = true;
        s.base.testFreq = 2;
        gFrequency = 400.0f;
        s.autoCycleEnabled = true;
    } else if (g == int(PowerGroup::Sxf)) {
        s.testFreqEnabled[4] = true;
        s.base.testFreq = 4;
        gFrequency = 60.0f;
        s.autoCycleEnabled = false;
    } else {
        s.testFreqEnabled[2] = true;
        s.base.testFreq = 2;
        gFrequency = 400.0f;
        s.autoCycleEnabled = false;
    }
}

// Selecting the present group does nothing: the limits are not reloaded and groupChanged is not
// called. Whether the group is enabled is for the caller to check.
void Ms704SelectGroup(Ms704Selection& s, int k, const FirmwareSourceFacts& f)
{
    Q_UNUSED(f);
    if (k < 0 || k >= 5 || k == s.base.group)
        return;
    s.base.group = k;
    Ms704UpdateTestFreqOptions(s);
    // Has to come before the boxes are enabled, because that step takes the group from the record.
    Ms704ReadSelections(s);
    s.limits = LoadMs704DistortionLimits(s.limitsPath.isEmpty() ? Ms704DistortionLimitsPath() : s.limitsPath, k);
    Ms704EnableTestsForGroup(s, s.rec.powerGroup);
    // Called last, so the listener finds frequency, record, limits and boxes already matching the
    // new group.
    if (s.groupChanged)
        s.groupChanged();
}

// Revision F offers all five groups, less the two three-phase ones on a single-phase source.
// Earlier revisions offer only SAC, plus TAC on a three-phase source, and the choice is moved
// there: SVF under F becomes TAC when E is selected on a three-phase source.
void Ms704UpdatePowerGroupOptions(Ms704Selection& s, const FirmwareSourceFacts& f)
{
    if (s.base.standard == 5) {
        for (int i = 0; i < 5; ++i)
            s.groupEnabled[i] = true;
        if (!f.threePhase) {
            s.groupEnabled[0] = s.groupEnabled[1] = false;
            // A single-phase source always keeps a group it can test.
            if (s.base.group < 2)
                Ms704SelectGroup(s, int(PowerGroup::Sac), f);
        }
        return;
    }
    for (int i = 0; i < 5; ++i)
        s.groupEnabled[i] = false;
    s.groupEnabled[2] = true;
    if (f.threePhase) {
        s.groupEnabled[0] = true;
        Ms704SelectGroup(s, int(PowerGroup::Tac), f);
    } else {
        Ms704SelectGroup(s, int(PowerGroup::Sac), f);
    }
}

void Ms704UpdateNominalFreqOptions(Ms704Selection& s, const FirmwareSourceFacts& f)
{
    // Exact comparison works because 60 is a whole number that a float holds exactly and the
    // handlers assign it from constants.
    if (gFrequency == 60.0f) {
        for (int i = 0; i < 5; ++i)
            s.base.standardEnabled[i] = false;
        // This can come back into the present function through Ms704SelectRevision. The nesting
        // stops there, since the revision is then already 5 and a second call returns at once.
        Ms704SelectRevision(s, 5, f);
        s.base.testFreqVisible = true;
        // The call above may have put gFrequency back to the group's default, so without a link 60
        // Hz is selected again and the group moves to SXF where it is allowed. With a link the
        // group is left as it is.
        if (!f.linked) {
            Ms704SelectTestFreq(s, 4);
            if (s.groupEnabled[4])
                Ms704SelectGroup(s, int(PowerGroup::Sxf), f);
        }
    } else {
        s.base.testFreqVisible = s.base.standard == 5;
    }
    // Written last so that the text shows gFrequency after the changes made above.
    s.base.nominalFrequencyText = QString::number(qRound(gFrequency)) + QStringLiteral(" Hz");
}

// The order matters: the revision limits the groups, the group fixes the frequency, the record
// copies both, and the nominal-frequency rules then read the resulting gFrequency.
void Ms704SelectRevision(Ms704Selection& s, int k, const FirmwareSourceFacts& f)
{
    if (k < 0 || k >= 6 || k == s.base.standard)
        return;
    s.base.standard = k;
    Ms704UpdatePowerGroupOptions(s, f);
    Ms704UpdateTestFreqOptions(s);
    Ms704ReadSelections(s);
    Ms704UpdateNominalFreqOptions(s, f);
}

void Ms704AdaptToSource(Ms704Selection& s, const FirmwareSourceFacts& f)
{
    FirmwareSelection& b = s.base;
    if (!f.threePhase) {
        b.phaseFrameEnabled = false;
        b.phase = 0;
        b.phaseEnabled = {true, false, false, false};
        s.groupEnabled[0] = s.groupEnabled[1] = false;
        if (b.group < 2)
            Ms704SelectGroup(s, int(PowerGroup::Sac), f);
        if (TestBox* u = b.find("chkNormal", 3))
            HideAndClear(*u);
    } else {
        b.phaseFrameEnabled = true;
        // On a split-phase source phase B cannot be chosen, while A, C and all phases remain.
        b.phaseEnabled = {true, !f.splitPhase, true, true};
        b.phase = 3;
        if (TestBox* u = b.find("chkNormal", 3))
            u->visible = true;
    }
}

void Ms704Activate(Ms704Selection& s, const FirmwareSourceFacts& f,
                   const std::function<QString(const QString&)>& query)
{
    if (f.linked && query) {
        Wait(1.0);
        const QString rev = query(QStringLiteral("ms704:rev?")).toUpper();
        int revision = 5;
        // Searched from the newest letter down, so a reply holding several of them gives the
        // latest revision. A "D" is found at i = 2 and gives 5 - 2 = 3; a reply with none of the
        // letters counts as F.
        const char* const letters = "FEDCBA";
        for (int i = 0; i < 6; ++i)
            if (rev.contains(QChar(letters[i]))) {
                revision = 5 - i;
                break;
            }
        // The revision goes first because it decides groupEnabled, which the group reply is
        // checked against below, and because its cascade resets the frequency.
        Ms704SelectRevision(s, revision, f);
        const int hz = int(std::lround(numtext::leadingNumber(query(QStringLiteral("ms704:freq?")))));
        const int fi = TestFreqIndexOf(hz);
        // An unknown or unreadable frequency falls back to index 2, 400 Hz. The value matters even
        // though it is replaced at the end: 60 Hz here makes the nominal-frequency step below
        // select revision F.
        Ms704SelectTestFreq(s, fi >= 0 ? fi : 2);
        const QString gro = query(QStringLiteral("ms704:gro?")).toUpper();
        static const int order[] = {0, 2, 1, 3, 4};
        for (int g : order)
            if (gro.contains(PowerGroupCode(g))) {
                // A group that this source cannot test is not taken from the source.
                if (s.groupEnabled[g])
                    Ms704SelectGroup(s, g, f);
                // The search ends at the first code found, even when that group is not enabled;
                // the group chosen before then stays.
                break;
            }
    }
    Ms704UpdateNominalFreqOptions(s, f);
    // Every activation ends on the group's own test frequency, whatever
    // the source reported or the operator chose before.
    Ms704UpdateTestFreqOptions(s);
    // Comes last because the frequency reset above does not write the record.
    Ms704ReadSelections(s);
}

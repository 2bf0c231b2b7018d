#include "A350Profile.h"
#include "AbdProfile.h"
#include "Amd24Profile.h"
#include "compliance/tables/ProfileControls.h"
#include "compliance/tables/TableSettings.h"
#include <core/Numbers.h>
#include <cmath>

namespace tables {

double A350UnbalanceLimit(double totalVa) { return Amd24UnbalanceLimitVa(totalVa); }

PowerJudgement A350PowerJudgement(const PowerInputs& in)
{
    // A single-phase EUT's power is phase A's own: its power-factor limits
    // come from it, never from a total of 0 VA, nor from a total that lacks
    // a phase.
    const std::optional<PhasePowers> powers = PhasePowersOf(in);
    if (!powers)
        return PowerWithoutTotal(in);
    PowerJudgement j;
    const double total = powers->total;
    j.totalVa = total;
    if (in.threePhase && total >= 500.0) {
        j.unbalance = powers->spread() > A350UnbalanceLimit(total) ? Verdict::Fail : Verdict::Pass;
        j.unbalanceText = UnbalanceText(*powers);
    }
    if (in.mode == OutputMode::Dc)
        return j;
    const double lead = AbdPfLeadLimit(total);
    const double lag = AbdPfLagLimit(total);
    j.leadLimitText = PowerFactorLimitText(lead);
    j.lagLimitText = PowerFactorLimitText(lag);
    // A phase without a power-factor reading is not judged, never as 0.
    for (int p = 0; p < (in.threePhase ? 3 : 1); ++p)
        if (!in.pf[size_t(p)] || !std::isfinite(*in.pf[size_t(p)])) {
            j.powerFactor = Verdict::NotMeasured;
            j.warning = QStringLiteral("WARNING: No power factor was read for phase %1: the power factor is not judged.")
                            .arg(QChar('A' + p));
            return j;
        }
    // The size of the lowest power factor against the limit that phase A's
    // current angle chooses (lead below 0 degrees, else lag).
    j.powerFactor = PowerFactorByAngle(in, lead, lag);
    if (j.powerFactor == Verdict::NotMeasured)
        j.warning = QStringLiteral(
            "WARNING: Phase A's current angle could not be read: the power factor is not judged against a lead or lag limit.");
    return j;
}

namespace {

// The indices of A350Group, as the record's lists use them.
enum Group : int { Svf, Tvf, Svfh, Tvfh, Scf, Tcf, Scfh, Tcfh, Ldc };
static_assert(Tcf == int(A350Group::Tcf) && Ldc == int(A350Group::Ldc));

// The operator's limits table for a three-phase EUT ("Tbl 7", "Tbl 8"),
// and the inert "FSlew MAX:" box.
class Controls : public LimitsTableControl {
public:
    Controls() : LimitsTableControl({7, 8}) {}
    void buildSourceSettings(QWidget* frame, QGridLayout* grid) override { BuildMaxFrequencySlewBox(frame, grid); }
};

class Hooks : public PhaseAngleHooks {
public:
    std::unique_ptr<ProfileControls> makeControls() const override { return std::make_unique<Controls>(); }
    int initialGroup(const TestTableProfile& /*profile*/, const SourceView& s) const override
    {
        if (s.mode == OutputMode::Dc)
            return Ldc;
        // Exactly 400 Hz is a constant-frequency test; anything else variable.
        const bool constant = s.frequency == 400.0;
        if (s.threePhase)
            return constant ? Tcf : Tvf;
        return constant ? Scf : Svf;
    }
    // "TABLE_A" + number: 0 DC, 6 single-phase, the operator's 7 or 8 three-phase.
    std::optional<LimitsSections> limitsTable(const TestTableProfile& /*profile*/,
                                              const LimitsQuery& q) const override
    {
        int n = 0;
        if (q.mode != OutputMode::Dc)
            n = q.threePhase ? (q.operatorTable == 8 ? 8 : 7) : 6;
        const QString section = QStringLiteral("TABLE_A%1").arg(n);
        return LimitsSections{section, section};
    }
    PowerJudgement judgePower(const TestTableProfile& /*profile*/, const PowerInputs& in) const override
    {
        return A350PowerJudgement(in);
    }
    // The report's sequence table: the first fourteen columns; in a
    // three-phase group PhsB and PhsC at their own numbers; then the comment
    // column, one place on for each phase column a three-phase group lacks
    // and one place back where a trigger column stands before it (the
    // templates have no trigger column).
    QList<BookmarkColumn> sequenceBookmarks(const TestTableProfile& /*profile*/, const SequenceGrid& sequence,
                                            int group, bool triggerColumn) const override
    {
        QList<BookmarkColumn> out;
        for (int c = 1; c <= 14; ++c)
            out.append({c, c});
        int shift = triggerColumn ? -1 : 0;
        if (group == Tvf || group == Tvfh || group == Tcf || group == Tcfh) {
            for (const char* name : {"PhsB", "PhsC"}) {
                const std::optional<int> c = sequence.grid.findColumn(QString::fromLatin1(name));
                if (c && *c > 0)
                    out.append({*c, *c});
                else
                    ++shift;
            }
        }
        const int n = sequence.grid.columnCount();
        if (n >= 2)
            out.append({n - 1, n - 1 + shift});
        return out;
    }
    // "Trig List" takes each point's trigger from the "Trig" column: a cell
    // reading 1 in the workstation's notation (also "1.0") triggers,
    // anything else (2, a word, nothing) does not. A sequence without the
    // column triggers at no point.
    RangeExtras rangeExtras(const TestTableProfile& profile, const RangeQuery& q) const override
    {
        RangeExtras extras = PhaseAngleHooks::rangeExtras(profile, q);
        if (!q.sequence || !q.triggerOption)
            return extras;
        const auto col = q.sequence->grid.findColumn(profile.sequence.triggerColumn);
        QStringList points;
        for (int r = q.firstRow; r <= q.lastRow; ++r) {
            const float v = col && *col > 0 ? ParseSingle(q.sequence->grid.cell(r, *col)) : 0.0f;
            points << QString::number(v == 1.0f ? 1 : 0);
        }
        extras.listTrigger = QStringLiteral("list:ttlt ") + points.join(QLatin1Char(',')) +
                             QStringLiteral(";:list:rep 0");
        return extras;
    }
};

TestTableProfile make()
{
    TestTableProfile p;
    p.windowName = QStringLiteral("frmABD_A350Tables");
    p.caption = QStringLiteral("Airbus A350 ABD0100.1.8.1 Test Tables");
    p.helpTopic = 400;
    p.openFlag = &gA350TablesOpen;
    p.storedRevision = &gA350TestRev;
    p.revisionEntry = 1;

    p.libraryTag = QStringLiteral("ABD_A350");
    p.userLibrariesFile = QStringLiteral("ABD350UserTestLibraries.txt");
    p.structurePrefix = QStringLiteral("ABD_A350_Structure_");
    p.waveformListPattern = QStringLiteral("ABD350B_WaveformList.txt");
    p.errorQueueAfterWaveforms = false;
    p.dataFileInReportFolder = true;
    p.dialogLabel = QStringLiteral("ABD Test File");
    p.groupLabelFormat = QStringLiteral("A350_%1, %2");
    p.newFileLabelFormat = QStringLiteral("Table %4");

    p.builtInRevisions = RevisionNames(QStringLiteral("ABD_A350_Rev"), 3);

    // 360 .. 880 Hz in steps of 40 Hz, then 900 Hz: 16 entries.
    QList<int> hz;
    for (int k = 9; k <= 22; ++k)
        hz << k * 40;
    hz << 900;
    p.frequencies = FrequencyList(hz);
    // Choosing "DC" outside DC picks the first AC entry once.
    p.dcEntryRunsNested = false;
    // The window opens on entry Int(f / 40) - 8 (1..15): 880 to 919 Hz on
    // "880_Hz"; a run's match files anything above 880 Hz under 900 Hz.
    p.loadFrequency = LoadFrequency::StepEntry;
    p.frequencySettleMs = 1300;
    // Above 880 Hz a measured frequency is filed under 900 Hz.
    p.frequencyMatchTopHz = 880.0;

    using K = GroupKind;
    using F = FrequencyCategory;
    QList<ReportBlock> vf;
    for (int entry = 15; entry >= 1; --entry)
        vf.append({entry, entry});
    const QList<ReportBlock> cf{{2, 2}};
    const QList<ReportBlock> dc{{0, 0}};
    const QList<int> sweepVf = EntryRange(1, 15);
    auto g = [](const GroupSpec& s, QList<ReportBlock> b, int col, QList<int> sweep) {
        return MakeGroup(s, QStringLiteral("A350_") + QString::fromLatin1(s.code), std::move(b), col,
                         std::move(sweep));
    };
    p.groups = {
        g({"SVF", "SVF: 115VAC, VF", K::Ac, F::Variable}, vf, 1, sweepVf),
        g({"TVF", "TVF: 115VAC, VF", K::Ac, F::Variable, true}, vf, 1, sweepVf),
        g({"SVFH", "SVFH: 230VAC. VF", K::Ac, F::Variable}, vf, 1, sweepVf),
        g({"TVFH", "TVFH: 230VAC, VF", K::Ac, F::Variable, true}, vf, 1, sweepVf),
        g({"SCF", "SCF: 115VAC, 400Hz", K::Ac, F::Fixed}, cf, 2, {2}),
        g({"TCF", "TCF: 115VAC, 400Hz", K::Ac, F::Fixed, true}, cf, 2, {2}),
        g({"SCFH", "SCFH: 230VAC,400Hz", K::Ac, F::Fixed}, cf, 2, {2}),
        g({"TCFH", "TCFH: 230VAC,400Hz", K::Ac, F::Fixed, true}, cf, 2, {2}),
        g({"LDC", "LDC: 28VDC", K::Dc, F::Dc}, dc, 1, {0}),
    };
    // The report names the groups "Table A" .. "Table I".
    for (int k = 0; k < p.groups.size(); ++k)
        p.groups[k].reportName = QStringLiteral("Table ") + QChar(65 + k);
    // Column 7 of two rows of every table opens the switching-transients window.
    const int linkRows[] = {41, 42, 41, 42, 26, 27, 26, 27, 22};
    for (int k = 0; k < p.groups.size(); ++k)
        p.groups[k].linkRow = linkRows[k];
    p.link.column = 7;
    p.link.text = QStringLiteral("Click here to Open Switching Transients Screen ");
    p.link.firstRevision = 1;  // RevA's cells stay blank
    p.link.window = QStringLiteral("frmABD0100Dips");
    p.link.caption = QStringLiteral("ABD 350 Switching Transients");
    // The opening group is chosen as a click chooses it, so the frequency
    // list follows it; a three-phase group stays checked on a source turned
    // single-phase.
    p.groupAtLoad = GroupAtLoad::Chosen;
    p.singlePhaseKeepsGroup = true;
    p.acFallbackGroup = Svf;
    p.dcFallbackGroup = Ldc;

    p.sequence.triggerColumn = QStringLiteral("Trig");
    // "Trig BOT" is selected when the window opens; "Trig List" shows the column.
    p.triggerButtons = TriggerButtons::BotFirst;
    p.triggerFrame = QStringLiteral("Options:");
    p.sequence.multiLineComments = true;
    p.sequence.markedColumn = QStringLiteral("PhsB");

    p.limits.fileName = QStringLiteral("ABD_A350_Distortion_Limits.ini");

    p.steps.hfCorrection = false;
    p.steps.trigger = TriggerOutput::CountAllUnsynced;
    p.steps.functionNeedsAdvanced = true;
    p.steps.fixedModesAfterRun = true;
    p.steps.triggerOptionsDuringRun = true;
    p.sameRevisionChangesNothing = true;
    p.steps.yieldOnAbortRestore = false;
    p.steps.restoreOnAbortAtOpen = true;
    // A step the source refuses fails the run: no acquisition after it and
    // never "Test Completed.".
    p.steps.sourceErrorFailsRun = true;

    p.acquisition.arm = CaptureArm::InitOnly;
    p.acquisition.simulatedPowerFactor = 0.87;
    p.acquisition.zeroFrequencyFails = true;

    p.report.title = QStringLiteral("Airbus A350 Test Report");
    // Bk504 names the library's own letter: RevA prints "A", a user
    // library its own name (the letter base would print RevA as "D").
    p.report.revisionLetterFromEntry = true;
    p.report.revisionGroupFormat = QStringLiteral("%2, Rev %1");
    p.report.groupStatus = QStringLiteral("Print processing: ABD A350 Test Power Group %2");
    p.report.harmonicStatusPhaseLetter = true;
    p.report.errorFunctionLine = QStringLiteral("Error in function Print_A350_Word of module frmABD_A350Tables.");
    // The single-phase groups report phase A alone.
    for (int g : {Svf, Svfh, Scf, Scfh})
        p.groups[g].reportsPhaseAOnly = true;
    p.texts.printButton = QStringLiteral("&Print");
    p.texts.execControlFrame = QStringLiteral("Execution Controls:");
    p.texts.controlToolTips = {
        {QStringLiteral("fraTableSelect"), QStringLiteral("Power Group Selections")},
        {QStringLiteral("cmdStart"), QStringLiteral("Start selected test")},
        {QStringLiteral("cmdAbort"), QStringLiteral("Abort test in progress")},
        {QStringLiteral("optExecutionControl(0)"), QStringLiteral("Run all tests in sequence")},
        {QStringLiteral("optExecutionControl(1)"), QStringLiteral("Single step mode")},
        {QStringLiteral("optExecutionControl(2)"), QStringLiteral("Loop on selected test")},
        {QStringLiteral("chkReturnSteady"),
         QStringLiteral("Return output voltage and frequency to steady state value when user aborts.")},
        {QStringLiteral("optFuncStrobe"),
         QStringLiteral("Generate trigger if Trig column field is set to 1. Double click cell to edit.")},
        {QStringLiteral("optTrigOut"), QStringLiteral("Generate trigger at beginning of each sublist")},
        {QStringLiteral("chkAutoAcquire"), QStringLiteral("Acquire EUT data after test run.")},
        {QStringLiteral("lblProgressStep"),
         QStringLiteral("Time elapsed and total test time for selected step in days, hours, minutes and seconds")},
        {QStringLiteral("lblProgressTest"),
         QStringLiteral("Time elapsed and total test time in days, hours, minutes and seconds")},
        {QStringLiteral("cmdPrint"), QStringLiteral("Print test report for selected test")},
    };
    // Without the advanced-features option the page shows the parameters alone.
    p.dataFileDcKeepsRatios = true;
    p.acquisition.lanFetchesTraceSettings = true;
    p.dataFilePowerFactor = true;
    return p;
}

}  // namespace

const TestTableProfile& A350Profile()
{
    static const TestTableProfile profile = make();
    return profile;
}

const ProfileHooks& A350Hooks()
{
    static const Hooks hooks;
    return hooks;
}

}  // namespace tables

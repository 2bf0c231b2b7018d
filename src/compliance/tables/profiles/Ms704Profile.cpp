#include "Ms704Profile.h"
#include "compliance/tables/ProfileControls.h"
#include "compliance/tables/TableSettings.h"
#include <algorithm>
#include <cmath>

namespace tables {

namespace {

enum Group : int { Sac, Tac, Svf, Tvf, Sxf, Ldc, Hdc };

constexpr int kRevA = 0;
constexpr int kRevF = 5;

class Hooks : public PhaseAngleHooks {
public:
    // The EUT category: only revision A's lagging limit reads it.
    std::unique_ptr<ProfileControls> makeControls() const override
    {
        return std::make_unique<EutCategoryControl>(1 << kRevA);
    }

    int initialGroup(const TestTableProfile& /*profile*/, const SourceView& s) const override
    {
        if (s.mode == OutputMode::Dc)
            return Hdc;
        // Up to 400 Hz (60 Hz included) the constant-frequency groups.
        if (s.threePhase)
            return s.frequency <= 400.0 ? Tac : Tvf;
        return s.frequency <= 400.0 ? Sac : Svf;
    }

    PowerJudgement judgePower(const TestTableProfile& /*profile*/, const PowerInputs& in) const override
    {
        // A single phase is judged by its own load (phase A's VA), not by a
        // total of nothing, nor by a total that lacks a phase.
        const std::optional<PhasePowers> powers = PhasePowersOf(in);
        if (!powers)
            return PowerWithoutTotal(in);
        PowerJudgement j;
        const double total = powers->total;
        j.totalVa = total;
        if (in.threePhase && total >= 500.0) {
            j.unbalanceText = UnbalanceText(*powers);
            j.unbalance = powers->spread() > Ms704UnbalanceLimit(total) ? Verdict::Fail : Verdict::Pass;
        }
        if (in.mode == OutputMode::Dc)
            return j;  // no power factor in DC: "n/a"

        const double lead = Ms704LeadLimit(total, in.revision);
        const double lag = Ms704LagLimit(total, in.revision, in.eutCategory, in.group);
        j.leadLimitText = PowerFactorLimitText(lead);
        j.lagLimitText = PowerFactorLimitText(lag);
        j.powerFactor = PowerFactorByAngle(in, lead, lag);
        return j;
    }

    // Columns 1..14, then PhsB and PhsC at their own numbers (TAC and TVF
    // only), then the second-last column, moved one place to the right for
    // each phase-angle column the sequence lacks. The last is never reported.
    QList<BookmarkColumn> sequenceBookmarks(const TestTableProfile& /*profile*/, const SequenceGrid& sequence,
                                            int group, bool /*triggerColumn*/) const override
    {
        const int n = sequence.grid.columnCount();
        QList<BookmarkColumn> out;
        for (int c = 1; c <= std::min(14, n - 1); ++c)
            out.append({c, c});
        int shift = 0;
        if (group == Tac || group == Tvf) {
            for (const char* header : {"PhsB", "PhsC"}) {
                if (const auto col = sequence.grid.findColumn(QString::fromLatin1(header)))
                    out.append({*col, *col});
                else
                    ++shift;
            }
        }
        if (n - 1 >= 1)
            out.append({n - 1, n - 1 + shift});
        return out;
    }
};

}  // namespace

double Ms704UnbalanceLimit(double totalVa)
{
    if (totalVa < 500.0)
        return 100.0;
    if (totalVa <= 30000.0)
        return float(5.77350269169 * std::sqrt(totalVa));
    return float(0.0333 * totalVa);
}

double Ms704LeadLimit(double totalVa, int revision)
{
    const double x = totalVa;
    switch (std::clamp(revision, kRevA, kRevF)) {
    case kRevA:
        if (x > 500.0)
            return float(0.95);
        if (x < 40.0)
            return float(0.62);
        return float(std::log(x / 10.0) / 8.693384457 + 0.5);
    case kRevF:
        return x > 100.0 ? 1.0 : 0.0;
    default:
        return 0.0;
    }
}

double Ms704LagLimit(double totalVa, int revision, int eutCategory, int group)
{
    const double x = totalVa;
    switch (std::clamp(revision, kRevA, kRevF)) {
    case kRevA:
        if (eutCategory == 2) {  // category C
            if (x > 1000.0)
                return float(0.5);
            if (x < 40.0)
                return float(0.1);
            return float(std::log(x) / 13.64);
        }
        if (x > 800.0)
            return float(0.75);
        if (x < 40.0)
            return float(0.1);
        return float(std::log(x / 10.0) / 5.84);
    case kRevF:
        return (group == Tac || group == Tvf) && x > 500.0 ? float(0.85) : 0.0;
    default:
        return 0.0;
    }
}

namespace {

TestTableProfile make()
{
    TestTableProfile p;
    p.windowName = QStringLiteral("frmMS704_Tables");
    p.caption = QStringLiteral("Mil-Std 704 Test Tables");
    p.helpTopic = 359;
    p.openFlag = &gMs704TablesOpen;
    p.storedRevision = &gMs704TestRev;
    p.revisionEntry = 5;

    p.libraryTag = QStringLiteral("MS704");
    p.structurePrefix = QStringLiteral("MS704_Structure_Tbl_");
    p.waveformListPattern = QStringLiteral("MS704%1_WaveformList.txt");
    p.dialogLabel = QStringLiteral("MS704 Test File");
    p.groupLabelFormat = QStringLiteral("MS704%1, %2");

    p.builtInRevisions = RevisionNames(QStringLiteral("MS704_Rev"), 6);
    p.revisionIndexMax = 5;

    // 360 .. 800 Hz in steps of 40 Hz.
    QList<int> hz;
    for (int k = 9; k <= 20; ++k)
        hz << k * 40;
    p.frequencies = FrequencyList(hz);
    p.frequencySettleMs = 1000;
    // The choice names the data file only: the source keeps its frequency,
    // but the all-frequency acquisition measures each entry at its own
    // frequency and puts the output back afterwards.
    p.frequencySelect = FrequencySelect::FileOnly;

    using K = GroupKind;
    using F = FrequencyCategory;
    const QList<ReportBlock> cf{{2, 2}};
    const QList<ReportBlock> vf{{4, 12}, {3, 7}, {2, 2}, {1, 1}};
    const QList<ReportBlock> dc{{0, 0}};
    const int revF = 1 << 5;
    const int notRevA = ~1;
    auto g = [](const GroupSpec& s, QList<ReportBlock> b, int col, QList<int> sweep) {
        return MakeGroup(s, QStringLiteral("MS704_") + QString::fromLatin1(s.code), std::move(b), col,
                         std::move(sweep));
    };
    p.groups = {
        g({"SAC", "SAC: 115V/400 Hz CF AC 1 Phs", K::Ac, F::Fixed}, cf, 2, {2}),
        g({"TAC", "TAC: 115V/400 Hz CF AC 3 Phs", K::Ac, F::Fixed, true}, cf, 2, {2}),
        g({"SVF", "SVF: 115V/360-800 Hz VF AC 1 Phs", K::Ac, F::Variable}, vf, 1, EntryRange(1, 12)),
        g({"TVF", "TVF: 115V/360-800 Hz VF AC 3 Phs", K::Ac, F::Variable, true}, vf, 1, EntryRange(1, 12)),
        g({"SXF", "SXF: 115V/60 Hz CF AC 1 Phs", K::Ac, F::Fixed}, cf, 2, {2}),
        g({"LDC", "LDC: 28V DC", K::Dc, F::Dc}, dc, 1, {0}),
        g({"HDC", "HDC: 270V DC", K::Dc, F::Dc}, dc, 1, {0}),
    };
    p.groups[Svf].enabledRevisions = revF;
    p.groups[Tvf].enabledRevisions = revF;
    p.groups[Sxf].enabledRevisions = revF;
    p.groups[Hdc].enabledRevisions = notRevA;
    // Only TAC and TVF report phases B and C of a three-phase source; the
    // single-phase and DC groups report phase A alone, as their templates do.
    for (int g : {Sac, Svf, Sxf, Ldc, Hdc})
        p.groups[g].reportsPhaseAOnly = true;
    // The opening group is chosen as a click chooses it: the variable-frequency
    // groups open with their test-frequency list enabled.
    p.groupAtLoad = GroupAtLoad::Chosen;
    // A three-phase group stays selected (and disabled) on a single-phase source.
    p.singlePhaseKeepsGroup = true;
    p.acFallbackGroup = Tac;
    p.dcFallbackGroup = Hdc;
    p.sameRevisionReloadsFirstTest = true;

    // An error the re-sent volts raise is shown by the list defaults' read
    // that follows, not read and dropped.
    p.errorQueueAfterWaveforms = false;

    p.sequence.freqMask = QStringLiteral("#0.00");
    p.phaseDisplayAtStart = false;

    p.limits.fileName = QStringLiteral("MS704_Distortion_Limits.ini");
    p.limits.inLibraryFolder = false;

    p.triggerButtons = TriggerButtons::BotFirst;

    p.steps.hfCorrection = false;
    p.steps.frequencyMask = QStringLiteral("##0.00");
    p.steps.restoreOnAbortAtOpen = true;

    p.acquisition.arm = CaptureArm::SyncThenFrequencyQuery;
    p.acquisition.readShowsPresentFrequency = true;
    // Reading a data file back changes the boxes' texts only: the verdict's
    // colour and the power-factor limits and verdict stay as they were.
    p.dataFileKeepsVerdicts = true;
    p.texts.controlToolTips = {{QStringLiteral("fraTableSelect"), QStringLiteral("Power Group Selections")}};
    p.texts.steadyCurrentLabel = QStringLiteral("Current Limit (A):");
    p.texts.steadyToolTip = QStringLiteral("Source output settings (display only)");

    p.report.title = QStringLiteral("Mil-Std 704 Test Report");
    p.report.groupStatus = QStringLiteral("Print processing: Mil-Std 704 Test Power Group %2");
    p.report.harmonicStatusPhaseLetter = true;
    p.report.blocks = ReportedBlocks::WholePlan;
    p.report.blockFrequencyAsNumber = true;
    p.report.dataFileBoxPerBlock = true;
    p.report.errorFunctionLine = QStringLiteral("Error in function Print_MS704T_Word of module frmMS704_Tables.");
    p.dataFilePowerFactor = true;
    return p;
}

}  // namespace

const TestTableProfile& Ms704Profile()
{
    static const TestTableProfile profile = make();
    return profile;
}

const ProfileHooks& Ms704Hooks()
{
    static const Hooks hooks;
    return hooks;
}

}  // namespace tables

/*
 * Describes the B787 test tables as a block of settings plus a few rules for judging measurements.
 * make() fills the settings on the first call of B787Profile(), and B787Hooks() hands out a single
 * Hooks object that adds no fields of its own. Hooks picks the opening group, names the limits
 * table and turns measured powers into verdicts by way of the three limit curves. The Group values
 * tie the two halves together: they are positions in p.groups, used by make() and by the choice of
 * opening group.
 */
#include "B787Profile.h"
#include "compliance/tables/TableSettings.h"
#include <cmath>

namespace tables {

double B787UnbalanceLimit(double totalVa)
{
    // Steps down at 1 kVA: 200 VA just below, 193.09 VA at 1 kVA.
    if (totalVa < 1000.0)
        return 200.0;
    // The curve works in kVA, hence the division. At 5000 VA it gives 193.09 * 5^0.4818, about 419
    // VA.
    return 193.09 * std::pow(totalVa / 1000.0, 0.4818);
}

// The leading limit is the same at every frequency; the unused parameter keeps the signature in
// step with the lagging curve.
double B787PowerFactorLeadLimit(double /*frequency*/) { return 0.98; }

double B787PowerFactorLagLimit(double frequency)
{
    // The two branches meet without a step: at 500 Hz the line below gives 0.3 + 140 / 350 = 0.7.
    // At 400 Hz it gives about 0.414, and at 360 Hz 0.3.
    if (frequency > 500.0)
        return 0.7;
    return 0.3 + (frequency - 360.0) / 350.0;
}

namespace {

// The order must match the list assigned to p.groups in make(), because these values index it
// directly.
enum Group : int { Ac115, Ac230, Ghe115, Ghe235, Type1, Type2, Type3, Type4, Type5, Type6 };

class Hooks : public PhaseAngleHooks {
public:
    int initialGroup(const TestTableProfile& /*profile*/, const SourceView& s) const override
    {
        // Only the mode counts here. A source set to 230 V still opens on the 115 V group.
        return s.mode == OutputMode::Dc ? Type1 : Ac115;
    }
    // PHASES_n / TABLE_n: 0 DC, 1 single-phase, 2 three-phase; after an
    // acquisition a three-phase total above 5000 VA takes table 3. One
    // phase stays on table 1 whatever its load.
    std::optional<LimitsSections> limitsTable(const TestTableProfile& /*profile*/,
                                              const LimitsQuery& q) const override
    {
        int n = q.mode == OutputMode::Dc ? 0 : (q.threePhase ? 2 : 1);
        // Any other trigger leaves a three-phase source on table 2 and needs no total.
        if (q.trigger == LimitsTrigger::AfterAcquisition && n == 2) {
            // Without a total there is no telling table 2 from table 3.
            if (!q.totalVa)
                return LimitsSections{{}, {}, QStringLiteral("the total VA was not measured")};
            // The check above has made sure there is a value to read. Exactly 5000 VA stays on
            // table 2; 5001 VA gives PHASES_3 and TABLE_3.
            if (*q.totalVa > 5000.0)
                n = 3;
        }
        return LimitsSections{QStringLiteral("PHASES_%1").arg(n), QStringLiteral("TABLE_%1").arg(n)};
    }

    // Unbalance is judged on every three-phase measurement; the power-factor
    // limits follow the output frequency, lead or lag by phase A's current
    // angle.
    PowerJudgement judgePower(const TestTableProfile& /*profile*/, const PowerInputs& in) const override
    {
        // The unbalance needs every phase's power; the power-factor limits
        // do not.
        const std::optional<PhasePowers> powers = PhasePowersOf(in);
        // With a phase's power missing, the helper's result is the starting point, and the
        // power-factor part below is still added to it.
        PowerJudgement j = powers ? PowerJudgement() : PowerWithoutTotal(in);
        if (powers)
            j.totalVa = powers->total;
        if (powers && in.threePhase) {
            j.unbalanceText = UnbalanceText(*powers);
            // A spread equal to the limit passes. At a total of 800 VA the limit is 200 VA, so 200
            // passes and 201 fails.
            j.unbalance = powers->spread() > B787UnbalanceLimit(powers->total) ? Verdict::Fail : Verdict::Pass;
        }
        // This comes before the limits are worked out, so in DC the limit texts and the
        // power-factor verdict keep what j started with.
        if (in.mode == OutputMode::Dc)
            return j;  // "n/a" throughout
        const double lead = B787PowerFactorLeadLimit(in.frequency);
        const double lag = B787PowerFactorLagLimit(in.frequency);
        j.leadLimitText = PowerFactorLimitText(lead);
        j.lagLimitText = PowerFactorLimitText(lag);
        j.powerFactor = PowerFactorByAngle(in, lead, lag);
        return j;
    }
};

// Starts from the defaults of TestTableProfile and sets only what differs, so a field not named
// here keeps its default. p.groups must be filled before the lines that index it.
TestTableProfile make()
{
    TestTableProfile p;
    p.windowName = QStringLiteral("frmB787_Tables");
    p.caption = QStringLiteral("Boeing 787B3-0147 Test Tables");
    p.helpTopic = 390;
    // This and the next field take the addresses of global settings, not their values. The profile
    // is built once, yet what is read through it is the present setting.
    p.openFlag = &gB787TablesOpen;
    p.storedRevision = &gB787TestRev;

    p.libraryTag = QStringLiteral("B787");
    p.userLibraryEmptyEntries = true;
    p.structurePrefix = QStringLiteral("787_Structure_Tbl_");
    p.waveformListPattern = QStringLiteral("B787%1_WaveformList.txt");
    p.errorQueueAfterWaveforms = false;
    p.dialogLabel = QStringLiteral("MS704 Test File");
    p.groupLabelFormat = QStringLiteral("B787%1, %2");

    p.builtInRevisions = RevisionNames(QStringLiteral("B787_Rev"), 3);
    // The highest index, not the count: the three built-in revisions are 0, 1 and 2.
    p.revisionIndexMax = 2;

    QList<int> hz;
    // Gives twelve frequencies, from 9 * 40 = 360 Hz to 20 * 40 = 800 Hz. The sweep over entries 1
    // to 12 relies on that number.
    for (int k = 9; k <= 20; ++k)
        hz << k * 40;
    p.frequencies = FrequencyList(hz);
    p.loadFrequency = LoadFrequency::SourceEntry;

    using K = GroupKind;
    using F = FrequencyCategory;
    const QList<ReportBlock> ac{{4, 12}, {3, 7}, {2, 2}, {1, 1}};
    const QList<ReportBlock> dc{{0, 0}};
    const QList<int> sweep = EntryRange(1, 12);
    // Puts "B787_" in front of the template stem and passes the same column, 1, for every group.
    // The lists come in by value, so moving them on leaves the shared ac, dc and sweep intact for
    // the next group.
    auto g = [](const GroupSpec& s, const char* stem, QList<ReportBlock> b, QList<int> sw) {
        return MakeGroup(s, QStringLiteral("B787_") + QString::fromLatin1(stem), std::move(b), 1, std::move(sw));
    };
    // Keep this in the order of Group. DC types 1 to 4 share one template stem, which is why their
    // report prefixes are set one by one further down.
    p.groups = {
        g({"115VAC", "AC: 115V / 360 - 800 Hz VF", K::Ac, F::Variable}, "AC115", ac, sweep),
        g({"235VAC", "AC: 235V / 360 - 800 Hz VF", K::Ac, F::Variable}, "AC230", ac, sweep),
        g({"GHE115VAC", "AC: Ground Handling Equip 115 Vac", K::Ac, F::Variable}, "GHE115", ac, sweep),
        g({"GHE235VAC", "AC: Ground Handling Equip 235 Vac", K::Ac, F::Variable}, "GHE235", ac, sweep),
        g({"TYPE1DC", "DC Type 1: 28 Vdc", K::Dc, F::Dc}, "DC2XTX", dc, {0}),
        g({"TYPE2DC", "DC Type 2: 28 Vdc", K::Dc, F::Dc}, "DC2XTX", dc, {0}),
        g({"TYPE3DC", "DC Type 3: 28 Vdc", K::Dc, F::Dc}, "DC2XTX", dc, {0}),
        g({"TYPE4DC", "DC Type 4: 28 Vdc", K::Dc, F::Dc}, "DC2XTX", dc, {0}),
        g({"TYPE5DC", "DC Type 5: \u00b1 270 Vdc", K::Dc, F::Dc}, "DC270T5", dc, {0}),
        g({"TYPE6DC", "DC Type 6: \u00b1 130 Vdc", K::Dc, F::Dc}, "DC130T6", dc, {0}),
    };
    // The first text belongs to revision A and the second to the revisions after it. The group is
    // named 230 V at A and 235 V from then on.
    p.groups[Ac230].codeByRevision = {QStringLiteral("230VAC"), QStringLiteral("235VAC")};
    // Reuses the caption from the list above as the later text, so a change there carries over to
    // this one.
    p.groups[Ac230].captionByRevision = {QStringLiteral("AC: 230V / 360 - 800 Hz VF"), p.groups[Ac230].caption};
    p.groups[Type2].captionByRevision = {QStringLiteral("DC Type 2: 24 Vdc"), p.groups[Type2].caption};
    p.groups[Type3].captionByRevision = {QStringLiteral("DC Type 3: 24 Vdc"), p.groups[Type3].caption};
    // One bit per revision, with bit 0 for A. ~1 clears that bit alone, so indices 1 and 2 stay
    // enabled.
    const int notRevA = ~1;
    p.groups[Ghe115].enabledRevisions = notRevA;
    p.groups[Ghe235].enabledRevisions = notRevA;
    p.groups[Type6].enabledRevisions = notRevA;
    p.groups[Type1].reportPrefix = QStringLiteral("B787_DC28T1-");
    p.groups[Type2].reportPrefix = QStringLiteral("B787_DC28T2-");
    p.groups[Type3].reportPrefix = QStringLiteral("B787_DC28T3-");
    p.groups[Type4].reportPrefix = QStringLiteral("B787_DC28T4-");
    p.groups[Type6].reportPrefix = QStringLiteral("787_DC130T6-");
    // Types 2 and 3 are 24 V groups at revision A, 28 V groups after it.
    p.groups[Type2].reportPrefixByRevision = {QStringLiteral("B787_DC24T2-"), QStringLiteral("B787_DC28T2-")};
    p.groups[Type3].reportPrefixByRevision = {QStringLiteral("B787_DC24T3-"), QStringLiteral("B787_DC28T3-")};
    // Copies the codes, so it has to follow the line that sets codeByRevision.
    p.groups[Ac230].reportNameByRevision = p.groups[Ac230].codeByRevision;
    p.acFallbackGroup = Ac115;
    p.dcFallbackGroup = Type1;
    p.sameRevisionReloadsFirstTest = true;

    p.sequence.freqMask = QStringLiteral("#0.00");

    p.spectrum.harmonics = 40;
    p.spectrum.kind = SpectrumKind::CurrentAndVoltage;
    p.spectrum.graphPoints = 20;
    p.spectrum.fixedAxisAtLoad = true;

    p.limits.fileName = QStringLiteral("B787_Distortion_Limits.ini");
    p.limits.ithdDefault = QStringLiteral("0.00");

    p.steps.frequencyMask = QStringLiteral("##0.00");
    p.steps.trigger = TriggerOutput::Combined;
    p.steps.stepAbortedFirst = true;

    // 10.4 us on one phase and on three (the block read is always ASCII).
    p.acquisition.defaultPeriodUsSingle = 10.4;
    p.acquisition.defaultPeriodUsThree = 10.4;
    p.acquisition.simulatedPeak = SimulatedPeak::LimitOrCurrentInDc;
    p.acquisition.powerMask = QStringLiteral("###0.00");

    p.report.title = QStringLiteral("Boeing B787B3-0147 Test Report");
    p.report.sequenceByName = true;
    p.report.endTimeAtLoad = false;
    p.report.dataFileBoxPerBlock = true;
    p.report.errorFunctionLine = QStringLiteral("Error in function Print_B787T_Word of module frmB787_Tables.");
    p.texts.measButtons = MeasButtons::DescribedAcquire;
    p.texts.readouts = ReadoutLayout::PhaseColumns;
    p.texts.controlToolTips = {
        {QStringLiteral("optTrigOut"), QStringLiteral("Generate trigger at beginning of each sublist")},
        {QStringLiteral("optFuncStrobe"), QStringLiteral("Generate trigger at every list point")},
    };
    // One text names both the total and the unbalance, and the separate unbalance label is emptied
    // below. The run of spaces is part of the text and sets the two apart.
    p.texts.totalPowerAc = QStringLiteral("Total VA                Unbal.");
    p.texts.unbalanceLabel.clear();
    // Without the advanced-features option the page shows the parameters alone.
    p.report.groupStatus = QStringLiteral("Print processing: B787 Test Power Group %2");
    p.dataFileKeepsVerdicts = true;
    p.dataFilePowerFactor = true;
    return p;
}

}  // namespace

const TestTableProfile& B787Profile()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const TestTableProfile profile = make();
    return profile;
}

const ProfileHooks& B787Hooks()
{
    static const Hooks hooks;
    return hooks;
}

}  // namespace tables

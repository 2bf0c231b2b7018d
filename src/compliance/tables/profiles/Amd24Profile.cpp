#include "Amd24Profile.h"
#include "compliance/tables/ProfileControls.h"
#include "compliance/tables/TableSettings.h"
#include "platform/NumberText.h"
#include <algorithm>
#include <cmath>

namespace tables {

double Amd24UnbalanceLimitVa(double totalVa)
{
    return 200.0 * std::pow(std::max(totalVa, 0.0) / 1000.0, 0.47);
}

double Amd24LeadLimit(double totalVa)
{
    if (totalVa < 20.0)
        return 0.2;
    if (totalVa > 600.0)
        return 0.95;
    return 0.221 * std::log(totalVa / 1000.0) + 1.0636;
}

double Amd24LagLimit(double totalVa)
{
    if (totalVa < 20.0)
        return -0.2;
    if (totalVa > 600.0)
        return -0.75;
    return -(0.1599 * std::log(totalVa / 1000.0) + 0.8257);
}

namespace {

enum Group : int { Scf, Tcf, Svf, Tvf, Ldc };

class Hooks : public PhaseAngleHooks {
public:
    // The EUT category shows at revision A; no verdict reads it.
    std::unique_ptr<ProfileControls> makeControls() const override { return std::make_unique<EutCategoryControl>(1); }

    int initialGroup(const TestTableProfile& /*profile*/, const SourceView& s) const override
    {
        if (s.mode == OutputMode::Dc)
            return Ldc;
        if (s.frequency > 400.0)
            return s.threePhase ? Tvf : Svf;
        return s.threePhase ? Tcf : Scf;
    }
    // "TABLE_A." + number: at activation by the output mode (DC 0,
    // single-phase 4, three-phase 5); when a group or revision is chosen by
    // the power group in use (SCF, SVF 4; TCF, TVF 5; LDC 0). An acquisition
    // judges against the limits on screen and loads none.
    std::optional<LimitsSections> limitsTable(const TestTableProfile& /*profile*/,
                                              const LimitsQuery& q) const override
    {
        if (q.trigger == LimitsTrigger::AfterAcquisition)
            return std::nullopt;
        int n = 0;
        if (q.trigger != LimitsTrigger::Activation)
            n = q.group == Ldc ? 0 : ((q.group == Tcf || q.group == Tvf) ? 5 : 4);
        else if (q.mode != OutputMode::Dc)
            n = q.threePhase ? 5 : 4;
        const QString section = QStringLiteral("TABLE_A.%1").arg(n);
        return LimitsSections{section, section};
    }

    // The report's sequence table: always the first fourteen columns; for
    // TCF and TVF also PhsB and PhsC at their own numbers; then the
    // comment column (N - 1), moved one place on for each phase column a
    // group does not report, as the templates lay it out.
    QList<BookmarkColumn> sequenceBookmarks(const TestTableProfile& /*profile*/, const SequenceGrid& sequence,
                                            int group, bool /*triggerColumn*/) const override
    {
        QList<BookmarkColumn> out;
        for (int c = 1; c <= 14; ++c)
            out.append({c, c});
        int missing = 2;
        if (group == Tcf || group == Tvf) {
            for (const char* name : {"PhsB", "PhsC"}) {
                const std::optional<int> c = sequence.grid.findColumn(QString::fromLatin1(name));
                if (c && *c > 0) {
                    out.append({*c, *c});
                    --missing;
                }
            }
        }
        const int n = sequence.grid.columnCount();
        if (n >= 2)
            out.append({n - 1, n - 1 + missing});
        return out;
    }

    PowerJudgement judgePower(const TestTableProfile& /*profile*/, const PowerInputs& in) const override
    {
        // A single-phase EUT's power is phase A's: its limits come from it.
        // Without every phase's power there is no total to choose them by.
        const std::optional<PhasePowers> powers = PhasePowersOf(in);
        if (!powers)
            return PowerWithoutTotal(in);
        PowerJudgement j;
        const double total = powers->total;
        j.totalVa = total;
        if (in.threePhase && total >= 500.0) {
            j.unbalance = powers->spread() > Amd24UnbalanceLimitVa(total) ? Verdict::Fail : Verdict::Pass;
            j.unbalanceText = UnbalanceText(*powers);
        }
        if (in.mode == OutputMode::Dc)
            return j;
        const double lead = Amd24LeadLimit(total);
        const double lag = Amd24LagLimit(total);
        j.leadLimitText = PowerFactorLimitText(lead);
        j.lagLimitText = PowerFactorLimitText(lag);
        // The phase furthest from unity, by size: a reading signed by the
        // source must not stick as the lowest. A phase without a reading is
        // never judged as 0 or passed.
        const std::optional<double> lowest = LowestPowerFactor(in);
        if (!lowest) {
            j.powerFactor = Verdict::NotMeasured;
            return j;
        }
        const double pf = std::fabs(*lowest);
        // Leading or lagging by phase A's fundamental current angle.
        const std::optional<double> angle = in.angleA ? in.angleA() : std::nullopt;
        if (!angle) {
            j.powerFactor = Verdict::NotMeasured;
            return j;
        }
        const double limit = *angle < 0.0 ? lead : std::fabs(lag);
        j.powerFactor = pf < limit ? Verdict::Fail : Verdict::Pass;
        return j;
    }
};

TestTableProfile make()
{
    TestTableProfile p;
    p.windowName = QStringLiteral("frmAMD24_Tables");
    p.caption = QStringLiteral("AMD24 Test Tables");
    p.helpTopic = 366;
    p.openFlag = &gAmd24TablesOpen;
    p.storedRevision = &gAmd24TestRev;
    p.revisionEntry = 2;

    p.libraryTag = QStringLiteral("AMD24");
    p.dataFileLeadingZero = numtext::LeadingZero::Drop;
    p.structurePrefix = QStringLiteral("AMD24_Structure_Tbl_");
    p.waveformListPattern = QStringLiteral("AMD24%1_WaveformList.txt");
    p.errorQueueAfterWaveforms = false;
    p.dialogLabel = QStringLiteral("AMD24 Test File");
    p.groupLabelFormat = QStringLiteral("AMD24%1, %2");

    p.builtInRevisions = RevisionNames(QStringLiteral("AMD24_Rev"), 3);
    p.revisionIndexMax = 2;

    p.triggerButtons = TriggerButtons::BotFirst;

    p.frequencies = FrequencyList({390, 400, 440, 480, 520, 560, 600, 620});
    // Above 600 Hz a measured frequency is filed under 620 Hz.
    p.frequencyMatchTopHz = 600.0;

    using K = GroupKind;
    using F = FrequencyCategory;
    const QList<ReportBlock> cf{{2, 2}};
    const QList<ReportBlock> vf{{4, 8}, {3, 7}, {2, 2}, {1, 1}};
    const QList<ReportBlock> dc{{0, 0}};
    auto g = [](const GroupSpec& s, QList<ReportBlock> b, int col, QList<int> sweep) {
        return MakeGroup(s, QStringLiteral("AMD24_") + QString::fromLatin1(s.code), std::move(b), col,
                         std::move(sweep));
    };
    p.groups = {
        g({"SCF", "SCF: 115V/400 Hz CF AC 1 Phs", K::Ac, F::Fixed}, cf, 2, {2}),
        g({"TCF", "TCF: 115V/400 Hz CF AC 3 Phs", K::Ac, F::Fixed, true}, cf, 2, {2}),
        g({"SVF", "SVF: 115V/360-620 Hz VF AC 1 Phs", K::Ac, F::Variable}, vf, 1, EntryRange(1, 8)),
        g({"TVF", "TVF: 115V/360-620 Hz VF AC 3 Phs", K::Ac, F::Variable, true}, vf, 1, EntryRange(1, 8)),
        g({"LDC", "LDC: 28V DC", K::Dc, F::Dc}, dc, 1, {0}),
    };
    // SCF, SVF and LDC report phase A alone, also on a three-phase source:
    // their templates have no phase B and C bookmarks.
    for (int g : {Scf, Svf, Ldc})
        p.groups[g].reportsPhaseAOnly = true;
    // A three-phase group stays selected (and disabled) on a single-phase source.
    p.singlePhaseKeepsGroup = true;
    p.acFallbackGroup = Tcf;
    p.dcFallbackGroup = Ldc;
    p.sameRevisionReloadsFirstTest = true;

    p.sequence.freqMask = QStringLiteral("#0.00");

    p.limits.fileName = QStringLiteral("AMD24_Distortion_Limits.ini");
    p.limits.ithdDefault = QStringLiteral("0.0");

    p.steps.hfCorrection = false;
    p.steps.frequencyMask = QStringLiteral("##0.00");
    p.steps.sourceErrorFailsRun = true;
    p.steps.rangeTwo = false;  // a third range is checked as the low range

    // 10.4 us on one phase and on three (the block read is always ASCII).
    p.acquisition.defaultPeriodUsSingle = 10.4;
    p.acquisition.defaultPeriodUsThree = 10.4;
    p.acquisition.simulatedPowerFactor = 0.96;

    // Without the advanced-features option the page shows the parameters alone.

    p.report.title = QStringLiteral("AMD24 Test Report");
    p.texts.readouts = ReadoutLayout::PhaseColumns;
    p.report.groupStatus = QStringLiteral("Print processing: AMD24 Test Power Group %2");
    p.report.harmonicStatusPhaseLetter = true;
    p.report.dataFileBoxPerBlock = true;
    p.report.errorFunctionLine = QStringLiteral("Error in function Print_AMD24_Word of module frmAMD24_Tables.");
    p.dataFilePowerFactor = true;
    return p;
}

}  // namespace

const TestTableProfile& Amd24Profile()
{
    static const TestTableProfile profile = make();
    return profile;
}

const ProfileHooks& Amd24Hooks()
{
    static const Hooks hooks;
    return hooks;
}

}  // namespace tables

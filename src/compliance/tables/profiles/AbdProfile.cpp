#include "AbdProfile.h"
#include "compliance/tables/TableSettings.h"
#include "core/SourceState.h"
#include "platform/NumberText.h"
#include <cmath>

namespace tables {

double AbdUnbalanceLimit(double x)
{
    if (x < 500.0)
        return 100.0;
    if (x <= 30000.0)
        return 5.77350269169 * std::sqrt(x);
    return 1000.0;
}

// Both curves meet +-0.2 at 20 VA: the factors are 0.2 / 20^0.46 and 0.2 / 20^0.39.
double AbdPfLeadLimit(double x)
{
    if (x < 20.0)
        return 0.2;
    if (x <= 600.0)
        return 0.05041458513001835 * std::pow(x, 0.46);
    return 0.95;
}

double AbdPfLagLimit(double x)
{
    if (x < 20.0)
        return -0.2;
    if (x <= 600.0)
        return -0.06217679005474379 * std::pow(x, 0.39);
    return -0.75;
}

namespace {

enum Group : int { TableA, TableB, TableC, TableD, TableE };

class Hooks : public ProfileHooks {
public:
    int initialGroup(const TestTableProfile& /*profile*/, const SourceView& s) const override
    {
        if (s.mode == OutputMode::Dc)
            return TableD;
        return s.frequency > 400.0 ? TableC : TableA;
    }
    // One section, "TABLE_" + letter, for both the total and the orders:
    // A in DC, F single-phase, G three-phase.
    std::optional<LimitsSections> limitsTable(const TestTableProfile& /*profile*/,
                                              const LimitsQuery& q) const override
    {
        const int n = q.mode == OutputMode::Dc ? 0 : (q.threePhase ? 6 : 5);
        const QString section = QStringLiteral("TABLE_") + QChar(65 + n);
        return LimitsSections{section, section};
    }

    PowerJudgement judgePower(const TestTableProfile& /*profile*/, const PowerInputs& in) const override
    {
        // Without every phase's power there is no total to judge by.
        const std::optional<PhasePowers> powers = PhasePowersOf(in);
        if (!powers)
            return PowerWithoutTotal(in);
        PowerJudgement j;
        const double total = powers->total;
        j.totalVa = total;
        const QChar dp = DisplayDecimalChar();
        // Unbalance: judged from 500 VA on, the spread in VA, shown in percent of the total.
        if (in.threePhase && total >= 500.0) {
            const double spread = powers->spread();
            j.unbalance = spread > AbdUnbalanceLimit(total) ? Verdict::Fail : Verdict::Pass;
            j.unbalanceText = numtext::formatMask(spread * 100.0 / total, QStringLiteral("#0.00"), dp) +
                              QStringLiteral(" %");
        }
        if (in.mode == OutputMode::Dc)
            return j;
        // A single-phase EUT is judged on its own apparent power: the limits
        // of zero VA would let any power factor above 0.2 pass.
        const double lead = AbdPfLeadLimit(total);
        const double lag = AbdPfLagLimit(total);
        j.leadLimitText = numtext::formatMask(lead, QStringLiteral("0.00"), dp);
        j.lagLimitText = numtext::formatMask(lag, QStringLiteral("0.00"), dp);
        // The phase furthest from unity decides; its sign tells leading from
        // lagging (no angle query), and its size is held against the limit's.
        const std::optional<double> lowest = LowestPowerFactor(in);
        if (!lowest) {
            j.powerFactor = Verdict::NotMeasured;
            return j;
        }
        const double worst = *lowest;
        const double limit = worst > 0.0 ? lead : lag;
        j.powerFactor = std::fabs(worst) >= std::fabs(limit) ? Verdict::Pass : Verdict::Fail;
        return j;
    }
};

TestTableProfile make()
{
    TestTableProfile p;
    p.windowName = QStringLiteral("frmABD010018Tables");
    p.caption = QStringLiteral("Airbus ABD0100.1.8 Test Tables");
    p.helpTopic = 370;
    p.openFlag = &gAbdTablesOpen;
    p.storedRevision = &gAbdTestRev;
    p.revisionMemory = RevisionMemory::ReadOnly;
    p.revisionEntry = 1;
    p.rereadSourceAtActivation = true;
    p.busyPointerAtLoad = true;

    p.libraryTag = QStringLiteral("ABD010018");
    p.userLibrariesFile = QStringLiteral("ABDUserTestLibraries.txt");
    p.structurePrefix = QStringLiteral("ABD_Structure_Tbl_");
    p.waveformListPattern = QStringLiteral("ABD_WaveformList.txt");
    p.errorQueueAfterWaveforms = false;
    p.dataFilePrefix = QStringLiteral("MeasData_ABD01008_");
    p.dialogLabel = QStringLiteral("ABD Test File");
    p.groupLabelFormat = QStringLiteral("Table %2");

    p.builtInRevisions = RevisionNames(QStringLiteral("ABD010018_Rev"), 2, 68);
    p.revisionLetterBase = 68;

    QList<int> hz;
    for (int k = 9; k <= 20; ++k)
        hz << k * 40;
    p.frequencies = FrequencyList(hz);

    using K = GroupKind;
    using F = FrequencyCategory;
    const QList<ReportBlock> cf{{2, 2}};
    const QList<ReportBlock> vf{{4, 12}, {3, 7}, {2, 2}, {1, 1}};
    const QList<ReportBlock> dc{{0, 0}};
    auto g = [](const GroupSpec& s, QList<ReportBlock> b, int col, QList<int> sweep) {
        PowerGroup out = MakeGroup(s, QStringLiteral("ABD010018_TBL") + QString::fromLatin1(s.code), std::move(b),
                                   col, std::move(sweep));
        out.reportName = QStringLiteral("Table ") + out.code;
        out.reportPrefix = QStringLiteral("ABD010018_") + out.code + QLatin1Char('-');
        return out;
    };
    p.groups = {
        g({"A", "Table A: 115V/400 Hz CF AC Power", K::Ac, F::Fixed}, cf, 2, {2}),
        g({"B", "Table B: 26V/400 Hz CF AC Power", K::Ac, F::Fixed}, cf, 2, {2}),
        g({"C", "Table C: 115V/360-800 Hz VF AC Power", K::Ac, F::Variable}, vf, 1, EntryRange(1, 12)),
        g({"D", "Table D: Conventional 28V DC Network Power", K::Dc, F::Dc}, dc, 1, {0}),
        g({"E", "Table E: NBPT 28V DC Network Power", K::Dc, F::Dc}, dc, 1, {0}),
    };
    // A group's choice loads its table; the steps on show stay until a test is clicked.
    p.groupChoiceLoadsFirstTest = false;
    // The report record is first filled by a run.
    p.reportRecordAtLoad = false;
    p.acFallbackGroup = TableA;
    p.dcFallbackGroup = TableD;
    p.dcFallbackLines = {QStringLiteral("to DC mode. Power group Table D has been"),
                         QStringLiteral("selected since previously selected group")};
    p.acFallbackLines = {QStringLiteral("to AC or AC+DC mode. Power group Table A has"),
                         QStringLiteral("been selected since previously selected group")};

    p.spectrum.bandwidthSinglePhase = 48000.0;
    p.spectrum.bandwidthMultiplierSinglePhase = 1;

    p.limits.fileName = QStringLiteral("ABD010018_Distortion_Limits.ini");
    // Without the file, its section or a key: "12.0" and harmonic limits of 0.
    p.limits.missingReadsDefaults = true;

    p.steps.yieldOnAbortRestore = false;
    p.steps.refusedStart = RefusedStart::KeepsLastRun;
    p.texts.controlToolTips = {
        {QStringLiteral("optFuncStrobe"), QStringLiteral("Generate trigger at every list point")},
        {QStringLiteral("optTrigOut"), QStringLiteral("Generate trigger at beginning of each sublist")},
    };

    p.acquisition.defaultPeriodUsSingle = 10.4;
    p.acquisition.defaultPeriodUsThree = 31.2;
    p.acquisition.defaultPeriodAtLoadAlways = false;
    p.acquisition.zeroFrequencyFails = true;
    p.acquisition.simulatedVoltageThd = 0.3;
    // This window's own spelling of the module line.
    p.acquisition.moduleErrorLine = QStringLiteral("Error occured in module AcquireMeasData.");

    p.report.title = QStringLiteral("Airbus ABD0100.1.8 Test Report");
    p.report.revisionGroupFormat = QStringLiteral("%2, Rev %1");
    // A letter counted from the entry's index names a user library "F", "G", ...
    p.report.revisionLetterFromEntry = true;
    p.report.singlePhaseSuffix = QStringLiteral("/1");
    p.report.groupStatus = QStringLiteral("Print processing: ABD0100.1.8 Test Standard Table %2");
    // Every report error is told and the report goes on: nothing is asked.
    p.report.askOnError = false;
    p.report.errorFunctionLine = QStringLiteral("Error in function Print_ABD100_Word of module frmABD010018.");
    // Harmonic tables run to the last order; like the graphs and blocks they
    // give the phases in use only (a single-phase EUT has no phase B or C).
    p.report.harmonicStopsAtBwl = false;
    // Without the advanced-features option the page shows the parameters alone.
    p.dataFilePowerFactor = true;
    return p;
}

}  // namespace

const TestTableProfile& AbdProfile()
{
    static const TestTableProfile profile = make();
    return profile;
}

const ProfileHooks& AbdHooks()
{
    static const Hooks hooks;
    return hooks;
}

}  // namespace tables

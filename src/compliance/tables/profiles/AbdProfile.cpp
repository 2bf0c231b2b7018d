#include "AbdProfile.h"

namespace tables {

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
};

TestTableProfile make()
{
    TestTableProfile p;
    p.windowName = QStringLiteral("frmABD010018Tables");
    p.caption = QStringLiteral("Airbus ABD0100.1.8 Test Tables");
    p.helpTopic = 370;
    p.openFlagKey = QStringLiteral("gAbdTablesOpen");
    p.revisionKey = QStringLiteral("gAbdTestRev");
    p.revisionReadAtOpen = true;
    p.revisionWrittenAtClose = false;
    p.revisionOutOfRangeEntry = 1;
    p.rereadSourceAtActivation = true;
    p.loadErrorText = QStringLiteral("Error loading frmABD010018Tables.");

    p.libraryTag = QStringLiteral("ABD010018");
    p.userLibrariesFile = QStringLiteral("ABDUserTestLibraries.txt");
    p.structurePrefix = QStringLiteral("ABD_Structure_Tbl_");
    p.waveformListPattern = QStringLiteral("ABD_WaveformList.txt");
    p.dataFilePrefix = QStringLiteral("MeasData_ABD01008_");
    p.waveformsReplaceExisting = false;
    p.dialogLabel = QStringLiteral("ABD Test File");
    p.structureFirstColumn = 0;
    p.groupLabelFormat = QStringLiteral("Table %2");

    p.builtInRevisions = RevisionNames(QStringLiteral("ABD010018_Rev"), 2, 68);
    p.revisionAtLoad = 0;
    p.revisionIndexMax = -1;
    p.revisionLetterBase = 68;

    QList<int> hz;
    for (int k = 9; k <= 20; ++k)
        hz << k * 40;
    p.frequencies = FrequencyList(hz);
    p.frequencyAtLoad = 2;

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
    p.groupChoiceLoadsFirstTest = true;
    // The report record is first filled by a run.
    p.reportRecordAtLoad = false;
    p.acFallbackGroup = TableA;
    p.dcFallbackGroup = TableD;
    p.dcFallbackLines = {QStringLiteral("to DC mode. Power group Table D has been"),
                         QStringLiteral("selected since previously selected group")};
    p.acFallbackLines = {QStringLiteral("to AC or AC+DC mode. Power group Table A has"),
                         QStringLiteral("been selected since previously selected group")};

    p.spectrum.harmonics = 50;
    p.spectrum.voltageSpectrum = false;
    p.spectrum.revisedLimit = false;
    p.spectrum.bandwidthSinglePhase = 48000.0;
    p.spectrum.bandwidthThreePhase = 16000.0;
    p.spectrum.graphPoints = 25;

    p.limits.fileName = QStringLiteral("ABD010018_Distortion_Limits.ini");
    p.limits.ithdDefault = QStringLiteral("12.0");

    p.steps.hfCorrection = true;
    p.steps.restoreFunction = QStringLiteral(";:func sin");
    p.steps.yieldOnAbortRestore = false;
    p.steps.rangeMaxCheck = DcRangeCheck::DcLimits;

    p.acquisition.delayWholeSum = true;
    p.acquisition.defaultPeriodUsSingle = 10.4;
    p.acquisition.defaultPeriodUsThree = 31.2;
    p.acquisition.simulatedVoltageThd = 0.3;

    p.report.title = QStringLiteral("Airbus ABD0100.1.8 Test Report");
    p.report.inputBox = false;
    p.report.revisionGroupFormat = QStringLiteral("%2, Rev %1");
    p.report.sequenceNumberWidth = 2;
    p.report.singlePhaseSuffix = QStringLiteral("/1");
    p.report.groupStatus = QStringLiteral("Print processing: ABD0100.1.8 Test Standard Table %2");
    // Every report error is told and the report goes on: nothing is asked.
    p.report.askOnError = false;
    for (PowerGroup& group : p.groups) {
        group.harmonicStopsAtBwl = false;
        group.harmonicTablesAllPhases = group.kind == GroupKind::Ac;
    }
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

#include "Amd24Profile.h"

namespace tables {

namespace {

enum Group : int { Scf, Tcf, Svf, Tvf, Ldc };

class Hooks : public PhaseAngleHooks {
public:
    int initialGroup(const TestTableProfile& /*profile*/, const SourceView& s) const override
    {
        if (s.mode == OutputMode::Dc)
            return Ldc;
        if (s.frequency > 400.0)
            return s.threePhase ? Tvf : Svf;
        return s.threePhase ? Tcf : Scf;
    }
    // "TABLE_A." + number: by the group when one is chosen (single-phase
    // groups 4, three-phase 5, DC 0), else by the output mode.
    std::optional<LimitsSections> limitsTable(const TestTableProfile& /*profile*/,
                                              const LimitsQuery& q) const override
    {
        int n = 0;
        if (q.trigger == LimitsTrigger::GroupChosen)
            n = q.group == Ldc ? 0 : ((q.group == Tcf || q.group == Tvf) ? 5 : 4);
        else if (q.mode != OutputMode::Dc)
            n = q.threePhase ? 5 : 4;
        const QString section = QStringLiteral("TABLE_A.%1").arg(n);
        return LimitsSections{section, section};
    }
};

TestTableProfile make()
{
    TestTableProfile p;
    p.windowName = QStringLiteral("frmAMD24_Tables");
    p.caption = QStringLiteral("AMD24 Test Tables");
    p.helpTopic = 366;
    p.openFlagKey = QStringLiteral("gAmd24TablesOpen");
    p.revisionKey = QStringLiteral("gAmd24TestRev");
    p.revisionReadAtOpen = true;
    p.revisionWrittenAtClose = true;
    p.revisionOutOfRangeEntry = 2;
    p.rereadSourceAtActivation = false;
    p.loadErrorText = QStringLiteral("Error loading frmAMD24_Tables.");

    p.libraryTag = QStringLiteral("AMD24");
    p.structurePrefix = QStringLiteral("AMD24_Structure_Tbl_");
    p.waveformListPattern = QStringLiteral("AMD24%1_WaveformList.txt");
    p.waveformsReplaceExisting = false;
    p.dialogLabel = QStringLiteral("AMD24 Test File");
    p.structureFirstColumn = 0;
    p.groupLabelFormat = QStringLiteral("AMD24%1, %2");

    p.builtInRevisions = RevisionNames(QStringLiteral("AMD24_Rev"), 3);
    p.revisionAtLoad = 2;
    p.revisionIndexMax = 2;
    p.revisionLetterBase = 65;

    p.frequencies = FrequencyList({390, 400, 440, 480, 520, 560, 600, 620});
    p.frequencyAtLoad = 2;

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
    p.groupChoiceLoadsFirstTest = true;
    p.acFallbackGroup = Tcf;
    p.dcFallbackGroup = Ldc;

    p.sequence.resetOnLoad = true;
    p.sequence.freqMask = QStringLiteral("#0.00");

    p.spectrum.harmonics = 50;
    p.spectrum.voltageSpectrum = false;
    p.spectrum.revisedLimit = false;
    p.spectrum.bandwidthSinglePhase = 16000.0;
    p.spectrum.bandwidthMultiplierSinglePhase = 3;
    p.spectrum.bandwidthThreePhase = 16000.0;
    p.spectrum.graphPoints = 25;

    p.limits.fileName = QStringLiteral("AMD24_Distortion_Limits.ini");
    p.limits.ithdDefault = QStringLiteral("0.0");

    p.steps.hfCorrection = false;
    p.steps.frequencyMask = QStringLiteral("##0.00");
    // The source knows the sine as "sin" or "sinusoid": "sine" would be
    // refused for every step with an empty shape cell.
    p.steps.emptyShape = QStringLiteral("sin");
    p.steps.restoreFunction = QStringLiteral(";:func sin");
    p.steps.rangeMaxCheck = DcRangeCheck::DcLimits;
    p.steps.rangeTwo = false;  // a third range is checked as the low range

    p.acquisition.delayWholeSum = true;
    p.acquisition.defaultPeriodUsSingle = 10.4;
    p.acquisition.defaultPeriodUsThree = 25.6;
    p.acquisition.simulatedPowerFactor = 0.96;

    p.controls.eutCategory = true;

    p.report.title = QStringLiteral("AMD24 Test Report");
    p.report.inputBox = false;
    p.report.revisionGroupFormat = QStringLiteral("Rev %1, %2");
    p.report.groupStatus = QStringLiteral("Print processing: AMD24 Test Power Group %2");
    p.report.sequenceNumberWidth = 3;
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

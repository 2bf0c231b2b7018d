#include "Ms704Profile.h"

namespace tables {

namespace {

enum Group : int { Sac, Tac, Svf, Tvf, Sxf, Ldc, Hdc };

class Hooks : public PhaseAngleHooks {
public:
    int initialGroup(const TestTableProfile& /*profile*/, const SourceView& s) const override
    {
        if (s.mode == OutputMode::Dc)
            return Hdc;
        // Up to 400 Hz (60 Hz included) the constant-frequency groups.
        if (s.threePhase)
            return s.frequency <= 400.0 ? Tac : Tvf;
        return s.frequency <= 400.0 ? Sac : Svf;
    }
};

TestTableProfile make()
{
    TestTableProfile p;
    p.windowName = QStringLiteral("frmMS704_Tables");
    p.caption = QStringLiteral("Mil-Std 704 Test Tables");
    p.helpTopic = 359;
    p.openFlagKey = QStringLiteral("gMs704TablesOpen");
    p.revisionKey = QStringLiteral("gMs704TestRev");
    p.revisionReadAtOpen = true;
    p.revisionWrittenAtClose = true;
    p.revisionOutOfRangeEntry = 5;
    p.rereadSourceAtActivation = false;
    p.loadErrorText = QStringLiteral("Error loading frmMS704_Tables.");

    p.libraryTag = QStringLiteral("MS704");
    p.structurePrefix = QStringLiteral("MS704_Structure_Tbl_");
    p.waveformListPattern = QStringLiteral("MS704%1_WaveformList.txt");
    p.waveformsReplaceExisting = false;
    p.dialogLabel = QStringLiteral("MS704 Test File");
    p.structureFirstColumn = 0;
    p.groupLabelFormat = QStringLiteral("MS704%1, %2");

    p.builtInRevisions = RevisionNames(QStringLiteral("MS704_Rev"), 6);
    p.revisionAtLoad = 0;
    p.revisionIndexMax = 5;
    p.revisionLetterBase = 65;

    // 360 .. 800 Hz in steps of 40 Hz.
    QList<int> hz;
    for (int k = 9; k <= 20; ++k)
        hz << k * 40;
    p.frequencies = FrequencyList(hz);
    p.frequencyAtLoad = 2;
    p.frequencySettleMs = 1000;
    // The choice names the data file only: the source keeps its frequency.
    p.programsTestFrequency = false;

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
    p.groupChoiceLoadsFirstTest = true;
    p.acFallbackGroup = Tac;
    p.dcFallbackGroup = Hdc;

    p.sequence.resetOnLoad = true;
    p.sequence.freqMask = QStringLiteral("#0.00");

    p.spectrum.harmonics = 50;
    p.spectrum.voltageSpectrum = false;
    p.spectrum.revisedLimit = false;
    p.spectrum.bandwidthSinglePhase = 16000.0;
    p.spectrum.bandwidthMultiplierSinglePhase = 3;
    p.spectrum.bandwidthThreePhase = 16000.0;
    p.spectrum.graphPoints = 25;

    p.limits.fileName = QStringLiteral("MS704_Distortion_Limits.ini");
    p.limits.inLibraryFolder = false;
    p.limits.ithdDefault = QStringLiteral("12.0");

    p.steps.hfCorrection = false;
    p.steps.frequencyMask = QStringLiteral("##0.00");
    p.steps.restoreFunction = QStringLiteral(";:func sin");
    p.steps.rangeMaxCheck = DcRangeCheck::DcLimits;

    p.acquisition.armWithFrequencyQuery = true;
    p.acquisition.delayWholeSum = true;

    p.controls.eutCategory = true;
    p.controls.eutCategoryRevision = 0;  // RevA only

    p.report.title = QStringLiteral("Mil-Std 704 Test Report");
    p.report.inputBox = false;
    p.report.revisionGroupFormat = QStringLiteral("Rev %1, %2");
    p.report.sequenceNumberWidth = 3;
    p.report.groupStatus = QStringLiteral("Print processing: Mil-Std 704 Test Power Group %2");
    // The source keeps its frequency through a sweep: every block shows it.
    p.report.blockFrequencyProgrammed = true;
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

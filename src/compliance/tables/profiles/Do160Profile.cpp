/*
 * Supplies the settings for the RTCA DO160 test tables and the one hook they change, the extra
 * input box. group() turns a row of plain strings and lists into a power group, and make()
 * assembles the revisions, frequencies, groups and texts into a profile. Do160Profile() runs
 * make() on its first call and returns the same object afterwards. Much of the data refers to
 * other data by position: sweeps to p.frequencies and fallback groups to p.groups, so the order of
 * those lists matters.
 */
#include "Do160Profile.h"
#include "compliance/tables/ProfileControls.h"
#include "compliance/tables/TableSettings.h"

namespace tables {

namespace {

// The strings are read as Latin-1, so a character outside that set cannot be passed in here.
PowerGroup group(const char* code, const char* caption, const char* name, GroupKind kind,
                 FrequencyCategory freq, const char* stem, QList<ReportBlock> blocks, int harmonicColumn,
                 QList<int> sweep)
{
    PowerGroup g;
    g.code = QString::fromLatin1(code);
    g.caption = QString::fromLatin1(caption);
    g.reportName = QString::fromLatin1(name);
    g.kind = kind;
    g.frequency = freq;
    g.templateStem = QString::fromLatin1(stem);
    // Built from the stem set just above. Groups with the same stem therefore share a prefix:
    // ACF115 and ACF230 both get "DO160_ACF-".
    g.reportPrefix = g.templateStem + QLatin1Char('-');
    // The parameter is this function's own copy, so moving from it leaves the caller's list usable
    // for the next group.
    g.reportBlocks = std::move(blocks);
    g.harmonicStartColumn = harmonicColumn;
    g.sweepEntries = std::move(sweep);
    return g;
}

// The engine's own behaviour, with the "Input:" box below the power groups.
class Hooks : public ProfileHooks {
public:
    // Each call makes a new control, and the caller owns it.
    std::unique_ptr<ProfileControls> makeControls() const override { return std::make_unique<InputBoxControl>(); }
};

TestTableProfile make()
{
    TestTableProfile p;
    p.windowName = QStringLiteral("frmDO160Tables");
    p.caption = QStringLiteral("RTCA DO160 Test Tables");
    p.helpTopic = 365;
    p.openFlag = &gDo160TablesOpen;
    p.storedRevision = &gDo160TestRev;
    // Opens on RevF whatever was remembered; the entry left is kept all the same.
    p.revisionMemory = RevisionMemory::WrittenOnly;
    // Counted from 0 for RevA, so 5 is RevF.
    p.revisionEntry = 5;
    p.rereadSourceAtActivation = true;
    p.userDataTopTwips = 0;
    p.busyPointerAtLoad = true;
    p.userLibrariesOpenFirstEntry = true;

    p.libraryTag = QStringLiteral("DO160");
    p.structurePrefix = QStringLiteral("DO160_Structure_");
    p.waveformListPattern = QStringLiteral("DO160%1_WaveformList.txt");
    p.waveformRule = WaveformRule::ReplaceExisting;
    p.dialogLabel = QStringLiteral("RTCA/DO160 Test File");
    p.structureFirstColumn = 1;

    // 65 is the code of 'A', so k = 0 to 6 gives RevA to RevG. A to D carry the "Not Available"
    // suffix but keep their places in the list, without which entry 5 would no longer be RevF.
    for (int k = 0; k <= 6; ++k) {
        QString name = QStringLiteral("DO160_Rev") + QChar(65 + k);
        if (k <= 3)
            name += QStringLiteral(" - Not Available");
        p.builtInRevisions.append(name);
    }
    p.revisionIndexMax = 6;

    // Frequencies: 0 "DC", 1 "360_Hz", 2..10 "400_Hz".."800_Hz".
    p.frequencies.append({QStringLiteral("DC"), 0.0});
    // Stands outside the loop because it breaks the 50 Hz spacing of the entries that follow.
    p.frequencies.append({QStringLiteral("360_Hz"), 360.0});
    for (int k = 2; k <= 10; ++k) {
        // k = 2 gives 8 * 50 = 400 Hz and k = 10 gives 16 * 50 = 800 Hz. Name and value come from
        // the same number, so they cannot drift apart.
        const int hz = (k + 6) * 50;
        p.frequencies.append({QString::number(hz) + QStringLiteral("_Hz"), double(hz)});
    }

    using K = GroupKind;
    using F = FrequencyCategory;
    const QList<ReportBlock> cf{{2, 2}};
    const QList<ReportBlock> nf{{3, 7}, {2, 2}, {1, 1}};
    const QList<ReportBlock> wf{{4, 10}, {3, 7}, {2, 2}, {1, 1}};
    const QList<ReportBlock> dc{{0, 0}};
    // All-frequency sweep: WF 360-800 Hz, NF 360-700 Hz.
    const QList<int> sweepNf{1, 2, 3, 4, 5, 6, 7, 8};
    // The sweeps hold positions in p.frequencies, not Hz: 8 is 700 Hz and 10 is 800 Hz. Inserting
    // a frequency means renumbering them, along with the {2} (400 Hz) of the fixed groups.
    const QList<int> sweepWf{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The order must agree with Do160Group in the header and with the two fallback indices below.
    p.groups = {
        group("ACF115", "A (CF): 115V/400Hz", "A(CF) 115V", K::Ac, F::Fixed, "DO160_ACF", cf, 2, {2}),
        group("ACF230", "A (CF): 230V/400Hz AC", "A(CF) 230V", K::Ac, F::Fixed, "DO160_ACF", cf, 2, {2}),
        group("ANF115", "A (NF): 115V/360-650Hz", "A(NF) 115V", K::Ac, F::Variable, "DO160_ANF", nf, 1, sweepNf),
        group("ANF230", "A (NF): 230V/360-650Hz", "A(NF) 230V", K::Ac, F::Variable, "DO160_ANF", nf, 1, sweepNf),
        group("AWF115", "A (WF): 115V/360-800Hz", "A(WF) 115V", K::Ac, F::Variable, "DO160_AWF", wf, 1, sweepWf),
        group("AWF230", "A (WF): 230V/360-800Hz", "A(WF) 230V", K::Ac, F::Variable, "DO160_AWF", wf, 1, sweepWf),
        group("ADC28", "A: Conventional 28V DC", "A DC 28VDC", K::Dc, F::Dc, "DO160_ADC", dc, 1, {0}),
        group("ADC14", "A: Conventional 14V DC", "A DC 14VDC", K::Dc, F::Dc, "DO160_ADC", dc, 1, {0}),
        group("BDC28", "B: 28V DC", "B DC 28VDC", K::Dc, F::Dc, "DO160_BDC", dc, 1, {0}),
        group("BDC14", "B: 14V DC", "B DC 14VDC", K::Dc, F::Dc, "DO160_BDC", dc, 1, {0}),
        group("ZDC28", "Z: Other 28V DC", "Z DC 28VDC", K::Dc, F::Dc, "DO160_ZDC", dc, 1, {0}),
        group("ZDC14", "Z: Other 14V DC", "Z DC 14VDC", K::Dc, F::Dc, "DO160_ZDC", dc, 1, {0}),
    };
    p.groupChoiceLoadsFirstTest = false;
    p.acFallbackGroup = 0;
    // Position 6 is ADC28, as 0 is ACF115. The fixed wording below names category A(DC), so
    // another choice here needs a new text too.
    p.dcFallbackGroup = 6;
    p.dcFallbackLines = {QStringLiteral("to DC mode. Power group Category A(DC) has been"),
                         QStringLiteral("selected since previously selected group")};
    // Reads the caption of group 0, so it must come after p.groups is filled. The first line
    // becomes "to AC mode. Power group A (CF): 115V/400Hz".
    p.acFallbackLines = {QStringLiteral("to AC mode. Power group ") + p.groups[0].caption,
                         QStringLiteral("has been selected since previously selected group")};

    p.spectrum.harmonics = 40;
    p.spectrum.kind = SpectrumKind::CurrentAndVoltage;
    p.spectrum.bandwidthSinglePhase = 19500.0;
    p.spectrum.bandwidthMultiplierSinglePhase = 1;
    // A third of the single-phase figure: 19500 / 3 = 6500.
    p.spectrum.bandwidthThreePhase = 6500.0;
    p.spectrum.graphPoints = 20;

    p.limits.fileName = QStringLiteral("DO160_Distortion_Limits.ini");
    p.limits.ithdDefault = QStringLiteral("0.0");

    // In SCPI the semicolon separates this from a command before it and the colon returns to the
    // root, so the text can be appended to another command.
    p.steps.restoreFunction = QStringLiteral(";:func sine");
    // The compiler joins the two pieces as they stand, so the space at the end of the first one is
    // needed.
    p.steps.startNote = QStringLiteral(
        "The limit values are based on a linear load condition at 25C. The user should verify the test limits "
        "under actual load to ensure accurary of the test.");
    p.steps.rangeMaxCheck = DcRangeCheck::AcLimits;
    p.texts.groupFrame = QStringLiteral("Power Group Test Category:");
    p.texts.measButtons = MeasButtons::Plain;

    p.acquisition.delayWholeSum = false;
    p.acquisition.errorOrder = AcquisitionErrorOrder::ModuleThenError;

    p.report.title = QStringLiteral("RTCA/DO160 Test Report");
    p.report.errorFunctionLine = QStringLiteral("Error in function Print_DO160_Word of module frmDO160.");
    return p;
}

}  // namespace

const TestTableProfile& Do160Profile()
{
    // Built once, on the first call; later calls return a reference to the same unchanging object.
    static const TestTableProfile profile = make();
    return profile;
}

const ProfileHooks& Do160Hooks()
{
    static const Hooks hooks;
    return hooks;
}

}  // namespace tables

// The five later profiles of the test-table engine: what each record field
// changes, and one golden run per standard against the emulated source.
#include "PowerReadings.h"
#include "transients/ListFixture.h"
#include "compliance/tables/TableTestHelpers.h"
#include <compliance/tables/Library.h>
#include <compliance/tables/Limits.h>
#include <compliance/tables/SequenceModel.h>
#include <compliance/tables/StructureFiles.h>
#include <compliance/tables/TableHelpers.h>
#include <compliance/tables/TableRun.h>
#include <compliance/tables/TableWindows.h>
#include <compliance/tables/profiles/A350Profile.h>
#include <compliance/tables/profiles/AbdProfile.h>
#include <compliance/tables/profiles/Amd24Profile.h>
#include <compliance/tables/profiles/B787Profile.h>
#include <compliance/tables/profiles/Do160Profile.h>
#include <compliance/tables/profiles/Ms704Profile.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tables;

namespace {

// Runs the MS704, ABD, A350, AMD24 and B787 profiles, with DO-160 as the contrast, through the
// same engine functions and checks where their records make the results differ. Table rows name a
// standard as text; this lookup turns the name into a binding of record and hooks, and a name it
// does not know yields DO-160. Tests of pure functions compare lists of commands or cells, while
// those that execute a sequence load it from the fixture folder, build a three-phase source and
// drive a TableRun against the emulated source of ListFixture. Output state, mode, range and
// voltage limits are globals, so tests that depend on them set them before the call that reads
// them.
ProfileBinding bindingOf(const QString& name)
{
    if (name == "MS704")
        return Ms704();
    if (name == "ABD")
        return Abd();
    if (name == "A350")
        return A350();
    if (name == "AMD24")
        return Amd24();
    if (name == "B787")
        return B787();
    return Do160();
}

// QFINDTESTDATA searches for the folder from the build and source locations, so the test does not
// depend on the directory it is started from. It gives an empty string when nothing is found.
QString fixtureFolder(const QString& standard)
{
    return QFINDTESTDATA("fixtures/" + standard);
}

// The fixture library's only sequence.
SequenceGrid fixtureSteps(const QString& standard)
{
    QDir lib(fixtureFolder(standard));
    // Takes the first revision folder and the first steps file in it, so a second one added to a
    // fixture could change what the tests load. On an empty listing value(0) gives an empty
    // string, where indexing would be out of range; a failed load then ends in a warning and an
    // empty grid, which the callers' row counts reveal.
    const QString rev = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
    const QString file = QDir(lib.filePath(rev)).entryList({"*_Steps.ini"}).value(0);
    Loaded<SequenceGrid> s = LoadSequenceFile(QDir(lib.filePath(rev)).filePath(file), '.');
    if (!s) {
        qWarning() << s.error;
        return {};
    }
    return *s.value;
}

// Gives the runs a fixed three-phase AC source at 115 V and 400 Hz. It starts from the global
// state and then overwrites the fields below, so any field not set here still follows the globals.
// The frequency limits 45 to 1200 and the maximum of 300 V leave room for the fixture steps; a
// test that wants a refusal lowers a limit on its own copy.
RunSource threePhaseSource()
{
    RunSource s = RunSource::fromSourceState();
    s.threePhase = true;
    s.mode = OutputMode::Ac;
    s.frequency = 400;
    s.freqMin = 45;
    s.freqMax = 1200;
    s.voltMax = 300;
    s.acVolt = {115, 115, 115};
    for (auto& f : s.hfFactors)
        f.fill(1.0f);
    return s;
}

}  // namespace

// Qt Test runs the private slots in the order of their declaration and pairs X_data with X by
// name, so renaming one of a pair without the other leaves the test without its rows. Several
// slots share the same globals, which makes what one slot leaves behind visible to the next.
class TestProfiles : public QObject {
    Q_OBJECT
private slots:
    void identityAndRevisions_data();
    void identityAndRevisions();
    void groupsByRevision();
    void frequencyLists_data();
    void frequencyLists();
    void frequencyAtLoad_data();
    void frequencyAtLoad();
    void initialGroups_data();
    void initialGroups();
    void limitSections_data();
    void limitSections();
    void spectrumAndBandwidth();
    void stepFormatsAndRestore();
    void rangeExtras();
    void rangeMaximum_data();
    void rangeMaximum();
    void sequenceOptions();
    void spectrumGridColumns();
    void modeChangeWarnings();
    void functionModeGating();
    void sourceErrorsAreNoCompletedRun();
    void boxesThroughTheView();
    void fieldsReadByTheEngine();
    void goldenRun_data();
    void goldenRun();
};

// The entry a window opens on and whether its list opens enabled: the load
// entry with the list disabled, or the entry at or below the output's
// frequency with the list enabled outside DC.
void TestProfiles::frequencyAtLoad_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<bool>("dc");
    QTest::addColumn<double>("freq");
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("listEnabled");
    // The three load-entry profiles ignore the output's frequency: 620 Hz and 500 Hz both open on
    // entry 2, with the list disabled.
    QTest::newRow("DO-160: load entry") << "DO160" << false << 620.0 << 2 << false;
    QTest::newRow("ABD: load entry, also above 400 Hz") << "ABD" << false << 620.0 << 2 << false;
    QTest::newRow("AMD24: load entry") << "AMD24" << false << 500.0 << 2 << false;
    QTest::newRow("A350: 500 Hz is 480") << "A350" << false << 500.0 << 4 << true;
    QTest::newRow("A350: 399.9 Hz is 360") << "A350" << false << 399.9 << 1 << true;
    // At load 890 Hz goes down to 880, entry 14. MatchFrequencyIndex sends the same 890 Hz to
    // entry 15 in the frequencyLists rows, so the two functions cannot be exchanged for the A350.
    QTest::newRow("A350: 890 Hz is 880") << "A350" << false << 890.0 << 14 << true;
    QTest::newRow("A350: 1000 Hz is 900") << "A350" << false << 1000.0 << 15 << true;
    // DC overrides the profile's rule: the 500 Hz that gave entry 4 above now gives entry 0, and
    // the list is disabled.
    QTest::newRow("A350 in DC") << "A350" << true << 500.0 << 0 << false;
    QTest::newRow("B787 from the source") << "B787" << false << 520.0 << 5 << true;
}
void TestProfiles::frequencyAtLoad()
{
    QFETCH(QString, standard);
    QFETCH(bool, dc);
    QFETCH(double, freq);
    const FrequencyAtLoad load =
        FrequencyEntryAtLoad(*bindingOf(standard).data, dc ? OutputMode::Dc : OutputMode::Ac, freq);
    QTEST(load.entry, "entry");
    QTEST(load.listEnabled, "listEnabled");
}

// The comparison with the entry count is strict. MS704 keeps a stored 3 of 6 entries, but AMD24
// with 4 stored and 4 entries falls back to 2, and B787 with 3 of 3 to 0. DO-160 opens on 5
// although its stored 2 would be in range. Letters past the built-in revisions repeat the last
// one, as in ABCDEFF and ABCC, because such an entry is a user library and needs some revision's
// rules.
void TestProfiles::identityAndRevisions_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("entryAtOpen");
    QTest::addColumn<QString>("letters");  // letter of each entry 0..entries-1
    // The stored revision when it is below the entry count, else the profile's own entry.
    QTest::newRow("DO-160 always RevF") << "DO160" << "frmDO160Tables" << 2 << 7 << 5 << "ABCDEFG";
    QTest::newRow("MS704 stored") << "MS704" << "frmMS704_Tables" << 3 << 6 << 3 << "ABCDEF";
    QTest::newRow("MS704 out of range") << "MS704" << "frmMS704_Tables" << 9 << 7 << 5 << "ABCDEFF";
    QTest::newRow("ABD from D") << "ABD" << "frmABD010018Tables" << 5 << 2 << 1 << "DE";
    QTest::newRow("A350 default B") << "A350" << "frmABD_A350Tables" << 7 << 3 << 1 << "ABC";
    QTest::newRow("AMD24 default C") << "AMD24" << "frmAMD24_Tables" << 4 << 4 << 2 << "ABCC";
    QTest::newRow("B787 default A") << "B787" << "frmB787_Tables" << 3 << 3 << 0 << "ABC";
}

void TestProfiles::identityAndRevisions()
{
    QFETCH(QString, standard);
    QFETCH(QString, window);
    QFETCH(int, stored);
    QFETCH(int, entries);
    QFETCH(int, entryAtOpen);
    QFETCH(QString, letters);
    const TestTableProfile& p = *bindingOf(standard).data;
    QCOMPARE(p.windowName, window);
    QCOMPARE(p.revisionEntryAtOpen(stored, entries), entryAtOpen);
    QString got;
    // The list entry is first mapped to a revision index and then to a letter. The two steps
    // matter for ABD, whose entry 0 is revision D and not A.
    for (int i = 0; i < entries; ++i)
        got += RevisionLetter(p, RevisionIndex(p, i));
    QCOMPARE(got, letters);
    // Every record is registered under its window name.
    bool registered = false;
    for (const ProfileBinding& b : TableProfiles())
        registered = registered || b.data->windowName == window;
    QVERIFY(registered);
}

// Captions, codes and availability that follow the revision.
void TestProfiles::groupsByRevision()
{
    // The first argument is the group and the second the revision index, counted from 0 for RevA.
    // So (2, 5) asks for group 2 at RevF and (6, 0) for group 6 at RevA; swapping them would
    // compile without complaint, as both are plain integers.
    const TestTableProfile& ms = Ms704Profile();
    // SVF, TVF, SXF only at RevF (and user libraries), HDC not at RevA.
    QCOMPARE(ms.groupInRevision(2, 0), false);
    QCOMPARE(ms.groupInRevision(2, 5), true);
    QCOMPARE(ms.groupInRevision(4, 4), false);
    QCOMPARE(ms.groupInRevision(6, 0), false);
    QCOMPARE(ms.groupInRevision(6, 1), true);
    QCOMPARE(ms.groupInRevision(0, 0), true);
    const TestTableProfile& b = B787Profile();
    QCOMPARE(b.groupCodeAt(1, 0), QString("230VAC"));
    QCOMPARE(b.groupCodeAt(1, 2), QString("235VAC"));
    QCOMPARE(b.groupCaption(5, 0), QString("DC Type 2: 24 Vdc"));
    QCOMPARE(b.groupCaption(5, 1), QString("DC Type 2: 28 Vdc"));
    QCOMPARE(b.groupCaption(8, 0), QString::fromUtf8("DC Type 5: \u00b1 270 Vdc"));
    // These groups are missing from the first B787 revision and appear from the second on. Their
    // indexes still exist at RevA, so a list of groups has to be filtered by revision and not just
    // cut short.
    for (int g : {2, 3, 9}) {
        QVERIFY(!b.groupInRevision(g, 0));
        QVERIFY(b.groupInRevision(g, 1));
    }
    // The revision-independent groups keep one caption and code.
    QCOMPARE(Do160Profile().groupCaption(0, 3), QString("A (CF): 115V/400Hz"));
    QCOMPARE(Do160Profile().groupCodeAt(11, 6), QString("ZDC14"));
    // An index past the last group gives an empty code, the same convention as for DO-160.
    QCOMPARE(b.groupCodeAt(12, 0), QString());
}

// The rows probe where the profiles stop matching downwards. MS704 takes 439.9 Hz to the entry
// below, but AMD24 sends 600.1 Hz up to its last entry, 8, while 600 Hz exactly stays on 7. The
// A350 does the same above 880 Hz. Values outside a list end on its first AC entry or its last
// entry: 60 Hz gives 1 for MS704 and 950 Hz gives 15 for the A350.
void TestProfiles::frequencyLists_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("last");
    QTest::addColumn<double>("freq");
    QTest::addColumn<int>("match");
    QTest::newRow("MS704 entry below") << "MS704" << 13 << "800_Hz" << 439.9 << 2;
    QTest::newRow("MS704 below grid") << "MS704" << 13 << "800_Hz" << 60.0 << 1;
    QTest::newRow("ABD above grid") << "ABD" << 13 << "800_Hz" << 800.1 << 12;
    QTest::newRow("A350 880 Hz") << "A350" << 16 << "900_Hz" << 880.0 << 14;
    QTest::newRow("A350 890 Hz: above 880 is 900") << "A350" << 16 << "900_Hz" << 890.0 << 15;
    QTest::newRow("A350 above") << "A350" << 16 << "900_Hz" << 950.0 << 15;
    QTest::newRow("AMD24 600.1") << "AMD24" << 9 << "620_Hz" << 600.1 << 8;
    QTest::newRow("AMD24 600") << "AMD24" << 9 << "620_Hz" << 600.0 << 7;
    QTest::newRow("AMD24 above") << "AMD24" << 9 << "620_Hz" << 700.0 << 8;
    QTest::newRow("AMD24 below") << "AMD24" << 9 << "620_Hz" << 395.0 << 1;
    QTest::newRow("B787 at 520") << "B787" << 13 << "800_Hz" << 520.0 << 5;
}

void TestProfiles::frequencyLists()
{
    QFETCH(QString, standard);
    QFETCH(int, count);
    QFETCH(QString, last);
    QFETCH(double, freq);
    QFETCH(int, match);
    const TestTableProfile& p = *bindingOf(standard).data;
    QCOMPARE(int(p.frequencies.size()), count);
    QCOMPARE(p.frequencies.last().text, last);
    QCOMPARE(MatchFrequencyIndex(p, OutputMode::Ac, freq), match);
    // Repeating each row in DC shows that the mode is decided before the frequency: the answer is
    // entry 0 whatever the frequency.
    QCOMPARE(MatchFrequencyIndex(p, OutputMode::Dc, freq), 0);
}

// The choice depends on mode, phase count and frequency, in a mix that differs by profile. For the
// A350, 400.0 Hz with three phases gives group 5 and 400.1 Hz with a single phase gives 0, so 400
// Hz itself still counts as the fixed frequency. B787 stays on group 0 even at 800 Hz, and the DC
// rows give a DC group whatever the other inputs say.
void TestProfiles::initialGroups_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("three");
    QTest::addColumn<double>("freq");
    QTest::addColumn<int>("group");
    QTest::newRow("MS704 DC HDC") << "MS704" << int(OutputMode::Dc) << false << 400.0 << 6;
    QTest::newRow("MS704 60 Hz 1ph SAC") << "MS704" << int(OutputMode::Ac) << false << 60.0 << 0;
    QTest::newRow("MS704 440 3ph TVF") << "MS704" << int(OutputMode::Ac) << true << 440.0 << 3;
    QTest::newRow("ABD DC D") << "ABD" << int(OutputMode::Dc) << true << 400.0 << 3;
    QTest::newRow("ABD 401 C") << "ABD" << int(OutputMode::AcDc) << false << 401.0 << 2;
    QTest::newRow("A350 400.0 3ph TCF") << "A350" << int(OutputMode::Ac) << true << 400.0 << 5;
    QTest::newRow("A350 400.1 1ph SVF") << "A350" << int(OutputMode::Ac) << false << 400.1 << 0;
    QTest::newRow("AMD24 450 3ph TVF") << "AMD24" << int(OutputMode::Ac) << true << 450.0 << 3;
    QTest::newRow("AMD24 400 1ph SCF") << "AMD24" << int(OutputMode::Ac) << false << 400.0 << 0;
    QTest::newRow("B787 DC TYPE1") << "B787" << int(OutputMode::Dc) << false << 0.0 << 4;
    QTest::newRow("B787 AC 115") << "B787" << int(OutputMode::Ac) << true << 800.0 << 0;
}

void TestProfiles::initialGroups()
{
    QFETCH(QString, standard);
    QFETCH(int, mode);
    QFETCH(bool, three);
    QFETCH(double, freq);
    QFETCH(int, group);
    const ProfileBinding b = bindingOf(standard);
    // The view is filled by position: mode, three-phase flag, frequency, range. The range is held
    // at Low because these rows do not vary it; the DO-160 choice by range has its own rows in
    // TestProfile.
    QCOMPARE(b.hooks->initialGroup(*b.data, {OutputMode(mode), three, freq, VoltRange::Low}), group);
}

void TestProfiles::limitSections_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<int>("trigger");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("three");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("operatorTable");
    QTest::addColumn<double>("va");
    QTest::addColumn<QString>("ithd");
    QTest::addColumn<QString>("harmonics");
    // Short names for the enum values keep the rows below readable. They are int because the
    // columns are, and the test casts them back.
    const int act = int(LimitsTrigger::Activation), grp = int(LimitsTrigger::GroupChosen),
              opt = int(LimitsTrigger::OptionChosen), acq = int(LimitsTrigger::AfterAcquisition);
    const int ac = int(OutputMode::Ac), dc = int(OutputMode::Dc);
    QTest::newRow("MS704 3ph") << "MS704" << act << ac << true << 1 << 0 << 0.0 << "PHASES_3" << "TABLE_3";
    QTest::newRow("ABD 1ph F") << "ABD" << act << ac << false << 0 << 0 << 0.0 << "TABLE_F" << "TABLE_F";
    QTest::newRow("ABD 3ph G") << "ABD" << act << ac << true << 0 << 0 << 0.0 << "TABLE_G" << "TABLE_G";
    QTest::newRow("ABD DC A") << "ABD" << act << dc << false << 3 << 0 << 0.0 << "TABLE_A" << "TABLE_A";
    // A single phase settles the A350 table before the operator's choice is looked at:
    // operatorTable is 8 here and the result is still TABLE_A6. With three phases the same 8 gives
    // TABLE_A8.
    QTest::newRow("A350 1ph") << "A350" << act << ac << false << 0 << 8 << 0.0 << "TABLE_A6" << "TABLE_A6";
    QTest::newRow("A350 Tbl 8") << "A350" << opt << ac << true << 1 << 8 << 0.0 << "TABLE_A8" << "TABLE_A8";
    QTest::newRow("A350 Tbl 7") << "A350" << act << ac << true << 1 << 7 << 0.0 << "TABLE_A7" << "TABLE_A7";
    // This row and the next have the same mode, phase count and group and differ in the trigger.
    // Choosing group 3 lets the group decide and gives TABLE_A.5; activation goes by the
    // single-phase output and gives TABLE_A.4.
    QTest::newRow("AMD24 group TVF") << "AMD24" << grp << ac << false << 3 << 0 << 0.0 << "TABLE_A.5" << "TABLE_A.5";
    QTest::newRow("AMD24 mode 1ph") << "AMD24" << act << ac << false << 3 << 0 << 0.0 << "TABLE_A.4" << "TABLE_A.4";
    // The total of 6000 VA is already set here, but activation does not use it and gives table 2.
    // After an acquisition the same total moves B787 to table 3, while 5000 VA stays on table 2,
    // so the boundary value belongs to the lower table.
    QTest::newRow("B787 3ph") << "B787" << act << ac << true << 0 << 0 << 6000.0 << "PHASES_2" << "TABLE_2";
    QTest::newRow("B787 after, 6 kVA") << "B787" << acq << ac << true << 0 << 0 << 6000.0 << "PHASES_3" << "TABLE_3";
    QTest::newRow("B787 after, 5 kVA") << "B787" << acq << ac << true << 0 << 0 << 5000.0 << "PHASES_2" << "TABLE_2";
    // A total that did not come chooses neither table 2 nor table 3.
    QTest::newRow("B787 after, total not measured") << "B787" << acq << ac << true << 0 << 0 << qQNaN() << "" << "";
    // A single-phase B787 run does not choose by the total, so a missing one does no harm and
    // table 1 is still found.
    QTest::newRow("B787 1ph after, total not measured")
        << "B787" << acq << ac << false << 0 << 0 << qQNaN() << "PHASES_1" << "TABLE_1";
}

void TestProfiles::limitSections()
{
    QFETCH(QString, standard);
    QFETCH(int, trigger);
    QFETCH(int, mode);
    QFETCH(bool, three);
    QFETCH(int, group);
    QFETCH(int, operatorTable);
    QFETCH(double, va);
    QFETCH(QString, ithd);
    QFETCH(QString, harmonics);
    const ProfileBinding b = bindingOf(standard);
    LimitsQuery q;
    q.trigger = LimitsTrigger(trigger);
    q.mode = OutputMode(mode);
    q.threePhase = three;
    q.group = group;
    q.operatorTable = operatorTable;
    // The table column is a plain double, so a total that was not measured is written as NaN and
    // becomes an absent reading here. Passed on as NaN it would compare false with any limit and
    // could quietly pick a table.
    q.totalVa = ReadingOrNone(va);
    const auto s = b.hooks->limitsTable(*b.data, q);
    QVERIFY(s);
    QCOMPARE(s->ithd, ithd);
    QCOMPARE(s->harmonics, harmonics);
    // The unchosen text and the section names exclude each other: a chosen section leaves it
    // empty, and an undecided one has to say something.
    QCOMPARE(s->unchosen.isEmpty(), !ithd.isEmpty());
}

// The last harmonic order inside the bandwidth: 3 x Int(16000 / f) for a
// single phase where the profile says so.
void TestProfiles::spectrumAndBandwidth()
{
    // 16000 / 400 is 40, and three times that is 120. At 390 Hz the quotient 41.03 is cut to 41,
    // giving 123 for a single phase and 41 for three phases.
    QCOMPARE(BandwidthOrder(Ms704Profile().spectrum, false, 400.0), 120);
    QCOMPARE(BandwidthOrder(Ms704Profile().spectrum, false, 390.0), 123);
    QCOMPARE(BandwidthOrder(Ms704Profile().spectrum, true, 390.0), 41);
    QCOMPARE(BandwidthOrder(AbdProfile().spectrum, false, 390.0), 123);
    // DO-160 follows another rule: neither 40 nor 120 comes out at 400 Hz, but 48.
    QCOMPARE(BandwidthOrder(Do160Profile().spectrum, false, 400.0), 48);
    QCOMPARE(Ms704Profile().spectrum.harmonics, 50);
    QCOMPARE(B787Profile().spectrum.harmonics, 40);
    QVERIFY(B787Profile().spectrum.voltageSpectrum());
    QVERIFY(!Amd24Profile().spectrum.voltageSpectrum());
}

// Frequency mask, empty shape, trigger variants and restore text by profile.
void TestProfiles::stepFormatsAndRestore()
{
    // One AMD24 grid is passed through the step options of two profiles, so any difference in the
    // lists comes from the options and not from the data. Rows 1 to 2 cover the whole grid, hence
    // the check of the row count first.
    const SequenceGrid seq = fixtureSteps("AMD24");
    QVERIFY(seq.grid.rowCount() == 2);
    const RunSource src = threePhaseSource();
    const RangeLists amd = BuildRangeLists(seq.grid, 1, 2, src, Amd24Profile().steps);
    QCOMPARE(amd.freq, (QStringList{"400.00", "420.00"}));
    QCOMPARE(amd.shape[0], (QStringList{"sin", "sin"}));
    const RangeLists abd = BuildRangeLists(seq.grid, 1, 2, src, AbdProfile().steps);
    QCOMPARE(abd.freq, (QStringList{"400.0", "420.0"}));
    QCOMPARE(abd.shape[1], (QStringList{"sin", "sin"}));

    QCOMPARE(TransientTriggerCommands(src, false, 0, 1, A350Profile().steps),
             (QStringList{"trig:tran:source imm;:list:step auto;:list:coun 1", "trig:coun all",
                          "outp:ttlt:mode trig;:outp:ttlt 1", "outp:ttlt:sour list", ":init:cont 0;:trig:sync:sour imm"}));
    // Compares just the second and third commands, where B787 departs from the A350 answer above:
    // trig:coun none instead of all, and fstr instead of trig as the trigger output mode.
    QCOMPARE(TransientTriggerCommands(src, false, 0, 1, B787Profile().steps).mid(1, 2),
             (QStringList{"trig:coun none", "outp:ttlt:mode fstr;:outp:ttlt 1"}));
    // With the second argument true the output mode goes back to trig and the source, bot, joins
    // the same command instead of following on its own.
    QCOMPARE(TransientTriggerCommands(src, true, 0, 1, B787Profile().steps).at(2),
             QString("outp:ttlt:mode trig;:outp:ttlt 1;:outp:ttlt:sour bot"));
    // The profiles restore the same waveform under different spellings, sin here and sine for
    // DO-160. The transcripts are compared as text, so the spelling is part of the expected
    // result.
    QCOMPARE(RestoreSteadyCommands(src, Ms704Profile().steps).first(),
             QString("inst:coup none;:inst:nsel 1;:volt:mode fix;:volt:ac 115.0;:func sin"));
    QCOMPARE(RestoreSteadyCommands(src, Do160Profile().steps).first(),
             QString("inst:coup none;:inst:nsel 1;:volt:mode fix;:volt:ac 115.0;:func sine"));
    QCOMPARE(ListDefaultCommands(src, Ms704Profile().steps).at(2), QString("list:freq 400.00;:list:freq:slew max"));
    QCOMPARE(ListDefaultCommands(src, Do160Profile().steps).at(2), QString("list:freq 400.0;:list:freq:slew max"));

    // Volts sent again after the missing waveforms were downloaded.
    QCOMPARE(SteadyVoltageCommands(src), (QStringList{"inst:coup none", "inst:nsel 1;:volt:ac 115.0",
                                                      "inst:nsel 2;:volt:ac 115.0", "inst:nsel 3;:volt:ac 115.0"}));
    // A single-phase DC source needs no coupling or phase selection, so the three selected AC
    // commands shrink to one volt:dc command.
    RunSource dc = src;
    dc.mode = OutputMode::Dc;
    dc.threePhase = false;
    dc.dcVolt[0] = 28;
    QCOMPARE(SteadyVoltageCommands(dc), QStringList{"volt:dc 28.0"});
    QVERIFY(Do160Profile().waveformRule == WaveformRule::ReplaceExisting);
    QVERIFY(Ms704Profile().waveformRule == WaveformRule::SendMissing);

    // A DC run is checked against the DC range where the profile says so.
    RangeLimits lim{150, 300, 80, 400};
    // Both calls ask for the low range in DC. MS704 checks against the DC limit, 80 V, and DO-160
    // against the AC limit, 150 V.
    QCOMPARE(RangeMaxVoltage(OutputMode::Dc, VoltRange::Low, lim, Ms704Profile().steps.rangeMaxCheck), 80.0);
    QCOMPARE(RangeMaxVoltage(OutputMode::Dc, VoltRange::Low, lim, Do160Profile().steps.rangeMaxCheck), 150.0);
}

// Phase angles of the range's first row (three-phase only), and the A350
// per-point triggers of the "Trig" column under "Trig List".
void TestProfiles::rangeExtras()
{
    const SequenceGrid a350 = fixtureSteps("A350");
    // Fields in order: grid, first row, last row, three-phase flag, trigger option. The query
    // keeps a pointer to the grid, so the grid has to live as long as the query is used.
    RangeQuery q{&a350, 1, 2, true, true};
    RangeExtras e = A350Hooks().rangeExtras(A350Profile(), q);
    // Phases 2 and 3 get an angle and phase 1 gets no command, so a three-phase range yields two
    // entries.
    QCOMPARE(e.beforeLists, (QStringList{"inst:nsel 2;:phas 240.0", "inst:nsel 3;:phas 120.0"}));
    QCOMPARE(e.listTrigger, QString("list:ttlt 1,0;:list:rep 0"));
    q.triggerOption = false;
    // Switching the option off drops the trigger list although the grid still holds the column.
    QCOMPARE(A350Hooks().rangeExtras(A350Profile(), q).listTrigger, QString());
    q.firstRow = 2;  // empty angle cells send nothing
    QVERIFY(A350Hooks().rangeExtras(A350Profile(), q).beforeLists.isEmpty());
    q = {&a350, 1, 2, false, false};  // single phase
    // The A350 grid serves here too: its first row has angles, so an empty result comes from the
    // single phase and not from missing cells. Turning threePhase on below brings the two commands
    // back.
    QVERIFY(Ms704Hooks().rangeExtras(Ms704Profile(), q).beforeLists.isEmpty());
    q.threePhase = true;
    QCOMPARE(Ms704Hooks().rangeExtras(Ms704Profile(), q).beforeLists.size(), 2);
    // DO-160 and ABD send no extras.
    QVERIFY(Do160Hooks().rangeExtras(Do160Profile(), q).beforeLists.isEmpty());
    QVERIFY(AbdHooks().rangeExtras(AbdProfile(), q).beforeLists.isEmpty());
}

// Range 2 separates the rules. DO-160, MS704, ABD and B787 use its own 400 V limit in AC, while
// AMD24 treats it as low and gives 150. In DC there is no range 2 limit, so it falls back to a low
// one: 80 V for AMD24, and 150 V for DO-160, which checks DC against the AC limits.
void TestProfiles::rangeMaximum_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("range");
    QTest::addColumn<double>("max");
    const int ac = int(OutputMode::Ac), dc = int(OutputMode::Dc);
    const int low = int(VoltRange::Low), high = int(VoltRange::High), r2 = int(VoltRange::Range2);
    // Limits: AC 150 / 300 / range 2 400; DC 80 / 420.
    QTest::newRow("DO-160 AC range 2") << "DO160" << ac << r2 << 400.0;
    QTest::newRow("DO-160 DC on AC limits") << "DO160" << dc << high << 300.0;
    QTest::newRow("DO-160 DC range 2") << "DO160" << dc << r2 << 150.0;
    QTest::newRow("MS704 AC range 2") << "MS704" << ac << r2 << 400.0;
    QTest::newRow("MS704 DC high") << "MS704" << dc << high << 420.0;
    QTest::newRow("ABD AC range 2") << "ABD" << ac << r2 << 400.0;
    QTest::newRow("A350 DC low") << "A350" << dc << low << 80.0;
    QTest::newRow("AMD24 AC range 2 is low") << "AMD24" << ac << r2 << 150.0;
    QTest::newRow("AMD24 DC range 2") << "AMD24" << dc << r2 << 80.0;
    QTest::newRow("B787 AC range 2") << "B787" << ac << r2 << 400.0;
}

// The range maximum the run checks the steps against, by the profile's rule.
void TestProfiles::rangeMaximum()
{
    QFETCH(QString, standard);
    QFETCH(int, mode);
    QFETCH(int, range);
    QFETCH(double, max);
    // fromSourceState reads these globals, so they have to be set before it is called. The six
    // limits and settings differ enough that a mix-up of range or mode shows in the number.
    gOutputMode = OutputMode(mode);
    gVoltRange = VoltRange(range);
    gAcVoltLimitLow = 150;
    gAcVoltLimitHigh = 300;
    gAcVoltLimitRange2 = 400;
    gDcVoltLimitLow = 80;
    gDcVoltLimitHigh = 420;
    QCOMPARE(RunSource::fromSourceState(bindingOf(standard).data->steps).voltMax, max);
    // The globals outlive this slot, so range and mode go back to low and AC and the range 2 limit
    // to zero before later tests build their sources.
    gVoltRange = VoltRange::Low;
    gAcVoltLimitRange2 = 0;
    gOutputMode = OutputMode::Ac;
}

// The sequence loader's options: "Freq" in two decimals where the profile
// says so, and in every profile a failed load leaves the steps as they were;
// the A350 trigger column, whose flags are no edits of the test.
void TestProfiles::sequenceOptions()
{
    QTemporaryDir tmp;
    // The A350 file serves every profile in this test. With the data fixed, the frequency format
    // and the trigger column can differ through the options alone.
    const QString steps = QDir(fixtureFolder("A350")).filePath("ABD_A350_RevB/A350B_TCF_Steps.ini");
    struct Case {
        ProfileBinding b;
        QString freq;
    };
    for (const Case& c : {Case{Ms704(), "400.00"}, Case{Amd24(), "400.00"}, Case{B787(), "400.00"},
                          Case{Do160(), "400.0"}, Case{Abd(), "400.0"}, Case{A350(), "400.0"}}) {
        SequenceModel m('.', MaxSequenceColumns);
        // The options go in before the load because they govern how the file is read: the same
        // cell becomes 400.00 for MS704 and 400.0 for DO-160.
        m.setOptions(c.b.data->sequence);
        QString error;
        QVERIFY2(m.load(steps, SequenceSource::TestRow, &error), qPrintable(error));
        QCOMPARE(m.cell(1, 1), c.freq);
        const int columns = m.columnCount();
        // The edit marks the model so that a failed load can be told from one that cleared or
        // reloaded it. After the missing file the column count, the 99.0 and the modified flag all
        // have to be as before.
        QVERIFY(m.setCell(1, 3, "99.0"));
        QVERIFY(!m.load(tmp.filePath("missing.ini"), SequenceSource::TestRow, &error));
        QCOMPARE(m.columnCount(), columns);
        QCOMPARE(m.cell(1, 3), QString("99.0"));
        QVERIFY(m.modified());
    }
    SequenceModel a350('.', 25);
    a350.setOptions(A350Profile().sequence);
    QString error;
    QVERIFY(a350.load(steps, SequenceSource::TestRow, &error));
    QCOMPARE(a350.triggerColumn(), std::optional<int>(17));
    // A trigger flag is a setting of the run, so writing one leaves the model unmodified. The text
    // in column 18, line break included, is an ordinary edit and sets the flag.
    QVERIFY(a350.setCell(1, 17, "0"));
    QVERIFY(!a350.modified());
    QVERIFY(a350.setCell(1, 18, "step one\nsecond line"));
    QVERIFY(a350.modified());
    SequenceModel ms('.', 25);
    ms.setOptions(Ms704Profile().sequence);
    QVERIFY(ms.load(steps, SequenceSource::TestRow, &error));
    // Without the A350 option the same column 17 has no special role, and the same write of 0 now
    // counts as an edit.
    QCOMPARE(ms.triggerColumn(), std::nullopt);
    QVERIFY(ms.setCell(1, 17, "0"));
    QVERIFY(ms.modified());
}

// Seven spectrum columns where the limit is relaxed by the voltage
// distortion, five where it is judged directly.
void TestProfiles::spectrumGridColumns()
{
    SpectrumRow row;
    row.order = 3;
    row.frequency = "1200.0";
    row.current = "0.100";
    row.percentFundamental = "2.00";
    row.limit = "3.00";
    row.percentVoltage = "0.50";
    row.revisedLimit = "3.63";
    row.verdict = Verdict::Pass;
    for (const ProfileBinding& b : TableProfiles()) {
        const SpectrumLayout& l = b.data->spectrum;
        // The records are told apart by address, which works because the accessors return a
        // reference to the same object that the registered bindings point to.
        const bool seven = b.data == &Do160Profile() || b.data == &B787Profile();
        QCOMPARE(SpectrumGridHeaders(l).size(), seven ? 7 : 5);
        const QStringList cells = SpectrumGridCells(row, l);
        QCOMPARE(cells.size(), seven ? 7 : 5);
        QCOMPARE(cells.last(), VerdictText(Verdict::Pass));
        // The limit is the fourth cell in both layouts and the verdict the last. The two extra
        // cells of the wide layout therefore sit between them, at indexes 4 and 5, and the first
        // four columns can be addressed alike.
        QCOMPARE(cells.at(3), QString("3.00"));
    }
}

// The activation warning names the profile's own fallback group.
void TestProfiles::modeChangeWarnings()
{
    struct Case {
        ProfileBinding b;
        const char* toDc;
        const char* toAc;
    };
    // The fragments cover the parts that vary: the group fallen back to and the name of the AC
    // side, which DO-160 calls AC mode and the others AC or AC+DC mode. The loop then checks the
    // shared frame once for each profile.
    const QList<Case> all{
        {Do160(), "to DC mode. Power group Category A(DC) has been",
         "to AC mode. Power group A (CF): 115V/400Hz\r\nhas been selected since previously selected group"},
        {Ms704(), "to DC mode. Power group HDC has been", "to AC or AC+DC mode. Power group TAC has"},
        {Abd(), "to DC mode. Power group Table D has been", "to AC or AC+DC mode. Power group Table A has"},
        {A350(), "to DC mode. Power group LDC has been", "to AC or AC+DC mode. Power group SVF has"},
        {Amd24(), "to DC mode. Power group LDC has been", "to AC or AC+DC mode. Power group TCF has"},
        {B787(), "to DC mode. Power group TYPE1DC has been", "to AC or AC+DC mode. Power group 115VAC has"},
    };
    for (const Case& c : all) {
        const QString dc = ModeChangeWarning(*c.b.data, true, 0);
        const QString ac = ModeChangeWarning(*c.b.data, false, 0);
        QVERIFY2(dc.contains(c.toDc), qPrintable(dc));
        QVERIFY2(ac.contains(c.toAc), qPrintable(ac));
        QVERIFY(dc.startsWith("WARNING: Power source mode has been changed\r\n"));
        // The reason given is about the group that was left, so a change to DC speaks of AC and a
        // change to AC speaks of DC.
        QVERIFY(dc.contains("was valid for AC or AC+DC mode only."));
        QVERIFY(ac.contains("was valid for DC mode only."));
        QVERIFY(ac.endsWith("this was not your intention."));
    }
}

// A350: the function commands only with the advanced-features option, and
// the fixed modes after the steps; the others always send them.
void TestProfiles::functionModeGating()
{
    RunSource src = threePhaseSource();
    src.advanced = false;
    // Without the option the A350 sends three list mode commands and no func:mode. MS704 gets the
    // same source and still ends with func:mode list, so the gate lies in the profile and not in
    // the source flag alone.
    QCOMPARE(ListModeCommands(src, A350Profile().steps).size(), 3);
    QCOMPARE(ListModeCommands(src, Ms704Profile().steps).last(), QString("func:mode list"));
    QCOMPARE(RestoreSteadyCommands(src, A350Profile().steps).first(),
             QString("inst:coup none;:inst:nsel 1;:volt:mode fix;:volt:ac 115.0"));
    src.threePhase = false;
    // A single phase needs no inst prefix, and without the function command two entries remain.
    // Once advanced is on, func sin takes the place after the voltage, at index 1.
    QCOMPARE(RestoreSteadyCommands(src, A350Profile().steps),
             (QStringList{"volt:mode fix;:volt:ac 115.0", "freq:mode fix;:freq 400.00"}));
    src.advanced = true;
    QCOMPARE(ListModeCommands(src, A350Profile().steps).last(), QString("func:mode list"));
    QCOMPARE(RestoreSteadyCommands(src, A350Profile().steps).at(1), QString("func sin"));
    QCOMPARE(FixedModeCommands(OutputMode::Ac, true),
             (QStringList{"freq:mode fix;:freq:slew:mode fix", "inst:coup all", "volt:mode fix;:volt:slew:mode fix",
                          "func:mode fix"}));
    // In DC the frequency and function commands drop out, leaving coupling and voltage.
    QCOMPARE(FixedModeCommands(OutputMode::Dc, true), (QStringList{"inst:coup all", "volt:mode fix;:volt:slew:mode fix"}));
    QVERIFY(A350Profile().steps.fixedModesAfterRun);
    QVERIFY(!Do160Profile().steps.fixedModesAfterRun);
}

// A step the source refuses: the run goes on to its end, but it does not
// say "Test Completed.", its result names the error, and no measurement
// follows.
void TestProfiles::sourceErrorsAreNoCompletedRun()
{
    ListFixture fx;
    gOutputOn = RelayState::Closed;
    SequenceGrid seq = fixtureSteps("MS704");
    const int wave = *seq.grid.findColumn("Wave_A");
    seq.grid.setCell(1, wave, "NoSuchWave");
    // The view overrides the status call alone and leaves the rest to its base class. It is
    // declared before the run because the run keeps a pointer to it.
    struct View : TableRunView {
        QStringList statuses;
        void setStatus(const QString& t) override { statuses << t; }
    } view;
    TableRun run(Ms704(), &view);
    RunOptions opt;
    // Automatic acquisition is switched on so that a measurement would normally follow. Otherwise
    // acquired would stay false for the wrong reason.
    opt.autoAcquire = true;
    bool acquired = false;
    // The catalogue the program read names the waveform; the source no longer holds it.
    RunSource src = threePhaseSource();
    // Adding the name to the catalogue gets the step past the program's own check, so the refusal
    // comes from the emulated source during the run.
    src.waveforms << "NOSUCHWAVE";
    // The outcome says that the run reached its end, not that the source accepted it all. A caller
    // that needs to know about errors has to read testResult or the last status.
    QCOMPARE(run.run(seq, 1, opt, src, [&] { acquired = true; }), RunOutcome::Completed);
    QVERIFY(!acquired);
    QVERIFY(!view.statuses.contains("Test Completed."));
    QVERIFY2(view.statuses.last().startsWith("Test ended with source errors: -"), qPrintable(view.statuses.last()));
    QVERIFY(run.testResult().startsWith("Source Error: "));
    QVERIFY(fx.dlg->messages().join('\n').contains("Execution step aborted."));
}

// The run asks its questions through its view: a view that declines the
// voltage question stops the run before anything is sent, and no box of
// the program opens.
void TestProfiles::boxesThroughTheView()
{
    ListFixture fx;
    gOutputOn = RelayState::Closed;
    struct View : TableRunView {
        QStringList asked;
        void tell(const QString& t, MsgIcon) override { asked << t; }
        bool askYesNo(const QString& t, MsgIcon, bool) override
        {
            asked << t;
            return false;
        }
        // Accepting this question leaves the declined yes/no question as the one answer that can
        // cancel the run.
        bool askOkCancel(const QString& t, MsgIcon, bool) override
        {
            asked << t;
            return true;
        }
    } view;
    RunSource src = threePhaseSource();
    // The limit of 100 V is put below the voltages of the fixture's first row, which brings up the
    // warning about row 1.
    src.voltMax = 100;
    TableRun run(B787(), &view);
    QCOMPARE(run.run(fixtureSteps("B787"), 1, RunOptions(), src), RunOutcome::Cancelled);
    // A single question shows that the run stopped at the first refusal instead of going on to the
    // next check. The two checks below look at the program's own boxes and at the source's log,
    // where an :init would mean that a list was started.
    QCOMPARE(view.asked.size(), 1);
    QVERIFY(view.asked.first().startsWith("WARNING: One or more test voltages specified on row 1"));
    QVERIFY(fx.dlg->shown.isEmpty());
    QVERIFY(!fx.log().contains(":init"));
}

// Every file-name field of every record reaches a path the engine builds.
void TestProfiles::fieldsReadByTheEngine()
{
    struct Expect {
        const char* fixture;
        ProfileBinding b;
        const char* table;
        const char* waveformList;
        const char* limits;
        const char* data;
    };
    // Expected paths are relative, to the application folder for the built names and to the
    // fixture folder for the file that has to exist. MS704 keeps its limits file at the top of the
    // library, while the other four have one in each revision's folder, so a shared rule for the
    // limits path would break one side.
    const QList<Expect> all{
        {"MS704", Ms704(), "MS704_RevF/MS704_Structure_Tbl_TAC.ini", "MS704_RevF/MS704F_WaveformList.txt",
         "MS704_Distortion_Limits.ini", "Reports/MeasData_MS704_400_Hz.txt"},
        {"ABD", Abd(), "ABD010018_RevE/ABD_Structure_Tbl_A.ini", "ABD010018_RevE/ABD_WaveformList.txt",
         "ABD010018_RevE/ABD010018_Distortion_Limits.ini", "Reports/MeasData_ABD01008_400_Hz.txt"},
        {"A350", A350(), "ABD_A350_RevB/ABD_A350_Structure_TCF.ini", "ABD_A350_RevB/ABD350B_WaveformList.txt",
         "ABD_A350_RevB/ABD_A350_Distortion_Limits.ini", "Reports/MeasData_ABD_A350_400_Hz.txt"},
        {"AMD24", Amd24(), "AMD24_RevC/AMD24_Structure_Tbl_TCF.ini", "AMD24_RevC/AMD24C_WaveformList.txt",
         "AMD24_RevC/AMD24_Distortion_Limits.ini", "Reports/MeasData_AMD24_400_Hz.txt"},
        {"B787", B787(), "B787_RevB/787_Structure_Tbl_115VAC.ini", "B787_RevB/B787B_WaveformList.txt",
         "B787_RevB/B787_Distortion_Limits.ini", "Reports/MeasData_B787_400_Hz.txt"},
    };
    for (const Expect& x : all) {
        const TestTableProfile& p = *x.b.data;
        // The revision is the first part of the table path, and its place in the record's own list
        // gives the entry. A name missing there gives -1 and is stopped by the next check before
        // it is used as an index.
        const QString rev = QString::fromLatin1(x.table).section('/', 0, 0);
        const int entry = int(p.builtInRevisions.indexOf(rev));
        QVERIFY2(entry >= 0, qPrintable(rev));
        RevisionFolder f(p, "/app", rev, entry);
        // Cutting the base name at the record's prefix leaves the group code, which structureTable
        // has to turn back into the same path. A wrong prefix finds no second section, gives an
        // empty code and fails the comparison.
        const QString code = QFileInfo(QString::fromLatin1(x.table)).completeBaseName().section(p.structurePrefix, 1);
        QCOMPARE(f.structureTable(code), QString("/app/") + x.table);
        QCOMPARE(f.waveformList(), QString("/app/") + x.waveformList);
        QCOMPARE(f.limitsFile(), QString("/app/") + x.limits);
        // Entry 2 is 400_Hz in the five records, which is where that part of the data file names
        // comes from.
        QCOMPARE(MeasDataPath(p, "/app", 2), QString("/app/") + x.data);
        // The fixture library holds the table the engine looks for.
        QVERIFY2(QFile::exists(QDir(fixtureFolder(x.fixture)).filePath(x.table)), x.table);
        // User libraries: the tag's list file unless the record names another.
        QVERIFY(UserLibrariesFile(p).endsWith("UserTestLibraries.txt"));
    }
}

// The flag is true for MS704, ABD and AMD24 and false for A350 and B787, so both ways of sourcing
// the trigger output appear in the recorded transcripts.
void TestProfiles::goldenRun_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<bool>("trigOutBot");
    QTest::newRow("MS704") << "MS704" << true;
    QTest::newRow("ABD") << "ABD" << true;
    QTest::newRow("A350") << "A350" << false;
    QTest::newRow("AMD24") << "AMD24" << true;
    QTest::newRow("B787") << "B787" << false;
}

// A three-phase run of the fixture's linked range on the emulated source,
// then Abort with the return to the steady state: the whole transcript.
void TestProfiles::goldenRun()
{
    QFETCH(QString, standard);
    QFETCH(bool, trigOutBot);
    ListFixture fx;
    gOutputOn = RelayState::Closed;
    // The emulated source is put at 400 Hz to agree with the frequency in threePhaseSource, so the
    // program and the source start from the same state.
    fx.src->withState([](EmulatedSource::State& s) { s.out.frequency = 400; });
    const SequenceGrid seq = fixtureSteps(standard);
    QCOMPARE(seq.grid.rowCount(), 2);
    TableRun run(bindingOf(standard));
    RunOptions opt;
    opt.trigOutBot = trigOutBot;
    // abort sends the steady-state commands only with this option set. It is called after the run
    // has completed, so the transcript holds the restore as well as the steps.
    opt.returnSteady = true;
    QCOMPARE(run.run(seq, 1, opt, threePhaseSource()), RunOutcome::Completed);
    run.abort();
    // What the source refused, as the run recorded it.
    CompareGolden(RunTranscript(fx.log(), run), standard + "_run.txt");
}

// Starts the test with a GUI application where the build has one, unlike the guiless main of
// TestProfile, since the fixture works with the program's dialogs.
QTEST_MAIN(TestProfiles)
#include "tst_profiles.moc"

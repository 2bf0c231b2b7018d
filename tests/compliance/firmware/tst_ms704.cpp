/*
 * Exercises the MIL-STD-704 code from the choice of a power group to the finished Word report,
 * comparing commands, texts and files with literal expectations. A run test builds a selection,
 * adapts it to the facts about the source, ticks test boxes, then hands it with a view and a
 * readings object to a run; measurer tests go without the run. The program's state is global
 * (gFrequency, gOptions, gInterfaceType, gDecimalChar), so a test builds its fixture first and
 * changes these afterwards. Command transcripts rely on reading out the fixture's sent list just
 * before the action, which empties it, and comparing it just after.
 */
#include "FirmwareFixture.h"
#include <compliance/firmware/Ms704Measurement.h>
#include <compliance/firmware/Ms704Report.h>
#include <support/DocxReader.h>
#include <support/LanFixture.h>
#include <support/QuickWaitClock.h>
#include <compliance/firmware/Ms704Run.h>
#include <compliance/firmware/Ms704Selection.h>
#include <reports/ReportHelpers.h>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// The advanced MIL-STD-704 window's logic: selections, set-up commands,
// runs with EUT measurements before and after, the measurement data file
// and log, and the unbalance and distortion verdicts, against the emulated
// source in test time.
class TestMs704 : public QObject {
    Q_OBJECT
private slots:
    // QtTest pairs a slot ending in _data with the slot of the same name: the first fills a table,
    // the second runs once for each row. Renaming one without the other breaks the pair.
    void selections_data();
    void selections();
    void setupCommands_data();
    void setupCommands();
    void helpers();
    void activationEndsOnTheGroupsFrequency();
    void singleStepRunTranscript();
    void autoCycleRunTranscript();
    void abortSkipsMeasurementsAfter();
    void runEndsBeforeTheMeasurementsAfter();
    void abortInTheMeasurementsAfterReadsTheErrors();
    void abortAtTheLastMeasurementKeepsTheSourcesFrequency();
    void simulatedMeasurements();
    void commaWorkstationMeasurements();
    void missingReadingsAreNotAvailable();
    void shortHarmonicReplyAndBlockBounds();
    void harmonicAtItsLimitPasses();
    void unbalanceVerdicts_data();
    void unbalanceVerdicts();
    void limitsFile();
    void dataFileRoundTrip();
    void dataFileReplacedOnlyWhenWritten();
    void measurementLog();
    void measurementLogLeavesMissingReadingsBlank();
    void wordReportOfVariableGroup();
    void wordReportOfEveryTemplate();
};

namespace {

// The path is taken relative to this source file, three folders up being the one that holds tests.
// QFINDTESTDATA gives an empty string when nothing is found, so a moved resource shows up as a
// failed test and not as a build error.
QString resource(const char* name) { return QFINDTESTDATA(QString("../../../resources/") + name); }

// The linked flag belongs with a query function: the tests that pass a real one to Ms704Activate
// set it, while those that pass an empty one leave it false.
FirmwareSourceFacts facts(bool three, bool linked = false)
{
    FirmwareSourceFacts f;
    f.threePhase = three;
    f.linked = linked;
    return f;
}

// Turns a list of flags into the positions that are set, so that a row can state its expectation
// briefly: true, false, true becomes {0, 2}.
QList<int> enabledIndices(const QList<bool>& l)
{
    QList<int> out;
    for (int i = 0; i < l.size(); ++i)
        if (l.at(i))
            out << i;
    return out;
}

// Only the path of the limits file is set here. A test that needs the limits themselves loads them
// with LoadMs704DistortionLimits or lets Ms704SelectGroup do it.
Ms704Selection selection()
{
    Ms704Selection s = MakeMs704Selection();
    s.limitsPath = resource("MS704_Distortion_Limits.ini");
    return s;
}

// The fixture's source with the measurement a test expects: phase values
// the emulated source reports for every query.
struct Ms704Fixture : FirmwareFixture {
    // Each fixture has a folder of its own, removed with its contents at the end, so a data file
    // or log found in it can only come from the same test.
    QTemporaryDir dir;
    Ms704Fixture()
    {
        // With this option on, a measurement also takes waveforms, harmonics and distortion. Tests
        // that look only at the scalar readings switch it off again after building the fixture.
        gOptions[Option::Advanced] = true;
        // The sample spacing decides how many samples a capture needs, so the counts expected in
        // shortHarmonicReplyAndBlockBounds hold for 10.4 only.
        gWaveAcqPeriod = 10.4f;
        for (auto& p : gPhaseSettings) {
            p.ACVolt = 115;
            p.CurrLimit = 5;
        }
        src->withState([](EmulatedSource::State& s) {
            // The default length of an emulated test. Tests that count polls or want a quick run
            // set a shorter one after building the fixture.
            s.firmware.testSeconds = 2;
            s.arrayMode = QStringLiteral("BIN");  // as the program reads the arrays
        });
    }
    // Has to be called before RunTestSequence: it sends the output files to the temporary folder
    // and names the shipped table of durations.
    void prepare(Ms704Run& run)
    {
        run.reportsFolder = dir.path();
        run.durationsPath = resource("MS704_Durations.ini");
        // A constant in place of random numbers makes the simulated readings repeatable, so they
        // can be compared as exact texts.
        run.random = [] { return 0.5; };
    }
};

}  // namespace

// Groups are indices: 0 TAC, 1 TVF, 2 SAC, 3 SVF, 4 SXF. So are frequencies: 0 is 800 Hz, 1 is 600
// Hz, 2 is 400 Hz, 3 is 360 Hz and 4 is 60 Hz. Revisions count from A, so 5 is revision F.
void TestMs704::selections_data()
{
    QTest::addColumn<bool>("three");
    QTest::addColumn<int>("revision");
    QTest::addColumn<int>("group");        // -1: leave
    QTest::addColumn<QList<int>>("groupsOn");
    QTest::addColumn<int>("groupSel");
    QTest::addColumn<QList<int>>("freqsOn");
    QTest::addColumn<int>("freqSel");
    QTest::addColumn<bool>("autoCycleOn");
    QTest::addColumn<bool>("freqVisible");
    QTest::addColumn<float>("frequency");

    QTest::newRow("3ph 704C") << true << 2 << -1 << QList<int>{0, 2} << 0 << QList<int>{2} << 2 << false << false
                              << 400.0f;
    // A single-phase source cannot take group 0, so the selection has to move to 2, the one group
    // left to it under this revision.
    QTest::newRow("1ph 704B") << false << 1 << -1 << QList<int>{2} << 2 << QList<int>{2} << 2 << false << false
                              << 400.0f;
    // Four frequencies are open in this group, which is what makes auto cycle available; 400 Hz is
    // chosen although it is not the first of them.
    QTest::newRow("3ph TVF") << true << 5 << 1 << QList<int>{0, 1, 2, 3, 4} << 1 << QList<int>{0, 1, 2, 3} << 2
                             << true << true << 400.0f;
    // SXF has the single frequency 60 Hz. Its choice is still shown, but with nothing to cycle
    // through auto cycle stays off.
    QTest::newRow("3ph SXF") << true << 5 << 4 << QList<int>{0, 1, 2, 3, 4} << 4 << QList<int>{4} << 4 << false
                             << true << 60.0f;
    QTest::newRow("1ph SVF") << false << 5 << 3 << QList<int>{2, 3, 4} << 3 << QList<int>{0, 1, 2, 3} << 2 << true
                             << true << 400.0f;
}

void TestMs704::selections()
{
    QFETCH(bool, three);
    QFETCH(int, revision);
    QFETCH(int, group);
    FirmwareFixture fx;
    // Without a link there is no source to ask, which is why Ms704Activate gets an empty query
    // function below.
    gInterfaceType = LinkKind::None;
    Ms704Selection s = selection();
    const FirmwareSourceFacts f = facts(three);
    Ms704AdaptToSource(s, f);
    Ms704Activate(s, f, {});
    // A single-phase source always has a group it can test (never none).
    QVERIFY(s.groupEnabled.at(s.base.group));
    // The selection already stands on revision F after activation, so rows with 5 need no change
    // of revision.
    if (revision != 5) {
        Ms704SelectRevision(s, revision, f);
    } else if (!three) {
        // Revision B leaves a single-phase source only group 2. Going back to F must open 3 and 4
        // again without opening the three-phase groups 0 and 1.
        Ms704SelectRevision(s, 1, f);  // there and back again
        Ms704SelectRevision(s, 5, f);
    }
    // The group comes after the revision, because a change of revision alters which groups are
    // open and can move the chosen one.
    if (group >= 0)
        Ms704SelectGroup(s, group, f);
    // QTEST compares with the named column of the current row, so a column renamed in the data
    // slot must be renamed here too.
    QTEST(enabledIndices(s.groupEnabled), "groupsOn");
    QTEST(s.base.group, "groupSel");
    QTEST(enabledIndices(s.testFreqEnabled), "freqsOn");
    QTEST(s.base.testFreq, "freqSel");
    QTEST(s.autoCycleEnabled, "autoCycleOn");
    QTEST(s.base.testFreqVisible, "freqVisible");
    QTEST(float(gFrequency), "frequency");
    // The set-up commands are made from a selection record and not from the window's choice, so
    // the two must agree after every change of group.
    QCOMPARE(s.rec.powerGroup, s.base.group);
}

void TestMs704::setupCommands_data()
{
    QTest::addColumn<int>("condition");
    QTest::addColumn<bool>("single");
    QTest::addColumn<QStringList>("commands");
    // These three lines open every sequence. They match the record filled in below: revision 5 is
    // F, group 3 is SVF and frequency index 3 is 360 Hz.
    const QStringList head{"ms704:rev F", "ms704:gro SVF", "ms704:freq 360"};
    // Continuous stepping sends no test condition, even though the record still holds one.
    QTest::newRow("continuous") << 0 << false << head + QStringList{"ms704:step cont"};
    QTest::newRow("A") << 0 << true << head + QStringList{"ms704:step single", "ms704:test:cond A"};
    QTest::newRow("Z") << 25 << true << head + QStringList{"ms704:step single", "ms704:test:cond Z"};
    // Conditions 0 to 25 are the letters A to Z; from 26 on the letter is doubled. So 26 gives AA,
    // 27 gives BB, and 43 is 26 + 17, the letter R, giving RR.
    QTest::newRow("AA") << 26 << true << head + QStringList{"ms704:step single", "ms704:test:cond AA"};
    QTest::newRow("BB") << 27 << true << head + QStringList{"ms704:step single", "ms704:test:cond BB"};
    QTest::newRow("RR") << 43 << true << head + QStringList{"ms704:step single", "ms704:test:cond RR"};
}

void TestMs704::setupCommands()
{
    QFETCH(int, condition);
    QFETCH(bool, single);
    // The record is filled by hand: SetupCommands depends on nothing but its argument here, so
    // neither a source nor a window selection is needed.
    Ms704SelectionRec r;
    r.revision = 5;
    r.powerGroup = 3;
    r.testFreq = 3;
    r.singleStep = single;
    r.testCondition = condition;
    QTEST(SetupCommands(r), "commands");
}

void TestMs704::helpers()
{
    // The argument 3 stands for all phases together. Arguments below it count from 0 while the
    // source counts from 1, so 1 selects phase 2.
    QCOMPARE(PhaseCouplingCommand(3), QString("inst:coup all"));
    QCOMPARE(PhaseCouplingCommand(1), QString("inst:coup none;:inst:nsel 2"));
    QCOMPARE(FreqIndexName(2), QString("400_Hz"));
    // Index 5 is one past the last frequency. The name falls back to a placeholder instead of
    // reading beyond the table.
    QCOMPARE(FreqIndexName(5), QString("???_Hz"));
    // Each pair is a total load and the unbalance allowed at it. The comparison leaves a margin of
    // 0.01 because the limit is worked out in floating point.
    const QList<QPair<float, float>> curve{{500, 100}, {2000, 270}, {8000, 535}, {30000, 1000}, {50000, 1650}};
    for (const auto& [x, y] : curve)
        QVERIFY2(qAbs(GetUnbalanceLimit(x) - y) < 0.01f, qPrintable(QString::number(x)));

    // Group SAC clears the three-phase tests but leaves Method 601 alone.
    Ms704Selection s = selection();
    // Both boxes are ticked first, so that the change of group has something to clear and
    // something to leave alone.
    s.base.find("chkNormal", 4)->value = 1;
    s.base.find("chkPowerFail", 0)->value = 1;
    Ms704SelectGroup(s, 2, facts(true));
    QCOMPARE(s.base.find("chkNormal", 4)->value, 0);
    // Clearing and disabling go together: a box that was only disabled would keep its tick in the
    // selection, where the operator could no longer remove it.
    QVERIFY(!s.base.find("chkNormal", 4)->enabled);
    QCOMPARE(s.base.find("chkPowerFail", 0)->value, 1);
    // Choosing a group also loads its limits from the file: SAC allows 12.0, while the tests on
    // group 0 see 10.0.
    QCOMPARE(s.limits.ithdText, QString("12.0"));
}

void TestMs704::activationEndsOnTheGroupsFrequency()
{
    FirmwareFixture fx;
    // The source is made to answer with a combination that cannot be taken over as a whole: a
    // group that revision E does not offer, and 800 Hz.
    fx.src->withState([](EmulatedSource::State& st) {
        st.firmware.ms704Rev = "E";
        st.firmware.ms704Freq = "800.00";
        st.firmware.ms704Group = "TVF";
    });
    Ms704Selection s = selection();
    const FirmwareSourceFacts f = facts(true, true);
    auto query = [](const QString& q) { return Query(0, q, 1); };
    Ms704AdaptToSource(s, f);
    // Empties the list, so that the next comparison sees the activation's own queries and nothing
    // sent while adapting.
    fx.sent();
    Ms704Activate(s, f, query);
    // The revision is asked first, since it decides which groups are open. The space at the end is
    // part of the line as the fixture records it.
    QCOMPARE(fx.sent(), (QStringList{"ms704:rev? ", "ms704:freq? ", "ms704:gro? "}));
    // Revision E offers TAC and SAC only: the source's TVF cannot be taken.
    QCOMPARE(s.base.standard, 4);
    QCOMPARE(s.base.group, 0);
    QCOMPARE(s.base.testFreq, 2);

    // Revision F and TVF: every activation ends on the group's 400 Hz,
    // neither the source's 800 Hz at the first opening...
    fx.src->withState([](EmulatedSource::State& st) { st.firmware.ms704Rev = "F"; });
    Ms704Selection t = selection();
    Ms704Activate(t, f, query);
    // Under revision F the group TVF is open, so this time the source's reply is followed.
    QCOMPARE(t.base.group, 1);
    QCOMPARE(t.base.testFreq, 2);
    // Three places hold the frequency: the window's choice, the record the commands are made from,
    // and gFrequency. An activation has to leave all three at the same value.
    QCOMPARE(t.rec.testFreq, 2);
    QCOMPARE(gFrequency, 400.0f);
    // ... nor the operator's 600 Hz at a later one.
    Ms704SelectTestFreq(t, 1);
    Ms704Activate(t, f, query);
    QCOMPARE(t.base.testFreq, 2);
    QCOMPARE(t.rec.testFreq, 2);
    QCOMPARE(gFrequency, 400.0f);
    // SXF ends on its 60 Hz.
    fx.src->withState([](EmulatedSource::State& st) { st.firmware.ms704Group = "SXF"; });
    Ms704Activate(t, f, query);
    QCOMPARE(t.base.group, 4);
    QCOMPARE(t.base.testFreq, 4);
    QCOMPARE(gFrequency, 60.0f);

    // A single-phase source ignores a reply naming a three-phase group.
    fx.src->withState([](EmulatedSource::State& st) { st.firmware.ms704Group = "TAC"; });
    Ms704Selection u = selection();
    Ms704AdaptToSource(u, facts(false, true));
    Ms704Activate(u, facts(false, true), query);
    // TAC is closed to a single-phase source, so the selection remains on SAC, the first group
    // open to it.
    QCOMPARE(u.base.group, 2);
    QVERIFY(u.groupEnabled.at(u.base.group));
}

// Compares the whole traffic of a run, line by line. Any command added, dropped or moved in the
// run or the measurer shows up here, so the expected list has to be changed together with them.
void TestMs704::singleStepRunTranscript()
{
    Ms704Fixture fx;
    Ms704Selection s = selection();
    const FirmwareSourceFacts f = facts(true, true);
    Ms704AdaptToSource(s, f);
    s.singleStep = true;
    // Condition 26 is the first with a doubled letter, and is expected below as AA.
    s.testCondition = 26;
    s.base.box(0, 0).value = 1;  // Steady State Limits, Nominal Voltage
    RecordingRunView view;
    Ms704Readings readings;
    Ms704Run run(s, view, readings);
    fx.prepare(run);
    // One second instead of the fixture's two: the number of polls expected in the countdown
    // depends on it.
    fx.src->withState([](EmulatedSource::State& st) { st.firmware.testSeconds = 1; });
    QList<QStringList> measuredAt;
    // The callback comes once for each completed measurement, so its count tells whether both the
    // one before and the one after the test took place.
    run.measured = [&] { measuredAt << QStringList{readings.frequency, readings.vaTotal}; };
    // Drops what adapting the selection has sent; the transcript has to begin with the run's own
    // ABORT.
    fx.sent();
    run.RunTestSequence();

    // The waveforms of each phase first: phase A's voltage arms the trigger
    // and starts the one acquisition, every capture fetches one block.
    QStringList captures;
    // Builds the capture lines phase by phase. Only phase 1 sets up the trigger and starts the
    // acquisition with init:seq3; the other phases fetch from that same acquisition, so the
    // records of all three belong to one moment.
    for (int p = 1; p <= 3; ++p) {
        const QString sel = QString("inst:coup none;:inst:nsel %1 ").arg(p);
        captures << "syst:err? ";
        if (p == 1)
            captures << "trig:sync:sour phase" << "trig:sync:phas 0" << "trig:acq:sour sync";
        captures << sel << "syst:err? ";
        if (p == 1)
            captures << "init:seq3";
        captures << "fetc:arr:volt? 0,1" << "*cls" << "*cls" << "syst:err? ";
        captures << "syst:err? " << sel << "syst:err? " << "fetc:arr:curr? 0,1" << "*cls" << "*cls" << "syst:err? ";
    }
    // One complete measurement: captures, then the harmonics of all phases, then six scalar
    // readings for each phase. The scalars are fetched, not measured anew, so they come from the
    // acquisition already made. The last line couples the phases again, which the readings had
    // separated.
    const QStringList measure = QStringList{"freq? "} + captures + QStringList{
        "inst:nsel 1;:fetc:arr:curr:harm? ", "inst:nsel 2;:fetc:arr:curr:harm? ", "inst:nsel 3;:fetc:arr:curr:harm? ",
        "fetc:freq? ", "inst:coup none;:inst:nsel 1 ", "syst:err? ",
        "fetc:volt:ac? ", "fetc:curr:ac? ", "fetc:pow:ac:app? ", "fetc:curr:ampl:max? ", "fetc:pow:ac:pfac? ",
        "fetc:curr:harm:thd? ",
        "inst:coup none;:inst:nsel 2 ", "syst:err? ",
        "fetc:volt:ac? ", "fetc:curr:ac? ", "fetc:pow:ac:app? ", "fetc:curr:ampl:max? ", "fetc:pow:ac:pfac? ",
        "fetc:curr:harm:thd? ",
        "inst:coup none;:inst:nsel 3 ", "syst:err? ",
        "fetc:volt:ac? ", "fetc:curr:ac? ", "fetc:pow:ac:app? ", "fetc:curr:ampl:max? ", "fetc:pow:ac:pfac? ",
        "fetc:curr:harm:thd? ",
        "inst:coup all"};
    // The first voltage uses meas, which in SCPI takes a new reading; the others use fetc and read
    // out what that one gathered.
    const QStringList logLine = {"inst:nsel 1;:meas:volt:ac? ", "inst:nsel 2;:fetc:volt:ac? ",
                                 "inst:nsel 3;:fetc:volt:ac? ", "fetc:freq? "};
    // ABORT comes first, so that a test still running in the source cannot disturb the set-up. The
    // ms704 lines are those of SetupCommands, followed by the program's own frequency.
    QStringList expected = {"ABORT", "inst:coup all", "ms704:rev F", "ms704:gro TAC", "ms704:freq 400",
                            "ms704:step single", "ms704:test:cond AA", "freq 400.0"};
    // The first measurement and the log's opening line come before the output command and the test
    // command, which gives the state to compare with.
    expected << measure << logLine;
    expected << "inst:coup all" << "outp 1" << "syst:err? " << "*OPC? " << "ms704:norm:ssl:nom" << "syst:err? ";
    // Countdown: poll, log line, 0.8 s; the test lasts 1 s, so the third
    // poll finds the source idle (and that pass logs too).
    expected << "ms704:stat? " << logLine << "ms704:stat? " << logLine << "ms704:stat? " << logLine;
    expected << "syst:err? ";
    // The measurement after the test has no log line: the log covers the run only up to the end of
    // its tests. The frequency is set last, after the measurement is complete.
    expected << measure << "freq 400.0";
    const QStringList got = fx.sent();
    // Prints the whole transcript, since QCOMPARE names only the first entry that differs.
    if (got != expected)
        qWarning().noquote() << got.join("|");
    QCOMPARE(got, expected);
    // Each phase's record: 256 volts, then 256 amperes of the acquisition.
    const EmulatedSource::State st = fx.src->state();
    // The first, an inner and the last sample of a block of 256. Current starts at position 256 of
    // the same record, so a shifted boundary shows at 0 or 255.
    for (int p = 0; p < 3; ++p)
        for (int k : {0, 100, 255}) {
            QCOMPARE(readings.wave[p][k], st.trace.volt[p][k]);
            QCOMPARE(readings.wave[p][256 + k], st.trace.curr[p][k]);
        }
    QCOMPARE(st.trace.starts, 2);  // one acquisition per measurement
    QCOMPARE(fx.src->state().firmware.ms704Step, QString("SINGLE"));
    QCOMPARE(fx.src->state().firmware.ms704Cond, QString("AA"));
    // The emulated source records what it started in capitals, whereas the program sends it in
    // small letters.
    QCOMPARE(fx.src->state().firmware.started, QStringList{"MS704:NORM:SSL:NOM"});
    QCOMPARE(run.info.TestResult, QString("COMPLETED"));
    QCOMPARE(run.info.TestType, QString("TAC - Three Phase AC, Fixed Frequency"));
    QCOMPARE(measuredAt.size(), 2);
    QVERIFY(QFile::exists(fx.dir.filePath("MeasData_400_Hz.txt")));
    QFile log(fx.dir.filePath("MS704_Meas_Log.txt"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    // Four lines are written; splitting at the line ends gives a fifth, empty piece after the last
    // one.
    QCOMPARE(lines.size(), 5);  // first line, three ticks, the end
    QCOMPARE(lines.at(0).count('\t'), 5);  // date, time, three voltages, frequency
    QVERIFY(lines.at(0).endsWith("\r"));
    // The view is locked once at the start and released once at the end. A missing release would
    // leave the window unusable after a run.
    QCOMPARE(view.locks, (QList<bool>{true, false}));
    // The run ends on what its test left, not on the measurements' progress.
    QCOMPARE(view.statusText(), QString("Completed"));
}

// In an auto cycle the ticked tests that can be cycled are repeated at every frequency of the
// group, and the others run once. The test checks the order of commands, the files written and the
// return to 400 Hz.
void TestMs704::autoCycleRunTranscript()
{
    Ms704Fixture fx;
    gOptions[Option::Advanced] = false;  // scalars only: the cycle stands out
    Ms704Selection s = selection();
    const FirmwareSourceFacts f = facts(true, true);
    Ms704AdaptToSource(s, f);
    Ms704SelectGroup(s, 3, f);  // SVF
    s.autoCycle = true;
    // SVF is a single-phase group, so one phase has to be named; 0 is phase A.
    s.base.phase = 0;
    s.base.box(0, 5).value = 1;  // Voltage Modulation: cycled
    s.base.box(0, 0).value = 1;  // Steady State, Nominal: not cycled
    RecordingRunView view;
    Ms704Readings readings;
    Ms704Run run(s, view, readings);
    fx.prepare(run);
    fx.src->withState([](EmulatedSource::State& st) { st.firmware.testSeconds = 0.5; });
    QStringList nominal;
    run.nominalText = [&](const QString& t) { nominal << t; };
    QStringList files;
    // Notes the frequency in the record at the time of each measurement, which shows that the
    // record follows the cycle.
    run.measured = [&] { files << FreqIndexName(s.rec.testFreq); };
    run.rebuildTables();
    QVERIFY(run.EstimateTestTime(QDateTime(QDate(2026, 1, 2), QTime(10, 0))).contains("\nDate: "));
    fx.sent();
    run.RunTestSequence();

    QStringList tests;
    // Keeps only lines that set something: queries end in a question mark and a space. Polls,
    // readings and log lines would otherwise hide the order of the tests.
    for (const QString& line : fx.sent())
        if (line.startsWith("ms704:") && !line.endsWith("? "))
            tests << line;
        else if (line.startsWith("freq ") && !line.endsWith("? "))
            tests << line;
    // Steady State runs once at 400 Hz, then Voltage Modulation at 400, 360, 600 and 800 Hz, and
    // the test frequency is put back. The measurements afterwards go through the same four with
    // the plain freq command and return to 400 as well.
    QCOMPARE(tests, (QStringList{"ms704:rev F", "ms704:gro SVF", "ms704:freq 400", "ms704:step cont", "freq 400.0",
                                 "ms704:norm:ssl:nom",
                                 "ms704:freq 400", "ms704:norm:volt:mod", "ms704:freq 360", "ms704:norm:volt:mod",
                                 "ms704:freq 600", "ms704:norm:volt:mod", "ms704:freq 800", "ms704:norm:volt:mod",
                                 "ms704:freq 400",
                                 "freq 400", "freq 360", "freq 600", "freq 800", "freq 400.0"}));
    // The first entry is the measurement before the tests, the other four come after them. There
    // are five measurements but four files, because 400 Hz is measured twice and the later one
    // replaces the file.
    QCOMPARE(files, (QStringList{"400_Hz", "400_Hz", "360_Hz", "600_Hz", "800_Hz"}));
    for (const char* name : {"400", "360", "600", "800"})
        QVERIFY(QFile::exists(fx.dir.filePath(QString("MeasData_%1_Hz.txt").arg(name))));
    QCOMPARE(nominal.first(), QString("400 Hz"));
    // These five texts follow the cycle, including its return to 400 Hz at the end.
    QCOMPARE(nominal.mid(1, 5), (QStringList{"400.0 Hz", "360.0 Hz", "600.0 Hz", "800.0 Hz", "400.0 Hz"}));
    // The cycle must leave no trace in the selection: the next run starts from the frequency
    // chosen before this one.
    QCOMPARE(s.base.testFreq, 2);
    QCOMPARE(gFrequency, 400.0f);
    QCOMPARE(run.info.TestResult, QString("COMPLETED"));
}

void TestMs704::abortSkipsMeasurementsAfter()
{
    Ms704Fixture fx;
    // No source is linked, so the run goes through its steps with simulated readings and there are
    // no commands to compare.
    gInterfaceType = LinkKind::None;
    Ms704Selection s = selection();
    s.base.box(0, 0).value = 1;
    s.base.box(0, 1).value = 1;
    RecordingRunView view;
    Ms704Readings readings;
    Ms704Run run(s, view, readings);
    fx.prepare(run);
    int measurements = 0;
    run.measured = [&] { ++measurements; };
    // The abort is called from inside RunTestSequence through the progress callback, so it arrives
    // in the middle of the run and not before or after it.
    view.onProgress = [&](int v) {
        if (v == 2)
            run.AbortTest();
    };
    run.RunTestSequence();
    QCOMPARE(measurements, 1);  // before the first test only
    QCOMPARE(run.info.TestResult, QString("USER ABORT"));
    // The log has to be closed on the way out of an aborted run as well, otherwise the file would
    // stay held by the run object.
    QVERIFY(!run.log.isOpen());
}

// The end time of a completed run is the end of its tests: the
// measurements taken after them (here ten minutes each) come later.
void TestMs704::runEndsBeforeTheMeasurementsAfter()
{
    Ms704Fixture fx;
    gInterfaceType = LinkKind::None;
    Ms704Selection s = selection();
    Ms704SelectGroup(s, 1, facts(true));  // TVF: measured at four frequencies after the tests
    s.base.box(0, 0).value = 1;
    RecordingRunView view;
    Ms704Readings readings;
    Ms704Run run(s, view, readings);
    fx.prepare(run);
    QDateTime testsEnded;
    view.onStatus = [&](const QString& t) {
        // The same status can be shown again when the run ends, after the measurements. The check
        // for a valid time keeps the first one, which marks the end of the tests.
        if (t == "Completed" && !testsEnded.isValid())
            testsEnded = fx.clock->now();
    };
    int measurements = 0;
    run.measured = [&] {
        ++measurements;
        // Moves the test clock by ten minutes for each measurement. Four follow the tests, so an
        // end time taken after them would be 40 minutes late.
        fx.clock->ms += 600000;
    };
    run.RunTestSequence();
    QCOMPARE(measurements, 5);  // before the tests, then at 400, 360, 600 and 800 Hz
    QVERIFY(testsEnded.isValid());
    QCOMPARE(run.info.TestResult, QString("COMPLETED"));
    // The text is to the second and the clock may go on between the status and the end time, so
    // the following second is accepted too.
    QVERIFY2(run.info.TimeEnded == LongDateTime(testsEnded) || run.info.TimeEnded == LongDateTime(testsEnded.addSecs(1)),
             qPrintable(run.info.TimeEnded));
}

// Abort pressed while a query of the measurements after the tests waits
// for its reply (over LAN, which lets the press in), the source holding an
// error then: "ABORT" goes out once that query has ended, then the error
// read; the error is told as the refused abort, and nothing is left queued
// for the next Start.
void TestMs704::abortInTheMeasurementsAfterReadsTheErrors()
{
    LanFixture lan;
    QVERIFY(lan.tcp->port() != 0);
    QVERIFY(lan.connect(false));
    QuickWaitClock clock;
    QTemporaryDir dir;
    // The LAN fixture is not an Ms704Fixture, so the settings that one makes are made here by
    // hand.
    gAppTitle = "Torvimo";
    gFrequency = 400;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Three;
    gPhaseLimit = 120;
    gVoltRange = VoltRange::High;
    gOptions[Option::Advanced] = false;  // scalars only
    for (auto& p : gPhaseSettings) {
        p.ACVolt = 115;
        p.CurrLimit = 5;
    }
    EmulatedSource& src = lan.src;
    src.setThreePhase(true);
    src.withState([&clock](EmulatedSource::State& st) {
        st.firmware.testSeconds = 1;
        // The source and the program have to share one clock. The waits are shortened, so a source
        // counting real time would still be in its one-second test when the run expects it to be
        // done.
        st.firmware.clockMs = [&clock] { return quint64(clock.now().toMSecsSinceEpoch()); };
    });
    Ms704Selection s = selection();
    const FirmwareSourceFacts f = facts(true, true);
    Ms704AdaptToSource(s, f);
    s.base.box(0, 0).value = 1;
    RecordingRunView view;
    Ms704Readings readings;
    Ms704Run run(s, view, readings);
    run.reportsFolder = dir.path();
    run.durationsPath = resource("MS704_Durations.ini");
    run.random = [] { return 0.5; };

    // Once the test has gone out, the measurements' current readings come
    // slowly; the press comes in the wait for the first of them.
    const QString test = "ms704:norm:ssl:nom";
    // Serves two purposes: -1 means that the press has not happened, and afterwards it holds the
    // length of the source's log at that moment.
    qsizetype atPress = -1;
    bool slowed = false;
    QTimer press;
    // The timer can fire only while events are processed, which is what the wait for a LAN reply
    // allows.
    press.setInterval(1);
    QObject::connect(&press, &QTimer::timeout, [&] {
        const QStringList log = src.log();
        const qsizetype started = log.indexOf(test);
        // Does nothing until the test command has reached the source, so the measurement before
        // the tests is left alone, and does nothing more after the one press.
        if (started < 0 || atPress >= 0)
            return;
        if (!slowed) {
            // The reply is slowed only now, since the measurement before the tests uses the same
            // query and would be held up for no purpose.
            src.setSlowReply("fetc:curr:ac?", 300, 3);
            slowed = true;
        }
        // Both conditions are needed: the query has been sent since the test began, and the
        // program is still waiting for a reply. Unlike the fixture's sent list, this log has no
        // space at the end of a query.
        if (log.indexOf("fetc:curr:ac?", started) < 0 || !QueryInProgress())
            return;
        // The position is taken before AbortTest is called, so that ABORT falls into the part of
        // the log examined below.
        atPress = log.size();
        // The error has to be in the queue before the abort, so that the error read following
        // ABORT finds it.
        src.pushError(-222, QStringLiteral("Data out of range"));
        run.AbortTest();
    });
    press.start();
    src.clearLog();
    run.RunTestSequence();
    press.stop();

    QVERIFY2(atPress >= 0, "the press did not come in a query's wait");
    const QStringList after = src.log().mid(atPress);
    const qsizetype abort = after.indexOf("ABORT");
    QVERIFY2(abort >= 0, qPrintable(after.join(" | ")));
    // A search that starts at ABORT finds only an error read that follows it. If there is none the
    // result is -1, which also fails the comparison.
    QVERIFY2(after.indexOf("syst:err?", abort) > abort, qPrintable(after.join(" | ")));
    QVERIFY2(src.errors().isEmpty(), "left in the error queue");
    QCOMPARE(lan.dlg.messages().filter("ABORT"), QStringList{"COMMAND ERROR : Failed to ABORT MS704 Test."});
    // The tests themselves had finished, so the result differs from the USER ABORT of a run
    // stopped during its tests.
    QCOMPARE(run.info.TestResult, QString(kResultAbortedAfterTests));
}

// Abort pressed as the last of the measurements after the tests ends (at
// 800 Hz): the line that would put the run's frequency back is refused,
// and the frequency the program keeps is the one the source still has.
void TestMs704::abortAtTheLastMeasurementKeepsTheSourcesFrequency()
{
    Ms704Fixture fx;
    gOptions[Option::Advanced] = false;  // scalars only
    Ms704Selection s = selection();
    const FirmwareSourceFacts f = facts(true, true);
    Ms704AdaptToSource(s, f);
    Ms704SelectGroup(s, 3, f);  // SVF: measured at four frequencies after the tests
    s.base.phase = 0;
    s.base.box(0, 0).value = 1;
    RecordingRunView view;
    Ms704Readings readings;
    Ms704Run run(s, view, readings);
    fx.prepare(run);
    fx.src->withState([](EmulatedSource::State& st) { st.firmware.testSeconds = 0.5; });
    int measurements = 0;
    run.measured = [&] {
        // The count is raised before it is compared, so the fifth call, after the reading at 800
        // Hz, is the one that aborts.
        if (++measurements == 5)  // before the tests, then 400, 360, 600 and 800 Hz
            run.AbortTest();
    };
    run.rebuildTables();
    run.RunTestSequence();

    QCOMPARE(measurements, 5);
    const QStringList log = fx.sent();
    const qsizetype last = log.lastIndexOf("freq 800");
    // Looks only at what follows the last freq 800. The list is searched for whole lines, so freq
    // 400.0 means the line that restores the frequency and not the measuring step freq 400.
    QVERIFY2(last > 0 && !log.mid(last).contains("freq 400.0"), qPrintable(log.mid(last).join(" | ")));
    QCOMPARE(fx.src->state().out.frequency, 800.0);
    // Had the program gone back to 400 while the source stayed at 800, everything worked out from
    // gFrequency would no longer fit the output.
    QCOMPARE(float(gFrequency), 800.0f);
}

void TestMs704::simulatedMeasurements()
{
    Ms704Fixture fx;
    gInterfaceType = LinkKind::None;
    gOutputOn = RelayState::Closed;
    Ms704Selection s = selection();
    // No group has been chosen through Ms704SelectGroup here, so the limits of group 0 are loaded
    // directly.
    s.limits = LoadMs704DistortionLimits(s.limitsPath, 0);
    Ms704Readings r;
    Ms704Measurer m(s, r);
    m.reportsFolder = fx.dir.path();
    m.random = [] { return 0.5; };
    // acquire returns the text of an error, and an empty one means success. Its argument tells
    // whether all three phases are measured or only phase A.
    QCOMPARE(m.acquire(true), QString());
    // The second index is the quantity: 0 voltage, 1 current, 2 apparent power, 3 peak current, 4
    // power factor, 5 current distortion.
    QCOMPARE(r.phase[0][0], QString("115.00"));
    QCOMPARE(r.phase[0][1], QString("3.500"));
    QCOMPARE(r.phase[1][2], QString("412.50"));
    QCOMPARE(r.phase[2][3], QString("10.00"));
    QCOMPARE(r.phase[0][4], QString("0.700"));
    QCOMPARE(r.phase[0][5], QString("2.30"));
    // The phases give 402.5, 412.5 and 422.5, where the first is 115 V times 3.5 A. They add up to
    // 1237.5.
    QCOMPARE(r.vaTotal, QString("1237.5"));
    // The unbalance is the largest minus the smallest phase load, as a share of the total: 20 of
    // 1237.5 is 1.62 %.
    QCOMPARE(r.unbalance, QString("1.62 %"));
    QCOMPARE(r.unbalanceShade, UnbalanceShade::Within);
    QCOMPARE(r.distLimit, QString("10.0"));
    QCOMPARE(r.distResult, QString("Pass"));
    QCOMPARE(r.harm[0][1], 4.0f);
    QCOMPARE(r.frequency, QString("400.0 Hz"));

    gOutputOn = RelayState::Open;
    QCOMPARE(m.acquire(true), QString());
    QCOMPARE(r.phase[1][0], QString("0.05"));
    QCOMPARE(r.vaTotal, QString("0.0"));
    // With the output open the total is zero and no share of it can be formed, so dashes stand in
    // place of a percentage.
    QCOMPARE(r.unbalance, QString("-- %"));
}

// With a decimal comma the read-outs, the total and the unbalance are in the
// workstation's notation, read back to form the total, and so is the log.
void TestMs704::commaWorkstationMeasurements()
{
    Ms704Fixture fx;
    const QLocale before;
    // A failed QCOMPARE leaves the function at once. The guard puts the locale and the decimal
    // sign back in that case too, so that later tests are not affected.
    const auto restore = qScopeGuard([before] {
        QLocale::setDefault(before);
        gDecimalChar = '.';
    });
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The decimal sign is a global of its own, apart from Qt's default locale, so both have to be
    // switched.
    gDecimalChar = ',';
    gInterfaceType = LinkKind::None;
    gOutputOn = RelayState::Closed;
    Ms704Selection s = selection();
    s.limits = LoadMs704DistortionLimits(s.limitsPath, 0);
    Ms704Readings r;
    Ms704Measurer m(s, r);
    m.reportsFolder = fx.dir.path();
    m.random = [] { return 0.5; };
    QCOMPARE(m.acquire(true), QString());
    QCOMPARE(r.phase[0][0], QString("115,00"));
    QCOMPARE(r.phase[0][1], QString("3,500"));
    QCOMPARE(r.phase[2][2], QString("422,50"));
    QCOMPARE(r.phase[0][4], QString("0,700"));
    // The total is formed from the phase texts. If 402,50 were read with a decimal point in mind,
    // the sum would be missing or wrong.
    QCOMPARE(r.vaTotal, QString("1237,5"));
    QCOMPARE(r.unbalance, QString("1,62 %"));
    QCOMPARE(r.frequency, QString("400,0 Hz"));
    QCOMPARE(r.distResult, QString("Pass"));
    // The data file keeps the texts as shown and reads them back.
    const tables::MeasDataRead back =
        tables::ReadMeasDataFile(Ms704MeasDataPath(fx.dir.path(), 2), Ms704MeasDataLayout(), tables::MeasBlocks::All);
    QVERIFY(back.ok());
    QCOMPARE(back.record.totals[1], QString("1237,5"));
    Ms704MeasLog log;
    QVERIFY(log.open(fx.dir.filePath("log.txt")));
    log.logLine();
    // The log is still open while the file is read here, so each line has to reach the file as
    // soon as it is logged.
    QFile f(fx.dir.filePath("log.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().endsWith("115,0\t115,0\t115,0\t400,0\r\n"));
}

void TestMs704::missingReadingsAreNotAvailable()
{
    // Replies as the read-outs show them: no reply or garbage is "n/a", not 0.
    const QList<QPair<QString, QString>> cases{
        {"", "n/a"}, {"  ", "n/a"}, {"ERR", "n/a"}, {"1.5E+00", "1.50"}, {"-0.004", "0.00"}, {"115.02\n", "115.02"}};
    // Surrounding blanks and line ends are ignored, and a small negative value such as -0.004 is
    // shown as 0.00 without a sign.
    for (const auto& [reply, shown] : cases)
        QCOMPARE(ReadingText(reply, "##0.00"), shown);

    // Without the advanced-features option the distortion is not measured:
    // the verdict says so instead of passing a stale reading.
    Ms704Fixture fx;
    gOptions[Option::Advanced] = false;
    Ms704Selection s = selection();
    s.limits = LoadMs704DistortionLimits(s.limitsPath, 2);
    Ms704Readings r;
    // Plants a reading from earlier, which would pass if the measurer left the field untouched.
    r.phase[0][5] = "1.00";
    Ms704Measurer m(s, r);
    m.reportsFolder = fx.dir.path();
    fx.sent();
    QCOMPARE(m.acquire(false), QString());
    // Only phase A is read. No waveform was acquired beforehand, so the voltage uses meas to take
    // a new reading, and the quantities after it are fetched from that. Distortion is not asked
    // for at all.
    QCOMPARE(fx.sent(), (QStringList{"freq? ", "fetc:freq? ", "inst:coup none;:inst:nsel 1 ", "syst:err? ",
                                     "meas:volt:ac? ", "fetc:curr:ac? ", "fetc:pow:ac:app? ", "fetc:curr:ampl:max? ",
                                     "fetc:pow:ac:pfac? ", "inst:coup none;:inst:nsel 1"}));
    QCOMPARE(r.phase[0][5], QString("n/a"));
    QCOMPARE(r.distResult, QString("n/a"));
    QVERIFY(r.phase[0][0] != "n/a");
}

// A harmonic exactly at its limit passes; the percentage is worked out in
// the single precision the amplitudes are stored in (0.4 A of 4 A is 10 %).
void TestMs704::harmonicAtItsLimitPasses()
{
    tables::DistortionLimits limits;
    limits.fileFound = true;
    // Every order gets the same limit of 10 %, so the verdict depends on the amplitude alone.
    limits.harmonic = QVector<std::optional<double>>(kMs704Harmonics, std::optional<double>(10.0));
    const QList<std::pair<float, QString>> cases{{0.4f, "Pass"}, {0.5f, "Fail"}, {0.41f, "Fail"}, {0.39f, "Pass"}};
    for (const auto& [amps, verdict] : cases) {
        Ms704Readings r;
        r.harm[0][1] = 4.0f;
        r.harm[0][3] = amps;
        // In double precision 0.4f is slightly more than 0.4, and its share of 4 A would come out
        // just above 10 %. Rounded to single precision it is exactly 10 and passes.
        const QVector<Ms704SpectrumRow> rows = Ms704SpectrumRows(r, 0, limits, 400.0);
        // The rows start at order 1, so the third harmonic is in row 2.
        QCOMPARE(rows.at(2).verdict, verdict);
    }
}

void TestMs704::shortHarmonicReplyAndBlockBounds()
{
    Ms704Fixture fx;
    // Ten values cover the orders 0 to 9, as the first field belongs to order 0.
    fx.src->withState([](EmulatedSource::State& st) { st.harmonics.valueCount = 10; });
    Ms704Selection s = selection();
    s.limits = LoadMs704DistortionLimits(s.limitsPath, 2);
    Ms704Readings r;
    Ms704Measurer m(s, r);
    m.reportsFolder = fx.dir.path();
    QCOMPARE(m.acquire(false), QString());
    QCOMPARE(r.harmMissingFrom[0], 10);  // orders 10 to 50 were not measured
    const QVector<Ms704SpectrumRow> rows = Ms704SpectrumRows(r, 0, s.limits, 400.0);
    QCOMPARE(rows.at(9).order, 10);
    // An order without a reading is marked as such. Shown as 0 A it would pass its limit without
    // having been measured.
    QCOMPARE(rows.at(9).current, QString("n/m"));
    QCOMPARE(rows.at(9).verdict, QString("n/m"));
    // A reply without its first field measured no harmonic at all.
    fx.src->overrideReply("fetc:arr:curr:harm?", ",4.0,0.3");
    QCOMPARE(m.acquire(false), QString());
    // The other two fields did arrive, but with the first one empty the whole reply is given up
    // and every order counts as missing.
    QCOMPARE(r.harmMissingFrom[0], 0);
    QCOMPARE(Ms704SpectrumRows(r, 0, s.limits, 400.0).at(0).current, QString("n/m"));
    fx.src->clearOverrides();

    // The sample count per channel stays inside the 4096-sample buffers.
    gInterfaceType = LinkKind::None;
    // One cycle is rounded up to whole blocks of 256 samples at 10.4 microseconds. 400 Hz needs
    // 240.4 samples, one block; 360 Hz needs 267.1, two blocks; 60 Hz needs 1602.6, seven blocks
    // or 1792. 1 Hz would need over 96000 and is held at 4096. 0 Hz has no cycle and gets one
    // block.
    const QList<QPair<float, int>> counts{{400.0f, 256}, {360.0f, 512}, {60.0f, 1792}, {1.0f, 4096}, {0.0f, 256}};
    for (const auto& [hz, n] : counts) {
        gFrequency = hz;
        QCOMPARE(m.acquire(false), QString());
        QCOMPARE(r.samplesPerChannel, n);
    }
}

void TestMs704::unbalanceVerdicts_data()
{
    QTest::addColumn<QStringList>("va");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("unbalance");
    QTest::addColumn<int>("shade");
    // The spread is 1200 - 1000 = 200, and 200 of 3300 is 6.06 %.
    QTest::newRow("within") << QStringList{"1000.0", "1100.0", "1200.0"} << "3300.0" << "6.06 %" << 1;
    // The spread is 400, and 400 of 3400 is 11.76 %, more than the curve allows at that load.
    QTest::newRow("over") << QStringList{"1000.0", "1000.0", "1400.0"} << "3400.0" << "11.76 %" << 2;
    // The load is too small for a meaningful share, so no percentage is given and the field is not
    // shaded as a fault.
    QTest::newRow("small") << QStringList{"0.0", "0.0", "29.0"} << "29.0" << "-- %" << 1;
    // One missing phase makes the total and the unbalance unavailable; a sum of the other two
    // would look like a real total.
    QTest::newRow("missing") << QStringList{"1000.0", "n/a", "1400.0"} << "n/a" << "n/a" << 0;
}

void TestMs704::unbalanceVerdicts()
{
    QFETCH(QStringList, va);
    FirmwareFixture fx;
    Ms704Selection s = selection();
    s.limits = LoadMs704DistortionLimits(s.limitsPath, 0);
    Ms704Readings r;
    for (int p = 0; p < 3; ++p) {
        r.phase[p][2] = va.at(p);
        r.phase[p][5] = "11.00";
    }
    // judge works on the texts already in the readings, so it can be tried without a measurement
    // and without any traffic to the source.
    Ms704Measurer(s, r).judge(true);
    QTEST(r.vaTotal, "total");
    QTEST(r.unbalance, "unbalance");
    QTEST(int(r.unbalanceShade), "shade");
    QCOMPARE(r.distResult, QString("Fail"));  // 11 % against 10 %
}

void TestMs704::limitsFile()
{
    const QString shipped = resource("MS704_Distortion_Limits.ini");
    // All five power groups have to be complete in the shipped file: a distortion limit and a
    // limit for each order from 2 to 50.
    for (int g = 0; g < 5; ++g) {
        const tables::DistortionLimits l = LoadMs704DistortionLimits(shipped, g);
        QVERIFY(l.fileFound);
        QVERIFY(l.ithd.has_value());
        QCOMPARE(l.harmonic.at(1).value_or(-1.0), 0.0);  // the fundamental has no limit (0: not judged)
        for (int k = 2; k <= 50; ++k)
            QVERIFY2(l.harmonic.at(k).has_value(), qPrintable(QString("group %1 order %2").arg(g).arg(k)));
    }
    // No file: the shared parser gives no limit, so nothing passes.
    const tables::DistortionLimits none = LoadMs704DistortionLimits("/nonexistent/x.ini", 0);
    QVERIFY(!none.ithd.has_value());
    // Without a limit the verdict is a value of its own and not a pass, even for a distortion as
    // low as 1.
    QCOMPARE(tables::ThdVerdict(none, {1.0}), tables::Verdict::NoLimit);
}

void TestMs704::dataFileRoundTrip()
{
    QTemporaryDir dir;
    Ms704Readings r;
    r.frequency = "400.0";
    r.vaTotal = "1237.5";
    r.unbalance = "1.62 %";
    r.distLimit = "10.0";
    r.distResult = "Pass";
    for (int p = 0; p < 3; ++p) {
        // Every field gets a different number, such as 12 for phase B's third quantity, so swapped
        // phases or columns would show in the comparison.
        for (int i = 0; i < kMs704Scalars; ++i)
            r.phase[p][i] = QString::number(p * 10 + i);
        // The values 1.5, 3.0, 4.5 and 0.25 are exact in binary, so the records can be compared
        // for equality after going through text.
        r.wave[p][5] = 1.5f * (p + 1);
        // Order 50 is the last place in the array; losing the final value of a block would show
        // here.
        r.harm[p][50] = 0.25f;
    }
    const QString path = Ms704MeasDataPath(dir.path(), 2);
    QVERIFY(path.endsWith("/MeasData_400_Hz.txt"));
    QVERIFY(!tables::WriteMeasDataFile(path, r.record(), Ms704MeasDataLayout()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.size(), 21);  // 20 records and the final line end
    // Each field is in quotes, which lets a text with a decimal comma stay one field.
    QCOMPARE(lines.at(3).trimmed(), QByteArray("\"0\",\"1\",\"2\",\"3\",\"4\",\"5\""));
    QCOMPARE(lines.at(14).trimmed(), QByteArray("\"Phase A Current Spectrum Data\""));
    const tables::MeasDataRead back = tables::ReadMeasDataFile(path, Ms704MeasDataLayout(), tables::MeasBlocks::All);
    QVERIFY2(back.ok(), qPrintable(back.error));
    Ms704Readings r2;
    r2.setRecord(back.record);
    QCOMPARE(r2.unbalance, r.unbalance);
    QCOMPARE(r2.phase, r.phase);
    QCOMPARE(r2.wave, r.wave);
    QCOMPARE(r2.harm, r.harm);
    // A file cut short is reported, not taken as data.
    const QByteArray all = [&] { f.seek(0); return f.readAll(); }();
    const tables::MeasDataRead cut =
        tables::ParseMeasData(all.left(all.size() / 2), Ms704MeasDataLayout(), tables::MeasBlocks::All);
    QVERIFY(!cut.ok());
}

void TestMs704::dataFileReplacedOnlyWhenWritten()
{
    Ms704Fixture fx;
    gInterfaceType = LinkKind::None;
    Ms704Selection s = selection();
    Ms704Readings r;
    Ms704Measurer m(s, r);
    // The folder is a file: nothing can be written, and the error says so.
    QFile blocker(fx.dir.filePath("Reports"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m.reportsFolder = blocker.fileName();
    QVERIFY(!m.acquire(false).isEmpty());
    QVERIFY(!QFileInfo::exists(blocker.fileName() + "/MeasData_400_Hz.txt"));
    // A good folder takes the file.
    m.reportsFolder = fx.dir.path();
    // The same measurer is used again: a failed write must not keep it from saving the next
    // measurement.
    QCOMPARE(m.acquire(false), QString());
    QVERIFY(QFileInfo::exists(Ms704MeasDataPath(fx.dir.path(), 2)));
}

void TestMs704::measurementLog()
{
    Ms704Fixture fx;
    const QLocale workstation;
    const auto restore = qScopeGuard([workstation] { QLocale::setDefault(workstation); });
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    gThreePhase = PhaseMode::Single;
    Ms704MeasLog log;
    QVERIFY(log.open(fx.dir.filePath("log.txt")));
    fx.sent();
    log.logLine();
    // With one phase only its voltage is asked for, so the line is shorter than the three-phase
    // one in the run's transcript.
    QCOMPARE(fx.sent(), (QStringList{"inst:nsel 1;:meas:volt:ac? ", "fetc:freq? "}));
    // The link is taken away between two lines of the same open log, so both layouts end up in one
    // file.
    gInterfaceType = LinkKind::None;
    log.logLine();
    QFile f(fx.dir.filePath("log.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0).count('\t'), 3);  // linked, one phase: date, time, voltage, frequency
    QCOMPARE(lines.at(1).count('\t'), 5);  // simulated: three voltages always
    // The numbers keep their decimal point although the locale is German, because gDecimalChar was
    // not changed. Only the date and time follow the locale.
    QVERIFY(lines.at(1).endsWith("115.0\t115.0\t115.0\t400.0\r"));
    // The workstation's short date and long time (no time zone).
    const QList<QByteArray> fields = lines.at(1).split('\t');
    QCOMPARE(QString(fields.at(0)), QString("05.01.26"));
    QCOMPARE(QString(fields.at(1)), QString("10:00:00"));
}

// A voltage reply that is no number is no reading: its field is blank,
// never 0.0 or the line before's; the frequency that came is written.
void TestMs704::measurementLogLeavesMissingReadingsBlank()
{
    Ms704Fixture fx;
    gThreePhase = PhaseMode::Single;
    Ms704MeasLog log;
    QVERIFY(log.open(fx.dir.filePath("log.txt")));
    log.logLine();
    // The override starts after the first line has been logged, so that line gives the good values
    // to compare with.
    fx.src->overrideReply("meas:volt:ac?", "Command error");
    log.logLine();
    QFile f(fx.dir.filePath("log.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.size(), 3);
    const QList<QByteArray> answered = lines.at(0).split('\t');
    const QList<QByteArray> garbled = lines.at(1).split('\t');
    QCOMPARE(answered.size(), 4);
    QCOMPARE(garbled.size(), 4);
    QVERIFY(!answered.at(2).isEmpty());
    // The field is empty but still there: with four fields in both lines the frequency keeps its
    // column.
    QCOMPARE(garbled.at(2), QByteArray());
    QCOMPARE(garbled.at(3), answered.at(3));
    // Makes sure that the equality above does not hold merely because both frequencies are blank;
    // trimming removes the carriage return.
    QVERIFY(!garbled.at(3).trimmed().isEmpty());
}

void TestMs704::wordReportOfVariableGroup()
{
    FirmwareFixture fx;
    QTemporaryDir dir;
    Ms704Selection s = selection();
    Ms704SelectGroup(s, 3, facts(false));  // SVF: four frequency blocks, phase A
    Ms704ReadSelections(s);
    Ms704Readings at800;
    at800.frequency = "800.1";
    at800.phase[0] = {"115.00", "3.500", "402.5", "10.00", "0.700", "2.30"};
    at800.phase[1][0] = "never written";  // phase B belongs to no single-phase report
    at800.vaTotal = "402.5";
    at800.unbalance = "-- %";
    at800.distLimit = "12.0";
    at800.distResult = "Pass";
    at800.harm[0][1] = 4.0f;
    at800.harm[0][3] = 0.6f;  // 15 % of the fundamental against 10 %
    // The run measured at 800 Hz only; a data file of 600 Hz another run
    // left in the folder is no part of its report.
    Ms704Readings other = at800;
    other.phase[0][0] = "99.99";
    QVERIFY(!tables::WriteMeasDataFile(Ms704MeasDataPath(dir.path(), 1), other.record(), Ms704MeasDataLayout()));
    // The blocks are keyed by frequency index, so 0 to 3 are 800, 600, 400 and 360 Hz. All four
    // are present for SVF, but only those handed in as measured hold readings.
    const Ms704BlockData blocks = Ms704RunBlocks(3, 0, {{0, at800}});
    QCOMPARE(blocks.keys(), (QList<int>{0, 1, 2, 3}));
    QVERIFY(blocks.value(0).has_value());
    QVERIFY(!blocks.value(1).has_value());

    ReportInfoRec info;
    info.ReportTitle = "MIL-STD 704 Immunity Test Report";
    info.TestResult = "COMPLETED";
    info.NominalFrequency = "400";
    info.NominalVoltage = "115";
    const QString out = dir.filePath("MS704_SVF-000001.docx");
    QStringList progress;
    const ReportResult r = WriteMs704WordReport(info, s, blocks, at800,
                                                resource("Reports/MS704F_SVF_Template.docx"), out,
                                                QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)), {},
                                                [&progress](const QString& t) { progress << t; });
    // The stages follow the order of the report: a block for each frequency from index 0 up,
    // whether measured or not, then the graphs, the harmonics and the test methods.
    QCOMPARE(progress, (QStringList{"Print processing: Summary Information.",
                                    "Print processing: EUT Measurement data @ 800_Hz",
                                    "Print processing: EUT Measurement data @ 600_Hz",
                                    "Print processing: EUT Measurement data @ 400_Hz",
                                    "Print processing: EUT Measurement data @ 360_Hz",
                                    "Print processing: Waveform and current spectrum graphs.",
                                    "Print processing: Harmonic Current Table.",
                                    "Print processing: Selected test methods.", "Print processing: Completed."}));
    // Checked before the outcome, so that a failure names the bookmarks that the template lacks.
    QVERIFY2(r.missingBookmarks.isEmpty(), qPrintable(r.missingBookmarks.join(' ')));
    QCOMPARE(r.outcome, ReportOutcome::Complete);

    DocxReader docx;
    QVERIFY(docx.open(out));
    const std::unique_ptr<XmlDocument> xml = docx.part("word/document.xml");
    QVERIFY(xml);
    QList<XmlNode*> tables;
    // The tables are found by position, so adding one to the template shifts all the indices
    // below.
    xml->root()->collect("w:tbl", tables);
    // Facts, six test tabs, then quantities and totals of 800, 600, 400 and 360 Hz.
    const QList<QStringList> q800 = DocxReader::tableCells(tables.at(7));
    QCOMPARE(q800.at(1), (QStringList{"RMS voltage (V)", "115.00"}));
    QCOMPARE(q800.at(6), (QStringList{"Current distortion (%)", "2.30"}));
    QCOMPARE(DocxReader::tableCells(tables.at(8)).at(0).at(1), QString("800.1"));
    const QList<QStringList> q600 = DocxReader::tableCells(tables.at(9));
    // The 600 Hz block says that nothing was measured, although a readable file for that frequency
    // lies in the folder.
    QCOMPARE(q600.at(1), (QStringList{"RMS voltage (V)", "not measured"}));
    QCOMPARE(DocxReader::tableCells(tables.at(10)).at(4).at(1), QString("not measured"));
    const QList<QStringList> harm = DocxReader::tableCells(tables.at(15));
    QCOMPARE(harm.at(0), (QStringList{"Order", "Freq (Hz)", "Curr (A)", "% Fund", "Limit", "P/F"}));
    // Row 0 is the heading, so row 3 is the third order. Its frequency is 3 times 400 Hz, not 3
    // times the measured 800.1, and 0.6 A of 4 A is 15 %.
    QCOMPARE(harm.at(3), (QStringList{"3", "1200.0", "0.600", "15.00", "10.00", "Fail"}));
    QCOMPARE(harm.at(2).last(), QString("Pass"));  // 0 % against its limit
    QVERIFY(!DocxReader::paragraphs(xml->root()).join('\n').contains("never written"));
    QVERIFY(!DocxReader::paragraphs(xml->root()).join('\n').contains("99.99"));
}

void TestMs704::wordReportOfEveryTemplate()
{
    // Every group's template holds every bookmark its report writes.
    FirmwareFixture fx;
    QTemporaryDir dir;
    for (int g = 0; g < 5; ++g) {
        Ms704Selection s = selection();
        // The group is set directly, without Ms704SelectGroup: the report needs only the choice
        // itself, whatever source it was made for.
        s.base.group = g;
        Ms704ReadSelections(s);
        Ms704BlockData blocks;
        // Each block gets an empty set of readings, so it counts as measured and all of its
        // bookmarks are written.
        for (int b : Ms704ReportBlocks(g))
            blocks.insert(b, Ms704Readings());
        // The graph bookmarks of each phase of the group (no data: a text).
        QList<Ms704GraphPicture> pictures;
        // A three-phase group has two graph bookmarks for each of its phases, a single-phase group
        // only the pair for phase A. The numbers count from 0.
        for (int p = 0; p < (IsThreePhaseGroup(g) ? 3 : 1); ++p)
            pictures << Ms704GraphPicture{QString("Gbkvi%1").arg(p), {}} << Ms704GraphPicture{QString("Gbkch%1").arg(p), {}};
        ReportInfoRec info;  // a run's nominal values
        info.NominalVoltage = "115";
        info.NominalFrequency = "400";
        QStringList tables;  // the harmonic table stages
        const ReportResult r =
            WriteMs704WordReport(info, s, blocks, Ms704Readings(), resource(qPrintable("Reports/" + Ms704TemplateName(g))),
                                 dir.filePath(Ms704ReportPrefix(g) + "000001.docx"), QDateTime(QDate(2026, 1, 1), QTime()),
                                 pictures, [&tables](const QString& t) {
                                     // Keeps only the harmonic stages and cuts off their common
                                     // beginning, leaving the part that depends on the group.
                                     if (t.contains("Harmonic"))
                                         tables << t.mid(QString("Print processing: ").size());
                                 });
        // A three-phase report writes one harmonic table for each phase and numbers them from 1; a
        // single-phase report has one table and names no phase.
        const QStringList expected = IsThreePhaseGroup(g) ? QStringList{"Harmonic Current Table for Phase 1",
                                                                        "Harmonic Current Table for Phase 2",
                                                                        "Harmonic Current Table for Phase 3"}
                                                         : QStringList{"Harmonic Current Table."};
        QCOMPARE(tables, expected);
        // The message starts with the group's code, since the same check runs for all five
        // templates in one loop.
        QVERIFY2(r.outcome == ReportOutcome::Complete, qPrintable(PowerGroupCode(g) + ": " + r.error +
                                                                   r.missingBookmarks.join(' ')));
    }
}

// Starts the tests with a core application only, so no display is needed, while timers and events
// work as the LAN test requires.
QTEST_GUILESS_MAIN(TestMs704)
#include "tst_ms704.moc"

/*
 * Drives the DO-160, legacy MIL-STD-704 and advanced run classes against an emulated source and
 * compares the exact commands sent. A test ticks boxes in a selection, makes a run from it and a
 * RecordingRunView, and calls RunTestSequence, which returns when the run is over. The view's
 * callbacks fire inside that call, and this is how a test aborts at a chosen countdown tick.
 * Afterwards the transcript, the tests the source started, and the run's record show what
 * happened. The last tests need no source: they check the duration tables and the time estimate.
 */
#include "FirmwareFixture.h"
#include <compliance/firmware/FirmwareRun.h>
#include <compliance/firmware/FirmwareTables.h>
#include <compliance/firmware/Ms704Run.h>
#include <compliance/firmware/Ms704Selection.h>
#include <QTemporaryDir>
#include <QtTest>

// The run engine of the DO-160 and legacy MIL-STD-704 windows against the
// emulated source's test programs, in test time.
class TestFirmwareRun : public QObject {
    Q_OBJECT
private slots:
    void do160ThreeTestsWithAbort();
    void abortEndsTheRun_data();
    void abortEndsTheRun();
    void abortStopsRemainingRepeats();
    void refusedTestFailsTheRun();
    void onlyVisibleEnabledBoxesRun();
    void mil704Run_data();
    void mil704Run();
    void mil704DcRippleCountsDownWithoutPolls();
    void withoutLinkEachTestLastsItsDuration();
    void do160Durations_data();
    void do160Durations();
    void estimateCountsRepeats();
    void ms704Durations();
};

// The commands sent since fx.sent() was last called, with equal neighbours folded into one entry,
// so four polls in a row read "*OPC?  x4".
static QStringList dump(FirmwareFixture& fx) { return collapsed(fx.sent()); }

// Ticks three tests and aborts in the second. The first must run to its end, the second must be
// stopped at the source, and the third must leave no trace in the transcript.
void TestFirmwareRun::do160ThreeTestsWithAbort()
{
    FirmwareFixture fx;
    FirmwareSelection sel = MakeDo160Selection();
    Do160SetStandard(sel, 2);  // EUROCAE, group 2
    Do160SetGroup(sel, 1);
    sel.phase = 3;
    sel.box(0, 0).value = 1;  // Voltage and Frequency Minimum
    sel.box(0, 3).value = 1;  // Frequency Modulation
    sel.freqMod = "0.05";
    sel.box(2, 2).value = 1;  // Voltage Under (never reached)
    RecordingRunView view;
    Do160Run run(sel, view);
    int started = 0;
    // Counts the tests by their status text. The countdown of the first test passes 2 as well, so
    // the tick alone would not tell which test is running.
    view.onStatus = [&](const QString& t) {
        if (t.endsWith(" in progress"))
            ++started;
    };
    // Calls AbortTest from within RunTestSequence, as a user's click would during the run. The run
    // finishes its own clean-up before it returns, so the transcript goes on after "ABORT ".
    view.onProgress = [&](int v) {
        if (started == 2 && v == 2)  // the second test's second countdown tick
            run.AbortTest();
    };
    run.RunTestSequence();
    const QStringList expected = {
        "do160:stan eur",
        "do160:gro 2",
        "abort;:inst:coup all",
        // first test: relay, error queue, completion poll, command, countdown
        "outp 1", "syst:err? ", "*OPC? ", "*OPC;:DO160:NORM:VOLT_FREQ:MIN", "syst:err? ",
        "*OPC?  x4", "syst:err? ",
        // second test: aborted at its second tick
        "outp 1", "syst:err? ", "*OPC? ", "*OPC;:DO160:NORM:FREQ:MOD 0.05", "syst:err? ",
        "*OPC?  x2", "ABORT ", "syst:err? ", "*OPC? ", "syst:err? ",
    };
    QCOMPARE(dump(fx), expected);
    QCOMPARE(fx.src->state().firmware.started,
             QStringList({"DO160:NORM:VOLT_FREQ:MIN", "DO160:NORM:FREQ:MOD 0.05"}));
    // The pairs are the indices given to box(). The third ticked box, {2, 2}, is absent because
    // its test was not begun.
    QCOMPARE(view.marked, (QList<QPair<int, int>>{{0, 0}, {0, 3}}));
    QCOMPARE(run.info.TestResult, QString("USER ABORT"));
    QCOMPARE(run.info.TimeEnded, QString("NONE"));
    QCOMPARE(view.status.last(), QString("Test sequence aborted by user..."));
    // The view is locked once at the start and released once at the end, also when the run is
    // aborted.
    QCOMPARE(view.locks, (QList<bool>{true, false}));
    QCOMPARE(run.info.ReportTitle, QString("EUROCAE ED-14D Immunity Test Report"));
    // Twice the 1802 s that the same entry has for RTCA, so the run built its table for the
    // standard chosen in the selection.
    QCOMPARE(run.table.at(0).seconds, 3604);  // EUROCAE, second group
    QVERIFY(!run.running());
}

namespace {

enum class AbortWindow { Do160, Mil704, Ms704Cycle };

// What an aborted run left: the source's transcript (the advanced window's
// from its first test on; its set-up and measurements are another test's),
// the tests the source started, the record and the last status.
struct AbortSeen {
    QStringList transcript;
    QStringList started;
    QString result, ended, status;
    bool running = true;
};

// The run aborted at the second countdown tick of its first test, on a
// source whose tests last a minute and that may go on with a test after
// "ABORT". DO-160: the power interruption three times, then Voltage Under;
// legacy MIL-STD-704: Frequency High, then Under Frequency; advanced: SVF
// with the auto cycle, Voltage Modulation at 400, 360, 600 and 800 Hz.
AbortSeen abortedRun(AbortWindow w, bool sourceIgnoresAbort)
{
    FirmwareFixture fx;
    // A test lasting 60 s cannot end by itself before the abort at the second tick. With
    // ignoresAbort the source carries on after "ABORT", which forces the run to give up waiting.
    fx.src->withState([&](EmulatedSource::State& s) {
        s.firmware.testSeconds = 60;
        s.firmware.ignoresAbort = sourceIgnoresAbort;
    });
    RecordingRunView view;
    QTemporaryDir dir;
    std::unique_ptr<FirmwareRun> run;
    FirmwareSelection sel;
    Ms704Selection ms;
    Ms704Readings readings;
    if (w == AbortWindow::Do160) {
        sel = MakeDo160Selection();
        sel.box(0, 7).value = 1;  // Power Interruption
        sel.repeat = "3";
        sel.box(2, 2).value = 1;  // Voltage Under
        run = std::make_unique<Do160Run>(sel, view);
    } else if (w == AbortWindow::Mil704) {
        sel = MakeMil704Selection();
        sel.phase = 3;
        sel.box(1, 2).value = 1;  // Frequency High
        sel.box(3, 3).value = 1;  // Under Frequency Test
        run = std::make_unique<Mil704Run>(sel, view);
    } else {
        gOptions[Option::Advanced] = false;
        ms = MakeMs704Selection();
        ms.limitsPath = QFINDTESTDATA("../../../resources/MS704_Distortion_Limits.ini");
        FirmwareSourceFacts f;
        f.threePhase = true;
        f.linked = true;
        // The selection is adapted to the source's facts first, and then the group is selected
        // from the same facts. The box is ticked last, on the selection as those two calls leave
        // it.
        Ms704AdaptToSource(ms, f);
        Ms704SelectGroup(ms, 3, f);  // SVF
        ms.autoCycle = true;
        ms.base.phase = 0;
        ms.base.box(0, 5).value = 1;  // Voltage Modulation: cycled
        // Kept under its own type until the members of the advanced run are set, then moved into
        // the base pointer that the rest of the function shares. The reports folder is the
        // temporary one, so whatever is written there goes away with it.
        auto r = std::make_unique<Ms704Run>(ms, view, readings);
        r->reportsFolder = dir.path();
        r->durationsPath = QFINDTESTDATA("../../../resources/MS704_Durations.ini");
        // A constant in place of random numbers, so that each run behaves the same.
        r->random = [] { return 0.5; };
        // The first log line ends the set-up: the transcript starts there.
        bool first = true;
        // The flag is captured by value and the lambda is mutable, so it keeps its own copy
        // between calls. A reference would dangle, since the local variable is gone before the run
        // begins. fx.sent() is called here only to throw away the set-up commands.
        r->logged = [&fx, first]() mutable {
            if (first)
                fx.sent();
            first = false;
        };
        run = std::move(r);
    }
    // Tick 2 may be reported again while the run waits for the source to stop. The check of
    // abortRequested() keeps it to one abort.
    view.onProgress = [&](int v) {
        if (v == 2 && !run->abortRequested())
            run->AbortTest();
    };
    run->RunTestSequence();
    AbortSeen seen;
    seen.transcript = collapsed(fx.sent());
    seen.started = fx.src->state().firmware.started;
    seen.result = run->info.TestResult;
    seen.ended = run->info.TimeEnded;
    seen.status = view.status.last();
    // The field starts out true, so the check that the run has ended can pass only if this line
    // has really read false from the run.
    seen.running = run->running();
    return seen;
}

}  // namespace

// Abort ends the run: no further test, repeat or frequency of the cycle
// starts; the run ends once the source reports the end of the aborted test,
// and a source that does not report it within five polls ends the run with
// a result that says the source did not stop (no test command follows).
void TestFirmwareRun::abortEndsTheRun_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<bool>("ignores");
    QTest::addColumn<QStringList>("transcript");
    QTest::addColumn<QStringList>("started");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("status");
    const QString aborted = "Test sequence aborted by user...";
    const QString unconfirmed = "USER ABORT: the source did not confirm the end of the test";
    const QString notStopped =
        "Test sequence aborted by user... The source did not report the end of the aborted test.";
    const QStringList logLine = {"inst:nsel 1;:meas:volt:ac? ", "inst:nsel 2;:fetc:volt:ac? ",
                                 "inst:nsel 3;:fetc:volt:ac? ", "fetc:freq? "};
    // The traffic of n undisturbed countdown ticks in the advanced window: one status poll, then
    // the four queries of a log line.
    auto ticks = [&](int n) {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << "ms704:stat? " << logLine;
        return out;
    };
    // The selection asks for the interruption three times and for Voltage Under after it. Only one
    // start may appear, so the abort has to end the repeats as well as the list of tests.
    const QStringList do160Start = {"do160:stan rtca", "abort;:inst:coup none;:inst:nsel 1",
                                    "outp 1", "syst:err? ", "*OPC? ", "*OPC;:DO160:NORM:VOLT:INT 1", "syst:err? "};
    QTest::newRow("DO-160 repeats, the source stops")
        << int(AbortWindow::Do160) << false
        << (do160Start + QStringList{"*OPC?  x2", "ABORT ", "syst:err? ", "*OPC? ", "syst:err? "})
        << QStringList{"DO160:NORM:VOLT:INT 1"} << "USER ABORT" << aborted;
    // Against the row above, the single poll after "ABORT " becomes five. The source has confirmed
    // nothing by then, so result and status must say so and must not read as a plain abort.
    QTest::newRow("DO-160 repeats, the source goes on")
        << int(AbortWindow::Do160) << true
        << (do160Start + QStringList{"*OPC?  x2", "ABORT ", "syst:err? ", "*OPC?  x5", "syst:err? "})
        << QStringList{"DO160:NORM:VOLT:INT 1"} << unconfirmed << notStopped;
    const QStringList milStart = {"ABORT;:INST:COUP ALL", "mil704:vers E", "mil704:freq 400Hz",
                                  "outp 1", "syst:err? ", "*OPC? ", "*OPC;:MIL704:TRAN:FREQ:HIGH", "syst:err? "};
    QTest::newRow("legacy MIL-STD-704, the source goes on")
        << int(AbortWindow::Mil704) << true
        << (milStart + QStringList{"*OPC?  x2", "ABORT ", "syst:err? ", "*OPC?  x5", "syst:err? "})
        << QStringList{"MIL704:TRAN:FREQ:HIGH"} << unconfirmed << notStopped;
    // One full tick with its log line, then the second tick's poll and the abort. This window
    // polls with "ms704:stat? " where the other two use "*OPC? ".
    const QStringList cycleStart = QStringList{"ms704:freq 400", "inst:coup none;:inst:nsel 1", "outp 1",
                                               "syst:err? ", "*OPC? ", "ms704:norm:volt:mod", "syst:err? "} +
                                   ticks(1) + QStringList{"ms704:stat? ", "ABORT ", "syst:err? "};
    // After the abort only the polls for the end of the test: no
    // measurement line is logged.
    QTest::newRow("advanced auto cycle, the source stops")
        << int(AbortWindow::Ms704Cycle) << false
        << collapsed(cycleStart + QStringList{"ms704:stat? ", "syst:err? "})
        << QStringList{"MS704:NORM:VOLT:MOD"} << "USER ABORT" << aborted;
    // The list is written out in full and folded by collapsed(), the same way as the recorded
    // transcript, so the five polls compare as one "x5" entry.
    QTest::newRow("advanced auto cycle, the source goes on")
        << int(AbortWindow::Ms704Cycle) << true
        << collapsed(cycleStart + QStringList(5, "ms704:stat? ") + QStringList{"syst:err? "})
        << QStringList{"MS704:NORM:VOLT:MOD"} << unconfirmed << notStopped;
}

// Runs one abort case and checks all that it left. Confirmed or not, an abort leaves "NONE" as the
// end time and a run that is no longer running.
void TestFirmwareRun::abortEndsTheRun()
{
    QFETCH(int, window);
    QFETCH(bool, ignores);
    QFETCH(QStringList, transcript);
    QFETCH(QStringList, started);
    QFETCH(QString, result);
    QFETCH(QString, status);
    const AbortSeen seen = abortedRun(AbortWindow(window), ignores);
    // Printed before the comparison, because a failed QCOMPARE of two lists shows just the first
    // difference and not the whole exchange.
    if (seen.transcript != transcript)
        qWarning().noquote() << seen.transcript.join(" | ");
    QCOMPARE(seen.transcript, transcript);
    QCOMPARE(seen.started, started);
    QCOMPARE(seen.result, result);
    QCOMPARE(seen.ended, QString("NONE"));
    QCOMPARE(seen.status, status);
    QVERIFY(!seen.running);
}

// Aborts as soon as the first of three repeats is announced: the source must have started one test
// and no more. A second run without the abort proves that the same selection does start it three
// times.
void TestFirmwareRun::abortStopsRemainingRepeats()
{
    FirmwareFixture fx;
    FirmwareSelection sel = MakeDo160Selection();
    sel.box(0, 7).value = 1;  // Power Interruption, three times
    sel.repeat = "3";
    sel.interrupt = "4";
    RecordingRunView view;
    Do160Run run(sel, view);
    view.onStatus = [&](const QString& t) {
        if (t.endsWith(" in progress"))
            run.AbortTest();
    };
    run.RunTestSequence();
    QCOMPARE(fx.src->state().firmware.started, QStringList({"DO160:NORM:VOLT:INT 4"}));
    QCOMPARE(run.info.TestResult, QString("USER ABORT"));

    // Without an abort the test runs as often as asked.
    FirmwareFixture fx2;
    // A new fixture brings a source whose list of started tests is empty, so the three entries
    // below belong to this run alone.
    RecordingRunView view2;
    Do160Run run2(sel, view2);
    run2.RunTestSequence();
    QCOMPARE(fx2.src->state().firmware.started,
             QStringList({"DO160:NORM:VOLT:INT 4", "DO160:NORM:VOLT:INT 4", "DO160:NORM:VOLT:INT 4"}));
    QCOMPARE(run2.info.TestResult, QString("COMPLETED"));
}

// Has the source refuse one of two tests. The run must report the refusal, keep the command in
// refusedCommands() and end as FAILED, without sending the refused command again.
void TestFirmwareRun::refusedTestFailsTheRun()
{
    FirmwareFixture fx;
    fx.src->withState([](EmulatedSource::State& s) { s.firmware.refused = QStringList{"DO160:ABN:VOLT:OVER"}; });
    FirmwareSelection sel = MakeDo160Selection();
    // The boxes are ticked in reverse on purpose: the transcript must follow the order of the
    // boxes, {2, 2} before {2, 3}, and not the order of ticking.
    sel.box(2, 3).value = 1;  // Voltage Surge (refused)
    sel.box(2, 2).value = 1;  // Voltage Under, before it
    RecordingRunView view;
    Do160Run run(sel, view);
    run.RunTestSequence();
    const QStringList expected = {
        "do160:stan rtca", "abort;:inst:coup none;:inst:nsel 1",
        "outp 1", "syst:err? ", "*OPC? ", "*OPC;:DO160:ABN:VOLT:UND", "syst:err? ", "*OPC?  x4", "syst:err? ",
        "outp 1", "syst:err? ", "*OPC? ", // the refusal read, then the error queue after the test
        "*OPC;:DO160:ABN:VOLT:OVER", "syst:err?  x3",
    };
    QCOMPARE(dump(fx), expected);
    QCOMPARE(fx.dlg->messages(),
             QStringList({"\r\n-221,\"Settings conflict\"\r\nTEST EXECUTION ERROR : Could not issue '\r\n"
                          "*OPC;:DO160:ABN:VOLT:OVER' successfully."}));
    QVERIFY(view.status.contains("Command Execution Error..."));
    QCOMPARE(run.refusedCommands(), QStringList({"*OPC;:DO160:ABN:VOLT:OVER"}));
    QCOMPARE(run.info.TestResult, QString("FAILED"));
    // A failed run still reaches its end and gets a real end time. "NONE" is what an abort leaves.
    QVERIFY(!run.info.TimeEnded.isEmpty() && run.info.TimeEnded != "NONE");
}

// A tick alone does not make a test run. The box must be visible and enabled too, so a value left
// over from another standard or range cannot start a test.
void TestFirmwareRun::onlyVisibleEnabledBoxesRun()
{
    FirmwareFixture fx;
    FirmwareSelection sel = MakeDo160Selection();
    sel.box(0, 1).value = 1;
    sel.box(0, 9).value = 1;  // hidden for RTCA: never runs
    sel.box(0, 9).visible = false;
    sel.box(2, 3).value = 1;  // disabled (low range): never runs
    sel.box(2, 3).enabled = false;
    RecordingRunView view;
    Do160Run run(sel, view);
    run.RunTestSequence();
    QCOMPARE(fx.src->state().firmware.started, QStringList({"DO160:NORM:VOLT_FREQ:MAX"}));
    QCOMPARE(view.marked, (QList<QPair<int, int>>{{0, 1}}));
}

void TestFirmwareRun::mil704Run_data()
{
    QTest::addColumn<float>("frequency");
    QTest::addColumn<int>("revision");
    QTest::addColumn<int>("testFreq");
    QTest::addColumn<QStringList>("expected");
    // The largest progress value of each test in turn, as the view held it when the test was
    // announced.
    QTest::addColumn<QList<int>>("maxima");
    // Revision index 2 is sent as F and 0 as D; frequency index 2 is sent as 60Hz and 0 as 400Hz.
    // The test commands are the same in both rows, but the progress ranges are not: 6 and 19 here,
    // 20 and 14 in the next row.
    QTest::newRow("60 Hz, revision F")
        << 60.0f << 2 << 2
        << QStringList{"ABORT;:INST:COUP ALL", "mil704:vers F", "mil704:freq 60Hz",
                       "outp 1", "syst:err? ", "*OPC? ", "*OPC;:MIL704:TRAN:FREQ:HIGH", "syst:err? ", "*OPC?  x4",
                       "syst:err? ",
                       "outp 1", "syst:err? ", "*OPC? ", "*OPC;:MIL704:ABN:FREQ:UND", "syst:err? ", "*OPC?  x4",
                       "syst:err? "}
        << QList<int>{6, 19};
    QTest::newRow("400 Hz, revision D")
        << 400.0f << 0 << 0
        << QStringList{"ABORT;:INST:COUP ALL", "mil704:vers D", "mil704:freq 400Hz",
                       "outp 1", "syst:err? ", "*OPC? ", "*OPC;:MIL704:TRAN:FREQ:HIGH", "syst:err? ", "*OPC?  x4",
                       "syst:err? ",
                       "outp 1", "syst:err? ", "*OPC? ", "*OPC;:MIL704:ABN:FREQ:UND", "syst:err? ", "*OPC?  x4",
                       "syst:err? "}
        << QList<int>{20, 14};
}

void TestFirmwareRun::mil704Run()
{
    QFETCH(float, frequency);
    QFETCH(int, revision);
    QFETCH(int, testFreq);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, maxima);
    FirmwareFixture fx;
    // The nominal frequency is a global that the facts and the record are taken from, so it is set
    // before the selection is made.
    gFrequency = frequency;
    FirmwareSelection sel = MakeMil704Selection();
    Mil704SetStandard(sel, revision, CurrentFirmwareFacts());
    sel.testFreq = testFreq;
    sel.phase = 3;
    sel.box(1, 2).value = 1;  // Frequency High (5.2.3)
    sel.box(3, 3).value = 1;  // Under Frequency Test (5.2.4)
    RecordingRunView view;
    Mil704Run run(sel, view);
    QList<int> seen;
    // Reads the progress range at the moment a test is announced. The run therefore has to set the
    // range before it sends the status text, or the value of the test before would be seen.
    view.onStatus = [&](const QString& t) {
        if (t.endsWith(" in progress"))
            seen << view.progressMax;
    };
    run.RunTestSequence();
    QCOMPARE(dump(fx), expected);
    QCOMPARE(seen, maxima);
    QCOMPARE(run.info.TestResult, QString("COMPLETED"));
    QCOMPARE(run.info.ReportTitle, QString("MIL-STD 704 Immunity Test Report"));
    QCOMPARE(run.info.NominalFrequency, QString::number(frequency));
}

// The DC ripple test is timed by the program: the 123 s run down without a query, and the source
// is asked once at the end. The other legacy tests here poll during the countdown.
void TestFirmwareRun::mil704DcRippleCountsDownWithoutPolls()
{
    FirmwareFixture fx;
    gOutputMode = OutputMode::Dc;
    FirmwareSelection sel = MakeMil704Selection();
    sel.phase = 0;
    sel.box(0, 2).value = 1;  // the DC ripple test: 123 s
    RecordingRunView view;
    Mil704Run run(sel, view);
    run.RunTestSequence();
    const QStringList expected = {"ABORT;:INST:COUP NONE;:INST:NSEL 1", "mil704:vers E", "mil704:freq 400Hz",
                                  "outp 1", "syst:err? ", "*OPC? ", "*OPC;:MIL704:SST:VOLT:RIPP", "syst:err? ",
                                  // one poll once the 123 s have run out
                                  "*OPC? ", "syst:err? "};
    QCOMPARE(dump(fx), expected);
    QCOMPARE(run.info.TestType, QString("DC Voltage test"));
    QCOMPARE(run.info.NominalVoltage, QString("28"));
    QCOMPARE(run.info.NominalFrequency, QString("0"));
}

// With no link the run only keeps time, and nothing may reach the source. Each ticked test takes
// its table duration, 9 s and 36 s.
void TestFirmwareRun::withoutLinkEachTestLastsItsDuration()
{
    FirmwareFixture fx;
    gInterfaceType = LinkKind::None;
    FirmwareSelection sel = MakeDo160Selection();
    sel.box(2, 2).value = 1;  // 9 s
    sel.box(2, 3).value = 1;  // 36 s
    RecordingRunView view;
    Do160Run run(sel, view);
    const quint64 before = fx.clock->ms;
    run.RunTestSequence();
    // Measured on the fixture's clock, which counts in milliseconds. The sum is 9 + 36 = 45 s, and
    // the run may add less than one second of its own.
    const double seconds = (fx.clock->ms - before) / 1000.0;
    QVERIFY2(seconds >= 45 && seconds < 46, qPrintable(QString::number(seconds)));
    QVERIFY(fx.src->log().isEmpty());
    QCOMPARE(run.info.TestResult, QString("COMPLETED"));
}

void TestFirmwareRun::do160Durations_data()
{
    QTest::addColumn<int>("standard");
    QTest::addColumn<int>("group");
    QTest::addColumn<QList<int>>("entries");  // 0, 6, 8, 9, 12, 13
    QTest::newRow("RTCA") << 0 << 0 << QList<int>{1802, 331, 352, 345, 1802, 301};
    QTest::newRow("AIRBUS") << 3 << 2 << QList<int>{1802, 331, 352, 345, 1802, 301};
    // RTCA2 leaves entry 0 at 1802 but triples the last one, 301 to 903. EUROCAE doubles both, to
    // 3604 and 602, and its two groups do not differ.
    QTest::newRow("RTCA2 A(CF)") << 1 << 0 << QList<int>{1802, 331, 360, 360, 1802, 903};
    QTest::newRow("EUROCAE group 2") << 2 << 1 << QList<int>{3604, 391, 360, 360, 3604, 602};
    QTest::newRow("EUROCAE group 3") << 2 << 2 << QList<int>{3604, 391, 360, 360, 3604, 602};
}

// Builds the table and then corrects its durations in place for the standard and group. Only the
// entries that depend on the standard are compared, while the size of 19 must hold for each row.
void TestFirmwareRun::do160Durations()
{
    QFETCH(int, standard);
    QFETCH(int, group);
    QFETCH(QList<int>, entries);
    FirmwareSelection sel = MakeDo160Selection();
    Do160SetStandard(sel, standard);
    Do160SetGroup(sel, group);
    TestTable t = BuildDo160CommandTable(sel);
    AdjustDo160Durations(t, sel);
    QList<int> got;
    for (int k : {0, 6, 8, 9, 12, 13})
        got << t.at(k).seconds;
    QCOMPARE(got, entries);
    QCOMPARE(t.size(), 19);
}

// The estimate adds up the ticked, visible tests and multiplies only the Power Interruption by its
// repeat. The boxes are changed after the run was made, so the run must read the selection afresh
// on each call.
void TestFirmwareRun::estimateCountsRepeats()
{
    FirmwareSelection sel = MakeDo160Selection();
    RecordingRunView view;
    Do160Run run(sel, view);
    // No sequence is run here, so the table with the durations has to be built by hand before an
    // estimate is asked for.
    run.rebuildTables();
    sel.box(0, 7).value = 1;  // 3 s each
    sel.box(2, 3).value = 1;  // 36 s
    const QDateTime now(QDate(2026, 1, 5), QTime(23, 59, 0));
    sel.repeat = "1";
    QCOMPARE(run.EstimateTestTime(now), QString("Times: hh:mm:ss\nTotal:   00:00:39\nEnds:   23:59:39"));
    // 9 x 3 + 36 = 63 s, shown as 00:01:03. From 23:59:00 this passes midnight, and the end is
    // given as a plain 00:00:03 without a date.
    sel.repeat = "9";
    QCOMPARE(run.EstimateTestTime(now), QString("Times: hh:mm:ss\nTotal:   00:01:03\nEnds:   00:00:03"));
    // A hidden box does not count.
    sel.box(2, 3).visible = false;
    QCOMPARE(run.EstimateTestTime(now), QString("Times: hh:mm:ss\nTotal:   00:00:27\nEnds:   23:59:27"));
}

// Checks the advanced test table: its size, the entries that take part in the auto cycle, and the
// durations loaded from the settings file.
void TestFirmwareRun::ms704Durations()
{
    TestTable t = BuildMs704TestTable();
    QCOMPARE(t.size(), 32);
    QCOMPARE(t.at(27).suffix, t.at(3).suffix);  // the emergency unbalance runs the steady-state one
    QList<int> cycled;
    for (int k = 0; k < t.size(); ++k)
        if (t.at(k).autoCycle)
            cycled << k;
    // Positions in the table, so a test inserted or moved shifts them. The duration checks below
    // count by position as well.
    QCOMPARE(cycled, (QList<int>{5, 6, 7, 8, 9, 10, 14, 18, 19, 20, 28, 29, 30, 31}));
    // The shipped file holds every group and entry.
    const QString shipped = QFINDTESTDATA("../../../resources/MS704_Durations.ini");
    // Each load overwrites the seconds of the same table, group after group. No entry may come out
    // below 1 s, which would leave a test without a countdown.
    for (int g = 0; g < 5; ++g) {
        LoadMs704Durations(t, g, shipped);
        QCOMPARE(t.at(0).seconds, 180);
        QCOMPARE(t.at(14).seconds, 3);
        for (const TestEntry& e : t)
            QVERIFY(e.seconds >= 1);
    }
    // Without the file every test lasts 1 s.
    LoadMs704Durations(t, 2, "/nonexistent/MS704_Durations.ini");
    for (const TestEntry& e : t)
        QCOMPARE(e.seconds, 1);
}

QTEST_MAIN(TestFirmwareRun)
#include "tst_firmwarerun.moc"

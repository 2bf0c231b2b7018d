/*
 * Drives a SwitchingTest against an emulated source and checks the commands sent, how the run
 * ended, the record it left and the messages shown. FirmwareFixture provides the source, the bus,
 * the dialog answers and the clock, while FakeView supplies the snapshot to run and notes the rows
 * built and the status texts. A test creates the fixture, adjusts the globals and the snapshot,
 * and calls start(), which returns when the run is over, so events in mid-run are injected through
 * callbacks. One test skips start() and calls ResetList() and RestoreFixedModes() directly.
 */
#include <compliance/firmware/FirmwareFixture.h>
#include "SwitchingRunFake.h"
#include <compliance/switching/SwitchingReport.h>
#include <compliance/switching/SwitchingRun.h>
#include <core/Exchange.h>
#include <core/LinkHealth.h>
#include <QFile>
#include <QtTest>

using namespace switching;

namespace {
using FakeView = FakeSwitchingView;

// Three rows of Table 2 on phases A and C. The tester's name is added so that a test can follow it
// into the record.
Snapshot threeRows()
{
    Snapshot s = ThreeTable2Transients({true, false, true});
    s.user.testedBy = "Lab 4";
    return s;
}

QString fixture(const QString& name) { return QFINDTESTDATA("fixtures/" + name); }

// Reads an expected transcript, one command per line. Empty lines are dropped, so a newline at the
// end of the file adds no entry. A file that can't be opened gives an empty list, which then fails
// the comparison with what the run sent.
QStringList golden(const QString& name)
{
    QFile f(fixture(name));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}
}  // namespace

// A switching-transients run against the emulated source, in test time.
class TestSwitchingRun : public QObject {
    Q_OBJECT
private slots:
    void threeRowsTranscript();
    void abortDuringThePoll();
    void silentSourceIsALostLink();
    void sourceErrorEndsTheRun();
    void noPhaseSendsNothing();
    void withoutALinkEachRowWaitsItsDelay();
    void resetListAndFixedModes_data();
    void resetListAndFixedModes();
    void recordNamesTheNominalValuesThatRan_data();
    void recordNamesTheNominalValuesThatRan();
};

void TestSwitchingRun::threeRowsTranscript()
{
    FirmwareFixture fx;
    // With the relay open the run asks before it closes it, and the answer queued below says yes.
    // Most other runs here start with the relay closed and need no answer.
    gOutputOn = RelayState::Open;
    fx.dlg->answers = {true};  // close the relay
    FakeView view;
    view.snap = threeRows();
    SwitchingTest test(view);
    test.start();
    const QStringList got = collapsed(fx.sent());
    const QStringList expected = golden("three_rows.txt");
    // QCOMPARE reports just the first difference, so the whole transcript is printed to compare
    // with the file or to renew it.
    if (got != expected)
        qWarning().noquote() << got.join('\n');
    QCOMPARE(got, expected);
    QCOMPARE(test.lastEnd(), RunEnd::Completed);
    QCOMPARE(test.record().info.TestResult, QString("Test completed"));
    QCOMPARE(test.record().conformity, QString("Conform Figure B, Table 2, Type No. = II"));
    QCOMPARE(test.record().phaseLetters, QString("AC"));
    QCOMPARE(test.record().info.TestedBy, QString("Lab 4"));
    // An end time marks a run that really took place; noPhaseSendsNothing() expects this field to
    // stay empty.
    QVERIFY(!test.record().info.TimeEnded.isEmpty());
    QCOMPARE(view.builtRows, QList<int>({1, 2, 3}));
    QCOMPARE(view.status.last(), QString("Execution completed..."));
    // Each row is triggered by one ":init", so three rows give a count of three.
    QCOMPARE(fx.src->state().lists.initCount, 3);
    QVERIFY(fx.src->errors().isEmpty());
    QVERIFY(!view.running && !test.running());
}

void TestSwitchingRun::abortDuringThePoll()
{
    FirmwareFixture fx;
    gOutputOn = RelayState::Closed;
    FakeView view;
    view.snap = threeRows();
    SwitchingTest test(view);
    int polls = 0;
    // The callback runs inside start(), so abort() arrives while the run is still in its poll. The
    // && makes polls count matching texts alone; the second match belongs to row 2, as the init
    // count of 2 below confirms.
    view.onStatus = [&](const QString& t) {
        if (t == "Transient in progress, polling status..." && ++polls == 2)
            test.abort();  // as the Abort button does while the poll lets events through
    };
    test.start();
    const QStringList l = fx.sent();
    QCOMPARE(fx.src->state().lists.initCount, 2);  // row 3 skipped
    QCOMPARE(test.lastEnd(), RunEnd::Aborted);
    QCOMPARE(test.record().info.TestResult, QString("Test aborted by the operator"));
    QCOMPARE(view.status.last(), QString("Execution aborted..."));
    // The abort button's own "abort" and error read, and nothing of the run
    // after them: its next poll and its transient's error check are refused.
    const int second = int(l.lastIndexOf(":init"));
    QCOMPARE(l.mid(second + 1), QStringList({"abort", "syst:err? "}));
    // Row 1 sent the first abort when it finished, and the button sent the second. A third would
    // mean that the run had also finished row 2 after being aborted.
    QCOMPARE(l.count("abort"), 2);
}

// The source stops answering once row 1 is triggered. Its unanswered poll
// is no verdict: row 1 counts as finished (abort, error queue). The error
// read that goes unanswered is no "no error": the source is probed there,
// and the unanswered probe makes the lost link: one box, the run ends
// saying why, row 2 never starts, nothing more is sent.
void TestSwitchingRun::silentSourceIsALostLink()
{
    FirmwareFixture fx;
    // Shortens the wait for answers that won't come, so the test stays quick.
    fx.bus->setMaxWaitMs(5);
    gOutputOn = RelayState::Closed;
    FakeView view;
    view.snap = threeRows();
    SwitchingTest test(view);
    // The source falls silent on the trigger itself, so the setup commands before it are still
    // answered as usual.
    fx.src->onLine(":init", [&] { fx.src->setNoReply(true); });
    test.start();
    const QStringList l = fx.sent();
    QCOMPARE(fx.src->state().lists.initCount, 1);
    QCOMPARE(test.lastEnd(), RunEnd::Stopped);
    QCOMPARE(test.record().info.TestResult, QString("Aborted: The AC source stopped answering"));
    QCOMPARE(view.status.last(), QString("Test stopped: The AC source stopped answering."));
    const int first = int(l.indexOf(":init"));
    // These lines are not passed through collapsed(), so the queries are compared with their
    // trailing space.
    QCOMPARE(l.mid(first + 1), QStringList({"trig:stat? ", "abort", "syst:err? ", exchange::ProbeLine(1) + " "}));
    QCOMPARE(fx.dlg->shown.size(), 1);
    QVERIFY(fx.dlg->shown.first().text.startsWith("The AC source stopped answering"));
    QVERIFY(LinkIsDown());
}

void TestSwitchingRun::sourceErrorEndsTheRun()
{
    FirmwareFixture fx;
    gOutputOn = RelayState::Closed;
    FakeView view;
    view.snap = threeRows();
    SwitchingTest test(view);
    // The error is queued as row 1 is triggered, and the run learns of it when it reads the error
    // queue. Number and quoted text go into the test result, and rows 2 and 3 are not started.
    fx.src->onLine(":init", [&] { fx.src->pushError(-241, "Hardware missing"); });
    test.start();
    QCOMPARE(fx.src->state().lists.initCount, 1);
    QCOMPARE(test.lastEnd(), RunEnd::SourceError);
    QCOMPARE(test.record().info.TestResult, QString("Test ended by a source error: -241,\"Hardware missing\""));
    QVERIFY(fx.dlg->shown.first().text.startsWith("Source Error: \r\n"));
}

void TestSwitchingRun::noPhaseSendsNothing()
{
    FirmwareFixture fx;
    FakeView view;
    view.snap = threeRows();
    // Clears the phases that threeRows() set. start() then shows its message and returns before a
    // record is begun, so lastEnd() stays at None.
    view.snap.values.phases = {false, false, false};
    SwitchingTest test(view);
    test.start();
    QVERIFY(fx.sent().isEmpty());
    QVERIFY(fx.dlg->shown.first().text.startsWith("No phase selected."));
    // No run started: no record of one.
    QVERIFY(test.record().info.TimeEnded.isEmpty());
    QCOMPARE(test.lastEnd(), RunEnd::None);
}

void TestSwitchingRun::withoutALinkEachRowWaitsItsDelay()
{
    FirmwareFixture fx;
    // Without an interface there is no source to poll. The run still builds each row and lets that
    // row's delay pass on the fixture's clock, then ends as completed.
    gInterfaceType = LinkKind::None;
    gOutputOn = RelayState::Closed;
    FakeView view;
    view.snap = threeRows();
    SwitchingTest test(view);
    // Taken right before start() so that the setup does not count towards the 1500 ms.
    const quint64 before = fx.clock->ms;
    test.start();
    QVERIFY(fx.sent().isEmpty());
    QCOMPARE(view.builtRows, QList<int>({1, 2, 3}));
    QVERIFY(fx.clock->ms - before >= 1500);  // 3 x 0.5 s
    QCOMPARE(test.lastEnd(), RunEnd::Completed);
    QCOMPARE(view.status.last(), QString("Execution completed..."));
}

void TestSwitchingRun::resetListAndFixedModes_data()
{
    QTest::addColumn<bool>("dc");
    QTest::addColumn<bool>("split");
    QTest::addColumn<QStringList>("reset");
    QTest::addColumn<QStringList>("restore");
    // After the shared dwell, frequency and slew lines, each of the three phases is selected with
    // inst:nsel and gets its own voltage, slew and shape. Coupling is switched off before the
    // first selection, and the restore brings it back.
    QTest::newRow("AC, three phases")
        << false << false
        << QStringList{"list:dwell 1", "list:freq 400.0", "list:volt:slew max", "inst:coup none;:inst:nsel 1",
                       "list:volt 0", "list:volt:slew max", "list:shap sin", "inst:nsel 2", "list:volt 0",
                       "list:volt:slew max", "list:shap sin", "inst:nsel 3", "list:volt 0", "list:volt:slew max",
                       "list:shap sin", "list:rep 0", "list:ttlt 0"}
        << QStringList{"freq:mode fix;:freq:slew:mode fix", "inst:coup all", "volt:mode fix;:volt:slew:mode fix",
                       "func:mode fix"};
    // DC drops the frequency and shape commands from both lists. Split phase uses outputs 1 and 3,
    // so no "inst:nsel 2" appears.
    QTest::newRow("DC, split phase")
        << true << true
        << QStringList{"list:dwell 1", "inst:coup none;:inst:nsel 1", "list:volt 0", "list:volt:slew max",
                       "inst:nsel 3", "list:volt 0", "list:volt:slew max", "list:rep 0", "list:ttlt 0"}
        << QStringList{"inst:coup all", "volt:mode fix;:volt:slew:mode fix"};
}

void TestSwitchingRun::resetListAndFixedModes()
{
    QFETCH(bool, dc);
    QFETCH(bool, split);
    QFETCH(QStringList, reset);
    QFETCH(QStringList, restore);
    FirmwareFixture fx;
    gOutputMode = dc ? OutputMode::Dc : OutputMode::Ac;
    // A limit of 180 selects split phase and 120 three phases.
    gPhaseLimit = split ? 180 : 120;
    FakeView view;
    SwitchingTest test(view);
    test.ResetList();
    QCOMPARE(fx.sent(), reset);
    test.RestoreFixedModes();
    // sent() hands over the lines since the last call, so the reset commands do not show up here
    // again. Calling it between the two steps is what keeps them apart.
    QCOMPARE(fx.sent(), restore);
    QVERIFY(fx.src->errors().isEmpty());
}

void TestSwitchingRun::recordNamesTheNominalValuesThatRan_data()
{
    QTest::addColumn<bool>("dc");
    QTest::addColumn<QString>("vnom");
    QTest::addColumn<QString>("fnom");
    QTest::addColumn<QString>("phases");  // A, B, C: "1" set
    QTest::addColumn<QStringList>("nominal");  // the run's first commands after the relay
    QTest::addColumn<QString>("bk105");
    QTest::addColumn<QString>("bk106");
    // The source holds 115 V before the run, so a record that took the old value would read "115.0
    // V AC" here, not "110.0 V AC".
    QTest::newRow("AC, Unom 110") << false << "110.0" << "400.0" << "101"
                                  << QStringList{"freq 400.0", "inst:nsel 1;:volt:ac 110.0", "inst:nsel 3;:volt:ac 110.0"}
                                  << "110.0 V AC" << "400.0 Hz";
    // The same check for frequency: the source stands at 400 beforehand and the run sets 360.
    QTest::newRow("AC, Fnom 360") << false << "115.0" << "360.0" << "101"
                                  << QStringList{"freq 360.0", "inst:nsel 1;:volt:ac 115.0", "inst:nsel 3;:volt:ac 115.0"}
                                  << "115.0 V AC" << "360.0 Hz";
    // Phase A left out: still the nominal voltage that ran.
    QTest::newRow("AC, phase B only") << false << "120.0" << "400.0" << "010"
                                      << QStringList{"freq 400.0", "inst:nsel 2;:volt:ac 120.0"} << "120.0 V AC"
                                      << "400.0 Hz";
    // An fnom of 400.0 is supplied, yet in DC no freq command is sent and the frequency text reads
    // "DC".
    QTest::newRow("DC, Unom 270") << true << "270.0" << "400.0" << "100"
                                  << QStringList{"inst:nsel 1;:volt:dc 270.0"} << "270.0 V DC" << "DC";
}

// The report record names the nominal voltage and frequency the run set on
// the source, not the values the source held before it.
void TestSwitchingRun::recordNamesTheNominalValuesThatRan()
{
    QFETCH(bool, dc);
    QFETCH(QString, vnom);
    QFETCH(QString, fnom);
    QFETCH(QString, phases);
    QFETCH(QStringList, nominal);
    FirmwareFixture fx;
    gOutputOn = RelayState::Closed;
    gOutputMode = dc ? OutputMode::Dc : OutputMode::Ac;
    // The values held before the run. They differ from the nominal ones in the columns under test,
    // which lets the two be told apart.
    gPhaseSettings[0].ACVolt = 115;
    gPhaseSettings[0].DCVolt = 28;
    gFrequency = 400;
    FakeView view;
    view.snap = ThreeTable2Transients({phases[0] == '1', phases[1] == '1', phases[2] == '1'});
    view.snap.values.vnom = vnom;
    view.snap.values.fnom = fnom;
    SwitchingTest test(view);
    test.start();
    const QStringList sent = collapsed(fx.sent());
    // Compares just the opening commands, as many as the row lists: three for two AC phases, two
    // for phase B alone, one for DC.
    QCOMPARE(sent.mid(0, nominal.size()), nominal);
    QCOMPARE(test.lastEnd(), RunEnd::Completed);
    // The "400" and "360" passed here are the same for every data row, so they can't account for a
    // Bk106 that changes from row to row.
    const SwitchingTexts texts = SwitchingWordTexts(test.record(), view.snap.values.rows, view.snap.selection, "400",
                                                    "360", QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
    // Turns the bookmark and text pairs into a lookup. A bookmark that is absent yields an empty
    // string, which fails against the expected text.
    QHash<QString, QString> summary;
    for (const auto& [bookmark, text] : texts.summary)
        summary.insert(bookmark, text);
    QTEST(summary.value("Bk105"), "bk105");
    QTEST(summary.value("Bk106"), "bk106");
}

QTEST_MAIN(TestSwitchingRun)
#include "tst_switchingrun.moc"

#include "transients/ListFixture.h"
#include <QtTest>
#include <core/LinkHealth.h>
#include <QAbstractButton>
#include <QMessageBox>
#include <optional>
#include <compliance/tables/TableRun.h>
#include <compliance/tables/StepCells.h>
#include <compliance/tables/profiles/A350Profile.h>
#include <compliance/tables/profiles/Do160Profile.h>

using namespace tables;

namespace {
struct RecordingView : TableRunView {
    QList<bool> running;
    QStringList statuses;
    QList<int> frequencies;
    void setRunning(bool r) override { running << r; }
    void setStatus(const QString& t) override { statuses << t; }
    void showTestFrequency(int i) override { frequencies << i; }
};

// A step grid with the run's 13 columns, a Link column and a description.
SequenceGrid steps(const QList<QStringList>& rows)
{
    SequenceGrid s;
    const QStringList headers{"Freq", "F_Slew", "Volt_A", "V_Slew_A", "Shape_A", "Volt_B", "V_Slew_B", "Shape_B",
                              "Volt_C", "V_Slew_C", "Shape_C", "Dwell", "Loop", "Link", "Description"};
    s.grid.resize(int(rows.size()), int(headers.size()));
    for (int c = 0; c < headers.size(); ++c)
        s.grid.setHeader(c + 1, headers.at(c));
    for (int r = 0; r < rows.size(); ++r)
        s.grid.setRowCells(r + 1, rows.at(r));
    return s;
}

QStringList row(const QString& f, const QString& va, const QString& dwell, const QString& loop = {},
                const QString& link = {}, const QString& slew = {}, const QString& shape = {})
{
    return {f, "max", va, slew, shape, va, slew, shape, va, slew, shape, dwell, loop, link, "step"};
}

RunSource sourceOf(bool threePhase)
{
    RunSource s = RunSource::fromSourceState();
    s.threePhase = threePhase;
    s.mode = OutputMode::Ac;
    s.frequency = 400;
    s.freqMin = 45;
    s.freqMax = 1200;
    s.voltMax = 300;
    s.acVolt = {115, 116, 117};
    for (int p = 1; p <= 3; ++p) {
        s.hfFactors[1][p] = 1.0f;      // 600 Hz
        s.hfFactors[2][p] = 1.0f + 0.1f * p;  // 700 Hz: 1.1, 1.2, 1.3
        s.hfFactors[3][p] = 1.5f;      // 800 Hz
    }
    return s;
}

const QStringList Modes1 = {"freq:mode list;:freq:slew:mode list", "inst:coup none;:inst:nsel 1",
                            "volt:mode list;:volt:slew:mode list", "func:mode list"};
const QStringList Trigger = {"trig:tran:source imm;:list:step auto;:list:coun 1", "trig:coun none",
                             "outp:ttlt:mode trig;:outp:ttlt 1", "outp:ttlt:sour list",
                             ":init:cont 0;:trig:sync:phas 0.0;:trig:sync:sour phas"};
}  // namespace

// The run of a test sequence against the emulated source, in program time.
class TestTableRun : public QObject {
    Q_OBJECT

    std::unique_ptr<ListFixture> fx;
    RecordingView view;

    // Runs f on the first event pass once the source's transient has run ms.
    std::function<void()> m_watch;
    void whenRunFor(quint64 ms, int initCount, std::function<void()> f)
    {
        m_watch = [this, ms, initCount, f] {
            const auto l = fx->src->state().lists;
            if (l.initCount >= initCount && fx->clock->ms - l.runStartMs >= ms)
                f();
            else
                QTimer::singleShot(0, this, [this] { m_watch(); });
        };
        QTimer::singleShot(0, this, [this] { m_watch(); });
    }

private slots:
    void init()
    {
        fx = std::make_unique<ListFixture>();
        gOutputOn = RelayState::Closed;
        view = RecordingView();
    }
    void cleanup() { fx.reset(); }

    // A single-phase run of three ranges: rows 1-2 linked (the second row's
    // loop ignored), row 3 alone at 650 Hz with the VF700 factor, then the
    // acquisition at the output's frequency.
    void singlePhaseLinkedRun()
    {
        const SequenceGrid seq = steps({row("400", "115", "0.5", "2", "1", "MAX", "Sine"),
                                        row("400", "100", "0.5", "7", "", "2.5", "SQUARE"),
                                        row("650", "100", "1", "", "", "10", "")});
        fx->src->withState([](EmulatedSource::State& s) { s.out.frequency = 400; });
        TableRun run(Do160(), &view);
        int acquired = 0;
        RunOptions opt;
        opt.autoAcquire = true;
        const RunOutcome out = run.run(seq, 1, opt, sourceOf(false), [&] { ++acquired; });
        QCOMPARE(out, RunOutcome::Completed);
        QStringList expected{"syst:err? "};
        expected << Modes1 << Trigger;
        // Range 1-2: waits for idle, lists, start, 1 s of progress, poll.
        expected << "abort" << "trig:stat? " << "list:freq 400.0,400.0;:list:freq:slew max,max"
                 << "inst:coup none;:inst:nsel 1" << "list:volt 115.0,100.0;:list:volt:slew max,2.5000"
                 << "list:shap sin,SQUARE" << "list:dwell 0.5000,0.5000;:list:coun 2" << "list:ttlt 1;:list:rep 0"
                 << "abort" << "trig:stat? " << ":init" << "syst:err? ";
        const QStringList log = fx->log();
        QCOMPARE(log.mid(0, expected.size()), expected);
        // The second range starts at 650 Hz with the 1.1 factor on volts and slew.
        const int second = int(log.indexOf("list:freq 650.0;:list:freq:slew max"));
        QVERIFY(second > 0);
        QCOMPARE(log.mid(second, 5), (QStringList{"list:freq 650.0;:list:freq:slew max", "inst:coup none;:inst:nsel 1",
                                                  "list:volt 110.0;:list:volt:slew 11.0000", "list:shap sin",
                                                  "list:dwell 1.0000;:list:coun 1"}));
        QCOMPARE(log.count(":init"), 2);
        QCOMPARE(log.mid(log.size() - 3), (QStringList{"freq? ", "freq:slew 440;:freq 400.0", "freq:slew max"}));
        QCOMPARE(acquired, 1);
        QCOMPARE(view.statuses.first(), QString("Executing test steps 1 through 2 of 3"));
        QVERIFY(view.statuses.contains("Executing test step 3 of 3"));
        QCOMPARE(view.statuses.last(), QString("Test Completed."));
        QCOMPARE(run.testResult(), kResultCompleted);
        QCOMPARE(view.running, (QList<bool>{true, false}));
        QVERIFY(fx->dlg->shown.isEmpty());
    }

    // Three phases, one factor per phase at 700 Hz, 800 Hz for every phase.
    void threePhaseHfCorrection_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("as written") << "";
        QTest::newRow("leading blank") << " %1";
        QTest::newRow("lower case, blank after") << "lower";
    }
    void threePhaseHfCorrection()
    {
        // The busy keyword as sources write it holds the step all the same.
        QFETCH(QString, form);
        if (form == "lower")
            fx->src->setKeywordForm([](const QString& k) { return k.toLower() + " "; });
        else if (!form.isEmpty())
            fx->src->setKeywordForm([form](const QString& k) { return form.arg(k); });
        const SequenceGrid seq = steps({row("700", "100", "0.2", "", "1", "10"), row("700.1", "100", "0.2", "", "", "max")});
        TableRun run(Do160(), &view);
        QCOMPARE(run.run(seq, 1, RunOptions(), sourceOf(true)), RunOutcome::Completed);
        QStringList expected{"syst:err? ", "freq:mode list;:freq:slew:mode list", "inst:coup all",
                             "volt:mode list;:volt:slew:mode list", "func:mode list"};
        expected << Trigger << "abort" << "trig:stat? " << "list:freq 700.0,700.1;:list:freq:slew max,max"
                 << "inst:coup none;:inst:nsel 1" << "list:volt 110.0,150.0;:list:volt:slew 11.0000,max"
                 << "list:shap sin,sin" << "inst:nsel 2" << "list:volt 120.0,150.0;:list:volt:slew 12.0000,max"
                 << "list:shap sin,sin" << "inst:nsel 3" << "list:volt 130.0,150.0;:list:volt:slew 13.0000,max"
                 << "list:shap sin,sin" << "list:dwell 0.2000,0.2000;:list:coun 1" << "list:ttlt 1;:list:rep 0"
                 << "abort" << "trig:stat? " << ":init" << "syst:err? " << "trig:stat? " << "trig:stat? ";
        QCOMPARE(fx->log(), expected);
        QVERIFY(fx->src->errors().isEmpty());
        QVERIFY(fx->dlg->shown.isEmpty());
        QCOMPARE(fx->src->state().lists.phases[2].volt, (QList<double>{130, 150}));
    }

    // Loop on step starts the same lists again until Abort; the abort stops
    // the lists and puts the steady state back, and the result says so.
    void loopOnStepAbortRestores()
    {
        const SequenceGrid seq = steps({row("400", "115", "2"), row("400", "120", "2")});
        TableRun run(Do160(), &view);
        RunOptions opt;
        opt.exec = ExecutionControl::LoopOnStep;
        opt.returnSteady = true;
        opt.autoAcquire = true;
        bool acquired = false;
        whenRunFor(1000, 3, [&] { run.abort(); });
        const RunOutcome out = run.run(seq, 2, opt, sourceOf(true), [&] { acquired = true; });
        QCOMPARE(out, RunOutcome::Aborted);
        const QStringList log = fx->log();
        QCOMPARE(log.count(":init"), 3);
        QCOMPARE(log.count("list:dwell 2.0000;:list:coun 1"), 1);  // programmed once
        QVERIFY(log.contains("list:volt 120.0;:list:volt:slew 0.0000"));
        QCOMPARE(log.mid(log.size() - 6),
                 (QStringList{"abort", "syst:err? ",
                              "inst:coup none;:inst:nsel 1;:volt:mode fix;:volt:ac 115.0;:func sine",
                              "inst:nsel 2;:volt:mode fix;:volt:ac 116.0;:func sin",
                              "inst:nsel 3;:volt:mode fix;:volt:ac 117.0;:func sin", "freq:mode fix;:freq 400.00"}));
        QVERIFY(!acquired);
        QVERIFY(!view.statuses.contains("Test Completed."));
        // The step the abort stopped is not told as completed.
        const QStringList steps = view.statuses.filter("Transient execution");
        QCOMPARE(steps.last(), QString("Transient execution aborted."));
        QCOMPARE(run.testResult(), kResultUserAbort);
        QVERIFY(!fx->src->state().lists.running);
        QCOMPARE(fx->src->phase(1).acVolt, 116.0);
    }

    // Refused and cancelled starts: nothing programmed, no acquisition, no
    // "Test Completed.".
    void refusedStartsDoNotComplete_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("outcome");
        QTest::newRow("no sequence") << 0 << int(RunOutcome::Refused);
        QTest::newRow("relay open, cancelled") << 1 << int(RunOutcome::Cancelled);
        QTest::newRow("voltage above range, declined") << 2 << int(RunOutcome::Cancelled);
        QTest::newRow("frequency outside, declined") << 3 << int(RunOutcome::Cancelled);
        QTest::newRow("link over 100 rows") << 4 << int(RunOutcome::Refused);
        QTest::newRow("empty frequency, declined") << 5 << int(RunOutcome::Cancelled);
    }
    void refusedStartsDoNotComplete()
    {
        QFETCH(int, kind);
        QFETCH(int, outcome);
        SequenceGrid seq = steps({row("400", "115", "1")});
        if (kind == 0)
            seq = SequenceGrid();
        if (kind == 1)
            gOutputOn = RelayState::Open;
        if (kind == 2)
            seq.grid.setCell(1, 3, "400");
        if (kind == 3)
            seq.grid.setCell(1, 1, "2000");
        if (kind == 4) {
            QList<QStringList> rows;
            for (int i = 0; i < 101; ++i)
                rows << row("400", "115", "1", "", i == 0 ? "100" : "");
            seq = steps(rows);
        }
        if (kind == 5)
            seq = steps({row("400", "115", "1"), row("", "115", "1")});
        TableRun run(Do160(), &view);
        RunOptions opt;
        opt.autoAcquire = true;
        bool acquired = false;
        QCOMPARE(int(run.run(seq, 1, opt, sourceOf(false), [&] { acquired = true; })), outcome);
        QVERIFY(fx->log().isEmpty());
        QVERIFY(!acquired);
        QVERIFY(!view.statuses.contains("Test Completed."));
        QCOMPARE(fx->dlg->shown.size(), 1);
        QCOMPARE(run.testResult(), kResultNotRun);
    }

    // The step check reads what the run sends, no more: DC sends no
    // frequency or shape, one phase no phase B or C, the trigger column only
    // under "Trig List"; a shape is a standard one or in the catalogue.
    void stepCellsTheRunReads_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("dc");
        QTest::addColumn<bool>("threePhase");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("refused");
        QTest::newRow("DC: Freq not sent") << 1 << "NaN" << true << false << "" << false;
        QTest::newRow("AC: Freq sent") << 1 << "NaN" << false << false << "" << true;
        QTest::newRow("DC: shape not sent") << 5 << "SIN;:outp 0" << true << false << "" << false;
        QTest::newRow("DC: Volt_A sent") << 3 << "1;:outp 0" << true << false << "" << true;
        QTest::newRow("one phase: Volt_B not sent") << 6 << "abc" << false << false << "" << false;
        QTest::newRow("three phases: Volt_B sent") << 6 << "abc" << false << true << "" << true;
        QTest::newRow("catalogue shape") << 5 << "mywave" << false << false << "" << false;
        QTest::newRow("standard shape") << 5 << "csinusoid" << false << false << "" << false;
        QTest::newRow("unknown shape") << 5 << "MYWAVE2" << false << false << "" << true;
        QTest::newRow("slew MAX any case") << 4 << "Max" << false << false << "" << false;
        QTest::newRow("Trig 1 under Trig List") << 16 << "1" << false << false << "Trig" << false;
        QTest::newRow("Trig 2 under Trig List") << 16 << "2" << false << false << "Trig" << true;
        QTest::newRow("Trig 2 under Trig BOT") << 16 << "2" << false << false << "" << false;
        QTest::newRow("description never read") << 17 << "NaN" << false << true << "Trig" << false;
        // An empty voltage or dwell would go out as 0; an empty slew, shape,
        // loop, link, angle or trigger has a meaning of its own; an empty
        // frequency is left to the frequency warning, which names its row.
        QTest::newRow("empty Freq: left to the frequency warning") << 1 << "" << false << false << "" << false;
        QTest::newRow("DC: empty Freq not sent") << 1 << "" << true << false << "" << false;
        QTest::newRow("blank Volt_A") << 3 << "  " << false << false << "" << true;
        QTest::newRow("DC: empty Volt_A") << 3 << "" << true << false << "" << true;
        QTest::newRow("one phase: empty Volt_C not sent") << 9 << "" << false << false << "" << false;
        QTest::newRow("three phases: empty Volt_C") << 9 << "" << false << true << "" << true;
        QTest::newRow("empty Dwell") << 12 << "" << false << false << "" << true;
        QTest::newRow("empty slew") << 4 << "" << false << false << "" << false;
        QTest::newRow("empty shape: sine") << 5 << "" << false << false << "" << false;
        QTest::newRow("empty Loop: once") << 13 << "" << false << false << "" << false;
        QTest::newRow("empty PhsB") << 15 << "" << false << true << "" << false;
        QTest::newRow("empty Trig under Trig List") << 16 << "" << false << false << "Trig" << false;
        // A Link of 0 or less runs the row alone.
        QTest::newRow("Link -1: the row alone") << 14 << "-1" << false << false << "" << false;
        QTest::newRow("Link 1.5: rounded") << 14 << "1.5" << false << false << "" << false;
        QTest::newRow("Link beyond a whole number") << 14 << "-3e10" << false << false << "" << true;
        QTest::newRow("Link no number") << 14 << "one" << false << false << "" << true;
    }
    void stepCellsTheRunReads()
    {
        QFETCH(int, column);
        QFETCH(QString, value);
        QFETCH(bool, dc);
        QFETCH(bool, threePhase);
        QFETCH(QString, trigger);
        QFETCH(bool, refused);
        SequenceGrid seq = steps({row("400", "115", "1", "", "", "MAX", "SIN")});
        seq.grid.resize(1, 17);
        seq.grid.setHeader(15, "PhsB");
        seq.grid.setHeader(16, "Trig");
        seq.grid.setHeader(17, "Description");
        seq.grid.setCell(1, 15, "240");
        seq.grid.setCell(1, column, value);
        const StepCellRules rules{dc, threePhase, trigger, {"SINUSOID", "MYWAVE"}};
        const std::optional<BadStepCell> bad = FindBadStepCell(seq.grid, rules);
        QCOMPARE(bad.has_value(), refused);
        if (bad) {
            QCOMPARE(bad->row, 1);
            QCOMPARE(bad->column, column);
            QCOMPARE(bad->value, value);
        }
    }

    // A Link of -1 runs its row alone: two ranges, one list each.
    void negativeLinkRunsTheRowAlone()
    {
        const SequenceGrid seq = steps({row("400", "115", "0.2", "", "-1"), row("400", "100", "0.2")});
        TableRun run(Do160(), &view);
        QCOMPARE(run.run(seq, 1, RunOptions(), sourceOf(false)), RunOutcome::Completed);
        QVERIFY(fx->dlg->shown.isEmpty());
        const QStringList log = fx->log();
        QCOMPARE(log.count(":init"), 2);
        QVERIFY(log.contains("list:volt 115.0;:list:volt:slew 0.0000"));
        QVERIFY(log.contains("list:volt 100.0;:list:volt:slew 0.0000"));
        QVERIFY(view.statuses.contains("Executing test step 1 of 2"));
        QVERIFY(view.statuses.contains("Executing test step 2 of 2"));
        QCOMPARE(run.testResult(), kResultCompleted);
    }

    // An empty Freq cell reads as 0 Hz: the frequency warning names its row
    // and the operator decides; declined, nothing is sent.
    void emptyFrequencyAsksWithItsRow()
    {
        const SequenceGrid seq = steps({row("400", "115", "0.2"), row("400", "115", "0.2"), row("", "115", "0.2")});
        TableRun run(Do160(), &view);
        QCOMPARE(run.run(seq, 1, RunOptions(), sourceOf(false)), RunOutcome::Cancelled);
        QCOMPARE(fx->dlg->shown.size(), 1);
        QVERIFY(fx->dlg->shown.first().text.startsWith("WARNING: One or more test frequencies specified on row 3\r\n"));
        QVERIFY(fx->log().isEmpty());
    }

    // The A350 "Trig List" run refuses a trigger flag other than 0 or 1
    // before anything is sent; under "Trig BOT" the column is not read.
    void a350TriggerColumnChecked()
    {
        SequenceGrid seq = steps({row("400", "115", "1")});
        seq.grid.resize(1, 16);
        seq.grid.setHeader(15, "Trig");
        seq.grid.setHeader(16, "Description");
        seq.grid.setCell(1, 15, "1;:outp 0");
        TableRun run(A350(), &view);
        RunOptions opt;
        opt.trigOutBot = false;
        QCOMPARE(run.run(seq, 1, opt, sourceOf(false)), RunOutcome::Refused);
        QCOMPARE(fx->log(), QStringList());
        QCOMPARE(fx->dlg->messages().size(), 1);
        QVERIFY(fx->dlg->messages().first().startsWith("WARNING: Row 1, column Trig holds \"1;:outp 0\"."));
        opt.trigOutBot = true;
        QCOMPARE(run.run(seq, 1, opt, sourceOf(false)), RunOutcome::Completed);
        QVERIFY(fx->log().contains(":init"));
    }

    // A source error after ":init" is shown, the list stopped, and the test
    // result records it.
    void sourceErrorAfterInitIsRecorded()
    {
        // Phase B still holds a three-point list of an earlier program; the
        // single-phase run programs phase A only, so the source refuses the start.
        const SequenceGrid seq = steps({row("400", "115", "0.5", "", "1"), row("400", "110", "0.5")});
        fx->src->withState([](EmulatedSource::State& s) {
            s.lists.phases[1].voltList = true;
            s.lists.phases[1].volt = {1, 2, 3};
        });
        TableRun run(Do160(), &view);
        QCOMPARE(run.run(seq, 1, RunOptions(), sourceOf(false)), RunOutcome::Completed);
        const QStringList log = fx->log();
        QCOMPARE(log.mid(log.size() - 4), (QStringList{":init", "syst:err? ", "syst:err? ", "abort"}));
        QCOMPARE(fx->dlg->shown.size(), 1);
        QVERIFY(fx->dlg->shown.first().text.endsWith("\r\nExecution step aborted."));
        QVERIFY(run.testResult().startsWith("Source Error: "));
        QVERIFY(run.testResult().contains("Lists not same length"));
    }

    // Opening the relay during a run asks, aborts, and the result says so;
    // a second Start inside the run is refused.
    void relayOffAbortsAndNoNestedRun()
    {
        const SequenceGrid seq = steps({row("400", "115", "5")});
        TableRun run(Do160(), &view);
        RunOutcome nested = RunOutcome::Completed;
        fx->dlg->answers = {true};
        whenRunFor(1500, 1, [&] {
            nested = run.run(seq, 1, RunOptions(), sourceOf(false));
            run.outputOff();
        });
        QCOMPARE(run.run(seq, 1, RunOptions(), sourceOf(false)), RunOutcome::Aborted);
        QCOMPARE(nested, RunOutcome::AlreadyRunning);
        QCOMPARE(run.testResult(), kResultRelayOpened);
        QCOMPARE(fx->log().count(":init"), 1);
        QVERIFY(fx->log().contains("outp 0"));
        QCOMPARE(gOutputOn, RelayState::Open);
        QCOMPARE(view.statuses.last(), QString("User aborted."));
    }
    // Yes to the relay Off question during a run: the list stops at once,
    // then the source's errors are read and (where asked) the steady state
    // restored, and only then does the relay open; nothing follows it. The
    // relay shows closed until its line has gone out.
    void relayOffOpensAfterTheErrorReadAndRestore_data()
    {
        QTest::addColumn<bool>("returnSteady");
        QTest::addColumn<QStringList>("closing");
        QTest::newRow("steady state kept") << false << QStringList{"abort", "syst:err? ", "outp 0"};
        QTest::newRow("steady state restored")
            << true
            << QStringList{"abort", "syst:err? ",
                           "inst:coup none;:inst:nsel 1;:volt:mode fix;:volt:ac 115.0;:func sine",
                           "inst:nsel 2;:volt:mode fix;:volt:ac 116.0;:func sin",
                           "inst:nsel 3;:volt:mode fix;:volt:ac 117.0;:func sin", "freq:mode fix;:freq 400.00",
                           "outp 0"};
    }
    void relayOffOpensAfterTheErrorReadAndRestore()
    {
        QFETCH(bool, returnSteady);
        QFETCH(QStringList, closing);
        const SequenceGrid seq = steps({row("400", "115", "5"), row("400", "100", "5")});
        TableRun run(Do160(), &view);
        RunOptions opt;
        opt.returnSteady = returnSteady;
        fx->dlg->answers = {true};
        fx->src->withState([](EmulatedSource::State& st) { st.out.outputOn = true; });
        std::optional<RelayState> shownAfterYes;
        whenRunFor(1500, 1, [&] { run.outputOff([&] { shownAfterYes = gOutputOn; }); });
        QCOMPARE(run.run(seq, 1, opt, sourceOf(true)), RunOutcome::Aborted);
        const QStringList log = fx->log();
        QCOMPARE(log.mid(log.lastIndexOf("abort")), closing);
        QCOMPARE(shownAfterYes, std::optional<RelayState>(RelayState::Closed));
        QCOMPARE(run.testResult(), kResultRelayOpened);
        QCOMPARE(gOutputOn, RelayState::Open);
        QVERIFY(!fx->src->state().out.outputOn);
    }

    // The relay Off question of the run's own window, left open over a step
    // as the operator would leave Qt's box: the run's timing goes on (the
    // same transcript, ending at the same time as the run alone); No then
    // changes nothing, Yes opens the relay and ends the run with its
    // closing steps when it is given.
    void relayOffQuestionLeavesTheRunGoing_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }
    void relayOffQuestionLeavesTheRunGoing()
    {
        QFETCH(bool, yes);
        const SequenceGrid seq = steps({row("400", "115", "5"), row("400", "100", "5")});
        TableRun run(Do160(), &view);
        quint64 t0 = fx->clock->ms;
        QCOMPARE(run.run(seq, 1, RunOptions(), sourceOf(false)), RunOutcome::Completed);
        const QStringList alone = fx->log();
        const quint64 aloneMs = fx->clock->ms - t0;
        fx->clearLog();
        gOutputOn = RelayState::Closed;

        setDialogs(nullptr);  // Qt's own box
        quint64 answeredAt = 0;
        QTimer answer;
        answer.setInterval(0);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || fx->clock->ms - t0 < 7000)
                return;
            answer.stop();
            answeredAt = fx->clock->ms - t0;
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        whenRunFor(1500, 1, [&] {
            run.outputOff();
            answer.start();
        });
        t0 = fx->clock->ms;
        const RunOutcome out = run.run(seq, 1, RunOptions(), sourceOf(false));
        setDialogs(fx->dlg.get());
        // The box stayed open from 1.5 s into the first step to 7 s, into the second.
        QVERIFY2(answeredAt >= 7000 && answeredAt < aloneMs, qPrintable(QString::number(answeredAt)));
        if (!yes) {
            QCOMPARE(out, RunOutcome::Completed);
            QCOMPARE(fx->log(), alone);
            // As long as alone, but for the passes the box's events take.
            const qint64 longer = qint64(fx->clock->ms - t0) - qint64(aloneMs);
            QVERIFY2(qAbs(longer) <= 100, qPrintable(QString::number(longer)));
            QCOMPARE(gOutputOn, RelayState::Closed);
            return;
        }
        QCOMPARE(out, RunOutcome::Aborted);
        QCOMPARE(run.testResult(), kResultRelayOpened);
        QVERIFY(fx->log().contains("outp 0"));
        QCOMPARE(gOutputOn, RelayState::Open);
        // The steps up to the answer went out as in the run alone.
        const QStringList log = fx->log();
        QCOMPARE(log.mid(0, log.indexOf("abort")), alone.mid(0, log.indexOf("abort")));
    }

    // "DC" chosen in an AC mode moves to 360 Hz and slews there; DC mode
    // sends no frequency and no shape lists.
    void testFrequencyAndDcMode()
    {
        TableRun run(Do160(), &view);
        run.setSource(sourceOf(false));
        QCOMPARE(run.selectTestFrequency(0), 1);
        QCOMPARE(fx->log(), (QStringList{"freq:slew 440;:freq 360.0", "freq:slew max"}));
        fx->clearLog();
        RunSource dc = sourceOf(false);
        dc.mode = OutputMode::Dc;
        const RangeLists l = BuildRangeLists(steps({row("0", "28", "1")}).grid, 1, 1, dc, true);
        QCOMPARE(RangeCommands(l, dc, true),
                 (QStringList{"inst:coup none;:inst:nsel 1", "list:volt 28.0;:list:volt:slew 0.0000",
                              "list:dwell 1.0000;:list:coun 1", "list:ttlt 0;:list:rep 0"}));
        QCOMPARE(ListModeCommands(dc).first(), QString("freq:mode fix;:freq:slew:mode fix"));
        QCOMPARE(TransientTriggerCommands(dc, false, 0, 1).last(), QString(":init:cont 0;:trig:sync:sour imm"));
        QCOMPARE(RestoreSteadyCommands(dc), QStringList{"volt:dc 0.0"});
    }
    // The operator's abort taken in during the settling wait after a test
    // frequency went out: the slew's line after it is refused, and the
    // frequency the program keeps is the one the source took.
    void testFrequencyKeptWhenTheWaitAfterItIsAborted()
    {
        gFrequency = 400;
        fx->src->withState([](EmulatedSource::State& s) { s.out.frequency = 400; });
        TableRun run(Do160(), &view);
        run.setSource(sourceOf(false));
        fx->src->onLine("freq:slew 440;:freq 360.0", [] {
            QMetaObject::invokeMethod(qApp, [] { NoteOperatorAbort(); }, Qt::QueuedConnection);
        });
        {
            const RunScope scope(QStringLiteral("Test tables"));
            run.selectTestFrequency(0);
        }
        QCOMPARE(fx->log(), QStringList{"freq:slew 440;:freq 360.0"});
        QCOMPARE(fx->src->state().out.frequency, 360.0);
        QCOMPARE(float(gFrequency), 360.0f);
    }
};

QTEST_MAIN(TestTableRun)
#include "tst_tablerun.moc"

/*
 * Runs ListRunner from start to finish against the emulated source and compares the command log,
 * the recorded view calls and the messages shown. A full run sends the default lists, the trigger
 * settings and the user's lists, reads the error queue, closes the output, starts the transient,
 * polls its status and reads the errors once more; write() sends the defaults and the lists and
 * stops after the error read. The other tests break this chain at one point and check what is
 * still sent. Time is program time from the fixture's clock, so expected poll counts can be worked
 * out.
 */
#include "ListFixture.h"
#include <QtTest>
#include <core/Exchange.h>
#include <core/LinkHealth.h>
#include <transients/ListRun.h>

using namespace lists;

namespace {
using RecordingView = RecordingListView;

// The opening of the log for run() and write() in single-phase AC mode. Tests append to it, or add
// to its size, to find where the trigger settings and the user's lists begin.
const QStringList Defaults = {"list:dwell 1", "list:freq 60.0", "list:freq:slew Max", "inst:nsel 1;:list:volt 0",
                              "list:volt:slew Max", "list:shap sinusoid", "list:rep 0", "list:ttlt 1"};
}  // namespace

// Writing and running the lists against the emulated source, with the
// source's transient timed on the program clock.
class TestListRun : public QObject {
    Q_OBJECT

    std::unique_ptr<ListFixture> fx;
    // init() rebuilds the view and the three inputs below before each row, so a test may alter
    // them without undoing it.
    RecordingView view;
    ListTable data;
    ListSelections sel;
    TriggerSettings trig;

    // Runs f on the first event pass at which the source's transient has run
    // for at least ms milliseconds of program time.
    std::function<void()> m_watch;
    // Call this before run(), which blocks until the transient ends: the zero-length timers fire
    // while run() lets events through. The closure is a member because it schedules itself again
    // and must outlive this call. It does not do so after calling f, so f runs once.
    void whenRunFor(quint64 ms, std::function<void()> f)
    {
        m_watch = [this, ms, f] {
            const auto l = fx->src->state().lists;
            // Until the first start, runStartMs does not belong to this run, so initCount is
            // tested first.
            if (l.initCount > 0 && fx->clock->ms - l.runStartMs >= ms)
                f();
            else
                QTimer::singleShot(0, this, [this] { m_watch(); });
        };
        QTimer::singleShot(0, this, [this] { m_watch(); });
    }
    int count(const QStringList& log, const QString& line) { return int(log.count(line)); }

private slots:
    void init()
    {
        fx = std::make_unique<ListFixture>();
        // Milliseconds; the run sends it in seconds, as "sens:swe:offs 0.250".
        gWaveAcqOffset = 250;
        view = RecordingView();
        data = ListTable();
        // The resulting table holds 120, 80 and 120 V for 0.5, 0.25 and 0.25 s with no repeats, so
        // one pass takes 1 s. Its trigger list 0,1,0 fires at the second point.
        setThreeStepVoltList(data);
        sel = ListSelections();
        sel.volt = {true, false, false};
        trig = TriggerSettings();
        trig.repeatText = "2";
        trig.startAtPhase = true;
        trig.phaseAngleText = "90";
    }
    void cleanup() { fx.reset(); }

    // The status keyword as sources write it: the run ends on its idle all
    // the same, after the same polls.
    void runToTheEnd_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("as written") << "";
        QTest::newRow("leading blank") << " %1";
        QTest::newRow("lower case") << "%1 ";
        QTest::newRow("CR LF") << "crlf";
    }
    void runToTheEnd()
    {
        // The forms "crlf" and "%1 " are keys for their own branches and must be tested before the
        // general one. The blank after the lower-case keyword is added by the lambda, not taken
        // from the pattern.
        QFETCH(QString, form);
        if (form == "crlf")
            fx->src->setCrLf(true);
        else if (form == "%1 ")
            fx->src->setKeywordForm([](const QString& k) { return k.toLower() + " "; });
        else if (!form.isEmpty())
            fx->src->setKeywordForm([form](const QString& k) { return form.arg(k); });
        ListRunner runner(&view);
        runner.run(data, ListSource::fromSourceState(), sel, trig);
        QStringList expected = Defaults;
        // The user's lists go out after the defaults and the trigger settings, and replace the
        // default values. A single error query follows because the queue is empty; the output is
        // closed only after it. ":init:seq3" goes before ":init:seq1" so that the acquisition is
        // armed by the time the trigger point of the list comes.
        expected << "list:step auto;:list:coun 2" << "trig:tran:source imm" << "init:cont:seq1 0" << "sens:swe:offs 0.250"
                 << "outp:ttlt:sour list;:outp:ttlt 1;:trig:acq:sour ttlt" << ":trig:sync:phas 90.0;:trig:sync:sour phas"
                 << "list:dwell 0.5000,0.2500,0.2500" << "list:rep 0,0,0" << "list:ttlt 0,1,0"
                 << "freq:mode fix;:freq:slew:mode fix" << "inst:coup none"
                 << "inst:nsel 1;:volt:mode list;:volt:slew:mode list" << "inst:nsel 1;:list:volt 120.0,80.0,120.0"
                 << "list:volt:slew max,max,max" << "func:mode list" << "list:shap SINUSOID,SINUSOID,SINUSOID"
                 << "syst:err? " << "outp 1" << ":init:seq3" << ":init:seq1";
        // The transient runs 2 x 1 s; the status is asked every half second
        // from 0.3 s on: busy at about 0.8, 1.3 and 1.8 s, idle at 2.3 s.
        expected << "trig:stat? " << "trig:stat? " << "trig:stat? " << "trig:stat? " << "syst:err? ";
        QCOMPARE(fx->log(), expected);
        // The view is told of running just twice, on at the beginning and off at the end, not once
        // per poll.
        QCOMPARE(view.running, (QList<bool>{true, false}));
        QCOMPARE(view.statuses, (QStringList{"Transient in progress, polling status...", "Transient execution completed."}));
        QCOMPARE(view.outputShown, 1);
        QCOMPARE(gOutputOn, RelayState::Closed);
        QVERIFY(gTransientStarted);
        QVERIFY(fx->dlg->shown.isEmpty());
        const auto s = fx->src->state();
        QVERIFY(s.out.outputOn);
        QVERIFY(s.trace.armed);
        QCOMPARE(s.lists.syncPhase, 90.0);
        QCOMPARE(s.lists.count, 2);
        QVERIFY(!runner.running());
    }

    void stopAbortsTwice()
    {
        trig.retrigger = true;  // the source runs until it is aborted
        // Without a start phase the synchronisation is sent as "imm", and phaseAngleText, still
        // "90" from init(), is ignored.
        trig.startAtPhase = false;
        ListRunner runner(&view);
        whenRunFor(3000, [&] { runner.requestStop(); });
        const quint64 before = fx->clock->ms;
        runner.run(data, ListSource::fromSourceState(), sel, trig);
        const QStringList log = fx->log();
        QVERIFY(log.contains("init:cont:seq1 1"));
        QVERIFY(log.contains(":trig:sync:sour imm"));
        // Polls from 0.8 s every 0.5 s; the stop is taken in as the pass
        // that began past 3 s is about to poll: that poll is not asked.
        QCOMPARE(count(log, "trig:stat? "), 5);
        // The last answered poll is followed directly by two aborts and the error read that also
        // closes a normal run.
        QCOMPARE(log.mid(log.size() - 4), (QStringList{"trig:stat? ", "abort", "abort", "syst:err? "}));
        QCOMPARE(view.statuses.last(), QString("Transient execution aborted by operator."));
        const auto s = fx->src->state();
        QVERIFY(!s.lists.running);
        QCOMPARE(s.abortCount, 2);
        // Bounds the time to the end of the run: the stop asked for at 3 s takes effect at the
        // next poll, about 3.3 s, well below 5.
        QVERIFY(fx->clock->ms - before < 5000);
        QVERIFY(fx->dlg->shown.isEmpty());
    }

    void silentSourceEndsTheRun()
    {
        trig.retrigger = true;
        ListRunner runner(&view);
        // By 1 s the first poll, at about 0.8 s, has been answered, so the source falls silent in
        // the middle of a run that had started properly.
        whenRunFor(1000, [&] {
            fx->src->setNoReply(true);
            fx->bus->setMaxWaitMs(5);
        });
        runner.run(data, ListSource::fromSourceState(), sel, trig);
        // The third unanswered status query has the source probed; the
        // probe unanswered too marks it silent: one box, the run ends,
        // nothing more is sent (the aborts are refused).
        const QStringList log = fx->log();
        QCOMPARE(log.mid(log.size() - 4),
                 (QStringList{"trig:stat? ", "trig:stat? ", "trig:stat? ", exchange::ProbeLine(1) + " "}));
        // The log holds three unanswered queries and a probe, but the operator must get one
        // message for them, not one each.
        QCOMPARE(fx->dlg->messages().size(), 1);
        QVERIFY(fx->dlg->messages().first().startsWith("The AC source stopped answering"));
        QCOMPARE(view.statuses.last(), QString("Test stopped: The AC source stopped answering."));
        QVERIFY(!runner.running());
    }

    // The bus refuses the run's "outp 1" while the source still answers:
    // the probe finds the source there, so the link stays in use, but the
    // run does not go on as if the output were on: it ends at its first
    // status poll with its aborts and says why; no box.
    void commandRefusedByTheBusEndsTheRun()
    {
        fx->bus->refuseSend("outp 1");
        ListRunner runner(&view);
        runner.run(data, ListSource::fromSourceState(), sel, trig);
        const QStringList log = fx->log();
        const qsizetype at = log.indexOf("list:shap SINUSOID,SINUSOID,SINUSOID");
        // indexOf returns -1 when the line is absent, and mid(0) would then compare the whole log;
        // this stops the test with a clearer failure.
        QVERIFY(at > 0);
        // The refused "outp 1" is not in the log. Both starts still follow it, and the first
        // status poll is where the run notices the refusal and aborts.
        QCOMPARE(log.mid(at + 1), (QStringList{"syst:err? ", exchange::ProbeLine(1) + " ", ":init:seq3", ":init:seq1", "trig:stat? ",
                                               "abort", "abort", "syst:err? "}));
        QVERIFY(!LinkIsDown());
        QCOMPARE(view.statuses.last(), QString("Test stopped: A command to the AC source was refused by the bus."));
        QVERIFY(fx->dlg->shown.isEmpty());
        QVERIFY(!runner.running());
    }

    void programmingErrorStopsBeforeTheOutput()
    {
        // Lowers the limit below the 120 V of the list, so the source refuses the voltage list
        // with -222 while accepting the others.
        fx->src->withState([](EmulatedSource::State& s) { s.limVoltHigh = 100; });
        ListRunner runner(&view);
        runner.run(data, ListSource::fromSourceState(), sel, trig);
        QCOMPARE(fx->dlg->messages(),
                 QStringList{"Programming Error. Transient run aborted.\r\n\r\n-222,\"Data out of range\""});
        const QStringList log = fx->log();
        // Two error queries: the first returns the error, the second finds the queue empty and
        // ends the reading.
        QCOMPARE(log.mid(log.size() - 3),
                 (QStringList{"list:shap SINUSOID,SINUSOID,SINUSOID", "syst:err? ", "syst:err? "}));
        QVERIFY(!log.contains("outp 1"));
        QVERIFY(!log.contains(":init:seq1"));
        // Stop was usable from the first command on, and Start again after.
        QCOMPARE(view.running, (QList<bool>{true, false}));
        QVERIFY(!runner.running());
        QCOMPARE(gOutputOn, RelayState::Open);
    }

    void errorAtTheStartIsReported()
    {
        // Lists of unequal length: the source refuses to start them.
        setList(data, 4, {N(120), N(80)});
        ListRunner runner(&view);
        runner.run(data, ListSource::fromSourceState(), sel, trig);
        const QStringList log = fx->log();
        QCOMPARE(log.mid(log.indexOf("outp 1")),
                 (QStringList{"outp 1", ":init:seq3", ":init:seq1", "trig:stat? ", "syst:err? ", "syst:err? "}));
        const QString text = "Source Error: \r\n\r\n-226,\"Lists not same length\"";
        QCOMPARE(fx->dlg->messages(), QStringList{text});
        QCOMPARE(view.statuses.last(), text);
    }

    void writeReportsRefusals()
    {
        fx->src->withState([](EmulatedSource::State& s) { s.limVoltHigh = 100; });
        ListRunner runner(&view);
        runner.write(data, ListSource::fromSourceState(), sel);
        // Compared with a full run, the trigger settings, the output command and both starts are
        // absent.
        QStringList expected = Defaults;
        expected << "list:dwell 0.5000,0.2500,0.2500" << "list:rep 0,0,0" << "list:ttlt 0,1,0"
                 << "freq:mode fix;:freq:slew:mode fix" << "inst:coup none"
                 << "inst:nsel 1;:volt:mode list;:volt:slew:mode list" << "inst:nsel 1;:list:volt 120.0,80.0,120.0"
                 << "list:volt:slew max,max,max" << "func:mode list" << "list:shap SINUSOID,SINUSOID,SINUSOID"
                 << "syst:err? " << "syst:err? ";
        QCOMPARE(fx->log(), expected);
        QCOMPARE(fx->dlg->messages(),
                 QStringList{"Programming Error. The source refused part of the lists.\r\n\r\n-222,\"Data out of range\""});
        // write() does not report a running state to the view, even when the source refuses a
        // list.
        QVERIFY(view.running.isEmpty());
    }

    void incompleteListsStopAfterTheTriggerSettings()
    {
        data.setCount(13, 0);
        ListRunner runner(&view);
        runner.run(data, ListSource::fromSourceState(), sel, trig);
        // The six are the step and count, trigger source, continuous mode, acquisition offset,
        // trigger output and phase synchronisation. An empty list is noticed only after them,
        // whereas a cell that cannot be sent stops the run before the defaults.
        QCOMPARE(fx->log().size(), Defaults.size() + 6);
        QCOMPARE(fx->dlg->messages(), QStringList{"Dwell or repeat list\r\nhas no data. Run aborted."});
    }

    void emptyTriggerList()
    {
        data.setCount(14, 0);
        ListRunner runner(&view);
        runner.run(data, ListSource::fromSourceState(), sel, trig);
        const QStringList log = fx->log();
        QVERIFY(log.contains("outp:ttlt 0;:trig:acq:sour imm"));
        QVERIFY(!log.contains("sens:swe:offs 0.250"));
        // The default lists contain "list:ttlt 1", so finding the 0 proves that the user's empty
        // trigger list was sent over it.
        QVERIFY(log.contains("list:ttlt 0"));
        QVERIFY(!log.contains(":init:seq3"));
        QCOMPARE(count(log, ":init:seq1"), 1);
        // With no trigger list there is no acquisition to wait for: ":init:seq3" is left out and
        // the flag stays false, although the transient itself is started once.
        QVERIFY(!gTransientStarted);
        QVERIFY(fx->dlg->shown.isEmpty());
    }

    void withoutALink()
    {
        gInterfaceType = LinkKind::None;
        ListRunner runner(&view);
        runner.run(data, ListSource::fromSourceState(), sel, trig);
        QVERIFY(fx->log().isEmpty());
        // The run goes through its steps without a link, so the program's own output state and the
        // status texts end up as after a real run.
        QCOMPARE(gOutputOn, RelayState::Closed);
        QCOMPARE(view.statuses, (QStringList{"Transient in progress, polling status...", "Transient execution completed."}));
        QVERIFY(fx->dlg->shown.isEmpty());
    }

    void repeatCountIsANumberOrRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sent");  // empty: refused
        QTest::newRow("whole") << " 12 " << "12";
        // A count halfway between two whole numbers goes to the even one, so 2.5 becomes 2 and not
        // 3.
        QTest::newRow("half to even") << "2.5" << "2";
        QTest::newRow("above the range") << "100000" << "99999";
        QTest::newRow("below the range") << "-5" << "1";
        QTest::newRow("text") << "abc" << "";
        // The text is refused as a whole and not cut to its leading 3, which is stricter than
        // ClampRepeatEntry, where "12abc" gives "12".
        QTest::newRow("a command after the number") << "3;*RST" << "";
    }
    void repeatCountIsANumberOrRefused()
    {
        QFETCH(QString, text);
        QFETCH(QString, sent);
        trig.repeatText = text;
        ListRunner runner(&view);
        runner.run(data, ListSource::fromSourceState(), sel, trig);
        if (sent.isEmpty()) {
            // The count is checked before the first command, so not even the default lists are in
            // the log.
            QVERIFY(fx->log().isEmpty());
            QCOMPARE(fx->dlg->messages(),
                     QStringList{"The repeat count \"" + text +
                                 "\" is no number.\r\nEnter a whole number from 1 to 99999. Nothing was sent to the source."});
        } else {
            QVERIFY(fx->log().contains("list:step auto;:list:coun " + sent));
        }
    }

    void unsafeCellSendsNothing()
    {
        setList(data, 5, {T("max"), T("max;:outp 0"), T("max")});
        ListRunner runner(&view);
        runner.run(data, ListSource::fromSourceState(), sel, trig);
        runner.write(data, ListSource::fromSourceState(), sel);
        QVERIFY(fx->log().isEmpty());
        // One message from run() and one from write(): both check the cells before sending their
        // defaults.
        QCOMPARE(fx->dlg->messages().size(), 2);
        QVERIFY(fx->dlg->messages().first().startsWith("Row 2 of the \"Slew\" list holds \"max;:outp 0\""));
    }

    void clampRepeat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0") << "0" << "1";
        QTest::newRow("-5") << "-5" << "1";
        QTest::newRow("100000") << "100000" << "99999";
        QTest::newRow("2.5") << "2.5" << "2";
        // Together with the 2.5 row this pins down rounding to even: 3.5 goes up to 4 while 2.5
        // goes down to 2.
        QTest::newRow("3.5") << "3.5" << "4";
        QTest::newRow("abc") << "abc" << "1";
        // A value too large for 32 bits is treated like text and gives 1. It is not limited to
        // 99999, as 100000 is.
        QTest::newRow("beyond 32 bits") << "1e12" << "1";
        QTest::newRow("leading number") << "12abc" << "12";
    }
    void clampRepeat()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(ClampRepeatEntry(text), shown);
    }

    void clampPhaseAngle()
    {
        // Angles are limited, not wrapped: 400 gives 360.0 and not 40.0, and -720 gives -360.0 and
        // not 0.0. The second argument is the decimal sign to write, and text without a number
        // gives zero.
        QCOMPARE(ClampPhaseAngleEntry("400", '.'), QString("360.0"));
        QCOMPARE(ClampPhaseAngleEntry("-720", '.'), QString("-360.0"));
        QCOMPARE(ClampPhaseAngleEntry("45", ','), QString("45,0"));
        QCOMPARE(ClampPhaseAngleEntry("abc", '.'), QString("0.0"));
    }

    void triggerCommands()
    {
        TriggerSettings t;
        t.step = StepMode::Once;
        t.source = TriggerSource::Bus;
        t.retrigger = true;
        ListSource src;
        // The third argument says whether the acquisition is triggered by the list. When false,
        // the trigger output is switched off and the acquisition source set to "imm"; when true,
        // as below, both follow the list.
        QCOMPARE(TriggerCommands(t, "5", false, src),
                 (QStringList{"list:step once;:list:coun 5", "trig:tran:source bus", "init:cont:seq1 1",
                              "outp:ttlt 0;:trig:acq:sour imm", ":trig:sync:sour imm"}));
        t.source = TriggerSource::External;
        t.startAtPhase = true;
        // The angle is sent with one decimal, so -12.26 is rounded to -12.3.
        t.phaseAngleText = "-12.26";
        QCOMPARE(TriggerCommands(t, "1", true, src),
                 (QStringList{"list:step once;:list:coun 1", "trig:tran:source ext", "init:cont:seq1 1",
                              "outp:ttlt:sour list;:outp:ttlt 1;:trig:acq:sour ttlt",
                              ":trig:sync:phas -12.3;:trig:sync:sour phas"}));
    }
};

QTEST_MAIN(TestListRun)
#include "tst_listrun.moc"

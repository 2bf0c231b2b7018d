// Every run loop against a source that leaves one kind of query unanswered
// while it answers everything else (the probe included), and against a
// source silent altogether. An unanswered query is no verdict: the run
// ends as its own rules give for the reply it did not get, records nothing
// as measured that never came, and keeps the link up. Only an unanswered
// probe makes a lost link: one box, the result says so, and nothing more
// reaches the source after the probe.
#include "LinkLossCase.h"
#include "RunSetups.h"
#include "compliance/firmware/FirmwareFixture.h"
#include "compliance/iec/IecRunFixture.h"
#include "compliance/switching/SwitchingRunFake.h"
#include "transients/ModulationLimits.h"
#include <QtTest>
#include <compliance/firmware/DcRipple.h>
#include <compliance/firmware/FirmwareSelection.h>
#include <compliance/firmware/Ms704Run.h>
#include <compliance/firmware/Ms704Selection.h>
#include <compliance/switching/SwitchingRun.h>
#include <compliance/tables/TableRun.h>
#include <compliance/tables/profiles/Do160Profile.h>
#include <compliance/tables/profiles/Ms704Profile.h>
#include <core/Exchange.h>
#include <core/LinkHealth.h>
#include <transients/ListRun.h>
#include <transients/MacroEngine.h>
#include <transients/Modulation.h>
#include <transients/SequenceRun.h>
#include <transients/frmTrans.h>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// How the source leaves the run's queries unanswered.
enum class Quiet {
    OneKind,  // the row's query kind only; everything else answered
    Silent,   // nothing at all, from the start of the run
};

struct QuietSeen {
    QString result;     // the run's record, or its last status
    QStringList log;    // everything the source received during the run
    QStringList boxes;  // every box the run showed
};

void quieten(EmulatedSource& src, Quiet q, const char* query)
{
    if (q == Quiet::Silent)
        src.setNoReply(true);
    else
        src.overrideReply(QString::fromLatin1(query), QByteArray(), true);
}

// The source's log from `at` on and the boxes shown.
void endSeen(QuietSeen& seen, const EmulatedSource& src, const ScriptedDialogs& dlg, qsizetype at = 0)
{
    seen.log = src.log().mid(at);
    for (const auto& b : dlg.shown)
        seen.boxes << b.text;
}

// True when an abort reached the source from line `from` of its log on.
bool abortAfter(const QStringList& log, qsizetype from)
{
    static const QRegularExpression abort(QStringLiteral("^abort"), QRegularExpression::CaseInsensitiveOption);
    return from >= 0 && !log.mid(from).filter(abort).isEmpty();
}

// Acts as the operator once the source has been asked `query` `n` times:
// for runs that poll until the source answers or the operator stops them.
class StopAfter {
public:
    StopAfter(const EmulatedSource& src, const QString& query, int n, std::function<void()> stop)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [&src, query, n, stop = std::move(stop), this] {
            if (src.log().filter(query).size() < n)
                return;
            m_timer.stop();
            stop();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// ---- test tables -------------------------------------------------------------

// Three steps of two seconds: every one programmed, triggered and waited
// for, whatever the status query answers.
void tableRun(tables::ProfileBinding profile, const tables::SequenceGrid& steps, Quiet q, QuietSeen& seen)
{
    LossFixture fx;
    RecordingTableView view;
    tables::TableRun run(profile, &view);
    const tables::RunSource source = tableSource();
    quieten(*fx.src, q, "trig:stat?");
    const tables::RunOutcome outcome = run.run(steps, 1, tables::RunOptions(), source);
    endSeen(seen, *fx.src, *fx.dlg);
    seen.result = run.testResult();
    if (q == Quiet::OneKind) {
        QCOMPARE(outcome, tables::RunOutcome::Completed);
        QCOMPARE(seen.log.count(":init"), 3);
        QCOMPARE(view.statuses.last(), QString("Test Completed."));
    } else {
        QCOMPARE(outcome, tables::RunOutcome::LinkLost);
    }
}

void tableDo160(Quiet q, QuietSeen& seen) { tableRun(tables::Do160(), Do160ThreeSteps("2"), q, seen); }

void tableMs704(Quiet q, QuietSeen& seen) { tableRun(tables::Ms704(), Ms704ThreeSteps("2"), q, seen); }

// ---- switching transients ----------------------------------------------------

// Three transients: each counts as finished at a status reply that is not
// BUSY, an unanswered one included, and the next runs.
void switchingRun(Quiet q, QuietSeen& seen)
{
    LossFixture fx;
    FakeSwitchingView view;
    view.snap = ThreeTable2Transients({true, false, false});
    switching::SwitchingTest test(view);
    quieten(*fx.src, q, "trig:stat?");
    test.start();
    endSeen(seen, *fx.src, *fx.dlg);
    seen.result = test.record().info.TestResult;
    if (q == Quiet::OneKind) {
        QCOMPARE(test.lastEnd(), switching::RunEnd::Completed);
        QCOMPARE(fx.src->state().lists.initCount, 3);
        QCOMPARE(view.status.last(), QString("Execution completed..."));
    } else {
        QCOMPARE(test.lastEnd(), switching::RunEnd::Stopped);
    }
}

// ---- transients --------------------------------------------------------------

// A list that polls until the source is idle: unanswered, the polling goes
// on (the probe answered) until the operator stops it.
void transientList(Quiet q, QuietSeen& seen)
{
    using namespace lists;
    LossFixture fx;
    PhaseAVoltRun list(QStringLiteral("1"));
    RecordingListView view;
    ListRunner runner(&view);
    quieten(*fx.src, q, "trig:stat?");
    qsizetype stoppedAt = -1;
    StopAfter stop(*fx.src, "trig:stat?", 8, [&] {
        stoppedAt = fx.src->log().size();
        runner.requestStop();
    });
    runner.run(list.data, ListSource::fromSourceState(), list.sel, list.trig);
    endSeen(seen, *fx.src, *fx.dlg);
    QVERIFY(!runner.running());
    seen.result = view.statuses.last();
    if (q == Quiet::OneKind) {
        QVERIFY(seen.log.filter("trig:stat?").size() >= 8);
        QVERIFY(abortAfter(seen.log, stoppedAt));
        QCOMPARE(seen.log.mid(seen.log.size() - 3), (QStringList{"abort", "abort", "syst:err? "}));
    }
}

// A program of one 5-s voltage step: its status poll goes on while the
// probe is answered, until the operator stops it.
void transientProgram(Quiet q, QuietSeen& seen)
{
    LossFixture fx;
    OneVoltStepProgram program(QStringLiteral("5"));
    frmTrans& w = program.w;
    fx.clearLog();
    quieten(*fx.src, q, "trig:stat?");
    qsizetype stoppedAt = -1;
    StopAfter stop(*fx.src, "trig:stat?", 8, [&] {
        stoppedAt = fx.src->log().size();
        w.cmdStop_Click();
    });
    w.cmdStart_Click();
    endSeen(seen, *fx.src, *fx.dlg);
    seen.result = w.StatusBar1->text();
    if (q == Quiet::OneKind) {
        QVERIFY(seen.log.filter("trig:stat?").size() >= 8);
        QVERIFY2(abortAfter(seen.log, stoppedAt), qPrintable(seen.log.mid(stoppedAt).join(" | ")));
    }
    w.close();
}

// The same program, whose source never answers the steady-state voltage
// the list returns to: no list is built from a level that never came.
void transientProgramSteadyLevel(Quiet q, QuietSeen& seen)
{
    LossFixture fx;
    OneVoltStepProgram program(QStringLiteral("5"));
    frmTrans& w = program.w;
    fx.clearLog();
    quieten(*fx.src, q, "volt:ac?");
    w.cmdStart_Click();
    endSeen(seen, *fx.src, *fx.dlg);
    seen.result = w.StatusBar1->text();
    QVERIFY2(seen.log.filter(QRegularExpression("list:dwel|list:volt [^0]|init")).isEmpty(),
             qPrintable(seen.log.join(" | ")));
    QVERIFY(w.cmdStart->isEnabled());
    w.close();
}

// Three steps measured by the source, which never answers the voltage
// reading: the cell stays empty (never "0.00") and the step fails as a
// whole; the other readings are recorded.
void sequencer(Quiet q, QuietSeen& seen)
{
    using namespace sequence;
    LossFixture fx;
    SequenceGrid g = ThreeSequencerSteps(QStringLiteral("2"));
    QStringList statuses;
    SequenceView view;
    view.status = [&](const QString& s) { statuses << s; };
    SequenceRunner runner(g, view);
    RunOptions opt;
    opt.outputOff = true;
    quieten(*fx.src, q, "meas:volt:ac?");
    runner.run(0, OutputMode::Ac, opt, QString());
    endSeen(seen, *fx.src, *fx.dlg);
    seen.result = statuses.last();
    for (int n = 1; n <= 3; ++n) {
        const int r = StepRow(n);
        if (q == Quiet::OneKind) {
            QCOMPARE(g.text(r, 6), QString("No reading"));
            QVERIFY(!g.text(r, 7).isEmpty());
            QCOMPARE(g.cell(r, int(Col::Status)).text, QString("FAIL"));
        } else {
            QCOMPARE(g.text(r, 6), QString());
            QCOMPARE(g.text(r, 7), QString());
        }
    }
}

// Three readings in a row unanswered: the macro shows no reply for them,
// the probe is answered, and the macro runs to its end.
void macros(Quiet q, QuietSeen& seen)
{
    LossFixture fx;
    macro::MacroRunner m;
    m.entries = {"volt 120", "volt?", "volt?", "volt?", "volt 100"};
    m.selected = 0;
    QStringList responses;
    m.changed = [&] { responses << m.response; };
    quieten(*fx.src, q, "volt?");
    m.RunMacro();
    endSeen(seen, *fx.src, *fx.dlg);
    seen.result = m.status;
    QCOMPARE(m.response, QString());
    if (q == Quiet::OneKind)
        QCOMPARE(seen.log.last(), QString("volt 100"));
}

// Ten seconds of voltage modulation; the source never answers the error
// queue: an unanswered read is no "no error", so the modulation never
// starts (the probe that read asks is answered); its end still puts the
// modes back.
void modulationRun(Quiet q, QuietSeen& seen)
{
    using namespace modulation;
    LossFixture fx;
    QStringList statuses;
    RunView view;
    view.status = [&](const QString& s) { statuses << s; };
    ModulationRunner runner(view);
    ModulationRec r{120, 6, 10, 10, 7};
    quieten(*fx.src, q, "syst:err?");
    runner.start(Tab::Voltage, r, acModulationLimits());
    endSeen(seen, *fx.src, *fx.dlg);
    seen.result = statuses.last();
    if (q == Quiet::OneKind) {
        QVERIFY(!seen.log.contains(":init"));
        QCOMPARE(seen.log.last(), QString("volt:mode fix;:volt:slew:mode fix"));
    }
}

// ---- IEC 61000-4-11 ----------------------------------------------------------

// Three dips; the source never answers the current reading of the dips'
// measurement updates: the current shows blank, never 0, and the run ends
// with the operator's verdict on the EUT (functional: PASS).
void iecDips(Quiet q, QuietSeen& seen)
{
    IecRunFixture fx;
    fx.bus->setMaxWaitMs(5);
    fx.dlg.answers.push_back(true);
    SequenceGridText grid = ThreeDips();
    quieten(fx.src, q, "fetc:curr:ac?");
    fx.run.start(grid, NominalInputs());
    fx.runToEnd();
    endSeen(seen, fx.src, fx.dlg);
    QVERIFY(!fx.run.active());
    seen.result = fx.run.info.TestResult;
    QCOMPARE(fx.view.measurement[1], QString());
    if (q == Quiet::OneKind)
        QVERIFY(!fx.view.measurement[0].isEmpty());
}

// The output check before the dips: its voltage reading never comes. No
// run starts on a reading that did not come, and none is shown as 0 V.
void iecOutputCheck(Quiet q, QuietSeen& seen)
{
    IecRunFixture fx;
    fx.bus->setMaxWaitMs(5);
    SequenceGridText grid = ThreeDips();
    quieten(fx.src, q, "meas:volt:ac?");
    fx.run.start(grid, NominalInputs());
    fx.runToEnd();
    endSeen(seen, fx.src, fx.dlg);
    QVERIFY(!fx.run.active());
    QVERIFY(!seen.log.contains(QRegularExpression("^list:")) || q == Quiet::OneKind);
    for (const QString& b : seen.boxes)
        QVERIFY2(!b.contains("0.00 V"), qPrintable(b));
    QCOMPARE(fx.src.state().lists.initCount, 0);
    seen.result = q == Quiet::OneKind ? seen.boxes.value(0) : fx.run.info.TestResult;
}

// ---- firmware windows ----------------------------------------------------------

// One firmware test of five seconds whose end the source never reports:
// the countdown and its polls go on past the test's time (the probe
// answered) until the operator aborts; the abort reaches the source.
void firmwareRun(FirmwareRun& run, FirmwareFixture& fx, RecordingRunView& view, const char* query, Quiet q,
                 QuietSeen& seen)
{
    fx.bus->setMaxWaitMs(5);
    fx.src->withState([](EmulatedSource::State& s) { s.firmware.testSeconds = 5; });
    qsizetype abortedAt = -1;
    view.onProgress = [&](int v) {
        if (v == 12 && !run.abortRequested()) {
            abortedAt = fx.src->log().size();
            run.AbortTest();
        }
    };
    quieten(*fx.src, q, query);
    run.RunTestSequence();
    endSeen(seen, *fx.src, *fx.dlg);
    QVERIFY(!run.running());
    seen.result = run.info.TestResult;
    if (q == Quiet::OneKind) {
        QVERIFY2(abortAfter(seen.log, abortedAt), qPrintable(seen.log.join(" | ")));
        QCOMPARE(fx.src->state().firmware.started.size(), 1);
    }
}

void firmwareDo160(Quiet q, QuietSeen& seen)
{
    FirmwareFixture fx;
    FirmwareSelection sel = MakeDo160Selection();
    sel.box(0, 0).value = 1;
    RecordingRunView view;
    Do160Run run(sel, view);
    firmwareRun(run, fx, view, "*opc?", q, seen);
}

void firmwareMil704(Quiet q, QuietSeen& seen)
{
    FirmwareFixture fx;
    FirmwareSelection sel = MakeMil704Selection();
    sel.box(1, 2).value = 1;
    RecordingRunView view;
    Mil704Run run(sel, view);
    firmwareRun(run, fx, view, "*opc?", q, seen);
}

void firmwareMs704Advanced(Quiet q, QuietSeen& seen)
{
    FirmwareFixture fx;
    QTemporaryDir dir;
    Ms704Selection sel = AdvancedMs704Selection(fx);
    RecordingRunView view;
    Ms704Readings readings;
    Ms704Run run(sel, view, readings);
    SetUpAdvancedRun(run, dir.path());
    firmwareRun(run, fx, view, "ms704:stat?", q, seen);
}

// The ripple list polls until the source is idle: unanswered, it goes on
// until the operator aborts.
void dcRipple(Quiet q, QuietSeen& seen)
{
    RippleRow fx;
    RippleView& view = fx.view;
    DcRippleTest& test = fx.test;
    const qsizetype at = fx.src->log().size();
    qsizetype abortedAt = -1;
    view.onProgress = [&](int v) {
        if (v == 10) {
            abortedAt = fx.src->log().size();
            test.abort();
        }
    };
    quieten(*fx.src, q, "trig:stat?");
    test.start();
    endSeen(seen, *fx.src, *fx.dlg, at);
    QVERIFY(!test.testInProgress());
    seen.result = view.status.last();
    if (q == Quiet::OneKind)
        QVERIFY(abortAfter(fx.src->log(), abortedAt));
}

// ---- the table -----------------------------------------------------------------

using Runner = void (*)(Quiet, QuietSeen&);

struct Row {
    const char* name;
    Runner run;
    const char* query;     // the kind left unanswered
    const char* outcome;   // what the run ends with when only that kind goes unanswered
    bool probed;           // ... and whether queries in a row went unanswered (the probe asked)
};

const Row kRows[] = {
    {"DO-160 test table", tableDo160, "trig:stat?", "Test completed", true},
    {"MIL-STD-704 test table", tableMs704, "trig:stat?", "Test completed", true},
    {"switching transients", switchingRun, "trig:stat?", "Test completed", false},
    {"transient list", transientList, "trig:stat?", "Transient execution aborted by operator.", true},
    {"transient program", transientProgram, "trig:stat?", "Transient Execution aborted by operator", true},
    {"transient program, steady level", transientProgramSteadyLevel, "volt:ac?",
     "Transient Execution not run: the AC source did not answer the steady-state voltage query", true},
    {"sequencer", sequencer, "meas:volt:ac?", "Ready...", false},
    {"macro", macros, "volt?", "Execution completed.", true},
    {"modulation", modulationRun, "syst:err?",
     "\r\nThe AC source did not answer its error read (syst:err?): its errors are unknown. - Run aborted", true},
    {"EN 61000-4-11 dips", iecDips, "fetc:curr:ac?", "PASS", false},
    {"EN 61000-4-11 output check", iecOutputCheck, "meas:volt:ac?",
     "WARNING: Output voltage not checked. Expected 230.00\r\nV, the AC source did not answer the measurement.", true},
    {"firmware DO-160", firmwareDo160, "*opc?", kResultAbortUnconfirmed, true},
    {"firmware MIL-STD-704", firmwareMil704, "*opc?", kResultAbortUnconfirmed, true},
    {"advanced MIL-STD-704", firmwareMs704Advanced, "ms704:stat?", kResultAbortUnconfirmed, true},
    {"DC ripple", dcRipple, "trig:stat?", "Transient execution aborted.", true},
};

const QString kSilentText = QStringLiteral("The AC source stopped answering");

}  // namespace

class TestUnansweredQueries : public QObject {
    Q_OBJECT

private slots:
    void init() { gpib::resetDriver(); }

    void runOutcome_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("quiet");
        for (int r = 0; r < int(std::size(kRows)); ++r) {
            QTest::addRow("%s, %s unanswered", kRows[r].name, kRows[r].query) << r << int(Quiet::OneKind);
            QTest::addRow("%s, source silent", kRows[r].name) << r << int(Quiet::Silent);
        }
    }
    void runOutcome()
    {
        QFETCH(int, row);
        QFETCH(int, quiet);
        const Row& r = kRows[row];
        const Quiet q = Quiet(quiet);
        QuietSeen seen;
        r.run(q, seen);
        if (QTest::currentTestFailed())
            return;
        const QString probe = exchange::ProbeLine(1) + " ";
        if (q == Quiet::OneKind) {
            const QString asked = QString::fromLatin1(r.query) + " ";
            QVERIFY2(!seen.log.filter(asked, Qt::CaseInsensitive).isEmpty(), qPrintable(seen.log.join(" | ")));
            // No verdict on the link: it stays up, no box of a loss, the
            // run ends as its own rules give.
            QVERIFY(!LinkIsDown());
            for (const QString& b : seen.boxes) {
                QVERIFY2(!b.contains(kSilentText) && !b.contains("lost", Qt::CaseInsensitive), qPrintable(b));
                QVERIFY2(!b.contains("did not answer the status query"), qPrintable(b));
            }
            QCOMPARE(seen.result, QString::fromLatin1(r.outcome));
            QCOMPARE(seen.log.contains(probe), r.probed);
            return;
        }
        // Silent: the probe judges, once; its box is the only one, nothing
        // follows it, and the run says why it ended.
        QVERIFY(LinkIsDown());
        QCOMPARE(seen.boxes.size(), 1);
        QVERIFY2(seen.boxes.first().startsWith(kSilentText), qPrintable(seen.boxes.first()));
        QCOMPARE(seen.log.count(probe), 1);
        QCOMPARE(seen.log.last(), probe);
        QVERIFY2(seen.result.contains(kSilentText), qPrintable(seen.result));
        static const QRegularExpression success(QStringLiteral("pass|complete"),
                                                QRegularExpression::CaseInsensitiveOption);
        QVERIFY2(!seen.result.contains(success), qPrintable(seen.result));
    }
};

QTEST_MAIN(TestUnansweredQueries)
#include "tst_unansweredqueries.moc"

// Every run loop that reads the source's errors, on LAN, RS-232 and GPIB:
// the source raises an error (-222) as it runs a command of the run, and the
// error read after that command is answered on time, answered 1.5 s late
// (beyond its time-out), or left unanswered. On time the run ends on the
// error as its own rules give, naming it. Late or unanswered, the read is no
// "no error": the run goes no further than with the error on time, says the
// error read did not answer, and no record or status says completed. The
// link stays up: a late reply, or a source that answers the probe, is no
// silent source. TORVIMO_ERROR_READ_LINK names the one link a test program
// runs ("LAN", "RS-232" or "GPIB"; every link when unset).
#include "LateReplyBench.h"
#include "RunSetups.h"
#include "TableSteps.h"
#include "compliance/iec/IecRunFixture.h"
#include "compliance/switching/SwitchingRunFake.h"
#include "transients/ListFixture.h"
#include "transients/ModulationLimits.h"
#include <QtTest>
#include <compliance/firmware/DcRipple.h>
#include <compliance/firmware/FirmwareRun.h>
#include <compliance/firmware/FirmwareSelection.h>
#include <compliance/switching/SwitchingRun.h>
#include <compliance/tables/TableRun.h>
#include <compliance/tables/profiles/A350Profile.h>
#include <compliance/tables/profiles/AbdProfile.h>
#include <compliance/tables/profiles/Amd24Profile.h>
#include <compliance/tables/profiles/B787Profile.h>
#include <compliance/tables/profiles/Do160Profile.h>
#include <compliance/tables/profiles/Ms704Profile.h>
#include <core/CommandServices.h>
#include <core/LinkHealth.h>
#include <support/QuickWaitClock.h>
#include <transients/ListRun.h>
#include <transients/Modulation.h>
#include <transients/SequenceRun.h>
#include <QLabel>
#include <QRegularExpression>
#include <optional>

namespace {

// How the error read after the faulted command is answered.
enum class Read { OnTime, Late, Unanswered };

// What a run left: its record (or last status), every status it showed, the
// boxes, and how often the source ran the command the error was raised at.
struct Seen {
    QString record;
    QStringList statuses;
    QStringList boxes;
    int raisedAtRuns = 0;
    bool down = false;
    QStringList log;  // what the source received
};

// The emulated source on one link, the program's waits passing at once
// while replies come in real time, and the fault armed: the error raised at
// the line `at` finds, the error read after it answered as `read` says.
struct ErrorBench {
    LateReplyBench b;
    std::optional<QuickWaitClock> clock;
    QString at;
    QString failure;
    bool skip = false;

    ErrorBench(Link link, const QString& raisedAt, Read read) : at(raisedAt)
    {
        failure = b.connect(link, skip);
        if (!failure.isEmpty())
            return;
        clock.emplace();
        gOutputOn = RelayState::Closed;
        gRelayHoldoff = 100;
        // The error read, as the source compares it (the blanks around it
        // aside).
        const QString errorRead = QStringLiteral("syst:err?");
        b.src.raiseErrorAt(raisedAt, -222, QStringLiteral("Data out of range"),
                           [read, errorRead](EmulatedSource::Faults& f) {
                               if (read == Read::Late) {
                                   f.slowLine = errorRead;
                                   f.slowMs = 1500;
                                   f.slowTimes = 1;
                                   f.afterSlowMs = 0;
                                   f.afterSlowLines = 0;
                                   f.afterSlowLeft = 0;
                               } else if (read == Read::Unanswered) {
                                   f.quietLine = errorRead;
                                   f.quietTimes = 1;
                               }
                           });
    }
    void end(Seen& seen)
    {
        const QStringList log = SettledLateLog(b.src);
        const QRegularExpression raised(at);
        for (const QString& l : log)
            seen.raisedAtRuns += raised.match(l.trimmed()).hasMatch() ? 1 : 0;
        seen.log = log;
        for (const auto& box : b.dlg.shown)
            seen.boxes << box.text;
        seen.down = LinkIsDown();
    }
};

using Runner = void (*)(ErrorBench&, Seen&);

// ---- the runs ------------------------------------------------------------------

// Three switching transients of Table 2 on phase A.
void switchingRun(ErrorBench& fx, Seen& seen)
{
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Three;
    FakeSwitchingView view;
    view.snap = ThreeTable2Transients({true, false, false});
    switching::SwitchingTest test(view);
    test.start();
    fx.end(seen);
    seen.record = test.record().info.TestResult;
    seen.statuses = view.status;
}

// A test table's sequence with its profile.
void tableRun(ErrorBench& fx, Seen& seen, tables::ProfileBinding profile, const tables::SequenceGrid& steps,
              bool threePhase)
{
    gFrequency = 400;
    gOutputMode = OutputMode::Ac;
    gThreePhase = threePhase ? PhaseMode::Three : PhaseMode::Single;
    fx.b.src.setThreePhase(threePhase);
    fx.b.src.withState([](EmulatedSource::State& s) { s.out.frequency = 400; });
    RecordingTableView view;
    tables::TableRun run(profile, &view);
    run.run(steps, 1, tables::RunOptions(), threePhase ? ThreePhaseTableSource() : tableSource());
    fx.end(seen);
    seen.record = run.testResult();
    seen.statuses = view.statuses;
}
void tableDo160(ErrorBench& fx, Seen& seen) { tableRun(fx, seen, tables::Do160(), Do160ThreeSteps("1"), false); }
void tableMs704(ErrorBench& fx, Seen& seen) { tableRun(fx, seen, tables::Ms704(), FixtureSteps("MS704"), true); }
void tableAbd(ErrorBench& fx, Seen& seen) { tableRun(fx, seen, tables::Abd(), FixtureSteps("ABD"), true); }
void tableA350(ErrorBench& fx, Seen& seen) { tableRun(fx, seen, tables::A350(), FixtureSteps("A350"), true); }
void tableAmd24(ErrorBench& fx, Seen& seen) { tableRun(fx, seen, tables::Amd24(), FixtureSteps("AMD24"), true); }
void tableB787(ErrorBench& fx, Seen& seen) { tableRun(fx, seen, tables::B787(), FixtureSteps("B787"), true); }

// The EN 61000-4-11 dips at 230 V, 50 Hz, the run's timer fired by hand; the
// EUT still works when asked.
void iecDips(ErrorBench& fx, Seen& seen)
{
    gOptions[Option::Advanced] = true;
    gCurrentLimit = 10;
    gPhaseSettings[0].CurrLimit = 5;
    gPcSecond = 970;
    gWaveAcqPeriod = 10.4f;
    gThreePhase = PhaseMode::Single;
    fx.b.src.setThreePhase(false);
    fx.b.dlg.answers = {true};
    RecordingView view;
    ManualTimer timer;
    IecRun run(view, timer);
    SequenceGridText grid = ThreeDips();
    run.start(grid, NominalInputs());
    for (int most = 50; run.active() && timer.ticking() && most > 0; --most)
        run.onTimer();
    fx.end(seen);
    seen.record = run.info.TestResult;
    seen.statuses = view.status;
}

// One ticked test of a firmware window's run.
void firmwareRun(ErrorBench& fx, Seen& seen, FirmwareRun& run, const RecordingRunView& view)
{
    fx.b.src.withState([](EmulatedSource::State& s) { s.firmware.testSeconds = 1; });
    run.RunTestSequence();
    fx.end(seen);
    seen.record = run.info.TestResult;
    seen.statuses = view.status;
}
// The test of box `box` of group `group` of a single-phase firmware window
// at 115 V, 400 Hz.
template <class Run>
void firmwareSinglePhase(ErrorBench& fx, Seen& seen, FirmwareSelection sel, int group, int box)
{
    gFrequency = 400;
    gOutputMode = OutputMode::Ac;
    gVoltRange = VoltRange::High;
    gPhaseSettings[0].ACVolt = 115;
    sel.box(group, box).value = 1;
    RecordingRunView view;
    Run run(sel, view);
    firmwareRun(fx, seen, run, view);
}
void firmwareDo160(ErrorBench& fx, Seen& seen) { firmwareSinglePhase<Do160Run>(fx, seen, MakeDo160Selection(), 0, 0); }
void firmwareMil704(ErrorBench& fx, Seen& seen)
{
    firmwareSinglePhase<Mil704Run>(fx, seen, MakeMil704Selection(), 1, 2);
}

// The advanced MIL-STD-704 run: one step of the steady-state limits at
// nominal voltage on a three-phase 115 V source, its EUT measured.
void firmwareMs704Advanced(ErrorBench& fx, Seen& seen)
{
    gFrequency = 400;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Three;
    gVoltRange = VoltRange::High;
    fx.b.src.setThreePhase(true);
    QTemporaryDir dir;
    Ms704Selection sel = AdvancedMs704Selection(fx.b.src);
    RecordingRunView view;
    Ms704Readings readings;
    Ms704Run run(sel, view, readings);
    SetUpAdvancedRun(run, dir.path());
    firmwareRun(fx, seen, run, view);
}

// The sequencer's three steps of 120 V, 60 Hz, 5 A, a second each.
void sequencer(ErrorBench& fx, Seen& seen)
{
    using namespace sequence;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    gFrequency = 60;
    gCurrentMax = 20;
    fx.b.src.setThreePhase(false);
    SequenceGrid g = ThreeSequencerSteps(QStringLiteral("1"));
    SequenceView view;
    view.status = [&](const QString& s) { seen.statuses << s; };
    SequenceRunner runner(g, view);
    RunOptions opt;
    opt.outputOff = true;
    runner.run(0, OutputMode::Ac, opt, QString());
    fx.end(seen);
    seen.record = seen.statuses.isEmpty() ? QString() : seen.statuses.last();
}

// Three seconds of voltage modulation on every phase.
void modulationRun(ErrorBench& fx, Seen& seen)
{
    using namespace modulation;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Three;
    fx.b.src.setThreePhase(true);
    RunView view;
    view.status = [&](const QString& s) { seen.statuses << s; };
    view.processEvents = [] { programClock().processEvents(); };
    ModulationRunner runner(view);
    ModulationRec rec{120, 6, 10, 3, 7};
    runner.start(Tab::Voltage, rec, acModulationLimits());
    fx.end(seen);
    seen.record = seen.statuses.isEmpty() ? QString() : seen.statuses.last();
}

// The DC ripple list, the relay closed.
void dcRipple(ErrorBench& fx, Seen& seen)
{
    RippleView view;
    DcRippleTest test{view};
    test.load();
    test.activate();
    test.start();
    fx.end(seen);
    seen.statuses = view.status;
    seen.record = view.status.isEmpty() ? QString() : view.status.last();
}

// A phase-A voltage list run once.
void transientList(ErrorBench& fx, Seen& seen)
{
    using namespace lists;
    gOutputMode = OutputMode::Ac;
    gFrequency = 60;
    PhaseAVoltRun list(QStringLiteral("1"));
    RecordingListView view;
    ListRunner runner(&view);
    runner.run(list.data, ListSource::fromSourceState(), list.sel, list.trig);
    fx.end(seen);
    seen.statuses = view.statuses;
    seen.record = view.statuses.isEmpty() ? QString() : view.statuses.last();
}

// The transient program's window with one voltage step of a second, one pass.
void transientProgram(ErrorBench& fx, Seen& seen)
{
    SetListTestSource();
    OneVoltStepProgram program(QStringLiteral("1"));
    frmTrans& w = program.w;
    w.cmdStart_Click();
    fx.end(seen);
    seen.record = w.StatusBar1->text();
    seen.statuses = {seen.record};
    w.close();
}

struct Row {
    const char* name;
    Runner run;
    const char* at;  // the command the source raises the error at (a pattern)
};

const Row kRows[] = {
    {"switching transients", switchingRun, "^:init$"},
    {"DO-160 test table", tableDo160, "^:init$"},
    {"MIL-STD-704 test table", tableMs704, "^:init$"},
    {"ABD0100.1.8 test table", tableAbd, "^:init$"},
    {"A350 test table", tableA350, "^:init$"},
    {"AMD24 test table", tableAmd24, "^:init$"},
    {"B787 test table", tableB787, "^:init$"},
    {"EN 61000-4-11 dips", iecDips, "^:init:cont:name tran,0;:init:name tran$"},
    {"firmware DO-160", firmwareDo160, "^\\*OPC;:DO160:"},
    {"firmware MIL-STD-704", firmwareMil704, "^\\*OPC;:MIL704:"},
    {"advanced MIL-STD-704", firmwareMs704Advanced, "(?i)^ms704:norm:"},
    {"DC ripple", dcRipple, "^:init$"},
    {"transient list", transientList, "^:init:seq1$"},
    {"transient program", transientProgram, "^abort;:init:name tran$"},
    {"sequencer", sequencer, "^freq [0-9.]+;:volt:ac "},
    {"modulation", modulationRun, "^volt:slew:mode list$"},
};

bool runsLink(const char* name)
{
    const QByteArray only = qgetenv("TORVIMO_ERROR_READ_LINK");
    return only.isEmpty() || only == name;
}

// Every place a run tells its end: the record, its statuses, its boxes.
QString everything(const Seen& s)
{
    return "record: " + s.record + "\nstatuses: " + s.statuses.join(" | ") + "\nboxes: " + s.boxes.join(" | ") +
           "\nthe source received: " + s.log.join(" | ");
}

}  // namespace
Q_DECLARE_METATYPE(Link)
Q_DECLARE_METATYPE(Read)

class TestErrorReads : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TORVIMO_DATA_DIR", m_dir.path().toLocal8Bit());
    }

    void noRunCompletesOverAnUnreadError_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<Link>("link");
        QTest::addColumn<Read>("read");
        const QList<QPair<Link, const char*>> links{
            {Link::Local, "LAN"}, {Link::Serial, "RS-232"}, {Link::Gpib, "GPIB"}};
        const QList<QPair<Read, const char*>> reads{
            {Read::OnTime, "error read on time"}, {Read::Late, "error read late"}, {Read::Unanswered, "error read unanswered"}};
        for (int r = 0; r < int(std::size(kRows)); ++r)
            for (const auto& [link, ln] : links)
                if (runsLink(ln))
                    for (const auto& [read, rd] : reads)
                        QTest::addRow("%s, %s, %s", kRows[r].name, ln, rd) << r << link << read;
    }
    void noRunCompletesOverAnUnreadError()
    {
        QFETCH(int, row);
        QFETCH(Link, link);
        QFETCH(Read, read);
        const Row& r = kRows[row];
        // With the error read on time first: how far the run goes on an
        // error it read.
        Seen onTime;
        if (read != Read::OnTime) {
            ErrorBench fx(link, QString::fromLatin1(r.at), Read::OnTime);
            if (fx.skip)
                QSKIP(qPrintable(fx.failure));
            QVERIFY2(fx.failure.isEmpty(), qPrintable(fx.failure));
            r.run(fx, onTime);
            if (QTest::currentTestFailed())
                return;
        }
        ErrorBench fx(link, QString::fromLatin1(r.at), read);
        if (fx.skip)
            QSKIP(qPrintable(fx.failure));
        QVERIFY2(fx.failure.isEmpty(), qPrintable(fx.failure));
        Seen seen;
        r.run(fx, seen);
        if (QTest::currentTestFailed())
            return;
        const QString all = everything(seen);
        QVERIFY2(seen.raisedAtRuns >= 1, qPrintable("the command the error is raised at never went out\n" + all));
        // No record, status or verdict of success.
        static const QRegularExpression success(QStringLiteral("complete|\\bPASS\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
        QVERIFY2(!seen.record.contains(success), qPrintable(all));
        if (!seen.statuses.isEmpty())
            QVERIFY2(!seen.statuses.last().contains(success), qPrintable(all));
        QVERIFY2(!seen.down, qPrintable(all));
        if (read == Read::OnTime) {
            // The error read names the error.
            QVERIFY2(all.contains("-222"), qPrintable(all));
            return;
        }
        // The run says its error read did not answer, and goes no further
        // than with the error read on time.
        QVERIFY2(all.contains("did not answer", Qt::CaseInsensitive), qPrintable(all));
        QVERIFY2(seen.raisedAtRuns <= onTime.raisedAtRuns,
                 qPrintable(QString("the command ran %1 times, %2 with the error read on time\n")
                                .arg(seen.raisedAtRuns)
                                .arg(onTime.raisedAtRuns) +
                            all));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestErrorReads)
#include "tst_errorreads.moc"

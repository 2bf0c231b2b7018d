#pragma once
// The runs a press in another window is tried beside, over a delayed link:
// the main window loaded against the emulated source on LAN, and each run
// as it goes on alone, kept once per run kind. The table tests beside a run
// share them.
#include "RunSetups.h"
#include "TableSteps.h"
#include "compliance/switching/SwitchingRunFake.h"
#include "transients/ListFixture.h"
#include "transients/ModulationLimits.h"
#include <QtTest>
#include <compliance/switching/SwitchingRun.h>
#include <compliance/tables/TableRun.h>
#include <compliance/tables/profiles/Do160Profile.h>
#include <core/LinkHealth.h>
#include <mainwindow/frmMain.h>
#include <measurement/frmMeas.h>
#include <support/MainWindowFixture.h>
#include <support/QuickWaitClock.h>
#include <support/TcpEmulator.h>
#include <transients/Modulation.h>
#include <transients/SequenceRun.h>
#include <transients/frmSequencer.h>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>

// Every kind of run the program has (each run or monitor that holds the
// source): the last is Iec.
enum class Run {
    List,
    Table,
    Sequencer,
    Log,
    Modulation,
    Switching,
    DcRipple,
    FirmwareDo160,
    FirmwareMil704,
    AdvancedMs704,
    HarmonicLog,
    Trace,
    Macro,
    TransientProgram,
    MeasurementCalibration,
    HfCalibration,
    OutputCheck,
    Acquisition,
    WattHour,
    IecReadings,
    Iec,
};

inline QString RunName(Run r)
{
    switch (r) {
    case Run::List: return QStringLiteral("list run");
    case Run::Table: return QStringLiteral("test-table run");
    case Run::Sequencer: return QStringLiteral("sequencer run");
    case Run::Log: return QStringLiteral("1 s log");
    case Run::Modulation: return QStringLiteral("modulation");
    case Run::Switching: return QStringLiteral("switching run");
    case Run::DcRipple: return QStringLiteral("DC ripple test");
    case Run::FirmwareDo160: return QStringLiteral("DO-160 firmware test");
    case Run::FirmwareMil704: return QStringLiteral("MIL-STD-704 firmware test");
    case Run::AdvancedMs704: return QStringLiteral("advanced MIL-STD-704 test");
    case Run::HarmonicLog: return QStringLiteral("harmonic log");
    case Run::Trace: return QStringLiteral("trace capture");
    case Run::Macro: return QStringLiteral("command macro");
    case Run::TransientProgram: return QStringLiteral("transient program");
    case Run::MeasurementCalibration: return QStringLiteral("measurement calibration");
    case Run::HfCalibration: return QStringLiteral("high-frequency calibration");
    case Run::OutputCheck: return QStringLiteral("output check");
    case Run::Acquisition: return QStringLiteral("EUT acquisition sweep");
    case Run::WattHour: return QStringLiteral("watt-hour meter");
    case Run::IecReadings: return QStringLiteral("IEC window's readings");
    case Run::Iec: return QStringLiteral("IEC dips");
    }
    return {};
}

inline QString ShownBoxes(const ScriptedDialogs& d)
{
    QStringList out;
    for (const auto& s : d.shown)
        out << s.text;
    return out.join(" | ");
}

// The windows the runs go on in: no closer touches them.
inline QSet<QWidget*>& RunWindows()
{
    static QSet<QWidget*> w;
    return w;
}

// Closes each window or dialog that came up beside the main window once it
// has been up for a poll: a modal one from inside its own event loop.
class WindowCloser {
public:
    explicit WindowCloser(QWidget* keep)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                m_before.insert(w);
        m_before.insert(keep);
        m_timer.setInterval(40);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }
    QStringList opened;  // object names, in the order they came up

private:
    void look()
    {
        // A window is left as an operator leaves it, once it has settled:
        // never inside an exchange or a run. A modal dialog is closed beside
        // a run too (one with a loop of its own from inside it: it holds up
        // the run's wait).
        const bool settled = !ExchangeWaiting() && !AnyRunInProgress();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || m_before.contains(w) || RunWindows().contains(w))
                continue;
            if (!settled && !(qobject_cast<QDialog*>(w) && w->isModal()))
                continue;
            if (!m_seen.contains(w)) {
                m_seen.insert(w);
                continue;
            }
            m_before.insert(w);
            opened << w->objectName();
            if (auto* d = qobject_cast<QDialog*>(w))
                QTimer::singleShot(0, d, &QDialog::reject);
            else
                QTimer::singleShot(0, w, &QWidget::close);
        }
    }
    QSet<QWidget*> m_before;
    QSet<QWidget*> m_seen;
    QTimer m_timer;
};

// The main window loaded against the emulated source on LAN; the replies
// come late from when the run starts.
struct Bench : MainWindowFixture {
    using MainWindowFixture::dlg;
    using MainWindowFixture::src;
    std::unique_ptr<TcpEmulator> tcp;
    std::unique_ptr<frmMain> main;
    QTemporaryDir files;
    bool ready = false;
    QuickWaitClock clock;
    QWidget elsewhere;

    Bench()
    {
        setUpMainWindow();
        src->setThreePhase(true);
        tcp = std::make_unique<TcpEmulator>(*src);
        const quint16 port = tcp->start();
        if (port == 0)
            return;
        store->set("Interface", "Bus", "3");
        store->set("Interface", "IPAdress", "127.0.0.1");
        store->set("Interface", "SocketPort", QString::number(port));
        store->set("PowerSource", "Model_number", "4");
        main = std::make_unique<frmMain>();
        ready = main->FormLoad({"Torvimo"});
        main->show();
        // The operator works in another window; the main window's activation
        // has read the source back before.
        QApplication::setActiveWindow(main.get());
        QTest::qWait(50);
        elsewhere.show();
        QApplication::setActiveWindow(&elsewhere);
        QTest::qWait(50);
        gCmdDelay = 0;
        gMonitorCommands = false;
        gMonitorResponses = false;
    }
    ~Bench()
    {
        src->setReplyDelay(0);
        if (main) {
            dlg->answers = {false};
            main->FormQueryUnload();
            main.reset();
        }
        tcp.reset();
        tearDownMainWindow();
    }
    // The source's log once what is on its way has arrived.
    QStringList settledLog()
    {
        QStringList before;
        for (int i = 0; i < 50; ++i) {
            before = src->log();
            QTest::qWait(20);
            if (src->log() == before && i > 1)
                break;
        }
        return src->log();
    }
};

// The measurement window shown, set to log phase A's frequency, voltage and
// power every second into a file of the bench's folder; its log settings.
inline const LogSettingRec& SetUpOneSecondLog(Bench& b, frmMeas& w)
{
    gThreePhase = PhaseMode::Single;
    LogSettingRec& rec = gLogSettings[0];
    rec = LogSettingRec();
    rec.Phase = {true, false, false};
    rec.Readout = {1, 1, 0, 1, 0, 0, 0, 0, 0};
    rec.Mode = LogFileMode::Overwrite;
    rec.FileName = b.files.filePath("log.txt");
    w.show();
    w.Form_Activate();
    w.chkLog->setChecked(true);
    w.txtLog->setText("1");
    w.optMode[1]->setChecked(true);
    return rec;
}

// What one run left: what the source received while it went on, and its
// record.
struct RunSeen {
    // Where the run's lines begin in the source's log (what came before is
    // the set-up's), known from when `beside` is called.
    qsizetype start = 0;
    QStringList during;
    QList<qint64> times;  // when each line of `during` came (ms)
    QString record;
    QString holder;  // the run that held the source as it asked its poll
    // The longest time between two lines the run sent one after the other,
    // of those that came between `from` and `to` (the times the source's
    // clock gives), those two moments counted as lines.
    qint64 longestGap(qint64 from = 0, qint64 to = -1) const
    {
        QList<qint64> moments;
        if (from > 0)
            moments << from;
        for (qint64 t : times)
            if (t >= from && (to < 0 || t <= to))
                moments << t;
        if (to >= 0)
            moments << to;
        qint64 gap = 0;
        for (qsizetype i = 1; i < moments.size(); ++i)
            gap = std::max(gap, moments.at(i) - moments.at(i - 1));
        return gap;
    }
};

#include "MoreRunsOn.h"
#include "AcquisitionRunOn.h"

// How late the source's replies come in the run alone (Alone), once the run
// has first asked its poll.
constexpr int AloneLateMs = 200;

// The name the run holds the source under (each place of the program that
// takes the source for a run names it so).
inline QString RunHolder(Run run)
{
    switch (run) {
    case Run::List: return QStringLiteral("transient list run");
    case Run::Table: return QStringLiteral("test-table run");
    case Run::Sequencer: return QStringLiteral("sequencer run");
    case Run::Log: return QStringLiteral("measurement cycle");
    case Run::Modulation: return QStringLiteral("modulation run");
    case Run::Switching: return QStringLiteral("switching transients test");
    case Run::DcRipple: return QStringLiteral("DC ripple test");
    case Run::FirmwareDo160:
    case Run::FirmwareMil704:
    case Run::AdvancedMs704: return QStringLiteral("firmware test");
    case Run::HarmonicLog: return QStringLiteral("harmonic log");
    case Run::Trace: return QStringLiteral("trace capture");
    case Run::Macro: return QStringLiteral("command macro");
    case Run::TransientProgram: return QStringLiteral("transient program run");
    case Run::MeasurementCalibration: return QStringLiteral("measurement calibration");
    case Run::HfCalibration: return QStringLiteral("high-frequency calibration");
    case Run::OutputCheck: return QStringLiteral("output check");
    case Run::Acquisition: return QStringLiteral("EUT acquisition");
    case Run::WattHour: return QStringLiteral("watt-hour meter");
    case Run::IecReadings: return QStringLiteral("IEC window's readings");
    case Run::Iec: return QStringLiteral("IEC 61000-4-11 test");
    }
    return {};
}

// Whether the run is a monitor in the program's list of long operations
// (the logs, the trace capture): beside it every window works between its
// passes, where a run refuses them.
inline bool IsMonitor(Run run)
{
    const LongOperation* op = FindLongOperation(RunHolder(run));
    return op && op->kind == OperationKind::Monitor;
}

// The first line of a monitor's pass (empty: not told apart).
inline QString PassStart(Run run)
{
    switch (run) {
    case Run::Log: return QStringLiteral("meas:freq?");
    case Run::HarmonicLog: return QStringLiteral("sens:coup dc");
    case Run::WattHour: return QStringLiteral("whm:etim?");
    default: return {};
    }
}

// The last line of a monitor's pass, where it is told apart (empty: the
// pass runs up to the next one). The watt-hour meter's tick of phase A
// ends with its reading; what comes before the next tick is not the
// meter's (a window open beside it asks its own readings then).
inline QString PassEnd(Run run)
{
    return run == Run::WattHour ? QStringLiteral("whm:who?") : QString();
}

// Where a pass in `log` has another origin's line inside it: empty when
// every pass is whole. A pass runs from its first line to the last line of
// `pass` (one pass of the monitor alone); its own lines are those of
// `pass` and the phase selections a pass sends once the source is in
// three-phase mode. A pass cut short (the monitor's stop) ends at the next
// pass or the log's end.
inline QString PassWithForeignLine(const QStringList& log, const QStringList& pass)
{
    if (pass.isEmpty())
        return QStringLiteral("no pass to compare with");
    const auto own = [&](const QString& l) { return pass.contains(l) || l.startsWith(QLatin1String("inst:nsel ")); };
    for (qsizetype i = 0; i < log.size(); ++i) {
        if (log.at(i) != pass.first())
            continue;
        for (qsizetype j = i + 1; j < log.size() && log.at(j) != pass.last() && log.at(j) != pass.first(); ++j)
            if (!own(log.at(j)))
                return QStringLiteral("a pass with another line inside it, from line %1:\n").arg(i + 1) +
                       log.mid(i, j - i + 1).join('\n') + QStringLiteral("\n--- a pass alone:\n") +
                       pass.join('\n');
    }
    return {};
}

// The same for the monitor `run`, one of its passes taken from its
// transcript alone.
inline QString BrokenPass(Run run, const QStringList& alone, const QStringList& seen)
{
    const QString first = PassStart(run);
    if (first.isEmpty())
        return {};
    const qsizetype a = alone.indexOf(first);
    const qsizetype b = alone.indexOf(first, a + 1);
    if (a < 0 || b < 0)
        return QStringLiteral("no two passes in the monitor alone");
    const qsizetype end = PassEnd(run).isEmpty() ? -1 : alone.indexOf(PassEnd(run), a);
    return PassWithForeignLine(seen, alone.mid(a, (end >= 0 && end < b ? end + 1 : b) - a));
}

// A query the run asks while it goes on (a status poll, a reading); the
// modulation's count-down, which asks nothing, begins with ":init".
inline QString PollOf(Run run)
{
    switch (run) {
    case Run::List:
    case Run::Table: return QStringLiteral("trig:stat?");
    case Run::Sequencer: return QStringLiteral("meas:volt:ac?");
    case Run::Log: return QStringLiteral("meas:freq?");
    case Run::Modulation: return QStringLiteral(":init");
    case Run::Switching: return QStringLiteral("trig:stat?");
    case Run::DcRipple: return QStringLiteral("trig:stat?");
    case Run::FirmwareDo160:
    case Run::FirmwareMil704: return QStringLiteral("*OPC?");
    case Run::AdvancedMs704: return QStringLiteral("ms704:stat?");
    case Run::HarmonicLog: return QStringLiteral("inst:nsel 1;:meas:arr:volt:harm?");
    case Run::Trace: return QStringLiteral("fetch:arr:volt?");
    case Run::Macro: return QStringLiteral("meas:volt:ac?");
    case Run::TransientProgram: return QStringLiteral("trig:stat?");
    case Run::MeasurementCalibration: return QStringLiteral("*OPC?");
    case Run::HfCalibration:
    case Run::OutputCheck:
    case Run::Acquisition:
    case Run::IecReadings:
    case Run::Iec: return QStringLiteral("meas:volt:ac?");
    case Run::WattHour: return QStringLiteral("whm:etim?");
    }
    return {};
}

// Runs `run` on the bench, the replies 20 ms late until the run first asks
// its poll, `lateMs` late from then on; `beside` (may be empty) is called
// once from inside the wait for that poll's reply (the modulation: from its
// count-down).
inline void RunOn(Bench& b, Run run, int lateMs, const std::function<void()>& beside, RunSeen& seen)
{
    b.src->setReplyDelay(20);
    b.src->clearLog();
    qsizetype start = 0;
    bool done = false;
    QTimer pick;
    pick.setInterval(0);
    const bool monitor = IsMonitor(run);
    // The watt-hour meter and the IEC window's readings are monitors one
    // tick long: between two ticks they hold nothing, and no monitor goes
    // on; the one they go on as is the monitor seen in their last tick.
    const bool oneTick = run == Run::WattHour || run == Run::IecReadings;
    QString tickMonitor;
    QObject::connect(&pick, &QTimer::timeout, [&] {
        if (oneTick && MonitorInProgress())
            tickMonitor = MonitorName();
        // Inside the run's own wait: the run holds the source (a window's
        // meter may ask the same query before its Start). A monitor holds it
        // only for each pass, and what is pressed during a pass is handed on
        // after it: beside a monitor the press comes between two passes,
        // beside a monitor one tick long between two ticks. The IEC window
        // reads the source in its opening too: its readings are watched
        // from the opening's end (where their lines begin).
        const bool waiting = run == Run::WattHour ? !gWhmBusy && !gQueryBusy && SourceHolder().isEmpty()
                             : run == Run::IecReadings
                                 ? start > 0 && !MonitorInProgress() && !gQueryBusy && SourceHolder().isEmpty()
                             : monitor ? MonitorInProgress() && !gQueryBusy && SourceHolder().isEmpty()
                                       : (gQueryBusy || run == Run::Modulation) && !SourceHolder().isEmpty();
        if (done || !waiting || !b.src->log().mid(start).contains(PollOf(run)))
            return;
        done = true;
        pick.stop();
        b.src->setReplyDelay(lateMs);
        seen.start = start;
        seen.holder = oneTick ? tickMonitor : monitor ? MonitorName() : SourceHolder();
        if (beside)
            beside();
    });
    pick.start();
    switch (run) {
    case Run::List: {
        using namespace lists;
        gOutputMode = OutputMode::Ac;
        gOptions[Option::Advanced] = true;
        gOutputOn = RelayState::Closed;
        PhaseAVoltRun list(QStringLiteral("1"));
        RecordingListView view;
        ListRunner runner(&view);
        runner.run(list.data, ListSource::fromSourceState(), list.sel, list.trig);
        seen.record = view.statuses.join(" | ");
        break;
    }
    case Run::Table: {
        gFrequency = 400;
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Three;
        gOutputOn = RelayState::Closed;
        RecordingTableView view;
        tables::TableRun table(tables::Do160(), &view);
        const tables::RunOutcome outcome = table.run(Do160ThreeSteps("1"), 1, tables::RunOptions(), tableSource());
        seen.record = QString::number(int(outcome)) + " | " + table.testResult() + " | " + view.statuses.join(" | ");
        break;
    }
    case Run::Sequencer: {
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Single;
        gFrequency = 60;
        gCurrentMax = 20;
        const auto w = morerunson::OpenRunOnWindow<frmSequencer>(QStringLiteral("frmSequencer"));
        QVERIFY_OPENED_BY_REGISTRY(w.get());
        RunWindows() = {w.get()};
        for (int n = 1; n <= 3; ++n) {
            const QStringList cells{"60", "120", "5", "0.5"};
            for (int c = 0; c < cells.size(); ++c)
                w->grdSequence->item(sequence::StepRow(n) - 1, c + 1)->setText(cells.at(c));
        }
        QCoreApplication::processEvents();
        start = b.settledLog().size();
        w->mnuTRun_Click();
        seen.record = w->StatusBar1[0]->text();
        for (int n = 1; n <= 3; ++n)
            seen.record += " | step " + QString::number(n) + " " + w->grid().text(sequence::StepRow(n), 6);
        w->hide();
        break;
    }
    case Run::Log: {
        const auto w = morerunson::OpenRunOnWindow<frmMeas>(QStringLiteral("frmMeas"));
        QVERIFY_OPENED_BY_REGISTRY(w.get());
        RunWindows() = {w.get()};
        // The file the log opens at its start (the settings may change
        // meanwhile: the log keeps writing where it began).
        const QString logFile = SetUpOneSecondLog(b, *w).FileName;
        QCoreApplication::processEvents();
        start = b.settledLog().size();
        // Stopped once the third pass has begun.
        QTimer stop;
        stop.setInterval(5);
        QObject::connect(&stop, &QTimer::timeout, [&] {
            if (b.src->log().mid(start).count(PollOf(Run::Log)) >= 3) {
                stop.stop();
                w->cmdStop_Click();
            }
        });
        stop.start();
        w->cmdMeas_Click();
        QFile f(logFile);
        QStringList shape;
        if (f.open(QIODevice::ReadOnly))
            for (const QString& line : QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts))
                shape << QString::number(line.split('\t').size());
        seen.record = "log lines' fields " + shape.join(' ');
        w->hide();
        break;
    }
    case Run::Modulation: {
        using namespace modulation;
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Three;
        gOutputOn = RelayState::Closed;
        QStringList statuses;
        RunView view;
        view.status = [&](const QString& t) { statuses << t; };
        view.processEvents = [] { programClock().processEvents(); };
        ModulationRunner runner(view);
        ModulationRec rec{120, 6, 10, 3, 7};
        runner.start(Tab::Voltage, rec, acModulationLimits());
        seen.record = statuses.join(" | ");
        break;
    }
    case Run::Switching: {
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Three;
        gOutputOn = RelayState::Closed;
        FakeSwitchingView view;
        view.snap = ThreeTable2Transients({true, false, false});
        switching::SwitchingTest test(view);
        test.start();
        seen.record = view.status.join(" | ") + " | " + test.record().info.TestResult;
        break;
    }
    case Run::DcRipple: morerunson::DcRipple(b, seen, start); break;
    case Run::FirmwareDo160: morerunson::FirmwareTest<frmRTCA>(b, seen, start, QStringLiteral("frmRTCA")); break;
    case Run::FirmwareMil704: morerunson::FirmwareTest<frmMil704>(b, seen, start, QStringLiteral("frmMil704")); break;
    case Run::AdvancedMs704: morerunson::AdvancedMs704Test(b, seen, start); break;
    case Run::HarmonicLog: morerunson::HarmonicLog(b, seen, start); break;
    case Run::Trace: morerunson::TraceCapture(b, seen, start); break;
    case Run::Macro: morerunson::Macro(b, seen, start); break;
    case Run::TransientProgram: morerunson::TransientProgram(b, seen, start); break;
    case Run::MeasurementCalibration: morerunson::MeasurementCalibration(b, seen, start); break;
    case Run::HfCalibration: morerunson::HfCalibration(b, seen, start); break;
    case Run::OutputCheck: morerunson::OutputCheck(b, seen, start); break;
    case Run::Acquisition: acquisitionrunon::AcquisitionSweep(b, seen, start); break;
    case Run::WattHour: morerunson::WattHourMeter(b, seen, start); break;
    case Run::IecReadings: morerunson::IecReadings(b, seen, start); break;
    case Run::Iec: morerunson::IecDips(b, seen, start); break;
    }
    // What the run sent has arrived; a set-up that waited for the run has
    // not begun (it begins from the event loop).
    QThread::msleep(150);
    seen.start = start;
    seen.during = b.src->log().mid(start);
    seen.times = b.src->logTimes().mid(start, seen.during.size());
}

// The run alone, once per run kind (every case starts from the same bench).
inline const RunSeen& Alone(Run run)
{
    static QHash<int, RunSeen> cache;
    if (!cache.contains(int(run))) {
        Bench b;
        RunSeen seen;
        if (b.ready) {
            RunOn(b, run, AloneLateMs, {}, seen);
        }
        cache.insert(int(run), seen);
    }
    return cache[int(run)];
}

// The name of a run kind in TORVIMO_BESIDE_RUN.
inline QByteArray RunKey(Run r)
{
    switch (r) {
    case Run::List: return "list";
    case Run::Table: return "table";
    case Run::Sequencer: return "sequencer";
    case Run::Log: return "log";
    case Run::Modulation: return "modulation";
    case Run::Switching: return "switching";
    case Run::DcRipple: return "ripple";
    case Run::FirmwareDo160: return "firmware160";
    case Run::FirmwareMil704: return "firmware704";
    case Run::AdvancedMs704: return "advanced704";
    case Run::HarmonicLog: return "harmoniclog";
    case Run::Trace: return "trace";
    case Run::Macro: return "macro";
    case Run::TransientProgram: return "program";
    case Run::MeasurementCalibration: return "measurementcal";
    case Run::HfCalibration: return "hfcal";
    case Run::OutputCheck: return "outputcheck";
    case Run::Acquisition: return "acquisition";
    case Run::WattHour: return "watthour";
    case Run::IecReadings: return "iecreadings";
    case Run::Iec: return "iec";
    }
    return {};
}

// Every run kind above (Iec is the last).
inline QList<Run> AllRuns()
{
    QList<Run> out;
    for (int r = int(Run::List); r <= int(Run::Iec); ++r)
        out << Run(r);
    return out;
}

// The run kinds a table beside runs has a test of its own for
// (TORVIMO_BESIDE_RUNS, set with each of them): a table of every run kind
// checks that none is left out.
inline QList<Run> RunsWithATest()
{
    const QList<QByteArray> keys = qgetenv("TORVIMO_BESIDE_RUNS").split(',');
    QList<Run> out;
    for (Run r : AllRuns())
        if (keys.contains(RunKey(r)))
            out << r;
    return out;
}

inline Run RunOfThisProgram()
{
    const QByteArray name = qgetenv("TORVIMO_BESIDE_RUN");
    for (Run r : AllRuns())
        if (RunKey(r) == name)
            return r;
    return Run::List;
}

// Polls every 2 ms until `when` holds, then runs `then` once (from inside
// whatever wait the program is in).
class OnceWhen {
public:
    OnceWhen(std::function<bool()> when, std::function<void()> then)
        : m_when(std::move(when)), m_then(std::move(then))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_done || !m_when())
                return;
            m_done = true;
            m_timer.stop();
            m_then();
        });
        m_timer.start(2);
    }
    bool done() const { return m_done; }

private:
    std::function<bool()> m_when;
    std::function<void()> m_then;
    QTimer m_timer;
    bool m_done = false;
};

// The lines in the order they came, a line repeated in a row (a poll) kept
// once: how many turns a poll takes is a matter of time.
inline QStringList Shape(const QStringList& log)
{
    QStringList out;
    for (const QString& line : log)
        if (out.isEmpty() || out.last() != line)
            out << line;
    return out;
}

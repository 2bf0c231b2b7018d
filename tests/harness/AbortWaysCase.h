#pragma once
// One row of the abort table: a run started against the emulated source on
// LAN, whose replies come 100 to 150 ms late as a source on a network gives
// them, and the operator's way out pressed at one stage of the run. The
// table (tst_abortways) checks the same things of every row: from the press
// on the source receives only the closing steps the run gives, the abort
// reaches it where the run has one, and the record says aborted. In the
// SIGTERM column the program's main window runs beside the row's run and
// the press is the desktop's request to end the program: the row's own
// press is not made.
#include <support/SettledLog.h>
#include <support/Slowdown.h>
#include "transients/ListFixture.h"
#include "RowWindows.h"
#include <core/CommandServices.h>
#include <core/BusTrace.h>
#include <core/Exchange.h>
#include <core/Identification.h>
#include <core/LinkHealth.h>
#include <core/Links.h>
#include <support/EmulatedSource.h>
#include <support/LanFixture.h>
#include <support/PressWhen.h>
#include <support/QuickWaitClock.h>
#include <support/RepliesAfterALook.h>
#include <support/ScriptedDialogs.h>
#include <core/StringTable.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTcpSocket>
#include <QThread>
#include <QWidget>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>

// When the operator presses.
enum class Stage {
    BeforeFirstCommand,  // in the run's first wait, before it programs anything
    LateReply,           // while a query of the run's set-up waits for its late reply
    Measurement,         // while a reading of the run waits for its reply
    BetweenSteps,        // in the wait between two steps (a status poll, a dwell)
    AfterAReading,       // a moment after a step's last reading, before the next step's first send
};

// How: the window's Abort or Stop, its close box, Escape (a dialog), its
// relay Off (the question answered Yes: the run is aborted), its menu's
// Abort or Stop (Run or Transient menu); or the
// program ended beside the run: SIGTERM to the process (a log-out, the
// workstation shutting down, a kill), the main window's File > Exit with
// the relay question answered Yes or No, the main window's close box (the
// question answered No).
enum class Way { Abort, Close, Escape, Signal, Exit, ExitNo, CloseBox, Off, Menu };

// The ways that end the program rather than the run's window.
inline bool ProgramWay(Way w) { return w == Way::Signal || w == Way::Exit || w == Way::ExitNo || w == Way::CloseBox; }

inline QString StageName(Stage s)
{
    switch (s) {
    case Stage::BeforeFirstCommand: return QStringLiteral("before the first command");
    case Stage::LateReply: return QStringLiteral("in a late reply's wait");
    case Stage::Measurement: return QStringLiteral("during a measurement");
    case Stage::BetweenSteps: return QStringLiteral("between steps");
    case Stage::AfterAReading: return QStringLiteral("after a step's last reading");
    }
    return {};
}

inline QString WayName(Way w)
{
    switch (w) {
    case Way::Abort: return QStringLiteral("Abort");
    case Way::Close: return QStringLiteral("close");
    case Way::Escape: return QStringLiteral("Escape");
    case Way::Signal: return QStringLiteral("SIGTERM");
    case Way::Exit: return QStringLiteral("File > Exit, relay opened");
    case Way::ExitNo: return QStringLiteral("File > Exit, relay left");
    case Way::CloseBox: return QStringLiteral("main window's close box");
    case Way::Off: return QStringLiteral("relay Off");
    case Way::Menu: return QStringLiteral("menu's Abort or Stop");
    }
    return {};
}

// The emulated source's state a way out leaves: what the run's closing
// steps restore and what a forgotten one leaves behind.
struct SourceEnd {
    struct Phase {
        double acVolt = 0, dcVolt = 0;
        QString function;
        bool voltList = false, slewList = false, funcList = false;
        bool operator==(const Phase&) const = default;
    };
    std::array<Phase, 3> phases;
    QString freqMode;
    bool freqSlewList = false;
    double frequency = 0;
    bool coupled = false;
    int selected = 0;
    bool relayOn = false;
    bool calUnlocked = false, limitsOpen = false;
    QStringList errors;
    bool operator==(const SourceEnd&) const = default;

    static SourceEnd of(const EmulatedSource::State& s)
    {
        SourceEnd e;
        for (int p = 0; p < 3; ++p) {
            const auto& o = s.out.phases[size_t(p)];
            const auto& l = s.lists.phases[size_t(p)];
            e.phases[size_t(p)] = {o.acVolt, o.dcVolt, o.function, l.voltList, l.slewList, l.funcList};
        }
        e.freqMode = s.out.freqMode;
        e.freqSlewList = s.lists.freqSlewList;
        e.frequency = s.out.frequency;
        e.coupled = s.out.coupled;
        e.selected = s.out.selected;
        e.relayOn = s.out.outputOn;
        e.calUnlocked = s.cal.unlocked;
        e.limitsOpen = s.cal.limitsOpen;
        for (const auto& err : s.errors)
            e.errors << QString::number(err.first) + " " + err.second;
        return e;
    }
    QString text() const
    {
        QStringList out;
        for (int p = 0; p < 3; ++p) {
            const Phase& ph = phases[size_t(p)];
            out << QStringLiteral("phase %1: %2 V ac, %3 V dc, %4, volt %5, slew %6, func %7")
                       .arg(p + 1)
                       .arg(ph.acVolt)
                       .arg(ph.dcVolt)
                       .arg(ph.function, ph.voltList ? "list" : "fix", ph.slewList ? "list" : "fix",
                            ph.funcList ? "list" : "fix");
        }
        out << QStringLiteral("freq %1 Hz, mode %2, slew %3; %4, phase %5 selected; relay %6; cal %7, limits %8")
                   .arg(frequency)
                   .arg(freqMode, freqSlewList ? "list" : "fix", coupled ? "coupled" : "not coupled")
                   .arg(selected + 1)
                   .arg(relayOn ? "on" : "off", calUnlocked ? "unlocked" : "locked", limitsOpen ? "open" : "locked");
        out << "errors: " + errors.join("; ");
        return out.join('\n');
    }
};

// What the program keeps of the source once all has settled: the relay,
// the output and phase modes, the range, the frequency and each phase's
// voltages (a way out leaves them as the run's Abort does).
struct KeptEnd {
    bool relayClosed = false;
    int outputMode = 0, phaseMode = 0, range = 0;
    double frequency = 0;
    std::array<double, 3> acVolt{}, dcVolt{};
    bool operator==(const KeptEnd&) const = default;
    static KeptEnd now()
    {
        KeptEnd k;
        k.relayClosed = gOutputOn == RelayState::Closed;
        k.outputMode = int(OutputMode(gOutputMode));
        k.phaseMode = int(PhaseMode(gThreePhase));
        k.range = int(VoltRange(gVoltRange));
        k.frequency = float(gFrequency);
        for (size_t p = 0; p < 3; ++p) {
            k.acVolt[p] = float(gPhaseSettings[p].ACVolt);
            k.dcVolt[p] = float(gPhaseSettings[p].DCVolt);
        }
        return k;
    }
    QString text() const
    {
        return QStringLiteral("kept: relay %1, mode %2, phases %3, range %4, %5 Hz, ac %6/%7/%8 V, dc %9/%10/%11 V")
            .arg(relayClosed ? "closed" : "open")
            .arg(outputMode)
            .arg(phaseMode)
            .arg(range)
            .arg(frequency)
            .arg(acVolt[0]).arg(acVolt[1]).arg(acVolt[2])
            .arg(dcVolt[0]).arg(dcVolt[1]).arg(dcVolt[2]);
    }
};

// What the windows still shown once all has settled say of the source and
// of the run: each window's relay display (its text and its lamp), its mode
// displays and its status line, by the window's and the display's names.
struct WindowShows {
    QStringList relay, mode, status;
    bool operator==(const WindowShows&) const = default;
    static WindowShows now()
    {
        static const QRegularExpression modeName(QStringLiteral("^(lbl|txt)[A-Za-z]*Mode$"));
        static const QRegularExpression statusName(QStringLiteral("^(lblStatus|statusPanel|StatusBar1|panels.*)$"));
        WindowShows out;
        QList<QWidget*> windows = QApplication::topLevelWidgets();
        std::sort(windows.begin(), windows.end(),
                  [](QWidget* a, QWidget* b) {
                      return QLatin1String(a->metaObject()->className()) < QLatin1String(b->metaObject()->className());
                  });
        for (QWidget* w : windows) {
            if (!w->isVisible())
                continue;
            const QString window = QString::fromLatin1(w->metaObject()->className()) + ": ";
            for (QWidget* c : w->findChildren<QWidget*>()) {
                const QString name = c->objectName();
                QString text;
                if (auto* l = qobject_cast<QLabel*>(c))
                    text = l->text();
                else if (auto* e = qobject_cast<QLineEdit*>(c))
                    text = e->text();
                else if (auto* sb = qobject_cast<QStatusBar*>(c))
                    text = sb->currentMessage();
                if (name == QLatin1String("lblOutput"))
                    out.relay << window + text;
                else if (name == QLatin1String("imgOutput"))
                    out.relay << window + (c->isVisibleTo(w) ? "lamp on" : "lamp off");
                else if (modeName.match(name).hasMatch())
                    out.mode << window + name + " " + text;
                else if (statusName.match(name).hasMatch() || qobject_cast<QStatusBar*>(c))
                    out.status << window + name + " " + text;
            }
        }
        return out;
    }
    // The relay displays that do not show `closed` (the source's relay).
    QStringList relayNotShowing(bool closed) const
    {
        const QString text = LoadResString(closed ? 1120 : 1121);
        const QString lamp = closed ? QStringLiteral("lamp on") : QStringLiteral("lamp off");
        QStringList out;
        for (const QString& r : relay)
            if (!r.endsWith(": " + text) && !r.endsWith(": " + lamp) && !r.endsWith(": "))
                out << r;
        return out;
    }
    QString text() const
    {
        return "relay shown: " + relay.join(", ") + "\nmodes shown: " + mode.join(", ") +
               "\nstatus shown: " + status.join(", ");
    }
};

// What one case left behind.
struct AbortSeen {
    bool pressed = false;    // the press came during the run
    QStringList after;       // what the source received from the press on
    QStringList before;      // what it received from the run's start to the press
    QString record;          // the run's record or final status
    QStringList boxes;       // the boxes shown from the press on
    bool stillRunning = false;  // the run had not ended when the test looked
    // The SIGTERM column: the program's shut-down ran to its end, the
    // windows still shown after it, whether the source has the option that
    // makes the shut-down shorten its sweep interval, and the source's relay
    // and remote state at the end.
    bool programEnded = false;
    QStringList windowsLeft;
    bool advanced = false;
    bool relayOn = false;
    bool remote = false;
    SourceEnd end;  // the source's state once all has settled
    KeptEnd kept;   // what the program keeps of it then
    WindowShows shows;  // what the windows still shown say then
    // The program's kept relay was the source's when the run started (a
    // row may start its run with a kept relay the source does not have).
    bool relayAgreedAtStart = false;
    // The queued-error column: the press came while a query of the run
    // waited for its reply; the next Start, in the same window, its Abort
    // pressed in its status polls: its record and the boxes it showed
    // (empty when the row has no next Start for the way).
    bool queryAtPress = false;
    bool startedAgain = false;
    QString nextRecord;
    QStringList nextBoxes;
    QString noWayOut;  // why the press was none at its moment (a control still off)
    // What a window shows of the source's frequency at the end (the rows
    // that show one): its nominal label, and its checked test frequency
    // option (-1: none).
    QString nominalShown;
    int optionShown = -1;
};

// The queued-error column (TORVIMO_ABORT_WAYS=queued): at the press the
// source holds an error (-222) of the run, as a list or transient rejected
// by the source leaves one. The run's closing steps must read it out once
// its query's wait is over, or the next Start stops on it.
inline bool gQueuedError = false;

// The program's main window beside the row's run (AbortWaysProgram.cpp):
// loaded against the row's source on LAN as the program starts, handling
// SIGTERM and SIGHUP as the program does, and ending the program with it.
class ProgramBeside {
public:
    explicit ProgramBeside(LanFixture& lan);
    ~ProgramBeside();
    ProgramBeside(const ProgramBeside&) = delete;
    ProgramBeside& operator=(const ProgramBeside&) = delete;
    // The program started and linked to the source.
    bool started() const;
    void raiseSignal();
    // File > Exit or the close box of the main window (the relay question
    // is answered by the bench's dialogs).
    void exit();
    void closeBox();
    // Called once the program has taken the signal in from its event loop.
    void onReceived(std::function<void()> f);
    // Called as the main window is first asked to close: where the program
    // acts on its end (a signal taken in between a run's lines asks it at
    // once, one taken in elsewhere from the event loop later).
    void onCloseAsked(std::function<void()> f);
    bool waitForShutDown(int ms);
    bool isShutDown() const;
    QStringList windowsLeft() const;
    QWidget* mainWindow() const;

private:
    struct Parts;
    std::unique_ptr<Parts> d;
};

// Set by the table for a case with the program's main window beside the
// run: one that ends the program (ProgramWay), or the row's own way out
// pressed beside the program (the state such a way must leave).
inline std::optional<Way> gProgramWay;
inline bool EndsProgram() { return gProgramWay && ProgramWay(*gProgramWay); }

// The moment table: the press comes right after one line of the run's own
// transcript has ended (a command sent, a query's reply read), as the
// operator's click that arrives while the program goes on from it. The
// lines are counted from the program's trace of what it sends and reads,
// from the moment the row starts its run.
struct MomentPress {
    bool active = false;     // the table's case: the press comes at line `at`
    bool recording = false;  // the row's own case: the lines up to its press are counted
    int at = -1;             // the line after whose end the press comes (0 first)
    // Or after the command that ends this many commands (no query, no
    // probe): the same point of a run whose polls took another number of
    // lines before it (they follow the source's time).
    int atCommand = -1;
    int ended = 0;           // lines ended so far
    int commandsEnded = 0;   // commands among them
    qsizetype sent = 0;      // lines sent so far
    qsizetype sentAtMoment = -1;  // lines sent when line `at` ended
    bool queryOpen = false;  // a query went out and its reply is not in yet
    QStringList lines;       // the lines sent, in order
    int endedAtPress = -1;   // recording: the lines ended when the row pressed
    bool wholeRun = false;   // recording: no press, the run goes to its own end
    // The row's own test of its run going on, where the run is no run of
    // the program's (a meter read by its window's timer); a run in
    // progress when unset.
    std::function<bool()> runGoesOn;
    // The row's own test that the run is at its last stage, where closing
    // steps of its own come between its stages as well (the switching run
    // stops and reads the errors after every row): a stage's end is no end
    // of the run. At its last stage when unset.
    std::function<bool()> atLastStage;
    // The table's case: the row's run ends by itself within its moments
    // (its own end is then no way out of it).
    bool runEndsByItself = false;
    bool noRun = false;  // no run to leave at the press: none was made
    // The desktop's signal was raised at the moment (a run went on then):
    // the program ends, whatever the run has done by the time it acts.
    bool signalled = false;
    // The press came once the run had begun its own end: in the closing
    // steps it took up by itself (no way out pressed), or after it. Such a
    // press is no way out of the run.
    bool ownEnd = false;
    // The lines sent when the run's own end began: its first line in its
    // own closing steps or after it (-1 while the run goes on), fixed once
    // the press came.
    qsizetype sentAtOwnEnd = -1;
    qsizetype logBefore = 0;  // lines the source had received when the count began
    // Called as line `at` ends: a press that comes from outside the event
    // loop (the desktop's signal) arrives there, before the run goes on.
    std::function<void()> onMoment;
    bool reached() const { return sentAtMoment >= 0; }
    // The row's run was left by its press: not so where the moment table
    // counts the run's lines, where the press came at the run's own end,
    // or where the run ended before the moment's line (its polls follow
    // the source's time). The row's checks of an aborted run hold then.
    bool leftByPress() const { return !recording && (!active || (reached() && !ownEnd && !noRun)); }
    // The press is taken in now: true when the run is in its own end then
    // (no way out of a run that ends by itself), which fixes where that
    // end began.
    bool takenInAtOwnEnd()
    {
        if (!inOwnEnd())
            return false;
        markOwnEnd();
        return true;
    }
    // The press met the run at its own end (no way out of a run that ends
    // by itself): that end began by now at the latest.
    void markOwnEnd()
    {
        ownEnd = runEndsByItself;
        if (ownEnd && sentAtOwnEnd < 0)
            sentAtOwnEnd = sent;
    }
    // Where the moment falls in the source's log.
    qsizetype logAtMoment() const { return logBefore + sentAtMoment; }
    bool goesOn() const { return runGoesOn ? runGoesOn() : AnyRunInProgress() || MonitorInProgress(); }
    // In the run's own end now: over, or in closing steps no way out began.
    bool inOwnEnd() const
    {
        return !goesOn() || (InClosingSteps() && !OperatorAbortNoted() && (!atLastStage || atLastStage()));
    }
    void reset()
    {
        ended = 0;
        commandsEnded = 0;
        sent = 0;
        sentAtMoment = -1;
        queryOpen = false;
        lines.clear();
        endedAtPress = -1;
        ownEnd = false;
        noRun = false;
        signalled = false;
        sentAtOwnEnd = -1;
    }
    void lineTraced(const QString& line)
    {
        if (line.startsWith(QLatin1String("<-- "))) {
            if (queryOpen) {
                queryOpen = false;
                lineEnded();
            }
            return;
        }
        // A data block's reply is traced as its header (or its first hex
        // digits, or nothing when none came): no line sent starts so.
        static const QRegularExpression blockReply(QStringLiteral("^(#.*|[0-9A-Fa-f]{32}|)$"),
                                                   QRegularExpression::DotMatchesEverythingOption);
        if (queryOpen && blockReply.match(line).hasMatch()) {
            queryOpen = false;
            lineEnded();
            return;
        }
        // A query whose reply is read without a trace ends as the next line
        // goes out.
        if (queryOpen) {
            queryOpen = false;
            lineEnded();
        }
        // The own end is the last stretch of lines: a line of the run
        // proper (or one before the run began) starts it anew.
        if (!ownEnd) {
            if (!inOwnEnd())
                sentAtOwnEnd = -1;
            else if (sentAtOwnEnd < 0)
                sentAtOwnEnd = sent;
        }
        ++sent;
        lines << line;
        if (line.contains(QLatin1Char('?'))) {
            queryOpen = true;
        } else {
            if (!exchange::IsProbeLine(line))
                ++commandsEnded;
            lineEnded();
        }
    }
    void lineEnded()
    {
        const bool atMoment = atCommand >= 0 ? commandsEnded == atCommand : ended == at;
        if (active && atMoment && sentAtMoment < 0) {
            sentAtMoment = sent;
            if (onMoment)
                onMoment();
        }
        ++ended;
    }
};
inline MomentPress gMoment;
inline bool MomentMode() { return gMoment.active || gMoment.recording; }

// The program ends at a moment through its own event loop: the desktop's
// signal is raised as the moment's line ends and the close is asked where
// the program takes it in. Taken in between two of the run's lines it stops
// the next one; taken in during the run's last line the close waits behind
// the run, which then ends as it does by itself. A row whose run returns to
// it calls this once it has returned: the close not asked by then, the
// signal met the run at its own end, whatever the bench's press saw while
// the run still went on (the table still checks that no line of the run
// went out after the moment).
inline void SignalMomentRunReturned()
{
    if (!gMoment.active || !gMoment.reached() || gMoment.ownEnd || !EndsProgram() || *gProgramWay != Way::Signal ||
        ProgramClosing())
        return;
    gMoment.markOwnEnd();
}

// The table's benches hold the source's replies until the program has
// looked, up to the row's press (the abort table sets it; other tables'
// benches answer late from the start).
inline bool gRepliesAfterALook = false;

// The emulated source on LAN, identified, with its replies late; the
// program's waits pass at once while replies come in real time. With
// gRepliesAfterALook, until the row's press the replies are held until the
// program has looked (each goes once the press was checked with its line in
// the source's log): a press due in a query's wait comes inside it, the
// replies before it come at once. From the press on every reply is late.
struct AbortBench {
    LanFixture lan;
    QuickWaitClock clock;
    qsizetype atPress = -1;
    qsizetype boxesAtPress = 0;
    bool queryAtPress = false;
    bool relayAgreedAtStart = false;

    explicit AbortBench(int replyDelayMs)
    {
        gCmdDelay = 0;
        gMonitorCommands = false;
        gMonitorResponses = false;
        if (gProgramWay) {
            program = std::make_unique<ProgramBeside>(lan);
            connected = program->started();
            countWritten();
            program->onReceived([this] {
                mark();
                sinceSignal.start();
            });
            // The program acts on the desktop's signal where it asks its
            // close: a signal taken in inside a run's own pass that has no
            // line of the run left to hold back is answered from the event
            // loop, and reaches the run only if the run still goes on then.
            // A run that has ended by itself meanwhile was not left by it:
            // the press came at its own end (its last line or after it).
            program->onCloseAsked([] {
                if (gMoment.active && gMoment.reached() && !gMoment.ownEnd && gProgramWay == Way::Signal)
                    gMoment.takenInAtOwnEnd();
            });
        } else {
            connected = lan.connect(false);
        }
        gCmdDelay = 0;
        gMonitorCommands = false;
        gMonitorResponses = false;
        gAppTitle = "Torvimo";
        gManufacturer = "Norvane";
        gDecimalChar = '.';
        gFreqMin = 45;
        gFreqMax = 1200;
        gAcVoltLimitHigh = 300;
        gDcVoltLimitHigh = 400;
        gRelayHoldoff = 100;
        lan.src.clearLog();
        // The moments come from the transcript: late replies add nothing
        // to them but time. (The press comes once a line has ended, from
        // the bus trace, whenever its reply came.)
        lateMs = MomentMode() ? 0 : replyDelayMs;
        lan.src.setReplyDelay(lateMs);
        if (!MomentMode() && gRepliesAfterALook)
            held = std::make_unique<RepliesAfterALook>(lan.src);
        // The source plays its transients and test programs on the test's
        // time, as a real one plays them on the time the program waits on:
        // a step of two seconds takes the program's polls of two seconds,
        // not the real seconds of a run whose waits pass at once.
        lan.src.withState([this](EmulatedSource::State& s) {
            s.lists.clockMs = [this] { return clock.testMs(); };
            s.firmware.clockMs = [this] { return clock.testMs(); };
        });
        // The program's pauses without window events outside a reply's wait
        // (a relay's hold-off, the pause between two status polls, after an
        // abort) pass on the test's time as well: nothing of the program
        // runs in them, and the source's lists follow the same time. A
        // reply's wait still runs in real time.
        clock.pausesPass = [] { return !exchange::Waiting(); };
        current() = this;
    }
    ~AbortBench()
    {
        QObject::disconnect(writtenCount);
        current() = nullptr;
        lan.src.setReplyDelay(0);
        // The clock goes before the source: its thread no longer reads it.
        lan.src.withState([](EmulatedSource::State& s) {
            s.lists.clockMs = {};
            s.firmware.clockMs = {};
        });
    }
    AbortBench(const AbortBench&) = delete;
    AbortBench& operator=(const AbortBench&) = delete;
    bool connected = false;
    std::unique_ptr<ProgramBeside> program;  // the SIGTERM column's main window
    int lateMs = 0;  // how late the replies come from the press on
    std::unique_ptr<RepliesAfterALook> held;  // until the press (none at a moment)
    // The press whose wait the held replies keep (none: none).
    void watch(PressOnce* press)
    {
        if (held)
            held->watch(press);
    }
    // The replies held again, for `press`'s look (a next Start's).
    void holdRepliesFor(PressOnce* press)
    {
        if (MomentMode() || !gRepliesAfterALook)
            return;
        held.reset();
        held = std::make_unique<RepliesAfterALook>(lan.src);
        held->watch(press);
    }
    // The press came: from now on every reply is late.
    void pressCame()
    {
        if (held)
            held->pressed(lateMs);
    }
    QElapsedTimer sinceSignal;  // from the signal taken in, or the Exit or close pressed
    // The bench of the case in progress (the press asks it for the column).
    static AbortBench*& current()
    {
        static AbortBench* b = nullptr;
        return b;
    }
    EmulatedSource& src() { return lan.src; }
    ScriptedDialogs& dlg() { return lan.dlg; }

    // The bytes the program beside the run writes to the source, counted
    // from a moment nothing is on its way (the program idle, the source's
    // log settled): what the source has handled of them since.
    qint64 written = 0;
    qint64 handledAtCount = 0;
    QMetaObject::Connection writtenCount;
    void countWritten()
    {
        QTcpSocket* socket = ports().lanSocket.socket();
        if (!connected || !socket || !lan.tcp)
            return;
        settledLog();
        handledAtCount = lan.tcp->handledBytes();
        written = 0;
        writtenCount = QObject::connect(socket, &QIODevice::bytesWritten, [this](qint64 n) { written += n; });
    }
    // The lines the program wrote before the press belong before it, though
    // they may still be on their way to the source as the program takes its
    // end in: waits, running none of the program's events, until the source
    // has handled every byte written so far (false when it did not within
    // 2 s).
    bool sourceTookInWhatWasWritten()
    {
        if (!writtenCount || !lan.tcp)
            return true;
        QElapsedTimer waited;
        waited.start();
        while (lan.tcp->handledBytes() - handledAtCount < written) {
            if (waited.elapsed() > 2000)
                return false;
            QThread::usleep(100);
        }
        return true;
    }

    // Marks the press: what the program had written so far came before it.
    void mark()
    {
        // At a moment of the table, from the line after the moment on: what
        // went out between the moment and the press taken in is the run's.
        const bool atMoment = gMoment.active && gMoment.reached();
        if (!atMoment)
            QVERIFY2(sourceTookInWhatWasWritten(), "the source did not take in the lines written before the press");
        atPress = atMoment ? gMoment.logAtMoment() : src().log().size();
        if (gMoment.recording && gMoment.endedAtPress < 0)
            gMoment.endedAtPress = gMoment.ended;
        boxesAtPress = dlg().shown.size();
    }
    // The source's log once what is on its way has arrived: unchanged for
    // 60 ms, longer where the build is slower.
    QStringList settledLog() { return SettledLog(src(), 60 * Slowdown(), 2000); }
    void end(AbortSeen& seen)
    {
        if (program && EndsProgram()) {
            // The shut-down runs from the event loop once the run has
            // unwound; its last lines come after it. A desktop that ends
            // the program kills it soon after asking.
            seen.programEnded = program->waitForShutDown(10000);
            seen.advanced = gOptions[Option::Advanced];
        }
        const QStringList log = settledLog();
        if (program)
            seen.windowsLeft = program->windowsLeft();
        seen.relayOn = src().state().out.outputOn;
        seen.remote = src().state().remote;
        seen.end = SourceEnd::of(src().state());
        seen.kept = KeptEnd::now();
        seen.shows = WindowShows::now();
        seen.relayAgreedAtStart = relayAgreedAtStart;
        seen.pressed = atPress >= 0;
        seen.queryAtPress = queryAtPress;
        seen.after = atPress >= 0 ? log.mid(atPress) : QStringList();
        seen.before = atPress >= 0 ? log.mid(0, atPress) : QStringList();
        for (qsizetype i = boxesAtPress; i < dlg().shown.size(); ++i)
            seen.boxes << dlg().shown.at(i).text;
    }
};

// Presses once `ready` holds, from the event loop the run's wait turns:
// the press comes inside the run, as the operator's does. In the columns
// that end the program the press is theirs (the signal, File > Exit, the
// main window's close box), whatever the row presses otherwise.
class PressWhen : public PressOnce {
public:
    PressWhen(std::function<bool()> ready, std::function<void()> press)
        : PressOnce(gMoment.active                         ? std::function<bool()>([] { return gMoment.reached(); })
                    : gMoment.recording && gMoment.wholeRun ? std::function<bool()>([] { return false; })
                                                            : std::move(ready),
                    [press = std::move(press)] {
              // Once the run has begun its own end the press is no way out
              // of it; after its end there is no run to leave: no press (a
              // Start button pressed then starts another), unless the
              // desktop's signal was raised at the moment: the program
              // ends all the same and its shut-down is checked. What went
              // out from the moment on is still the case's to check.
              AbortBench* b = AbortBench::current();
              if (b)
                  b->pressCame();
              if (gMoment.active && gMoment.takenInAtOwnEnd()) {
                  if (!gMoment.goesOn() && !gMoment.signalled) {
                      gMoment.noRun = true;
                      if (b && gMoment.ownEnd)
                          b->atPress = gMoment.logAtMoment();
                      return;
                  }
              }
              if (b && gQueuedError) {
                  b->queryAtPress = QueryInProgress();
                  b->src().pushError(-222, QStringLiteral("Data out of range"));
              }
              if (!b || !b->program || !EndsProgram()) {
                  press();
                  return;
              }
              if (*gProgramWay == Way::Signal) {
                  if (!gMoment.active)
                      b->program->raiseSignal();
                  return;
              }
              b->mark();
              b->sinceSignal.start();
              b->dlg().answers = {*gProgramWay == Way::Exit};
              if (*gProgramWay == Way::CloseBox)
                  b->program->closeBox();
              else
                  b->program->exit();
          })
    {
        // The row starts its run next: whether the program's kept relay is
        // the source's then, and its lines are counted from here. The
        // replies are held for this press's look.
        if (AbortBench* b = AbortBench::current()) {
            b->relayAgreedAtStart = (gOutputOn == RelayState::Closed) == b->src().state().out.outputOn;
            b->watch(this);
        }
        if (!MomentMode())
            return;
        gMoment.reset();
        if (const AbortBench* b = AbortBench::current())
            gMoment.logBefore = b->lan.src.log().size();
        // At a moment the desktop's signal comes as the line ends: the
        // program holds it from then on, as it holds a signal that came
        // while it was busy, and takes it in with its next input. (A row
        // whose reading is no run of the program's says what goes on.)
        if (gMoment.active && EndsProgram() && *gProgramWay == Way::Signal)
            gMoment.onMoment = [] {
                if (AbortBench* b = AbortBench::current(); b && b->program && gMoment.goesOn()) {
                    gMoment.signalled = true;
                    b->program->raiseSignal();
                }
            };
        gMonitorCommands = true;
        gMonitorResponses = true;
        m_trace = QObject::connect(&BusTrace::instance(), &BusTrace::lineAdded,
                                   [](const QString& line) { gMoment.lineTraced(line); });
    }
    ~PressWhen()
    {
        if (AbortBench* b = AbortBench::current())
            b->watch(nullptr);
        if (!m_trace)
            return;
        QObject::disconnect(m_trace);
        gMonitorCommands = false;
        gMonitorResponses = false;
    }
    PressWhen(const PressWhen&) = delete;
    PressWhen& operator=(const PressWhen&) = delete;

private:
    QMetaObject::Connection m_trace;
};

// The queued-error column's next Start: once the case has ended, `start`
// runs the row's run again in the same window (replies as late as before),
// and `abort` presses its Abort once `ready` holds (the predicate reads the
// source's log from the new Start on). A stale error stops it before that:
// a box names the error, or its record says it failed.
inline void StartAgain(AbortBench& b, AbortSeen& seen, const std::function<bool()>& ready,
                       const std::function<void()>& abort, const std::function<void()>& start,
                       const std::function<QString()>& record)
{
    if (!gQueuedError)
        return;
    b.settledLog();
    b.src().clearLog();
    const qsizetype boxes = b.dlg().shown.size();
    b.dlg().answers = {true, true, true};
    PressOnce press(ready, [&b, &abort] {
        b.pressCame();
        abort();
    });
    b.holdRepliesFor(&press);
    start();
    b.settledLog();
    seen.startedAgain = true;
    seen.nextRecord = record();
    for (qsizetype i = boxes; i < b.dlg().shown.size(); ++i)
        seen.nextBoxes << b.dlg().shown.at(i).text;
    if (!press.done())
        seen.nextBoxes << QStringLiteral("(the next Start ended before its polls)");
}

// True once the source has received `line` n times (a query's reply is then
// held until the press has been made).
inline std::function<bool()> Received(EmulatedSource& src, const QString& line, int n = 1)
{
    return [&src, line, n] { return src.log().count(line) >= n; };
}

// True once the source has received `line` n times after `first`.
inline std::function<bool()> ReceivedAfter(EmulatedSource& src, const QString& first, const QString& line, int n = 1)
{
    return [&src, first, line, n] {
        const QStringList log = src.log();
        const qsizetype at = log.indexOf(first);
        return at >= 0 && log.mid(at + 1).count(line) >= n;
    };
}

// A row: the run's closing steps (every line after the press must match
// one), whether an abort must be among them, and what its record says.
struct AbortRow {
    QString name;
    QList<Stage> stages;
    QList<Way> ways;
    QStringList closing;     // patterns of the closing lines
    bool needsAbort = true;  // the run stops the source with an abort
    QString aborted;         // pattern the record must match
    void (*run)(Stage, Way, AbortSeen&) = nullptr;
    // How the row's Abort and its window's ways out compare.
    enum class Ends {
        AsAbort,             // every way leaves the source as Abort does
        CloseRestoresMore,   // the window's close puts the source back as it found it
        AbortOpensTheRelay,  // the row's Abort is the window's relay switch
    } ends = Ends::AsAbort;
};

// The rows (AbortWaysRuns*.cpp).
namespace abortways {
void iec(Stage, Way, AbortSeen&);
void dcRipple(Stage, Way, AbortSeen&);
void firmwareDo160(Stage, Way, AbortSeen&);
void firmwareMil704(Stage, Way, AbortSeen&);
void firmwareDo160TwoTests(Stage, Way, AbortSeen&);
void firmwareMil704TwoTests(Stage, Way, AbortSeen&);
void firmwareMs704Advanced(Stage, Way, AbortSeen&);
void transientProgram(Stage, Way, AbortSeen&);
void modulation(Stage, Way, AbortSeen&);
void sequencer(Stage, Way, AbortSeen&);
void sequencerShortDwell(Stage, Way, AbortSeen&);
void tableDo160(Stage, Way, AbortSeen&);
void transientList(Stage, Way, AbortSeen&);
void macro(Stage, Way, AbortSeen&);
void switchingRun(Stage, Way, AbortSeen&);
void measurementCalibration(Stage, Way, AbortSeen&);
void hfCalibration(Stage, Way, AbortSeen&);
void outputCheck(Stage, Way, AbortSeen&);
void harmonicLog(Stage, Way, AbortSeen&);
void traceCapture(Stage, Way, AbortSeen&);
void measurementLog(Stage, Way, AbortSeen&);
void wattHourMeter(Stage, Way, AbortSeen&);
// The same runs through their windows' own controls (AbortWaysWindowRuns.cpp).
void tableDo160Window(Stage, Way, AbortSeen&);
void switchingWindow(Stage, Way, AbortSeen&);
void transientListWindow(Stage, Way, AbortSeen&);
// The advanced MIL-STD-704 window's measurements after the tests, on a
// variable-frequency group (its restores' moments, AbortWaysRuns.cpp).
void firmwareMs704AfterTests(Way, AbortSeen&);
// The sequencer's three steps while an idle window beside it is closed
// (its close aborts nothing of another window's run): the run's status.
QString sequencerBesideAnIdleWindowClosed(Way);
// The openers of the rows' windows, registered once (AbortWaysRuns.cpp).
void RegisterRowWindows();
}  // namespace abortways

// The row's window `name` as its menu item opens it: through the window
// registry's opener, with the attributes the menu gives it; nullptr when it
// did not open. The row checks it with QVERIFY_OPENED_BY_REGISTRY.
template <class W>
QPointer<W> OpenRowWindow(const QString& name)
{
    abortways::RegisterRowWindows();
    return OpenAsTheMenuDoes<W>(name);
}

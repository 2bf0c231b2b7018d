#include "LinkHealth.h"
#include "CommandServices.h"
#include "Discovery.h"
#include "Exchange.h"
#include "Lan.h"
#include "Links.h"
#include "SourceState.h"
#include "UiHooks.h"
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <utility>
#include <vector>

namespace {
LinkHealth g_health = LinkHealth::Up;
int g_unanswered = 0;
int g_late = 0;
// The reply time-out the late replies' queries had (0: none told yet).
qint64 g_lateTimeoutMs = 0;
int g_runs = 0;
int g_abortRuns = 0;  // of them, those the source's abort stops
// The monitors in progress (a monitor started beside another is refused,
// so there is one at most but for tests), innermost last: each with the
// place its own code runs in, and whether its own Stop or Abort was pressed.
struct Monitor {
    QString name;
    CodePlace place;
    bool stopped = false;
};
std::vector<Monitor>& monitors()
{
    static std::vector<Monitor> m;
    return m;
}
// The code running now is a monitor's own, and its Stop or Abort was pressed.
bool stoppedMonitorHere()
{
    const CodePlace here = CodePlaceHere();
    for (const Monitor& m : monitors())
        if (m.stopped && m.place == here)
            return true;
    return false;
}
bool g_operatorAbort = false;
// The program's close sent the source's abort for the runs in progress.
bool g_closeAbortSent = false;
// The run's closing abort as the program's close finds it, and whether the
// close waits for that abort's end.
RunClosingAbort g_runClosingAbort = RunClosingAbort::None;
bool g_closeAbortOwed = false;
int g_closingSteps = 0;
// The monitors must end for a link change, which waits for them; the
// monitors' names for the operator.
bool g_endMonitors = false;
QStringList g_endingMonitors;
struct LinkChange {
    QPointer<QObject> context;
    std::function<void()> then;
};
std::vector<LinkChange>& linkChanges()
{
    static std::vector<LinkChange> l;
    return l;
}

// Where the link that failed goes, as the box names it: the port or the
// peer that was tried (the terminal and Verify try the dialog's settings,
// not the stored ones).
QString linkPlace()
{
    LinkPorts& p = ports();
    switch (gInterfaceType) {
    case LinkKind::Rs232: return QStringLiteral("COM") + QString::number(p.serialPort.portNumber());
    case LinkKind::Gpib: return QStringLiteral("IEEE-488 #") + QString::number(gGpibAddress);
    case LinkKind::Lan: {
        const QString peer = p.lanSocket.peerName();
        return QStringLiteral("IP# ") + (peer.isEmpty() ? gIpAddress : peer);
    }
    default: return QString();
    }
}

void markDown(LinkHealth why)
{
    // Simulation has no link to lose; a link already down is reported once.
    if (g_health != LinkHealth::Up || gInterfaceType == LinkKind::None)
        return;
    // Marked before the box: handlers that run while it is up send nothing.
    g_health = why;
    // While the program ends nobody is told: the shut-down goes on to its
    // end without a box.
    if (ProgramEnding())
        return;
    ui::SetStatusText(1, LinkDownText());
    ui::SetStatusText(5, LinkStatusText());
    dialogs().message(LinkDownText() + " (" + linkPlace() +
                          ").\r\nNothing more is sent to it until the link is opened again in Interface Settings.",
                      gAppTitle, MsgIcon::Critical);
}
}  // namespace

namespace {
struct Stopper {
    int id;
    std::function<void()> stop;
};
std::vector<Stopper>& stoppers()
{
    static std::vector<Stopper> s;
    return s;
}
int g_nextStopper = 0;
bool g_stoppingForShutDown = false;
}  // namespace

namespace {
// Why a command of the run in progress never reached the source; empty
// while none was lost.
QString g_dropped;
struct Deferred {
    QPointer<QObject> context;
    std::function<void()> setUp;
};
std::vector<Deferred>& deferred()
{
    static std::vector<Deferred> d;
    return d;
}
// The set-ups in progress: the event-loop level and the depth of event
// passes each began at. Its own waits turn events deeper at its level;
// what it does itself (a run it starts) is no other exchange's. A modal
// window it opens has no loop of its own: the window's runs start from the
// program's loop once the set-up has returned.
struct SetUpAt {
    int level;
    int depth;
};
std::vector<SetUpAt>& setUps()
{
    static std::vector<SetUpAt> l;
    return l;
}
int loopLevel() { return QThread::currentThread()->loopLevel(); }
bool setUpWaiting()
{
    return !setUps().empty() && setUps().back().level == loopLevel() &&
           Clock::eventPassDepth() > setUps().back().depth;
}
struct SetUpMark {
    SetUpMark() { setUps().push_back({loopLevel(), Clock::eventPassDepth()}); }
    ~SetUpMark() { setUps().pop_back(); }
    SetUpMark(const SetUpMark&) = delete;
    SetUpMark& operator=(const SetUpMark&) = delete;
};

// The link change that waited for the monitors goes on once the last of
// them has ended, back in the event loop: the operator is told first.
void monitorsEnded()
{
    if (!g_endMonitors || MonitorInProgress())
        return;
    g_endMonitors = false;
    const QStringList names = std::exchange(g_endingMonitors, {});
    std::vector<LinkChange> waiting;
    waiting.swap(linkChanges());
    QTimer::singleShot(0, [names, waiting = std::move(waiting)] {
        const QString which = QStringLiteral("The ") + names.join(QStringLiteral(" and the "));
        dialogs().message(which + (names.size() > 1 ? QStringLiteral(" were") : QStringLiteral(" was")) +
                              QStringLiteral(" stopped before the link to the AC source changed.\r\n"
                                             "Nothing of the new link is read into it; a log file it wrote "
                                             "is closed with its readings so far."),
                          gAppTitle, MsgIcon::Information);
        for (const LinkChange& c : waiting)
            if (c.context)
                c.then();
    });
}

// The set-ups that waited run once the last run has ended, each back in the
// event loop (the run that ended is still unwinding here).
void runEnded()
{
    if (AnyRunInProgress())
        return;
    monitorsEnded();
    g_dropped.clear();
    g_closeAbortSent = false;
    g_operatorAbort = false;
    g_runClosingAbort = RunClosingAbort::None;
    g_closeAbortOwed = false;
    // The next run asks its questions again.
    RunQuestionsOver();
    std::vector<Deferred> waiting;
    waiting.swap(deferred());
    for (Deferred& d : waiting)
        if (d.context)
            QTimer::singleShot(0, d.context.data(), [c = d.context, f = std::move(d.setUp)] {
                if (c)
                    WhenNoRunInProgress(c.data(), f);
            });
}
}  // namespace

StoppableRun::StoppableRun(std::function<void()> stop) : m_id(++g_nextStopper)
{
    // A new run starts with a new abort state.
    if (!AnyRunInProgress()) {
        g_operatorAbort = false;
        g_closeAbortSent = false;
        g_runClosingAbort = RunClosingAbort::None;
        g_closeAbortOwed = false;
        NewRunQuestions();
    }
    stoppers().push_back({m_id, std::move(stop)});
}

StoppableRun::~StoppableRun()
{
    auto& s = stoppers();
    s.erase(std::remove_if(s.begin(), s.end(), [this](const Stopper& x) { return x.id == m_id; }), s.end());
    runEnded();
}

bool AnyRunInProgress() { return g_runs > 0 || !stoppers().empty(); }

bool ExchangeWaiting()
{
    return gQueryBusy || exchange::Waiting() || gReadStateBusy || gConfigBusy || gCatalogBusy || setUpWaiting();
}

QString RunStartRefusal()
{
    if (AnyRunInProgress())
        return RunRefusedText;
    if (MonitorInProgress())
        return MonitorRunningText();
    if (ExchangeWaiting())
        return ExchangeWaitingText;
    return QString();
}

QString ActionStartRefusal()
{
    if (AnyRunInProgress())
        return RunRefusedText;
    if (ExchangeWaiting())
        return ExchangeWaitingText;
    return QString();
}

bool MonitorInProgress() { return !monitors().empty(); }

QString MonitorName() { return monitors().empty() ? QString() : monitors().back().name; }

QString MonitorRunningText()
{
    return QStringLiteral("Not started: the ") + MonitorName() +
           QStringLiteral(" is running. Start again when it has ended.");
}

bool LongOperationInProgress() { return AnyRunInProgress() || MonitorInProgress(); }

bool EndMonitorsBeforeLinkChange(QObject* context, std::function<void()> then)
{
    if (!MonitorInProgress())
        return false;
    g_endMonitors = true;
    for (const Monitor& m : monitors())
        if (!g_endingMonitors.contains(m.name))
            g_endingMonitors << m.name;
    linkChanges().push_back({context, std::move(then)});
    return true;
}

bool MonitorsMustEnd() { return g_endMonitors && MonitorInProgress(); }

bool WhenNoRunInProgress(QObject* context, std::function<void()> setUp)
{
    if (AnyRunInProgress()) {
        deferred().push_back({context, std::move(setUp)});
        return false;
    }
    if (ExchangeWaiting()) {
        // No run to wait for: tried again shortly, once the exchange is over.
        QTimer::singleShot(100, context, [c = QPointer<QObject>(context), f = std::move(setUp)] {
            if (c)
                WhenNoRunInProgress(c.data(), f);
        });
        return false;
    }
    // Runs and the set-ups that waited stay out of this one's waits.
    const SetUpMark mark;
    setUp();
    return true;
}

void NoteOperatorAbort()
{
    // Beside a monitor alone no run is there to abort: another window's
    // Abort stops nothing of the monitor nor of any other exchange.
    if (!AnyRunInProgress())
        return;
    g_operatorAbort = true;
    NoteAbortPlace();
    // The run's own questions open now go with it, unanswered.
    CloseRunQuestions();
}

void NoteMonitorStop(const LongOperation& monitor)
{
    for (auto it = monitors().rbegin(); it != monitors().rend(); ++it)
        if (it->name == monitor.text()) {
            it->stopped = true;
            return;
        }
}

bool AbortRefusesTraffic() { return (g_operatorAbort || stoppedMonitorHere()) && g_closingSteps == 0; }

bool OperatorAbortNoted() { return g_operatorAbort; }

void NoteCloseAbortSent()
{
    if (RunInProgress())
        g_closeAbortSent = true;
}

bool CloseAbortSent() { return g_closeAbortSent; }

RunClosingAbort RunClosingAbortState() { return g_runClosingAbort; }

bool NoteRunLineHanded(bool abort)
{
    if (!InClosingSteps()) {
        g_runClosingAbort = RunClosingAbort::None;
        return false;
    }
    if (!abort)
        return false;
    g_runClosingAbort = AbortStopsRunInProgress() ? RunClosingAbort::OnItsWay : RunClosingAbort::None;
    return g_runClosingAbort == RunClosingAbort::OnItsWay;
}

bool NoteRunClosingAbortLeft(bool written)
{
    g_runClosingAbort = written ? RunClosingAbort::Written : RunClosingAbort::None;
    return std::exchange(g_closeAbortOwed, false);
}

void NoteCloseAbortOwed() { g_closeAbortOwed = true; }

bool InClosingSteps() { return g_closingSteps > 0; }

ClosingSteps::ClosingSteps() { ++g_closingSteps; }
ClosingSteps::~ClosingSteps() { --g_closingSteps; }

void NoteCommandDropped()
{
    if (AnyRunInProgress())
        g_dropped = QStringLiteral("A command to the AC source was dropped while another request waited for its reply");
}

void NoteCommandRefused()
{
    if (AnyRunInProgress())
        g_dropped = QStringLiteral("A command to the AC source was refused by the bus");
}

void StopRunsForShutDown()
{
    // The runs' stops talk to the source past their own hold.
    const ShutDownTurn shutDown;
    g_stoppingForShutDown = true;
    if (AnyRunInProgress())
        CloseRunQuestions();
    // A run unregisters itself as it stops: each is looked up afresh.
    while (!stoppers().empty()) {
        const Stopper next = stoppers().front();
        next.stop();
        auto& s = stoppers();
        s.erase(std::remove_if(s.begin(), s.end(), [&](const Stopper& x) { return x.id == next.id; }), s.end());
    }
    g_stoppingForShutDown = false;
}

RunScope::RunScope(const LongOperation& op) : m_name(op.text()), m_kind(op.kind), m_stop(op.stop) { begin(); }

RunScope::RunScope(const QString& run, RunStop stop) : m_name(run), m_kind(OperationKind::Run), m_stop(stop)
{
    begin();
}

void RunScope::begin()
{
    // A new run starts with a new abort state.
    if (!LongOperationInProgress()) {
        g_operatorAbort = false;
        g_closeAbortSent = false;
        g_runClosingAbort = RunClosingAbort::None;
        g_closeAbortOwed = false;
    }
    if (m_kind == OperationKind::Monitor) {
        // Nothing held between the passes (MonitorPass takes each).
        monitors().push_back({m_name, CodePlaceHere()});
        return;
    }
    if (!AnyRunInProgress())
        NewRunQuestions();
    m_hold.emplace(m_name);
    m_turn.emplace(*m_hold);
    ++g_runs;
    if (m_stop == RunStop::Abort)
        ++g_abortRuns;
}

RunScope::~RunScope()
{
    if (m_kind == OperationKind::Monitor) {
        auto& m = monitors();
        if (auto it = std::find_if(m.rbegin(), m.rend(), [this](const Monitor& x) { return x.name == m_name; });
            it != m.rend())
            m.erase(std::next(it).base());
        runEnded();
        return;
    }
    --g_runs;
    if (m_stop == RunStop::Abort)
        --g_abortRuns;
    runEnded();
    m_turn.reset();
    m_hold.reset();
}

MonitorPass::MonitorPass(const RunScope& monitor, bool admitGuests) : m_hold(monitor.name(), OperationKind::Monitor)
{
    if (admitGuests)
        m_hold.admitGuests();
}

bool RunInProgress() { return g_runs > 0; }
bool AbortStopsRunInProgress() { return g_abortRuns > 0; }

LinkHealth CurrentLinkHealth() { return g_health; }

bool LinkIsDown() { return g_health != LinkHealth::Up; }

QString LinkDownText()
{
    switch (g_health) {
    case LinkHealth::Lost: return QStringLiteral("Connection to the AC source lost");
    case LinkHealth::Silent: return QStringLiteral("The AC source stopped answering");
    case LinkHealth::Up: break;
    }
    return QString();
}

bool RunMustStop(bool linked) { return (linked && LinkIsDown()) || ProgramClosing() || !g_dropped.isEmpty(); }

QString RunStopText()
{
    if (LinkIsDown())
        return LinkDownText();
    if (!g_dropped.isEmpty())
        return g_dropped;
    if (MonitorsMustEnd())
        return QStringLiteral("The link to the AC source is being changed");
    return ProgramClosing() || g_stoppingForShutDown ? QStringLiteral("The program is closing") : QString();
}

QString RunStoppedStatus() { return QStringLiteral("Test stopped: ") + RunStopText() + QLatin1Char('.'); }

QString LinkDownResult() { return RunStopText().isEmpty() ? QString() : QStringLiteral("Aborted: ") + RunStopText(); }

void ReportLinkLost() { markDown(LinkHealth::Lost); }

void NoteQueryAnswered() { g_unanswered = 0; }

int UnansweredQueries() { return g_unanswered; }

bool NoteQueryUnanswered() { return ++g_unanswered >= MaxUnansweredQueries; }

void ReportSourceSilent() { markDown(LinkHealth::Silent); }

void ResetLinkHealth()
{
    ForgetToldReadBacks();
    exchange::ForgetOutOfStep();
    g_dropped.clear();
    g_operatorAbort = false;
    g_closeAbortSent = false;
    g_runClosingAbort = RunClosingAbort::None;
    g_closeAbortOwed = false;
    g_health = LinkHealth::Up;
    g_unanswered = 0;
    g_late = 0;
    g_lateTimeoutMs = 0;
}

int LateReplies() { return g_late; }

QString LateRepliesText()
{
    // The time-out the late queries had (their own, or the link's standing
    // one); before any, the link's own: the LAN's setting, or the standing
    // second of the serial port and the GPIB board. The advice is the link's.
    const bool lan = gInterfaceType == LinkKind::Lan;
    const qint64 timeoutMs = g_lateTimeoutMs > 0 ? g_lateTimeoutMs
                             : lan               ? qint64(gLanTimeout)
                                                 : exchange::SerialLinkTimeoutMs;
    const QString path = lan                                      ? QStringLiteral("the network path")
                         : gInterfaceType == LinkKind::Rs232     ? QStringLiteral("the serial cable")
                                                                 : QStringLiteral("the GPIB cable");
    return "The AC source answers later than the reply time-out of " + QString::number(timeoutMs) + " ms (" +
           linkPlace() + ").\r\nIts late replies are dropped: the queries they belong to read no reply.\r\nCheck " +
           path + " to the source.";
}

void NoteLateReplies(int count)
{
    if (count <= 0)
        return;
    g_unanswered = 0;
    // The late replies are those of the queries that gave up waiting: the
    // last of them names the time-out.
    if (const qint64 ms = exchange::OwedReplyTimeoutMs(); ms > 0)
        g_lateTimeoutMs = ms;
    const bool tell = g_late < LateRepliesToReport && g_late + count >= LateRepliesToReport;
    g_late += count;
    if (tell && gInterfaceType != LinkKind::None && !ProgramEnding()) {
        ui::SetStatusText(1, QStringLiteral("The AC source answers later than the reply time-out"));
        dialogs().message(LateRepliesText(), gAppTitle, MsgIcon::Exclamation);
    }
}

QString LinkStatusText()
{
    QString text;
    switch (gInterfaceType) {
    case LinkKind::Rs232: text = QStringLiteral("USB/COM") + QString::number(gCommPort); break;
    case LinkKind::Gpib: text = QStringLiteral("IEEE-488 #") + QString::number(gGpibAddress); break;
    case LinkKind::Lan: text = QStringLiteral("IP# ") + gIpAddress; break;
    default: return QStringLiteral("Simulation");
    }
    switch (g_health) {
    case LinkHealth::Lost: return text + QStringLiteral(" - connection lost");
    case LinkHealth::Silent: return text + QStringLiteral(" - not answering");
    case LinkHealth::Up: break;
    }
    return text;
}

#include "LinkHealth.h"
#include "CommandServices.h"
#include "SourceState.h"
#include "UiHooks.h"
#include <platform/Dialogs.h>
#include <algorithm>
#include <vector>

namespace {
LinkHealth g_health = LinkHealth::Up;
int g_unanswered = 0;
int g_runs = 0;

// Where the link goes, as the box names it.
QString linkPlace()
{
    switch (gInterfaceType) {
    case LinkKind::Rs232: return QStringLiteral("COM") + QString::number(gCommPort);
    case LinkKind::Gpib: return QStringLiteral("IEEE-488 #") + QString::number(gGpibAddress);
    case LinkKind::Lan: return QStringLiteral("IP# ") + gIpAddress;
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

StoppableRun::StoppableRun(std::function<void()> stop) : m_id(++g_nextStopper)
{
    stoppers().push_back({m_id, std::move(stop)});
}

StoppableRun::~StoppableRun()
{
    auto& s = stoppers();
    s.erase(std::remove_if(s.begin(), s.end(), [this](const Stopper& x) { return x.id == m_id; }), s.end());
}

void StopRunsForShutDown()
{
    g_stoppingForShutDown = true;
    // A run unregisters itself as it stops: each is looked up afresh.
    while (!stoppers().empty()) {
        const Stopper next = stoppers().front();
        next.stop();
        auto& s = stoppers();
        s.erase(std::remove_if(s.begin(), s.end(), [&](const Stopper& x) { return x.id == next.id; }), s.end());
    }
    g_stoppingForShutDown = false;
}

RunScope::RunScope() { ++g_runs; }
RunScope::~RunScope() { --g_runs; }
bool RunInProgress() { return g_runs > 0; }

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

bool RunMustStop(bool linked) { return (linked && LinkIsDown()) || ProgramClosing(); }

QString RunStopText()
{
    if (LinkIsDown())
        return LinkDownText();
    return ProgramClosing() || g_stoppingForShutDown ? QStringLiteral("The program is closing") : QString();
}

QString RunStoppedStatus() { return QStringLiteral("Test stopped: ") + RunStopText() + QLatin1Char('.'); }

QString LinkDownResult() { return RunStopText().isEmpty() ? QString() : QStringLiteral("Aborted: ") + RunStopText(); }

void ReportLinkLost() { markDown(LinkHealth::Lost); }

void NoteQueryAnswered() { g_unanswered = 0; }

int UnansweredQueries() { return g_unanswered; }

void NoteQueryUnanswered()
{
    if (++g_unanswered >= MaxUnansweredQueries)
        markDown(LinkHealth::Silent);
}

void ResetLinkHealth()
{
    g_health = LinkHealth::Up;
    g_unanswered = 0;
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

#include "SourceOwner.h"
#include "LinkHealth.h"
#include "UiHooks.h"
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <QPointer>
#include <QThread>
#include <optional>
#include <vector>

namespace {
// Objects that hold the source now (a run inside a run adds one); the name
// of the run that took it; whether it lets guests in.
int g_holds = 0;
QString g_run;
OperationKind g_kind = OperationKind::Run;
bool g_guests = false;
// Each taking of the source: a turn of an earlier holder is no turn of the
// present one.
int g_taking = 0;
int g_shutDown = 0;
// What waits for the source to be free.
std::vector<std::function<void()>> g_whenFreed;
// Who is told as a run takes the source and lets it go.
struct HoldListener {
    QPointer<QObject> context;
    std::function<void(bool)> changed;
};
std::vector<HoldListener>& holdListeners()
{
    static std::vector<HoldListener> l;
    return l;
}
void tellHoldListeners(bool held)
{
    auto& l = holdListeners();
    std::erase_if(l, [](const HoldListener& x) { return x.context.isNull(); });
    const auto now = l;
    for (const HoldListener& x : now)
        if (x.context)
            x.changed(held);
}

using Place = CodePlace;
Place here() { return CodePlaceHere(); }

struct Turn {
    Place place;
    int taking;
};
// Where the operator's abort of the holding run was pressed: its abort and
// closing steps go out from there.
std::optional<Place> g_abortAt;

std::vector<Turn>& turns()
{
    static std::vector<Turn> t;
    return t;
}

bool holdersTurn()
{
    const auto& t = turns();
    return !t.empty() && t.back().taking == g_taking && t.back().place == here();
}

bool atTheAbort() { return OperatorAbortNoted() && g_abortAt && *g_abortAt == here(); }

bool pushTurn()
{
    if (g_holds == 0)
        return false;
    turns().push_back({here(), g_taking});
    return true;
}

void popTurn(bool pushed)
{
    if (pushed && !turns().empty())
        turns().pop_back();
}
}  // namespace

CodePlace CodePlaceHere() { return {Clock::eventPass(), QThread::currentThread()->loopLevel()}; }

SourceHold::SourceHold(const QString& run, OperationKind kind)
{
    // A question asked from the run's own turn is the run's (Dialogs.h).
    SetRunTurnTest(&holdersTurn);
    if (g_holds == 0) {
        ++g_taking;
        g_run = run.isEmpty() ? QStringLiteral("test in progress") : run;
        g_kind = kind;
        g_guests = false;
        m_holds = true;
    } else {
        // A run inside the run holds it too; anything else holds nothing.
        m_holds = holdersTurn();
    }
    if (m_holds) {
        ++g_holds;
        m_taking = g_taking;
        if (g_holds == 1 && g_kind == OperationKind::Run)
            tellHoldListeners(true);
    }
}

SourceHold::~SourceHold()
{
    // A hold that a reset of the services (tests) already let go of.
    if (!m_holds || m_taking != g_taking)
        return;
    if (--g_holds == 0) {
        const bool run = g_kind == OperationKind::Run;
        g_run.clear();
        g_kind = OperationKind::Run;
        g_guests = false;
        g_abortAt.reset();
        if (run)
            tellHoldListeners(false);
        auto waiting = std::move(g_whenFreed);
        g_whenFreed.clear();
        for (auto& then : waiting)
            then();
    }
}

bool SourceHold::holds() const { return m_holds && m_taking == g_taking; }

void SourceHold::admitGuests()
{
    if (holds())
        g_guests = true;
}

OwnerTurn::OwnerTurn(const SourceHold& hold) : m_turn(hold.holds() && pushTurn()) {}
OwnerTurn::~OwnerTurn() { popTurn(m_turn); }

GuestTurn::GuestTurn() : m_turn(g_guests && pushTurn()) {}
GuestTurn::~GuestTurn() { popTurn(m_turn); }

ShutDownTurn::ShutDownTurn() { ++g_shutDown; }
ShutDownTurn::~ShutDownTurn() { --g_shutDown; }
bool ShutDownUnderWay() { return g_shutDown > 0; }

void NoteAbortPlace()
{
    if (g_holds > 0)
        g_abortAt = here();
}

bool SourceRefusesHere()
{
    if (g_holds == 0 || g_shutDown > 0 || holdersTurn())
        return false;
    // The run's own Abort or Stop: once it has noted the operator's abort,
    // its closing steps go out from where it was pressed.
    return !(InClosingSteps() && atTheAbort());
}

bool SourceRefusesUrgent()
{
    if (g_holds == 0 || g_shutDown > 0 || holdersTurn())
        return false;
    return !atTheAbort();
}

QString SourceHolder() { return g_run; }

bool RunHoldsSource() { return g_holds > 0 && g_kind == OperationKind::Run; }

QString SourceRefusalText()
{
    return QStringLiteral("Not sent to the AC source: the ") + g_run + QStringLiteral(" holds it until it ends.");
}

void TellSourceRefusal() { ui::SetStatusText(1, SourceRefusalText()); }

void WhenSourceFreed(std::function<void()> then)
{
    if (g_holds == 0)
        then();
    else
        g_whenFreed.push_back(std::move(then));
}

void OnSourceHoldChanged(QObject* context, std::function<void(bool held)> changed)
{
    holdListeners().push_back({context, std::move(changed)});
}

void ResetSourceOwnerForTests()
{
    if (g_holds > 0 && g_kind == OperationKind::Run)
        tellHoldListeners(false);
    g_kind = OperationKind::Run;
    g_whenFreed.clear();
    ++g_taking;
    g_holds = 0;
    g_run.clear();
    g_guests = false;
    g_shutDown = 0;
    g_abortAt.reset();
    turns().clear();
}

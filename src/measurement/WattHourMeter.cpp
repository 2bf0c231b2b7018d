#include "WattHourMeter.h"
#include "MeasurementCycle.h"
#include <core/LinkHealth.h>
#include <core/StartGate.h>
#include <core/CommandServices.h>
#include <core/InputHold.h>
#include <core/Numbers.h>
#include <core/RuntimeError.h>
#include <core/SourceState.h>
#include <platform/NumberText.h>
#include <QTime>
#include <cmath>

namespace meas {

namespace {
QString whText(double v, const char* mask)
{
    return numtext::formatMask(v, QString::fromLatin1(mask), numtext::workstationDecimalChar()) + QLatin1Char(' ');
}

// Clears the busy flag however the tick ends.
struct BusyScope {
    bool& inTick;
    explicit BusyScope(bool& t) : inTick(t) { inTick = true; }
    ~BusyScope()
    {
        gWhmBusy = false;
        inTick = false;
    }
};
}  // namespace

QList<int> WattHourMeter::phasesRead(bool threePhase, bool splitPhase)
{
    if (!threePhase)
        return {0};
    return splitPhase ? QList<int>{0, 2} : QList<int>{0, 1, 2};
}

int WattHourMeter::plotHours(const QString& text)
{
    const qint64 h = numtext::roundHalfEven(ParseSingle(text));
    return int(std::clamp<qint64>(h, 1, 168));
}

bool WattHourMeter::runningReply(const QString& reply)
{
    return reply.contains(QLatin1String("on"), Qt::CaseInsensitive) || reply.contains(QLatin1Char('1'));
}

QString WattHourMeter::elapsedText(const QString& reply, QString* timeLabel)
{
    QString text;
    QString rest = reply;
    int comma;
    while ((comma = int(rest.indexOf(QLatin1Char(',')))) >= 0) {
        text += numtext::formatMask(numtext::leadingNumber(rest.left(comma)), QStringLiteral("00"), QLatin1Char('.'))
                + QLatin1Char(':');
        rest = rest.mid(comma + 1);
    }
    if (timeLabel)
        *timeLabel = text;
    return text + numtext::formatMask(numtext::leadingNumber(rest), QStringLiteral("000"), QLatin1Char('.'));
}

std::optional<bool> WattHourMeter::queryRunning(bool linked)
{
    if (!linked)
        return false;
    const GuestTurn guest;
    if (SourceRefusesHere())
        return std::nullopt;
    const ExchangeInputHold held;
    return runningReply(Query(0, QStringLiteral("whm:stat?"), 1));
}

void WattHourMeter::start(bool linked)
{
    const GuestTurn guest;
    if (linked)
        SendCommand(0, QStringLiteral("whm:stat 1"));
    else
        resetSimulation();
    m_plotIndex = 0;
    for (int g = 0; g < GraphCount; ++g)
        clearPlot(g);
}

bool WattHourMeter::stop(bool linked)
{
    if (holdText(linked))
        return false;
    const GuestTurn guest;
    if (linked)
        SendCommand(0, QStringLiteral("whm:stat 0"));
    return true;
}

std::optional<QString> WattHourMeter::holdText(bool linked) const
{
    if (m_inTick)
        return QStringLiteral("Watt Hour Measurement");
    if (gMeasBusy)
        return HeldForPassText;
    // The meter's commands select phases and coupling: sent between the
    // steps of a run they would change what the run reads, and inside
    // another exchange's wait they would be dropped. The measurement cycle
    // takes turns with the meter through the busy flags; the simulated meter
    // sends nothing.
    if (linked && AnyRunInProgress() && !CycleRunning())
        return HeldForRunText;
    // A Start of a run waits for the exchange in progress: no tick of the
    // meter comes between that exchange and the run.
    if (linked && StartWaiting())
        return HeldForRunText;
    if (linked && ExchangeWaiting())
        return HeldForExchangeText;
    // Inside another monitor's pass (a tick come in one of its dwells) that
    // does not take turns with the meter: the reading waits for its end.
    if (linked && !SourceHolder().isEmpty()) {
        const GuestTurn guest;
        if (SourceRefusesHere())
            return HeldForExchangeText;
    }
    return std::nullopt;
}

void WattHourMeter::resetSimulation()
{
    m_simSeconds = 0;
    m_wh = {};
}

void WattHourMeter::clearPlot(int graph)
{
    m_plot[size_t(graph)].fill(0.0f);
}

void WattHourMeter::readLinked(const WattHourSetup& s, const QList<int>& phases, Tick& t)
{
    // Each reading is one pass of a monitor: the source is the meter's from
    // its first line to its last, input made in any window meanwhile goes
    // out once it is over. Beside the measurement cycle the reading takes
    // its turn between a pass's lines, as the busy flags let it.
    const RunScope monitor(ops::WattHourMeter);
    const GuestTurn guest;
    const MonitorPass pass(monitor);
    // What the tick has set in the source so far: a tick cut short (the
    // program's end refuses its next line) gives the source the selection
    // and coupling its last lines would have left, as its closing steps.
    TickSettings set{phases.last() + 1, s.threePhase};
    try {
        readPhases(s, phases, t, set);
    } catch (...) {
        restoreCutTick(set);
        throw;
    }
    restoreCutTick(set);
}

void WattHourMeter::readPhases(const WattHourSetup& s, const QList<int>& phases, Tick& t, TickSettings& set)
{
    const QString etim = Query(0, QStringLiteral("whm:etim?"), 1);
    if (ReplyNumber(etim))
        t.elapsed = elapsedText(etim, &t.timeLabel);
    SendCommand(0, QStringLiteral("inst:coup none"));
    if (LastLineWentOut()) {
        set.touched = true;
        set.coupled = false;
    }
    for (int k : phases) {
        SendCommand(0, QStringLiteral("inst:nsel ") + QString::number(k + 1));
        if (LastLineWentOut()) {
            set.touched = true;
            set.selected = k + 1;
        }
        // No reading (none came, or one that is no number): the readout
        // stays as it was, never 0.
        const std::optional<double> v = ReplyNumber(Query(0, QStringLiteral("whm:who?"), 1));
        if (!v)
            continue;
        t.readouts[size_t(k)] = whText(*v, "###0.000");
        m_wh[size_t(k)] = *v;
    }
    if (s.threePhase) {
        SendCommand(0, QStringLiteral("inst:coup all"));
        if (LastLineWentOut())
            set.coupled = true;
        if (const std::optional<double> v = ReplyNumber(Query(0, QStringLiteral("whm:who?"), 1))) {
            t.readouts[SumGraph] = whText(*v, "###0.000");
            m_wh[SumGraph] = std::round(*v * 1000.0) / 1000.0;
        }
    }
}

void WattHourMeter::restoreCutTick(const TickSettings& set)
{
    // Nothing of it reached the source, or its own lines left the source
    // as a whole tick does.
    const bool coupledAsLeft = set.coupled == set.coupleAll;
    if (!set.touched || (coupledAsLeft && set.selected == set.lastPhase))
        return;
    const ClosingSteps closing;
    if (set.selected != set.lastPhase)
        SendCommand(0, QStringLiteral("inst:nsel ") + QString::number(set.lastPhase));
    if (set.coupleAll && !set.coupled)
        SendCommand(0, QStringLiteral("inst:coup all"));
}

void WattHourMeter::simulate(const WattHourSetup& s, Tick& t)
{
    ++m_simSeconds;
    // Shown as a time of day: whole days are not shown.
    const QTime tod = QTime(0, 0).addSecs(m_simSeconds % 86400);
    t.elapsed = tod.toString(QStringLiteral("HH:mm:ss"));
    t.timeLabel = *t.elapsed;
    double total = 0;
    for (int k = 0; k < PhaseCount; ++k) {
        const PhaseProgram& p = s.program[size_t(k)];
        const double add = double(p.acVolt) * double(p.currLimit) / 3600.0;
        m_wh[size_t(k)] += add;
        total += add;
    }
    m_wh[SumGraph] += total;
    for (int g = 0; g < GraphCount; ++g)
        t.readouts[size_t(g)] = whText(m_wh[size_t(g)], "#0.000");
}

WattHourMeter::Tick WattHourMeter::tick(const WattHourSetup& s)
{
    Tick t;
    // A tick that comes while one runs (its queries let window events in)
    // stands aside and leaves the busy flag to the running one.
    if (m_inTick)
        return t;
    // A tick that holds sends and counts nothing; the next one after the
    // run or the exchange reads again.
    if (const std::optional<QString> held = holdText(s.linked)) {
        t.caption = *held;
        gWhmBusy = false;
        return t;
    }
    BusyScope scope(m_inTick);
    // A Start pressed while the tick waits for a reply starts its run once
    // the tick is over, instead of being refused for the tick's exchange
    // (the reading is a monitor's pass, see readLinked).
    t.ran = true;
    t.caption = QStringLiteral("Watt Hour Measurement");
    gWhmBusy = true;
    try {
        const QList<int> phases = phasesRead(s.threePhase, s.splitPhase);
        if (s.linked)
            readLinked(s, phases, t);
        else
            simulate(s, t);
        // A lost or silent source: the totals read last are not plotted
        // again as if measured.
        if (RunMustStop(s.linked))
            return t;
        if (++m_tickCounter < m_plotInterval)
            return t;
        // A total that did not come this tick is not plotted as if it had:
        // the point waits for the next tick that reads every total.
        bool whole = t.elapsed.has_value();
        for (int k : phases)
            whole = whole && t.readouts[size_t(k)].has_value();
        if (s.threePhase)
            whole = whole && t.readouts[SumGraph].has_value();
        if (!whole) {
            m_tickCounter = m_plotInterval - 1;
            return t;
        }
        const int at = m_plotIndex;
        for (int k : phases) {
            m_plot[size_t(k)][size_t(at)] = float(m_wh[size_t(k)]);
            t.graphs << k;
        }
        if (s.threePhase) {
            m_plot[SumGraph][size_t(at)] = float(m_wh[SumGraph]);
            t.graphs << SumGraph;
        }
        m_labels[size_t(at)] = t.timeLabel;
        t.plotted = true;
        t.plotIndex = at;
        m_plotIndex = at + 1 >= PlotPoints ? 0 : at + 1;
        m_tickCounter = 0;
    } catch (const RuntimeError& e) {
        t.error = e.description;
    } catch (const std::exception& e) {
        t.error = QString::fromLocal8Bit(e.what());
    }
    return t;
}

}  // namespace meas

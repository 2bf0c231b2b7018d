#include "TraceComposition.h"
#include <core/CommandServices.h>
#include <core/HeldTick.h>
#include <core/LinkHealth.h>
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include "TraceTransfer.h"
#include <algorithm>
#include <vector>

using tracexfer::StoppedByOperator;

namespace {
constexpr int RunCommandDelayMs = 10;

QString fmt(double v, const char* mask)
{
    return numtext::formatMask(v, QString::fromLatin1(mask), numtext::workstationDecimalChar());
}

// The command pause of the run, put back however the run ends.
struct CommandDelay {
    int saved = gCmdDelay;
    CommandDelay() { gCmdDelay = RunCommandDelayMs; }
    ~CommandDelay() { gCmdDelay = saved; }
};

// Captures one record into a buffer that starts empty (every sample
// missing); the read-back interval goes to gWaveAcqPeriod.
TraceCaptureOutcome capture(std::vector<float>& into, bool arm, TraceQuantity kind, int phase,
                            const TraceRunSettings& run, const TraceState& st, const TraceHooks& h)
{
    const TraceSetup setup = CurrentTraceSetup();
    into.assign(size_t(setup.samples()), trace::MissingSample);
    TraceCapture c;
    c.arm = arm;
    c.kind = kind;
    c.phase = phase;
    c.param = run.param;
    c.sampleIntervalUs = st.sampleInterval;
    c.trigPhaseDeg = run.trigPhaseDeg;
    const TraceCaptureOutcome o = AcquirePhaseTrace(setup, c, into.data(), h);
    if (o.periodUs)
        gWaveAcqPeriod = *o.periodUs;
    return o;
}

// A record that did not come (no reply, late, cut short, undecodable, the
// link lost) is missing from the window's arrays, never the record before
// it. A refused set-up started nothing and the operator's stop ends the
// pass as it is: those change nothing.
bool leavesMissing(const TraceCaptureOutcome& o)
{
    using Status = TraceCaptureOutcome::Status;
    if (o.status == Status::Missing)
        return true;
    return o.status == Status::Failed && o.error != StoppedByOperator() && !AbortRefusesTraffic();
}

// The extremes of a record, none for one that did not come.
Extremes extremesOf(const TraceCaptureOutcome& o) { return o.ok() ? o.extremes : Extremes{}; }

void stamp(TraceState& st, const TraceCaptureOutcome& o)
{
    st.captureTime = o.captureTime;
    if (!o.title.isEmpty())
        st.traceTitle = o.title;
    st.captureFrequency = o.captureFrequency;
    st.sampleCount = o.samples;
}

void keep(std::vector<float>& dst, const std::vector<float>& src, int at = 0)
{
    std::copy(src.begin(), src.end(), dst.begin() + at);
}
}  // namespace

Extremes ComposePower(const float* curr, const float* volt, int n, float* power)
{
    for (int k = 0; k < n; ++k)
        power[k] = curr[k] * volt[k];
    return ExtremesOf(power, n);
}

TracePass AcquireTracePass(TraceState& st, const TraceRunSettings& run, const TraceHooks& h)
{
    using Status = TraceCaptureOutcome::Status;
    if (!run.param)
        return {};
    const int s = run.phase;
    std::vector<float> a, b;
    // The pass's result: the first record that did not come decides it.
    TracePass pass;
    const auto took = [&pass](const TraceCaptureOutcome& o) {
        if (o.ok())
            return true;
        if (pass.status == Status::Captured) {
            pass.status = o.status;
            pass.message = o.message;
        }
        return false;
    };
    switch (*run.param) {
    case TraceParam::Voltage:
    case TraceParam::Current: {
        const bool volt = *run.param == TraceParam::Voltage;
        const TraceCaptureOutcome o =
            capture(a, true, volt ? TraceQuantity::Voltage : TraceQuantity::Current, s, run, st, h);
        if (!took(o) && !leavesMissing(o))
            return pass;
        keep(volt ? st.volt : st.curr, a);
        const Extremes e = extremesOf(o);
        (volt ? st.voltMax : st.currMax) = e.max;
        (volt ? st.voltMin : st.currMin) = e.min;
        stamp(st, o);
        pass.changed = true;
        return pass;
    }
    case TraceParam::Power:
    case TraceParam::Both: {
        const bool power = *run.param == TraceParam::Power;
        // Power reads the current first, both the voltage first.
        const TraceQuantity first = power ? TraceQuantity::Current : TraceQuantity::Voltage;
        const TraceQuantity second = power ? TraceQuantity::Voltage : TraceQuantity::Current;
        const TraceCaptureOutcome o1 = capture(a, true, first, s, run, st, h);
        if (!took(o1) && !leavesMissing(o1))
            return pass;
        // Without the first record the second is not asked for: it is missing too.
        TraceCaptureOutcome o2 = o1;
        if (o1.ok()) {
            o2 = capture(b, false, second, s, run, st, h);
            if (!took(o2) && !leavesMissing(o2))
                return pass;
        } else {
            b.assign(a.size(), trace::MissingSample);
        }
        const std::vector<float>& v = power ? b : a;
        const std::vector<float>& c = power ? a : b;
        const TraceCaptureOutcome& ov = power ? o2 : o1;
        const TraceCaptureOutcome& oc = power ? o1 : o2;
        const int n = int(v.size());
        keep(st.volt, v);
        keep(st.curr, c);
        st.voltMax = extremesOf(ov).max;
        st.voltMin = extremesOf(ov).min;
        st.currMax = extremesOf(oc).max;
        st.currMin = extremesOf(oc).min;
        if (power) {
            const Extremes e = ComposePower(c.data(), v.data(), n, st.power.data());
            const bool whole = o1.ok() && o2.ok();
            st.powerMax = whole ? e.max : 0.0f;
            st.powerMin = whole ? e.min : 0.0f;
        } else {
            keep(st.both, v);
            keep(st.both, c, n);
        }
        stamp(st, o2);
        pass.changed = true;
        return pass;
    }
    case TraceParam::ThreePhaseVoltage:
    case TraceParam::ThreePhaseCurrent: {
        const bool volt = *run.param == TraceParam::ThreePhaseVoltage;
        const TraceQuantity kind = volt ? TraceQuantity::Voltage : TraceQuantity::Current;
        std::vector<float>& all = volt ? st.threeVolt : st.threeCurr;
        std::vector<std::vector<float>> records(3);
        TraceCaptureOutcome last;
        bool arm = true;
        bool broken = false;
        for (int phase = 0; phase < 3; ++phase) {
            // A split-phase source has no phase B, and after a record that
            // did not come none is asked for: their parts are missing.
            if ((phase == 1 && run.splitPhase) || broken) {
                records[size_t(phase)].assign(size_t(CurrentTraceSetup().samples()), trace::MissingSample);
                continue;
            }
            last = capture(records[size_t(phase)], arm, kind, phase, run, st, h);
            if (!took(last)) {
                if (!leavesMissing(last))
                    return pass;
                broken = true;
            }
            arm = false;
        }
        const int n = last.samples;
        for (int phase = 0; phase < 3; ++phase)
            keep(all, records[size_t(phase)], phase * n);
        keep(volt ? st.volt : st.curr, records[2]);
        const Extremes e = broken ? Extremes{} : last.extremes;
        (volt ? st.voltMax : st.currMax) = e.max;
        (volt ? st.voltMin : st.currMin) = e.min;
        stamp(st, last);
        pass.changed = true;
        return pass;
    }
    }
    return pass;
}

TraceRunEnd AcquireWaveforms(TraceState& st, const TraceRunSettings& run, const TraceRunHooks& h)
{
    // One run in the program at a time, never one inside another exchange's wait.
    if (const QString why = RunStartRefusal(); !why.isEmpty()) {
        if (h.capture.status)
            h.capture.status(why);
        return TraceRunEnd::Refused;
    }
    const RunScope scope(ops::TraceCapture);
    const CommandDelay delay;
    if (h.commandsEnabled)
        h.commandsEnabled(false);
    TraceRunEnd end = TraceRunEnd::Done;
    QString missingText;  // the first record of the run that did not come
    try {
        const QString pending = ReadErrorQueue();
        if (!pending.isEmpty())
            dialogs().message(pending, gAppTitle, MsgIcon::Information);
        st.selectedPhase = run.phase;
        if (h.applyOffsetEntry)
            h.applyOffsetEntry();
        st.sampleInterval = gWaveAcqPeriod;
        if (st.replotPending && (!run.syncToTransient || gTransientStarted) && h.draw)
            h.draw(run.param);
        st.abortRequested = false;
        // The program closing stops the run as the operator's abort does
        // (nothing of it failed); a lost link or a dropped command fails it.
        const auto closingStop = [] { return ProgramClosing() && !LinkIsDown(); };
        // So does a link change, before the link changes.
        const auto stoppedOnTheLink = [&] {
            if (!RunMustStop() && !MonitorsMustEnd())
                return false;
            if (h.capture.status)
                h.capture.status(RunStoppedStatus());
            end = closingStop() || MonitorsMustEnd() ? TraceRunEnd::Stopped : TraceRunEnd::Failed;
            return true;
        };
        do {
            // A monitor: the source is the capture's for this trace and its
            // readouts only; what is done meanwhile goes out after them.
            std::optional<MonitorPass> hold(std::in_place, scope);
            const TracePass result = AcquireTracePass(st, run, h.capture);
            const TraceCaptureOutcome::Status pass = result.status;
            // What did not come shows as missing on the graph.
            if (pass != TraceCaptureOutcome::Status::Captured && result.changed && run.param && h.draw)
                h.draw(run.param);
            if (pass == TraceCaptureOutcome::Status::Missing) {
                // Nothing came for this pass: the run goes on; the box
                // tells of it once, when the run is over.
                end = TraceRunEnd::Missing;
                if (missingText.isEmpty())
                    missingText = result.message;
            } else if (pass != TraceCaptureOutcome::Status::Captured) {
                // Aborted by the operator in the pass: no failure of the
                // source. Cut short by the program's close: its status says so.
                end = AbortRefusesTraffic() || closingStop() ? TraceRunEnd::Stopped : TraceRunEnd::Failed;
                if (!AbortRefusesTraffic() && closingStop() && h.capture.status)
                    h.capture.status(RunStoppedStatus());
                break;
            } else {
                end = TraceRunEnd::Done;
                if (run.param && h.draw)
                    h.draw(run.param);
            }
            if (stoppedOnTheLink())
                break;
            UpdateTraceReadouts(st, run.phase, CurrentTraceSetup(), gFirmwareRev);
            hold.reset();
            if (stoppedOnTheLink())
                break;
            if (h.readoutsChanged)
                h.readoutsChanged();
            programClock().processEvents();
            // Other windows' readings held during the trace go before the next.
            TakeHeldTurns([&st] { return st.abortRequested || MonitorsMustEnd(); });
            if (stoppedOnTheLink())
                break;
            if (st.abortRequested) {
                end = TraceRunEnd::Stopped;
                if (AbortRefusesTraffic() && h.capture.status)
                    h.capture.status(QString::fromLatin1(TraceAbortedText));
                break;
            }
        } while (h.continuous && h.continuous());
    } catch (const std::exception& e) {
        dialogs().message(QString::fromLocal8Bit(e.what()), gAppTitle, MsgIcon::Information);
        end = TraceRunEnd::Failed;
    }
    // A link that went down was told once already, by the link; a program
    // closing tells nothing more.
    if (!missingText.isEmpty() && !LinkIsDown() && !ProgramClosing())
        dialogs().message(missingText, gAppTitle, MsgIcon::Information);
    if (h.commandsEnabled)
        h.commandsEnabled(true);
    if (end != TraceRunEnd::Failed)
        st.paramClickEnabled = true;
    return end;
}

namespace {
struct Readout {
    const char* query;
    int index;
    const char* mask;
    bool percent;
};

void setReadout(TraceState& st, int k, double v, const char* mask, bool percent)
{
    st.readouts[size_t(k)] = fmt(v, mask) + (percent ? QStringLiteral(" %") : QString());
}
}  // namespace

void UpdateTraceReadouts(TraceState& st, int phase, const TraceSetup& setup, float firmwareRev)
{
    const TracePhaseOutput& ph = setup.phases[size_t(std::clamp(phase, 0, 2))];
    if (setup.link == LinkKind::None) {
        const bool on = setup.outputOn;
        setReadout(st, 0, on ? ph.acVolt : 0.05, "##0.00", false);
        setReadout(st, 1, on ? ph.dcVolt : 0, "##0.00", false);
        setReadout(st, 2, on ? 2.3 : 0, "##0.00", true);
        setReadout(st, 3, on ? ph.currLimit : 0.15, "##0.000", false);
        setReadout(st, 4, on ? 2.2 : 1, "##0.000", false);
        setReadout(st, 5, on ? 2.3 : 0, "##0.00", true);
        setReadout(st, 6, on ? double(ph.acVolt) * ph.currLimit * 0.7 : 0, "##0.00", false);
        setReadout(st, 7, on ? 0.7 : 1, "0.000", false);
        return;
    }
    if (!SendCommandChecked(0, "inst:coup none;:inst:nsel " + QString::number(phase + 1)).isEmpty())
        return;
    static const Readout ac[] = {
        {"volt:ac?", 0, "##0.00", false},       {"curr:ac?", 3, "##0.000", false},
        {"volt:harm:thd?", 2, "##0.00", true},  {"curr:cres?", 4, "##0.000", false},
        {"curr:harm:thd?", 5, "##0.00", true},  {"pow:ac:pfac?", 7, "0.000", false},
        {"pow:ac?", 6, "##0.00", false},        {"volt:dc?", 1, "##0.00", false},
    };
    const Readout dc[] = {
        {"curr:dc?", 3, "##0.000", false},
        {firmwareRev >= 0.25f ? "pow:dc?" : "pow:ac?", 6, "##0.00", false},
        {"volt:dc?", 1, "##0.00", false},
    };
    const bool isDc = setup.mode == OutputMode::Dc;
    const Readout* list = isDc ? dc : ac;
    const int count = isDc ? 3 : 8;
    for (int i = 0; i < count; ++i) {
        const std::optional<double> v = ReplyNumber(Query(0, QStringLiteral("fetc:") + QLatin1String(list[i].query), 1));
        // A reading that did not come (or is no number) is blank: never 0,
        // never the reading of the pass or phase before.
        if (v)
            setReadout(st, list[i].index, *v, list[i].mask, list[i].percent);
        else
            st.readouts[size_t(list[i].index)].clear();
    }
}

#include "TraceAcquisition.h"
#include "TraceTransfer.h"
#include "WaveSettings.h"
#include <core/LinkHealth.h>
#include <core/BlockReader.h>
#include <core/BusTrace.h>
#include <core/CommandServices.h>
#include <core/Lan.h>
#include <core/Links.h>
#include <core/Numbers.h>
#include <core/RuntimeError.h>
#include <core/SourceState.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/Gpib.h>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

namespace {
using tracexfer::busy;
using tracexfer::say;
constexpr double TwoPi = 6.28318530718;
constexpr double Root2 = 1.414213562373;
}

TraceSetup CurrentTraceSetup()
{
    TraceSetup s;
    s.link = gInterfaceType;
    s.mode = gOutputMode;
    s.outputOn = gOutputOn == RelayState::Closed;
    s.form = gAsciiMeasMode ? ArrayForm::Hex : ArrayForm::Binary;
    s.armedByTransient = gWaveAcqMode;
    WaveSettingsRec w = gWaveSettings;
    ClampWaveBufferWindow(w, gAsciiMeasMode);
    s.bufferSize = w.BufferSize;
    s.bufferOffset = w.BufferOffset;
    s.periodUs = gWaveAcqPeriod;
    s.offsetMs = gWaveAcqOffset;
    s.frequency = gFrequency;
    s.freqMin = gFreqMin;
    for (size_t p = 0; p < 3; ++p)
        s.phases[p] = {gPhaseSettings[p].ACVolt, gPhaseSettings[p].CurrLimit, gPhaseSettings[p].PhaseAngle,
                       gPhaseSettings[p].DCVolt};
    s.monitorCommands = gMonitorCommands;
    bool ok = false;
    const int baud = ports().serialPort.settings().section(QLatin1Char(','), 0, 0).toInt(&ok);
    s.serialBaud = ok && baud > 0 ? baud : 9600;
    return s;
}

TraceTimeouts& TraceTransferTimeouts()
{
    static TraceTimeouts t;
    return t;
}

int SerialReplyTimeoutMs(int bytes, int baud)
{
    // Ten bits a character: start, eight data bits, stop.
    const double ms = TraceTransferTimeouts().serialFactor * bytes * 10.0 * 1000.0 / std::max(baud, 1);
    return TraceTransferTimeouts().serialFloorMs + int(std::min(ms, 600000.0));
}

std::optional<float> ReadBackInterval(const QString& reply)
{
    const std::optional<double> v = ReplyNumber(reply);
    if (!v || !std::isfinite(*v) || *v <= 0 || *v >= 1)
        return std::nullopt;
    // Checked again once scaled: an interval too small for a float in
    // microseconds would come out as 0 or a denormal.
    const float us = float(*v * 1000000.0);
    if (!std::isnormal(us))
        return std::nullopt;
    return us;
}

QString CaptureTimeText(const QDateTime& when)
{
    return when.toString(QStringLiteral("MM-dd-yyyy")) + QStringLiteral(" , ") + when.toString(QStringLiteral("HH:mm:ss"));
}

Extremes SimulatePhaseTrace(const TraceSetup& s, const TraceCapture& c, float* out, const std::function<double()>& random)
{
    const int last = s.samples() - 1;
    if (!s.outputOn) {
        QRandomGenerator* rnd = QRandomGenerator::global();
        for (int k = 0; k <= last; ++k)
            out[k] = float((random ? random() : rnd->generateDouble()) * 0.5 - 0.25);
        return ExtremesOf(out, last + 1);
    }
    const double cycles = double(s.periodUs) * s.frequency * 0.000256 * s.bufferSize;
    int pre = 0;
    if (s.offsetMs < 0 && c.sampleIntervalUs > 0) {
        const double count = std::floor(std::abs(double(s.offsetMs)) * 1000.0 / c.sampleIntervalUs);
        pre = int(std::min(count, double(last)));
        std::fill(out, out + pre + 1, 0.0f);
    }
    const TracePhaseOutput& ph = s.phases[size_t(std::clamp(c.phase, 0, 2))];
    const double theta0 = (double(c.trigPhaseDeg) + ph.phaseAngle) * TwoPi / 360.0;
    const bool current = c.kind == TraceQuantity::Current;
    for (int k = pre; k <= last; ++k) {
        const double x = (k - pre) * cycles * TwoPi / std::max(last, 1) + theta0;
        double v = out[k];
        switch (s.mode) {
        case OutputMode::Ac:
            v = current ? ph.currLimit * Root2 * std::sin(x + TwoPi / 8) : ph.acVolt * Root2 * std::sin(x);
            break;
        case OutputMode::Dc:
            v = current ? ph.currLimit : ph.dcVolt;
            break;
        case OutputMode::AcDc:
            v = current ? ph.currLimit * Root2 * std::sin(x + TwoPi / 8) + ph.dcVolt / 10.0
                        : ph.acVolt * Root2 * std::sin(x) + ph.dcVolt;
            break;
        }
        out[k] = float(v);
    }
    // The zeros before the trigger are not samples of the output.
    return ExtremesOf(out + pre, last - pre + 1);
}

using tracexfer::StoppedByOperator;

namespace {

QString phaseText(int phase) { return QString(PhaseLetter(phase)); }

// A fetch without a reply counts as an unanswered query. At the bound the
// source is asked the probe query once; no answer to it marks it silent.
void noteRecordUnanswered()
{
    if (!NoteQueryUnanswered())
        return;
    ProbeSource();
}

QString notReadText(int phase, const QString& why)
{
    return "The waveform record of phase " + phaseText(phase) + " could not be read:\r\n" + why;
}

const QString& transferErrorText()
{
    static const QString text = QStringLiteral("Error transfering waveform data!");
    return text;
}

TraceCaptureOutcome failed(TraceCaptureOutcome o, const TraceHooks& h, int phase, const QString& why)
{
    o.status = TraceCaptureOutcome::Status::Failed;
    o.error = why;
    busy(h, false);
    // The operator who pressed Abort needs no box to tell him, nor one who
    // was told the link went down.
    if (why != StoppedByOperator() && !RunMustStop())
        dialogs().message(notReadText(phase, why), gAppTitle, MsgIcon::Information);
    // A lost or silent source: the status says so, not a transfer error;
    // nor is the operator's abort one.
    say(h, RunMustStop()                  ? RunStoppedStatus()
           : why == StoppedByOperator() ? QString::fromLatin1(TraceAbortedText)
                                        : transferErrorText());
    return o;
}

// The operator aborted the capture: nothing more of it goes to the source.
bool abortedByOperator() { return AbortRefusesTraffic(); }

// A set-up command; false (after the message) when the source refused it.
bool setUp(const QString& cmd, const TraceHooks& h, TraceCaptureOutcome& o)
{
    const QString error = SendCommandChecked(0, cmd);
    if (error.isEmpty())
        return true;
    if (abortedByOperator()) {
        o = failed(o, h, -1, StoppedByOperator());
        return false;
    }
    // The link went down (lost, or the source found silent on this very
    // command's check): that was told once; the refusal is no error of the
    // source's own, and the capture stops saying why.
    if (RunMustStop()) {
        o = failed(o, h, -1, RunStopText());
        return false;
    }
    dialogs().message(cmd + "\r\n" + error, gAppTitle, MsgIcon::None);
    say(h, error);
    o.status = TraceCaptureOutcome::Status::Refused;
    o.error = error;
    return false;
}

TraceCaptureOutcome captureOverLink(const TraceSetup& s, const TraceCapture& c, float* out, const TraceHooks& h,
                                    TraceCaptureOutcome o)
{
    const int n = s.samples();
    // C. Set-up.
    Wait(0.1);
    const QString pending = ReadErrorQueue();
    if (!pending.isEmpty())
        say(h, pending);
    SendCommand(0, "sens:swe:tint " + FormatForInstrument(double(s.periodUs) / 1000000.0, QStringLiteral("0.0000000")));
    Wait(0.05);
    // The interval the source took: a reply that is no usable interval is
    // asked for once more; the requested interval stays unless one is.
    const QString first = Query(0, QStringLiteral("sens:swe:tint?"), 1);
    if (!first.isEmpty()) {
        o.periodUs = ReadBackInterval(first);
        if (!o.periodUs)
            o.periodUs = ReadBackInterval(Query(0, QStringLiteral("sens:swe:tint?"), 1));
    }
    if (abortedByOperator())
        return failed(o, h, c.phase, StoppedByOperator());
    const bool start = !s.armedByTransient && c.arm;
    if (start) {
        if (!setUp("sens:swe:offs " + FormatForInstrument(s.offsetMs / 1000.0, QStringLiteral("0.000")), h, o))
            return o;
        if (s.mode != OutputMode::Dc) {
            if (!setUp(QStringLiteral("trig:sync:sour phase"), h, o))
                return o;
            if (!setUp("trig:sync:phas " + FormatForInstrument(c.trigPhaseDeg, QStringLiteral("##0.0")), h, o))
                return o;
        }
        if (!setUp(QStringLiteral("trig:acq:sour sync"), h, o))
            return o;
    }
    if (!setUp("inst:coup none;:inst:nsel " + QString::number(c.phase + 1), h, o))
        return o;
    if (start) {
        if (s.mode == OutputMode::Dc)
            Query(0, QStringLiteral("inst:nsel 1;:meas:volt:dc?"), 1);
        SendCommand(0, QStringLiteral("init:seq3"));
        // One whole record, one period of the lowest frequency and 10 ms.
        double ms = std::max(0.0, double(c.sampleIntervalUs)) * trace::RecordSamples / 1000.0 + 10.0;
        if (s.freqMin > 0)
            ms += 1000.0 / s.freqMin;
        DelayMs(std::floor(std::min(ms, 600000.0)));
    }
    if (abortedByOperator())
        return failed(o, h, c.phase, StoppedByOperator());
    say(h, "Retrieving Phase " + phaseText(c.phase) + " Timing Data...");
    busy(h, true);

    // D. Transfer and decoding.
    const QString query = TraceFetchQuery(c.kind == TraceQuantity::Current, s.bufferOffset, s.bufferSize);
    const BlockResult r = tracexfer::fetchBlock(s, query, h, c.phase, {TraceTransferTimeouts().lanMs, true, true});
    if (r.nothingArrived && r.error != StoppedByOperator() && !RunMustStop()) {
        // No reply is no verdict: the record is missing, the capture goes
        // on; only the probe tells a silent source.
        noteRecordUnanswered();
        tracexfer::finishExchange(h, true);
        if (RunMustStop())
            return failed(o, h, c.phase, r.error);
        busy(h, false);
        o.status = TraceCaptureOutcome::Status::Missing;
        o.error = r.error;
        o.message = notReadText(c.phase, r.error);
        return o;
    }
    if (r.headerRead)
        NoteQueryAnswered();
    std::vector<float> samples(static_cast<size_t>(n));
    const TraceDecodeResult d = tracexfer::decodeFetched(s, r, false, samples.data());

    // E. Finish.
    tracexfer::finishExchange(h, true);
    if (!d.ok)
        return failed(o, h, c.phase, d.error);
    std::copy(samples.begin(), samples.end(), out);
    o.status = TraceCaptureOutcome::Status::Captured;
    o.extremes = ExtremesOf(out, n);
    return o;
}
}  // namespace

TraceCaptureOutcome AcquirePhaseTrace(const TraceSetup& s, const TraceCapture& c, float* out, const TraceHooks& h)
{
    TraceCaptureOutcome o;
    o.samples = s.samples();
    o.captureTime = CaptureTimeText(programClock().now());
    if (c.param)
        o.title = TraceTitleFor(*c.param, c.phase);
    o.captureFrequency = s.frequency;
    if (s.link == LinkKind::None) {
        say(h, "Retrieving Phase " + phaseText(c.phase) + " Timing Data...");
        o.extremes = SimulatePhaseTrace(s, c, out);
        o.status = TraceCaptureOutcome::Status::Captured;
        say(h, QStringLiteral("Ready..."));
        return o;
    }
    try {
        o = captureOverLink(s, c, out, h, o);
    } catch (const RuntimeError& e) {
        return failed(o, h, c.phase, e.description);
    } catch (const std::exception& e) {
        return failed(o, h, c.phase, QString::fromLocal8Bit(e.what()));
    }
    if (o.ok())
        say(h, QStringLiteral("Ready..."));
    else if (o.status == TraceCaptureOutcome::Status::Missing)
        say(h, transferErrorText());
    return o;
}

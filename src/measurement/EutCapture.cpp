/*
 * Reads voltage and current waveforms from the source phase by phase, or simulates them when there
 * is no link. CaptureEutSet blanks the destination arrays and then runs CaptureEutWaveform for the
 * voltage and the current of each phase; that one bounds the request and passes it to
 * captureOverLink, which selects the phase, fetches and decodes. Only the first capture of a set
 * arms and waits for the acquisition, so it must run before the others, which read the same
 * record. Failures travel back as an outcome instead of an exception.
 */
#include "EutCapture.h"
#include <core/LinkHealth.h>
#include "TraceTransfer.h"
#include <core/CommandServices.h>
#include <core/RuntimeError.h>
#include <core/SourceState.h>
#include "WaveSettings.h"
#include <platform/Dialogs.h>
#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

bool CaptureStopped() { return AbortRefusesTraffic() || RunMustStop(false); }

EutCaptureOptions TableCaptureOptions() { return {3000, true, false}; }

EutCaptureOptions Ms704CaptureOptions() { return {6000, false, true}; }

TraceSetup CurrentEutCaptureSetup()
{
    TraceSetup s = CurrentTraceSetup();
    s.bufferOffset = gWaveSettings.BufferOffset;
    return s;
}

QString EutFetchQuery(bool current, int offset, int blocks)
{
    return ArrayFetchQuery(QStringLiteral("fetc"), current, offset, blocks);
}

int EutCaptureBlocks(int wanted, ArrayForm form) { return std::clamp(wanted, 1, trace::MaxBlocks(form)); }

namespace {
using tracexfer::busy;
using tracexfer::say;

QString kindText(TraceQuantity k) { return k == TraceQuantity::Current ? QStringLiteral("Current") : QStringLiteral("Voltage"); }

QString retrievingText(const EutCaptureRequest& r)
{
    return "Retrieving " + kindText(r.kind) + " waveform for phase " + QString(PhaseLetter(r.phase));
}


// Works on a copy of the outcome, so the sample count set by the caller survives. The busy state
// is taken off here because a failure, or an exception caught in CaptureEutWaveform, can come
// after it was switched on. An operator's stop is recognised by its text alone: it leaves message
// empty and shows no box, though the status line still changes.
EutCaptureOutcome failed(EutCaptureOutcome o, const EutCaptureRequest& r, const TraceHooks& h, const QString& why)
{
    o.status = EutCaptureOutcome::Status::Failed;
    o.error = why;
    busy(h, false);
    if (why != tracexfer::StoppedByOperator()) {
        o.message = "The " + kindText(r.kind).toLower() + " waveform of phase " + QString(PhaseLetter(r.phase)) +
                    " could not be read:\r\n" + why;
        if (!r.quiet)
            dialogs().message(o.message, gAppTitle, MsgIcon::Information);
    }
    say(h, QStringLiteral("Error transfering waveform data!"));
    return o;
}

}  // namespace

double EutAcquisitionDelayMs(const TraceSetup& s, const EutCaptureOptions& opt)
{
    // One whole record, one period of the lowest output frequency and 10 ms.
    const double record = std::max(0.0, double(s.periodUs)) * trace::RecordSamples / 1000.0;
    // A lowest frequency of 0 or less adds no period. With a record of 40.96 ms and freqMin 45 (a
    // period of 22.22 ms), rounding the whole sum gives 73 ms, while rounding the record alone
    // gives 40 + 22.22 + 10 = 72.22 ms. The wait is capped at ten minutes, whatever the sample
    // interval.
    const double period = s.freqMin > 0 ? 1000.0 / s.freqMin : 0.0;
    const double ms = opt.delayWholeSum ? std::floor(record + period + 10.0) : std::floor(record) + period + 10.0;
    return std::min(ms, 600000.0);
}

namespace {

EutCaptureOutcome captureOverLink(const TraceSetup& s, const EutCaptureRequest& r, const EutCaptureOptions& opt,
                                  float* out, const TraceHooks& h, EutCaptureOutcome o)
{
    Wait(0.1);
    // An error still queued from earlier commands is shown as status here, ahead of the phase
    // selection; it does not end the capture.
    const QString pending = ReadErrorQueue();
    if (!pending.isEmpty())
        say(h, pending);
    if (r.setup) {
        if (s.mode != OutputMode::Dc && opt.armWithSync) {
            SendCommand(0, QStringLiteral("trig:sync:sour phase"));
            SendCommand(0, QStringLiteral("trig:sync:phas 0"));
        }
        SendCommand(0, QStringLiteral("trig:acq:sour sync"));
    }
    // The source counts phases from 1, so phase 2 is selected with "inst:nsel 3".
    const QString sel = "inst:coup none;:inst:nsel " + QString::number(r.phase + 1);
    const QString refused = SendCommandChecked(0, sel);
    // Refused because the run it belongs to was ended: nothing to tell.
    if (!refused.isEmpty() && CaptureStopped())
        return failed(o, r, h, tracexfer::StoppedByOperator());
    // Returns without going through failed(): the busy state is not on yet, and both the message
    // and the status text carry the source's own answer instead of the transfer error.
    if (!refused.isEmpty()) {
        o.message = sel + "\r\n" + refused;
        if (!r.quiet)
            dialogs().message(o.message, gAppTitle, MsgIcon::None);
        say(h, refused);
        o.status = EutCaptureOutcome::Status::Refused;
        o.error = refused;
        return o;
    }
    if (r.setup) {
        // The frequency reply is dropped; the query is sent only for the new record it makes the
        // source take.
        if (opt.armWithFrequencyQuery)
            Query(0, QStringLiteral("meas:freq?"), 1);
        else
            SendCommand(0, QStringLiteral("init:seq3"));
        // The record must be complete before it is fetched. The later captures of the set read the
        // same one, so the wait is spent once, here.
        DelayMs(EutAcquisitionDelayMs(s, opt));
    }
    say(h, retrievingText(r));
    busy(h, true);

    const int n = s.samples();
    // fetch describes the window asked of the source, while s keeps the window the caller wants
    // and sizes the decoding.
    TraceSetup fetch = s;
    const bool traceSettings = opt.lanFetchesTraceSettings && s.link == LinkKind::Lan;
    if (traceSettings) {
        // The size never goes below the blocks wanted, so the reply can fill all n samples, and it
        // must be settled before the offset, whose limit depends on it. In a 16-block record, 4
        // blocks wanted with a stored size of 8 and offset of 12 give size 8 (where the array form
        // allows it) and offset 8.
        fetch.bufferSize = std::clamp(int(gWaveSettings.BufferSize), s.bufferSize, trace::MaxBlocks(s.form));
        fetch.bufferOffset = std::clamp(int(gWaveSettings.BufferOffset), 0, trace::RecordBlocks - fetch.bufferSize);
    }
    const QString query = EutFetchQuery(r.kind == TraceQuantity::Current, fetch.bufferOffset, fetch.bufferSize);
    const BlockResult b = tracexfer::fetchBlock(fetch, query, h, r.phase, {opt.lanTimeoutMs, opt.lanSettleWait, false});
    // Decoding goes to a local buffer so that a block which fails halfway leaves the caller's
    // samples untouched.
    std::vector<float> samples(static_cast<size_t>(n));
    // A block of another size is not the record asked for (a source sending
    // the other array form, or another window of blocks); a fetch of the
    // trace settings' blocks keeps the first n samples.
    const TraceDecodeResult d = tracexfer::decodeFetched(s, b, !traceSettings, samples.data());

    tracexfer::finishExchange(h, false);
    if (!d.ok)
        return failed(o, r, h, d.error);
    std::copy(samples.begin(), samples.end(), out);
    o.status = EutCaptureOutcome::Status::Captured;
    say(h, QStringLiteral("Ready..."));
    return o;
}

}  // namespace

EutCaptureOutcome CaptureEutWaveform(const TraceSetup& setup, const EutCaptureRequest& request,
                                     const EutCaptureOptions& options, float* out, const TraceHooks& hooks,
                                     const std::function<double()>& random)
{
    EutCaptureRequest r = request;
    r.phase = std::clamp(r.phase, 0, 2);
    TraceSetup s = setup;
    // The size comes first because the offset's limit is worked out from it: with 4 blocks of a
    // 16-block record, a stored offset of 14 becomes 12.
    s.bufferSize = EutCaptureBlocks(r.blocks, s.form);
    // The window of blocks stays inside the source's record.
    s.bufferOffset = std::clamp(s.bufferOffset, 0, trace::RecordBlocks - s.bufferSize);
    EutCaptureOutcome o;
    // Set before anything is sent, so a refused or failed outcome carries the count too.
    o.samples = s.samples();
    if (s.link == LinkKind::None) {
        say(hooks, retrievingText(r));
        TraceCapture c;
        c.kind = r.kind;
        c.phase = r.phase;
        c.sampleIntervalUs = s.periodUs;
        c.trigPhaseDeg = 0;
        // The EUT's simulated waveforms are pure sine waves outside DC: an
        // AC+DC output adds no offset to them.
        TraceSetup simulated = s;
        if (simulated.mode == OutputMode::AcDc)
            simulated.mode = OutputMode::Ac;
        SimulatePhaseTrace(simulated, c, out, random);
        o.status = EutCaptureOutcome::Status::Captured;
        say(hooks, QStringLiteral("Ready..."));
        return o;
    }
    // The outcome is passed by value, so whatever was changed in it before a throw is lost and
    // failed() starts from the one holding just the sample count.
    try {
        return captureOverLink(s, r, options, out, hooks, o);
    } catch (const RuntimeError& e) {
        return failed(o, r, hooks, e.description);
    } catch (const std::exception& e) {
        return failed(o, r, hooks, QString::fromLocal8Bit(e.what()));
    }
}

QString CaptureEutSet(const TraceSetup& setup, int phases, int blocks, const EutCaptureOptions& options,
                      const std::function<QVector<float>&(int phase)>& wave, const TraceHooks& hooks,
                      const std::function<double()>& random)
{
    const int n = EutCaptureBlocks(blocks, setup.form) * trace::BlockSamples;
    // As long as CaptureEutWaveform requires of its output, although only the first n samples are
    // copied on.
    std::vector<float> buffer(static_cast<size_t>(trace::RecordSamples));
    // The set starts from empty arrays: what does not come stays missing,
    // never the samples of the measurement before.
    for (int p = 0; p < phases; ++p) {
        QVector<float>& w = wave(p);
        // Arrays grow but never shrink. For 4 blocks n is 1024: voltage takes 0 to 1023, current
        // 1024 to 2047, and anything beyond stays 0.
        if (w.size() < 2 * n)
            w.resize(2 * n);
        w.fill(0.0f);
        std::fill(w.begin(), w.begin() + 2 * n, trace::MissingSample);
    }
    QString firstError, firstMessage;
    int failures = 0;
    for (int p = 0; p < phases; ++p) {
        // Voltage has to come first, since the voltage capture of phase 0 is the one that arms.
        // The requests are quiet, so the message boxes are raised in this function.
        for (const TraceQuantity kind : {TraceQuantity::Voltage, TraceQuantity::Current}) {
            const bool voltage = kind == TraceQuantity::Voltage;
            const EutCaptureOutcome o =
                CaptureEutWaveform(setup, {p == 0 && voltage, kind, p, blocks, true}, options, buffer.data(), hooks, random);
            // The run the set belongs to was ended: the captures still to
            // come would each be refused, so the set stops here, untold.
            if (CaptureStopped())
                return tracexfer::StoppedByOperator();
            if (o.ok()) {
                // wave is asked again here, so it must return the same array for p as it did
                // above, or the missing-sample marks would be in another one.
                QVector<float>& w = wave(p);
                std::copy(buffer.begin(), buffer.begin() + n, w.begin() + (voltage ? 0 : n));
                continue;
            }
            // A refused phase selection is told at once, capture by capture:
            // the command and the source's answer, before anything else is sent.
            if (o.status == EutCaptureOutcome::Status::Refused) {
                // A refusal can supply the returned error, but it is left out of failures and
                // firstMessage because it gets a box of its own.
                if (firstError.isEmpty())
                    firstError = o.error;
                if (!LinkIsDown())
                    dialogs().message(o.message, gAppTitle, MsgIcon::None);
                continue;
            }
            ++failures;
            if (firstError.isEmpty())
                firstError = o.error;
            if (firstMessage.isEmpty())
                firstMessage = o.message;
        }
    }
    // A link that went down was reported once already, by the link.
    if (!firstMessage.isEmpty() && !LinkIsDown()) {
        QString text = firstMessage;
        // The first failure is told in full and later ones are only counted: three failures in a
        // two-phase set add "3 of the 4 waveforms".
        if (failures > 1)
            text += QStringLiteral("\r\n\r\n%1 of the %2 waveforms of this measurement could not be read.")
                        .arg(failures)
                        .arg(2 * phases);
        dialogs().message(text, gAppTitle, MsgIcon::Information);
    }
    return firstError;
}

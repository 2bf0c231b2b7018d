#include "EutAcquisition.h"
#include "Profile.h"
#include "TableHelpers.h"
#include <core/CommandServices.h>
#include <core/LinkHealth.h>
#include <core/LongOperations.h>
#include <core/Numbers.h>
#include <core/RuntimeError.h>
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <measurement/EutCapture.h>
#include <measurement/HarmonicAcquisition.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <platform/Paths.h>
#include <QDir>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <exception>

namespace tables {

namespace {

const QString kNotAvailable = QStringLiteral("n/a");

bool linked() { return gInterfaceType != LinkKind::None; }

bool dcMode() { return gOutputMode == OutputMode::Dc; }

QString fmt(double v, const char* mask) { return numtext::formatMask(v, QString::fromLatin1(mask), DisplayDecimalChar()); }

// The simulated peak-current read-out; `current` is the current read-out's text.
QString simulatedPeak(SimulatedPeak kind, bool dc, bool relayClosed, double limit, const QString& current)
{
    if (kind == SimulatedPeak::TwiceLimit)
        return fmt(relayClosed ? 2.0 * limit : 0.15, "##0.00");
    if (!relayClosed)
        return fmt(dc ? 0.05 : 0.15, "##0.00");
    return dc ? current : fmt(limit, "##0.00");
}

// Indices of a phase's scalar texts (the data file's order).
enum Field { Volt = 0, Curr = 1, Power = 2, Inrush = 3, PowerFactor = 4, CurrThd = 5, VoltThd = 6 };

// The readings of one linked measurement that did not come, named for the
// operator; empty when every reading came.
QString MissingReadingsText(const EutReadings& r, int phases, bool dc, bool advanced, bool angleAsked)
{
    QStringList names;
    if (!dc && r.data.totals[0] == kNotAvailable)
        names << QStringLiteral("frequency");
    for (int p = 0; p < phases; ++p) {
        const QString phase = QStringLiteral("phase ") + QChar('A' + p) + QLatin1Char(' ');
        const auto& f = r.data.phaseScalars[size_t(p)];
        QList<QPair<int, QString>> asked{{Volt, QStringLiteral("voltage")},
                                         {Curr, QStringLiteral("current")},
                                         {Power, dc ? QStringLiteral("power") : QStringLiteral("apparent power")},
                                         {Inrush, QStringLiteral("peak current")}};
        if (!dc)
            asked << QPair<int, QString>{PowerFactor, QStringLiteral("power factor")};
        if (!dc && advanced)
            asked << QPair<int, QString>{CurrThd, QStringLiteral("current THD")}
                  << QPair<int, QString>{VoltThd, QStringLiteral("voltage THD")};
        for (const auto& [field, name] : asked)
            if (f[size_t(field)] == kNotAvailable)
                names << phase + name;
        if (dc || !advanced)
            continue;
        const auto spectrum = [&](int from, const QString& name) {
            if (from == 0)
                names << phase + name;
            else if (from > 0)
                names << phase + name + QStringLiteral(" from order ") + QString::number(from);
        };
        spectrum(r.data.currentMissingFrom[size_t(p)], QStringLiteral("current spectrum"));
        spectrum(r.data.voltageMissingFrom[size_t(p)], QStringLiteral("voltage spectrum"));
    }
    if (angleAsked && !r.angleA)
        names << QStringLiteral("phase A current angle");
    if (names.isEmpty())
        return {};
    return QStringLiteral("No reading came of: ") + names.join(QStringLiteral(", ")) +
           QStringLiteral("; what depends on it is not measured (n/a).");
}

}  // namespace

QString ReadingText(const QString& reply, const QString& mask)
{
    const QString t = reply.trimmed();
    if (t.isEmpty())
        return kNotAvailable;
    const QChar c = t.at(0);
    if (!(c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.')))
        return kNotAvailable;
    const double v = numtext::leadingNumber(t);
    if (!std::isfinite(v))
        return kNotAvailable;
    return numtext::formatMask(v, mask, DisplayDecimalChar());
}

void JudgeThd(EutReadings& readings, const DistortionLimits& limits, int phases, bool thdRead)
{
    QVector<std::optional<double>> thd;
    for (int p = 0; p < std::clamp(phases, 1, 3); ++p)
        thd << (thdRead ? ReadingValue(readings.data.phaseScalars[size_t(p)][CurrThd]) : std::nullopt);
    readings.thd = ThdVerdict(limits, thd);
    readings.data.totals[3] = limits.ithdShown();
    readings.data.totals[4] = VerdictText(readings.thd);
}

std::optional<double> ReadingValue(const QString& text)
{
    float v = 0;
    if (text.trimmed().isEmpty() || text == kNotAvailable || !TryParseSingle(text, v) || !std::isfinite(v))
        return std::nullopt;
    // The value as shown, not the nearest single-precision number: a power
    // factor shown as 0.700 meets a limit of 0.70.
    return ParseDouble(text);
}

void TakeStoredReadings(EutReadings& readings, const MeasDataRead& read, double periodUs)
{
    if (read.scalars) {
        readings.data.totals = read.record.totals;
        readings.data.phaseScalars = read.record.phaseScalars;
    }
    if (read.waveform) {
        readings.data.waveform = read.record.waveform;
        readings.samplesPerChannel = StoredSamplesPerChannel(read.record, periodUs);
    }
    if (read.powerFactor) {
        readings.data.powerFactor = read.record.powerFactor;
        readings.power.leadLimitText = read.record.powerFactor[0];
        readings.power.lagLimitText = read.record.powerFactor[1];
        readings.power.powerFactor = VerdictFromText(read.record.powerFactor[2]).value_or(Verdict::NoLimit);
    }
    if (read.spectrum) {
        // The orders the file holds empty come back as not measured.
        readings.data.currentSpectrum = read.record.currentSpectrum;
        readings.data.voltageSpectrum = read.record.voltageSpectrum;
        readings.data.currentMissingFrom = read.record.currentMissingFrom;
        readings.data.voltageMissingFrom = read.record.voltageMissingFrom;
    }
}

EutAcquisition::EutAcquisition(ProfileBinding profile, EutReadings& readings, EutAcquisitionView* view)
    : m_profile(profile), m_r(readings), m_view(view)
{
    frequencyMeasured.fill(false, profile.data ? int(profile.data->frequencies.size()) : 0);
}

void EutAcquisition::setLimits(const DistortionLimits& limits) { m_limits = limits; }

void EutAcquisition::say(const QString& text)
{
    if (m_view)
        m_view->setStatus(text);
}

double EutAcquisition::rnd() { return random ? random() : QRandomGenerator::global()->generateDouble(); }

void EutAcquisition::requestAbort() { m_abort = true; }

QString EutAcquisition::startRefusal()
{
    // The code asking is the run's that holds the source (the measurement
    // at the end of a test run): it measures inside that run.
    if (RunInProgress() && !SourceRefusesHere())
        return {};
    return RunStartRefusal();
}

void EutAcquisition::measureScalars(int phase)
{
    phase = std::clamp(phase, 0, 2);
    auto& out = m_r.data.phaseScalars[size_t(phase)];
    const bool dc = dcMode();
    const bool advanced = gOptions[Option::Advanced];
    if (!linked()) {
        const AcquisitionOptions& a = m_profile.data->acquisition;
        m_r.data.totals[0] = dc ? QStringLiteral("DC") : fmt(gFrequency, "##0.0") + QStringLiteral(" Hz");
        const PhaseSettingRec& ps = gPhaseSettings[phase];
        const bool on = gOutputOn == RelayState::Closed;
        const double volt = dc ? ps.DCVolt : ps.ACVolt;
        out[Volt] = fmt(on ? volt : 0.05, "##0.00");
        out[Curr] = fmt(on ? ps.CurrLimit * (100.0 + rnd()) * 0.7 / 100.0 : 0.0, "##0.000");
        out[Power] = fmt(on ? volt * ps.CurrLimit * 0.7 + 10.0 * phase : 0.0, "##0.00");
        out[Inrush] = simulatedPeak(a.simulatedPeak, dc, on, ps.CurrLimit, out[Curr]);
        if (!dc) {
            const double pf = a.simulatedPowerFactor > 0 ? a.simulatedPowerFactor : 0.7;
            const double vthd = a.simulatedVoltageThd > 0 ? a.simulatedVoltageThd : 0.8;
            out[PowerFactor] = fmt(on ? pf : 1.0, "0.000");
            out[CurrThd] = fmt(on ? 2.3 : 0.0, "##0.00");
            out[VoltThd] = fmt(on ? vthd : 0.0, "##0.00");
        }
        return;
    }
    if (phase == 0)
        m_r.data.totals[0] = dc ? QStringLiteral("DC") : ReadingText(Query(0, QStringLiteral("fetc:freq?"), 1), "##0.0");
    if (!SendCommandChecked(0, "inst:coup none;:inst:nsel " + QString::number(phase + 1)).isEmpty()) {
        // The source refused the phase: nothing of it was measured, so no
        // earlier reading may pass for this measurement's.
        for (int f : {Volt, Curr, Power, Inrush})
            out[size_t(f)] = kNotAvailable;
        if (!dc)
            out[PowerFactor] = kNotAvailable;
        if (!dc && advanced)
            out[CurrThd] = out[VoltThd] = kNotAvailable;
        return;
    }
    auto ask = [](const char* q, const char* mask) { return ReadingText(Query(0, QString::fromLatin1(q), 1), mask); };
    out[Volt] = ask(dc ? "meas:volt:dc?" : "meas:volt:ac?", "##0.00");
    out[Curr] = ask(dc ? "fetc:curr:dc?" : "fetc:curr:ac?", "##0.000");
    out[Power] = ReadingText(Query(0, QString::fromLatin1(dc ? "fetc:pow:dc?" : "fetc:pow:ac:app?"), 1),
                             m_profile.data->acquisition.powerMask);
    out[Inrush] = ask("meas:curr:ampl:max?", "##0.00");
    if (dc)
        return;
    out[PowerFactor] = ask("fetc:pow:ac:pfac?", "0.000");
    if (advanced) {
        out[CurrThd] = ask("fetc:curr:harm:thd?", "##0.00");
        out[VoltThd] = ask("fetc:volt:harm:thd?", "##0.00");
    }
}

bool EutAcquisition::measureHarmonics(int phase, bool current)
{
    phase = std::clamp(phase, 0, 2);
    const int entries = m_profile.data->spectrum.harmonics + 1;
    QVector<float>& values = current ? m_r.data.currentSpectrum[size_t(phase)] : m_r.data.voltageSpectrum[size_t(phase)];
    int& missingFrom = current ? m_r.data.currentMissingFrom[size_t(phase)] : m_r.data.voltageMissingFrom[size_t(phase)];
    if (values.size() != entries)
        values.resize(entries);
    if (!linked()) {
        const PhaseSettingRec& ps = gPhaseSettings[phase];
        const double x = current ? double(ps.CurrLimit) : double(ps.ACVolt);
        const int top = entries - 1;
        values[0] = 0.0f;
        if (entries > 1)
            values[1] = float(0.8 * x);
        for (int h = 2; h < entries; ++h)
            values[h] = float(rnd() * (top - h) * (h % 2 == 0 ? 0.0001 : 0.0003) * x);
        missingFrom = -1;
        return true;
    }
    const QString reply = QueryList(0, "inst:nsel " + QString::number(phase + 1) +
                                       (current ? QStringLiteral(";:fetc:arr:curr:harm?") : QStringLiteral(";:fetc:arr:volt:harm?")),
                                1);
    if (reply.trimmed().isEmpty()) {
        // No reply: this acquisition measured no order of the spectrum. It
        // is marked so (its file fields stay empty), never the last
        // spectrum that came.
        values.fill(0.0f);
        missingFrom = 0;
        return true;
    }
    meas::HarmonicReply parsed;
    try {
        parsed = meas::parseHarmonicReply(reply);
    } catch (const RuntimeError& e) {
        BoxesOf(m_view).tell(QStringLiteral("Error in Measure_Harm_Data\r\n") + e.description, MsgIcon::Critical);
        return false;
    }
    // Orders from the first the reply did not carry (an empty or unreadable
    // field, or the end of a short reply) are not measured: they are marked
    // (and hold 0), never filled with the last value that came. A reply
    // without its first field measured no order at all (order 0, the DC
    // part, is never judged).
    int firstMissing = -1;
    for (int h = 0; h < entries; ++h) {
        const bool have = h < meas::HarmonicCount && parsed.values[size_t(h)].has_value();
        if (!have && firstMissing < 0)
            firstMissing = h;
        values[h] = firstMissing < 0 ? *parsed.values[size_t(h)] : 0.0f;
    }
    missingFrom = firstMissing;
    return true;
}

QString EutAcquisition::acquire(bool threePhase, int freqIndex)
{
    if (m_acquiring)
        return QStringLiteral("An acquisition is already under way.");
    if (const QString why = startRefusal(); !why.isEmpty()) {
        say(why);
        return why;
    }
    const RunScope scope(ops::EutAcquisition);
    m_acquiring = true;
    m_abort = false;
    if (m_view)
        m_view->setAcquiring(true, false);
    const QString result = acquireOnce(threePhase, freqIndex);
    m_acquiring = false;
    if (m_view)
        m_view->setAcquiring(false, false);
    return result;
}

QString EutAcquisition::acquireOnce(bool threePhase, int freqIndex)
{
    if (m_view)
        m_view->setBusy(true);
    QString error;
    try {
        return measureSet(threePhase, freqIndex);
    } catch (const RuntimeError& e) {
        error = e.description;
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    // Nothing is written and the frequency is not marked measured.
    if (m_view)
        m_view->setBusy(false);
    BoxesOf(m_view).tell(acquisitionErrorText(error), MsgIcon::Information);
    return error;
}

// The box of a failed acquisition: the module line and the error's text,
// in the order the standard's window shows them.
QString EutAcquisition::acquisitionErrorText(const QString& error) const
{
    const AcquisitionOptions defaults;
    const AcquisitionOptions& options = m_profile.data ? m_profile.data->acquisition : defaults;
    const QString& module = options.moduleErrorLine;
    const bool errorFirst = m_profile.data && options.errorOrder == AcquisitionErrorOrder::ErrorThenModule;
    return errorFirst ? error + QStringLiteral("\r\n") + module : module + QStringLiteral("\r\n") + error;
}

bool EutAcquisition::cutShort(bool abortBefore) const
{
    return (linked() && LinkIsDown()) || (m_abort && !abortBefore) || CaptureStopped();
}

QString EutAcquisition::notRecorded(const EutReadings& before)
{
    // A measurement that did not run to its end records nothing: the
    // readings, the data file and the measured flags stay as they were.
    m_r = before;
    if (m_view)
        m_view->setBusy(false);
    if (linked() && LinkIsDown()) {
        // The loss itself was reported once, by the link.
        const QString why = LinkDownText() + QStringLiteral(": the measurement was not recorded.");
        say(why);
        return why;
    }
    // Aborted, or the run it belongs to was ended (the operator's abort, the
    // program's close): nothing more of it reaches the source, and it is
    // told once, on the status line; its closing step gives the source its
    // coupled programming back, as the measurement's end does.
    if (linked()) {
        const ClosingSteps closing;
        SendCommand(0, QStringLiteral("inst:coup all"));
    }
    const QString why = AbortRefusesTraffic() || m_abort ? QString::fromLatin1(TraceAbortedText) : RunStoppedStatus();
    say(why);
    return why;
}

QString EutAcquisition::measureSet(bool threePhase, int freqIndex)
{
    m_missing.clear();
    // An abort already seen (a sweep's settling wait) lets this set be
    // measured; one that comes while it is taken leaves nothing of it.
    const bool abortBefore = m_abort;
    if (cutShort(abortBefore))
        return notRecorded(m_r);
    const EutReadings before = m_r;
    const TestTableProfile& prof = *m_profile.data;
    const MeasDataLayout layout = MeasDataLayoutOf(prof);
    m_r.data.normalise(layout);
    const bool dc = dcMode();
    const bool advanced = gOptions[Option::Advanced];
    if (linked() && !dc) {
        const QString r = Query(0, QStringLiteral("freq?"), 1).trimmed();
        const double f = numtext::leadingNumber(r);
        if (!r.isEmpty() && std::isfinite(f) && f > 0.0)
            gFrequency = float(f);
    }
    // Without a frequency there is no period to count the blocks of.
    if (!dc && prof.acquisition.zeroFrequencyFails && !(gFrequency > 0.0f))
        throw RuntimeError(11, QStringLiteral("Division by zero"));
    // The capture setup and its block count: bounded so both channels fit
    // the record and one fetch never asks for more than the form carries.
    // A DC capture is one block: the sample interval is left as it is.
    if (!dc)
        ApplyDefaultSamplePeriod(prof.acquisition, threePhase);
    const TraceSetup setup = CurrentEutCaptureSetup();
    const int blocks =
        EutCaptureBlocks(CaptureBlockCount(gOutputMode, gWaveAcqPeriod, gFrequency), setup.form);
    const int n = blocks * trace::BlockSamples;
    m_r.samplesPerChannel = n;
    const int phases = threePhase ? 3 : 1;
    QString captureError;

    if (advanced) {
        EutCaptureOptions captureOptions = TableCaptureOptions();
        captureOptions.delayWholeSum = prof.acquisition.delayWholeSum;
        captureOptions.armWithSync = prof.acquisition.arm != CaptureArm::InitOnly;
        captureOptions.armWithFrequencyQuery = prof.acquisition.arm == CaptureArm::SyncThenFrequencyQuery;
        captureOptions.lanFetchesTraceSettings = prof.acquisition.lanFetchesTraceSettings;
        TraceHooks hooks;
        hooks.status = [this](const QString& t) { say(t); };
        captureError = CaptureEutSet(
            setup, phases, blocks, captureOptions,
            [this](int p) -> QVector<float>& { return m_r.data.waveform[size_t(p)]; }, hooks, random);
        if (!dc) {
            // The data file keeps the spectra of the phases not measured.
            for (int p = 0; p < phases && !CaptureStopped(); ++p) {
                measureHarmonics(p, true);
                if (prof.spectrum.voltageSpectrum())
                    measureHarmonics(p, false);
            }
            m_r.data.normalise(layout);
        }
    }

    for (int p = 0; p < phases && !CaptureStopped(); ++p)
        measureScalars(p);
    // A set the link (or an abort) did not let run to its end judges
    // nothing and loads no limits: the window keeps showing the readings
    // before with their own verdicts.
    if (cutShort(abortBefore))
        return notRecorded(before);

    // Total power, unbalance and power factor by the profile's rules, from
    // the readings that came: a phase without one gives no total.
    PowerInputs in;
    for (int p = 0; p < 3; ++p) {
        in.va[size_t(p)] = ReadingValue(m_r.data.phaseScalars[size_t(p)][Power]);
        in.pf[size_t(p)] = ReadingValue(m_r.data.phaseScalars[size_t(p)][PowerFactor]);
    }
    in.threePhase = threePhase;
    in.mode = gOutputMode;
    in.frequency = gFrequency;
    in.revision = revision;
    in.group = group;
    in.eutCategory = eutCategory;
    m_r.angleA.reset();
    bool angleAsked = false;
    // Asked once, on demand.
    in.angleA = [this, &angleAsked] {
        if (!angleAsked) {
            angleAsked = true;
            m_r.angleA = QueryHarmonicPhase(0);
        }
        return m_r.angleA;
    };
    const ProfileHooks defaultHooks;
    const ProfileHooks& hooks = m_profile.hooks ? *m_profile.hooks : defaultHooks;
    m_r.power = hooks.judgePower(prof, in);
    if (cutShort(abortBefore))
        return notRecorded(before);
    if (!m_r.power.warning.isEmpty())
        say(m_r.power.warning);
    m_r.data.powerFactor = {m_r.power.leadLimitText, m_r.power.lagLimitText, VerdictText(m_r.power.powerFactor)};
    if (limitsAfterPower)
        limitsAfterPower();
    if (threePhase) {
        m_r.data.totals[1] = m_r.power.totalVa ? fmt(*m_r.power.totalVa, "####0.0") : kNotAvailable;
        // An unbalance not judged reads "-- %", its total missing or not.
        m_r.data.totals[2] = m_r.power.unbalanceText;
    } else {
        // One phase: no total and no unbalance, the boxes as they are at
        // load. A three-phase measurement before leaves nothing of its own
        // in this measurement's boxes, file or report.
        m_r.data.totals[1].clear();
        m_r.data.totals[2].clear();
    }

    JudgeThd(m_r, m_limits, phases, advanced && !dc);

    if (linked())
        SendCommand(0, QStringLiteral("inst:coup all"));
    if (cutShort(abortBefore))
        return notRecorded(before);

    // The data file: replaced only when written whole.
    const QString folder =
        dataFolder.isEmpty() ? QDir(paths::userDataFolder()).filePath(QStringLiteral("Reports")) : dataFolder;
    const QString file = MeasDataFile(prof, folder, freqIndex);
    std::optional<QString> err;
    if (file.isEmpty())
        err = QStringLiteral("There is no test frequency %1.").arg(freqIndex);
    else if (!QDir().mkpath(folder))
        err = QStringLiteral("The folder %1 cannot be created.").arg(QDir::toNativeSeparators(folder));
    else
        err = WriteMeasDataFile(file, m_r.data, layout);
    if (m_view) {
        m_view->showReadings(m_r, threePhase);
        m_view->setBusy(false);
    }
    if (err) {
        BoxesOf(m_view).tell(acquisitionErrorText(*err), MsgIcon::Information);
        return *err;
    }
    if (freqIndex >= 0 && freqIndex < frequencyMeasured.size())
        frequencyMeasured[freqIndex] = true;
    // Once per measurement: which readings did not come, so an "n/a" on the
    // page, in the file or in the report has its reason.
    m_missing = linked() ? MissingReadingsText(m_r, phases, dc, advanced, angleAsked) : QString();
    if (!m_missing.isEmpty())
        say(m_missing);
    return captureError;
}

bool SweepsFrequencies(const TestTableProfile& profile, int group)
{
    return group >= 0 && group < profile.groups.size() &&
           profile.groups.at(group).frequency == FrequencyCategory::Variable &&
           !profile.groups.at(group).sweepEntries.isEmpty();
}

QString EutAcquisition::autoAcquire(int groupIndex, int currentIndex, bool threePhase,
                                    const std::function<int(int)>& selectFrequency,
                                    const std::function<void(int)>& restore)
{
    if (m_acquiring)
        return QStringLiteral("An acquisition is already under way.");
    if (const QString why = startRefusal(); !why.isEmpty()) {
        say(why);
        return why;
    }
    // From the first entry's frequency to the entry in use set again, the
    // sweep is the source's only user: a test started beside it would run
    // its lists inside the sweep, which would then file readings of the
    // lists as its own.
    const RunScope scope(ops::EutAcquisition);
    const TestTableProfile& prof = *m_profile.data;
    group = groupIndex;
    const int waits = linked() ? 2 : 5;
    m_acquiring = true;
    m_abort = false;
    if (m_view)
        m_view->setAcquiring(true, true);
    QString result;
    QStringList missing;  // what did not come, by the entry it was measured at
    const bool sweep = SweepsFrequencies(prof, groupIndex);
    auto select = [&selectFrequency](int entry) { return selectFrequency ? selectFrequency(entry) : entry; };
    if (sweep) {
        for (int entry : prof.groups.at(groupIndex).sweepEntries) {
            const int selected = select(entry);
            say("Measuring EUT Performance Data at " + prof.frequencyText(entry) + ", please wait...");
            bool stop = false;
            for (int w = 0; w < waits; ++w) {
                Wait(1.0);
                if (m_abort) {
                    stop = true;
                    break;
                }
            }
            // The entry whose settling saw the abort is still measured.
            const QString e = acquireOnce(threePhase, selected);
            if (!e.isEmpty())
                result = e;
            if (!m_missing.isEmpty())
                missing << prof.frequencyText(selected) + QStringLiteral(": ") + m_missing;
            if (stop || (linked() && LinkIsDown()) || CaptureStopped())
                break;
        }
    } else {
        say("Acquiring EUT Data at " + prof.frequencyText(currentIndex) + ", please wait...");
        result = acquireOnce(threePhase, currentIndex);
        if (!m_missing.isEmpty())
            missing << m_missing;
    }
    {
        // The sweep's closing step, after its abort and the program's close
        // too: the entry in use before it, and the output at its frequency.
        const ClosingSteps closing;
        if (restore)
            restore(currentIndex);
        else
            select(currentIndex);
    }
    // A sweep the program's close stopped keeps the status that says so.
    if (!CaptureStopped())
        say(QStringLiteral("Data acquisition completed.") +
            (missing.isEmpty() ? QString() : QLatin1Char(' ') + missing.join(QLatin1Char(' '))));
    m_acquiring = false;
    m_abort = false;
    if (m_view)
        m_view->setAcquiring(false, false);
    return result;
}

void EutAcquisition::resetPeak(bool threePhase)
{
    auto reset = [this](int p, const QString& cmd) {
        SendCommand(0, cmd);
        m_r.data.phaseScalars[size_t(p)][Inrush] = fmt(0.0, "##0.00");
        if (m_view)
            m_view->peakReset(p);
    };
    if (!threePhase) {
        reset(0, QStringLiteral("meas:curr:ampl:reset"));
        return;
    }
    reset(0, QStringLiteral("inst:nsel 1;:meas:curr:ampl:res"));
    if (!IsSplitPhase(gModelIndex))
        reset(1, QStringLiteral("inst:nsel 2;:meas:curr:ampl:res"));
    reset(2, QStringLiteral("inst:nsel 3;:meas:curr:ampl:res"));
}

}  // namespace tables

/*
 * Takes measurements from the power source, judges them and stores them as files.
 * Ms704Measurer::acquire runs the sequence: selections and frequency, then waveforms and harmonics
 * with the advanced option, then the scalar read-outs, the verdicts and the data file. The steps
 * share one readings object, which is put back as it was if the run is aborted or the link fails.
 * With no interface selected, values computed from the phase settings stand in for the
 * instrument's replies. The measurement log is separate and queries the source itself for each
 * line, while Ms704SpectrumRows turns stored harmonics into table rows.
 */
#include "Ms704Measurement.h"
#include <core/LinkHealth.h>
#include <compliance/tables/TableHelpers.h>
#include <measurement/EutCapture.h>
#include <core/CommandServices.h>
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <platform/WholeFile.h>
#include <platform/Clock.h>
#include <platform/NumberText.h>
#include <platform/Paths.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <cmath>
#include <vector>

namespace {

QString fmt(double v, const char* mask) { return numtext::formatMask(v, QString::fromLatin1(mask), gDecimalChar); }

// Says that an interface is selected, not that the source answers; acquire and logLine ask
// LinkIsDown for that as well.
bool linked() { return gInterfaceType != LinkKind::None; }

// A read-out's number; nullopt for "n/a" or a text that is no number.
using tables::ReadingValue;

// The longest harmonic reply taken in: 51 fields of a number each.
constexpr int kMaxHarmonicReply = 51 * 32;

}  // namespace

// The buffers have their full size from the start, so they can be indexed before a measurement.
// acquire also uses a fresh object as the empty state for phases it does not take.
Ms704Readings::Ms704Readings()
{
    for (int p = 0; p < 3; ++p) {
        wave[p] = QVector<float>(tables::kWaveformValues, 0.0f);
        harm[p] = QVector<float>(kMs704Harmonics, 0.0f);
    }
}

// The order of the totals is a contract with setRecord, which reads them back by index 0 to 4; a
// new total has to be added in both.
tables::MeasDataRecord Ms704Readings::record() const
{
    tables::MeasDataRecord r;
    r.totals = {frequency, vaTotal, unbalance, distLimit, distResult};
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < kMs704Scalars; ++i)
            r.phaseScalars[p][i] = phase[p][i];
        r.waveform[p] = wave[p];
        r.currentSpectrum[p] = harm[p];
        r.currentMissingFrom[size_t(p)] = harmMissingFrom[size_t(p)];
    }
    r.normalise(Ms704MeasDataLayout());
    return r;
}

// Works on a copy because normalise changes the record, and the fixed indexes below are used only
// after it. The unbalance shade and the sample count are not part of the record and keep their
// values.
void Ms704Readings::setRecord(const tables::MeasDataRecord& in)
{
    tables::MeasDataRecord r = in;
    r.normalise(Ms704MeasDataLayout());
    frequency = r.totals[0];
    vaTotal = r.totals[1];
    unbalance = r.totals[2];
    distLimit = r.totals[3];
    distResult = r.totals[4];
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < kMs704Scalars; ++i)
            phase[p][i] = r.phaseScalars[p][i];
        wave[p] = r.waveform[p];
        harm[p] = r.currentSpectrum[p];
        harmMissingFrom[size_t(p)] = r.currentMissingFrom[size_t(p)];
    }
}

// The one description of the data file's shape, shared by reading and writing: current harmonics
// without voltage harmonics, and the scalars of each phase. Changing it changes which files fit.
tables::MeasDataLayout Ms704MeasDataLayout()
{
    tables::MeasDataLayout l;
    l.spectrumEntries = kMs704Harmonics;
    l.voltageSpectrum = false;
    l.phaseScalarFields = kMs704Scalars;
    return l;
}

QString Ms704ReportsFolder() { return QDir(paths::userDataFolder()).filePath(QStringLiteral("Reports")); }

// The name depends on the frequency index alone, so each test frequency has its own file within a
// folder.
QString Ms704MeasDataPath(const QString& folder, int testFreqIndex)
{
    return QDir(folder).filePath(QStringLiteral("MeasData_") + FreqIndexName(testFreqIndex) + QStringLiteral(".txt"));
}

Ms704Measurer::Ms704Measurer(Ms704Selection& selection, Ms704Readings& readings) : m_sel(selection), m_r(readings)
{
}

// Fills the six texts of one phase in the order voltage, current, power, inrush, power factor,
// distortion. In a linked run it switches the phase coupling off, which acquire sets again after
// the last phase.
void Ms704Measurer::measureScalars(int phase)
{
    auto& out = m_r.phase[phase];
    const bool advanced = gOptions[Option::Advanced];
    if (!linked()) {
        m_r.frequency = fmt(gFrequency, "##0.0") + QStringLiteral(" Hz");
        const float v = gPhaseSettings[phase].ACVolt;
        const float l = gPhaseSettings[phase].CurrLimit;
        const bool closed = gOutputOn == RelayState::Closed;
        out[0] = fmt(closed ? v : 0.05, "##0.00");
        out[1] = fmt(closed ? 0.7 * l : 0.0, "##0.000");
        // For example, 115 V and a 10 A limit with the output closed give 7 A and 805 VA on phase
        // A. The term of 10 per phase makes B 815 and C 825, so judge has a spread of 20 VA in
        // 2445, shown as 0.82 %.
        out[2] = fmt(closed ? double(v) * l * 0.7 + 10.0 * phase : 0.0, "##0.00");
        out[3] = fmt(closed ? 2.0 * l : 0.15, "##0.00");
        out[4] = fmt(closed ? 0.7 : 1.0, "0.000");
        out[5] = fmt(closed ? 2.3 : 0.0, "##0.00");
        return;
    }
    const QString sel = QStringLiteral("inst:coup none;:inst:nsel ") + QString::number(phase + 1);
    // The frequency is common to the phases, so it is read once, with phase A.
    if (phase == 0)
        m_r.frequency = ReadingText(Query(0, QStringLiteral("fetc:freq?"), 1), QStringLiteral("##0.0"));
    // Without a confirmed selection the queries below would read whichever phase the source has
    // selected, so the phase ends here.
    if (!SendCommandChecked(0, sel).isEmpty())
        return;
    const bool dc = gOutputMode == OutputMode::Dc;
    // In SCPI, MEASure starts a new acquisition and FETCh reads the latest one. With the advanced
    // option the waveform capture has already made one, so everything is fetched; otherwise the
    // voltage query starts it. The voltage must therefore stay the first query, or the others
    // would read older data.
    const QString first = advanced ? QStringLiteral("fetc:") : QStringLiteral("meas:");
    auto ask = [&](const QString& q, const char* mask) {
        return ReadingText(Query(0, q, 1), QString::fromLatin1(mask));
    };
    out[0] = ask(first + (dc ? "volt:dc?" : "volt:ac?"), "##0.00");
    out[1] = ask(QStringLiteral("fetc:") + (dc ? "curr:dc?" : "curr:ac?"), "##0.000");
    out[2] = ask(QStringLiteral("fetc:") + (dc ? "pow:dc?" : "pow:ac:app?"), "###0.0");
    out[3] = ask(QStringLiteral("fetc:curr:ampl:max?"), "##0.00");
    if (!dc)
        out[4] = ask(QStringLiteral("fetc:pow:ac:pfac?"), "0.000");
    // Without the option the text is no number, so judge sees no distortion value for the phase
    // and no verdict is formed from an old one.
    if (advanced)
        out[5] = ask(QStringLiteral("fetc:curr:harm:thd?"), "##0.00");
    else
        out[5] = QString::fromLatin1(kNotAvailable);
}

void Ms704Measurer::fetchHarmonics(int phase)
{
    QVector<float>& h = m_r.harm[phase];
    // Also restores the full length, so a reply that breaks off leaves zeros behind it and not the
    // amplitudes of an earlier measurement.
    h.fill(0.0f, kMs704Harmonics);
    if (!linked()) {
        const double i = gPhaseSettings[phase].CurrLimit;
        auto r = [this] { return random ? random() : QRandomGenerator::global()->generateDouble(); };
        h[1] = float(0.8 * i);
        // With a 10 A limit the fundamental is 8 A, and a random 0.5 makes order 3 0.5 x 47 x 0.01
        // x 10 = 2.35 A. Even orders get a tenth of the odd factor, and order 50 is always 0.
        for (int k = 2; k <= 50; ++k)
            h[k] = float(r() * (50 - k) * (k % 2 == 0 ? 0.001 : 0.01) * i);
        m_r.harmMissingFrom[size_t(phase)] = -1;
        return;
    }
    const QString reply = QueryList(0, QStringLiteral("inst:nsel ") + QString::number(phase + 1) +
                                       QStringLiteral(";:fetc:arr:curr:harm?"), 1)
                              .left(kMaxHarmonicReply);
    const QStringList fields = reply.trimmed().split(QLatin1Char(','));
    // -1 stands for a complete set. If the reply ends after ten numbers, orders 0 to 9 are stored
    // and this becomes 10.
    int missingFrom = -1;
    for (int k = 0; k < kMs704Harmonics; ++k) {
        // From a field that is not there, or holds no number, the rest was
        // not measured: it stays empty in the file, never a measured 0.
        const std::optional<double> v = k < fields.size() ? ReplyNumber(fields.at(k).trimmed()) : std::nullopt;
        // Infinite values and those of 1e30 or more in size count as not measured, just like text,
        // and end the reading. Later fields are not looked at, even if they hold numbers.
        if (!v || !std::isfinite(*v) || std::fabs(*v) >= 1e30) {
            missingFrom = k;
            break;
        }
        h[k] = float(*v);
    }
    m_r.harmMissingFrom[size_t(phase)] = missingFrom;
}

// Works from the formatted texts, so the verdicts rest on the same rounded numbers the user sees.
// It needs the scalars of all measured phases, so it has to run after measureScalars.
void Ms704Measurer::judge(bool threePhase)
{
    if (threePhase) {
        double maximum = 0, minimum = 999999, total = 0;
        bool complete = true;
        for (int p = 0; p < 3; ++p) {
            const std::optional<double> va = ReadingValue(m_r.phase[p][int(Ms704Scalar::Power)]);
            // One missing power makes both total and unbalance unavailable, since a sum of two
            // phases would pass for the whole load.
            if (!va) {
                complete = false;
                continue;
            }
            maximum = std::max(maximum, *va);
            minimum = std::min(minimum, *va);
            total += *va;
        }
        if (!complete) {
            m_r.vaTotal = QString::fromLatin1(kNotAvailable);
            m_r.unbalance = QString::fromLatin1(kNotAvailable);
            m_r.unbalanceShade = UnbalanceShade::None;
        } else {
            m_r.vaTotal = fmt(total, "####0.0");
            // Below 30 VA in total no percentage is given and the unbalance counts as within the
            // limit. This also keeps a total of 0 out of the division below.
            if (total < 30.0) {
                m_r.unbalance = QStringLiteral("-- %");
                m_r.unbalanceShade = UnbalanceShade::Within;
            } else {
                // The limit is compared with the spread in VA; the percentage is for display.
                // Powers of 100, 120 and 80 VA give a spread of 40 in a total of 300, shown as
                // 13.33 %.
                const double spread = maximum - minimum;
                m_r.unbalanceShade =
                    spread > GetUnbalanceLimit(float(total)) ? UnbalanceShade::Over : UnbalanceShade::Within;
                m_r.unbalance = fmt(spread * 100.0 / total, "#0.00") + QStringLiteral(" %");
            }
        }
    }
    // Only measured phases are passed on, so the unused B and C of a single-phase source do not
    // count as missing.
    QVector<std::optional<double>> thd;
    for (int p = 0; p < (threePhase ? 3 : 1); ++p)
        thd << ReadingValue(m_r.phase[p][int(Ms704Scalar::Thd)]);
    // Kept with the readings, so the data file records the limit that this verdict was based on.
    m_r.distLimit = m_sel.limits.ithdText;
    const tables::Verdict v = tables::ThdVerdict(m_sel.limits, thd);
    // A distortion asked for that did not come is not measured; one this
    // window does not read (without the option) has no verdict to give.
    const bool asked = gOptions[Option::Advanced];
    m_r.distResult = v == tables::Verdict::Pass   ? QStringLiteral("Pass")
                     : v == tables::Verdict::Fail ? QStringLiteral("Fail")
                     : v == tables::Verdict::NotMeasured && asked ? QStringLiteral("n/m")
                                                                  : QString::fromLatin1(kNotAvailable);
}

void Ms704Measurer::captureWaveforms(int phases, int blocks)
{
    TraceHooks hooks;
    // The callback is tested when a message arrives, because calling an empty std::function would
    // throw.
    hooks.status = [this](const QString& t) {
        if (status)
            status(t);
    };
    CaptureEutSet(CurrentEutCaptureSetup(), phases, blocks, Ms704CaptureOptions(),
                  [this](int p) -> QVector<float>& { return m_r.wave[p]; }, hooks, random);
}

// Returns an empty text on success, otherwise the reason. After an abort or a lost link the
// readings are the earlier ones and nothing is written; after a failed write the new readings stay
// and only the file is missing.
QString Ms704Measurer::acquire(bool threePhase)
{
    m_recorded = false;
    // A full copy for the way back, taken before any step writes to the readings.
    const Ms704Readings before = m_r;
    Ms704ReadSelections(m_sel);
    // Noted before measuring, so the file name belongs to the frequency selected at the start.
    const int freqIndex = m_sel.rec.testFreq;
    if (linked()) {
        const QString r = Query(0, QStringLiteral("freq?"), 1).trimmed();
        const double f = numtext::leadingNumber(r);
        // A reply that is empty, not positive or not finite leaves the set frequency in force; the
        // block count below is calculated from it.
        if (!r.isEmpty() && f > 0.0 && std::isfinite(f))
            gFrequency = float(f);
    }
    // Bounded so both channels fit the 8192-value record and one fetch
    // never asks for more blocks than the array form carries.
    const int blocks = EutCaptureBlocks(tables::CaptureBlockCount(gOutputMode, gWaveAcqPeriod, gFrequency),
                                        gAsciiMeasMode ? ArrayForm::Hex : ArrayForm::Binary);
    m_r.samplesPerChannel = 256 * blocks;
    const int phases = threePhase ? 3 : 1;
    // The phases this measurement does not take show nothing, never what an
    // earlier one (of the window opened before, say) read on them.
    const Ms704Readings none;
    for (int p = phases; p < 3; ++p) {
        m_r.phase[size_t(p)] = none.phase[size_t(p)];
        m_r.wave[size_t(p)] = none.wave[size_t(p)];
        m_r.harm[size_t(p)] = none.harm[size_t(p)];
        m_r.harmMissingFrom[size_t(p)] = none.harmMissingFrom[size_t(p)];
    }
    // Comes before the scalars because with this option they are fetched from an acquisition
    // already made.
    if (gOptions[Option::Advanced]) {
        captureWaveforms(phases, blocks);
        for (int p = 0; p < phases; ++p)
            fetchHarmonics(p);
    }
    for (int p = 0; p < phases; ++p)
        measureScalars(p);
    judge(threePhase);
    // Undoes the uncoupling done by measureScalars. It stands ahead of the abort check, so a run
    // that was cut short also leaves the source with the selected coupling.
    const QString coupling = PhaseCouplingCommand(m_sel.rec.phase);
    if (!coupling.isEmpty())
        SendCommand(0, coupling);
    // A measurement that did not run to its end is none: what was shown and
    // the earlier data file stay.
    const bool aborted = cutShort && cutShort();
    // An abort takes precedence over a lost link as the reason given. Without an interface the
    // link state is not asked.
    if (aborted || (linked() && LinkIsDown())) {
        m_r = before;
        const QString why = aborted ? kMs704MeasurementAborted
                                    : LinkDownText() + QStringLiteral(": the measurement was not recorded.");
        if (status)
            status(why);
        return why;
    }
    // Set before the file is written: the measurement counts as taken even if saving it fails.
    m_recorded = true;
    const QString folder = reportsFolder.isEmpty() ? Ms704ReportsFolder() : reportsFolder;
    QDir().mkpath(folder);
    const std::optional<QString> err =
        tables::WriteMeasDataFile(Ms704MeasDataPath(folder, freqIndex), m_r.record(), Ms704MeasDataLayout());
    if (err) {
        if (status)
            status(*err);
        return *err;
    }
    return {};
}

// ---------------------------------------------------------------------------
// Measurement log
// ---------------------------------------------------------------------------

bool Ms704MeasLog::open(const QString& path, QString* error)
{
    // Writing an empty file clears an existing log and shows at once whether the path can be
    // written. The phase mode is noted here so that the number of voltage queries stays the same
    // for the whole log.
    m_path = path;
    m_threePhase = gThreePhase == PhaseMode::Three;
    m_linesLost = 0;
    m_firstLoss.clear();
    const auto why = WriteWholeFile(path, QByteArray());
    m_open = !why;
    if (why && error)
        *error = FileNotWrittenMessage(path, *why);
    return m_open;
}

// Lines are appended one at a time by path, so no open file has to be closed. The loss count
// remains for lossText.
void Ms704MeasLog::close() { m_open = false; }

// Writes date, time, voltages and frequency separated by tabs, with one voltage for a linked
// single-phase source and three otherwise. The result is a message for the first lost line and
// nothing in other cases, including a closed log.
std::optional<QString> Ms704MeasLog::logLine()
{
    if (!m_open)
        return std::nullopt;
    const QDateTime now = programClock().now();
    // The workstation's long time, which names no time zone.
    QString timeFormat = QLocale().timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    QString line = QLocale().toString(now.date(), QLocale::ShortFormat) + QLatin1Char('\t') +
                   QLocale().toString(now.time(), timeFormat.trimmed()) + QLatin1Char('\t');
    if (!linked()) {
        for (int k = 0; k < 3; ++k) {
            voltOut[k] = fmt(gPhaseSettings[k].ACVolt, "##0.0");
            line += voltOut[k] + QLatin1Char('\t');
        }
        freqOut = fmt(gFrequency, "##0.0");
    } else {
        // A reading that did not come (or is no number) is a blank field,
        // never the last one again or 0.0.
        const auto voltage = [&](int k, const QString& query) {
            const std::optional<double> v = ReplyNumber(Query(0, query, 1).trimmed());
            if (v)
                voltOut[k] = fmt(*v, "##0.0");
            // The tab is written even for a blank value, so the later columns keep their places.
            line += (v ? voltOut[k] : QString()) + QLatin1Char('\t');
        };
        // The first query starts an acquisition and the later ones fetch from it, so the voltages
        // and the frequency of a line belong together. Phase A must stay first.
        voltage(0, QStringLiteral("inst:nsel 1;:meas:volt:ac?"));
        if (m_threePhase)
            for (int k = 1; k <= 2; ++k)
                voltage(k, QStringLiteral("inst:nsel ") + QString::number(k + 1) + QStringLiteral(";:fetc:volt:ac?"));
        const std::optional<double> freq = ReplyNumber(Query(0, QStringLiteral("fetc:freq?"), 1));
        freqOut = freq ? fmt(*freq, "##0.0") : QString();
        // A lost or silent source: nothing was measured, no line is written.
        if (LinkIsDown())
            return std::nullopt;
    }
    line += freqOut + QStringLiteral("\r\n");
    // A line that cannot be written is skipped and counted; the run goes on.
    const auto why = AppendWholeToFile(m_path, line.toUtf8());
    if (!why)
        return std::nullopt;
    // The count goes up with each failure, but only the first is reported: three failed lines give
    // one message during the run and a count of 3 in lossText.
    if (m_linesLost++ > 0)
        return std::nullopt;
    m_firstLoss = *why;
    return FileNotWrittenMessage(m_path, *why);
}

QString Ms704MeasLog::lossText() const
{
    if (m_linesLost == 0)
        return {};
    return FileNotWrittenMessage(m_path, m_firstLoss) +
           (m_linesLost == 1 ? QStringLiteral(" 1 line of the measurement log is missing.")
                             : QStringLiteral(" %1 lines of the measurement log are missing.").arg(m_linesLost));
}

// Gives one row for each order from 1 to 50, also for orders not measured, so the table always has
// its full length. A phase outside 0 to 2 is taken as the nearest one.
QVector<Ms704SpectrumRow> Ms704SpectrumRows(const Ms704Readings& r, int phase, const tables::DistortionLimits& limits,
                                            double frequency)
{
    QVector<Ms704SpectrumRow> rows;
    const QVector<float>& h = r.harm[qBound(0, phase, 2)];
    // Order 0 is never judged: a reply without order 1 measured none.
    const int missingFrom = r.harmMissingFrom[size_t(qBound(0, phase, 2))];
    const double fundamental = h.value(1);
    for (int k = 1; k < kMs704Harmonics; ++k) {
        Ms704SpectrumRow row;
        row.order = k;
        row.frequency = fmt(frequency * k, "##0.0");
        const std::optional<double> limit = limits.harmonic.value(k);
        // A harmonic without a limit in the file has the limit 0: shown as
        // such and not judged.
        const double limitValue = limit.value_or(0.0);
        row.limit = fmt(limitValue, "##0.00");
        // A value of 10 marks orders 10 to 50 as not measured; 0 is raised to 1 and marks them
        // all.
        if (missingFrom >= 0 && k >= std::max(missingFrom, 1)) {
            row.current = row.percent = QStringLiteral("n/m");
            row.verdict = QStringLiteral("n/m");
            rows << row;
            continue;
        }
        row.current = fmt(h.value(k), "#0.000");
        // Written as a negation so that a NaN fundamental is caught along with 0 and negative
        // values, ahead of the division. Row 1 gets a blank verdict here, the others are not
        // available.
        if (!(fundamental > 0.0)) {
            row.percent = QString::fromLatin1(kNotAvailable);
            row.verdict = k == 1 ? QStringLiteral(" ") : QString::fromLatin1(kNotAvailable);
            rows << row;
            continue;
        }
        // In single precision, as the amplitudes are stored: 0.4 A of 4 A is
        // exactly 10 % and passes a 10 % limit.
        const float pct = h.value(k) * 100.0f / float(fundamental);
        row.percent = fmt(pct, "##0.00");
        if (limitValue == 0.0)
            row.verdict = QStringLiteral(" ");
        else
            row.verdict = pct > float(limitValue) ? QStringLiteral("Fail") : QStringLiteral("Pass");
        rows << row;
    }
    return rows;
}

// Does nothing without a link or the advanced option; the saved flag is then not set here. The
// period and offset are stored before the new acquisition is prepared, so that the restore has the
// earlier values.
void Ms704SetShortestAcquisition(Ms704AcqSaved& saved)
{
    if (!linked() || !gOptions[Option::Advanced])
        return;
    saved.period = gWaveAcqPeriod;
    saved.offset = gWaveAcqOffset;
    saved.saved = true;
    tables::PrepareWaveformAcquisition(FormatForInstrument(0, QStringLiteral("0.000")));
}

void Ms704RestoreAcquisition(Ms704AcqSaved& saved)
{
    if (!saved.saved)
        return;
    // Only the shared settings: the source keeps what the window sent (the
    // main window reads the source's settings again when the window goes).
    gWaveAcqPeriod = saved.period;
    gWaveAcqOffset = saved.offset;
    // Cleared so that a second call cannot overwrite settings made since the first.
    saved.saved = false;
}

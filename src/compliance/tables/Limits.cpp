/*
 * Reads the current-distortion limits from an ini file and judges measured spectra, total
 * distortion and power factors against them. LimitsFor asks the profile's hook which sections
 * apply and lets LoadDistortionLimits read them; the resulting DistortionLimits then feeds
 * SpectrumGrid and ThdVerdict, while LimitsWarning puts into words what could not be read. A
 * reading or limit that is absent stays an empty optional all the way, so it ends as a "not
 * measured" or "no limit" verdict and does not turn into a pass.
 */
#include "Limits.h"
#include "Library.h"
#include "platform/IniFile.h"
#include "platform/NumberText.h"
#include <QLocale>
#include <cmath>

namespace tables {

namespace {

// A limit as the file gives it: its value, 0 for a blank or a missing key;
// nullopt for anything that is no limit, which is named in problems.
std::optional<double> limitValue(const IniSnapshot& ini, const QString& section, const QString& key,
                                 const QString& defaultText, QStringList& problems)
{
    // A cut-off number could still parse, as a smaller limit than the file states, so the length
    // is tested before the text is read.
    if (ini.cutShort(section, key)) {
        problems << QStringLiteral("[%1] %2 is longer than %3 characters").arg(section, key).arg(255);
        return std::nullopt;
    }
    const QString t = ini.string(section, key, defaultText).trimmed();
    if (t.isEmpty())
        return 0.0;
    bool ok = false;
    // The C locale makes the decimal point a "." whatever the workstation's settings are.
    const double v = QLocale::c().toDouble(t, &ok);
    // The finite test is needed because the conversion also accepts the words "inf" and "nan".
    if (!ok || !std::isfinite(v) || v < 0.0 || v > kLargestLimit) {
        const QString shown = t.size() > 20 ? t.left(20) + QStringLiteral("...") : t;
        problems << QStringLiteral("[%1] %2 = \"%3\" is no limit from 0 to %4")
                        .arg(section, key, shown)
                        .arg(kLargestLimit);
        return std::nullopt;
    }
    return v;
}

double round2(double v)
{
    // Halves round away from zero: 7.125 becomes 7.13.
    return std::round(v * 100.0) / 100.0;
}

}  // namespace

QString DistortionLimits::harmonicText(int order) const
{
    // A limits table that could not be chosen is told apart from a table without a limit for this
    // order, which shows "n/a".
    if (!unchosen.isEmpty())
        return VerdictText(Verdict::NotMeasured);
    if (order < 1 || order >= harmonic.size() || !harmonic[order])
        return QStringLiteral("n/a");
    return numtext::formatMask(*harmonic[order], QStringLiteral("##0.00"), numtext::workstationDecimalChar());
}

QString DistortionLimits::ithdShown() const
{
    if (!unchosen.isEmpty())
        return VerdictText(Verdict::NotMeasured);
    return ithd ? ithdText : QStringLiteral("n/a");
}

DistortionLimits LoadDistortionLimits(const QString& path, const LimitsFileInfo& info,
                                      const LimitsSections& sections, int harmonics)
{
    DistortionLimits out;
    // One slot more than the harmonics, so that the index is the order; slot 0 stays unused.
    out.harmonic.resize(qMax(0, harmonics) + 1);
    const IniSnapshot ini(path);
    out.fileFound = ini.readable();
    // Leaving fileFound and defaulted both false is what makes LimitsWarning report the file as
    // not found.
    if (!out.fileFound && !info.missingReadsDefaults) {
        out.ithdText = QStringLiteral("n/a");
        return out;
    }
    // Where missing parts read as their defaults, nothing is missing.
    out.defaulted = !out.fileFound;
    // Both limits may come from the same section; the test on problems keeps its absence from
    // being reported twice.
    for (const QString& section : {sections.ithd, sections.harmonics})
        if (!info.missingReadsDefaults && !ini.hasSection(section)
            && !out.problems.contains(QStringLiteral("no section [%1]").arg(section)))
            out.problems << QStringLiteral("no section [%1]").arg(section);
    out.ithdText = ini.string(sections.ithd, LimitsIthdKey, info.ithdDefault).trimmed();
    // limitValue adds a problem exactly when it refuses a value, so a longer list afterwards means
    // that this limit was refused.
    const qsizetype before = out.problems.size();
    const std::optional<double> ithd = limitValue(ini, sections.ithd, LimitsIthdKey, info.ithdDefault, out.problems);
    if (out.problems.size() > before)
        out.ithdText = QStringLiteral("n/a");  // a refused limit is never shown as one
    // A limit of 0 (or none) judges nothing: it is shown as no limit.
    if (ithd && *ithd > 0.0)
        out.ithd = *ithd;
    // A file without the configuration's section judges no harmonic.
    const bool harmonicSection = ini.hasSection(sections.harmonics) || info.missingReadsDefaults;
    // Without the section each order stays empty and is later judged as NoLimit. With the section,
    // a blank or missing key becomes a limit of 0 instead, which SpectrumGrid treats differently.
    for (int k = 1; harmonicSection && k <= harmonics; ++k) {
        // Read whole: a limit is never cut short.
        const QString key = LimitsHarmonicKeyPrefix + QString::number(k);
        out.harmonic[k] = limitValue(ini, sections.harmonics, key, QString(), out.problems);
    }
    return out;
}

QString LimitsWarning(const DistortionLimits& limits, const QString& fileName)
{
    // A missing file whose defaults apply is no reason to warn, hence the test on defaulted.
    if (!limits.fileFound && !limits.defaulted)
        return QStringLiteral("WARNING: The distortion limits file %1 was not found: current distortion is not judged.")
            .arg(fileName);
    // Both texts go in through a single arg call, so a percent sign and digit inside a problem
    // text are not taken for a placeholder.
    if (!limits.problems.isEmpty())
        return QStringLiteral("WARNING: The distortion limits file %1 has %2: those limits are not judged.")
            .arg(fileName, limits.problems.join(QStringLiteral("; ")));
    return {};
}

// Gives nullopt when the profile is incomplete or its hook names no table. A table that exists but
// could not be chosen gives limits with the reason in unchosen, and the verdicts then read as not
// measured.
std::optional<DistortionLimits> LimitsFor(const ProfileBinding& profile, const RevisionFolder& revision,
                                          const LimitsQuery& query)
{
    if (!profile.data || !profile.hooks)
        return std::nullopt;
    const std::optional<LimitsSections> sections = profile.hooks->limitsTable(*profile.data, query);
    if (!sections)
        return std::nullopt;
    if (!sections->unchosen.isEmpty()) {
        // Nothing is read: no table's limits stand in for the one that
        // could not be chosen.
        DistortionLimits none;
        // Set although no file was opened, so that LimitsWarning does not report a missing file.
        none.fileFound = true;
        none.harmonic.resize(qMax(0, profile.data->spectrum.harmonics) + 1);
        none.ithdText = VerdictText(Verdict::NotMeasured);
        none.unchosen = sections->unchosen;
        return none;
    }
    return LoadDistortionLimits(revision.limitsFile(), profile.data->limits, *sections,
                                profile.data->spectrum.harmonics);
}

int BandwidthOrder(const SpectrumLayout& layout, bool threePhase, double frequency)
{
    // Written as a negated comparison so that NaN is refused too.
    if (!(frequency > 0.0) || !std::isfinite(frequency))
        return 0;
    const double bw = threePhase ? layout.bandwidthThreePhase : layout.bandwidthSinglePhase;
    const double multiplier = threePhase ? 1.0 : double(layout.bandwidthMultiplierSinglePhase);
    // The division is rounded down before it is multiplied: a bandwidth of 3000 at 400 Hz gives 7,
    // and with a multiplier of 2 the order is 14, not 15.
    const double h = multiplier * std::floor(bw / frequency);
    // Capped before the conversion, because a tiny frequency could give a value that does not fit
    // an int.
    return h > 1000.0 ? 1000 : int(h);
}

// Builds one row per order. The checks run in a fixed sequence: beyond the bandwidth, current not
// measured, no limit, voltage needed but not measured, and only then the comparison. Each earlier
// case ends the row, so the cells that it did not reach stay empty.
std::optional<QVector<SpectrumRow>> SpectrumGrid(const Spectrum& current, const Spectrum& voltage,
                                                 const DistortionLimits& limits,
                                                 const SpectrumSettings& settings, QString* error)
{
    const double f = settings.frequency;
    if (!(f > 0.0) || !std::isfinite(f)) {
        if (error)
            *error = QStringLiteral("Error in Display_Spectrum_Grid\r\nNo output frequency to rate the harmonics at.");
        return std::nullopt;
    }
    const QChar dec = numtext::workstationDecimalChar();
    const int hmax = BandwidthOrder(settings.layout, settings.threePhase, f);
    const bool fundamental = current.measured(1);
    const double i1 = current.at(1);
    // The voltage distortion relaxes the limit only where its spectrum has
    // one: a voltage harmonic that was not measured is no 0 %.
    const bool relaxed = settings.layout.revisedLimit() && settings.layout.voltageSpectrum();
    const bool v1Measured = voltage.measured(1);
    const double v1 = v1Measured ? voltage.at(1) : 0.0;
    QVector<SpectrumRow> rows;
    rows.reserve(settings.rows);
    for (int r = 1; r <= settings.rows; ++r) {
        SpectrumRow row;
        row.order = r;
        row.frequency = numtext::formatMask(r * f, QStringLiteral("##0.0"), dec);
        row.limit = limits.harmonicText(r);
        // This comes before the test for a measured current, so an order past the bandwidth reads
        // "BWL" even when it has no reading.
        if (r > hmax) {
            row.current = QStringLiteral("BWL");
            row.beyondBandwidth = true;
            row.verdict = Verdict::Blank;
            rows.append(row);
            continue;
        }
        // Each percentage is taken of the fundamental, so without it no order can be judged, even
        // one that was measured itself.
        if (!fundamental || !current.measured(r)) {
            row.current = VerdictText(Verdict::NotMeasured);
            row.verdict = Verdict::NotMeasured;
            rows.append(row);
            continue;
        }
        const double ir = current.at(r);
        row.current = numtext::formatMask(ir, QStringLiteral("#0.000"), dec);
        const bool cMeasured = v1Measured && voltage.measured(r);
        // A voltage fundamental of 0 gives 0 % here instead of a division by zero, and so does a
        // voltage that was not measured; cMeasured keeps those two apart.
        const double c = (cMeasured && std::fabs(v1) != 0.0) ? voltage.at(r) * 100.0 / v1 : 0.0;
        const double e = std::fabs(i1) != 0.0 ? ir * 100.0 / i1 : 0.0;
        row.percentFundamental = numtext::formatMask(e, QStringLiteral("#0.00"), dec);
        if (settings.layout.voltageSpectrum())
            row.percentVoltage =
                cMeasured ? numtext::formatMask(c, QStringLiteral("#0.00"), dec) : VerdictText(Verdict::NotMeasured);
        const std::optional<double> b = r < limits.harmonic.size() ? limits.harmonic[r] : std::nullopt;
        // When no table could be chosen the limits are empty as well, but the row must not read as
        // if no limit applied.
        if (!b) {
            row.verdict = limits.unchosen.isEmpty() ? Verdict::NoLimit : Verdict::NotMeasured;
            rows.append(row);
            continue;
        }
        if (relaxed && !cMeasured) {
            // The revised limit needs the voltage harmonic.
            row.revisedLimit = VerdictText(Verdict::NotMeasured);
            row.verdict = Verdict::NotMeasured;
            rows.append(row);
            continue;
        }
        // The limit as shown (two decimals), relaxed by the voltage distortion.
        const double d = settings.layout.revisedLimit() ? c * RevisedLimitFactor + round2(*b) : round2(*b);
        row.revisedLimit = numtext::formatMask(d, QStringLiteral("#0.00"), dec);
        // A limit that is 0 after rounding judges nothing, so a blank key ends here unless the
        // voltage distortion raises it. 0.004 rounds to 0 as well.
        if (d == 0.0)
            row.verdict = Verdict::Blank;
        else
            row.verdict = e > d ? Verdict::Fail : Verdict::Pass;
        rows.append(row);
    }
    return rows;
}

// SpectrumGridCells must return its cells in this same order and number, five without a revised
// limit and seven with it. The letters in brackets name the terms of the calculation: D comes from
// C and B, and F compares E with D.
QStringList SpectrumGridHeaders(const SpectrumLayout& layout)
{
    if (!layout.revisedLimit())
        return {QStringLiteral("Freq (Hz)"), QStringLiteral("Curr (A)"), QStringLiteral("% Fund"),
                QStringLiteral("Limit"), QStringLiteral("P/F")};
    return {QStringLiteral("Freq (Hz)"),   QStringLiteral("Curr (A)"),        QStringLiteral("% Fund [E]"),
            QStringLiteral("Limit [B]"),   QStringLiteral("% VFund [C]"),     QStringLiteral("Revised Lim [D]"),
            QStringLiteral("P/F [F]")};
}

QStringList SpectrumGridCells(const SpectrumRow& row, const SpectrumLayout& layout)
{
    // Past the bandwidth the verdict cell holds a single blank.
    const QString verdict = row.beyondBandwidth ? QStringLiteral(" ") : VerdictText(row.verdict);
    if (!layout.revisedLimit())
        return {row.frequency, row.current, row.percentFundamental, row.limit, verdict};
    return {row.frequency, row.current, row.percentFundamental, row.limit, row.percentVoltage, row.revisedLimit,
            verdict};
}

Verdict ThdVerdict(const DistortionLimits& limits, const QVector<std::optional<double>>& phaseThd)
{
    if (!limits.unchosen.isEmpty())
        return Verdict::NotMeasured;
    if (!limits.ithd)
        return Verdict::NoLimit;
    // One phase over the limit fails the set whatever the others lack, so a missing phase is only
    // noted and the loop goes on. With a limit of 5, the readings 3, none and 7 give Fail, 3 and
    // none give NotMeasured, and 3 and 5 give Pass.
    bool missing = phaseThd.isEmpty();
    for (const std::optional<double>& thd : phaseThd) {
        if (!thd)
            missing = true;
        else if (*thd > *limits.ithd)
            return Verdict::Fail;
    }
    return missing ? Verdict::NotMeasured : Verdict::Pass;
}

Verdict PowerFactorVerdict(const QVector<std::optional<double>>& powerFactors, std::optional<double> minimum)
{
    // A minimum that is not a finite number counts as no limit.
    if (!minimum || !std::isfinite(*minimum))
        return Verdict::NoLimit;
    // As in ThdVerdict, a failing phase outweighs a missing one, and an empty list is not a pass.
    bool missing = powerFactors.isEmpty();
    for (const std::optional<double>& pf : powerFactors) {
        if (!pf || !std::isfinite(*pf))
            missing = true;
        else if (std::fabs(*pf) < std::fabs(*minimum))
            return Verdict::Fail;
    }
    return missing ? Verdict::NotMeasured : Verdict::Pass;
}

}  // namespace tables

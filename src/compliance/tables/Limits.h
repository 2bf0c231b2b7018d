#pragma once
#include "Profile.h"
#include "ProfileHooks.h"
#include "Verdict.h"
#include <QString>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <optional>

// Distortion limits of a test library and the verdicts judged against them.
namespace tables {

// The limits of one EUT configuration.
struct DistortionLimits {
    bool fileFound = false;
    QString ithdText;                 // the total-distortion limit as the file gives it
    std::optional<double> ithd;       // nullopt: no usable limit (missing, 0 or not a number)
    // Limit of order k at index k (index 0 unused): a missing key or a blank
    // reads 0; nullopt: a value that is no limit (or no file at all).
    QVector<std::optional<double>> harmonic;
    // What the file lacks or holds that is no limit (a missing section, a
    // value that is no number, negative, too large or cut short), one line
    // each; those limits are absent.
    QStringList problems;
    // No file, read as its defaults (LimitsFileInfo::missingReadsDefaults).
    bool defaulted = false;
    // Why no table could be chosen (a reading the choice hangs on did not
    // come); set, every limit is absent and every verdict over them is
    // not measured ("n/a"), never judged against another table's.
    QString unchosen;

    // "##0.00" text of order k's limit; "n/a" when there is none or no
    // table could be chosen.
    QString harmonicText(int order) const;
    // The total-distortion limit as shown: the file's text, "n/a" without
    // one or when no table could be chosen.
    QString ithdShown() const;
};

// Reads the limits of the given sections. A missing file leaves every limit
// absent; a missing key or a blank reads 0; values are read whole. A
// limit is a number from 0 to kLargestLimit (percent) written as nothing
// else; any other value, and one longer than a read keeps, is refused:
// absent, and named in problems, as is a missing section.
constexpr double kLargestLimit = 1000.0;
// The keys of a section: the total distortion, and the prefix of order k's key.
inline const QString LimitsIthdKey = QStringLiteral("Ithd");
inline const QString LimitsHarmonicKeyPrefix = QStringLiteral("IHarmLimit_");
DistortionLimits LoadDistortionLimits(const QString& path, const LimitsFileInfo& info,
                                      const LimitsSections& sections, int harmonics);

// What the operator is told of a limits file that cannot judge every limit
// (the file missing, or the problems it has); empty when all read well.
QString LimitsWarning(const DistortionLimits& limits, const QString& fileName);

class RevisionFolder;

// The limits a window shows now: the profile picks the sections for this
// trigger and configuration, and the file of the selected library is read
// again, so a change of revision, group or mode never leaves old limits in
// place. nullopt when the profile keeps the limits already loaded.
std::optional<DistortionLimits> LimitsFor(const ProfileBinding& profile, const RevisionFolder& revision,
                                          const LimitsQuery& query);

// A measured spectrum: values[k] is order k (index 0 = DC); orders above
// measuredOrders were not measured (a short reply).
struct Spectrum {
    QVector<float> values;
    int measuredOrders = -1;  // -1: every order in values
    bool measured(int order) const
    {
        return order >= 0 && order < values.size() && (measuredOrders < 0 || order <= measuredOrders);
    }
    float at(int order) const { return order >= 0 && order < values.size() ? values[order] : 0.0f; }
};
// A stored spectrum whose orders from missingFrom on were not measured
// (-1: every order was). Order 0, the DC part, is never judged: a spectrum
// that lacks order 1 measured no order at all.
inline Spectrum SpectrumOf(const QVector<float>& values, int missingFrom)
{
    return {values, missingFrom < 0 ? -1 : std::max(missingFrom - 1, 0)};
}

// One row of a phase's spectrum grid.
struct SpectrumRow {
    int order = 0;
    QString frequency;   // "##0.0"
    QString current;     // "#0.000", "BWL" above the bandwidth, "n/a" not measured
    QString percentFundamental;  // E, "#0.00"
    QString limit;               // B, "##0.00" or "n/a"
    QString percentVoltage;      // C, "#0.00"
    QString revisedLimit;        // D, "#0.00"
    Verdict verdict = Verdict::Blank;
    bool beyondBandwidth = false;
};

struct SpectrumSettings {
    double frequency = 400.0;
    bool threePhase = false;
    int rows = 40;
    SpectrumLayout layout;
};

// The last order inside the measurement bandwidth: Int(constant / f).
int BandwidthOrder(const SpectrumLayout& layout, bool threePhase, double frequency);

// Rows 1..settings.rows of the spectrum grid of one phase. An order without
// a limit shows "n/a", never "Pass". nullopt (with the reason in error) when
// the frequency is 0 or not a number.
std::optional<QVector<SpectrumRow>> SpectrumGrid(const Spectrum& current, const Spectrum& voltage,
                                                 const DistortionLimits& limits,
                                                 const SpectrumSettings& settings, QString* error);

// The columns of a spectrum grid: seven where the limit is relaxed by the
// voltage distortion (E, B, C, D, F), else five (frequency, current,
// percent of the fundamental, limit, pass/fail).
QStringList SpectrumGridHeaders(const SpectrumLayout& layout);
// The cells of one row in the grid's column order; the verdict is last.
QStringList SpectrumGridCells(const SpectrumRow& row, const SpectrumLayout& layout);

// The total-distortion verdict of the phases judged (phase A only, or A-C):
// NoLimit without a usable limit, Fail when a phase's distortion is above it,
// NotMeasured when a judged phase has no reading or no table could be
// chosen.
Verdict ThdVerdict(const DistortionLimits& limits, const QVector<std::optional<double>>& phaseThd);

// The power-factor verdict of the phases judged: the size of each power
// factor (leading and lagging alike) against the lowest allowed value.
// NoLimit without a limit, NotMeasured when a judged phase has no reading.
Verdict PowerFactorVerdict(const QVector<std::optional<double>>& powerFactors, std::optional<double> minimum);

}  // namespace tables

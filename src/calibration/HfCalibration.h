#pragma once
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <variant>
#include <core/NumberEntry.h>

// The high-frequency voltage calibration: one factor per phase for 500,
// 600, 700 and 800 Hz, kept in gHfCalFactors (file: core/HfCalFactors).
namespace cal {

// The factors a calibration may give: the automatic calibration refuses an
// output more than 10 % off, so a factor lies between 1 / 1.1 and 1 / 0.9.
inline constexpr double HfFactorLowest = 1.0 / 1.1;
inline constexpr double HfFactorHighest = 1.0 / 0.9;
bool HfFactorPlausible(double factor);
// Readings averaged for one factor.
inline constexpr int HfReadings = 8;

// What a calibration the operator aborted tells.
inline constexpr const char* HfAbortedText = "Calibration aborted by the operator. No calibration factor was stored.";

struct HfAutoCalResult {
    QString message;                 // shown when not empty; no factor then
    std::optional<double> measured;  // mean of the readings; none when none were taken
    std::optional<float> factor;     // stored into gHfCalFactors[freqIndex][phase]
    QList<int> missing;              // readings (1..8) that did not come; no mean then
};

// The set point of an automatic calibration as its boxes give it, by the
// one entry rule: the voltage a number, the frequency a number from
// gFreqMin to gFreqMax, each rounded once to one decimal. Else why not, in
// one sentence naming the box.
struct HfSetPoint {
    AcceptedEntry volt, freq;
};
std::variant<HfSetPoint, QString> TakeHfSetPoint(const QString& voltText, const QString& freqText);

// The automatic calibration of one phase (1..3) and frequency setting
// (0..3): programs the set point in step mode, waits 2 s, averages eight
// readings, back to fixed mode; refuses a discrepancy above 10 %. A set
// point TakeHfSetPoint refuses sends nothing; its message says why. A set
// with a reading that did not come gives no mean and no factor; its message
// names the missing readings.
HfAutoCalResult HfAutoCalibrate(int phase, int freqIndex, const QString& setVoltText, const QString& setFreqText,
                                const std::function<void()>& outputClosed = {});

// A factor typed by hand into the box of frequency setting freqIndex (0..3),
// by the one entry rule: a number in the workstation's notation, rounded
// once to the four decimals the box shows and the file keeps; 0 means 1.0
// (no correction); a factor outside the plausible band, or text that is no
// number, is refused in one sentence naming the box.
std::variant<AcceptedEntry, QString> TakeHfFactor(const QString& typed, int freqIndex, QChar decimalChar);

}  // namespace cal

#pragma once
#include <QString>
#include <array>
#include <functional>
#include <optional>

// The harmonic spectrum of one phase as the source measures it: amplitude
// and phase of the DC component (index 0), the fundamental (1) and the
// harmonics 2 to 50, fetched as two 51-value array replies, and the voltage
// and current THD. With no link the spectrum is made up from the programmed
// output.
namespace meas {

constexpr int HarmonicCount = 51;  // indices 0..50
constexpr int HighestHarmonic = 50;

// The measured quantity; stored as 0 (voltage) and 1 (current) in lists and files.
enum class HarmParam : int { Voltage = 0, Current = 1 };

// One spectrum. Amplitudes in volts or amperes RMS, phases in degrees. An
// order that the source's last reply did not carry is marked missing: its
// number is 0 and no window shows it as a measurement.
struct HarmonicTable {
    std::array<float, HarmonicCount> amplitude{};
    std::array<float, HarmonicCount> phase{};
    std::array<bool, HarmonicCount> amplitudeMissing{};
    std::array<bool, HarmonicCount> phaseMissing{};
};

// The texts that describe the last spectrum: stamp "mm-dd-yyyy , hh:mm:ss",
// title "Voltage phase A", and the programmed frequency at the time.
struct HarmonicHeader {
    QString stamp;
    QString title;
    float frequency = 0;
};

QString harmonicKeyword(HarmParam p);  // "volt", "curr"
// "Voltage phase A", "Current phase C".
QString harmonicTitle(HarmParam p, int phase);

// The values of a 51-value array reply, index 0 first. An empty field or one
// that does not start with a number has no value; orders past the last field
// have none either; values after the 51st are ignored. Numbers use "." as
// decimal point, with optional sign and exponent and leading blanks. A
// number outside the single-precision range throws RuntimeError (Overflow).
struct HarmonicReply {
    std::array<std::optional<float>, HarmonicCount> values{};
    int fields = 0;  // fields the reply held (up to 51)
};
// perIndex is called before each index is read (the progress text).
HarmonicReply parseHarmonicReply(const QString& reply, const std::function<void(int)>& perIndex = {});

// The amplitudes or phases of a table from a parsed reply: a field that
// holds no number, and every order past the reply's end, is missing.
void applyAmplitudes(HarmonicTable& t, const HarmonicReply& r);
void applyPhases(HarmonicTable& t, const HarmonicReply& r);

// THD in percent as the window shows it ("##0.00", the workstation's separator).
struct ThdTexts {
    QString volt;
    QString curr;
};

// The harmonic acquisition of the analysis window. The status text goes to
// `status`; boxes go through the dialog service.
class HarmonicAcquirer {
public:
    using Random = std::function<double()>;  // uniform in [0, 1)
    explicit HarmonicAcquirer(Random random = {});

    std::function<void(const QString&)> status;

    // Fills table with one spectrum of phase 0..2 and sets the header. With
    // AC output and AC measurement coupling the coupling is switched to DC
    // for the acquisition and back to AC afterwards, on every path. False
    // when the acquisition failed (reported; the table keeps what it got).
    bool acquire(HarmonicTable& table, HarmParam param, int phase, HarmonicHeader& header);
    // Both THD readouts of phase 0..2.
    ThdTexts updateThd(int phase);

private:
    void simulate(HarmonicTable& table, int phase);
    void show(const QString& text);
    Random m_rng;
};

}  // namespace meas

#pragma once
#include "MeasurementTypes.h"
#include <QDateTime>
#include <QString>
#include <array>
#include <functional>
#include <optional>

// One measurement pass: the output frequency and every chosen readout of
// every chosen phase, read from the source (or made up for the simulated
// source), shown in the window, followed by the line-to-line voltages and,
// when asked, one data line of the measurement log.
namespace meas {

// The programmed output of one phase, as the simulated readings and the
// line-to-line voltages use it.
struct PhaseProgram {
    float acVolt = 0;
    float currLimit = 0;
    float phaseAngle = 0;  // degrees
    float dcVolt = 0;
    float dcOffset = 0;    // percent of the AC voltage
};

// Everything a pass reads besides the window's labels.
struct PassSetup {
    std::array<bool, PhaseCount> phases{};                // box enabled and ticked
    std::array<bool, ReadoutCount> readouts{};            // box enabled and ticked
    std::array<bool, LineVoltageCount> lineVoltages{};    // box enabled and ticked
    bool showLineVoltage = false;
    OutputKind mode = OutputKind::Ac;
    bool threePhase = false;
    bool linked = false;          // a link to the source is configured
    int voltAverage = 1;
    int currAverage = 1;
    float firmwareRev = 0;
    float frequency = 0;          // programmed, shown with the simulated source
    std::array<PhaseProgram, PhaseCount> program{};
    StampStyle stamp = StampStyle::DateTime;
    QChar decimalChar = QLatin1Char('.');
    QChar separator = QLatin1Char('\t');
};

// What the pass writes into and reads from the window.
class PassView {
public:
    virtual ~PassView() = default;
    virtual QString valueText(int phase, Readout r) const = 0;
    virtual void setValueText(int phase, Readout r, const QString& text) = 0;
    virtual QString frequencyText() const = 0;
    virtual void setFrequencyText(const QString& text) = 0;
    virtual QString lineVoltageText(LineVoltage v) const = 0;
    virtual void setLineVoltageText(LineVoltage v, const QString& text) = 0;
    // Indicator phase x 9 + readout, or FrequencyIndicator; shown at once.
    virtual void showIndicator(int index, bool on) = 0;
    virtual void setCaption(const QString& caption) = 0;
    // The main window's output, frequency, waveform, relay, range and phase frames.
    virtual void setSourceControlsEnabled(bool on) = 0;
    // The bus-monitor echo of a simulated query.
    virtual void simulatedTraffic(const QString& command, const QString& reply, double delayMs) = 0;
};

constexpr int FrequencyIndicator = -1;
constexpr int indicatorIndex(int phase, Readout r) { return phase * ReadoutCount + indexOf(r); }

// sqrt(Vx^2 + 2 Vx Vy cos(180 - delta) + Vy^2), delta in degrees.
double lineToLine(double vx, double vy, double deltaDegrees);

class MeasurementPass {
public:
    using Random = std::function<double()>;  // uniform in [0, 1)
    explicit MeasurementPass(Random random = {});

    // Runs one pass. Returns the data line (without its line end) when
    // wantLine is set and the pass was not skipped for the watt-hour meter.
    // Sets gMeasBusy while it reads; skips itself while gWhmBusy is set. A
    // pass once started runs to its end (closing the window does not cut it).
    std::optional<QString> run(PassView& view, const PassSetup& setup, bool wantLine, const QDateTime& now);

    // The simulated peak-current hold of phases A to C.
    const std::array<float, PhaseCount>& simulatedPeaks() const { return m_simPeak; }
    void resetSimulatedPeaks() { m_simPeak = {}; }

    // The captions of the pass.
    static QString busyCaption() { return QStringLiteral("Waiting for WHM Meas"); }
    static QString normalCaption() { return QStringLiteral("Measurements"); }

private:
    struct Simulated {
        float current = 0, voltage = 0, peak = 0, powerFactor = 0.85f, power = 0, crest = 0, dcOffset = 0;
    };
    Simulated drawSimulated(const PassSetup& s, int phase);
    // One readout with the link: the mean of its readings; nullopt after a
    // failure that was reported.
    std::optional<double> readLinked(Readout r, const QString& query, int count);
    double draw();

    Random m_rng;
    std::array<float, PhaseCount> m_simPeak{};
};

}  // namespace meas

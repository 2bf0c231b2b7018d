#pragma once
#include "Ms704Selection.h"
#include <compliance/tables/EutAcquisition.h>
#include <compliance/tables/MeasData.h>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <functional>
#include <optional>

// The EUT measurements of the advanced MIL-STD-704 window: scalar readings,
// current harmonics and (with the advanced-features option) waveforms of
// each measured phase, the total apparent power, the unbalance and the
// distortion verdicts; the measurement data file of a test frequency and the
// measurement log of a run. No window needed: the window shows the readings.

// Read-outs of one phase, in data-file order.
enum class Ms704Scalar : int { Volt = 0, Curr = 1, Power = 2, Inrush = 3, PowerFactor = 4, Thd = 5 };
inline constexpr int kMs704Scalars = 6;
inline constexpr int kMs704Harmonics = 51;

// How the unbalance read-out is shaded.
enum class UnbalanceShade : int { None = 0, Within = 1, Over = 2 };

// Shown for a reading the source did not give (no reply, time-out, garbage):
// such a reading never passes a check.
inline constexpr const char* kNotAvailable = "n/a";

struct Ms704Readings {
    QString frequency, vaTotal, unbalance, distLimit, distResult;
    UnbalanceShade unbalanceShade = UnbalanceShade::None;
    std::array<std::array<QString, kMs704Scalars>, 3> phase;
    std::array<QVector<float>, 3> wave;  // tables::kWaveformValues each
    std::array<QVector<float>, 3> harm;  // 51 each
    // The first order each phase's reply did not carry (not measured, and
    // none after it either); -1: every order came.
    std::array<int, 3> harmMissingFrom{-1, -1, -1};
    int samplesPerChannel = 256;

    Ms704Readings();
    tables::MeasDataRecord record() const;
    void setRecord(const tables::MeasDataRecord& r);
};

// The data file layout: 51 current orders, no voltage spectrum, six
// scalar fields per phase.
tables::MeasDataLayout Ms704MeasDataLayout();
// <folder>/MeasData_<FreqIndexName>.txt
QString Ms704MeasDataPath(const QString& reportsFolder, int testFreqIndex);
// The Reports folder beside the program.
QString Ms704ReportsFolder();

// The text shown for a number reply: the format's text, or "n/a" without one.
using tables::ReadingText;

class Ms704Measurer {
public:
    Ms704Measurer(Ms704Selection& selection, Ms704Readings& readings);

    std::function<void(const QString&)> status;
    std::function<double()> random;     // simulated harmonics and waveform noise; [0, 1)
    QString reportsFolder;              // empty: Ms704ReportsFolder()
    // True when the measurement in progress must not count: the run it
    // serves was aborted, or stopped, while it was taken.
    std::function<bool()> cutShort;

    // One complete measurement at the selected test frequency; writes the
    // data file of that frequency (replaced only when written whole).
    // Returns an error text (the old file then stays) or empty. A
    // measurement cut short (see cutShort), or one the link to the source
    // did not carry to its end, records nothing: the readings and the data
    // file stay as they were, and the reason comes back.
    QString acquire(bool threePhase);
    // Whether the last acquire took the readings whole (they are the
    // readings now, whether or not their data file could be written).
    bool recorded() const { return m_recorded; }
    void measureScalars(int phase);
    void fetchHarmonics(int phase);
    // The voltage and current waveforms of phases A (to C) into their records.
    void captureWaveforms(int phases, int blocks);
    // Total, unbalance and distortion verdict from the read-outs.
    void judge(bool threePhase);

private:
    Ms704Selection& m_sel;
    Ms704Readings& m_r;
    bool m_recorded = false;
};

// What an acquisition cut short by the operator's abort says.
inline const QString kMs704MeasurementAborted =
    QStringLiteral("Measurement aborted: nothing of it was recorded.");

// The measurement log of a run: one line per call, date, time, voltages
// (phase A only, or A to C) and frequency, tab separated.
class Ms704MeasLog {
public:
    // Empties (creates) the log; false and the message (naming the file and
    // the reason) when it cannot be written. Its lines keep the phases of
    // the source's mode at this moment to the end.
    bool open(const QString& path, QString* error = nullptr);
    void close();
    bool isOpen() const { return m_open; }
    QString path() const { return m_path; }
    // Reads the monitor values (with a link) and appends a line, whole or
    // not at all; the monitor texts are kept between lines. A line that
    // cannot be written is skipped and the run goes on: the message
    // (naming the file and the reason) of the first such line of the log.
    std::optional<QString> logLine();
    // What the log lost since it was opened (the lines that could not be
    // written, the file named with the first reason); empty when nothing.
    QString lossText() const;
    std::array<QString, 3> voltOut{"0.0", "0.0", "0.0"};
    QString freqOut = QStringLiteral("0.0");

private:
    QString m_path;
    bool m_open = false;
    bool m_threePhase = false;  // the phases of the lines, taken when the log opened
    int m_linesLost = 0;
    QString m_firstLoss;  // the reason the first lost line gave
};

// One row of a phase's harmonic table: order, frequency, amperes, percent
// of the fundamental, limit and verdict. An order without a limit, without
// a fundamental to compare with or beyond the reply is never a "Pass".
struct Ms704SpectrumRow {
    int order = 0;
    QString frequency, current, percent, limit, verdict;
};
QVector<Ms704SpectrumRow> Ms704SpectrumRows(const Ms704Readings& r, int phase, const tables::DistortionLimits& limits,
                                            double frequency);

// The acquisition interval and offset the window takes over while it is
// open (the source's shortest interval, offset 0) and gives back on closing,
// to the shared settings and to the source alike.
struct Ms704AcqSaved {
    bool saved = false;
    float period = 0;   // microseconds
    qint32 offset = 0;
};
void Ms704SetShortestAcquisition(Ms704AcqSaved& saved);
void Ms704RestoreAcquisition(Ms704AcqSaved& saved);

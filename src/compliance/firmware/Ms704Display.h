#pragma once
#include "Ms704Measurement.h"
#include <core/SourceState.h>
#include <QColor>
#include <QMap>
#include <QString>
#include <QVector>

class PlotView;

// What the measurement area of the advanced MIL-STD-704 window shows: the
// layout for the source's phase mode and options, the waveform and spectrum
// graphs (their set-up and series), the harmonic table's colours. The
// window only applies these; the report draws its pictures with them too.

// Which parts of the measurement area are shown or usable.
struct Ms704MeasLayout {
    bool threePhase = true;         // B and C read-outs usable, three graphs per page
    bool phaseSelectors = true;     // the "Phase:" frames of the graph and table pages
    bool unbalance = true;          // unbalance read-out and its label
    bool distortion = true;         // current-distortion read-outs, limit and verdict
    bool measurementTabs = true;    // the page tabs; without them only the scalar page
    bool unbalanceTest = true;      // the steady-state unbalance test box
    bool phaseFrameEnabled = true;  // the phase option frame of the test settings
};
Ms704MeasLayout Ms704LayoutFor(PhaseMode mode, bool advancedOption);

// Samples per channel of a waveform graph: (Int(3906.25 / (f x T)) + 1) x 256,
// T in microseconds, bounded to 256..4096 (256 when f or T is no positive number).
int Ms704WavePoints(double frequency, double periodUs);

// Time labels of a waveform graph of `points` points: point 0 and every
// step-th point (step about a tenth of the points), the time in ms from
// the record start plus the acquisition offset, as "##0.0 ms".
QMap<int, QString> Ms704WaveTimeLabels(int points, double periodUs, double offsetMs);

// The two series of a phase's waveform buffer: the first `points` values
// are the voltage, the next `points` the current (missing values are 0).
struct Ms704WaveSeries {
    QVector<double> voltage, current;
};
Ms704WaveSeries Ms704WaveSeriesOf(const QVector<float>& buffer, int points);

// The bar series of a phase's harmonics (orders 0..50): odd orders 1, 3 ..
// 49 (the fundamental first) and even orders 2, 4 .. 50, 25 bars each.
inline constexpr int kMs704SpectrumBars = 25;
struct Ms704SpectrumSeries {
    QVector<double> odd, even;
};
Ms704SpectrumSeries Ms704SpectrumSeriesOf(const QVector<float>& harmonics);
// "Fund", "3", "5" .. "49".
QString Ms704SpectrumPointLabel(int point);

// Graph set-up: a waveform graph of one phase (voltage left, current right,
// light on dark) with the waveform settings; a harmonic bar graph (dark on
// light) with the absolute-display fields of the graph settings.
void Ms704PlotWaveforms(PlotView& g, int phase, int points, const WaveSettingsRec& s, double periodUs,
                        double offsetMs);
void Ms704PlotSpectrum(PlotView& g, int phase, const GraphSettingsRec& s);
// Set-up and data in one go, as the window and the report draw them.
void Ms704ShowWaveform(PlotView& g, int phase, const Ms704Readings& r, const WaveSettingsRec& s, double periodUs,
                       double offsetMs);
void Ms704ShowSpectrum(PlotView& g, int phase, const Ms704Readings& r, const GraphSettingsRec& s);

// Background of a harmonic table's verdict cell: red for "Fail", else white.
QColor Ms704VerdictColour(const QString& verdict);
// Background of the unbalance read-out and of the distortion verdict; an
// invalid colour leaves the box's own.
QColor Ms704UnbalanceColour(UnbalanceShade shade);
QColor Ms704DistResultColour(const QString& verdict);

// The harmonic table cells of one phase: 50 rows (orders 1..50) of
// "Freq (Hz)", "Curr (A)", "% Fund", "Limit", "P/F".
inline constexpr int kMs704GridColumns = 5;
QStringList Ms704GridHeadings();
QList<QStringList> Ms704GridCells(const Ms704Readings& r, int phase, const tables::DistortionLimits& limits,
                                  double frequency);

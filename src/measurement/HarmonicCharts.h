#pragma once
#include "HarmonicAcquisition.h"
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class PlotView;
class QPrinter;
struct GraphSettingsRec;

// The charts of a harmonic spectrum: absolute bars of the amplitudes,
// relative bars in percent of the fundamental (odd and even harmonics side
// by side, 25 points of 2 series), or one period of the waveform rebuilt
// from the harmonics (360 points, one per degree).
namespace meas {

enum class ChartKind : int { Absolute = 0, Relative = 1, TimeDomain = 2 };
std::optional<ChartKind> chartKindFromIndex(int index);

// What the graph is given: the set-up and one block of values, series after series.
struct HarmonicChart {
    ChartKind kind = ChartKind::Absolute;
    QString caption;      // "Graph : Absolute Voltage Harmonics for Phase A @ 60.00 Hz"
    int series = 0;
    int points = 0;
    QVector<float> block;  // series x points
    QStringList seriesLabels;
    QMap<int, QString> pointLabels;
    std::array<int, 2> paletteColours{};  // bars: odd, even; line: the curve
    bool fixedScale = false;
    double maximum = 0;
    int gridCode = 0;
    QString yTitle = QStringLiteral("Amplitude");
    QString xTitle;
};

// The chart of a table; nothing for a kind that is not in the list.
// `phaseLetter` and `frequency` are for the caption.
std::optional<HarmonicChart> buildHarmonicChart(const HarmonicTable& t, HarmParam p, int kind, QChar phaseLetter,
                                                float frequency, const GraphSettingsRec& g);

// Sets the graph up and hands it the data.
void drawHarmonicChart(PlotView& graph, const HarmonicChart& c);

// Prints the chart with the caption as main title, the maker and stamp as
// subtitle and the parameter (with " (%)" for the relative chart) as value
// axis title; colour when bit 1 of the print mode is set, else black and
// white. The graph's titles are put back after a print; a print that fails
// leaves them until the chart is drawn again. False and *error on failure.
bool printHarmonicChart(PlotView& graph, QPrinter& printer, const HarmonicChart& c, HarmParam p,
                        const QString& manufacturer, const QString& stamp, int printMode, QString* error = nullptr);

}  // namespace meas

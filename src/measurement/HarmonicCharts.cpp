/*
 * Turns a harmonic table into a chart description and puts it on a graph or a printer.
 * buildHarmonicChart works from its arguments alone and returns labels, colours, scale and one
 * flat block of values, which drawHarmonicChart hands to the PlotView. printHarmonicChart sends no
 * data, so the chart must have been drawn first; it swaps in print titles, prints, and then
 * restores the screen titles.
 */
#include "HarmonicCharts.h"
#include <core/SourceState.h>
#include <platform/NumberText.h>
#include <platform/PlotView.h>
#include <QPainter>
#include <QPrinter>
#include <cmath>

namespace meas {

// The range test comes before the cast, so a number outside 0 to 2 never becomes a ChartKind; its
// upper bound has to follow the enum.
std::optional<ChartKind> chartKindFromIndex(int index)
{
    if (index < 0 || index > 2)
        return std::nullopt;
    return static_cast<ChartKind>(index);
}

std::optional<HarmonicChart> buildHarmonicChart(const HarmonicTable& t, HarmParam p, int kind, QChar phaseLetter,
                                                float frequency, const GraphSettingsRec& g)
{
    const std::optional<ChartKind> k = chartKindFromIndex(kind);
    if (!k)
        return std::nullopt;
    const QString param = p == HarmParam::Voltage ? QStringLiteral("Voltage") : QStringLiteral("Current");
    const QString at = QStringLiteral(" for Phase ") + phaseLetter + QStringLiteral(" @ ")
                       + numtext::formatMask(frequency, QStringLiteral("##0.00"), numtext::workstationDecimalChar())
                       + QStringLiteral(" Hz");
    HarmonicChart c;
    c.kind = *k;
    c.gridCode = g.Grid;
    if (*k == ChartKind::TimeDomain) {
        c.caption = QStringLiteral("Graph : ") + param + QStringLiteral(" Time Domain Reconstruction") + at;
        c.series = 1;
        c.points = 360;
        c.paletteColours = {10, 10};
        c.seriesLabels = {param};
        for (int i = 0; i < 360; ++i)
            c.pointLabels.insert(i, QString::number(i) + QChar(0x00B0));
        std::vector<double> curve(360, 0.0);
        const double twoPi = 8 * std::atan(1.0);
        // Starting at 1 leaves DC out, so the curve swings around zero.
        for (int h = 1; h < HarmonicCount; ++h) {
            const double a = t.amplitude[size_t(h)];
            if (a == 0 || t.amplitudeMissing[size_t(h)])
                continue;
            // An order with an amplitude but no phase still takes part, at 0 degrees. Adding a
            // full turn to a negative angle leaves the sine unchanged: -90 becomes 270, then about
            // 4.71 radians.
            double phi = t.phaseMissing[size_t(h)] ? 0.0 : double(t.phase[size_t(h)]);
            if (phi < 0)
                phi += 360;
            phi = phi * twoPi / 360;
            // Order h makes h full turns over the 360 points: for h = 2 and i = 90 the angle is
            // half a turn plus phi. twoPi stands first to keep the product a double; h * i / 360
            // by itself would be an integer division.
            for (int i = 0; i < 360; ++i)
                curve[size_t(i)] += a * std::sin(twoPi * h * i / 360 + phi);
        }
        for (double v : curve)
            c.block << float(v);
        return c;
    }
    const bool rel = *k == ChartKind::Relative;
    c.caption = QStringLiteral("Graph : ") + (rel ? QStringLiteral("Relative ") : QStringLiteral("Absolute ")) + param
                + QStringLiteral(" Harmonics") + at;
    c.series = 2;
    c.points = 25;
    c.xTitle = QStringLiteral("Harmonics number");
    c.seriesLabels = {QStringLiteral("Odd Harmonics"), QStringLiteral("Even Harmonics")};
    c.paletteColours = {g.Color[rel ? 2 : 0], g.Color[rel ? 3 : 1]};
    c.fixedScale = g.YScale[rel ? 1 : 0] != 0;
    c.maximum = g.YMaximum[rel ? 1 : 0];
    // A label names the odd order of its point: point 1 reads "3" and holds the bars of orders 3
    // and 4.
    c.pointLabels.insert(0, QStringLiteral("Fund"));
    for (int i = 1; i < 25; ++i)
        c.pointLabels.insert(i, QString::number(2 * i + 1));
    // With a fundamental of 230 the divisor is 2.3, so a third harmonic of 4.6 becomes 2 percent.
    // A fundamental of 0 leaves the divisor at 1, which avoids dividing by zero.
    double divisor = 1;
    if (rel && t.amplitude[1] != 0)
        divisor = double(t.amplitude[1]) / 100;
    // Odd orders 1 to 49 fill slots 0 to 24, even orders 2 to 50 slots 25 to 49. DC has no bar.
    c.block.resize(50);
    for (int i = 0; i < 25; ++i) {
        c.block[i] = float(t.amplitude[size_t(2 * i + 1)] / divisor);
        c.block[25 + i] = float(t.amplitude[size_t(2 * i + 2)] / divisor);
    }
    return c;
}

void drawHarmonicChart(PlotView& graph, const HarmonicChart& c)
{
    graph.reset();
    graph.setFontFamily(QStringLiteral("Arial"));
    graph.setTitle(QStringLiteral(" "));
    graph.setSubtitle(QString());
    graph.setSeries(c.series, c.points);
    const bool bars = c.kind != ChartKind::TimeDomain;
    if (bars)
        graph.setColours(PlotView::paletteColour(15), PlotView::paletteColour(0));
    else
        graph.setColours(PlotView::paletteColour(0), PlotView::paletteColour(15));
    for (int s = 0; s < c.series; ++s) {
        graph.setSeriesPaletteColour(s, c.paletteColours[size_t(s)]);
        graph.setSeriesKind(s, bars ? PlotView::SeriesKind::Bar : PlotView::SeriesKind::Line);
        graph.setSeriesLabel(s, c.seriesLabels.value(s));
    }
    graph.setXAxisTitle(c.xTitle);
    graph.setAxisTitle(PlotView::ValueAxis::Left, c.yTitle);
    graph.setGrid(PlotView::gridFromCode(c.gridCode));
    graph.clearPointLabels();
    // The curve's 360 labels would run into each other: every 30th is shown.
    const int every = bars ? 1 : 30;
    for (auto it = c.pointLabels.cbegin(); it != c.pointLabels.cend(); ++it)
        if (it.key() % every == 0)
            graph.setPointLabel(it.key(), it.value());
    graph.setLegendVisible(bars);
    if (c.fixedScale)
        graph.setFixedScale(PlotView::ValueAxis::Left, 0, c.maximum);
    else
        graph.setAutoScale(PlotView::ValueAxis::Left);
    // The block goes over as a bare pointer, so it must hold series times points values: 360 for
    // the curve, 50 for the bars.
    graph.setDataBlock(c.block.constData(), c.series, c.points);
    graph.redraw();
}

bool printHarmonicChart(PlotView& graph, QPrinter& printer, const HarmonicChart& c, HarmParam p,
                        const QString& manufacturer, const QString& stamp, int printMode, QString* error)
{
    // Just the axis title is saved. The other two go back to the fixed texts that
    // drawHarmonicChart sets, so both functions must change together.
    const QString oldY = graph.axisTitle(PlotView::ValueAxis::Left);
    graph.setTitle(c.caption);
    graph.setSubtitle(manufacturer + QStringLiteral(" - Acquisition Date : ") + stamp);
    graph.setAxisTitle(PlotView::ValueAxis::Left, (p == HarmParam::Voltage ? QStringLiteral("Voltage") : QStringLiteral("Current"))
                                                      + (c.kind == ChartKind::Relative ? QStringLiteral(" (%)") : QString()));
    PlotView::PrintOptions o;
    o.colour = (printMode & 1) != 0;
    o.border = false;
    QString why;
    if (!graph.print(printer, o, &why)) {
        // The print-time titles stay on the chart until it is drawn again.
        if (error)
            *error = why.isEmpty() ? QStringLiteral("The graph could not be printed.") : why;
        return false;
    }
    graph.setTitle(QStringLiteral(" "));
    graph.setSubtitle(QString());
    graph.setAxisTitle(PlotView::ValueAxis::Left, oldY);
    graph.redraw();
    return true;
}

}  // namespace meas

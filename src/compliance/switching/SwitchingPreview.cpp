#include "SwitchingPreview.h"
#include <core/Numbers.h>
#include <platform/PlotView.h>
#include <cmath>

namespace switching {

QString PreviewTitle(int titleNumber, const QString& testFile)
{
    return QStringLiteral("Transient Type N = ") +
           (titleNumber > 0 ? QString::number(titleNumber) : FileNameOf(testFile));
}

std::pair<double, double> PreviewRange(OutputMode mode, float v)
{
    const double top = 1.1 * double(v);
    if (mode == OutputMode::Dc)
        return {-std::fabs(top), std::fabs(top)};
    return {0.0, top};
}

void DrawPreviewGraph(PlotView& graph, const QString& title, int points, double yMin, double yMax)
{
    graph.reset();
    graph.setTitle(title);
    graph.setSubtitle(QString());
    graph.setFontFamily(QStringLiteral("Arial"));
    // n samples are drawn as n - 1 points.
    const int n = qMax(1, points - 1);
    graph.setSeries(1, n);
    graph.setSeriesLabel(0, QStringLiteral("Voltage"));
    graph.setSeriesColour(0, QColor(0, 255, 0));
    graph.setColours(Qt::black, Qt::white);
    // Every tenth point labelled in milliseconds from the start of the
    // transient: -20 at the left edge. The graph leaves out the labels that
    // would overlap at the present zoom.
    graph.clearPointLabels();
    for (int p = 0; p < n; p += 10)
        graph.setPointLabel(p, QString::number(p - kPreviewLead));
    // A vertical line at every labelled point would cover the whole 5.2 s.
    graph.setGrid(PlotView::Grid::Horizontal);
    graph.setZoomEnabled(true);
    graph.setXAxisTitle(QStringLiteral("msecs"));
    graph.setAxisTitle(PlotView::ValueAxis::Left, QStringLiteral("Voltage"));
    graph.setFixedScale(PlotView::ValueAxis::Left, yMin, yMax);
}

void SetGraphData(PlotView& graph, const PreviewSamples& samples)
{
    graph.setDataBlock(samples.data(), 1, qMin(graph.pointCount(), kPreviewPoints));
    graph.redraw();
}

}  // namespace switching

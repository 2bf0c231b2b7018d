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
    const int n = qMax(1, points);
    graph.setSeries(1, n);
    graph.setSeriesLabel(0, QStringLiteral("Voltage"));
    graph.setSeriesColour(0, QColor(0, 255, 0));
    graph.setColours(Qt::black, Qt::white);
    // Milliseconds from the start of the transient: -20 at the left edge,
    // then a label as far apart as keeps about 20 on the axis (every 10 ms
    // on a short preview, every 500 ms on the whole 5.2 s).
    graph.clearPointLabels();
    int step = 10;
    for (int s : {10, 20, 50, 100, 200, 500, 1000})
        if (n / s <= 20) {
            step = s;
            break;
        }
    if (step <= kPreviewLead)
        graph.setPointLabel(0, QString::number(-kPreviewLead));
    for (int p = kPreviewLead; p < n; p += step)
        graph.setPointLabel(p, QString::number(p - kPreviewLead));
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

/*
 * Draws one period of 1024 voltage values in a plot and adds mouse zooming to it. SetUpPeriodGraph
 * configures the graph, ShowPeriod replaces the values of its trace, and ShowWholePeriod restores
 * the axis ranges. GraphZoom watches the plot's events and leaves the zoom by calling the function
 * it was given, so it holds no ranges itself.
 */
#include "WaveGraph.h"
#include <platform/PlotView.h>
#include <QKeyEvent>
#include <QMouseEvent>
#include <qcustomplot.h>

namespace wavegraph {

void SetUpPeriodGraph(PlotView& g, float peakVolts)
{
    g.reset();
    g.setFontFamily(QStringLiteral("Arial"));
    g.setSeries(1, Points);
    g.setSeriesPaletteColour(0, LightGreen);
    g.setColours(Qt::black, Qt::white);
    g.setTitle(QStringLiteral(" "));
    g.setSubtitle(QString());
    static const char* const labels[] = {"0°", "45°", "90°", "135°", "180°", "225°", "270°", "315°", "360°"};
    // The ninth label falls on 128 * 8 = 1024, one past the last point; it is in view because
    // ShowWholePeriod runs the x axis to Points.
    for (int i = 0; i < 9; ++i)
        g.setPointLabel(128 * i, QString::fromUtf8(labels[i]));
    g.setAxisTitle(PlotView::ValueAxis::Left, QStringLiteral("Voltage"));
    g.setGrid(PlotView::Grid::None);
    g.customPlot()->xAxis->setTickLabelRotation(0);
    ShowWholePeriod(g, peakVolts);
}

void ShowWholePeriod(PlotView& g, float peakVolts)
{
    g.setFixedScale(PlotView::ValueAxis::Left, -1.1 * peakVolts, 1.1 * peakVolts);
    g.customPlot()->xAxis->setRange(0, Points);
    g.customPlot()->replot();
}

void ShowPeriod(PlotView& g, const float* volts)
{
    QVector<double> v(Points);
    for (int j = 0; j < Points; ++j)
        v[j] = volts[j];
    g.setSeriesValues(0, v);
    g.customPlot()->replot();
}

QPointF PositionAt(PlotView& g, const QPoint& pixel)
{
    QCustomPlot* p = g.customPlot();
    return {p->xAxis->pixelToCoord(pixel.x()), p->yAxis->pixelToCoord(pixel.y())};
}

}  // namespace wavegraph

GraphZoom::GraphZoom(PlotView& graph, std::function<void()> whole)
    : QObject(&graph), m_graph(graph), m_whole(std::move(whole))
{
    QCustomPlot* p = graph.customPlot();
    p->setSelectionRectMode(QCP::srmZoom);
    // Without keyboard focus the plot would receive no key presses, and the Z key could not reach
    // eventFilter.
    p->setFocusPolicy(Qt::StrongFocus);
    p->installEventFilter(this);
    connect(p->selectionRect(), &QCPSelectionRect::accepted, this, [this] { emit zoomedIn(); });
}

void GraphZoom::unzoom()
{
    if (m_whole)
        m_whole();
    emit zoomedOut();
}

bool GraphZoom::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Z) {
        // Returning true ends the event here, so the plot does not handle it as well.
        unzoom();
        return true;
    }
    if (e->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        unzoom();
        return true;
    }
    return QObject::eventFilter(watched, e);
}

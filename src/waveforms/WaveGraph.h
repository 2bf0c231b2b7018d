#pragma once
#include <QObject>
#include <QPointF>
#include <functional>

class PlotView;
class QMouseEvent;

// The one-period graphs of the waveform windows: 1024 points labelled "0°"
// to "360°" every 128 points (the last one past the last point), the y axis
// "Voltage" fixed to +-1.1 x the peak voltage, one light green trace.
namespace wavegraph {

constexpr int Points = 1024;
constexpr int LightGreen = 10;  // palette index of the trace

void SetUpPeriodGraph(PlotView& g, float peakVolts);
// Shows the whole period again at the fixed voltage range.
void ShowWholePeriod(PlotView& g, float peakVolts);
// Puts the values (volts) of one period into series 0 and redraws.
void ShowPeriod(PlotView& g, const float* volts);
// The graph position under a widget position of the plot: x a fractional
// point index, y in volts.
QPointF PositionAt(PlotView& g, const QPoint& pixel);

}  // namespace wavegraph

// Zooming by dragging a rectangle with the left mouse button; the Z key or
// a double click with the left button shows the whole graph again.
class GraphZoom : public QObject {
    Q_OBJECT
public:
    // whole: what "show everything" means for this graph.
    GraphZoom(PlotView& graph, std::function<void()> whole);
    bool eventFilter(QObject* watched, QEvent* e) override;
    void unzoom();

signals:
    void zoomedIn();
    void zoomedOut();

private:
    PlotView& m_graph;
    std::function<void()> m_whole;
};

#pragma once
#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QVector>
#include <QWidget>

class QCustomPlot;
class QCPAbstractPlottable;
class QCPAxis;
class QCPTextElement;
class QPrinter;

// The program's graph: line and bar charts of one or more series over the
// point index, with titles, a left and an optional right value axis, labels
// at chosen points of the horizontal axis, automatic or fixed scales, a grid
// choice, the 16-colour palette of the graph settings, PNG export for the
// reports and printing. Every graph window draws through this class.
class PlotView : public QWidget {
    Q_OBJECT
public:
    enum class SeriesKind { Line, Bar };
    enum class ValueAxis { Left, Right };
    // Grid lines, as the graph settings store them.
    enum class Grid { Both = 0, Horizontal = 1, Vertical = 2, None = 3 };

    struct PrintOptions {
        bool colour = true;   // false: black lines and text on white
        bool border = false;  // a frame around the graph on the page
    };

    explicit PlotView(QWidget* parent = nullptr);
    ~PlotView() override;

    // The 16-colour palette (0 Black .. 15 White); out-of-range indexes give black.
    static QColor paletteColour(int index);
    // Grid lines from a stored grid code; unknown codes give both.
    static Grid gridFromCode(int code);

    // Back to an empty graph with white background, black text and lines,
    // automatic scales, both grids, no titles and no right axis.
    void reset();

    // Series: count x points, all values 0, drawn as lines on the left axis.
    void setSeries(int count, int points);
    int seriesCount() const { return int(m_series.size()); }
    int pointCount() const { return m_points; }
    void setSeriesKind(int series, SeriesKind kind);
    void setSeriesColour(int series, const QColor& colour);
    void setSeriesPaletteColour(int series, int paletteIndex);
    void setSeriesLabel(int series, const QString& label);
    void setSeriesAxis(int series, ValueAxis axis);
    void setSeriesPenStyle(int series, Qt::PenStyle style);
    QColor seriesColour(int series) const;
    QString seriesLabel(int series) const;

    // Values of one series, point 0 first; shorter data leaves the rest, longer is cut.
    void setSeriesValues(int series, const QVector<double>& values);
    void setSeriesValue(int series, int point, double value);
    // One block of series x points values, series after series.
    void setDataBlock(const float* block, int series, int points);
    QVector<double> seriesValues(int series) const;

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    void setXAxisTitle(const QString& title);
    QString xAxisTitle() const;
    void setAxisTitle(ValueAxis axis, const QString& title);
    QString axisTitle(ValueAxis axis) const;
    void setRightAxisVisible(bool on);
    void setLegendVisible(bool on);

    // Labels at chosen points of the horizontal axis; with none the axis is numbered.
    void setPointLabel(int point, const QString& label);
    void clearPointLabels();
    QMap<int, QString> pointLabels() const { return m_pointLabels; }

    void setAutoScale(ValueAxis axis);
    void setFixedScale(ValueAxis axis, double minimum, double maximum);
    bool isFixedScale(ValueAxis axis) const;
    void setGrid(Grid grid);
    Grid grid() const { return m_grid; }
    void setColours(const QColor& background, const QColor& foreground);
    QColor backgroundColour() const { return m_background; }
    QColor foregroundColour() const { return m_foreground; }
    void setFontFamily(const QString& family);

    // Mouse-wheel zoom and drag of the horizontal axis; zoomed() reports a change.
    void setZoomEnabled(bool on);

    // Recomputes automatic scales and repaints.
    void redraw();

    // The graph as an image of the given size in pixels.
    QImage toImage(int width, int height);
    // Writes the graph as a PNG of the given size, whole or not at all.
    bool exportPng(const QString& path, int width, int height, QString* error = nullptr);
    // Prints the graph filling the printer's page area (a PDF file whole
    // or not at all); false and the message when it could not.
    bool print(QPrinter& printer, const PrintOptions& options, QString* error = nullptr);

    QCustomPlot* customPlot() const { return m_plot; }

signals:
    void zoomed(double from, double to);

private:
    struct Series {
        SeriesKind kind = SeriesKind::Line;
        ValueAxis axis = ValueAxis::Left;
        QColor colour = Qt::black;
        QString label;
        Qt::PenStyle pen = Qt::SolidLine;
        QVector<double> values;
    };
    void rebuild();
    void pushValues(int series);
    void applyStyle(bool mono);
    void applyTicker();
    void applyScale(ValueAxis axis);
    QCPAxis* axisFor(ValueAxis axis) const;
    bool valid(int series) const { return series >= 0 && series < int(m_series.size()); }

    QCustomPlot* m_plot = nullptr;
    QCPTextElement* m_titleElement = nullptr;
    QCPTextElement* m_subtitleElement = nullptr;
    QList<QCPAbstractPlottable*> m_plottables;
    QList<Series> m_series;
    int m_points = 0;
    QString m_title;
    QString m_subtitle;
    QMap<int, QString> m_pointLabels;
    bool m_fixed[2] = {false, false};
    double m_min[2] = {0, 0};
    double m_max[2] = {1, 1};
    Grid m_grid = Grid::Both;
    QColor m_background = Qt::white;
    QColor m_foreground = Qt::black;
    QString m_fontFamily;
    bool m_zoom = false;
};

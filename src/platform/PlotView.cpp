/*
 * Shows series of values as lines or bars in a QCustomPlot, and gives the same graph as an image,
 * a PNG file or a print. The series in m_series and the other members hold the wanted state;
 * rebuild() makes the plottables from them, one for each series at the same index, while smaller
 * changes go through pushValues, applyStyle, applyTicker or applyScale. The setters do not draw,
 * so a caller ends its changes with redraw(). Values are placed at their point number on the x
 * axis, and the point labels and the x range count in the same numbers.
 */
#include "PlotView.h"
#include "PageText.h"
#include "PdfFileGuard.h"
#include "WholeFile.h"
#include <QPrinter>
#include <QBuffer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <qcustomplot.h>

namespace {
const int PaletteRgb[16][3] = {
    {0, 0, 0},     {0, 0, 128},   {0, 128, 0},   {0, 128, 128}, {128, 0, 0},   {128, 0, 128},
    {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255}, {0, 255, 0},   {0, 255, 255},
    {255, 0, 0},   {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};

// The place of an axis in m_fixed, m_min and m_max.
int axisIndex(PlotView::ValueAxis a) { return a == PlotView::ValueAxis::Left ? 0 : 1; }

// The logical size the printed graph is laid out at before it is scaled to the page,
// so text keeps a readable size whatever the printer's resolution.
constexpr int PrintLayoutWidth = 1000;

// Point labels that do not run into each other: at the width the axis has,
// a label that would touch the one shown before it is left out (its tick
// mark stays), so a narrow graph shows every second or third time label.
class SpacedTextTicker : public QCPAxisTickerText {
public:
    explicit SpacedTextTicker(QCPAxis* axis) : m_axis(axis) {}

protected:
    QVector<QString> createLabelVector(const QVector<double>& ticks, const QLocale& locale, QChar formatChar,
                                       int precision) override
    {
        QVector<QString> labels = QCPAxisTickerText::createLabelVector(ticks, locale, formatChar, precision);
        const QCPRange range = m_axis->range();
        const QCPAxisRect* rect = m_axis->axisRect();
        // The rectangle's width from the plot's present size: this runs
        // before the layout of the replot that follows a resize.
        const double width = m_axis->parentPlot()->viewport().width() - rect->margins().left() - rect->margins().right();
        if (range.size() <= 0 || width <= 0)
            return labels;
        const QFontMetrics fm(m_axis->tickLabelFont());
        const double gap = fm.horizontalAdvance(QStringLiteral("  "));
        // Far enough left that the first label is never dropped.
        double lastRight = -1e9;
        for (int i = 0; i < labels.size() && i < ticks.size(); ++i) {
            // An empty label takes no room and does not hold back the next one.
            if (labels[i].isEmpty())
                continue;
            // Pixels from the left end of the axis: with range -0.5 to 9.5 and width 400, tick 2
            // lies at 2.5 / 10 * 400 = 100.
            const double centre = (ticks[i] - range.lower) / range.size() * width;
            const double half = fm.horizontalAdvance(labels[i]) / 2.0;
            // Labels 30 wide at ticks 20 apart with a gap of 6: the first ends at 15, the second
            // would start at 5 and is dropped, the third starts at 25 and is shown. A dropped
            // label leaves lastRight alone, so the next is measured against the last one shown.
            if (centre - half < lastRight + gap) {
                labels[i].clear();
                continue;
            }
            lastRight = centre + half;
        }
        return labels;
    }

private:
    // Not owned: the axis holds this ticker, not the other way round.
    QCPAxis* m_axis;
};
}  // namespace

PlotView::PlotView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_plot = new QCustomPlot(this);
    layout->addWidget(m_plot);
    // QCustomPlot leaves the tick labels of the second y axis off by default.
    m_plot->yAxis2->setTickLabels(true);
    // The signal follows every change of the range, by mouse or by setRange, so with zoom on a
    // rebuild() that changes the range is reported too.
    connect(m_plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            [this](const QCPRange& r) {
                if (m_zoom)
                    emit zoomed(r.lower, r.upper);
            });
    reset();
}

PlotView::~PlotView() = default;

QColor PlotView::paletteColour(int index)
{
    // An index outside the table gives black instead of reading past its end.
    if (index < 0 || index > 15)
        return Qt::black;
    return QColor(PaletteRgb[index][0], PaletteRgb[index][1], PaletteRgb[index][2]);
}

PlotView::Grid PlotView::gridFromCode(int code)
{
    switch (code) {
    case 1: return Grid::Horizontal;
    case 2: return Grid::Vertical;
    case 3: return Grid::None;
    // 0 and unknown codes show both directions.
    default: return Grid::Both;
    }
}

// Returns the graph to an empty one with default colours. The font family and the zoom setting are
// kept.
void PlotView::reset()
{
    m_series.clear();
    m_points = 0;
    m_title.clear();
    m_subtitle.clear();
    m_pointLabels.clear();
    m_fixed[0] = m_fixed[1] = false;
    m_grid = Grid::Both;
    m_background = Qt::white;
    m_foreground = Qt::black;
    m_plot->xAxis->setLabel(QString());
    m_plot->yAxis->setLabel(QString());
    m_plot->yAxis2->setLabel(QString());
    m_plot->yAxis2->setVisible(false);
    m_plot->legend->setVisible(false);
    // m_subtitle is already empty here; setTitle puts back whatever subtitle it finds there.
    setTitle(QString());
    setSubtitle(QString());
    rebuild();
}

// ------------------------------------------------------------------- series

void PlotView::setSeries(int count, int points)
{
    // Negative counts are taken as zero. All series start anew with zeros, so kinds, colours,
    // labels and axes have to be set after this call.
    count = std::max(0, count);
    m_points = std::max(0, points);
    m_series.clear();
    for (int s = 0; s < count; ++s) {
        Series ser;
        ser.values = QVector<double>(m_points, 0.0);
        m_series.append(ser);
    }
    rebuild();
}

void PlotView::setSeriesKind(int series, SeriesKind kind)
{
    if (!valid(series) || m_series[series].kind == kind)
        return;
    m_series[series].kind = kind;
    // Lines and bars are different plottable classes, and the number of bar series sets the width
    // of every bar, so all plottables are made again.
    rebuild();
}

void PlotView::setSeriesColour(int series, const QColor& colour)
{
    if (!valid(series))
        return;
    m_series[series].colour = colour;
    applyStyle(false);
}

void PlotView::setSeriesPaletteColour(int series, int paletteIndex)
{
    setSeriesColour(series, paletteColour(paletteIndex));
}

void PlotView::setSeriesLabel(int series, const QString& label)
{
    if (!valid(series))
        return;
    m_series[series].label = label;
    // Relies on rebuild() keeping m_plottables in the order of m_series.
    m_plottables[series]->setName(label);
}

void PlotView::setSeriesAxis(int series, ValueAxis axis)
{
    if (!valid(series) || m_series[series].axis == axis)
        return;
    m_series[series].axis = axis;
    rebuild();
}

void PlotView::setSeriesPenStyle(int series, Qt::PenStyle style)
{
    if (!valid(series))
        return;
    m_series[series].pen = style;
    applyStyle(false);
}

QColor PlotView::seriesColour(int series) const { return valid(series) ? m_series[series].colour : QColor(); }
QString PlotView::seriesLabel(int series) const { return valid(series) ? m_series[series].label : QString(); }

void PlotView::setSeriesValues(int series, const QVector<double>& values)
{
    if (!valid(series))
        return;
    auto& v = m_series[series].values;
    // The series keeps its length: a shorter list leaves the remaining points as they were, and
    // the surplus of a longer one is ignored.
    std::copy_n(values.begin(), std::min<qsizetype>(values.size(), v.size()), v.begin());
    pushValues(series);
}

void PlotView::setSeriesValue(int series, int point, double value)
{
    if (!valid(series) || point < 0 || point >= m_points)
        return;
    m_series[series].values[point] = value;
    pushValues(series);
}

// Fills several series from one block that holds them one after the other, each with `points`
// values. Series or points beyond those of the graph are skipped.
void PlotView::setDataBlock(const float* block, int series, int points)
{
    if (!block)
        return;
    for (int s = 0; s < std::min(series, seriesCount()); ++s) {
        auto& v = m_series[s].values;
        // The step between series is the caller's `points`, not m_points: with 10 points, series 2
        // point 3 is block[23]. The wide index type keeps the product from overflowing int.
        for (int p = 0; p < std::min(points, m_points); ++p)
            v[p] = block[qsizetype(s) * points + p];
        pushValues(s);
    }
}

QVector<double> PlotView::seriesValues(int series) const
{
    return valid(series) ? m_series[series].values : QVector<double>();
}

// ------------------------------------------------------------------ titles

namespace {
// Takes out the old text row, if any, and puts in a new one unless the text is empty. The element
// is passed by reference so that the caller's pointer always matches what the layout holds.
void replaceTitleRow(QCustomPlot* plot, QCPTextElement*& element, const QString& text, int row,
                     const QFont& font)
{
    if (element) {
        // remove() deletes the element, so the pointer is cleared at once; simplify() then closes
        // the empty row it leaves.
        plot->plotLayout()->remove(element);
        element = nullptr;
        plot->plotLayout()->simplify();
    }
    if (text.isEmpty())
        return;
    // Inserting a row moves the graph and anything else below it down by one.
    plot->plotLayout()->insertRow(row);
    element = new QCPTextElement(plot, text, font);
    plot->plotLayout()->addElement(row, 0, element);
}
}  // namespace

void PlotView::setTitle(const QString& title)
{
    m_title = title;
    QFont f = font();
    if (!m_fontFamily.isEmpty())
        f.setFamily(m_fontFamily);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    f.setBold(true);
    // The subtitle sits under the title, so it goes out and comes back in order.
    const QString sub = m_subtitle;
    replaceTitleRow(m_plot, m_subtitleElement, QString(), 0, f);
    // A title of blanks only takes no row, though m_title still keeps it.
    replaceTitleRow(m_plot, m_titleElement, title.trimmed().isEmpty() ? QString() : title, 0, f);
    setSubtitle(sub);
}

void PlotView::setSubtitle(const QString& subtitle)
{
    m_subtitle = subtitle;
    QFont f = font();
    if (!m_fontFamily.isEmpty())
        f.setFamily(m_fontFamily);
    // Row 1 lies under the title; without a title the subtitle takes the top row.
    replaceTitleRow(m_plot, m_subtitleElement, subtitle, m_titleElement ? 1 : 0, f);
    // A new text element has the default colour until the style is applied.
    applyStyle(false);
}

void PlotView::setXAxisTitle(const QString& title) { m_plot->xAxis->setLabel(title); }

QString PlotView::xAxisTitle() const { return m_plot->xAxis->label(); }

void PlotView::setAxisTitle(ValueAxis axis, const QString& title) { axisFor(axis)->setLabel(title); }

QString PlotView::axisTitle(ValueAxis axis) const { return axisFor(axis)->label(); }

void PlotView::setRightAxisVisible(bool on)
{
    m_plot->yAxis2->setVisible(on);
    applyScale(ValueAxis::Right);
}

void PlotView::setLegendVisible(bool on) { m_plot->legend->setVisible(on); }

void PlotView::setPointLabel(int point, const QString& label)
{
    // A label set again for the same point replaces the earlier one.
    m_pointLabels[point] = label;
    applyTicker();
}

void PlotView::clearPointLabels()
{
    m_pointLabels.clear();
    applyTicker();
}

// ------------------------------------------------------------ scales, grid

void PlotView::setAutoScale(ValueAxis axis)
{
    m_fixed[axisIndex(axis)] = false;
    applyScale(axis);
}

void PlotView::setFixedScale(ValueAxis axis, double minimum, double maximum)
{
    const int i = axisIndex(axis);
    m_fixed[i] = true;
    // Limits given the wrong way round are put in order, so m_min is not above m_max.
    m_min[i] = std::min(minimum, maximum);
    m_max[i] = std::max(minimum, maximum);
    applyScale(axis);
}

bool PlotView::isFixedScale(ValueAxis axis) const { return m_fixed[axisIndex(axis)]; }

void PlotView::setGrid(Grid grid)
{
    m_grid = grid;
    // The x axis draws the vertical lines and the left axis the horizontal ones; the grid of the
    // right axis is not touched.
    m_plot->xAxis->grid()->setVisible(grid == Grid::Both || grid == Grid::Vertical);
    m_plot->yAxis->grid()->setVisible(grid == Grid::Both || grid == Grid::Horizontal);
}

void PlotView::setColours(const QColor& background, const QColor& foreground)
{
    m_background = background;
    m_foreground = foreground;
    applyStyle(false);
}

void PlotView::setFontFamily(const QString& family)
{
    m_fontFamily = family;
    for (QCPAxis* a : {m_plot->xAxis, m_plot->yAxis, m_plot->yAxis2}) {
        QFont f = a->tickLabelFont();
        f.setFamily(family);
        a->setTickLabelFont(f);
        f = a->labelFont();
        f.setFamily(family);
        a->setLabelFont(f);
    }
    // The title elements take their font when they are made, so both are made again; setTitle also
    // sees to the subtitle.
    setTitle(m_title);
}

void PlotView::setZoomEnabled(bool on)
{
    m_zoom = on;
    m_plot->setInteractions(on ? QCP::iRangeZoom | QCP::iRangeDrag : QCP::Interactions());
    // Only the x axis moves under the mouse; the value axes keep their scale.
    m_plot->axisRect()->setRangeZoom(Qt::Horizontal);
    m_plot->axisRect()->setRangeDrag(Qt::Horizontal);
}

void PlotView::redraw()
{
    // Values may have changed since the last scaling, because pushValues does not rescale.
    applyScale(ValueAxis::Left);
    applyScale(ValueAxis::Right);
    m_plot->replot();
}

// ----------------------------------------------------------------- output

QImage PlotView::toImage(int width, int height)
{
    applyScale(ValueAxis::Left);
    applyScale(ValueAxis::Right);
    return m_plot->toPixmap(width, height).toImage();
}

bool PlotView::exportPng(const QString& path, int width, int height, QString* error)
{
    const QImage img = toImage(width, height);
    QByteArray png;
    QBuffer buffer(&png);
    // The picture is encoded in memory first, so a failure here does not touch the file at path.
    if (img.isNull() || !buffer.open(QIODevice::WriteOnly) || !img.save(&buffer, "PNG")) {
        if (error)
            *error = QStringLiteral("The graph could not be drawn.");
        return false;
    }
    if (const auto why = WriteWholeFile(path, png)) {
        if (error)
            *error = *why;
        return false;
    }
    return true;
}

bool PlotView::print(QPrinter& printer, const PrintOptions& options, QString* error)
{
    // Half an inch at least on every side, as the program's other prints
    // keep: titles and axis numbers stay inside what any printer can print.
    const QMarginsF had = printer.pageLayout().margins(QPageLayout::Inch);
    // Each margin is only ever widened. This comes before the painter begins, since the page
    // layout cannot change during a print.
    printer.setPageMargins(QMarginsF(std::max(had.left(), 0.5), std::max(had.top(), 0.5), std::max(had.right(), 0.5),
                                     std::max(had.bottom(), 0.5)),
                           QPageLayout::Inch);
    // Must stand before painter.begin, which opens the output file, and before the painter's
    // declaration, so that on an early return the painter is gone when the guard restores the file
    // name.
    PdfFileGuard pdf(printer);
    QCPPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = pdf.toFile() ? FileNotWrittenMessage(pdf.fileName(), QStringLiteral("the printer could not be started"))
                                  : QStringLiteral("The printer could not be started.");
        return false;
    }
    // Keeps lines and text as vectors; without caching, labels are not drawn from stored bitmaps
    // of screen resolution.
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    const QRectF page = PrintableArea(printer);
    const int w = PrintLayoutWidth;
    // The graph takes the full width and 60 per cent of the height: a page area of 2000 by 3000
    // units gives h = 3000 / 2000 * 1000 * 0.6 = 900 and a scale of 2.
    const int h = std::max(1, int(page.height() / page.width() * w * 0.6));
    const double scale = page.width() / w;
    // The plot on screen is restyled for the print and gets its own colours back below.
    if (!options.colour)
        applyStyle(true);
    applyScale(ValueAxis::Left);
    applyScale(ValueAxis::Right);
    painter.scale(scale, scale);
    m_plot->toPainter(&painter, w, h);
    if (options.border) {
        painter.setPen(QPen(Qt::black, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(0, 0, w - 1, h - 1));
    }
    // The end of a PDF is written only when the painter ends, so finish() has to come after this.
    const bool ended = painter.end();
    if (!options.colour)
        applyStyle(false);
    // toPainter laid the plot out at the print size; this draws it for the screen again.
    m_plot->replot();
    if (const auto why = pdf.finish(ended)) {
        if (error)
            *error = *why;
        return false;
    }
    return true;
}

// --------------------------------------------------------------- internals

QCPAxis* PlotView::axisFor(ValueAxis axis) const
{
    return axis == ValueAxis::Left ? m_plot->yAxis : m_plot->yAxis2;
}

// Makes every plottable again from m_series and applies the remaining state to them. The x axis
// goes back to its full range, which undoes a zoom.
void PlotView::rebuild()
{
    // Deletes the plottables, so the pointers in m_plottables must go with them.
    m_plot->clearPlottables();
    m_plottables.clear();
    int bars = 0;
    for (const Series& s : m_series)
        bars += s.kind == SeriesKind::Bar ? 1 : 0;
    QCPBarsGroup* group = nullptr;
    // Several bar series need a group to stand side by side; otherwise they would cover one
    // another.
    if (bars > 1) {
        group = new QCPBarsGroup(m_plot);
        group->setSpacingType(QCPBarsGroup::stAbsolute);
        group->setSpacing(1);
    }
    for (const Series& s : m_series) {
        QCPAbstractPlottable* p = nullptr;
        if (s.kind == SeriesKind::Bar) {
            auto* b = new QCPBars(m_plot->xAxis, axisFor(s.axis));
            // The bars of one point share 0.8 of the distance between points: two bar series get
            // 0.4 each, which leaves space between the points.
            b->setWidth(0.8 / std::max(1, bars));
            if (group)
                b->setBarsGroup(group);
            p = b;
        } else {
            p = m_plot->addGraph(m_plot->xAxis, axisFor(s.axis));
        }
        p->setName(s.label);
        m_plottables.append(p);
    }
    // Runs after the loop above because pushValues looks its plottable up by index.
    for (int s = 0; s < seriesCount(); ++s)
        pushValues(s);
    applyStyle(false);
    applyTicker();
    setGrid(m_grid);
    // Bars reach to both sides of their point, so the range gets half a step more at each end: 24
    // points give -0.5 to 23.5 with bars and 0 to 23 with lines only. A single point on a line
    // still gets a range of width 1.
    m_plot->xAxis->setRange(bars > 0 ? -0.5 : 0.0, bars > 0 ? m_points - 0.5 : std::max(1, m_points - 1));
    applyScale(ValueAxis::Left);
    applyScale(ValueAxis::Right);
}

void PlotView::pushValues(int series)
{
    const auto& v = m_series[series].values;
    QVector<double> keys(v.size());
    for (int i = 0; i < v.size(); ++i)
        keys[i] = i;
    // The keys count upwards, so the last argument can tell QCustomPlot that they are sorted.
    if (auto* g = qobject_cast<QCPGraph*>(m_plottables[series]))
        g->setData(keys, v, true);
    else if (auto* b = qobject_cast<QCPBars*>(m_plottables[series]))
        b->setData(keys, v, true);
}

// Puts the stored colours on the plot, or black on white when mono. The stored colours do not
// change, so a later call with false brings them back.
void PlotView::applyStyle(bool mono)
{
    const QColor bg = mono ? QColor(Qt::white) : m_background;
    const QColor fg = mono ? QColor(Qt::black) : m_foreground;
    m_plot->setBackground(bg);
    m_plot->axisRect()->setBackground(bg);
    for (QCPAxis* a : {m_plot->xAxis, m_plot->yAxis, m_plot->yAxis2}) {
        a->setBasePen(QPen(fg));
        a->setTickPen(QPen(fg));
        a->setSubTickPen(QPen(fg));
        a->setTickLabelColor(fg);
        a->setLabelColor(fg);
        QColor gc = fg;
        gc.setAlpha(110);
        a->grid()->setPen(QPen(gc, 0, Qt::DotLine));
    }
    m_plot->legend->setBrush(bg);
    m_plot->legend->setTextColor(fg);
    m_plot->legend->setBorderPen(QPen(fg));
    if (m_titleElement)
        m_titleElement->setTextColor(fg);
    if (m_subtitleElement)
        m_subtitleElement->setTextColor(fg);
    // The two lists can differ in length: reset() empties m_series and sets the titles, which
    // leads here, before rebuild() replaces the old plottables.
    for (int s = 0; s < m_plottables.size() && s < m_series.size(); ++s) {
        const QColor c = mono ? QColor(Qt::black) : m_series[s].colour;
        QPen pen(c, 1.5, m_series[s].pen);
        m_plottables[s]->setPen(pen);
        // In mono, bars are white with a black outline.
        if (m_series[s].kind == SeriesKind::Bar)
            m_plottables[s]->setBrush(mono ? QBrush(Qt::white) : QBrush(c));
        else
            m_plottables[s]->setBrush(Qt::NoBrush);
    }
}

void PlotView::applyTicker()
{
    if (m_pointLabels.isEmpty()) {
        // Without labels the axis shows plain point numbers.
        m_plot->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
        return;
    }
    QSharedPointer<QCPAxisTickerText> t(new SpacedTextTicker(m_plot->xAxis));
    for (auto it = m_pointLabels.cbegin(); it != m_pointLabels.cend(); ++it)
        t->addTick(it.key(), it.value());
    m_plot->xAxis->setTicker(t);
}

// Sets the range of one value axis: the fixed limits when it has them, otherwise a range around
// the finite values of the series on that axis, with some space added.
void PlotView::applyScale(ValueAxis axis)
{
    const int i = axisIndex(axis);
    QCPAxis* a = axisFor(axis);
    if (m_fixed[i]) {
        // Equal limits would give an empty range, so 5 to 5 becomes 5 to 6.
        a->setRange(m_min[i], m_max[i] > m_min[i] ? m_max[i] : m_min[i] + 1);
        return;
    }
    bool any = false;
    bool bars = false;
    double lo = 0, hi = 0;
    for (const Series& s : m_series) {
        if (s.axis != axis)
            continue;
        bars = bars || s.kind == SeriesKind::Bar;
        for (double v : s.values) {
            if (!std::isfinite(v))
                continue;
            // The first finite value replaces the starting zeros, which would otherwise count as
            // data.
            lo = any ? std::min(lo, v) : v;
            hi = any ? std::max(hi, v) : v;
            any = true;
        }
    }
    if (bars) {  // bars stand on zero
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
    }
    // Without a spread the range has to be made up. No values, or only zeros, give 0 to 1; a line
    // that stays at 50 gets 10 per cent each way, 45 to 55.
    if (!any || hi - lo < 1e-12) {
        const double mid = any ? lo : 0.0;
        if (bars || mid == 0.0) {
            lo = std::min(0.0, mid);
            hi = std::max(0.0, mid);
            if (hi - lo < 1e-12)
                hi = lo + 1;
        } else {
            const double half = std::abs(mid) * 0.1;
            lo = mid - half;
            hi = mid + half;
        }
    }
    const double pad = (hi - lo) * 0.05;
    // Bars with no negative value keep zero as the lower edge, so they stand on the axis: values
    // up to 100 give 0 to 105. Lines from 0 to 100 give -5 to 105.
    a->setRange(bars && lo >= 0 ? lo : lo - pad, hi + pad);
}

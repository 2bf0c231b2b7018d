// The graph wrapper: series data, scales, labels, palette, PNG export and printing.
#include <platform/PlotView.h>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>
#include <qcustomplot.h>

namespace {

// Pixels of the image close to the colour (each channel within the tolerance).
int pixelsNear(const QImage& img, const QColor& c, int tolerance = 40)
{
    int n = 0;
    // Converting first gives a toImage result and a PNG read back from disk the same opaque pixel
    // format, so one comparison serves both.
    const QImage im = img.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            const QColor p = im.pixelColor(x, y);
            // The channels are tested one by one and the limit is inclusive. With a tolerance of
            // 40, (40, 215, 40) still counts as (0, 255, 0), while (41, 255, 0) does not. This
            // lets the softened edge pixels of a drawn line count too.
            if (std::abs(p.red() - c.red()) <= tolerance && std::abs(p.green() - c.green()) <= tolerance
                && std::abs(p.blue() - c.blue()) <= tolerance)
                ++n;
        }
    return n;
}

}  // namespace

// Qt Test runs the private slots as tests and feeds the rows of a "_data" slot to the test of the
// same name. The class has no fields, and a test that needs a graph builds its own PlotView, so
// the tests do not depend on their order.
class TestPlotView : public QObject {
    Q_OBJECT
private slots:
    void palette_data();
    void palette();
    void seriesDataShown();
    void dataBlockAndPoints();
    void scales();
    void gridAndLabels();
    void timeLabelsNeverOverlap_data();
    void timeLabelsNeverOverlap();
    void titles();
    void exportPng_data();
    void exportPng();
    void exportPngFailsWhole();
    void printToPdf();
};

void TestPlotView::palette_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("black") << 0 << QColor(0, 0, 0);
    QTest::newRow("blue") << 1 << QColor(0, 0, 128);
    QTest::newRow("brown") << 6 << QColor(128, 128, 0);
    QTest::newRow("lt gray") << 7 << QColor(192, 192, 192);
    QTest::newRow("dk gray") << 8 << QColor(128, 128, 128);
    QTest::newRow("lt green") << 10 << QColor(0, 255, 0);
    QTest::newRow("lt cyan") << 11 << QColor(0, 255, 255);
    QTest::newRow("yellow") << 14 << QColor(255, 255, 0);
    QTest::newRow("white") << 15 << QColor(255, 255, 255);
    // 16 and -1 lie just outside the palette on either side, and both must fall back to black, the
    // colour of index 0.
    QTest::newRow("out of range") << 16 << QColor(0, 0, 0);
    QTest::newRow("negative") << -1 << QColor(0, 0, 0);
}

void TestPlotView::palette()
{
    QFETCH(int, index);
    QFETCH(QColor, colour);
    QCOMPARE(PlotView::paletteColour(index), colour);
}

void TestPlotView::seriesDataShown()
{
    PlotView v;
    v.resize(400, 300);
    // The series and point counts come first: they fix how many values a series holds, which is
    // why the two values given to series 1 below read back as five.
    v.setSeries(2, 5);
    v.setSeriesValues(0, {1, 2, 3, 4, 5});
    v.setSeriesValues(1, {5, 4});  // shorter data leaves the rest at 0
    // Indexes 12 and 9 are the red and blue that the image check further down looks for.
    v.setSeriesPaletteColour(0, 12);
    v.setSeriesPaletteColour(1, 9);
    v.setSeriesLabel(0, "Phase A");

    QCOMPARE(v.seriesValues(0), QVector<double>({1, 2, 3, 4, 5}));
    QCOMPARE(v.seriesValues(1), QVector<double>({5, 4, 0, 0, 0}));
    QCOMPARE(v.seriesLabel(0), QString("Phase A"));

    // What the plot itself holds is what was given.
    QCPGraph* g = v.customPlot()->graph(0);
    // A failed QVERIFY leaves the test at once, so a null graph is not dereferenced in the lines
    // below.
    QVERIFY(g);
    QCOMPARE(g->data()->size(), 5);
    // The key of a point is its index, so the fourth point of {1, 2, 3, 4, 5} has key 3 and value
    // 4.
    QCOMPARE(g->data()->at(3)->key, 3.0);
    QCOMPARE(g->data()->at(3)->value, 4.0);
    QCOMPARE(g->name(), QString("Phase A"));
    QCOMPARE(v.customPlot()->graph(1)->data()->at(0)->value, 5.0);

    // Both series show in their palette colours on the drawn image.
    v.redraw();
    const QImage img = v.toImage(400, 300);
    // The threshold of 20 pixels asks for a visible line rather than a stray match, without tying
    // the test to an exact line width.
    QVERIFY(pixelsNear(img, QColor(255, 0, 0)) > 20);
    QVERIFY(pixelsNear(img, QColor(0, 0, 255)) > 20);

    // Single values change in place; out-of-range points are ignored.
    v.setSeriesValue(0, 4, 9);
    // Index 5 is the first one past the five points, and series 7 does not exist. Both calls must
    // return without touching the data, so the last value stays 9.
    v.setSeriesValue(0, 5, 99);
    v.setSeriesValue(7, 0, 99);
    QCOMPARE(v.seriesValues(0).last(), 9.0);
    // The graph pointer was fetched before the change, so a single value has to be updated in the
    // existing graph, not in a new one.
    QCOMPARE(g->data()->at(4)->value, 9.0);
}

void TestPlotView::dataBlockAndPoints()
{
    PlotView v;
    v.setSeries(3, 4);
    // The block holds one whole series after the other. Point p of series s is at s * 4 + p, so
    // point 2 of series 1 is block[6], which is 30.
    const float block[12] = {1, 2, 3, 4, 10, 20, 30, 40, -1, -2, -3, -4};
    v.setDataBlock(block, 3, 4);
    QCOMPARE(v.seriesCount(), 3);
    QCOMPARE(v.pointCount(), 4);
    QCOMPARE(v.seriesValues(1), QVector<double>({10, 20, 30, 40}));
    QCOMPARE(v.seriesValues(2), QVector<double>({-1, -2, -3, -4}));

    // Bars: one bar plottable per series, side by side.
    v.setSeriesKind(0, PlotView::SeriesKind::Bar);
    v.setSeriesKind(1, PlotView::SeriesKind::Bar);
    // The count stays at 3 because a change of kind replaces the plottable of a series. The bars
    // of series 1 must also keep position 1, where the next line looks for them.
    QCOMPARE(v.customPlot()->plottableCount(), 3);
    auto* bars = qobject_cast<QCPBars*>(v.customPlot()->plottable(1));
    QVERIFY(bars);
    // The values set while the series was still a line have to carry over to its bars.
    QCOMPARE(bars->data()->at(2)->value, 30.0);
    // In QCustomPlot, bars that share a group are placed beside each other; without one they would
    // be drawn over each other at the same key.
    QVERIFY(bars->barsGroup());

    // A new series set starts from zeros.
    v.setSeries(1, 241);
    QCOMPARE(v.seriesValues(0), QVector<double>(241, 0.0));
}

void TestPlotView::scales()
{
    PlotView v;
    v.setSeries(2, 3);
    v.setSeriesValues(0, {-10, 0, 50});
    // Series 1 moves to the right axis, so each axis has one series to scale to: -10 to 50 on the
    // left, 0.5 to 2 on the right.
    v.setSeriesAxis(1, PlotView::ValueAxis::Right);
    v.setRightAxisVisible(true);
    v.setSeriesValues(1, {0.5, 1, 2});
    v.redraw();
    // Automatic: the range holds the data of the axis's own series.
    const QCPRange left = v.customPlot()->yAxis->range();
    QVERIFY(left.lower <= -10 && left.upper >= 50);
    // Some margin around the data is allowed, but less than 10 above the top value of 50.
    QVERIFY(left.upper < 60);
    const QCPRange right = v.customPlot()->yAxis2->range();
    // The limit of 3 would be broken if series 0 with its 50 counted towards the right axis.
    QVERIFY(right.lower <= 0.5 && right.upper >= 2 && right.upper < 3);
    QVERIFY(v.customPlot()->yAxis2->visible());

    v.setFixedScale(PlotView::ValueAxis::Left, -425, 425);
    v.redraw();
    QVERIFY(v.isFixedScale(PlotView::ValueAxis::Left));
    // A fixed scale is taken exactly as given, with no margin added, hence the comparison with the
    // limits themselves.
    QCOMPARE(v.customPlot()->yAxis->range().lower, -425.0);
    QCOMPARE(v.customPlot()->yAxis->range().upper, 425.0);

    // The data of series 0 has not changed, so dropping the fixed limits must bring the top back
    // from 425 to just above 50.
    v.setAutoScale(PlotView::ValueAxis::Left);
    v.redraw();
    QVERIFY(v.customPlot()->yAxis->range().upper < 60);

    // All zeros still give a usable range.
    v.setSeries(1, 241);
    v.redraw();
    QVERIFY(v.customPlot()->yAxis->range().size() > 0);
}

void TestPlotView::gridAndLabels()
{
    QCOMPARE(PlotView::gridFromCode(0), PlotView::Grid::Both);
    QCOMPARE(PlotView::gridFromCode(1), PlotView::Grid::Horizontal);
    QCOMPARE(PlotView::gridFromCode(2), PlotView::Grid::Vertical);
    QCOMPARE(PlotView::gridFromCode(3), PlotView::Grid::None);
    // A code outside 0 to 3 gives the same result as code 0.
    QCOMPARE(PlotView::gridFromCode(9), PlotView::Grid::Both);

    PlotView v;
    v.setSeries(1, 10);
    v.setGrid(PlotView::Grid::Horizontal);
    // QCustomPlot draws horizontal grid lines at the ticks of the y axis, so a horizontal grid
    // means the grid of yAxis is on and that of xAxis is off.
    QVERIFY(v.customPlot()->yAxis->grid()->visible());
    QVERIFY(!v.customPlot()->xAxis->grid()->visible());
    v.setGrid(PlotView::Grid::None);
    QVERIFY(!v.customPlot()->yAxis->grid()->visible());

    v.setPointLabel(0, "0.0 ms");
    v.setPointLabel(5, "4.1 ms");
    // Point labels need a text ticker on the x axis. The cast gives null for another kind of
    // ticker, which is also how the last check sees that clearing the labels took it away.
    auto ticker = v.customPlot()->xAxis->ticker().dynamicCast<QCPAxisTickerText>();
    QVERIFY(ticker);
    QCOMPARE(ticker->ticks().value(5), QString("4.1 ms"));
    // Ticks exist just for the labelled points: two, although the series has ten.
    QCOMPARE(ticker->ticks().size(), 2);
    v.clearPointLabels();
    QVERIFY(!v.customPlot()->xAxis->ticker().dynamicCast<QCPAxisTickerText>());
}

void TestPlotView::timeLabelsNeverOverlap_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("all");
    QTest::newRow("narrow graph") << 320 << false;
    QTest::newRow("wide graph") << 1500 << true;
}

// The waveform graphs' eleven time labels: on a narrow graph those that
// would run into their neighbour are left out, the first one stays; on a
// wide graph all show.
void TestPlotView::timeLabelsNeverOverlap()
{
    QFETCH(int, width);
    QFETCH(bool, all);
    PlotView v;
    // The labels sit at points 0, 170 and so on up to 1700, all within the 1792 points. Label k =
    // 1 reads 170 * 31.2 / 1000 + 200, which is "205.3 ms".
    v.setSeries(2, 1792);
    for (int k = 0; k <= 10; ++k)
        v.setPointLabel(170 * k, QString::number(170 * k * 31.2 / 1000 + 200.0, 'f', 1) + " ms");
    v.resize(width, 260);
    v.show();
    // The pixel positions read below depend on the real width of the widget, so the window has to
    // be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    v.redraw();
    // The second redraw starts from the labels the first one left, so the choice of labels must
    // also hold when it is made again.
    v.redraw();
    QCPAxis* x = v.customPlot()->xAxis;
    const QVector<double> ticks = x->tickVector();
    const QVector<QString> labels = x->tickVectorLabels();
    // A label that is left out keeps its tick and has an empty text, so the tick count is 11 at
    // both widths.
    QCOMPARE(ticks.size(), 11);
    const QFontMetrics fm(x->tickLabelFont());
    int shown = 0;
    // Starting far to the left lets the first label pass the overlap test.
    double lastRight = -1e9;
    for (int i = 0; i < ticks.size(); ++i) {
        if (labels[i].isEmpty())
            continue;
        ++shown;
        const double centre = x->coordToPixel(ticks[i]);
        // A label is centred on its tick. One 40 pixels wide at pixel 100 covers 80 to 120, so the
        // next one shown must begin beyond 120.
        const double half = fm.horizontalAdvance(labels[i]) / 2.0;
        QVERIFY2(centre - half > lastRight, qPrintable(labels[i]));
        lastRight = centre + half;
    }
    QVERIFY(!labels[0].isEmpty());
    if (all)
        QCOMPARE(shown, 11);
    else
        QVERIFY2(shown >= 2 && shown < 11, qPrintable(QString::number(shown)));
    // When the variable names a folder, a picture of the graph is stored there for viewing; when
    // it is unset, this step is skipped.
    const QString dir = qEnvironmentVariable("TORVIMO_SCREENSHOTS");
    if (!dir.isEmpty())
        v.grab().save(QDir(dir).filePath(QString("plot-labels-%1.png").arg(width)));
}

void TestPlotView::titles()
{
    PlotView v;
    v.setTitle("Voltage for Phase A @ 60.00 Hz");
    v.setSubtitle("Vmax = 170.00 V");
    v.setAxisTitle(PlotView::ValueAxis::Left, "WH");
    v.setXAxisTitle("Harmonics number");
    QCOMPARE(v.title(), QString("Voltage for Phase A @ 60.00 Hz"));
    QCOMPARE(v.axisTitle(PlotView::ValueAxis::Left), QString("WH"));
    QCOMPARE(v.customPlot()->xAxis->label(), QString("Harmonics number"));
    // Title, subtitle and the axis rect, one row each, in that order.
    auto* layout = v.customPlot()->plotLayout();
    QCOMPARE(layout->rowCount(), 3);
    auto* t = qobject_cast<QCPTextElement*>(layout->element(0, 0));
    auto* s = qobject_cast<QCPTextElement*>(layout->element(1, 0));
    // The casts give null if a row holds another kind of element, so this confirms the order of
    // the rows before the texts are read.
    QVERIFY(t && s);
    QCOMPARE(t->text(), QString("Voltage for Phase A @ 60.00 Hz"));
    QCOMPARE(s->text(), QString("Vmax = 170.00 V"));
    // Changing the title keeps the subtitle below it; clearing both leaves the axis rect alone.
    v.setTitle("Current");
    QCOMPARE(qobject_cast<QCPTextElement*>(layout->element(0, 0))->text(), QString("Current"));
    QCOMPARE(qobject_cast<QCPTextElement*>(layout->element(1, 0))->text(), QString("Vmax = 170.00 V"));
    v.setSubtitle(QString());
    // A title of blanks counts as no title. Its row must go from the layout altogether, or the
    // axis rect would not move up to row 0.
    v.setTitle(" ");
    QCOMPARE(layout->rowCount(), 1);
    QVERIFY(qobject_cast<QCPAxisRect*>(layout->element(0, 0)));
}

void TestPlotView::exportPng_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("report") << 640 << 480;
    QTest::newRow("wide") << 1200 << 300;
}

void TestPlotView::exportPng()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QTemporaryDir dir;
    PlotView v;
    v.setSeries(1, 50);
    QVector<double> ys;
    // The argument runs from 0 to 9.8, about one and a half waves between roughly -100 and 100,
    // which gives the curve enough pixels to find.
    for (int i = 0; i < 50; ++i)
        ys << std::sin(i / 5.0) * 100;
    v.setSeriesValues(0, ys);
    v.setSeriesPaletteColour(0, 10);
    v.setColours(Qt::black, Qt::white);
    v.setTitle("Test");
    const QString path = dir.filePath("graph.png");
    QString err;
    QVERIFY2(v.exportPng(path, width, height, &err), qPrintable(err));
    QVERIFY(QFileInfo(path).size() > 0);
    QImage img(path);
    QVERIFY(!img.isNull());
    QCOMPARE(img.size(), QSize(width, height));
    QVERIFY(pixelsNear(img, QColor(0, 255, 0)) > 20);  // the curve
    // The tolerance is narrower here so that dark shades do not pass as background. At 640 by 480,
    // more than 153600 of the 307200 pixels must be black.
    QVERIFY(pixelsNear(img, QColor(0, 0, 0), 10) > width * height / 2);  // the black background
}

void TestPlotView::exportPngFailsWhole()
{
    QTemporaryDir dir;
    PlotView v;
    v.setSeries(1, 3);
    // The parent folder does not exist, so the file cannot be created. The export must say so
    // through err and not create the path.
    const QString path = dir.filePath("no-such-folder/graph.png");
    QString err;
    QVERIFY(!v.exportPng(path, 100, 100, &err));
    QVERIFY(!err.isEmpty());
    QVERIFY(!QFile::exists(path));
}

void TestPlotView::printToPdf()
{
    QTemporaryDir dir;
    PlotView v;
    v.setSeries(2, 20);
    v.setSeriesValues(0, {1, 5, 2, 8});
    v.setSeriesPaletteColour(0, 12);
    v.setSeriesPaletteColour(1, 10);
    for (const bool colour : {true, false}) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString path = dir.filePath(colour ? "colour.pdf" : "mono.pdf");
        printer.setOutputFileName(path);
        // The painting must be finished when print returns, because the file is opened right below
        // while the printer object still exists.
        QVERIFY(v.print(printer, PlotView::PrintOptions{colour, true}));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.size() > 500);
        // A PDF file begins with these four characters, so this shows the output format as well as
        // that something was written.
        QVERIFY(f.read(4) == "%PDF");
        // Printing in black and white leaves the screen colours as they were.
        QCOMPARE(v.customPlot()->graph(0)->pen().color(), QColor(255, 0, 0));
    }
}

// PlotView is a widget, so the test needs the full application object that this macro creates.
QTEST_MAIN(TestPlotView)
#include "tst_plotview.moc"

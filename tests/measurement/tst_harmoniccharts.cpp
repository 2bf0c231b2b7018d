// The harmonic charts, checked from the model behind the graph: 25 bars of
// odd and even harmonics in two series, relative bars, the 360-point
// reconstruction, scales and grids from the graph settings; and one chart
// rendered to a PNG.
#include "MeasTestSupport.h"
#include <measurement/MeasurementState.h>
#include <platform/NumberText.h>
#include <measurement/HarmonicCharts.h>
#include <platform/PlotView.h>
#include <QDir>
#include <QtTest>
#include <cmath>

using namespace meas;
using namespace meastest;

namespace {
// YScale 0 leaves the value axis automatic, which absoluteBars and scaleAndGrid both check. The
// four colours differ so that a test can tell which pair a chart takes: 1 and 2 for the absolute
// bars, 3 and 4 for the relative ones.
GraphSettingsRec defaults()
{
    GraphSettingsRec g;
    g.Color = {1, 2, 3, 4};
    g.YScale = {0, 0};
    g.YMaximum = {300, 100};
    return g;
}

// Builds a chart for phase B at 50 Hz, the values the expected captions contain. Kind 0 is
// absolute bars, 1 relative bars, 2 the time domain. An empty result ends the whole run through
// qFatal, since QVERIFY cannot be used in a function that returns a value.
HarmonicChart chart(const HarmonicTable& t, int kind, const GraphSettingsRec& g = defaults(),
                    HarmParam p = HarmParam::Voltage)
{
    const std::optional<HarmonicChart> c = buildHarmonicChart(t, p, kind, 'B', 50, g);
    if (!c)
        qFatal("no chart");
    return *c;
}
}  // namespace

class TestHarmonicCharts : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and before each row of a data-driven one.
    void init() { setProgramDefaults(); }

    void absoluteBars()
    {
        HarmonicTable t;
        // Each amplitude equals its order, so a bar's height tells which harmonic it was taken
        // from. Order 0 gets a value too, but has no bar.
        for (int h = 0; h <= 50; ++h)
            t.amplitude[size_t(h)] = float(h);
        PlotView graph;
        const HarmonicChart c = chart(t, 0);
        drawHarmonicChart(graph, c);
        QCOMPARE(c.caption, QString("Graph : Absolute Voltage Harmonics for Phase B @ 50") + decimalChar()
                                + "00 Hz");
        QCOMPARE(graph.seriesCount(), 2);
        QCOMPARE(graph.pointCount(), 25);
        const QVector<double> odd = graph.seriesValues(0), even = graph.seriesValues(1);
        QCOMPARE(odd.size(), 25);
        for (int k = 0; k < 25; ++k) {
            // Bar group k pairs harmonics 2k+1 and 2k+2: group 0 holds 1 and 2, group 24 holds 49
            // and 50.
            QCOMPARE(odd[k], double(2 * k + 1));
            QCOMPARE(even[k], double(2 * k + 2));
        }
        QCOMPARE(graph.seriesLabel(0), QString("Odd Harmonics"));
        QCOMPARE(graph.seriesLabel(1), QString("Even Harmonics"));
        QCOMPARE(graph.seriesColour(0), PlotView::paletteColour(1));
        QCOMPARE(graph.seriesColour(1), PlotView::paletteColour(2));
        QCOMPARE(graph.pointLabels().value(0), QString("Fund"));
        QCOMPARE(graph.pointLabels().value(1), QString("3"));
        QCOMPARE(graph.pointLabels().value(24), QString("49"));
        QCOMPARE(graph.axisTitle(PlotView::ValueAxis::Left), QString("Amplitude"));
        QCOMPARE(graph.backgroundColour(), PlotView::paletteColour(15));
        QVERIFY(!graph.isFixedScale(PlotView::ValueAxis::Left));
        // The graph's own title is a single blank; the caption is carried by the chart record.
        QCOMPARE(graph.title(), QString(" "));
    }

    void relativeBars()
    {
        HarmonicTable t;
        // With 230 as 100 percent, 6.9 comes out as 3 and 2.3 as 1. The float inputs are not
        // exact, hence the tolerance on those two.
        t.amplitude[1] = 230;
        t.amplitude[3] = 6.9f;
        t.amplitude[2] = 2.3f;
        GraphSettingsRec g = defaults();
        PlotView graph;
        drawHarmonicChart(graph, chart(t, 1, g, HarmParam::Current));
        QCOMPARE(graph.seriesValues(0).value(0), 100.0);
        QVERIFY(qAbs(graph.seriesValues(0).value(1) - 3.0) < 1e-4);
        QVERIFY(qAbs(graph.seriesValues(1).value(0) - 1.0) < 1e-4);
        QCOMPARE(graph.seriesColour(0), PlotView::paletteColour(3));
        QCOMPARE(graph.seriesColour(1), PlotView::paletteColour(4));
        QVERIFY(chart(t, 1, g, HarmParam::Current).caption.startsWith("Graph : Relative Current Harmonics for Phase B"));
        // No fundamental: the divisor is 1.
        HarmonicTable z;
        z.amplitude[3] = 10;
        // The bar shows 10 itself, not 1000: without a fundamental the factor of 100 goes too.
        // Drawing into the same graph also checks that a new chart replaces the old series.
        drawHarmonicChart(graph, chart(z, 1));
        QCOMPARE(graph.seriesValues(0).value(1), 10.0);
        QCOMPARE(graph.seriesValues(0).value(0), 0.0);
    }

    void timeDomain_data()
    {
        QTest::addColumn<float>("phase");
        QTest::addColumn<double>("at0");
        QTest::addColumn<double>("at90");
        QTest::newRow("0 degrees") << 0.f << 0.0 << 100.0;
        // sin 270 is -1 and sin 360 is 0, so the curve starts at -100 and crosses zero at sample
        // 90.
        QTest::newRow("-90 degrees is 270") << -90.f << -100.0 << 0.0;
    }
    void timeDomain()
    {
        QFETCH(float, phase);
        QFETCH(double, at0);
        QFETCH(double, at90);
        HarmonicTable t;
        // An offset of 50 would move all samples far outside the tolerance.
        t.amplitude[0] = 50;  // DC is not drawn
        t.amplitude[1] = 100;
        t.phase[1] = phase;
        PlotView graph;
        const HarmonicChart c = chart(t, 2);
        drawHarmonicChart(graph, c);
        QCOMPARE(c.caption, QString("Graph : Voltage Time Domain Reconstruction for Phase B @ 50") + decimalChar()
                                + "00 Hz");
        QCOMPARE(graph.seriesCount(), 1);
        QCOMPARE(graph.pointCount(), 360);
        const QVector<double> v = graph.seriesValues(0);
        QCOMPARE(v.size(), 360);
        QVERIFY(qAbs(v[0] - at0) < 1e-3);
        QVERIFY(qAbs(v[90] - at90) < 1e-3);
        const double pi = 4 * std::atan(1.0);
        // Sample k stands for k degrees of the fundamental. A negative phase is raised by 360
        // here, which leaves the sine unchanged.
        for (int k = 0; k < 360; ++k)
            QVERIFY(qAbs(v[k] - 100 * std::sin(k * pi / 180 + (phase < 0 ? phase + 360 : phase) * pi / 180)) < 1e-3);
        QCOMPARE(c.pointLabels.size(), 360);
        QCOMPARE(c.pointLabels.value(359), QString::fromUtf8("359\xC2\xB0"));
        // The graph shows every 30th of them.
        QCOMPARE(graph.pointLabels().size(), 12);
        // The labels are looked up by sample number, not by position: 360 / 30 gives 12 of them,
        // the last at 330.
        QCOMPARE(graph.pointLabels().value(0), QString::fromUtf8("0\xC2\xB0"));
        QCOMPARE(graph.pointLabels().value(330), QString::fromUtf8("330\xC2\xB0"));
        QCOMPARE(graph.seriesColour(0), PlotView::paletteColour(10));
        QCOMPARE(graph.backgroundColour(), PlotView::paletteColour(0));
    }

    void harmonicsAddUp()
    {
        HarmonicTable t;
        t.amplitude[1] = 100;
        t.amplitude[3] = 20;
        // The phase is added after the angle is multiplied by the order. At k = 30 the third
        // harmonic gives 20 * sin(90 + 90) = 0, leaving 100 * sin 30 = 50.
        t.phase[3] = 90;
        t.amplitude[5] = 7;
        // The amplitude stays at 7, so only the flag can keep this order out. Drawn, it would add
        // 7 * sin 150 = 3.5 at k = 30.
        t.amplitudeMissing[5] = true;  // not measured: not drawn
        const HarmonicChart c = chart(t, 2);
        const double pi = 4 * std::atan(1.0);
        for (int k : {0, 30, 45, 200})
            QVERIFY(qAbs(c.block[k] - (100 * std::sin(k * pi / 180) + 20 * std::sin(3 * k * pi / 180 + pi / 2))) < 1e-3);
    }

    void scaleAndGrid()
    {
        HarmonicTable t;
        t.amplitude[1] = 50;
        GraphSettingsRec g = defaults();
        g.YScale[0] = 2;
        g.Grid = 3;
        PlotView graph;
        drawHarmonicChart(graph, chart(t, 0, g));
        QVERIFY(graph.isFixedScale(PlotView::ValueAxis::Left));
        QCOMPARE(graph.grid(), PlotView::Grid::None);
        // The settings still ask for a fixed scale, but the time domain chart does not use it and
        // puts the graph left fixed by the previous draw back to automatic.
        drawHarmonicChart(graph, chart(t, 2, g));
        QCOMPARE(graph.grid(), PlotView::Grid::None);
        QVERIFY(!graph.isFixedScale(PlotView::ValueAxis::Left));
        g.YScale[0] = 0;
        g.Grid = 1;
        drawHarmonicChart(graph, chart(t, 0, g));
        QVERIFY(!graph.isFixedScale(PlotView::ValueAxis::Left));
        QCOMPARE(graph.grid(), PlotView::Grid::Horizontal);
        // An unknown kind gives an empty result. The call goes past chart(), which would abort on
        // it.
        QVERIFY(!buildHarmonicChart(t, HarmParam::Voltage, 5, 'A', 50, g));
    }

    void renderedChart()
    {
        HarmonicTable t;
        t.amplitude[1] = 230;
        // Odd orders fall off as 0.3 / h of the fundamental and even ones as 0.02 / h, so harmonic
        // 3 is 23 and harmonic 2 is 2.3.
        for (int h = 2; h <= 50; ++h)
            t.amplitude[size_t(h)] = float(h % 2 ? 230.0 * 0.3 / h : 230.0 * 0.02 / h);
        PlotView graph;
        graph.resize(800, 400);
        drawHarmonicChart(graph, chart(t, 0));
        // Setting the variable keeps the two images in a chosen directory; otherwise they go to
        // the temporary one.
        const QString dir = qEnvironmentVariable("TORVIMO_SHOT_DIR", QDir::tempPath());
        QString error;
        QVERIFY2(graph.exportPng(dir + "/harmonic_absolute.png", 800, 400, &error), qPrintable(error));
        const QImage img(dir + "/harmonic_absolute.png");
        QCOMPARE(img.size(), QSize(800, 400));
        // Bars in the odd-harmonic colour are on the image.
        const QColor odd = PlotView::paletteColour(1);
        // Every second pixel in both directions is looked at, 80,000 of 320,000. Only exact colour
        // matches count, so blended edge pixels do not.
        int found = 0;
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2)
                if (img.pixelColor(x, y) == odd)
                    ++found;
        QVERIFY(found > 100);
        t.phase[3] = 180;
        drawHarmonicChart(graph, chart(t, 2));
        QVERIFY(graph.exportPng(dir + "/harmonic_time.png", 800, 400, &error));
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included after it;
// otherwise the meta-object code is undefined at link time.
QTEST_MAIN(TestHarmonicCharts)
#include "tst_harmoniccharts.moc"

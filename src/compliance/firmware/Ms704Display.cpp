#include "Ms704Display.h"
#include <compliance/tables/TableHelpers.h>
#include <platform/NumberText.h>
#include <platform/PlotView.h>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kBlock = 256;
constexpr int kMaxPoints = 4096;  // both channels fit the 8192-value buffer
const char kPhaseLetters[] = "ABC";

QString phaseTitle(int phase) { return QStringLiteral("Phase ") + QLatin1Char(kPhaseLetters[qBound(0, phase, 2)]); }

}  // namespace

Ms704MeasLayout Ms704LayoutFor(PhaseMode mode, bool advancedOption)
{
    Ms704MeasLayout l;
    const bool three = mode == PhaseMode::Three;
    l.threePhase = three;
    l.phaseSelectors = three;
    l.unbalance = three;
    l.unbalanceTest = three;
    l.phaseFrameEnabled = three;
    l.distortion = advancedOption;
    l.measurementTabs = advancedOption;
    return l;
}

int Ms704WavePoints(double frequency, double periodUs)
{
    return kBlock * tables::CaptureBlockCount(OutputMode::Ac, periodUs, frequency);
}

QMap<int, QString> Ms704WaveTimeLabels(int points, double periodUs, double offsetMs)
{
    QMap<int, QString> labels;
    for (const auto& [point, text] : tables::WaveformTimeLabels(points, periodUs, offsetMs))
        labels.insert(point, text);
    return labels;
}

Ms704WaveSeries Ms704WaveSeriesOf(const QVector<float>& buffer, int points)
{
    Ms704WaveSeries s;
    points = qMax(0, points);
    s.voltage.resize(points);
    s.current.resize(points);
    for (int k = 0; k < points; ++k) {
        s.voltage[k] = double(buffer.value(k));
        s.current[k] = double(buffer.value(points + k));
    }
    return s;
}

Ms704SpectrumSeries Ms704SpectrumSeriesOf(const QVector<float>& harmonics)
{
    Ms704SpectrumSeries s;
    const QVector<float> block = tables::SpectrumGraphBlock(harmonics, kMs704SpectrumBars);
    for (int p = 0; p < kMs704SpectrumBars; ++p) {
        s.odd << double(block[p]);
        s.even << double(block[kMs704SpectrumBars + p]);
    }
    return s;
}

QString Ms704SpectrumPointLabel(int point)
{
    return point == 0 ? QStringLiteral("Fund") : QString::number(2 * point + 1);
}

void Ms704PlotWaveforms(PlotView& g, int phase, int points, const WaveSettingsRec& s, double periodUs,
                        double offsetMs)
{
    g.reset();
    g.setFontFamily(QStringLiteral("Arial"));
    g.setTitle(phaseTitle(phase));
    g.setSubtitle(QString());
    g.setSeries(2, points);
    g.setColours(PlotView::paletteColour(0), PlotView::paletteColour(15));
    g.setSeriesPaletteColour(0, s.Color[0]);
    g.setSeriesPaletteColour(1, s.Color[1]);
    const QMap<int, QString> labels = Ms704WaveTimeLabels(points, periodUs, offsetMs);
    for (auto it = labels.begin(); it != labels.end(); ++it)
        g.setPointLabel(it.key(), it.value());
    g.setXAxisTitle(QString());
    g.setRightAxisVisible(true);
    g.setSeriesAxis(1, PlotView::ValueAxis::Right);
    g.setAxisTitle(PlotView::ValueAxis::Left, QStringLiteral("Voltage"));
    g.setAxisTitle(PlotView::ValueAxis::Right, QStringLiteral("Current"));
    g.setSeriesLabel(0, QStringLiteral("Voltage"));
    g.setSeriesLabel(1, QStringLiteral("Current"));
    g.setGrid(PlotView::gridFromCode(s.Grid));
    if (s.YScale[0] != 0)
        g.setFixedScale(PlotView::ValueAxis::Left, -double(s.YMaximum[0]), double(s.YMaximum[0]));
    else
        g.setAutoScale(PlotView::ValueAxis::Left);
    if (s.YScale[1] != 0)
        g.setFixedScale(PlotView::ValueAxis::Right, -double(s.YMaximum[1]), double(s.YMaximum[1]));
    else
        g.setAutoScale(PlotView::ValueAxis::Right);
}

void Ms704PlotSpectrum(PlotView& g, int phase, const GraphSettingsRec& s)
{
    g.reset();
    g.setFontFamily(QStringLiteral("Arial"));
    g.setTitle(phaseTitle(phase));
    g.setSubtitle(QString());
    g.setSeries(2, kMs704SpectrumBars);
    g.setSeriesKind(0, PlotView::SeriesKind::Bar);
    g.setSeriesKind(1, PlotView::SeriesKind::Bar);
    g.setColours(PlotView::paletteColour(15), PlotView::paletteColour(0));
    g.setSeriesPaletteColour(0, s.Color[0]);
    g.setSeriesPaletteColour(1, s.Color[1]);
    g.setSeriesLabel(0, QStringLiteral("Odd Harmonics"));
    g.setSeriesLabel(1, QStringLiteral("Even Harmonics"));
    g.setXAxisTitle(QStringLiteral("Harmonics number"));
    g.setAxisTitle(PlotView::ValueAxis::Left, QStringLiteral("Amplitude"));
    for (int p = 0; p < kMs704SpectrumBars; ++p)
        g.setPointLabel(p, Ms704SpectrumPointLabel(p));
    g.setGrid(PlotView::gridFromCode(s.Grid));
    if (s.YScale[0] != 0)
        g.setFixedScale(PlotView::ValueAxis::Left, 0.0, double(s.YMaximum[0]));
    else
        g.setAutoScale(PlotView::ValueAxis::Left);
}

void Ms704ShowWaveform(PlotView& g, int phase, const Ms704Readings& r, const WaveSettingsRec& s, double periodUs,
                       double offsetMs)
{
    const int p = qBound(0, phase, 2);
    const int points = qBound(kBlock, r.samplesPerChannel, kMaxPoints);
    Ms704PlotWaveforms(g, p, points, s, periodUs, offsetMs);
    const Ms704WaveSeries w = Ms704WaveSeriesOf(r.wave[p], points);
    g.setSeriesValues(0, w.voltage);
    g.setSeriesValues(1, w.current);
    g.redraw();
}

void Ms704ShowSpectrum(PlotView& g, int phase, const Ms704Readings& r, const GraphSettingsRec& s)
{
    const int p = qBound(0, phase, 2);
    Ms704PlotSpectrum(g, p, s);
    const Ms704SpectrumSeries b = Ms704SpectrumSeriesOf(r.harm[p]);
    g.setSeriesValues(0, b.odd);
    g.setSeriesValues(1, b.even);
    g.redraw();
}

QColor Ms704VerdictColour(const QString& verdict)
{
    return verdict == QLatin1String("Fail") ? QColor(255, 0, 0) : QColor(Qt::white);
}

QColor Ms704UnbalanceColour(UnbalanceShade shade)
{
    switch (shade) {
    case UnbalanceShade::Over: return QColor(255, 128, 128);
    case UnbalanceShade::Within: return QColor(255, 255, 192);
    case UnbalanceShade::None: break;
    }
    return QColor();
}

QColor Ms704DistResultColour(const QString& verdict)
{
    return verdict == QLatin1String("Fail") ? QColor(255, 128, 128) : QColor();
}

QStringList Ms704GridHeadings()
{
    return {QStringLiteral("Freq (Hz)"), QStringLiteral("Curr (A)"), QStringLiteral("% Fund"), QStringLiteral("Limit"),
            QStringLiteral("P/F")};
}

QList<QStringList> Ms704GridCells(const Ms704Readings& r, int phase, const tables::DistortionLimits& limits,
                                  double frequency)
{
    QList<QStringList> out;
    for (const Ms704SpectrumRow& row : Ms704SpectrumRows(r, phase, limits, frequency))
        out << QStringList{row.frequency, row.current, row.percent, row.limit, row.verdict};
    return out;
}

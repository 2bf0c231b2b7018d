/*
 * Holds the samples and readouts of the trace window and turns them into what the window shows.
 * TraceGraphFor gathers titles, scales, colours and time labels into a layout without touching the
 * view, and DrawTraceGraph then applies that layout together with the samples. The remaining
 * functions turn typed offsets and periods into a number and its matching text, either corrected
 * to the permitted values or moved by one step. Numbers shown to the operator use the
 * workstation's decimal character.
 */
#include "TraceState.h"
#include "TraceDecode.h"
#include "WaveSettings.h"
#include <core/Numbers.h>
#include <platform/NumberText.h>
#include <platform/PlotView.h>
#include <algorithm>
#include <cmath>

namespace {
QChar decimal() { return numtext::workstationDecimalChar(); }
QString fmt(double v, const char* mask) { return numtext::formatMask(v, QString::fromLatin1(mask), decimal()); }
}

// The range check must come before the cast, since the switches elsewhere expect one of the named
// values.
std::optional<TraceParam> TraceParamFromIndex(int index)
{
    if (index < 0 || index >= TraceParamCount)
        return std::nullopt;
    return TraceParam(index);
}

int TraceCount(TraceParam p)
{
    switch (p) {
    case TraceParam::Both: return 2;
    case TraceParam::ThreePhaseVoltage:
    case TraceParam::ThreePhaseCurrent: return 3;
    default: return 1;
    }
}

// A phase outside 0 to 2 is pulled to the nearest end, so -1 gives A and 5 gives C.
QChar PhaseLetter(int phase) { return QChar(char16_t(u'A' + std::clamp(phase, 0, 2))); }

QString TraceTitleFor(TraceParam p, int phase)
{
    switch (p) {
    case TraceParam::Voltage: return QStringLiteral("Voltage phase ") + PhaseLetter(phase);
    case TraceParam::Current: return QStringLiteral("Current phase ") + PhaseLetter(phase);
    case TraceParam::Power: return QStringLiteral("Power phase ") + PhaseLetter(phase);
    case TraceParam::Both: return QStringLiteral("Volt & Curr phase ") + PhaseLetter(phase);
    case TraceParam::ThreePhaseVoltage: return QStringLiteral("Three phase Voltage");
    case TraceParam::ThreePhaseCurrent: return QStringLiteral("Three phase Current");
    }
    return QString();
}

QString TraceReadoutName(int k, bool dcMode)
{
    static const char* names[TraceReadoutCount] = {"V rms", "V dc", "V THD", "I rms", "I CF", "I THD", "Power", "PF"};
    // Only the fourth readout changes its name in DC mode; an index outside the table gives an
    // empty name.
    if (k == 3 && dcMode)
        return QStringLiteral("I dc");
    return k >= 0 && k < TraceReadoutCount ? QString::fromLatin1(names[k]) : QString();
}

const std::array<QString, TraceReadoutCount>& ClearedTraceReadouts()
{
    // Built once, on the first call, and shared by reference afterwards. The texts are written
    // with a point, which is replaced by the decimal character in use at that moment.
    static const std::array<QString, TraceReadoutCount> values = [] {
        std::array<QString, TraceReadoutCount> v;
        const char* texts[TraceReadoutCount] = {"0.00", "0.00", "0.00 %", "0.000", "1.414", "0.00 %", "0.0", "1.000"};
        const QChar d = decimal();
        for (int k = 0; k < TraceReadoutCount; ++k)
            v[size_t(k)] = QString::fromLatin1(texts[k]).replace(QLatin1Char('.'), d);
        return v;
    }();
    return values;
}

// All arrays are allocated for a full record at once and start at zero: 4096 values for a single
// trace, 8192 for the pair and 12288 for three phases.
TraceState::TraceState()
    : volt(trace::RecordSamples), curr(trace::RecordSamples), both(2 * trace::RecordSamples),
      power(trace::RecordSamples), threeVolt(3 * trace::RecordSamples), threeCurr(3 * trace::RecordSamples),
      readouts(ClearedTraceReadouts())
{
}

std::vector<float>& TraceState::samples(TraceParam p)
{
    switch (p) {
    case TraceParam::Voltage: return volt;
    case TraceParam::Current: return curr;
    case TraceParam::Power: return power;
    case TraceParam::Both: return both;
    case TraceParam::ThreePhaseVoltage: return threeVolt;
    case TraceParam::ThreePhaseCurrent: return threeCurr;
    }
    return volt;
}

const std::vector<float>& TraceState::samples(TraceParam p) const
{
    // Shares the switch of the non-const overload. The cast is harmless because that overload only
    // picks a member, and the result is const again on return.
    return const_cast<TraceState*>(this)->samples(p);
}

Extremes ExtremesOf(const float* values, int n)
{
    Extremes e;
    if (n <= 0)
        return e;
    // Starts from the first value rather than from zero, so a trace of -3 and -1 has the maximum
    // -1 and not 0. With no values the defaults of Extremes are returned.
    e.max = e.min = values[0];
    for (int k = 1; k < n; ++k) {
        e.max = std::max(e.max, values[k]);
        e.min = std::min(e.min, values[k]);
    }
    return e;
}

QString VoltageStatistics(float max, float min)
{
    // The peak-to-peak value comes from the unrounded extremes in double precision, not from the
    // two rounded texts before it.
    return "Vmax = " + fmt(max, "###0.00") + " V, Vmin = " + fmt(min, "###0.00") + " V, Vpkpk = " +
           fmt(double(max) - double(min), "###0.00") + " V";
}

QString CurrentStatistics(float max, float min)
{
    return "Imax = " + fmt(max, "###0.000") + " A, Imin = " + fmt(min, "###0.000") + " A, Ipkpk= " +
           fmt(double(max) - double(min), "###0.00") + " A";
}

QString PowerStatistics(float max, float min)
{
    return "Pmax = " + fmt(max, "###0.00") + " W, Pmin = " + fmt(min, "###0.00") + " W, Ppkpk = " +
           fmt(double(max) - double(min), "###0.00") + " W";
}

QMap<int, QString> TraceTimeLabels(int points, float sampleIntervalUs, qint32 offsetMs)
{
    QMap<int, QString> labels;
    // Whole points between labels, rounded down: 4096 points give 390, and 256 give 24. The tenth
    // label then lies at 3900 of 4096, so labels stay inside the trace. Ten points or fewer give a
    // step of 0 and only the label at point 0.
    const int step = int(points * 390.625 / 4096);
    labels[0] = fmt(offsetMs, "##0.0") + " ms";
    if (step <= 0)
        return labels;
    for (int k = 1; k <= 10; ++k)
        labels[step * k] = fmt(double(step) * k * sampleIntervalUs / 1000.0 + offsetMs, "##0.0") + " ms";
    return labels;
}

TraceGraphLayout TraceGraphFor(const TraceState& st, std::optional<TraceParam> p, OutputMode mode,
                             const WaveSettingsRec& ws, qint32 offsetMs)
{
    TraceGraphLayout g;
    g.points = st.sampleCount;
    g.grid = ws.Grid;
    // Indexes into the per-quantity settings: 0 voltage, 1 current, 2 power. They stay at -1
    // without a parameter, and the block that reads the settings is then skipped.
    int left = -1, right = -1;
    if (p) {
        switch (*p) {
        case TraceParam::Voltage:
        case TraceParam::Current:
        case TraceParam::Power:
            left = right = int(*p);
            break;
        case TraceParam::Both:
            left = 0;
            right = 1;
            break;
        case TraceParam::ThreePhaseVoltage:
        case TraceParam::ThreePhaseCurrent:
            // The three-phase kinds are numbered 4 and 5, so subtracting 4 makes them use the
            // scale and colour settings of voltage (0) and current (1).
            left = right = int(*p) - 4;
            break;
        }
        g.traces = TraceCount(*p);
    }
    if (left >= 0) {
        g.leftFixed = ws.YScale[size_t(left)] != 0;
        g.rightFixed = ws.YScale[size_t(right)] != 0;
        g.leftMaximum = ws.YMaximum[size_t(left)];
        g.rightMaximum = ws.YMaximum[size_t(right)];
        const int lc = ws.Color[size_t(left)], rc = ws.Color[size_t(right)];
        g.colours = {lc, rc, 0};
        // Phases B and C take the next two palette colours, wrapping at 16: a setting of 14 gives
        // 14, 15 and 0.
        if (g.traces == 3)
            g.colours = {lc, (lc + 1) % 16, (lc + 2) % 16};
    }
    if (g.traces == 3)
        g.labels = {QStringLiteral("Phase A"), QStringLiteral("Phase B"), QStringLiteral("Phase C")};
    g.pointLabels = TraceTimeLabels(g.points, st.sampleInterval, offsetMs);

    const QString suffix =
        mode == OutputMode::Dc ? QStringLiteral(" in DC mode.") : " @ " + fmt(st.captureFrequency, "##0.00") + " Hz";
    const QChar letter = PhaseLetter(st.selectedPhase);
    // Without a parameter the layout still has its point count, grid and time labels, but no
    // title.
    if (!p)
        return g;
    // Only what differs from the layout's defaults is set here, so a case that names no axis title
    // or subtitle leaves the default standing. The extremes in the subtitles are read from the
    // state, not computed from the samples, so they must be up to date before this call.
    switch (*p) {
    case TraceParam::Voltage:
        g.title = QStringLiteral("Voltage for Phase ") + letter + suffix;
        g.subtitle = VoltageStatistics(st.voltMax, st.voltMin);
        break;
    case TraceParam::Current:
        g.leftAxis = QStringLiteral("Current");
        g.title = QStringLiteral("Current for Phase ") + letter + suffix;
        g.subtitle = CurrentStatistics(st.currMax, st.currMin);
        break;
    case TraceParam::Power:
        g.leftAxis = QStringLiteral("Power");
        g.title = QStringLiteral("Power for Phase ") + letter + suffix;
        g.subtitle = PowerStatistics(st.powerMax, st.powerMin);
        break;
    case TraceParam::Both:
        g.title = QStringLiteral("Voltage for Phase ") + letter + suffix;
        g.labels = {QStringLiteral("Voltage"), QStringLiteral("Current")};
        g.rightAxisVisible = true;
        break;
    case TraceParam::ThreePhaseVoltage:
        g.title = QStringLiteral("Three phase voltage") + suffix;
        break;
    case TraceParam::ThreePhaseCurrent:
        g.leftAxis = QStringLiteral("Current");
        g.title = QStringLiteral("Three phase current") + suffix;
        break;
    }
    return g;
}

// Rebuilds the view from scratch, so nothing of the previous graph remains. When given, samples
// must hold traces times points values in the layout of the kind shown; null draws the empty graph
// with its titles and axes.
void DrawTraceGraph(PlotView& view, const TraceGraphLayout& g, const float* samples)
{
    static const Qt::PenStyle styles[3] = {Qt::SolidLine, Qt::DashLine, Qt::DashDotLine};
    view.reset();
    view.setFontFamily(QStringLiteral("Arial"));
    // The number of series is set before the loop that styles them one by one.
    view.setSeries(g.traces, g.points);
    view.setColours(Qt::black, Qt::white);
    for (int s = 0; s < g.traces; ++s) {
        view.setSeriesPaletteColour(s, g.colours[size_t(std::min(s, 2))]);
        view.setSeriesPenStyle(s, styles[std::min(s, 2)]);
        if (s < g.labels.size())
            view.setSeriesLabel(s, g.labels.at(s));
    }
    // Two traces occur only for voltage with current, where the second series needs the right axis
    // and its own scale.
    if (g.traces == 2)
        view.setSeriesAxis(1, PlotView::ValueAxis::Right);
    view.setLegendVisible(!g.labels.isEmpty());
    for (auto it = g.pointLabels.cbegin(); it != g.pointLabels.cend(); ++it)
        view.setPointLabel(it.key(), it.value());
    view.setGrid(PlotView::gridFromCode(g.grid));
    view.setAxisTitle(PlotView::ValueAxis::Left, g.leftAxis);
    view.setAxisTitle(PlotView::ValueAxis::Right, g.rightAxis);
    view.setRightAxisVisible(g.rightAxisVisible);
    // A fixed scale is symmetrical about zero: a maximum of 300 runs from -300 to 300.
    if (g.leftFixed)
        view.setFixedScale(PlotView::ValueAxis::Left, -g.leftMaximum, g.leftMaximum);
    else
        view.setAutoScale(PlotView::ValueAxis::Left);
    if (g.rightFixed)
        view.setFixedScale(PlotView::ValueAxis::Right, -g.rightMaximum, g.rightMaximum);
    else
        view.setAutoScale(PlotView::ValueAxis::Right);
    view.setTitle(g.title);
    view.setSubtitle(g.subtitle);
    if (samples)
        view.setDataBlock(samples, g.traces, g.points);
    view.redraw();
}

qint32 OffsetLow(bool threePhase) { return threePhase ? -312 : -104; }

namespace {
// The whole part, rounded down, of a typed number, kept within 32 bits.
qint64 wholePart(const QString& typed)
{
    // Rounds towards minus infinity, so -2.5 becomes -3. The clamp comes before the conversion
    // because a double outside the integer's range has no defined result.
    const double v = std::floor(double(ParseSingle(typed)));
    return qint64(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Makes the number and its text from the same value, so the box and the state agree. The narrowing
// relies on callers passing a value within 32 bits.
OffsetEntry offsetOf(qint64 v)
{
    return {qint32(v), numtext::formatMask(double(v), QStringLiteral("###0"), decimal())};
}
}

// Pulls the entry into range: 1500 becomes 1000, and -200 becomes -104 for one phase but stays
// -200 for three.
OffsetEntry ApplyOffsetEntry(const QString& typed, bool threePhase)
{
    return offsetOf(std::clamp<qint64>(wholePart(typed), OffsetLow(threePhase), 1000));
}

OffsetEntry StepOffset(const QString& typed, bool up, bool threePhase)
{
    qint64 v = wholePart(typed);
    // Moves by one only while the end in that direction is not reached, so 999 goes up to 1000 and
    // stays there. The entry itself is not clamped: 1500 stepped down gives 1499.
    if (up && v < 1000)
        ++v;
    else if (!up && v > OffsetLow(threePhase))
        --v;
    return offsetOf(v);
}

float PeriodStep(bool threePhase) { return threePhase ? 31.2f : 10.4f; }

namespace {
// Steps of the typed interval: a whole number, halves to even.
qint64 periodSteps(const QString& typed, bool threePhase)
{
    const double s = threePhase ? 31.2 : 10.4;
    // For one phase 25 is 2.4 steps and becomes 2; 26 is exactly 2.5 and also becomes 2, while 78
    // is 7.5 and becomes 8.
    return numtext::roundHalfEven(double(ParseSingle(typed)) * 10.0 / (10.0 * s));
}

PeriodEntry periodOf(qint64 steps, bool threePhase)
{
    // Multiplied in double and narrowed to float only for the result, so the text is formatted
    // from the more exact value.
    const double v = double(steps) * (threePhase ? 31.2 : 10.4);
    return {float(v), numtext::formatMask(v, QStringLiteral("##0.0"), decimal())};
}
}

PeriodEntry ApplyPeriodEntry(const QString& typed, bool threePhase)
{
    return periodOf(std::clamp<qint64>(periodSteps(typed, threePhase), 1, 10), threePhase);
}

PeriodEntry StepPeriod(const QString& typed, bool up, bool threePhase)
{
    // The entry is snapped to whole steps before moving, so 25 for one phase counts as 2 steps and
    // goes up to 31.2 or down to 10.4. At either end a further step changes nothing.
    const qint64 steps = periodSteps(typed, threePhase);
    return periodOf(std::clamp<qint64>(up ? steps + 1 : steps - 1, 1, 10), threePhase);
}

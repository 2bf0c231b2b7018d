/*
 * Turns one row's times, nominal voltage, frequencies and delay, all given as text, into
 * comma-separated list commands and a matching preview. BuildTransientList parses the inputs and
 * drives a Builder through either figureA or the pair figureBFallAndHold and figureBRise, the
 * first handing the second the level it reached. Points and samples are appended in time order, so
 * these calls cannot be swapped. ListCommands then puts the finished texts into sending order.
 */
#include "SwitchingList.h"
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <platform/NumberText.h>
#include <cmath>

namespace switching {

namespace {
// A computed slew of this value is sent as "max".
constexpr float kMaxSlew = 9999999.0f;

// A cell as whole milliseconds (ties to even); 0 counts as 1 ms.
int cellMs(const QString& text)
{
    const float v = ParseSingle(text);
    const float r = std::nearbyint(v);  // the default rounding mode: ties to even
    // The range is limited while the value is still a float, because converting an out-of-range
    // float to int is undefined. A cell of 0.4 rounds to 0 and becomes 1, so no time used as a
    // divisor is 0.
    int ms = r > 32767.f ? 32767 : (r < -32768.f ? -32768 : int(r));
    return ms == 0 ? 1 : ms;
}

// Appends to a TransientList it only refers to, which must outlive it. List points and preview
// samples advance separately, so each caller has to add samples to match its points.
class Builder {
public:
    Builder(TransientList& out, float v, const QString& f1, const QString& f2)
        : m_out(out), m_v(v), m_f1(f1), m_f2(f2)
    {
        // The first entry of each list: Vnom for 10 ms at F1. point() puts a comma before whatever
        // it adds and so relies on these being there.
        m_out.volt = QStringLiteral("list:volt ") + FormatForInstrument(v, "##0.0");
        m_out.slew = QStringLiteral("list:volt:slew max");
        m_out.dwell = QStringLiteral("list:dwell 0.01");
        m_out.freq = QStringLiteral("list:freq ") + f1;
    }

    // A level never passes 0 V: the source takes no level of the other sign.
    float clamp(float level)
    {
        if ((m_v >= 0 && level < 0) || (m_v < 0 && level > 0)) {
            m_out.levelClamped = true;
            return 0.0f;
        }
        return level;
    }

    // One list point; `freq` null for Figure A, which plays no frequency list.
    void point(float level, const QString* freq, float slew, float dwell)
    {
        m_out.volt += QLatin1Char(',') + FormatForInstrument(level, "##0.0");
        // The exact comparison works because callers pass the constant itself, never a computed
        // equal.
        m_out.slew += slew == kMaxSlew ? QStringLiteral(",max")
                                       : QLatin1Char(',') + FormatForInstrument(slew, "#0.000");
        m_out.dwell += QLatin1Char(',') + FormatForInstrument(dwell, "#0.000");
        if (freq)
            m_out.freq += QLatin1Char(',') + *freq;
    }

    void sample(float value)
    {
        // After the 20 lead samples, 5181 places are left for the transient; later samples are
        // dropped and flagged.
        if (m_next < kPreviewSamples)
            m_out.preview[size_t(m_next++)] = value;
        else
            m_out.previewClipped = true;
    }
    void samples(int count, float value)
    {
        for (int j = 0; j < count; ++j)
            sample(value);
    }
    void fillToEnd(float value)
    {
        while (m_next < kPreviewSamples)
            m_out.preview[size_t(m_next++)] = value;
    }

    const QString* f1() const { return &m_f1; }
    const QString* f2() const { return &m_f2; }

private:
    TransientList& m_out;
    float m_v;
    QString m_f1, m_f2;
    int m_next = 0;
};

void figureA(Builder& b, float V, int T1, int T2, int T3)
{
    if (T2 > 1) {
        const float d = float(T2) / 1000.0f;
        // The slew spreads the drop over the whole dwell: 230 V with T2 = 5 gives 0.005 s and
        // 46000 V/s, sampled as 184, 138, 92, 46, 0. With T2 = 1 the hold point below makes the
        // drop at maximum slew.
        b.point(0.0f, nullptr, V / d, d);
        for (int j = 1; j <= T2; ++j)
            b.sample(V - float(j) * V / float(T2));
    }
    b.point(0.0f, nullptr, kMaxSlew, float(T1) / 1000.0f);
    b.samples(T1, 0.0f);
    // With T3 = 1 nothing is added here; the delay point that BuildTransientList appends brings
    // the level back to V.
    if (T3 > 1) {
        const float d = float(T3) / 1000.0f;
        b.point(V, nullptr, V / d, d);
        for (int j = 1; j <= T3; ++j)
            b.sample(float(j) * V / float(T3));
    }
}

// The level reached before the rise.
float figureBFallAndHold(Builder& b, float V, int T1, int T2)
{
    float L = 0.0f;
    if (T1 <= 2) {
        if (T2 == 1) {
            b.point(0.0f, b.f1(), kMaxSlew, float(T1) / 1000.0f);
            b.samples(T1, 0.0f);
            return 0.0f;
        }
        // The level lies on a straight line from V to 0 over T2: 200 V with T1 = 2 and T2 = 8
        // gives 150, then 100. With T2 = 3 the second factor is negative, hence the clamp.
        L = b.clamp(V * (1.0f - float(T1) / float(T2)));
        b.point(L, b.f1(), kMaxSlew, 0.001f);
        b.sample(L);
        if (T1 == 2) {
            L = b.clamp(V * (1.0f - 4.0f / float(T2)));
            b.point(L, b.f1(), kMaxSlew, 0.001f);
            b.samples(2, L);
        }
        return L;
    }
    if (T2 == 1) {
        L = 0.1f * V;
        b.point(L, b.f1(), 0.9f * V / 0.001f, 0.001f);
        b.sample(L);
    } else if (T2 <= 4) {
        const float d = 0.001f;
        L = V;
        // Each step is half the one before, leaving 0.535, 0.3025, 0.186 and 0.128 of V.
        for (int k = 1; k <= T2; ++k) {
            const float step = 0.93f * V / float(std::pow(2.0, k));
            L -= step;
            b.point(L, b.f1(), step / d, d);
            b.sample(L);
        }
    } else {
        float ds = float(T2) / 5.0f;
        const int m = T2 / 5;
        int count = 5;
        // When the fall outlasts T1, only the steps that fit are played: T1 = 10 and T2 = 20 give
        // 4 ms steps and a count of 2. If none fits, a single 1 ms step is used.
        if (T2 > T1) {
            count = int(std::floor(float(T1) / ds));
            if (count == 0) {
                count = 1;
                ds = 1.0f;
            }
        }
        const float d = ds / 1000.0f;
        L = V;
        for (int k = 1; k <= count; ++k) {
            const float step = 0.93f * V / float(std::pow(2.0, k));
            const float Lp = L;
            L -= step;
            // The ramp ends 1 ms before its dwell does; a 1 ms dwell would divide by zero, so it
            // takes the maximum slew.
            const float slew = d == 0.001f ? kMaxSlew : step / (d - 0.001f);
            b.point(L, b.f1(), slew, d);
            for (int j = 1; j <= m; ++j)
                b.sample(Lp - float(j - 1) * step / float(m));
        }
    }
    // The rest of T1 goes from the level reached down to 0 V, already at F2. If T1 does not exceed
    // T2 this is skipped, and the rise starts from a level above zero for a positive V.
    if (T1 > T2) {
        const float Lf = L;
        const float d = float(T1 - T2) / 1000.0f;
        float slew = kMaxSlew;
        if (d > 0.1f)
            slew = Lf / (d - 0.002f);
        else if (d > 0.001f)
            slew = Lf / (d - 0.001f);
        b.point(0.0f, b.f2(), slew, d);
        b.samples(T1 - T2 + 1, 0.0f);
        L = 0.0f;
    }
    return L;
}

void figureBRise(Builder& b, float V, float L, int T3)
{
    int count = T3, m = 1;
    float ds = 1.0f;
    if (T3 >= 5) {
        count = 5;
        ds = float(T3) / 5.0f;
        m = T3 / 5;
    }
    const float d = ds / 1000.0f;
    const float L0 = L;
    for (int k = 1; k <= count; ++k) {
        // Steps are halved from the fixed starting level L0, not the running one. From 0 with V =
        // 200 they are 93, 46.5, 23.25 and so on, reaching about 180 after five.
        const float step = (0.93f * V - L0) / float(std::pow(2.0, k));
        const float Lp = L;
        L += step;
        const float slew = d > 0.001f ? step / d + 100.0f : kMaxSlew;
        b.point(L, b.f2(), slew, d);
        for (int j = 1; j <= m; ++j)
            b.sample(Lp + float(j - 1) * step / float(m));
    }
    // The halving steps never arrive at V, so one more point closes the gap.
    const float step = V - L;
    const float slew = d > 0.001f ? step / (d - 0.001f) : kMaxSlew;
    b.point(V, b.f2(), slew, d);
    b.sample(V);
}
}  // namespace

void ClearPreviewData(PreviewSamples& samples) { samples.fill(0.0f); }

TransientList BuildTransientList(const ListInputs& in)
{
    TransientList out;
    const int T1 = cellMs(in.t1), T2 = cellMs(in.t2), T3 = cellMs(in.t3);
    const float V = ParseSingle(in.vnom);
    const QString f1 = FormatForInstrument(ParseSingle(in.freqF1), "#0.0");
    const QString f2 = FormatForInstrument(ParseSingle(in.freqF2), "#0.0");
    out.vnomText = numtext::formatMask(V, "##0.0", DisplayDecimalChar());
    ClearPreviewData(out.preview);
    Builder b(out, V, f1, f2);
    b.samples(kPreviewLead, V);
    if (in.figureA) {
        figureA(b, V, T1, T2, T3);
    } else {
        const float L = figureBFallAndHold(b, V, T1, T2);
        figureBRise(b, V, L, T3);
    }
    float delay = ParseSingle(in.delay);
    // A negative delay is treated like 0: both become 1 ms, and delayText is filled in only then.
    if (delay <= 0.0f) {
        out.delayWasZero = true;
        delay = 0.001f;
        out.delayText = numtext::formatMask(delay, "#0.000", DisplayDecimalChar());
    }
    out.delaySeconds = delay;
    b.point(V, in.figureA ? nullptr : b.f2(), kMaxSlew, delay);
    b.fillToEnd(V);
    return out;
}

QStringList ListCommands(const TransientList& list, bool table2)
{
    // A Figure A list holds just the opening frequency entry, so table2 belongs with a Figure B
    // list, whose frequency entries match its voltage points.
    QStringList c{QStringLiteral("inst:coup all;:list:rep 0;:list:ttlt 1"), list.volt, list.slew, list.dwell};
    if (table2)
        c << QStringLiteral("freq:mode list") << QStringLiteral("list:freq:slew max") << list.freq;
    else
        c << QStringLiteral("freq:mode fix");
    return c;
}

}  // namespace switching

// The emulated source's harmonic analysis: the 51-value amplitude and phase
// arrays of voltage and current ("meas:arr:volt:harm?", "fetc:arr:curr:harm:phas?")
// and the THD queries, for the selected phase.
#include "EmulatorMeasurement.h"
#include "EmulatorRows.h"
#include <cmath>

namespace emu {

namespace {

enum class What { Volt, Curr };

// Reads the selected phase afresh at each call, so the whole spectrum follows the output without
// being stored.
double fundamental(const State& s, What w)
{
    const Reading r = readingOf(s, s.out.selected);
    return w == What::Volt ? r.volt : r.current;
}

// With any coupling but "DC" the component reads as zero, even if the output has one.
double dcPart(const State& s, What w)
{
    if (s.out.senseCoupling != QLatin1String("DC"))
        return 0.0;
    const Reading r = readingOf(s, s.out.selected);
    return w == What::Volt ? r.voltDc : r.currentDc;
}

const std::array<double, 51>& percent(const State& s, What w)
{
    return w == What::Volt ? s.harmonics.voltPercent : s.harmonics.currPercent;
}

// The count is clamped to the array's 0 to 51 entries; 0 gives an empty reply. A value of 2.5 is
// written as "2.500000E+00".
QString arrayReply(const State& s, const std::array<double, 51>& v)
{
    QStringList out;
    const int n = std::clamp(s.harmonics.valueCount, 0, 51);
    for (int k = 0; k < n; ++k)
        out << QString::number(v[size_t(k)], 'E', 6);
    return out.join(QLatin1Char(','));
}

QString amplitudes(Ctx& c, What w)
{
    // Noted before the reply is built, so a test can check which coupling was in force at each
    // array query.
    c.s.harmonics.couplingAtArrayQuery << c.s.out.senseCoupling;
    const double f = fundamental(c.s, w);
    std::array<double, 51> v{};
    v[0] = dcPart(c.s, w);
    v[1] = f;
    for (int n = 2; n <= 50; ++n)
        v[size_t(n)] = f * percent(c.s, w)[size_t(n)] / 100.0;
    return arrayReply(c.s, v);
}

QString phases(Ctx& c, What w)
{
    c.s.harmonics.couplingAtArrayQuery << c.s.out.senseCoupling;
    std::array<double, 51> v{};
    // Voltage and current both report the programmed phase here, even when the fundamental is
    // zero; index 0 stays 0.
    v[1] = c.s.out.phases[size_t(c.s.out.selected)].phase;
    // Without a fundamental there are no harmonics, so their phases read 0 instead of the set
    // angles.
    for (int n = 2; n <= 50; ++n)
        v[size_t(n)] = fundamental(c.s, w) != 0 ? c.s.harmonics.phaseDegrees[size_t(n)] : 0.0;
    return arrayReply(c.s, v);
}

// Root of the summed squares of harmonics 2 to 50, already in percent. The default voltage
// spectrum gives sqrt(0.04 + 6.25 + 1.44 + 0.64), about 2.89.
QString thd(Ctx& c, What w)
{
    if (fundamental(c.s, w) == 0)
        return fmt(0);
    double sum = 0;
    for (int n = 2; n <= 50; ++n)
        sum += percent(c.s, w)[size_t(n)] * percent(c.s, w)[size_t(n)];
    return fmt(std::sqrt(sum));
}

}  // namespace

const QList<Row>& harmonicRows()
{
    // The MEASure and FETCh forms share their handlers: both compute from the present state, and
    // no earlier measurement is needed.
    static const QList<Row> rows = {
        {"MEASure:ARRay:VOLTage:HARMonic:PHASe?", NoArgs, [](Ctx& c) { return phases(c, What::Volt); }},
        {"FETCh:ARRay:VOLTage:HARMonic:PHASe?", NoArgs, [](Ctx& c) { return phases(c, What::Volt); }},
        {"MEASure:ARRay:CURRent:HARMonic:PHASe?", NoArgs, [](Ctx& c) { return phases(c, What::Curr); }},
        {"FETCh:ARRay:CURRent:HARMonic:PHASe?", NoArgs, [](Ctx& c) { return phases(c, What::Curr); }},
        {"MEASure:ARRay:VOLTage:HARMonic[:AMPLitude]?", NoArgs, [](Ctx& c) { return amplitudes(c, What::Volt); }},
        {"FETCh:ARRay:VOLTage:HARMonic[:AMPLitude]?", NoArgs, [](Ctx& c) { return amplitudes(c, What::Volt); }},
        {"MEASure:ARRay:CURRent:HARMonic[:AMPLitude]?", NoArgs, [](Ctx& c) { return amplitudes(c, What::Curr); }},
        {"FETCh:ARRay:CURRent:HARMonic[:AMPLitude]?", NoArgs, [](Ctx& c) { return amplitudes(c, What::Curr); }},
        {"MEASure[:SCALar]:VOLTage:HARMonic:THD?", NoArgs, [](Ctx& c) { return thd(c, What::Volt); }},
        {"FETCh[:SCALar]:VOLTage:HARMonic:THD?", NoArgs, [](Ctx& c) { return thd(c, What::Volt); }},
        {"MEASure[:SCALar]:CURRent:HARMonic:THD?", NoArgs, [](Ctx& c) { return thd(c, What::Curr); }},
        {"FETCh[:SCALar]:CURRent:HARMonic:THD?", NoArgs, [](Ctx& c) { return thd(c, What::Curr); }},
    };
    return rows;
}

}  // namespace emu

// The emulated source's phase of one current harmonic of the selected
// phase ("fetc:curr:harm:phas? <n>"), which the B787 power-factor verdict
// asks of the fundamental. The fundamental follows the load: the current
// lags the voltage by acos(pf) for a positive power factor and leads it for
// a negative one; harmonics 2..50 read the harmonic state's phases.
#include "EmulatorMeasurement.h"
#include "EmulatorRows.h"
#include <cmath>

namespace emu {

namespace {

QString harmonicPhase(Ctx& c)
{
    double order = 0;
    if (!c.number(order))
        return QString();
    const int n = int(std::lround(order));
    if (n < 1 || n > 50)
        return c.fail(-222, "Data out of range");
    const Reading r = readingOf(c.s, c.s.out.selected);
    if (r.current == 0.0)
        return fmt(0);
    if (n > 1)
        return fmt(c.s.harmonics.phaseDegrees[size_t(n)]);
    const double pf = std::clamp(r.powerFactor, -1.0, 1.0);
    const double lag = std::acos(std::fabs(pf)) * 180.0 / M_PI;
    return fmt(pf < 0 ? -lag : lag);
}

}  // namespace

const QList<Row>& b787Rows()
{
    static const QList<Row> rows = {
        {"MEASure:CURRent:HARMonic:PHASe?", Args, [](Ctx& c) { return harmonicPhase(c); }},
        {"FETCh:CURRent:HARMonic:PHASe?", Args, [](Ctx& c) { return harmonicPhase(c); }},
    };
    return rows;
}

}  // namespace emu

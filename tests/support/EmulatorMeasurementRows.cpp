// The emulated source's measurement queries ("fetc:" the last reading,
// "meas:" a fresh one, AC and DC forms), the peak-current hold with its reset,
// and the watt-hour meter ("whm:").
#include "EmulatorMeasurement.h"
#include "EmulatorRows.h"
#include <cmath>

namespace emu {

// Works out everything from the present settings on each call and stores nothing, so a change of
// voltage, load or limit shows at once. At 120 V AC into 24 ohms with a power factor of 0.8 it
// gives 5 A, 600 VA, 480 W and a peak of about 7.07 A.
Reading readingOf(const State& s, int phase)
{
    Reading r;
    const Phase& ph = s.out.phases[size_t(phase)];
    const EmulatedMeasurement& m = s.meas;
    if (!s.out.outputOn)
        return r;
    const bool dc = s.out.mode == QLatin1String("DC");
    const bool acdc = s.out.mode == QLatin1String("ACDC");
    const double vac = dc ? 0.0 : ph.acVolt;
    // In AC+DC mode the offset is a percentage of the AC voltage: 100 V with an offset of 50 gives
    // 50 V DC.
    const double vdc = dc ? ph.dcVolt : acdc ? ph.acVolt * ph.offset / 100.0 : 0.0;
    const double total = std::sqrt(vac * vac + vdc * vdc);
    const double ohms = m.loadOhms[size_t(phase)];
    // A load of zero or less draws no current, which also avoids a division by zero.
    double i = ohms > 0 ? total / ohms : 0.0;
    // Limiting cuts the current only; the voltage stays as programmed. A negative limit counts as
    // 0.
    i = std::min(i, std::max(0.0, ph.current));
    // The voltmeter offset changes this reading alone; current and power come from the voltage
    // without it.
    r.volt = (dc ? ph.dcVolt : vac) + m.voltOffset[size_t(phase)];
    r.voltDc = vdc;
    r.current = i;
    // The DC share of the current follows the DC share of the total voltage and is never negative.
    r.currentDc = total > 0 ? i * std::fabs(vdc) / total : 0.0;
    r.powerFactor = dc ? 1.0 : m.powerFactor[size_t(phase)];
    r.apparentVA = total * i;
    r.powerW = r.apparentVA * r.powerFactor;
    r.peak = dc ? i : i * std::sqrt(2.0);
    r.crest = i > 0 ? r.peak / i : 0.0;
    return r;
}

// Charges the whole interval at the present power, so a caller that changes the output must first
// advance the meter for the time before the change. 480 W for 1000 ms adds about 0.133 Wh. With
// the output off, time still counts but no energy is added.
void advanceWattHourMeter(State& s, qint64 ms)
{
    if (!s.meas.whmRunning || ms <= 0)
        return;
    s.meas.whmElapsedMs += ms;
    for (int p = 0; p < 3; ++p)
        s.meas.whmWattHours[size_t(p)] += readingOf(s, p).powerW * double(ms) / 3600000.0;
}

namespace {

// Shared by the "fetc:" and "meas:" forms; a new value needs its case in valueOf, which otherwise
// answers 0.
enum class Quantity { VoltAc, VoltDc, CurrAc, CurrDc, PowAc, PowDc, Apparent, PowerFactor, Crest, Phase, Freq };

// Answers for the selected phase, in the units the source reports.
double valueOf(const State& s, Quantity q)
{
    const int p = s.out.selected;
    const Reading r = readingOf(s, p);
    switch (q) {
    // In DC mode the reading's volt field holds the DC voltage, so the AC query must answer 0
    // itself.
    case Quantity::VoltAc: return s.out.mode == QLatin1String("DC") ? 0.0 : r.volt;
    case Quantity::VoltDc: return r.voltDc;
    case Quantity::CurrAc: return s.out.mode == QLatin1String("DC") ? 0.0 : r.current;
    case Quantity::CurrDc: return r.currentDc;
    case Quantity::PowAc: return r.powerW / 1000.0;  // the source reports kW
    case Quantity::PowDc: return r.voltDc * r.currentDc / 1000.0;
    case Quantity::Apparent: return r.apparentVA / 1000.0;  // kVA
    case Quantity::PowerFactor: return r.powerFactor;
    case Quantity::Crest: return r.crest;
    // Phase angle and frequency come from the settings, not the reading, so they answer even with
    // the output off.
    case Quantity::Phase: return s.out.phases[size_t(p)].phase;
    case Quantity::Freq: return s.out.mode == QLatin1String("DC") ? 0.0 : s.out.frequency;
    }
    return 0;
}

// Adds no deviation and uses none up. The "meas:" forms of crest factor, power factor, phase and
// frequency use it too.
QString fetch(Ctx& c, Quantity q) { return fmt(valueOf(c.s, q)); }

// A fresh reading: the next test deviation is added.
QString measure(Ctx& c, Quantity q)
{
    double v = valueOf(c.s, q);
    EmulatedMeasurement& m = c.s.meas;
    if (!m.deviations.isEmpty()) {
        // The deviation is in the reported unit, so 0.5 on a power query means 0.5 kW. All
        // quantities share one position in the list. The modulo keeps the index valid if a test
        // puts in a shorter list: position 3 in a list of 2 reads entry 1.
        v += m.deviations.at(m.nextDeviation % m.deviations.size());
        m.nextDeviation = (m.nextDeviation + 1) % m.deviations.size();
    }
    return fmt(v);
}

// The hold is updated only when it is queried, so a peak that comes and goes between two queries
// is not caught.
QString peakHold(Ctx& c)
{
    const int p = c.s.out.selected;
    double& hold = c.s.meas.peakHold[size_t(p)];
    hold = std::max(hold, readingOf(c.s, p).peak);
    return fmt(hold);
}

// Hours, minutes, seconds and milliseconds without padding; hours do not wrap. 3723004 ms gives
// "1,2,3,4".
QString elapsedText(qint64 ms)
{
    const qint64 h = ms / 3600000, m = ms / 60000 % 60, sec = ms / 1000 % 60, rest = ms % 1000;
    return QStringLiteral("%1,%2,%3,%4").arg(h).arg(m).arg(sec).arg(rest);
}

}  // namespace

const QList<Row>& measurementRows()
{
    // Built once, on the first call. The handlers are plain function pointers, so the lambdas
    // cannot capture and reach all state through the context.
    static const QList<Row> rows = {
        // Voltage: DC forms before the AC forms, whose last node may be left out.
        {"FETCh[:SCALar]:VOLTage:DC?", NoArgs, [](Ctx& c) { return fetch(c, Quantity::VoltDc); }},
        {"MEASure[:SCALar]:VOLTage:DC?", NoArgs, [](Ctx& c) { return measure(c, Quantity::VoltDc); }},
        {"FETCh[:SCALar]:VOLTage[:AC]?", NoArgs, [](Ctx& c) { return fetch(c, Quantity::VoltAc); }},
        {"MEASure[:SCALar]:VOLTage[:AC]?", NoArgs, [](Ctx& c) { return measure(c, Quantity::VoltAc); }},
        // Current, its peak hold and crest factor.
        {"MEASure[:SCALar]:CURRent:AMPLitude:MAXimum?", NoArgs, peakHold},
        {"FETCh[:SCALar]:CURRent:AMPLitude:MAXimum?", NoArgs, peakHold},
        {"MEASure[:SCALar]:CURRent:AMPLitude:RESet", NoArgs, [](Ctx& c) {
             // Clears the selected phase only; the next query then takes up its present peak.
             c.s.meas.peakHold[size_t(c.s.out.selected)] = 0;
             ++c.s.meas.peakResets;
             return QString();
         }},
        {"FETCh[:SCALar]:CURRent:CREStfactor?", NoArgs, [](Ctx& c) { return fetch(c, Quantity::Crest); }},
        {"MEASure[:SCALar]:CURRent:CREStfactor?", NoArgs, [](Ctx& c) { return fetch(c, Quantity::Crest); }},
        {"FETCh[:SCALar]:CURRent:DC?", NoArgs, [](Ctx& c) { return fetch(c, Quantity::CurrDc); }},
        {"MEASure[:SCALar]:CURRent:DC?", NoArgs, [](Ctx& c) { return measure(c, Quantity::CurrDc); }},
        {"FETCh[:SCALar]:CURRent[:AC]?", NoArgs, [](Ctx& c) { return fetch(c, Quantity::CurrAc); }},
        {"MEASure[:SCALar]:CURRent[:AC]?", NoArgs, [](Ctx& c) { return measure(c, Quantity::CurrAc); }},
        // Power (kW, kVA).
        {"FETCh[:SCALar]:POWer:DC?", NoArgs, [](Ctx& c) { return fetch(c, Quantity::PowDc); }},
        {"MEASure[:SCALar]:POWer:DC?", NoArgs, [](Ctx& c) { return measure(c, Quantity::PowDc); }},
        {"FETCh[:SCALar]:POWer[:AC]:APParent?", NoArgs, [](Ctx& c) { return fetch(c, Quantity::Apparent); }},
        {"MEASure[:SCALar]:POWer[:AC]:APParent?", NoArgs, [](Ctx& c) { return measure(c, Quantity::Apparent); }},
        {"FETCh[:SCALar]:POWer[:AC]:PFACtor?", NoArgs, [](Ctx& c) { return fetch(c, Quantity::PowerFactor); }},
        {"MEASure[:SCALar]:POWer[:AC]:PFACtor?", NoArgs, [](Ctx& c) { return fetch(c, Quantity::PowerFactor); }},
        {"FETCh[:SCALar]:POWer[:AC][:REAL]?", NoArgs, [](Ctx& c) { return fetch(c, Quantity::PowAc); }},
        {"MEASure[:SCALar]:POWer[:AC][:REAL]?", NoArgs, [](Ctx& c) { return measure(c, Quantity::PowAc); }},
        // Phase angle and frequency.
        {"FETCh[:SCALar]:PHASe?", NoArgs, [](Ctx& c) { return fetch(c, Quantity::Phase); }},
        {"MEASure[:SCALar]:PHASe?", NoArgs, [](Ctx& c) { return fetch(c, Quantity::Phase); }},
        {"FETCh[:SCALar]:FREQuency?", NoArgs, [](Ctx& c) { return fetch(c, Quantity::Freq); }},
        {"MEASure[:SCALar]:FREQuency?", NoArgs, [](Ctx& c) { return fetch(c, Quantity::Freq); }},

        // Watt-hour meter.
        {"WHM:STATe?", NoArgs, [](Ctx& c) { return QString::number(c.s.meas.whmRunning ? 1 : 0); }},
        {"WHM:STATe", Args, [](Ctx& c) {
             bool on;
             // On failure the error is already queued and the meter stays as it was.
             if (!c.boolean(on))
                 return QString();
             EmulatedMeasurement& m = c.s.meas;
             // A repeated ON while running keeps the count, and OFF leaves the totals readable
             // until the next start.
             if (on && !m.whmRunning) {  // a start begins a new count
                 m.whmElapsedMs = 0;
                 m.whmWattHours = {};
             }
             m.whmRunning = on;
             return QString();
         }},
        {"WHM:ETIMe?", NoArgs, [](Ctx& c) {
             // Time passes before the answer, so with a step of 1000 the first query after a start
             // gives "0,0,1,0". The energy query moves no time.
             advanceWattHourMeter(c.s, c.s.meas.whmStepMs);
             return elapsedText(c.s.meas.whmElapsedMs);
         }},
        {"WHM:WHOurs?", NoArgs, [](Ctx& c) {
             const auto& wh = c.s.meas.whmWattHours;
             // Coupled phases answer with their sum, otherwise the selected phase answers alone.
             if (c.s.out.coupled)
                 return fmt(wh[0] + wh[1] + wh[2]);
             return fmt(wh[size_t(c.s.out.selected)]);
         }},
    };
    return rows;
}

}  // namespace emu

// Rows of the emulated source for calibration: access codes ("cal:pass",
// "lim:pass"), the output and measurement coefficients, storing them, the
// controller's temperature and elapsed time, and the triggered voltage step
// of the high-frequency calibration.
#include "EmulatorMeasurement.h"
#include "EmulatorRows.h"

namespace emu {

namespace {

using Cal = EmulatorCalibrationState;

// Returns true when the command must stop, with the error already raised, so callers just return
// an empty answer.
bool locked(Ctx& c)
{
    if (c.s.cal.unlocked)
        return false;
    c.fail(-203, "Command protected");
    return true;
}

// The code is the sum of the first two elapsed-time fields, each cut to a whole number, modulo
// 1000. For "1234,56" that is 1290 % 1000, so "290". It carries no leading zeros and changes
// whenever those fields do.
QString limitUnlockCode(const State& s)
{
    const QStringList f = s.cal.elapsed.split(QLatin1Char(','));
    if (f.size() < 2)
        return {};
    return QString::number((int(f.at(0).toDouble()) + int(f.at(1).toDouble())) % 1000);
}

template <typename T, typename Fn>
QString setCoefficient(Ctx& c, Fn apply)
{
    double v;
    // The lock is checked only once the parameter has parsed, so one bad command does not raise
    // the lock error on top.
    if (!c.number(v) || locked(c))
        return {};
    // Changes the working set alone; the stored set follows at "cal:save".
    apply(c.s.cal.working, c.s.out.selected, v);
    return {};
}

// A measurement calibration against a reference: the coefficient scales by
// reference / present reading (relay closed and a reading needed).
QString measCal(Ctx& c, bool current)
{
    double ref;
    if (!c.number(ref) || locked(c))
        return {};
    const Reading r = readingOf(c.s, c.s.out.selected);
    const double now = current ? r.current : r.volt;
    // Refusing a zero or negative reading also keeps the division below from dividing by zero.
    if (now <= 0)
        return c.fail(-221, "Settings conflict");
    auto& coef = current ? c.s.cal.working.curr : c.s.cal.working.volt;
    double& k = coef[size_t(c.s.out.selected)];
    // Rounded to two decimals. A coefficient of 100 with a reference of 120 and a reading of 118
    // gives 101.6949, kept as 101.69. A repeated calibration scales this rounded result, not the
    // first value.
    k = std::round(k * ref / now * 100.0) / 100.0;
    return {};
}

}  // namespace

// The table is built once and shared by every source, so its functions capture nothing and reach
// the state through the context they are given.
const QList<Row>& calibrationRows()
{
    static const QList<Row> rows = {
        {"CALibrate:PASSword", Args, [](Ctx& c) {
             const QString code = c.param.trimmed();
             Cal& k = c.s.cal;
             // Codes are compared as text. With oldFirmware set, the list count must also spell
             // the same number: code "500" then unlocks only while lists.count is 500. Otherwise
             // the code falls through to the relock test and, failing that, to the error, with the
             // lock unchanged.
             if (code == k.unlockCode && (!k.oldFirmware || QString::number(c.s.lists.count) == code))
                 k.unlocked = true;
             else if (code == k.relockCode)
                 k.unlocked = false;
             else
                 return c.fail(-224, "Illegal parameter value");
             return QString();
         }},
        {"LIMit:PASSword", Args, [](Ctx& c) {
             const QString code = c.param.trimmed();
             // The fixed code closes the limits and the one derived from the elapsed time opens
             // them. The closing code is tested first, so it wins should the two ever coincide.
             if (code == c.s.cal.limitCode)
                 c.s.cal.limitsOpen = false;
             else if (code == limitUnlockCode(c.s))
                 c.s.cal.limitsOpen = true;
             else
                 return c.fail(-224, "Illegal parameter value");
             return QString();
         }},
        {"CALibrate:VOLTage:HRANge?", NoArgs,
         [](Ctx& c) { return QString::number(c.s.cal.working.gain[size_t(c.s.out.selected)]); }},
        {"CALibrate:VOLTage:HRANge", Args, [](Ctx& c) {
             double v;
             if (!c.number(v) || locked(c))
                 return QString();
             // Takes whole numbers from 0 to 4095, both ends included; 12.5 is refused, so the
             // cast to int below loses nothing.
             if (v < 0 || v > 4095 || v != std::floor(v))
                 return c.fail(-222, "Data out of range");
             c.s.cal.working.gain[size_t(c.s.out.selected)] = int(v);
             return QString();
         }},
        {"CALibrate:PHASe?", NoArgs, [](Ctx& c) { return fmt(c.s.cal.working.phase[size_t(c.s.out.selected)]); }},
        {"CALibrate:PHASe", Args, [](Ctx& c) {
             double v;
             if (!c.number(v) || locked(c))
                 return QString();
             // Both ends are allowed, and the value is stored as sent, without wrapping: 190 is an
             // error, not -170.
             if (v < -180 || v > 180)
                 return c.fail(-222, "Data out of range");
             c.s.cal.working.phase[size_t(c.s.out.selected)] = v;
             return QString();
         }},
        {"CALibrate:MEASure:VOLTage?", NoArgs,
         [](Ctx& c) { return fmt(c.s.cal.working.volt[size_t(c.s.out.selected)]); }},
        {"CALibrate:MEASure:CURRent:SPHase?", NoArgs, [](Ctx& c) { return fmt(c.s.cal.working.currSinglePhase); }},
        {"CALibrate:MEASure:CURRent?", NoArgs,
         [](Ctx& c) { return fmt(c.s.cal.working.curr[size_t(c.s.out.selected)]); }},
        // Written from a data file: the coefficient itself; calibrated
        // against a reference: handled by the run below. The source tells
        // them apart by the relay: a file write goes to an open relay.
        {"CALibrate:MEASure:VOLTage", Args, [](Ctx& c) {
             if (c.s.out.outputOn)
                 return measCal(c, false);
             return setCoefficient<double>(c, [](Cal::Coefficients& k, int p, double v) { k.volt[size_t(p)] = v; });
         }},
        {"CALibrate:MEASure:CURRent:SPHase", Args, [](Ctx& c) {
             // One value serves the whole source, so the selected phase is ignored, and the relay
             // state plays no part as it does in the two rows around it.
             return setCoefficient<double>(c, [](Cal::Coefficients& k, int, double v) { k.currSinglePhase = v; });
         }},
        {"CALibrate:MEASure:CURRent", Args, [](Ctx& c) {
             // With the relay closed the parameter is a reference current to scale by; with it
             // open it is the new coefficient.
             if (c.s.out.outputOn)
                 return measCal(c, true);
             return setCoefficient<double>(c, [](Cal::Coefficients& k, int p, double v) { k.curr[size_t(p)] = v; });
         }},
        // Storing and dating what was written take no unlock: a calibration
        // window relocks before it stores.
        {"CALibrate:SAVE", NoArgs, [](Ctx& c) {
             // Copies the whole working set, so the coefficients of all phases are stored
             // together, whichever phase is selected.
             c.s.cal.stored = c.s.cal.working;
             ++c.s.cal.saves;
             return QString();
         }},
        {"CALibrate:DATE?", NoArgs, [](Ctx& c) { return c.s.cal.date; }},
        {"CALibrate:DATE", Args, [](Ctx& c) {
             c.s.cal.date = unquote(c.param);
             return QString();
         }},
        {"SYSTem:TEMPerature?", NoArgs, [](Ctx& c) { return fmt(c.s.cal.temperature); }},
        {"SYSTem:ETIMe?", NoArgs, [](Ctx& c) { return c.s.cal.elapsed; }},
        {"[SOURce:]VOLTage:TRIGgered[:AMPLitude]", Args, [](Ctx& c) {
             // Only notes the voltage and needs no unlock; the output keeps its level until
             // "*trg".
             double v;
             if (c.number(v))
                 c.s.cal.voltTrig = v;
             return QString();
         }},
        {"*TRG", NoArgs, [](Ctx& c) {
             // Without voltStep the trigger is accepted here and changes no voltage. With it, each
             // phase that targets() returns takes the noted voltage as its AC level, while the DC
             // level and offset stay as they were.
             if (c.s.cal.voltStep)
                 for (Phase* p : c.targets())
                     p->acVolt = c.s.cal.voltTrig;
             return QString();
         }},
    };
    return rows;
}

}  // namespace emu

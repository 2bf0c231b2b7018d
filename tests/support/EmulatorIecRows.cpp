// Rows of the emulated source for the EN 61000-4-11 run and its pre-test
// that the list system's rows (EmulatorListRows.cpp) do not cover: the
// transient and acquisition started by name, and the voltage and current
// read-backs.
#include "EmulatorRows.h"

namespace emu {
namespace {
EmulatorIecState& iec(Ctx& c) { return c.s.iec; }
}  // namespace

const QList<Row>& iecRows()
{
    static const QList<Row> rows = {
        {"INITiate:CONTinuous:NAME", Args, [](Ctx& c) { iec(c).continuous = c.param; return QString(); }},
        {"INITiate[:IMMediate]:NAME", Args, [](Ctx& c) {
             const int i = c.choice({"TRANsient", "ACQuire"});
             if (i == 0)
                 ++iec(c).transientStarts;
             else if (i == 1)
                 ++iec(c).acquisitionStarts;
             return QString();
         }},
        {"MEASure:VOLTage:AC?", NoArgs, [](Ctx& c) {
             return fmt(c.s.out.outputOn ? c.sel().acVolt + iec(c).voltOffset : 0.0);
         }},
        {"FETCh:CURRent:AC?", NoArgs, [](Ctx& c) { return fmt(c.s.out.outputOn ? iec(c).current : 0.0); }},
        {"MEASure:CURRent:AMPLitude:RESet", NoArgs, [](Ctx& c) { ++iec(c).peakResets; return QString(); }},
        {"FETCh:CURRent:AMPLitude:MAX?", NoArgs, [](Ctx& c) {
             EmulatorIecState& s = iec(c);
             const double v = s.peaks.isEmpty() ? 0.0 : s.peaks.at(qMin(s.peakReads, int(s.peaks.size()) - 1));
             ++s.peakReads;
             return fmt(v);
         }},
    };
    return rows;
}

}  // namespace emu

// Rows of the emulated source for the EN 61000-4-11 run and its pre-test
// that the list rows (EmulatorListRows.cpp) and the measurement rows
// (EmulatorMeasurementRows.cpp) do not cover: the transient and the
// acquisition started by name.
#include "EmulatorRows.h"

namespace emu {

const QList<Row>& iecRows()
{
    static const QList<Row> rows = {
        {"INITiate:CONTinuous:NAME", Args, [](Ctx& c) { c.s.iec.continuous = c.param; return QString(); }},
        {"INITiate[:IMMediate]:NAME", Args, [](Ctx& c) {
             const int i = c.choice({"TRANsient", "ACQuire"});
             if (i == 0)
                 ++c.s.iec.transientStarts;
             else if (i == 1)
                 ++c.s.iec.acquisitionStarts;
             return QString();
         }},
    };
    return rows;
}

}  // namespace emu

// The emulated source's answer to the phase angle of the fundamental
// current, which the MIL-STD-704 test tables ask to tell a leading load from
// a lagging one ("inst:nsel 1;:fetc:curr:harm:phas? 1").
#include "EmulatorRows.h"

namespace emu {

const QList<Row>& ms704Rows()
{
    static const QList<Row> rows = {
        {"FETCh:CURRent:HARMonic:PHASe?", Args, [](Ctx& c) {
             double order = 0;
             if (!c.number(order))
                 return QString();
             if (order < 1 || order > 50)
                 return c.fail(-222, "Data out of range");
             // The fundamental's angle; the other orders are not kept.
             const double angle = order == 1 ? c.s.tables.currentAngle[size_t(c.s.out.selected)] : 0.0;
             return fmt(angle);
         }},
    };
    return rows;
}

}  // namespace emu

// The emulated source's waveform memory beyond defining, filling, listing
// and deleting single registers (those rows are in coreRows()).
#include "EmulatorRows.h"

namespace emu {

const QList<Row>& waveformRows()
{
    static const QList<Row> rows = {
        // Erases every user waveform; none goes while an output uses one.
        {"TRACe:DELete:ALL", NoArgs, [](Ctx& c) {
             for (const Phase& p : c.s.out.phases)
                 for (const auto& w : c.s.waveforms)
                     if (p.function.compare(w.name, Qt::CaseInsensitive) == 0)
                         return c.fail(-221, "Settings conflict");
             c.s.waveforms.clear();
             ++c.s.waveformMemory.deleteAllCount;
             return QString();
         }},
        // The waveform limit checks.
        {"TRACe:LIMit?", NoArgs, [](Ctx& c) { return QString::number(c.s.waveformMemory.limitChecks ? 1 : 0); }},
        {"TRACe:LIMit", Args, [](Ctx& c) {
             bool on = true;
             if (c.boolean(on))
                 c.s.waveformMemory.limitChecks = on;
             return QString();
         }},
    };
    return rows;
}

}  // namespace emu

// The emulated source's commands that output modulation needs beyond the
// transient list system:
// - "init:cont" without the sequence node, as the short form of
//   "init:cont:seq1";
// - "trig:coun", a whole count of at least 1, NONE (no count) or ALL.
#include "EmulatorRows.h"

namespace emu {

const QList<Row>& modulationRows()
{
    static const QList<Row> rows = {
        {"INITiate:CONTinuous", Args, [](Ctx& c) {
             bool v;
             if (c.boolean(v))
                 c.s.lists.continuous = v;
             return QString();
         }},
        {"TRIGger:COUNt", Args, [](Ctx& c) {
             // NONE: no count; ALL: every trigger of the list.
             const QString word = c.param.trimmed();
             if (word.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0 ||
                 word.compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0)
                 return QString();
             double v;
             if (c.number(v) && (v < 1 || v != std::floor(v)))
                 c.fail(-222, "Data out of range");
             return QString();
         }},
    };
    return rows;
}

}  // namespace emu

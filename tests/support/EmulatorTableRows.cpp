// The emulated source's frequency slew rate, which the test-table windows
// lower while they move the output to a test frequency ("freq:slew 440")
// and raise again afterwards ("freq:slew max").
#include "EmulatorRows.h"

namespace emu {

const QList<Row>& tableRows()
{
    static const QList<Row> rows = {
        {"[SOURce:]FREQuency:SLEW[:IMMediate]?", NoArgs, [](Ctx& c) { return c.s.tables.freqSlew; }},
        {"[SOURce:]FREQuency:SLEW[:IMMediate]", Args, [](Ctx& c) {
             if (c.param.trimmed().compare(QLatin1String("MAX"), Qt::CaseInsensitive) == 0) {
                 c.s.tables.freqSlew = QStringLiteral("MAX");
                 return QString();
             }
             double v = 0;
             if (!c.number(v))
                 return QString();
             if (v <= 0)
                 return c.fail(-222, "Data out of range");
             c.s.tables.freqSlew = fmt(v);
             return QString();
         }},
    };
    return rows;
}

}  // namespace emu

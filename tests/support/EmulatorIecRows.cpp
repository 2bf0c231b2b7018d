// Rows of the emulated source for the EN 61000-4-11 run and its pre-test:
// voltage list, list modes, phase-synchronised trigger, trigger output,
// acquisition start and the current and voltage read-backs. List voltages
// above the source's high range are refused with -222, as a list the source
// cannot run.
#include "EmulatorRows.h"

namespace emu {
namespace {
EmulatorIecState& iec(Ctx& c) { return c.s.iec; }

// "FIXed", "LIST" style mode settings.
QString modeSetting(Ctx& c, QString& target)
{
    const int i = c.choice({"FIXed", "LIST", "STEP", "PULSe"});
    if (i >= 0)
        target = QStringList{"FIX", "LIST", "STEP", "PULS"}.at(i);
    return {};
}

// A list of numbers (or MAX where allowed), kept as sent.
bool numberList(Ctx& c, QStringList& out, bool maxAllowed, double limit = -1)
{
    if (c.params.isEmpty() || c.param.trimmed().isEmpty()) {
        c.fail(-109, "Missing parameter");
        return false;
    }
    for (const QString& p : c.params) {
        if (maxAllowed && (p.toUpper() == QLatin1String("MAX") || p.toUpper() == QLatin1String("MAXIMUM")))
            continue;
        bool ok = false;
        const double v = p.toDouble(&ok);
        if (!ok) {
            c.fail(-104, "Data type error");
            return false;
        }
        if (v < 0 || (limit >= 0 && v > limit)) {
            c.fail(-222, "Data out of range");
            return false;
        }
    }
    out = c.params;
    return true;
}
}  // namespace

const QList<Row>& iecRows()
{
    static const QList<Row> rows = {
        {"[SOURce:]VOLTage:SLEW:MODE", Args, [](Ctx& c) { return modeSetting(c, iec(c).voltSlewMode); }},
        {"[SOURce:]VOLTage:MODE", Args, [](Ctx& c) { return modeSetting(c, iec(c).voltMode); }},
        {"[SOURce:]VOLTage:MODE?", NoArgs, [](Ctx& c) { return iec(c).voltMode; }},
        {"[SOURce:]FREQuency:SLEW:MODE", Args, [](Ctx& c) { return modeSetting(c, iec(c).freqSlewMode); }},
        {"[SOURce:]FUNCtion:MODE", Args, [](Ctx& c) { return modeSetting(c, iec(c).funcMode); }},
        {"[SOURce:]LIST:DWELl", Args, [](Ctx& c) { numberList(c, iec(c).dwell, false); return QString(); }},
        {"[SOURce:]LIST:VOLTage:SLEW", Args, [](Ctx& c) { numberList(c, iec(c).voltSlew, true); return QString(); }},
        {"[SOURce:]LIST:VOLTage[:LEVel]", Args, [](Ctx& c) {
             numberList(c, iec(c).volt, false, c.s.limVoltHigh);
             return QString();
         }},
        {"[SOURce:]LIST:REPeat", Args, [](Ctx& c) { iec(c).listRepeat = c.param; return QString(); }},
        {"[SOURce:]LIST:COUNt", Args, [](Ctx& c) {
             double v;
             if (c.number(v) && (v < 1 || v != int(v)))
                 return c.fail(-222, "Data out of range");
             iec(c).listCount = c.param;
             return QString();
         }},
        {"[SOURce:]LIST:STEP", Args, [](Ctx& c) {
             const int i = c.choice({"ONCE", "AUTO"});
             if (i >= 0)
                 iec(c).listStep = i == 0 ? QStringLiteral("ONCE") : QStringLiteral("AUTO");
             return QString();
         }},
        {"[SOURce:]LIST:TTLTrg", Args, [](Ctx& c) { iec(c).listTtlt = c.param; return QString(); }},
        {"TRIGger:TRANsient:SOURce", Args, [](Ctx& c) {
             const int i = c.choice({"IMMediate", "BUS", "EXTernal"});
             if (i >= 0)
                 iec(c).transSource = QStringList{"IMM", "BUS", "EXT"}.at(i);
             return QString();
         }},
        {"TRIGger:SYNChronous:SOURce", Args, [](Ctx& c) {
             const int i = c.choice({"IMMediate", "PHASe"});
             if (i >= 0)
                 iec(c).syncSource = i == 0 ? QStringLiteral("IMM") : QStringLiteral("PHAS");
             return QString();
         }},
        {"TRIGger:SYNChronous:PHASe", Args, [](Ctx& c) {
             double v;
             if (!c.number(v))
                 return QString();
             if (v < 0 || v >= 360)
                 return c.fail(-222, "Data out of range");
             iec(c).syncPhase = v;
             return QString();
         }},
        {"TRIGger:ACQuire:SOURce", Args, [](Ctx& c) {
             const int i = c.choice({"IMMediate", "BUS", "EXTernal", "TTLTrg"});
             if (i >= 0)
                 iec(c).acqSource = QStringList{"IMM", "BUS", "EXT", "TTLT"}.at(i);
             return QString();
         }},
        {"INITiate:CONTinuous:NAME", Args, [](Ctx& c) { iec(c).continuous = c.param; return QString(); }},
        {"INITiate[:IMMediate]:NAME", Args, [](Ctx& c) {
             const int i = c.choice({"TRANsient", "ACQuire"});
             if (i == 0)
                 ++iec(c).transientStarts;
             else if (i == 1)
                 ++iec(c).acquisitionStarts;
             return QString();
         }},
        {"OUTPut:TTLTrg:SOURce", Args, [](Ctx& c) {
             const int i = c.choice({"BOT", "EOT", "LIST"});
             if (i >= 0)
                 iec(c).ttltSource = QStringList{"BOT", "EOT", "LIST"}.at(i);
             return QString();
         }},
        {"OUTPut:TTLTrg[:STATe]", Args, [](Ctx& c) {
             bool v;
             if (c.boolean(v))
                 iec(c).ttltOut = v;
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

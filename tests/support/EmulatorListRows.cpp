// The emulated source's transient list system: list registers, list and
// fixed modes, trigger set-up, starting, watching and aborting a transient.
//
// - Each list holds up to 100 points; a command replaces the whole list, or
//   nothing when any point is refused (-222 out of range, -224 unknown
//   waveform, -223 more than 100 points). The per-phase lists follow the
//   phase selection and coupling like every per-phase setting.
// - Slew lists take "max" (any case), stored and answered as 9.90000E+37.
// - List queries answer every point as d.ddddde+xx ("5.00000E+00"), shape
//   lists the names.
// - "init" ("init:seq1") checks that the lists in list mode have equal
//   lengths (a one-point list goes with any; -226 otherwise, -213 while a
//   transient runs) and starts the transient: "trig:stat?" answers BUSY
//   for count x the sum of dwell x (1 + repeat) seconds of the program
//   clock, or until "abort" when retriggering is on, then IDLE. With the
//   voltage in step mode and nothing in list mode it only arms the
//   triggered step, which "*trg" applies. The transient
//   starts at once whatever the trigger source and list step mode.
// - The start-phase synchronisation ("trig:sync:sour", "trig:sync:phas") is
//   kept here and serves the waveform acquisition too; the acquisition's own
//   commands ("trig:acq:sour", "sens:swe:offs", "init:seq3") are the trace
//   rows' (EmulatorTraceRows.cpp), which a list run that arms an
//   acquisition reaches as well.
#include "EmulatorRows.h"
#include <algorithm>

namespace emu {

namespace {

using Lists = EmulatorListState;

QString listAnswer(const QList<double>& values)
{
    QStringList out;
    for (double v : values)
        out << QString::number(v, 'E', 5);
    return out.join(QLatin1Char(','));
}

// Reads every parameter as a number in [lo, hi] (slew lists also "max").
bool numbers(Ctx& c, QList<double>& out, double lo, double hi, bool allowMax = false, bool whole = false)
{
    out.clear();
    if (c.params.isEmpty() || (c.params.size() == 1 && c.params.at(0).isEmpty())) {
        c.fail(-109, "Missing parameter");
        return false;
    }
    if (c.params.size() > Lists::MaxPoints) {
        c.fail(-223, "Too much data");
        return false;
    }
    for (int i = 0; i < c.params.size(); ++i) {
        const QString p = c.params.at(i).toUpper();
        if (allowMax && (p == QLatin1String("MAX") || p == QLatin1String("MAXIMUM") || p == QLatin1String("INF"))) {
            out << Lists::Max;
            continue;
        }
        double v;
        if (!c.number(v, i))
            return false;
        if (allowMax && v >= Lists::Max) {
            out << Lists::Max;
            continue;
        }
        if (v < lo || v > hi || (whole && v != std::floor(v))) {
            c.fail(-222, "Data out of range");
            return false;
        }
        out << v;
    }
    return true;
}

QString setShared(Ctx& c, QList<double> Lists::*list, double lo, double hi, bool allowMax = false, bool whole = false)
{
    QList<double> v;
    if (numbers(c, v, lo, hi, allowMax, whole))
        c.s.lists.*list = v;
    return {};
}

// A per-phase list of the selected (or, coupled, every) phase.
QList<Lists::PhaseLists*> phaseTargets(Ctx& c)
{
    QList<Lists::PhaseLists*> t;
    if (c.s.out.coupled) {
        for (auto& p : c.s.lists.phases)
            t << &p;
    } else {
        t << &c.s.lists.phases[size_t(c.s.out.selected)];
    }
    return t;
}
Lists::PhaseLists& selLists(Ctx& c) { return c.s.lists.phases[size_t(c.s.out.selected)]; }

double voltLow(Ctx& c) { return c.s.out.mode == QLatin1String("DC") ? -c.s.limVoltHigh : 0.0; }

QString shapeName(Ctx& c, const QString& given)
{
    const QString name = unquote(given);
    for (const char* k : {"SINusoid", "SQUare", "CSINusoid"})
        if (makeNode(QString::fromLatin1(k), false).matches(name))
            return makeNode(QString::fromLatin1(k), false).longForm;
    bool found;
    return waveformName(c, name, &found).toUpper();
}

QString fixOrList(Ctx& c, bool& flag)
{
    const int i = c.choice({"FIXed", "LIST"});
    if (i >= 0)
        flag = i == 1;
    return {};
}

QString fixOrListAnswer(bool list) { return list ? QStringLiteral("LIST") : QStringLiteral("FIX"); }

QString start(Ctx& c)
{
    Lists& l = c.s.lists;
    if (l.busy())
        return c.fail(-213, "Init ignored");
    // With the voltage in step mode and nothing in list mode, "init" arms the
    // triggered step ("*trg" applies it); there are no lists to run.
    const bool anyList = c.s.out.freqMode == QLatin1String("LIST") || l.freqSlewList ||
                         std::any_of(l.phases.begin(), l.phases.end(),
                                     [](const auto& p) { return p.voltList || p.slewList || p.funcList; });
    if (c.s.cal.voltStep && !anyList)
        return {};
    // A transient that never set its repeat or trigger-out list runs without
    // repeats and without trigger pulses.
    QList<qsizetype> lengths{l.dwell.size()};
    if (!l.repeat.isEmpty())
        lengths << l.repeat.size();
    if (!l.ttlt.isEmpty())
        lengths << l.ttlt.size();
    if (c.s.out.freqMode == QLatin1String("LIST"))
        lengths << l.freq.size();
    if (l.freqSlewList)
        lengths << l.freqSlew.size();
    for (const auto& p : l.phases) {
        if (p.voltList)
            lengths << p.volt.size();
        if (p.slewList)
            lengths << p.slew.size();
        if (p.funcList)
            lengths << p.shape.size();
    }
    qsizetype n = 0;
    for (qsizetype len : lengths)
        n = qMax(n, len);
    for (qsizetype len : lengths)
        if (len == 0 || (len != 1 && len != n))
            return c.fail(-226, "Lists not same length");
    double seconds = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double dwell = l.dwell.value(l.dwell.size() == 1 ? 0 : i);
        const double rep = l.repeat.value(l.repeat.size() == 1 ? 0 : i);
        seconds += dwell * (1 + rep);
    }
    l.running = true;
    l.runStartMs = l.nowMs();
    l.runSeconds = l.continuous ? -1 : seconds * l.count;
    ++l.initCount;
    return {};
}

}  // namespace

const QList<Row>& listRows()
{
    static const QList<Row> rows = {
        // Shared lists.
        {"LIST:DWELl:POINts?", NoArgs, [](Ctx& c) { return QString::number(c.s.lists.dwell.size()); }},
        {"LIST:DWELl?", NoArgs, [](Ctx& c) { return listAnswer(c.s.lists.dwell); }},
        {"LIST:DWELl", Args, [](Ctx& c) { return setShared(c, &Lists::dwell, 0, 100000); }},
        {"LIST:FREQuency:SLEW:POINts?", NoArgs, [](Ctx& c) { return QString::number(c.s.lists.freqSlew.size()); }},
        {"LIST:FREQuency:SLEW?", NoArgs, [](Ctx& c) { return listAnswer(c.s.lists.freqSlew); }},
        {"LIST:FREQuency:SLEW", Args, [](Ctx& c) { return setShared(c, &Lists::freqSlew, 0, 1e9, true); }},
        {"LIST:FREQuency:POINts?", NoArgs, [](Ctx& c) { return QString::number(c.s.lists.freq.size()); }},
        {"LIST:FREQuency?", NoArgs, [](Ctx& c) { return listAnswer(c.s.lists.freq); }},
        {"LIST:FREQuency", Args, [](Ctx& c) {
             return setShared(c, &Lists::freq, c.s.freqQueryMin, c.s.freqQueryMax);
         }},
        {"LIST:REPeat:POINts?", NoArgs, [](Ctx& c) { return QString::number(c.s.lists.repeat.size()); }},
        {"LIST:REPeat?", NoArgs, [](Ctx& c) { return listAnswer(c.s.lists.repeat); }},
        {"LIST:REPeat", Args, [](Ctx& c) { return setShared(c, &Lists::repeat, 0, 99, false, true); }},
        {"LIST:TTLTrg:POINts?", NoArgs, [](Ctx& c) { return QString::number(c.s.lists.ttlt.size()); }},
        {"LIST:TTLTrg?", NoArgs, [](Ctx& c) { return listAnswer(c.s.lists.ttlt); }},
        {"LIST:TTLTrg", Args, [](Ctx& c) { return setShared(c, &Lists::ttlt, 0, 1, false, true); }},

        // Per-phase lists.
        {"LIST:VOLTage:SLEW:POINts?", NoArgs, [](Ctx& c) { return QString::number(selLists(c).slew.size()); }},
        {"LIST:VOLTage:SLEW?", NoArgs, [](Ctx& c) { return listAnswer(selLists(c).slew); }},
        {"LIST:VOLTage:SLEW", Args, [](Ctx& c) {
             QList<double> v;
             if (numbers(c, v, 0, 1e9, true))
                 for (auto* p : phaseTargets(c))
                     p->slew = v;
             return QString();
         }},
        {"LIST:VOLTage[:LEVel]:POINts?", NoArgs, [](Ctx& c) { return QString::number(selLists(c).volt.size()); }},
        {"LIST:VOLTage[:LEVel]?", NoArgs, [](Ctx& c) { return listAnswer(selLists(c).volt); }},
        {"LIST:VOLTage[:LEVel]", Args, [](Ctx& c) {
             QList<double> v;
             if (numbers(c, v, voltLow(c), c.s.limVoltHigh))
                 for (auto* p : phaseTargets(c))
                     p->volt = v;
             return QString();
         }},
        {"LIST:SHAPe:POINts?", NoArgs, [](Ctx& c) { return QString::number(selLists(c).shape.size()); }},
        {"LIST:SHAPe?", NoArgs, [](Ctx& c) { return selLists(c).shape.join(QLatin1Char(',')); }},
        {"LIST:SHAPe", Args, [](Ctx& c) {
             if (c.params.isEmpty())
                 return c.fail(-109, "Missing parameter");
             if (c.params.size() > Lists::MaxPoints)
                 return c.fail(-223, "Too much data");
             QStringList names;
             for (const QString& p : c.params) {
                 const QString n = shapeName(c, p);
                 if (n.isEmpty())
                     return c.fail(-224, "Illegal parameter value");
                 names << n;
             }
             for (auto* p : phaseTargets(c))
                 p->shape = names;
             return QString();
         }},

        // Count, step mode and the modes of the quantities.
        {"LIST:COUNt?", NoArgs, [](Ctx& c) { return QString::number(c.s.lists.count); }},
        {"LIST:COUNt", Args, [](Ctx& c) {
             double v;
             if (!c.number(v))
                 return QString();
             if (v < 1 || v > 99999 || v != std::floor(v))
                 return c.fail(-222, "Data out of range");
             c.s.lists.count = int(v);
             return QString();
         }},
        {"LIST:STEP?", NoArgs, [](Ctx& c) { return c.s.lists.step; }},
        {"LIST:STEP", Args, [](Ctx& c) {
             const int i = c.choice({"AUTO", "ONCE"});
             if (i >= 0)
                 c.s.lists.step = i == 0 ? QStringLiteral("AUTO") : QStringLiteral("ONCE");
             return QString();
         }},
        {"[SOURce:]FREQuency:SLEW:MODE?", NoArgs, [](Ctx& c) { return fixOrListAnswer(c.s.lists.freqSlewList); }},
        {"[SOURce:]FREQuency:SLEW:MODE", Args, [](Ctx& c) { return fixOrList(c, c.s.lists.freqSlewList); }},
        {"[SOURce:]VOLTage:SLEW:MODE?", NoArgs, [](Ctx& c) { return fixOrListAnswer(selLists(c).slewList); }},
        {"[SOURce:]VOLTage:SLEW:MODE", Args, [](Ctx& c) {
             bool list = false;
             fixOrList(c, list);
             if (!c.failed)
                 for (auto* p : phaseTargets(c))
                     p->slewList = list;
             return QString();
         }},
        {"[SOURce:]VOLTage:MODE?", NoArgs, [](Ctx& c) { return fixOrListAnswer(selLists(c).voltList); }},
        {"[SOURce:]VOLTage:MODE", Args, [](Ctx& c) {
             // "step": the triggered step of the calibration rows.
             c.s.cal.voltStep = makeNode(QStringLiteral("STEP"), false).matches(c.param.trimmed());
             if (c.s.cal.voltStep)
                 return QString();
             bool list = false;
             fixOrList(c, list);
             if (!c.failed)
                 for (auto* p : phaseTargets(c))
                     p->voltList = list;
             return QString();
         }},
        {"[SOURce:]FUNCtion:MODE?", NoArgs, [](Ctx& c) { return fixOrListAnswer(selLists(c).funcList); }},
        {"[SOURce:]FUNCtion:MODE", Args, [](Ctx& c) {
             bool list = false;
             fixOrList(c, list);
             if (!c.failed)
                 for (auto* p : phaseTargets(c))
                     p->funcList = list;
             return QString();
         }},

        // Trigger set-up.
        {"TRIGger:TRANsient:SOURce?", NoArgs, [](Ctx& c) { return c.s.lists.tranSource; }},
        {"TRIGger:TRANsient:SOURce", Args, [](Ctx& c) {
             const int i = c.choice({"IMMediate", "EXTernal", "BUS"});
             if (i >= 0)
                 c.s.lists.tranSource = QStringList{"IMM", "EXT", "BUS"}.at(i);
             return QString();
         }},
        {"TRIGger:SYNChronous:SOURce?", NoArgs, [](Ctx& c) { return c.s.lists.syncSource; }},
        {"TRIGger:SYNChronous:SOURce", Args, [](Ctx& c) {
             const int i = c.choice({"IMMediate", "PHASe", "BUS", "EXTernal"});
             if (i >= 0)
                 c.s.lists.syncSource = QStringList{"IMM", "PHAS", "BUS", "EXT"}.at(i);
             return QString();
         }},
        {"TRIGger:SYNChronous:PHASe?", NoArgs, [](Ctx& c) { return fmt(c.s.lists.syncPhase); }},
        {"TRIGger:SYNChronous:PHASe", Args, [](Ctx& c) {
             double v;
             if (!c.number(v))
                 return QString();
             if (v < -360 || v > 360)
                 return c.fail(-222, "Data out of range");
             c.s.lists.syncPhase = v;
             return QString();
         }},
        {"TRIGger:STATe?", NoArgs, [](Ctx& c) { return c.s.lists.busy() ? QStringLiteral("BUSY") : QStringLiteral("IDLE"); }},
        {"OUTPut:TTLTrg:SOURce?", NoArgs, [](Ctx& c) { return c.s.lists.ttltSource; }},
        {"OUTPut:TTLTrg:SOURce", Args, [](Ctx& c) {
             // The end and the beginning of a transient as well (the inrush pre-test).
             const int i = c.choice({"LIST", "FORMat", "EOT", "BOT"});
             if (i >= 0)
                 c.s.lists.ttltSource = QStringList{"LIST", "FORM", "EOT", "BOT"}.at(i);
             return QString();
         }},
        {"OUTPut:TTLTrg[:STATe]?", NoArgs, [](Ctx& c) { return QString::number(c.s.lists.ttltOn ? 1 : 0); }},
        {"OUTPut:TTLTrg[:STATe]", Args, [](Ctx& c) {
             bool v;
             if (c.boolean(v))
                 c.s.lists.ttltOn = v;
             return QString();
         }},

        // Starting the transient.
        {"INITiate:CONTinuous:SEQ1", Args, [](Ctx& c) {
             bool v;
             if (c.boolean(v))
                 c.s.lists.continuous = v;
             return QString();
         }},
        {"INITiate[:IMMediate][:SEQ1]", NoArgs, start},
        // The same by sequence name: TRANsient is sequence 1, ACQuire 3.
        {"INITiate[:IMMediate]:NAME", Args, [](Ctx& c) {
             const int i = c.choice({"TRANsient", "ACQuire"});
             if (i == 0) {
                 ++c.s.iec.transientStarts;
                 return start(c);
             }
             if (i == 1) {
                 ++c.s.iec.acquisitionStarts;
                 c.s.trace.armed = true;
             }
             return QString();
         }},
        {"INITiate:CONTinuous:NAME", Args, [](Ctx& c) {
             c.s.iec.continuous = c.param;
             if (c.params.size() != 2 || !makeNode(QStringLiteral("TRANsient"), false).matches(c.params.at(0)))
                 return c.fail(-224, "Illegal parameter value");
             bool v = false;
             const QString p = c.params.at(1).trimmed().toUpper();
             if (p == QLatin1String("1") || p == QLatin1String("ON"))
                 v = true;
             else if (p != QLatin1String("0") && p != QLatin1String("OFF"))
                 return c.fail(-224, "Illegal parameter value");
             c.s.lists.continuous = v;
             return QString();
         }},
    };
    return rows;
}

}  // namespace emu

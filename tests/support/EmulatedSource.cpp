// The emulated source's command table and parser.
//
// Adding a command: add one row to a row set (`coreRows()` below, or the
// set of its own file, joined in `table()`):
//
//     {"[SOURce:]VOLTage:SLEW?", NoArgs, [](Ctx& c) { return fmt(c.s.out.slew); }},
//
// - The pattern is the SCPI header: nodes separated by ":", the short form in
//   upper case followed by the rest of the long form in lower case, optional
//   nodes in brackets, "?" at the end for a query. Common commands are
//   written as they are ("*IDN?").
// - The second field says whether parameters are allowed (`Args`) or not
//   (`NoArgs`: a parameter then gives -108 "Parameter not allowed").
// - The handler gets a Ctx: `c.s` is the state (already locked), `c.param`
//   the parameter text, `c.params` the comma-separated parameters (trimmed,
//   quotes kept), `c.targets()` the phases a setting goes to (all when
//   coupled, else the selected one), `c.sel()` the selected phase. A query
//   returns its answer text; a command returns an empty text. Errors:
//   `return c.fail(-224, "Illegal parameter value");` (any return value is
//   dropped after a failure). Number parsing: `c.number(v)`.
// - Rows are tried in order and the first match wins, so put a more specific
//   row before a general one that would also match.
#include "EmulatedSource.h"
#include "EmulatorRows.h"
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QRegularExpression>
#include <cmath>
#include <optional>
#include <utility>

namespace emu {

// ---------------------------------------------------------------------------
// The command table.
// ---------------------------------------------------------------------------
const QList<Row>& coreRows()
{
    // Built once, on the first call. table() copies these rows to its front, so they are tried
    // before the rows of the other sets.
    static const QList<Row> rows = {
        // Common commands.
        {"*IDN?", NoArgs, [](Ctx& c) { return c.s.idn; }},
        {"*OPT?", NoArgs, [](Ctx& c) {
             // The option-count fault pads with 0 or cuts the field list.
             QList<int> fields = c.s.options;
             // A negative count switches the fault off. With the default 21 fields, a count of 23
             // appends two zeros, 3 keeps the first three and 0 leaves an empty answer.
             if (c.faults.optionCount >= 0) {
                 while (fields.size() < c.faults.optionCount)
                     fields << 0;
                 fields = fields.mid(0, c.faults.optionCount);
             }
             QStringList f;
             for (int v : fields)
                 f << QString::number(v);
             return f.join(QLatin1Char(','));
         }},
        {"*CLS", NoArgs, [](Ctx& c) { c.s.errors.clear(); return QString(); }},
        {"*OPC?", NoArgs, [](Ctx& c) { return firmwareOpcReply(c.s); }},
        {"*TST?", NoArgs, [](Ctx& c) {
             // Queues the stored errors through fail(), which also marks the command as failed.
             // handleLine() drops the answer of a failed command, so the mark has to be cleared
             // before the result is returned.
             for (const auto& e : c.s.selfTestErrors)
                 c.fail(e.first, e.second.toLatin1().constData());
             c.failed = false;  // the test's errors do not stop the answer
             return c.s.selfTest;
         }},
        {"*RST", NoArgs, [](Ctx& c) { c.s.out = EmulatedSource::Output(); return QString(); }},
        // The standard event status enable register, 0 to 255 (rounded);
        // neither *RST nor *CLS changes it.
        {"*ESE", Args, [](Ctx& c) {
             double v;
             if (!c.number(v))
                 return QString();
             // The bounds are those that still round into 0 to 255: 255.4 becomes 255, while 255.5
             // would become 256 and -0.5 would become -1. Written as a negated range, the test
             // also refuses a NaN.
             if (!(v > -0.5 && v < 255.5))
                 return c.fail(-222, "Data out of range");
             c.s.eventEnable = int(std::lround(v));
             return QString();
         }},
        {"*ESE?", NoArgs, [](Ctx& c) { return QString::number(c.s.eventEnable); }},
        {"*SAV", Args, [](Ctx& c) {
             double v;
             if (!c.number(v))
                 return QString();
             const int r = int(v);
             // A fraction is refused, not cut off: 2.5 gives r = 2, which differs from v. Register
             // 0 and lastRegister itself are both allowed.
             if (r != v || r < 0 || r > c.s.lastRegister)
                 return c.fail(-222, "Data out of range");
             // Only the output settings are stored. The error queue, the event enable value, the
             // display text and the waveforms are outside Output and are not brought back by *RCL.
             c.s.saved[r] = c.s.out;
             return QString();
         }},
        {"*RCL", Args, [](Ctx& c) {
             double v;
             if (!c.number(v))
                 return QString();
             const int r = int(v);
             if (r != v || r < 0 || r > c.s.lastRegister)
                 return c.fail(-222, "Data out of range");
             // Recalling a register that was never saved is an error and leaves the present output
             // settings as they are.
             if (!c.s.saved.contains(r))
                 return c.fail(-221, "Settings conflict");
             c.s.out = c.s.saved.value(r);
             return QString();
         }},

        // System.
        {"SYSTem:ERRor[:NEXT]?", NoArgs, [](Ctx& c) {
             // Each query takes the oldest error off the queue, so a caller reads until it gets
             // number 0: with two errors queued, the third query answers 0,"No error".
             if (c.s.errors.isEmpty())
                 return QStringLiteral("0,\"No error\"");
             const auto e = c.s.errors.takeFirst();
             return QString::number(e.first) + QLatin1Char(',') + quoted(e.second);
         }},
        {"SYSTem:REMote", NoArgs, [](Ctx& c) { c.s.remote = true; c.s.lockout = false; return QString(); }},
        {"SYSTem:LOCal", NoArgs, [](Ctx& c) { c.s.remote = false; c.s.lockout = false; return QString(); }},
        {"SYSTem:RWLock", NoArgs, [](Ctx& c) { c.s.remote = true; c.s.lockout = true; return QString(); }},
        {"SYSTem:CONFigure:NOUTputs?", NoArgs, [](Ctx& c) { return c.s.outputCount; }},
        {"SYSTem:CONFigure:NOUTputs", Args, [](Ctx& c) {
             double v;
             if (!c.number(v))
                 return QString();
             if (v != 1 && v != 3)
                 return c.fail(-222, "Data out of range");
             // Kept as signed text because the query returns the stored text as it is: setting 3
             // reads back as +3.
             c.s.outputCount = v == 3 ? QStringLiteral("+3") : QStringLiteral("+1");
             return QString();
         }},
        {"SYSTem:CONFigure?", NoArgs, [](Ctx& c) { return c.s.systemConfig; }},
        {"SYSTem:VERSion?", NoArgs, [](Ctx& c) { return c.s.scpiVersion; }},
        {"PONSetup:RELay:HOLD?", NoArgs, [](Ctx& c) { return fmt(c.s.relayHold); }},
        {"PONSetup:RELay:HOLD", Args, [](Ctx& c) {
             double v;
             if (!c.number(v))
                 return QString();
             if (v < 0 || v > 1)
                 return c.fail(-222, "Data out of range");
             c.s.relayHold = v;
             return QString();
         }},
        {"SYSTem:CONTroller?", NoArgs, [](Ctx& c) { return c.s.controller; }},
        // LAN settings: the user's ("ncon" for the network connection's).
        {"SYSTem:COMMunicate:LAN:ADDRess?", Args, [](Ctx& c) { return lanSetting(c, "192.168.1.50", "10.0.0.50"); }},
        {"SYSTem:COMMunicate:LAN:GWADdress?", Args, [](Ctx& c) { return lanSetting(c, "192.168.1.1", "10.0.0.1"); }},
        {"SYSTem:COMMunicate:LAN:HBITs?", Args, [](Ctx& c) { return lanSetting(c, "8", "16"); }},
        {"SYSTem:COMMunicate:LAN:PORT?", NoArgs, [](Ctx&) { return QStringLiteral("5025"); }},
        {"ABORt", NoArgs, [](Ctx& c) {
             // Counted even when nothing is running. A running list and an armed trace are both
             // stopped; the output settings stay.
             ++c.s.abortCount;
             c.s.lists.running = false;
             c.s.trace.armed = false;
             return QString();
         }},

        // Limits.
        {"LIMit:FREQuency:HIGH?", NoArgs, [](Ctx& c) { return fmt(c.s.freqMax); }},
        {"LIMit:FREQuency:LOW?", NoArgs, [](Ctx& c) { return fmt(c.s.freqMin); }},
        {"LIMit:VOLTage:HIGH?", NoArgs, [](Ctx& c) { return fmt(c.s.limVoltHigh); }},
        {"LIMit:VOLTage:LOW?", NoArgs, [](Ctx& c) { return fmt(c.s.limVoltLow); }},
        {"LIMit:CURRent?", NoArgs, [](Ctx& c) { return fmt(c.s.limCurrent); }},
        {"LIMit:PHASe?", NoArgs, [](Ctx& c) { return QString::number(c.s.limPhase); }},

        // Mode and instrument (phase) selection.
        {"[SOURce:]MODE?", NoArgs, [](Ctx& c) { return c.s.out.mode; }},
        {"[SOURce:]MODE", Args, [](Ctx& c) {
             // choice() gives the position of the matched word, or a negative number when none
             // fits; the setting then keeps its value. The other keyword rows work the same way:
             // the position picks the spelling that the query returns, so both lists must have the
             // same order.
             const int i = c.choice({"AC", "DC", "ACDC"});
             if (i >= 0)
                 c.s.out.mode = QStringList{"AC", "DC", "ACDC"}.at(i);
             return QString();
         }},
        {"INSTrument:NSELect?", NoArgs, [](Ctx& c) { return QString::number(c.s.out.selected + 1); }},
        {"INSTrument:NSELect", Args, [](Ctx& c) {
             double v;
             if (!c.number(v))
                 return QString();
             if (v != 1 && v != 2 && v != 3)
                 return c.fail(-222, "Data out of range");
             // refusedPhase counts from 1 like the command's parameter, while selected counts from
             // 0: NSEL 2 stores 1, and the query adds the 1 again. A refused phase leaves the old
             // selection.
             if (int(v) == c.s.eut.refusedPhase)
                 return c.fail(-221, "Settings conflict");
             c.s.out.selected = int(v) - 1;
             return QString();
         }},
        {"INSTrument:COUPle?", NoArgs, [](Ctx& c) { return c.s.out.coupled ? QStringLiteral("ALL") : QStringLiteral("NONE"); }},
        {"INSTrument:COUPle", Args, [](Ctx& c) {
             // Changes only which phases later settings go to; values that already differ between
             // the phases stay different.
             const int i = c.choice({"ALL", "NONE"});
             if (i >= 0)
                 c.s.out.coupled = i == 0;
             return QString();
         }},

        // Frequency.
        {"[SOURce:]FREQuency:MODE?", NoArgs, [](Ctx& c) { return c.s.out.freqMode; }},
        {"[SOURce:]FREQuency:MODE", Args, [](Ctx& c) {
             const int i = c.choice({"FIXed", "SENSe", "AUX", "EXTernal", "LIST"});
             // The answers are not one for one: AUX and EXTernal, positions 2 and 3, both store
             // AUX, so a mode set as EXT reads back as AUX.
             if (i >= 0)
                 c.s.out.freqMode = QStringList{"FIX", "SENS", "AUX", "AUX", "LIST"}.at(i);
             return QString();
         }},
        {"[SOURce:]FREQuency[:CW]?", Args, [](Ctx& c) {
             const QString p = c.param.toUpper();
             // Without a parameter the query gives the present setting; with MAX or MIN it gives
             // the bounds that the setting command checks. Those are held apart from the values
             // LIMit:FREQuency answers, so the two can differ.
             if (p.isEmpty())
                 return fmt(c.s.out.frequency);
             if (p == QLatin1String("MAX") || p == QLatin1String("MAXIMUM"))
                 return fmt(c.s.freqQueryMax);
             if (p == QLatin1String("MIN") || p == QLatin1String("MINIMUM"))
                 return fmt(c.s.freqQueryMin);
             return c.fail(-224, "Illegal parameter value");
         }},
        {"[SOURce:]FREQuency[:CW]", Args, [](Ctx& c) {
             double v;
             if (!c.number(v))
                 return QString();
             if (v < c.s.freqQueryMin || v > c.s.freqQueryMax)
                 return c.fail(-222, "Data out of range");
             c.s.out.frequency = v;
             return QString();
         }},

        // Voltage.
        {"[SOURce:]VOLTage:RANGe?", NoArgs, [](Ctx& c) { return fmt(c.s.out.voltRange); }},
        {"[SOURce:]VOLTage:RANGe", Args, [](Ctx& c) {
             double v;
             // Picks one of two ranges and stores the range's own limit, not the number sent. Were
             // the limits 150 and 300, then 100 would store 150 and 151 would store 300. A number
             // above the high limit also selects the high range, with no error.
             if (c.number(v))
                 c.s.out.voltRange = v <= c.s.limVoltLow ? c.s.limVoltLow : c.s.limVoltHigh;
             return QString();
         }},
        {"[SOURce:]VOLTage:SENSe[:SOURce]?", NoArgs, [](Ctx& c) { return c.s.out.voltSense; }},
        {"[SOURce:]VOLTage:SENSe[:SOURce]", Args, [](Ctx& c) {
             const int i = c.choice({"INTernal", "EXTernal"});
             if (i >= 0)
                 c.s.out.voltSense = i == 0 ? QStringLiteral("INT") : QStringLiteral("EXT");
             return QString();
         }},
        {"[SOURce:]VOLTage:ALC[:STATe]?", NoArgs, [](Ctx& c) { return QString::number(c.s.out.alc); }},
        {"[SOURce:]VOLTage:ALC[:STATe]", Args, [](Ctx& c) {
             // the codes the query answers are taken as well
             const QString code = c.param.trimmed();
             // Each word's position in the list below equals its code, so "2" and "REG" both store
             // 2. The digits are tested first because they are not among the words choice() is
             // given.
             if (code == QLatin1String("0") || code == QLatin1String("1") || code == QLatin1String("2")) {
                 c.s.out.alc = code.toInt();
                 return QString();
             }
             const int i = c.choice({"OFF", "ON", "REGulate"});
             if (i >= 0)
                 c.s.out.alc = i;
             return QString();
         }},
        {"[SOURce:]VOLTage:OFFSet?", NoArgs, [](Ctx& c) { return fmt(c.sel().offset); }},
        {"[SOURce:]VOLTage:OFFSet", Args, [](Ctx& c) {
             double v;
             if (c.number(v))
                 for (Phase* p : c.targets())
                     p->offset = v;
             return QString();
         }},
        {"[SOURce:]VOLTage:AC?", NoArgs, [](Ctx& c) { return fmt(c.sel().acVolt); }},
        {"[SOURce:]VOLTage:AC", Args, [](Ctx& c) {
             double v;
             if (c.number(v))
                 for (Phase* p : c.targets())
                     p->acVolt = v;
             return QString();
         }},
        {"[SOURce:]VOLTage:DC?", NoArgs, [](Ctx& c) { return fmt(c.sel().dcVolt); }},
        {"[SOURce:]VOLTage:DC", Args, [](Ctx& c) {
             double v;
             if (c.number(v))
                 for (Phase* p : c.targets())
                     p->dcVolt = v;
             return QString();
         }},
        {"[SOURce:]VOLTage[:LEVel]?", Args, [](Ctx& c) {
             const QString p = c.param.toUpper();
             // The maximum belongs to the selected phase, so the answer can change with
             // INSTrument:NSELect.
             if (p == QLatin1String("MAX") || p == QLatin1String("MAXIMUM"))
                 return fmt(c.sel().voltMax);
             if (!p.isEmpty())
                 return c.fail(-224, "Illegal parameter value");
             // In DC mode the level is the DC voltage; in AC and also in ACDC mode it is the AC
             // voltage.
             return fmt(c.s.out.mode == QLatin1String("DC") ? c.sel().dcVolt : c.sel().acVolt);
         }},
        {"[SOURce:]VOLTage[:LEVel]", Args, setVolt},

        // Current.
        {"[SOURce:]CURRent:PROTection:STATe?", NoArgs, [](Ctx& c) { return QString::number(c.s.out.currProt ? 1 : 0); }},
        {"[SOURce:]CURRent:PROTection:STATe", Args, [](Ctx& c) {
             bool v;
             if (c.boolean(v))
                 c.s.out.currProt = v;
             return QString();
         }},
        {"[SOURce:]CURRent:PROTection:DELay?", NoArgs, [](Ctx& c) { return fmt(c.s.out.currProtDelay); }},
        {"[SOURce:]CURRent:PROTection:DELay", Args, [](Ctx& c) {
             double v;
             if (c.number(v))
                 c.s.out.currProtDelay = v;
             return QString();
         }},
        {"[SOURce:]CURRent[:LEVel]?", Args, [](Ctx& c) {
             const QString p = c.param.toUpper();
             if (p == QLatin1String("MAX") || p == QLatin1String("MAXIMUM"))
                 return fmt(c.s.currentMax);
             if (!p.isEmpty())
                 return c.fail(-224, "Illegal parameter value");
             return fmt(c.sel().current);
         }},
        {"[SOURce:]CURRent[:LEVel]", Args, [](Ctx& c) {
             double v;
             const QString p = c.param.toUpper();
             // MAX is handled before the number is parsed, because it is a word standing for the
             // largest current allowed.
             if (p == QLatin1String("MAX") || p == QLatin1String("MAXIMUM"))
                 v = c.s.currentMax;
             else if (!c.number(v))
                 return QString();
             // Checked before the loop, so a refused value changes no phase, even when the phases
             // are coupled.
             if (v < 0 || v > c.s.currentMax)
                 return c.fail(-222, "Data out of range");
             for (Phase* p : c.targets())
                 p->current = v;
             return QString();
         }},

        // Phase angle.
        {"[SOURce:]PHASe[:ADJust]?", NoArgs, [](Ctx& c) { return fmt(c.sel().phase); }},
        {"[SOURce:]PHASe[:ADJust]", Args, [](Ctx& c) {
             double v;
             if (c.number(v))
                 for (Phase* p : c.targets())
                     p->phase = v;
             return QString();
         }},

        // Waveform selection and clipped sine.
        {"[SOURce:]FUNCtion[:SHAPe]:CSINusoid?", Args, [](Ctx& c) {
             const QString p = c.param.toUpper();
             // THD is the only parameter taken, and it gives the same answer as none.
             if (!p.isEmpty() && p != QLatin1String("THD"))
                 return c.fail(-224, "Illegal parameter value");
             return QString::number(c.sel().clipThd);
         }},
        {"[SOURce:]FUNCtion[:SHAPe]:CSINusoid", Args, [](Ctx& c) {
             // "<thd> thd" or "<thd>"
             const QStringList words = c.param.split(QLatin1Char(' '), Qt::SkipEmptyParts);
             if (words.isEmpty())
                 return c.fail(-109, "Missing parameter");
             // "10 thd" and "10" pass. "10 20" and "10 thd x" end here with -224, while "abc"
             // passes this test as a single word and fails the number conversion below with -104.
             if (words.size() > 2 || (words.size() == 2 && words.at(1).toUpper() != QLatin1String("THD")))
                 return c.fail(-224, "Illegal parameter value");
             bool ok = false;
             const double v = words.at(0).toDouble(&ok);
             if (!ok)
                 return c.fail(-104, "Data type error");
             if (v < 0 || v > 100)
                 return c.fail(-222, "Data out of range");
             // The value is cut to a whole number: 12.7 is stored as 12.
             for (Phase* p : c.targets())
                 p->clipThd = int(v);
             return QString();
         }},
        {"[SOURce:]FUNCtion[:SHAPe]?", NoArgs, [](Ctx& c) { return c.sel().function; }},
        {"[SOURce:]FUNCtion[:SHAPe]", Args, [](Ctx& c) {
             const QString name = unquote(c.param);
             if (name.isEmpty())
                 return c.fail(-109, "Missing parameter");
             QString shape;
             // The built-in shapes are tried before the user's waveforms, so they win when a
             // waveform has the same name. Each is stored in its full upper-case spelling,
             // whichever form was sent.
             if (makeNode(QStringLiteral("SINusoid"), false).matches(name))
                 shape = QStringLiteral("SINUSOID");
             else if (makeNode(QStringLiteral("SQUare"), false).matches(name))
                 shape = QStringLiteral("SQUARE");
             else if (makeNode(QStringLiteral("CSINusoid"), false).matches(name))
                 shape = QStringLiteral("CSINUSOID");
             else {
                 // found tells a defined waveform from an unknown name. The name is stored in
                 // upper case; TRACe:DELete ignores case when it compares, so it still sees that
                 // the waveform is in use.
                 bool found;
                 shape = waveformName(c, name, &found).toUpper();
                 if (!found)
                     return c.fail(-224, "Illegal parameter value");
             }
             for (Phase* p : c.targets())
                 p->function = shape;
             return QString();
         }},

        // Waveform registers.
        {"TRACe:CATalog?", NoArgs, [](Ctx& c) {
             // The three built-in shapes come first, then the user's waveforms in the order they
             // were defined.
             QString r = QStringLiteral("\"SINUSOID\",\"SQUARE\",\"CSINUSOID\"");
             for (const auto& w : c.s.waveforms)
                 r += QLatin1Char(',') + quoted(w.name);
             return r;
         }},
        {"TRACe:DEFine", Args, [](Ctx& c) {
             const QString name = unquote(c.params.value(0));
             if (name.isEmpty())
                 return c.fail(-109, "Missing parameter");
             if (!validWaveformName(name))
                 return c.fail(-224, "Illegal parameter value");
             bool found;
             waveformName(c, name, &found);
             // Defining a name again succeeds quietly and keeps its points. This comes before the
             // register count is checked, so it works even when all registers are taken.
             if (found)
                 return QString();
             if (c.s.waveforms.size() >= c.s.waveformRegisters)
                 return c.fail(-254, "Media full");
             c.s.waveforms.append({name, {}});
             return QString();
         }},
        {"TRACe:DATA", Args, [](Ctx& c) {
             const QString name = unquote(c.params.value(0));
             if (name.isEmpty())
                 return c.fail(-109, "Missing parameter");
             // Data goes only to a waveform that TRACe:DEFine has made; an unknown name is
             // refused, not created.
             auto it = std::find_if(c.s.waveforms.begin(), c.s.waveforms.end(), [&](const auto& w) {
                 return w.name.compare(name, Qt::CaseInsensitive) == 0;
             });
             if (it == c.s.waveforms.end())
                 return c.fail(-224, "Illegal parameter value");
             // The points are collected here and stored only once all of them have passed, so a
             // bad value in the middle leaves the waveform's old points in place. Parameter 0 is
             // the name, so the numbers start at 1.
             QList<double> pts;
             for (int i = 1; i < c.params.size(); ++i) {
                 double v;
                 if (!c.number(v, i))
                     return QString();
                 // A limit of 0 or less switches the range check off; otherwise it holds for both
                 // signs.
                 const double limit = c.s.waveformMemory.pointLimit;
                 if (limit > 0 && std::abs(v) > limit)
                     return c.fail(-222, "Data out of range");
                 pts << v;
             }
             if (pts.isEmpty())
                 return c.fail(-109, "Missing parameter");
             it->points = pts;
             return QString();
         }},
        {"TRACe:DELete", Args, [](Ctx& c) {
             const QString name = unquote(c.params.value(0));
             // A waveform that an output uses cannot go.
             for (const Phase& p : c.s.out.phases)
                 if (p.function.compare(name, Qt::CaseInsensitive) == 0)
                     return c.fail(-221, "Settings conflict");
             // The size before and after tells whether a waveform was removed. The built-in shapes
             // are not in this list, so deleting one fails: with -221 while an output uses it,
             // otherwise with -224.
             const int before = c.s.waveforms.size();
             c.s.waveforms.removeIf([&](const auto& w) { return w.name.compare(name, Qt::CaseInsensitive) == 0; });
             if (c.s.waveforms.size() == before)
                 return c.fail(-224, "Illegal parameter value");
             return QString();
         }},

        // Steady-state queries and settings.
        {"SENSe:COUPling?", NoArgs, [](Ctx& c) { return c.s.out.senseCoupling; }},
        {"SENSe:COUPling", Args, [](Ctx& c) {
             const int i = c.choice({"AC", "DC"});
             if (i >= 0)
                 c.s.out.senseCoupling = i == 0 ? QStringLiteral("AC") : QStringLiteral("DC");
             return QString();
         }},
        {"SENSe:SWEep:TINTerval", Args, [](Ctx& c) { c.s.sweepInterval = c.param; return QString(); }},
        {"MEASure:ARRay:MODE", Args, [](Ctx& c) {
             const int i = c.choice({"ASCii", "BINary"});
             if (i >= 0)
                 c.s.arrayMode = i == 0 ? QStringLiteral("ASC") : QStringLiteral("BIN");
             return QString();
         }},
        {"MEASure:ARRay:MODE?", NoArgs, [](Ctx& c) { return c.s.arrayMode; }},
        {"MEASure:THD:MODE?", NoArgs, [](Ctx& c) { return c.s.thdMode; }},
        {"MEASure:THD:MODE", Args, [](Ctx& c) {
             const int i = c.choice({"RMSQuare", "FUNDamental"});
             if (i >= 0)
                 c.s.thdMode = i == 0 ? QStringLiteral("RMSQ") : QStringLiteral("FUND");
             return QString();
         }},
        {"OUTPut:RI:MODE?", NoArgs, [](Ctx& c) { return c.s.out.riMode; }},
        {"OUTPut:RI:MODE", Args, [](Ctx& c) {
             const int i = c.choice({"LATChing", "LIVE", "OFF"});
             if (i >= 0)
                 c.s.out.riMode = QStringList{"LATC", "LIVE", "OFF"}.at(i);
             return QString();
         }},
        {"OUTPut:TTLTrg:MODE?", NoArgs, [](Ctx& c) { return c.s.trigOutMode; }},
        {"OUTPut:TTLTrg:MODE", Args, [](Ctx& c) {
             const int i = c.choice({"TRIGger", "FSTRobe"});
             if (i >= 0)
                 c.s.trigOutMode = i == 0 ? QStringLiteral("TRIG") : QStringLiteral("FSTR");
             return QString();
         }},
        {"OUTPut:PON?", NoArgs, [](Ctx& c) { return c.s.powerOn; }},
        {"OUTPut:PON", Args, [](Ctx& c) {
             const int i = c.choice({"RST", "RCL0"});
             if (i >= 0)
                 c.s.powerOn = i == 0 ? QStringLiteral("RST") : QStringLiteral("RCL0");
             return QString();
         }},
        {"PONSetup:CLOCk?", NoArgs, [](Ctx& c) { return c.s.clockMode; }},
        {"PONSetup:CLOCk", Args, [](Ctx& c) {
             const int i = c.choice({"STANdard", "MASTer", "AUXiliary"});
             if (i >= 0)
                 c.s.clockMode = QStringList{"STAN", "MAST", "AUX"}.at(i);
             return QString();
         }},
        {"DISPlay:TEXT?", NoArgs, [](Ctx& c) { return c.s.displayText; }},
        {"DISPlay:TEXT", Args, [](Ctx& c) {
             // One quoted string; a quote inside it is written twice.
             const QString t = c.param.trimmed();
             // The text between the outer quotes. For "say ""hi""" it is say ""hi""; once the
             // doubled quotes are taken out no quote is left, so the text is valid and say "hi" is
             // stored. A single quote inside would be left over and give -151.
             const QString inner = t.mid(1, t.size() - 2);
             if (t.size() < 2 || !t.startsWith(QLatin1Char('"')) || !t.endsWith(QLatin1Char('"')) ||
                 QString(inner).remove(QLatin1String("\"\"")).contains(QLatin1Char('"')))
                 return c.fail(-151, "Invalid string data");
             c.s.displayText = QString(inner).replace(QLatin1String("\"\""), QLatin1String("\""));
             return QString();
         }},
        {"DISPlay:WINDow:STATe?", NoArgs, [](Ctx& c) { return QString::number(c.s.displayOn ? 1 : 0); }},
        {"DISPlay:WINDow:STATe", Args, [](Ctx& c) {
             bool v;
             if (c.boolean(v))
                 c.s.displayOn = v;
             return QString();
         }},
        {"DISPlay:MODE?", NoArgs, [](Ctx& c) { return c.s.displayMode; }},
        {"DISPlay:MODE", Args, [](Ctx& c) {
             const int i = c.choice({"NORMal", "TEXT"});
             if (i >= 0)
                 c.s.displayMode = i == 0 ? QStringLiteral("NORM") : QStringLiteral("TEXT");
             return QString();
         }},
        // Programmable output impedance.
        {"OUTPut:IMPedance:REAL?", Args, [](Ctx& c) {
             const QString p = c.param.toUpper();
             // The maximum is one value for the whole source, while the impedance itself is kept
             // per phase.
             if (p == QLatin1String("MAX") || p == QLatin1String("MAXIMUM"))
                 return fmt(c.s.impedanceMax);
             if (!p.isEmpty())
                 return c.fail(-224, "Illegal parameter value");
             return fmt(c.sel().impReal);
         }},
        {"OUTPut:IMPedance:REAL", Args, [](Ctx& c) {
             double v;
             if (!c.number(v))
                 return QString();
             if (v < 0 || v > c.s.impedanceMax)
                 return c.fail(-222, "Data out of range");
             for (Phase* p : c.targets())
                 p->impReal = v;
             return QString();
         }},
        {"OUTPut:IMPedance[:STATe]?", NoArgs, [](Ctx& c) { return QString::number(c.s.out.impedanceOn ? 1 : 0); }},
        {"OUTPut:IMPedance[:STATe]", Args, [](Ctx& c) {
             bool v;
             if (c.boolean(v))
                 c.s.out.impedanceOn = v;
             return QString();
         }},
        {"OUTPut[:STATe]?", NoArgs, [](Ctx& c) { return QString::number(c.s.out.outputOn ? 1 : 0); }},
        {"OUTPut[:STATe]", Args, [](Ctx& c) {
             bool v;
             if (c.boolean(v))
                 c.s.out.outputOn = v;
             return QString();
         }},
    };
    return rows;
}

}  // namespace emu

namespace {

using namespace emu;

// Every row the emulated source knows, in the order they are tried.
const QList<Row>& table()
{
    // Joined once and then constant. A row's position in this list is its identity: findRow()
    // returns it, handleLine() runs the handler by it and an override is stored under it. A set
    // added earlier wins when rows of two sets match the same header.
    static const QList<Row> rows = [] {
        QList<Row> all = coreRows();
        all += waveformRows();
        all += listRows();
        all += measurementRows();
        all += modulationRows();
        all += harmonicRows();
        all += traceRows();
        all += calibrationRows();
        all += firmwareTestRows();
        all += tableRows();
        all += ms704Rows();
        return all;
    }();
    return rows;
}

// A row's pattern in the form findRow() compares: its header nodes in order, and whether it is a
// query.
struct ParsedPattern {
    QList<Node> nodes;
    bool query = false;
};

ParsedPattern parsePattern(const char* pattern)
{
    ParsedPattern pp;
    QString p = QString::fromLatin1(pattern);
    // The question mark belongs to the whole header, so it is taken off before the nodes are
    // split.
    if (p.endsWith(QLatin1Char('?'))) {
        pp.query = true;
        p.chop(1);
    }
    // Walk "[SOURce:]VOLTage[:LEVel]": brackets mark optional nodes.
    int i = 0;
    while (i < p.size()) {
        bool optional = false;
        QString text;
        if (p.at(i) == QLatin1Char('[')) {
            // Every opening bracket needs a closing one after it, and brackets cannot be nested:
            // the first "]" ends the node and the walk goes on behind it.
            const int end = p.indexOf(QLatin1Char(']'), i);
            text = p.mid(i + 1, end - i - 1);
            optional = true;
            i = end + 1;
        } else {
            int end = i;
            while (end < p.size() && p.at(end) != QLatin1Char('['))
                ++end;
            text = p.mid(i, end - i);
            i = end;
        }
        // A bracket holds its colon too, and splitting drops the empty part that leaves.
        // "[SOURce:]VOLTage[:LEVel]" gives SOURce (optional), VOLTage (required) and LEVel
        // (optional).
        for (const QString& part : text.split(QLatin1Char(':'), Qt::SkipEmptyParts))
            pp.nodes << makeNode(part, optional);
    }
    return pp;
}

// Holds one entry per row of table(), in the same order, so an index found here is valid there.
// The patterns are parsed once, on first use.
const QList<ParsedPattern>& patterns()
{
    static const QList<ParsedPattern> list = [] {
        QList<ParsedPattern> l;
        for (const Row& r : table())
            l << parsePattern(r.pattern);
        return l;
    }();
    return list;
}

// Matches the nodes from ni on against the tokens from ti on, and succeeds only when both run out
// together. For the single token VOLT and the nodes [SOURce], VOLTage, [LEVel], SOURce is skipped,
// VOLTage takes the token and LEVel is skipped, which is a match.
bool matchNodes(const QList<Node>& nodes, int ni, const QStringList& tokens, int ti)
{
    if (ni == nodes.size())
        return ti == tokens.size();
    const Node& n = nodes.at(ni);
    if (ti < tokens.size() && n.matches(tokens.at(ti)) && matchNodes(nodes, ni + 1, tokens, ti + 1))
        return true;
    // Reached when using the node for this token led nowhere: an optional node may be left out and
    // the same token tried on the next one; a required node ends this attempt.
    return n.optional && matchNodes(nodes, ni + 1, tokens, ti);
}

// Returns the index of the first matching row, or -1. A setting and its query have separate rows,
// told apart by the query flag and not by the nodes.
int findRow(const QStringList& tokens, bool query)
{
    const auto& pats = patterns();
    for (int i = 0; i < pats.size(); ++i) {
        if (pats.at(i).query == query && matchNodes(pats.at(i).nodes, 0, tokens, 0))
            return i;
    }
    return -1;
}

// One ";"-separated command, split into header tokens and parameter text.
struct Command {
    // Set by a leading ":"; resolve() then ignores the level left by the command before.
    bool fromRoot = false;
    // Set by a leading "*"; such a command neither uses the current level nor changes it, so the
    // next relative command still sees it.
    bool common = false;
    bool query = false;
    QStringList tokens;
    QString param;
    // Blank text, such as after a trailing ";"; handleLine() skips it without an error.
    bool empty = false;
};

Command parseCommand(QString text)
{
    Command c;
    text = text.trimmed();
    if (text.isEmpty()) {
        c.empty = true;
        return c;
    }
    if (text.startsWith(QLatin1Char(':'))) {
        c.fromRoot = true;
        text = text.mid(1);
    }
    // The header ends at the first white space: "volt:alc reg" gives the tokens volt and alc and
    // the parameter reg. The question mark counts only at the end of the header, so "FREQ? MAX" is
    // a query with the parameter MAX.
    int ws = 0;
    while (ws < text.size() && !text.at(ws).isSpace())
        ++ws;
    QString header = text.left(ws);
    c.param = text.mid(ws).trimmed();
    if (header.endsWith(QLatin1Char('?'))) {
        c.query = true;
        header.chop(1);
    }
    c.common = header.startsWith(QLatin1Char('*'));
    c.tokens = header.split(QLatin1Char(':'));
    return c;
}

// Resolves a command against the table (relative to `base` first).
int resolve(const Command& cmd, const QStringList& base)
{
    // An empty token comes from a doubled or trailing colon, as in "VOLT::AC" or "VOLT:". It is
    // refused here, so the line ends with -113.
    if (cmd.tokens.contains(QString()))
        return -1;
    // After "VOLT:ALC ON" the base is VOLT, so "OFFS 1" is found as VOLT:OFFS. "FREQ 50" has no
    // match as VOLT:FREQ and is then looked up from the root.
    if (!cmd.fromRoot && !cmd.common && !base.isEmpty()) {
        const int r = findRow(base + cmd.tokens, cmd.query);
        if (r >= 0)
            return r;
    }
    return findRow(cmd.tokens, cmd.query);
}

}  // namespace

EmulatedSource::Output::Output()
{
    // The first phase keeps its default angle. *RST assigns a new Output, so it brings these
    // angles back as well.
    phases[1].phase = 120.0;
    phases[2].phase = 240.0;
}

EmulatedSource::State::State()
{
    // These are the fields *OPT? answers, in this order, before its fault pads or cuts them.
    options = QList<int>(21, 0);
    options[2] = 1;  // advanced features: waveform catalog, clipped sine
}

EmulatedSource::EmulatedSource()
{
    // The times logged with each line are milliseconds counted from here.
    m_since.start();
}

// Runs one received line and returns its reply, as a list of one entry or an empty list when
// nothing is to be sent. The line is logged, then its commands run from left to right, then the
// reply is built and the reply faults are applied. Those faults come after the commands, so a line
// that gets no answer has still taken effect.
QList<QByteArray> EmulatedSource::handleLine(const QByteArray& line)
{
    std::function<void()> action;
    {
        QMutexLocker lock(&m_mutex);
        // take() removes the action, so it runs once, and only for exactly this text, spaces and
        // case included. It is called after the lock is released, so it may use methods that take
        // the mutex themselves.
        action = m_lineActions.take(QString::fromLatin1(line));
    }
    if (action)
        action();

    // Held until the return: the handlers work on the state directly and rely on this lock.
    QMutexLocker lock(&m_mutex);
    // Logged before anything is parsed, so refused lines and the line that triggers a drop are in
    // the log too.
    m_log << QString::fromLatin1(line);
    m_logTimes << m_since.elapsed();
    ++m_handled;
    m_logChanged.wakeAll();
    // Counts lines down: with 3, two lines are handled as usual and the third is logged but not
    // run. The counter is then -1, which is off.
    if (m_faults.dropAfterLines > 0 && --m_faults.dropAfterLines == 0) {
        m_faults.dropAfterLines = -1;
        m_dropNow = true;
        return {};
    }

    const QString text = QString::fromLatin1(line);
    for (qsizetype i = 0; i < m_raised.size(); ++i) {
        if (!m_raised.at(i).pattern.match(text.trimmed()).hasMatch())
            continue;
        // Taken off the list, so each raised error is used once, and the break below limits a line
        // to one of them.
        const RaisedError raised = m_raised.takeAt(i);
        // A context of its own: the failure is queued but does not mark the line's commands as
        // failed, so they still run after it.
        Ctx ctx{m_state, m_faults, {}, {}};
        ctx.fail(raised.code, raised.text.toLatin1().constData());
        // Runs with the mutex held and before the commands, so a fault it sets already applies to
        // this line.
        if (raised.then)
            raised.then(m_faults);
        break;
    }
    QStringList answers;
    bool anyQuery = false;
    QByteArray rawReply;
    bool useRaw = false;
    QStringList base;
    // A ";" inside quotes is part of a text and does not end the command.
    for (const QString& part : splitOutsideQuotes(text, QLatin1Char(';'))) {
        const Command cmd = parseCommand(part);
        if (cmd.empty)
            continue;
        if (cmd.query)
            anyQuery = true;
        Ctx ctx{m_state, m_faults, cmd.param, {}};
        if (!cmd.param.isEmpty()) {
            for (const QString& p : splitOutsideQuotes(cmd.param, QLatin1Char(',')))
                ctx.params << p.trimmed();
        }
        // An unknown header, an unwanted parameter or a failed handler ends the line. What ran
        // before stays done and its answers are still sent: "FREQ?;BAD;VOLT?" replies with the
        // frequency alone.
        const int row = resolve(cmd, base);
        if (row < 0) {
            ctx.fail(-113, "Undefined header");
            break;
        }
        if (table().at(row).args == NoArgs && !cmd.param.isEmpty()) {
            ctx.fail(-108, "Parameter not allowed");
            break;
        }
        if (!cmd.common) {
            // Level for the next relative command: this header minus its last node.
            QStringList used = (!cmd.fromRoot && !base.isEmpty() && findRow(base + cmd.tokens, cmd.query) == row)
                                   ? base + cmd.tokens
                                   : cmd.tokens;
            // "VOLT:ALC ON" leaves the level VOLT, and a following "ALC:STAT ON" leaves VOLT:ALC.
            // A header of one token found from the root leaves it empty.
            used.removeLast();
            base = used;
        }

        // The handler runs even when an override replaces its answer below, so an overridden
        // SYST:ERR? still takes an error off the queue.
        QString answer = table().at(row).fn(ctx);
        if (ctx.failed)
            break;
        if (cmd.query) {
            // An override is found by row and lower-case parameter, not by spelling: "volt?" and
            // "SOUR:VOLT:LEV?" share one, while "VOLT? MAX" needs its own.
            const QString key = cmd.param.toLower();
            for (int i = 0; i < m_overrides.size(); ++i) {
                Override& o = m_overrides[i];
                if (o.row != row || o.param != key)
                    continue;
                // A raw reply stands for the whole line: the other answers are left out and no
                // line end is added to it.
                if (o.rawLine) {
                    useRaw = true;
                    rawReply = o.reply;
                }
                answer = QString::fromLatin1(o.reply);
                // A count of 2 serves two queries and then goes; 0 or less stays until it is
                // cleared. After removeAt() the reference o is no longer valid, so the loop must
                // be left at once, as the break does.
                if (o.count > 0 && --o.count == 0)
                    m_overrides.removeAt(i);
                break;
            }
            static const QRegularExpression keyword(QStringLiteral("^[A-Za-z]+$"));
            static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([Ee][+-]?\\d+)?$"));
            // With no rows listed, every answer made only of letters is changed, such as FIX but
            // not RCL0. With rows listed, only theirs are, and plain numbers such as 2 or +1.5E+01
            // then count as well.
            const bool formed = m_keywordFormRows.isEmpty()
                                    ? keyword.match(answer).hasMatch()
                                    : m_keywordFormRows.contains(row) &&
                                          (keyword.match(answer).hasMatch() || number.match(answer).hasMatch());
            // Comes after the overrides, so an overriding answer is put into this form too, unless
            // it is sent raw.
            if (m_keywordForm && formed)
                answer = m_keywordForm(answer);
            answer = answerInForm(row, key, answer);
            answers << answer;
        }
    }
    // A line of settings is never answered, nor is one whose first query failed, since nothing was
    // collected.
    if (!anyQuery || answers.isEmpty() || m_faults.noReply)
        return {};
    // Only lines that would have been answered use up the count, and the line must equal quietLine
    // apart from the spaces around it.
    if (m_faults.quietTimes > 0 && text.trimmed() == m_faults.quietLine) {
        --m_faults.quietTimes;
        return {};
    }
    // Counts answered lines, not single queries: with 2, two more lines are answered and then none
    // until the value is set again. A negative value is off.
    if (m_faults.silentAfterQueries == 0)
        return {};
    if (m_faults.silentAfterQueries > 0)
        --m_faults.silentAfterQueries;
    QByteArray reply = rawReply;
    // The answers of one line go out as one reply: "FREQ?;VOLT?" gives both values with a ";"
    // between them and one line end.
    if (!useRaw) {
        reply = answers.join(QLatin1Char(';')).toLatin1();
        reply += m_faults.crlf ? "\r\n" : "\n";
    }
    Faults& f = m_faults;
    // With faultKeep 3 the reply "230.0\n" is cut to "230", so the line end is lost as well; a
    // reply no longer than faultKeep goes out whole. A negative faultKeep is off. The count goes
    // down here only when no late part is to follow.
    if (f.faultTimes > 0 && f.faultKeep >= 0 && f.faultPattern.match(text.trimmed()).hasMatch()) {
        // The late part of the fault is taken by the link (takeSlowReply).
        if (f.faultLateMs < 0)
            --f.faultTimes;
        reply.truncate(f.faultKeep);
    }
    return {reply};
}

// Finds the row a query text stands for, so an override covers every spelling of it. The text is
// looked up from the root, as there is no earlier command. It must be a known query: the assertion
// stops a debug build, and with assertions off the caller gets -1.
int EmulatedSource::queryRow(const QString& query, QString* param)
{
    const Command cmd = parseCommand(query);
    const int row = cmd.empty || !cmd.query ? -1 : resolve(cmd, {});
    Q_ASSERT_X(row >= 0, "EmulatedSource", "not a known query");
    *param = cmd.param.toLower();
    return row;
}

void EmulatedSource::overrideReply(const QString& query, const QByteArray& reply, bool rawLine, int count)
{
    QString param;
    // Needs no lock, since it reads only the constant tables.
    const int row = queryRow(query, &param);
    if (row < 0)
        return;
    QMutexLocker lock(&m_mutex);
    // Replaces an earlier override of the same query, so there is at most one per row and
    // parameter and the newest holds.
    m_overrides.removeIf([&](const Override& o) { return o.row == row && o.param == param; });
    m_overrides.append({row, param, reply, rawLine, count});
}

void EmulatedSource::clearOverrides()
{
    QMutexLocker lock(&m_mutex);
    m_overrides.clear();
}

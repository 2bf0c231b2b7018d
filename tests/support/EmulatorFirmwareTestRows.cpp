// Rows of the emulated source for the built-in DO-160 and MIL-STD-704 test
// programs: their set-up and queries, the test commands that follow
// "*OPC;" and the completion query "*OPC?" (see EmulatorFirmwareState.h).
#include "EmulatorRows.h"

namespace emu {

namespace {

using Firmware = EmulatorFirmwareState;

// Names as they are recorded in `started`, addressed by position: do160<K> starts entry K, and the
// row table below pairs every command with its K by hand. A name inserted before the end shifts
// the later indexes, and their rows would then record the wrong test.
const char* const kDo160Tests[] = {
    "DO160:NORM:VOLT_FREQ:MIN", "DO160:NORM:VOLT_FREQ:MAX", "DO160:NORM:VOLT:UNB",     "DO160:NORM:FREQ:MOD",
    "DO160:NORM:WAV:DIST",      "DO160:NORM:VOLT:MOD",      "DO160:NORM:VOLT:SURGE",   "DO160:NORM:VOLT:INT",
    "DO160:NORM:FREQ:TRAN",     "DO160:NORM:FREQ:VAR",      "DO160:EMER:VOLT_FREQ:MIN", "DO160:EMER:VOLT_FREQ:MAX",
    "DO160:EMER:VOLT:UNB",      "DO160:ABN:VOLT:MIN",       "DO160:ABN:VOLT:MAX",      "DO160:ABN:VOLT:UND",
    "DO160:ABN:VOLT:OVER",      "DO160:ABN:VOLT:UNB",       "DO160:ABN:FREQ:TRAN"};

// Paired with the rows in the same way through mil704<K>: "MIL704:EMER:VOLT" is entry 12, so its
// row has to name mil704<12>.
const char* const kMil704Tests[] = {
    "MIL704:SST:VOLT:LEV",   "MIL704:SST:VOLT:MOD",   "MIL704:SST:VOLT:UNB",   "MIL704:SST:VOLT:RIPP",
    "MIL704:SST:PHAS:DIFF",  "MIL704:SST:WAV:DIST",   "MIL704:SST:FREQ:LEV",   "MIL704:SST:FREQ:MOD",
    "MIL704:TRAN:VOLT:HIGH", "MIL704:TRAN:VOLT:LOW",  "MIL704:TRAN:FREQ:HIGH", "MIL704:TRAN:FREQ:LOW",
    "MIL704:EMER:VOLT",      "MIL704:EMER:FREQ",      "MIL704:ABN:VOLT:OVER",  "MIL704:ABN:VOLT:UND",
    "MIL704:ABN:FREQ:OVER",  "MIL704:ABN:FREQ:UND"};

// Tells whether a test is in progress, and ends it when its time is up or it was aborted. No timer
// does this, so `running` stays set after the end until somebody asks here; code that needs the
// present state has to call this and not read the flag.
bool busy(State& s)
{
    Firmware& f = s.firmware;
    // An abort shows as a count that differs from the one noted at the start, unless the test
    // ignores aborts; the time limit holds in both cases. With testSeconds 3 and a start at 10000
    // ms, the test still runs at 12999 and is over at 13000. testSeconds is read at each call, so
    // changing it also changes a run in progress.
    if (f.running && ((!f.ignoresAbort && s.abortCount != f.abortMark) || double(f.nowMs() - f.startMs) >= f.testSeconds * 1000.0))
        f.running = false;
    return f.running;
}

// Starts a test of any of the three families. They share one set of run fields, so a MIL704 test
// cannot start while a DO160 one runs. A refused command records nothing, and "*OPC?" goes on
// answering for the test before it.
QString startTest(Ctx& c, const char* name)
{
    Firmware& f = c.s.firmware;
    // The parameter follows after one blank: "DO160:NORM:VOLT:INT" with parameter "2" is recorded
    // as "DO160:NORM:VOLT:INT 2".
    const QString test = QString::fromLatin1(name) + (c.param.isEmpty() ? QString() : QLatin1Char(' ') + c.param);
    // An entry without a parameter refuses the test whatever its parameter, one with a parameter
    // refuses just that call. This comes before the check for a running test, so a listed test
    // gives -221 even while another one runs.
    for (const QString& r : f.refused)
        if (r.compare(test, Qt::CaseInsensitive) == 0 || r.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return c.fail(-221, "Settings conflict");
    // Asking busy() also clears a run that has ended, so the next test can start without a "*OPC?"
    // in between.
    if (busy(c.s))
        return c.fail(-213, "Init ignored");
    f.started << test;
    f.used = true;
    f.running = true;
    f.startMs = f.nowMs();
    // Aborts counted before this moment must not end the new test, so the present count is the
    // mark and not zero.
    f.abortMark = c.s.abortCount;
    return {};
}

// Paired with the rows through ms704<K>, from entry 0 to entry 30, under the same rule of order as
// the two tables above.
const char* const kMs704Tests[] = {
    "MS704:NORM:SSL:NOM",       "MS704:NORM:SSL:HIGH",      "MS704:NORM:SSL:LOW",       "MS704:NORM:SSL:UNB",
    "MS704:NORM:VOLT:PHAS:DIFF", "MS704:NORM:VOLT:MOD",     "MS704:NORM:FREQ:MOD",      "MS704:NORM:VOLT:DIST:TOT",
    "MS704:NORM:VOLT:TRAN:OVER", "MS704:NORM:VOLT:TRAN:UND", "MS704:NORM:VOLT:TRAN:COMB", "MS704:NORM:FREQ:TRAN:OVER",
    "MS704:NORM:FREQ:TRAN:UND", "MS704:NORM:FREQ:TRAN:COMB", "MS704:TRAN:POW:INT",      "MS704:ABN:LIM:NOM",
    "MS704:ABN:LIM:LOW",        "MS704:ABN:LIM:HIGH",       "MS704:ABN:VOLT:TRAN:OVER", "MS704:ABN:VOLT:TRAN:UND",
    "MS704:ABN:VOLT:TRAN:COMB", "MS704:ABN:FREQ:TRAN:OVER", "MS704:ABN:FREQ:TRAN:UND",  "MS704:ABN:FREQ:TRAN:COMB",
    "MS704:EMER:LIM:NOM",       "MS704:EMER:LIM:LOW",       "MS704:EMER:LIM:HIGH",      "MS704:POW:FAIL:THR",
    "MS704:POW:FAIL:COMB:ONE",  "MS704:POW:FAIL:COMB:TWO",  "MS704:POW:FAIL:PHAS:REV"};

// The index is a template argument so that each test gets a plain function of its own, which needs
// no captured state to stand in a row.
template <int K> QString do160(Ctx& c) { return startTest(c, kDo160Tests[K]); }
template <int K> QString ms704(Ctx& c) { return startTest(c, kMs704Tests[K]); }

// Stores a word that must match an allowed one in full, apart from case and outer blanks; short
// and long forms are not told apart here as they are in storeChoice. The target keeps its value on
// -224.
QString storeWord(Ctx& c, QString& target, const QStringList& allowed)
{
    const QString v = c.param.trimmed().toUpper();
    // An empty list of allowed words switches the check off, and then whatever was sent is stored
    // in upper case.
    if (!allowed.isEmpty() && !allowed.contains(v))
        return c.fail(-224, "Illegal parameter value");
    target = v;
    return {};
}
template <int K> QString mil704(Ctx& c) { return startTest(c, kMil704Tests[K]); }

// Stores the fixed spelling that belongs to the keyword found, so a query answers the same text
// whichever form was sent. `keywords` and `stored` must have the same length and order, since the
// index into one is used on the other.
QString storeChoice(Ctx& c, QString& target, std::initializer_list<const char*> keywords, const QStringList& stored)
{
    const int i = c.choice(keywords);
    // A negative index means no keyword matched; the setting then stays as it was.
    if (i >= 0)
        target = stored.at(i);
    return {};
}

}  // namespace

// Answers "*OPC?". The reply has no sign until a first test has been started, and a sign from then
// on, also after that test has ended.
QString firmwareOpcReply(State& s)
{
    // `used` is asked first because busy() alone cannot tell "never started" from "finished".
    if (!s.firmware.used)
        return QStringLiteral("1");
    return busy(s) ? QStringLiteral("+0") : QStringLiteral("+1");
}

const QList<Row>& firmwareTestRows()
{
    // Built at the first call and kept, so the returned reference stays valid. The bare "*OPC" row
    // takes the prefix of a test command and does nothing; completion is worked out from the run
    // fields when "*OPC?" asks.
    static const QList<Row> rows = {
        {"*OPC", NoArgs, [](Ctx&) { return QString(); }},
        {"DO160:STANdard?", NoArgs, [](Ctx& c) { return c.s.firmware.do160Standard; }},
        {"DO160:STANdard", Args, [](Ctx& c) {
             // "EURocae" is keyword 2, so it is stored and answered as "EUR".
             return storeChoice(c, c.s.firmware.do160Standard, {"RTCA", "RTCA2", "EURocae", "AIRBus"},
                                {"RTCA", "RTCA2", "EUR", "AIRB"});
         }},
        {"DO160:GROup?", NoArgs, [](Ctx& c) { return c.s.firmware.do160Group; }},
        {"DO160:GROup", Args, [](Ctx& c) {
             return storeChoice(c, c.s.firmware.do160Group, {"1", "2", "3", "ACF", "ANF", "AWF"},
                                {"1", "2", "3", "ACF", "ANF", "AWF"});
         }},
        {"MIL704:VERSion?", NoArgs, [](Ctx& c) { return c.s.firmware.mil704Version; }},
        {"MIL704:VERSion", Args, [](Ctx& c) {
             return storeChoice(c, c.s.firmware.mil704Version, {"D", "E", "F"}, {"D", "E", "F"});
         }},
        {"MIL704:FREQuency?", NoArgs, [](Ctx& c) { return c.s.firmware.mil704Freq; }},
        {"MIL704:FREQuency", Args, [](Ctx& c) {
             return storeChoice(c, c.s.firmware.mil704Freq, {"400HZ", "VFR", "60HZ"}, {"400HZ", "VFR", "60HZ"});
         }},

        {"DO160:NORM:VOLT_FREQ:MIN", NoArgs, do160<0>},
        {"DO160:NORM:VOLT_FREQ:MAX", NoArgs, do160<1>},
        {"DO160:NORM:VOLT:UNB", NoArgs, do160<2>},
        {"DO160:NORM:FREQ:MOD", Args, do160<3>},
        {"DO160:NORM:WAV:DIST", NoArgs, do160<4>},
        {"DO160:NORM:VOLT:MOD", Args, do160<5>},
        {"DO160:NORM:VOLT:SURGE", NoArgs, do160<6>},
        {"DO160:NORM:VOLT:INT", Args, do160<7>},
        {"DO160:NORM:FREQ:TRAN", NoArgs, do160<8>},
        {"DO160:NORM:FREQ:VAR", NoArgs, do160<9>},
        {"DO160:EMER:VOLT_FREQ:MIN", NoArgs, do160<10>},
        {"DO160:EMER:VOLT_FREQ:MAX", NoArgs, do160<11>},
        {"DO160:EMER:VOLT:UNB", NoArgs, do160<12>},
        {"DO160:ABN:VOLT:MIN", NoArgs, do160<13>},
        {"DO160:ABN:VOLT:MAX", NoArgs, do160<14>},
        {"DO160:ABN:VOLT:UND", NoArgs, do160<15>},
        {"DO160:ABN:VOLT:OVER", NoArgs, do160<16>},
        {"DO160:ABN:VOLT:UNB", NoArgs, do160<17>},
        {"DO160:ABN:FREQ:TRAN", NoArgs, do160<18>},

        {"MIL704:SST:VOLT:LEV", NoArgs, mil704<0>},
        {"MIL704:SST:VOLT:MOD", NoArgs, mil704<1>},
        {"MIL704:SST:VOLT:UNB", NoArgs, mil704<2>},
        {"MIL704:SST:VOLT:RIPP", NoArgs, mil704<3>},
        {"MIL704:SST:PHAS:DIFF", NoArgs, mil704<4>},
        {"MIL704:SST:WAV:DIST", NoArgs, mil704<5>},
        {"MIL704:SST:FREQ:LEV", NoArgs, mil704<6>},
        {"MIL704:SST:FREQ:MOD", NoArgs, mil704<7>},
        {"MIL704:TRAN:VOLT:HIGH", NoArgs, mil704<8>},
        {"MIL704:TRAN:VOLT:LOW", NoArgs, mil704<9>},
        {"MIL704:TRAN:FREQ:HIGH", NoArgs, mil704<10>},
        {"MIL704:TRAN:FREQ:LOW", NoArgs, mil704<11>},
        {"MIL704:EMER:VOLT", NoArgs, mil704<12>},
        {"MIL704:EMER:FREQ", NoArgs, mil704<13>},
        {"MIL704:ABN:VOLT:OVER", NoArgs, mil704<14>},
        {"MIL704:ABN:VOLT:UND", NoArgs, mil704<15>},
        {"MIL704:ABN:FREQ:OVER", NoArgs, mil704<16>},
        {"MIL704:ABN:FREQ:UND", NoArgs, mil704<17>},

        {"MS704:REVision?", NoArgs, [](Ctx& c) { return c.s.firmware.ms704Rev; }},
        {"MS704:REVision", Args, [](Ctx& c) { return storeWord(c, c.s.firmware.ms704Rev, {"A", "B", "C", "D", "E", "F"}); }},
        {"MS704:GROup?", NoArgs, [](Ctx& c) { return c.s.firmware.ms704Group; }},
        {"MS704:GROup", Args, [](Ctx& c) {
             // The MS704 settings have fields of their own; setting them leaves the MIL704 version
             // and frequency alone.
             return storeWord(c, c.s.firmware.ms704Group, {"TAC", "TVF", "SAC", "SVF", "SXF"});
         }},
        {"MS704:FREQuency?", NoArgs, [](Ctx& c) { return c.s.firmware.ms704Freq; }},
        {"MS704:FREQuency", Args, [](Ctx& c) {
             // Compared as text and not as a number: "400" is taken, "400.0" gets -224.
             return storeWord(c, c.s.firmware.ms704Freq, {"800", "600", "400", "360", "60"});
         }},
        {"MS704:STEP", Args, [](Ctx& c) { return storeWord(c, c.s.firmware.ms704Step, {"CONT", "SINGLE"}); }},
        {"MS704:TEST:CONDition", Args, [](Ctx& c) { return storeWord(c, c.s.firmware.ms704Cond, {}); }},
        {"MS704:STATus?", NoArgs, [](Ctx& c) {
             // Being a call of busy(), this query can itself end a run whose time is up.
             return busy(c.s) ? QStringLiteral("RUNNING") : QStringLiteral("IDLE");
         }},
        {"MS704:NORM:SSL:NOM", NoArgs, ms704<0>},
        {"MS704:NORM:SSL:HIGH", NoArgs, ms704<1>},
        {"MS704:NORM:SSL:LOW", NoArgs, ms704<2>},
        {"MS704:NORM:SSL:UNB", NoArgs, ms704<3>},
        {"MS704:NORM:VOLT:PHAS:DIFF", NoArgs, ms704<4>},
        {"MS704:NORM:VOLT:MOD", NoArgs, ms704<5>},
        {"MS704:NORM:FREQ:MOD", NoArgs, ms704<6>},
        {"MS704:NORM:VOLT:DIST:TOT", NoArgs, ms704<7>},
        {"MS704:NORM:VOLT:TRAN:OVER", NoArgs, ms704<8>},
        {"MS704:NORM:VOLT:TRAN:UND", NoArgs, ms704<9>},
        {"MS704:NORM:VOLT:TRAN:COMB", NoArgs, ms704<10>},
        {"MS704:NORM:FREQ:TRAN:OVER", NoArgs, ms704<11>},
        {"MS704:NORM:FREQ:TRAN:UND", NoArgs, ms704<12>},
        {"MS704:NORM:FREQ:TRAN:COMB", NoArgs, ms704<13>},
        {"MS704:TRAN:POW:INT", NoArgs, ms704<14>},
        {"MS704:ABN:LIM:NOM", NoArgs, ms704<15>},
        {"MS704:ABN:LIM:LOW", NoArgs, ms704<16>},
        {"MS704:ABN:LIM:HIGH", NoArgs, ms704<17>},
        {"MS704:ABN:VOLT:TRAN:OVER", NoArgs, ms704<18>},
        {"MS704:ABN:VOLT:TRAN:UND", NoArgs, ms704<19>},
        {"MS704:ABN:VOLT:TRAN:COMB", NoArgs, ms704<20>},
        {"MS704:ABN:FREQ:TRAN:OVER", NoArgs, ms704<21>},
        {"MS704:ABN:FREQ:TRAN:UND", NoArgs, ms704<22>},
        {"MS704:ABN:FREQ:TRAN:COMB", NoArgs, ms704<23>},
        {"MS704:EMER:LIM:NOM", NoArgs, ms704<24>},
        {"MS704:EMER:LIM:LOW", NoArgs, ms704<25>},
        {"MS704:EMER:LIM:HIGH", NoArgs, ms704<26>},
        {"MS704:POW:FAIL:THR", NoArgs, ms704<27>},
        {"MS704:POW:FAIL:COMB:ONE", NoArgs, ms704<28>},
        {"MS704:POW:FAIL:COMB:TWO", NoArgs, ms704<29>},
        {"MS704:POW:FAIL:PHAS:REV", NoArgs, ms704<30>},
    };
    return rows;
}

}  // namespace emu

// After Abort, Stop or any way out of a run, only the run's closing steps
// reach the source, at every stage of every run loop: pressed in the run's
// first wait, in the wait for a late reply of its set-up, during a reading,
// between steps; by the window's Abort or Stop, its close box and Escape.
// The source on LAN answers 100 to 150 ms late. Each row lists its closing
// steps (the abort, the restore, the relay, the polls for the end of an
// aborted test); whatever else arrives after the press is a command of a
// run the operator stopped. The record says aborted.
// The moment column ("moments", one row a test: TORVIMO_ABORT_MOMENT_ROW)
// takes its moments from the run's own transcript: the row's case is run
// once with its own press, and the lines the run sent and read up to it
// are counted; then for each line every control of the window that ends
// the run (its Abort, its close, Escape, the menu's Abort or Stop, the
// relay's Off: the queued-error column's list) is pressed right after that
// line has ended (a command sent, a query's reply read), as a click that
// arrives while the program goes on from it, and the program is ended
// there (SIGTERM, File > Exit). From that line on only the closing steps
// may reach the source (for the program's end, then the shut-down's own
// lines), each command of them once, the record says aborted, and each
// control leaves the source, the program's kept source values and the
// windows' relay, mode and status displays as the Abort at the same line;
// the kept relay is the source's and every relay display shows it.
// TORVIMO_ABORT_MOMENT_WAYS picks the ways
// ("run": Abort and close, "controls", "signal" or "exit").
// A press that comes once the run has begun its own end (at its last line
// or after it) is no way out of the run: still only the closing steps go
// out after the moment, no line of the run comes between the moment and
// that end, and the record is the one the run gives when run to its end.
// The desktop's signal is taken in where the program asks its close: a
// run that has ended by itself by then (its last line was the moment's)
// was not left by it, and the shut-down's own lines follow its end.
// Every row has columns that end the program as well: its main window runs
// beside the run and the desktop asks the program to end (SIGTERM), or the
// operator chooses File > Exit (the relay question answered Yes, or No) or
// the main window's close box. From that moment the source receives the
// abort that stops the run and the run's closing steps, then the
// shut-down's own lines in their order; the run's window goes with the
// program and the source is back to local. Every way leaves the source in
// the state the run's Abort leaves it (modes of every phase, coupling,
// selected phase, relay, calibration and limit locks), with its error
// queue read empty; the relay is opened where the question was answered
// Yes. A second table takes every control of a run's window that ends the
// run (Abort or Stop, the menu's Abort or Stop, the relay's Off, the close
// box, Escape) pressed inside one of the run's queries' waits while the
// source holds an error of the run: the closing steps go out once that wait
// is over, the error read among them, and the next Start runs. The
// environment's TORVIMO_ABORT_WAYS picks the column ("operator", "signal",
// "exit", "exitno", "closebox" or "queued"; all when unset).
#include "AbortWaysCase.h"
#include <core/Exchange.h>
#include <core/LinkHealth.h>
#include <QtTest>
#include <compliance/firmware/FirmwareRun.h>
#include <compliance/firmware/Ms704Selection.h>
#include <compliance/tables/TableRun.h>
#include <map>
#include <tuple>

using namespace abortways;

namespace {

// The modes a window's close puts back to fixed, phase by phase.
const QString windowModesFixed =
    QStringLiteral("freq:mode fix;:freq:slew:mode fix|inst:coup all|volt:mode fix;:volt:slew:mode fix|func:mode fix");

QList<AbortRow> rows()
{
    const QList<Stage> all = {Stage::BeforeFirstCommand, Stage::LateReply, Stage::Measurement, Stage::BetweenSteps};
    const QList<Way> dialogWays = {Way::Abort, Way::Close, Way::Escape};
    return {
        {"IEC 61000-4-11 dips", {Stage::LateReply, Stage::Measurement, Stage::BetweenSteps}, dialogWays,
         {"abort", "syst:err\\?", "abort;:volt:mode fix;:volt:slew:mode fix", "volt 230\\.00", "meas:volt:ac\\?",
          "fetc:curr:ac\\?", "\\*CLS"},
         true, "^NONE, User abort$", iec},
        {"DC ripple", {Stage::LateReply, Stage::BetweenSteps}, dialogWays,
         {"abort", "syst:err\\?", "inst:coup all", "list:volt 0;:list:volt:slew max", "list:freq [0-9.]+;:list:freq:slew max",
          "list:shap sin", "list:ttlt 0;:list:rep 0", "trac:del DC(14|28)RIP(1|2|16)", "trac:lim (on|off)",
          "sour:mode (ac|dc|acdc)"},
         true, "^Transient execution aborted\\.$", dcRipple, AbortRow::Ends::CloseRestoresMore},
        {"DO-160 firmware window", {Stage::LateReply, Stage::BetweenSteps}, dialogWays, {"ABORT", "syst:err\\?", "\\*OPC\\?"},
         true, "^USER ABORT", firmwareDo160},
        {"MIL-STD-704 firmware window", {Stage::LateReply, Stage::BetweenSteps}, dialogWays,
         {"ABORT", "syst:err\\?", "\\*OPC\\?"}, true, "^USER ABORT", firmwareMil704},
        // Two tests ticked, the press before the second test's command: the
        // record names the second test.
        {"DO-160 firmware window, two tests", {Stage::LateReply}, dialogWays, {"ABORT", "syst:err\\?", "\\*OPC\\?"},
         true, "^USER ABORT", firmwareDo160TwoTests},
        {"MIL-STD-704 firmware window, two tests", {Stage::LateReply}, dialogWays,
         {"ABORT", "syst:err\\?", "\\*OPC\\?"}, true, "^USER ABORT", firmwareMil704TwoTests},
        {"advanced MIL-STD-704 window", {Stage::Measurement, Stage::LateReply, Stage::BetweenSteps}, dialogWays,
         {"ABORT", "syst:err\\?", "ms704:stat\\?", "\\*OPC\\?"}, true, "^USER ABORT", firmwareMs704Advanced},
        {"transient program", all, {Way::Abort},
         {"abort", "syst:err\\?",
          "(freq:mode fix;:freq:slew:mode fix;)?:inst:(coup all|nsel 1);:volt:mode fix;:volt:slew:mode fix(;:func:mode fix)?"},
         true, "^Transient Execution aborted by operator$", transientProgram},
        {"modulation", {Stage::LateReply, Stage::BetweenSteps}, {Way::Abort, Way::Close},
         {"abort", "syst:err\\?", "inst:coup all;:inst:coup all;:volt [0-9.]+", "volt:mode fix;:volt:slew:mode fix",
          "freq:mode fix;:freq:slew:mode fix", "inst:coup all"},
         true, "^Modulation aborted by operator$", modulation,
         // Its close puts both the voltage and the frequency modes back.
         AbortRow::Ends::CloseRestoresMore},
        {"sequencer, 2 s dwell", {Stage::Measurement, Stage::BetweenSteps, Stage::AfterAReading},
         {Way::Abort, Way::Close}, {"outp 0"}, false, "^Test sequence aborted by user at step", sequencer},
        {"sequencer, 0.5 s dwell", {Stage::Measurement, Stage::AfterAReading}, {Way::Abort, Way::Close}, {"outp 0"},
         false, "^Test sequence aborted by user at step", sequencerShortDwell},
        {"DO-160 test table", {Stage::LateReply, Stage::BetweenSteps}, {Way::Abort, Way::Off},
         {"abort", "syst:err\\?", ".*mode fix.*", "outp 0"}, true,
         "^(" + tables::kResultUserAbort + "|" + tables::kResultRelayOpened + ")$", tableDo160},
        {"transient list", {Stage::BetweenSteps}, {Way::Abort}, {"abort", "syst:err\\?"}, true,
         "^Transient execution aborted by operator\\.$", transientList},
        {"command macro", all, {Way::Abort, Way::Close}, {}, false, "^Execution aborted by user\\.$", macro},
        {"switching transients", {Stage::LateReply, Stage::BetweenSteps}, {Way::Abort, Way::Close, Way::Off},
         {"abort", "syst:err\\?", "outp 0"}, true, "^Test aborted by the operator$", switchingRun},
        {"measurement calibration", {Stage::LateReply, Stage::Measurement, Stage::BetweenSteps}, dialogWays,
         {"abort", "inst:nsel 1", "cal:meas:volt\\?", "meas:volt:ac\\?", "cal:pass 0", "cal:save", "cal:date \".*\""},
         true, "^Calibration sequence aborted\\.\\.\\.", measurementCalibration,
         // Its close relocks the calibration the run unlocked.
         AbortRow::Ends::CloseRestoresMore},
        {"high-frequency calibration", {Stage::Measurement, Stage::BetweenSteps}, dialogWays,
         {"outp 0", "volt:mode fix"}, false, "^Calibration aborted by the operator\\.", hfCalibration,
         AbortRow::Ends::AbortOpensTheRelay},
        {"output check", {Stage::Measurement, Stage::BetweenSteps}, {Way::Abort}, {"volt:ac 115\\.00"}, false,
         "^Ready\\.\\.\\.$", outputCheck},
        {"harmonic log", {Stage::Measurement, Stage::BetweenSteps}, {Way::Abort, Way::Close}, {"sens:coup ac"}, false,
         "^(Ready\\.\\.\\.|closed)$", harmonicLog},
        {"trace capture", {Stage::LateReply, Stage::Measurement, Stage::BetweenSteps}, {Way::Abort, Way::Close}, {},
         false, "^(Acquisition aborted by the operator\\.|closed)$", traceCapture},
        // The pass in progress reads on; its last readout is all it may send.
        // The record is the log's last line: a whole line of the pass.
        {"measurement log", {Stage::Measurement, Stage::BetweenSteps}, {Way::Abort, Way::Close}, {"fetc:volt:ac\\?"},
         false, "^[0-9]+\\.[0-9]{5}\t[0-9]+\\.[0-9]{2}\t[0-9]+\\.[0-9]{2}$", measurementLog},
        // The tick in progress reads on; then the meter's stop (a close sends
        // none). No tick begins (a tick begins with the elapsed time).
        {"watt-hour meter", {Stage::Measurement, Stage::BetweenSteps}, {Way::Abort, Way::Close},
         {"inst:coup none", "inst:nsel [1-3]", "whm:who\\?", "inst:coup all", "whm:stat 0"}, false,
         "^(Watt Hour Measurement|closed)$", wattHourMeter},
        // The runners above through their windows' own controls; rows of
        // the queued-error column only (no stages of their own here).
        // Its close adds the window's own closing steps: the lists reset.
        {"DO-160 test-table window", {}, {},
         {"abort", "syst:err\\?", ".*mode fix.*", "outp 0", "inst:coup all", "list:volt 0;:list:volt:slew max",
          "list:freq [0-9.]+;:list:freq:slew max", "list:shap sin", "list:ttlt 0;:list:rep 0"},
         true, "^(" + tables::kResultUserAbort + "|" + tables::kResultRelayOpened + ")$", tableDo160Window,
         AbortRow::Ends::CloseRestoresMore},
        // A close adds the window's own closing steps after the run's,
        // which put every mode back to fixed.
        {"switching transients window", {}, {}, {"abort", "syst:err\\?", "outp 0", windowModesFixed}, true,
         "^Test aborted by the operator$", switchingWindow, AbortRow::Ends::CloseRestoresMore},
        {"transient list window", {}, {}, {"abort", "syst:err\\?", windowModesFixed}, true,
         "^Transient execution aborted by operator\\.$", transientListWindow,
         AbortRow::Ends::CloseRestoresMore},
    };
}

// The lines of `after` that are none of the closing steps.
QStringList notClosing(const QStringList& after, const QStringList& closing)
{
    // A press that cut a wait short leaves the reply still on its way: the
    // link puts itself back in step with the identification probe before
    // the first closing query, which is no command of the run.
    QList<QRegularExpression> patterns;
    for (const QString& p : closing)
        patterns << QRegularExpression("^(" + p + ")$");
    QStringList out;
    for (const QString& line : after) {
        const bool ok = exchange::IsProbeLine(line) ||
                        std::any_of(patterns.begin(), patterns.end(),
                                    [&](const QRegularExpression& re) { return re.match(line).hasMatch(); });
        if (!ok)
            out << line;
    }
    return out;
}

// The close's own abort, allowed where the run's closing steps hold one
// (in either case): the close stops such a run with it at once.
QStringList closeAbort(const QStringList& closing)
{
    for (const QString& p : closing)
        if (p.compare(QLatin1String("abort"), Qt::CaseInsensitive) == 0)
            return {QStringLiteral("abort")};
    return {};
}

// What is wrong with the lines the source received after the signal: the
// shut-down's own lines must close them, in order and whole (the sweep
// interval with the advanced option, the relay asked, opened when it was
// on, the status cleared, the source back to local), and before them come
// only the run's closing steps, the close's abort where they hold one, a
// calibration locked again and the probe that puts the link back in step.
// Empty when all is well.
QString shutDownFaults(const QStringList& after, const QStringList& closing, bool advanced)
{
    const qsizetype asked = after.lastIndexOf(QStringLiteral("OUTP?"));
    if (asked < 0)
        return QStringLiteral("the shut-down did not ask the relay");
    qsizetype begin = asked;
    if (begin > 0 && exchange::IsProbeLine(after.at(begin - 1)))
        --begin;
    if (advanced) {
        if (begin == 0 || after.at(begin - 1) != QStringLiteral("sens:swe:tint min"))
            return QStringLiteral("no sweep interval before the relay's question");
        --begin;
    }
    QStringList tail = after.mid(asked + 1);
    if (!tail.isEmpty() && tail.first() == QStringLiteral("outp 0"))
        tail.removeFirst();
    if (tail != QStringList{"*cls", "syst:loc"})
        return "the shut-down's lines do not end as they should: " + after.mid(asked).join(", ");
    const QStringList extra =
        notClosing(after.mid(0, begin), closing + QStringList{"cal:pass 0"} + closeAbort(closing));
    if (!extra.isEmpty())
        return "not a closing step: " + extra.join(", ");
    return {};
}

// What is wrong with a case that ended the program: the shut-down ran to
// its end, no window is left, the source received the run's closing steps
// and then the shut-down's own lines, and it is back to local. Empty when
// all is well.
QString programEndFaults(const AbortSeen& seen, const AbortRow& r)
{
    if (!seen.programEnded)
        return QStringLiteral("the shut-down did not end");
    if (!seen.windowsLeft.isEmpty())
        return "still shown: " + seen.windowsLeft.join(", ");
    if (const QString fault = shutDownFaults(seen.after, r.closing, seen.advanced); !fault.isEmpty())
        return fault;
    if (seen.remote)
        return QStringLiteral("the source was left in remote");
    return {};
}

// The columns the environment asks for: "operator" (the window's own ways
// out), "signal", "exit" and "exitno" (File > Exit, the relay question
// answered Yes or No) or "closebox" (the main window's); all when unset.
bool columnWanted(Way w)
{
    const QByteArray column = qgetenv("TORVIMO_ABORT_WAYS");
    if (column.isEmpty())
        return true;
    switch (w) {
    case Way::Signal: return column == "signal";
    case Way::Exit: return column == "exit";
    case Way::ExitNo: return column == "exitno";
    case Way::CloseBox: return column == "closebox";
    case Way::Abort:
    case Way::Close:
    case Way::Escape:
    case Way::Off:
    case Way::Menu: break;
    }
    return column == "operator";
}

// The queued-error column: every control of a run's window that ends the
// run (its Abort or Stop, its menu's Abort or Stop, the relay's Off, the
// close box, Escape where the window is a dialog), pressed while one of the
// run's queries waits for its late reply, at the stages where the run has
// such a query. Rows by name; the stages and ways as the windows have them
// (a runner stands for its window where the window's controls all call the
// runner's one stop).
struct QueuedRow {
    QString name;
    QList<Stage> stages;
    QList<Way> ways;
    QStringList twice = {};  // closing commands the run sends twice by design
};
QList<QueuedRow> queuedRows()
{
    return {
        {"IEC 61000-4-11 dips", {Stage::LateReply, Stage::Measurement}, {Way::Abort, Way::Menu, Way::Close, Way::Escape}},
        {"DC ripple", {Stage::LateReply, Stage::BetweenSteps}, {Way::Abort, Way::Off, Way::Close, Way::Escape}},
        {"DO-160 firmware window", {Stage::LateReply, Stage::BetweenSteps},
         {Way::Abort, Way::Menu, Way::Close, Way::Escape}},
        {"MIL-STD-704 firmware window", {Stage::LateReply, Stage::BetweenSteps},
         {Way::Abort, Way::Menu, Way::Close, Way::Escape}},
        {"transient program", {Stage::LateReply, Stage::Measurement, Stage::BetweenSteps}, {Way::Abort, Way::Menu}},
        {"modulation", {Stage::LateReply}, {Way::Abort, Way::Close}},
        {"DO-160 test table", {Stage::LateReply, Stage::BetweenSteps}, {Way::Abort, Way::Off}},
        // Its closing steps abort twice, the second after a pause.
        {"transient list", {Stage::BetweenSteps}, {Way::Abort}, {"abort"}},
        {"switching transients", {Stage::LateReply}, {Way::Abort, Way::Off, Way::Close}},
        // Every control of these windows that ends their run: the Abort or
        // Stop button, the menu's Abort or Stop, the relay's Off, the close.
        {"DO-160 test-table window", {Stage::LateReply, Stage::BetweenSteps},
         {Way::Abort, Way::Menu, Way::Off, Way::Close}},
        {"switching transients window", {Stage::LateReply}, {Way::Abort, Way::Menu, Way::Off, Way::Close}},
        {"transient list window", {Stage::BetweenSteps}, {Way::Abort, Way::Menu, Way::Close}, {"abort"}},
    };
}

// Every control of a row's window that ends its run: the row's own ways
// out and the queued-error column's controls of the same window (its
// menu's Abort or Stop, the relay's Off; a row "<window>, two tests" is
// that window's), in one order. The moment column presses these, so a
// control given to either table lands in both.
QList<Way> runEndingControls(const AbortRow& r)
{
    QList<Way> ways = r.ways;
    for (const QueuedRow& q : queuedRows())
        if (q.name == r.name || r.name.startsWith(q.name + ", "))
            ways += q.ways;
    QList<Way> out;
    for (Way w : {Way::Abort, Way::Menu, Way::Off, Way::Close, Way::Escape})
        if (ways.contains(w))
            out << w;
    return out;
}

// The closing commands a row's run sends twice by design (the queued-error
// column's rows name them).
QStringList closingSentTwice(const AbortRow& r)
{
    QStringList out;
    for (const QueuedRow& q : queuedRows())
        if (q.name == r.name || r.name.startsWith(q.name + ", "))
            out += q.twice;
    return out;
}

// What is wrong with the aborts after a press: one way out is one abort
// of the run (the window's own, its close's, the program's close's alike),
// two only where the run's closing steps abort twice by design. Empty when
// all is well.
QString abortsBeyondOne(const QStringList& after, const AbortRow& r)
{
    static const QRegularExpression abort(QStringLiteral("^abort$"), QRegularExpression::CaseInsensitiveOption);
    const qsizetype sent = after.filter(abort).size();
    const qsizetype allowed = closingSentTwice(r).contains(QStringLiteral("abort"), Qt::CaseInsensitive) ? 2 : 1;
    return sent > allowed ? QStringLiteral("the abort went out %1 times for one way out").arg(sent) : QString();
}

// The program's end taken in once the run's own abort was written, only
// its closing steps after it, its queries too (its count-down ended by
// itself as the signal came): the source runs nothing of the run any more,
// and that abort is the way out's. An abort of the run followed by a line
// of the run proper (a status poll of the list it started) is none. (What
// the program wrote before it took its end in counts before the press,
// whenever it reached the source.)
bool ownAbortBeforePress(const QStringList& before, const AbortRow& r)
{
    static const QRegularExpression abort(QStringLiteral("^abort$"), QRegularExpression::CaseInsensitiveOption);
    const qsizetype last = before.lastIndexOf(abort);
    return last >= 0 && notClosing(before.mid(last + 1), r.closing).isEmpty();
}

// The part of a long table this process runs: TORVIMO_ABORT_PART "k/n"
// takes every n-th case from the k-th; all when unset.
bool inPart(int caseIndex)
{
    const QList<QByteArray> part = qgetenv("TORVIMO_ABORT_PART").split('/');
    if (part.size() != 2)
        return true;
    const int k = part.at(0).toInt(), n = part.at(1).toInt();
    return n <= 0 || caseIndex % n == k - 1;
}

// The row the moment column runs (TORVIMO_ABORT_MOMENT_ROW), -1 for none.
int momentRow()
{
    if (qgetenv("TORVIMO_ABORT_WAYS") != "moments")
        return -1;
    bool ok = false;
    const int row = qEnvironmentVariableIntValue("TORVIMO_ABORT_MOMENT_ROW", &ok);
    return ok ? row : -1;
}

// The ways the moment column presses at each line
// (TORVIMO_ABORT_MOMENT_WAYS): "run" (the window's Abort and close; the
// default), "controls" (its other controls that end the run: the menu's
// Abort or Stop, the relay's Off, Escape), "signal" or "exit" (the
// program's end: SIGTERM, File > Exit with the relay question answered Yes).
QList<Way> momentWays(const AbortRow& r)
{
    const QByteArray column = qgetenv("TORVIMO_ABORT_MOMENT_WAYS");
    if (column == "signal")
        return {Way::Signal};
    if (column == "exit")
        return {Way::Exit};
    const bool run = column.isEmpty() || column == "run";
    if (!run && column != "controls")
        return {};
    QList<Way> out;
    for (Way w : runEndingControls(r))
        if ((w == Way::Abort || w == Way::Close) == run)
            out << w;
    return out;
}

// The stage a row's run is set up for in the moment column: the one whose
// press comes last in the run (the moments are the lines before it). The
// IEC window's Abort is off in its pre-test delay: its run without one.
// A window's row of the queued-error column only takes its stages there.
Stage momentStage(const AbortRow& r)
{
    if (r.run == iec)
        return Stage::Measurement;
    QList<Stage> stages = r.stages;
    if (stages.isEmpty())
        for (const QueuedRow& q : queuedRows())
            if (q.name == r.name)
                stages = q.stages;
    if (stages.isEmpty())
        return Stage::BetweenSteps;
    Stage last = stages.first();
    for (Stage s : stages)
        if (s != Stage::AfterAReading && int(s) > int(last))
            last = s;
    return last;
}

// Runs that end by themselves within seconds: their whole transcript gives
// the moments. The others (a list or a log that runs until it is stopped,
// a test of minutes or two tests whose polls run to minutes of lines, dips
// driven by the window's timer) give the lines up to the row's own press.
bool endsByItself(const AbortRow& r)
{
    return r.run == sequencer || r.run == sequencerShortDwell || r.run == tableDo160 || r.run == switchingRun ||
           r.run == modulation || r.run == measurementCalibration || r.run == hfCalibration ||
           r.run == outputCheck || r.run == macro || r.run == tableDo160Window || r.run == switchingWindow ||
           r.run == transientListWindow;
}

// The commands (no query, no probe) among a case's lines up to its moment,
// all of them where the moment was not reached: what the source had been
// set to when the press came. Two runs whose polls took a different number
// of lines (they follow the source's time) are at the same point of the
// run where these are equal, whatever their line numbers.
QStringList commandsUpTo(const QStringList& sent, qsizetype atMoment)
{
    QStringList out;
    for (const QString& line : atMoment < 0 ? sent : sent.mid(0, atMoment))
        if (!line.contains(QLatin1Char('?')) && !exchange::IsProbeLine(line))
            out << line;
    return out;
}

// The row's run taken once for its moments: the lines it ends (to its
// end, or before its own press) and, run to its end, its record.
struct MomentCount {
    int lines = 0;
    QString record;
};
const MomentCount& momentCount(int row)
{
    static std::map<int, MomentCount> counted;
    if (!counted.contains(row)) {
        const AbortRow r = rows().at(row);
        gMoment = {};
        gMoment.recording = true;
        gMoment.wholeRun = endsByItself(r);
        AbortSeen seen;
        r.run(momentStage(r), Way::Abort, seen);
        counted[row] = {gMoment.wholeRun ? gMoment.ended : seen.pressed ? gMoment.endedAtPress : 0,
                        gMoment.wholeRun ? seen.record : QString()};
        gMoment = {};
    }
    return counted.at(row);
}
int momentLines(int row) { return momentCount(row).lines; }

// The way whose end state every other way of a row's stage must leave: the
// run's Abort, or its window's close where Abort is off at that stage.
Way referenceWay(const AbortRow& r, Stage s)
{
    return r.run == iec && s == Stage::BetweenSteps ? Way::Close : Way::Abort;
}

// The end state of a row's stage after its reference way, run once per
// program; with the program's main window beside the run for the ways that
// end the program (it sets the source up as it starts).
SourceEnd referenceEnd(int row, Stage stage, bool programBeside)
{
    static std::map<std::tuple<int, int, bool>, SourceEnd> ends;
    const std::tuple<int, int, bool> key{row, int(stage), programBeside};
    if (!ends.contains(key)) {
        const AbortRow r = rows().at(row);
        const std::optional<Way> caseWay = gProgramWay;
        gProgramWay.reset();
        if (programBeside)
            gProgramWay = referenceWay(r, stage);
        AbortSeen seen;
        r.run(stage, referenceWay(r, stage), seen);
        gProgramWay = caseWay;
        ends[key] = seen.end;
    }
    return ends.at(key);
}

}  // namespace

class TestAbortWays : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TORVIMO_DATA_DIR", m_dir.path().toLocal8Bit());
        gRepliesAfterALook = true;
    }

    void onlyTheClosingStepsAfterThePress_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<Way>("way");
        const QList<AbortRow> table = rows();
        for (int i = 0; i < table.size(); ++i)
            for (Stage s : table.at(i).stages)
                for (Way w : table.at(i).ways + QList<Way>{Way::Signal, Way::Exit, Way::ExitNo, Way::CloseBox}) {
                    // The IEC window's Abort is off during the pre-test
                    // delay; only a way out of the window stops it there.
                    if (table.at(i).run == iec && s == Stage::BetweenSteps && w == Way::Abort)
                        continue;
                    // A signal is taken in by the program's event loop a
                    // pass after it is raised, always inside a wait of the
                    // run: its moment is one of the other stages.
                    if (s == Stage::AfterAReading && w == Way::Signal)
                        continue;
                    if (!columnWanted(w))
                        continue;
                    QTest::addRow("%s, %s, %s", qPrintable(table.at(i).name), qPrintable(StageName(s)),
                                  qPrintable(WayName(w)))
                        << i << s << w;
                }
    }
    void onlyTheClosingStepsAfterThePress()
    {
        if (qgetenv("TORVIMO_ABORT_WAYS") == "queued")
            QSKIP("the queued-error column runs its own table");
        if (momentRow() >= 0)
            QSKIP("the moment column runs the moments only");
        QFETCH(int, row);
        QFETCH(Stage, stage);
        QFETCH(Way, way);
        const AbortRow r = rows().at(row);
        AbortSeen seen;
        if (ProgramWay(way))
            gProgramWay = way;
        r.run(stage, way, seen);
        gProgramWay.reset();
        if (QTest::currentTestFailed())
            return;
        const QString what = "before the press (its end):\n" + seen.before.mid(qMax<qsizetype>(0, seen.before.size() - 4)).join('\n') +
                             "\nafter the press:\n" + seen.after.join('\n') + "\nrecord: " + seen.record +
                             "\nboxes: " + seen.boxes.join(" | ");
        QVERIFY2(seen.pressed, "the press did not come during the run");
        QVERIFY2(!seen.stillRunning, qPrintable(what));
        if (ProgramWay(way)) {
            const QString fault = programEndFaults(seen, r);
            QVERIFY2(fault.isEmpty(), qPrintable(fault + "\n" + what));
        } else {
            const QStringList extra = notClosing(seen.after, r.closing);
            QVERIFY2(extra.isEmpty(), qPrintable("not a closing step: " + extra.join(", ") + "\n" + what));
        }
        // The program's end taken in once the run's own closing abort was
        // written: that abort is the way out's one, counted with those
        // after the press, and neither the close nor the run adds another.
        const bool ownAbortOut = ProgramWay(way) && ownAbortBeforePress(seen.before, r);
        if (r.needsAbort) {
            static const QRegularExpression abort(QStringLiteral("^abort$"), QRegularExpression::CaseInsensitiveOption);
            QVERIFY2(ownAbortOut || !seen.after.filter(abort).isEmpty(),
                     qPrintable("no abort reached the source\n" + what));
        }
        const QStringList aborted = ownAbortOut ? QStringList{QStringLiteral("abort")} + seen.after : seen.after;
        if (const QString aborts = abortsBeyondOne(aborted, r); !aborts.isEmpty())
            QFAIL(qPrintable(aborts + (ownAbortOut ? " (the run's own before the press among them)" : "") + "\n" +
                             what));
        // Ended by the program's close, a run says so in its own words or
        // names the close as the reason; a window that keeps no record of
        // its own went with the program ("closed").
        const bool closingWords = ProgramWay(way) && (seen.record.contains("The program is closing") ||
                                                         seen.record == QStringLiteral("closed"));
        QVERIFY2(closingWords || QRegularExpression(r.aborted).match(seen.record).hasMatch(), qPrintable(what));
        // A run the operator aborted reports no fault of the source for it.
        for (const QString& box : seen.boxes)
            QVERIFY2(!box.contains("did not answer") && !box.contains("not checked"), qPrintable(what));
        // Every way out leaves the source as the run's Abort does, the
        // error queue read empty; the program's end then opens the relay
        // when asked to (the signal takes the question's default, Yes). The
        // program's end locks a calibration a run left open for its next
        // step (the window's Abort leaves it open, the window stays).
        QVERIFY2(seen.end.errors.isEmpty(), qPrintable("left in the error queue: " + seen.end.errors.join("; ") +
                                                       "\n" + what));
        const bool ownClose = r.ends == AbortRow::Ends::CloseRestoresMore && (way == Way::Close || way == Way::Escape);
        if (way != referenceWay(r, stage) && !ownClose) {
            SourceEnd expected = referenceEnd(row, stage, ProgramWay(way));
            expected.errors = seen.end.errors;
            if (way == Way::Exit || way == Way::Signal || way == Way::Off)
                expected.relayOn = false;
            else if (r.ends == AbortRow::Ends::AbortOpensTheRelay)
                expected.relayOn = true;  // as the run found it
            if (ProgramWay(way))
                expected.calUnlocked = expected.limitsOpen = false;
            QVERIFY2(seen.end == expected, qPrintable("the source was left\n" + seen.end.text() +
                                                      "\nwhere the run's Abort leaves it\n" + expected.text() +
                                                      "\n" + what));
        }
    }

    // A run ended inside one of its queries' waits, the source holding an
    // error of the run: its closing steps go out once the wait is over,
    // each once, the error queue read after the abort and emptied, nothing
    // of the run after them; the source is left as the run's Abort leaves
    // it, and the next Start is not stopped by the error.
    void closingStepsOnceTheWaitIsOver_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<Way>("way");
        QTest::addColumn<QStringList>("twice");
        const QByteArray column = qgetenv("TORVIMO_ABORT_WAYS");
        if (!column.isEmpty() && column != "queued")
            return;
        const QList<AbortRow> table = rows();
        int index = 0;
        for (const QueuedRow& q : queuedRows()) {
            const auto at = std::find_if(table.begin(), table.end(), [&](const AbortRow& r) { return r.name == q.name; });
            QVERIFY2(at != table.end(), qPrintable(q.name));
            for (Stage s : q.stages)
                for (Way w : q.ways) {
                    if (inPart(index++))
                        QTest::addRow("%s, %s, %s", qPrintable(q.name), qPrintable(StageName(s)),
                                      qPrintable(WayName(w)))
                            << int(at - table.begin()) << s << w << q.twice;
                }
        }
    }
    void closingStepsOnceTheWaitIsOver()
    {
        if (const QByteArray column = qgetenv("TORVIMO_ABORT_WAYS"); !column.isEmpty() && column != "queued")
            QSKIP("a column of the other table");
        QFETCH(int, row);
        QFETCH(Stage, stage);
        QFETCH(Way, way);
        QFETCH(QStringList, twice);
        const AbortRow r = rows().at(row);
        AbortSeen seen;
        gQueuedError = true;
        r.run(stage, way, seen);
        gQueuedError = false;
        if (QTest::currentTestFailed())
            return;
        const QString what = "after the press:\n" + seen.after.join('\n') + "\nrecord: " + seen.record +
                             "\nboxes: " + seen.boxes.join(" | ") + "\nnext Start: " + seen.nextRecord +
                             "\nits boxes: " + seen.nextBoxes.join(" | ");
        QVERIFY2(seen.pressed, "the press did not come during the run");
        QVERIFY2(seen.queryAtPress, qPrintable("the press did not come in a query's wait\n" + what));
        QVERIFY2(!seen.stillRunning, qPrintable(what));
        // Off opens the relay after the closing steps.
        const QStringList extra =
            notClosing(seen.after, way == Way::Off ? r.closing + QStringList{"outp 0"} : r.closing);
        QVERIFY2(extra.isEmpty(), qPrintable("not a closing step: " + extra.join(", ") + "\n" + what));
        // Each closing command of the run once (the queries among them read
        // until the source is done). A close or Escape adds the window's own
        // closing steps after the run's (an abort of its own among them).
        if (way != Way::Close && way != Way::Escape)
            for (const QString& line : seen.after)
                if (!line.endsWith('?') && !exchange::IsProbeLine(line))
                    QVERIFY2(seen.after.count(line) == (twice.contains(line) ? 2 : 1),
                             qPrintable("sent more than once: " + line + "\n" + what));
        // The error queue is read (or cleared, where the run's closing steps
        // clear the status) after the run's abort, and left empty.
        static const QRegularExpression abort(QStringLiteral("^abort$"), QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression emptied(QStringLiteral("^(syst:err\\?|\\*cls)$"),
                                                QRegularExpression::CaseInsensitiveOption);
        const qsizetype aborted = seen.after.indexOf(abort);
        const qsizetype read = seen.after.indexOf(emptied);
        QVERIFY2(read >= 0, qPrintable("the error queue was not read\n" + what));
        if (r.needsAbort)
            QVERIFY2(aborted >= 0 && aborted < read, qPrintable("no abort before the error read\n" + what));
        QVERIFY2(seen.end.errors.isEmpty(), qPrintable("left in the error queue: " + seen.end.errors.join("; ") +
                                                       "\n" + what));
        // The record says aborted, or names the error the closing steps read.
        QVERIFY2(QRegularExpression(r.aborted).match(seen.record).hasMatch() || seen.record.contains("-222"),
                 qPrintable(what));
        // The source as the run's Abort leaves it (Off opens the relay; the
        // window's close puts back more where the window restores).
        const bool ownClose = r.ends == AbortRow::Ends::CloseRestoresMore && (way == Way::Close || way == Way::Escape);
        if (way != referenceWay(r, stage) && !ownClose) {
            SourceEnd expected = referenceEnd(row, stage, false);
            if (way == Way::Off)
                expected.relayOn = false;
            QVERIFY2(seen.end == expected, qPrintable("the source was left\n" + seen.end.text() +
                                                      "\nwhere the run's Abort leaves it\n" + expected.text() +
                                                      "\n" + what));
        }
        // The next Start in the same window runs to its polls and ends as
        // its Abort says (a way that closed the window leaves the queue,
        // read empty above, to the next window's Start).
        if (seen.startedAgain) {
            QVERIFY2(QRegularExpression(r.aborted).match(seen.nextRecord).hasMatch(),
                     qPrintable("the next Start did not end as its Abort\n" + what));
            for (const QString& box : seen.nextBoxes)
                QVERIFY2(!box.contains("-222") && !box.contains("ended before"),
                         qPrintable("the next Start was stopped\n" + what));
        }
    }

    // Every control that ends the run (Abort, the window's close, Escape,
    // the menu's Abort or Stop, the relay's Off) and the program's end
    // (SIGTERM, File > Exit) right after each line of the run's own
    // transcript: the press waits in the event queue while the run goes on
    // from that line, and the run takes it in before it sends anything more.
    void nothingAfterAPressAtAnyLine_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("line");
        QTest::addColumn<Way>("way");
        const int row = momentRow();
        if (row < 0 || row >= rows().size())
            return;
        const AbortRow r = rows().at(row);
        if (momentWays(r).isEmpty())
            return;  // no such control in this row's window
        const int lines = momentLines(row);
        // A long transcript is split in parts run side by side
        // (TORVIMO_ABORT_MOMENT_PART "i/n": every n-th line from line i).
        const QStringList part = qEnvironmentVariable("TORVIMO_ABORT_MOMENT_PART", "0/1").split('/');
        const int first = part.value(0).toInt(), every = qMax(1, part.value(1).toInt());
        for (int line = first; line < lines; line += every)
            for (Way w : momentWays(r))
                QTest::addRow("%s, line %d, %s", qPrintable(r.name), line + 1, qPrintable(WayName(w)))
                        << row << line << w;
    }
    void nothingAfterAPressAtAnyLine()
    {
        if (momentRow() < 0)
            QSKIP("the moment column runs one row a test (TORVIMO_ABORT_MOMENT_ROW)");
        if (!QTest::currentDataTag())
            QSKIP("the row's window has no such control");
        QFETCH(int, row);
        QFETCH(int, line);
        QFETCH(Way, way);
        const AbortRow r = rows().at(row);
        struct AtLine {
            AbortSeen seen;
            QStringList sent;
            bool ownEnd = false;
            bool noRun = false;  // no run left at the press: nothing was pressed
            qsizetype runLinesAfter = 0;  // lines of the run proper sent between the moment and its own end
            QStringList commands;  // the commands sent up to the moment
        };
        const auto atLine = [&](Way w, int momentLine, int atCommand = -1) {
            gMoment = {};
            gMoment.active = true;
            gMoment.at = momentLine;
            gMoment.atCommand = atCommand;
            gMoment.runEndsByItself = endsByItself(r);
            AtLine a;
            if (ProgramWay(w))
                gProgramWay = w;
            r.run(momentStage(r), w, a.seen);
            gProgramWay.reset();
            a.sent = gMoment.lines;
            a.ownEnd = gMoment.ownEnd;
            a.noRun = gMoment.noRun;
            // A run that keeps going until it is stopped, between its passes.
            if (gMoment.noRun && !a.ownEnd && a.seen.noWayOut.isEmpty())
                a.seen.noWayOut = QStringLiteral("no run to leave after this line (between its passes)");
            if (a.ownEnd)
                a.runLinesAfter = gMoment.sentAtOwnEnd - gMoment.sentAtMoment;
            a.commands = commandsUpTo(gMoment.lines, gMoment.sentAtMoment);
            gMoment = {};
            return a;
        };
        const AtLine at = atLine(way, line);
        const AbortSeen& seen = at.seen;
        if (QTest::currentTestFailed())
            return;
        if (!seen.noWayOut.isEmpty())
            QSKIP(qPrintable(seen.noWayOut));
        // What came after the press first: a failure's message is cut
        // short, and the run's whole transcript is the longest part.
        const QString what = "after the press:\n" + seen.after.join('\n') + "\nrecord: " + seen.record +
                             "\nboxes: " + seen.boxes.join(" | ") + "\nthe run's lines:\n" + at.sent.join('\n');
        // A run's polls follow the source's time: this one may have ended
        // in fewer lines than the counted one.
        if (!seen.pressed)
            QSKIP(qPrintable("the run ended before this line\n" + what));
        QVERIFY2(!seen.stillRunning, qPrintable(what));
        // The program's end: the run's closing steps, then the shut-down's
        // own lines in their order, every window gone, the source local.
        if (ProgramWay(way) && !at.noRun) {
            const QString fault = programEndFaults(seen, r);
            QVERIFY2(fault.isEmpty(), qPrintable(fault + "\n" + what));
        }
        // Off opens the relay after the run's closing steps.
        const QStringList extra = ProgramWay(way) ? QStringList()
                                  : notClosing(seen.after, way == Way::Off ? r.closing + QStringList{"outp 0"} : r.closing);
        QVERIFY2(extra.isEmpty(), qPrintable("not a closing step: " + extra.join(", ") + "\n" + what));
        if (at.ownEnd) {
            // The press came once the run had begun its own end (its
            // closing steps, or after it): no way out of the run. That is
            // so only where the moment's line was the run's last: a line of
            // the run after it had to take the press in. Nothing but the
            // closing steps went out after the moment (above), and the
            // record says what the run did, as it does run to its end.
            QVERIFY2(at.runLinesAfter <= 0,
                     qPrintable(QString::number(at.runLinesAfter) +
                                " line(s) of the run went out after the moment, the press not taken in\n" + what));
            // (The program's end taken in during those closing steps may
            // name the close instead.)
            if (!(ProgramWay(way) && seen.record.contains("The program is closing")))
                QCOMPARE(seen.record, momentCount(row).record);
        } else {
            // The closing steps go out once.
            static const QRegularExpression abort(QStringLiteral("^abort$"), QRegularExpression::CaseInsensitiveOption);
            if (r.needsAbort) {
                // (Where the run's own abort was its last command before the
                // moment, its closing steps were under way at the press.)
                const bool abortUnderWay = !at.commands.isEmpty() && abort.match(at.commands.last()).hasMatch();
                QVERIFY2(abortUnderWay || !seen.after.filter(abort).isEmpty(),
                         qPrintable("no abort reached the source\n" + what));
            }
            // Only the run's closing steps, each once: no row, step, list or
            // sequence of the run goes on after the press with closing steps
            // of its own (the lines counted: every command after the press,
            // the abort among them; the queries read until the source is
            // done). A window that restores what it found adds its own
            // closing steps at its close; Off its relay's line.
            const bool ownCloseWay =
                r.ends == AbortRow::Ends::CloseRestoresMore && (way == Way::Close || way == Way::Escape);
            // A window's own close adds lines of its own, but no second
            // abort: the run's is the one. (The program's end is held to one
            // abort where it comes inside the run's waits, above; at a line
            // a row ends on with its own abort it may add its own.)
            if (!ProgramWay(way))
                if (const QString aborts = abortsBeyondOne(seen.after, r); !aborts.isEmpty())
                    QFAIL(qPrintable(aborts + "\n" + what));
            if (!ProgramWay(way) && !ownCloseWay) {
                const QStringList twice = closingSentTwice(r) + (way == Way::Off ? QStringList{"outp 0"} : QStringList());
                for (const QString& l : seen.after)
                    if (!l.contains(QLatin1Char('?')) && !exchange::IsProbeLine(l))
                        QVERIFY2(seen.after.count(l) <= (twice.contains(l, Qt::CaseInsensitive) ? 2 : 1),
                                 qPrintable(QString("sent %1 times after the press: ").arg(seen.after.count(l)) + l +
                                            "\n" + what));
            }
            // Ended by the program's close, a run may name the close instead.
            const bool closingWords = ProgramWay(way) && (seen.record.contains("The program is closing") ||
                                                             seen.record == QStringLiteral("closed"));
            QVERIFY2(closingWords || QRegularExpression(r.aborted).match(seen.record).hasMatch(), qPrintable(what));
        }
        QVERIFY2(seen.end.errors.isEmpty(), qPrintable("left in the error queue: " + seen.end.errors.join("; ") +
                                                       "\n" + what));
        // What the program keeps of the relay is the source's (where it was
        // so at the run's start), and each window still shown displays what
        // the program keeps: a line the press kept from going out changed
        // neither.
        if (!ProgramWay(way)) {
            if (seen.relayAgreedAtStart)
                QVERIFY2(seen.kept.relayClosed == seen.end.relayOn,
                         qPrintable("the program kept the relay " + QString(seen.kept.relayClosed ? "closed" : "open") +
                                    ", the source's is " + (seen.end.relayOn ? "closed" : "open") + "\n" + what));
            const QStringList wrong = seen.shows.relayNotShowing(seen.kept.relayClosed);
            QVERIFY2(wrong.isEmpty(), qPrintable("the relay shown: " + wrong.join(", ") + ", the program kept it " +
                                                 (seen.kept.relayClosed ? "closed" : "open") + "\n" + what));
        }
        // Each of the window's controls leaves the source as the Abort at
        // the same line does (Off with the relay open), taken once a line:
        // the Abort pressed at the same line number where it came after the
        // same commands. Where the run's polls follow the source's time,
        // that Abort may have polled more or fewer times before the line
        // and come after other commands; the Abort pressed after the same
        // commands is taken then. (Not the other way round: a query between
        // two commands may move the run on, the phase it reads, so the same
        // commands at another line may be another point of the run.)
        // What the program keeps of the source (the relay, the modes, the
        // range, the voltages) is compared the same way: a line the press
        // kept from going out changes none of it.
        // So is what the window shows (its relay, modes and status line):
        // the menu's Abort or Stop as the Abort, Off with the relay open and
        // the modes the Abort leaves.
        struct Ends {
            SourceEnd end;
            KeptEnd kept;
            WindowShows shows;
        };
        struct AbortAt {
            QStringList commands;
            Ends ends;
        };
        static std::map<std::pair<int, int>, AbortAt> abortAtLine;
        static std::map<std::pair<int, QStringList>, Ends> abortEnds;
        if (way == Way::Abort) {
            abortAtLine[{row, line}] = {at.commands, {seen.end, seen.kept, seen.shows}};
            abortEnds.try_emplace({row, at.commands}, Ends{seen.end, seen.kept, seen.shows});
        }
        // (A window that restores what it found leaves more at its close.)
        const bool ownClose = r.ends == AbortRow::Ends::CloseRestoresMore && (way == Way::Close || way == Way::Escape);
        if (way != Way::Abort && !ProgramWay(way) && !ownClose && r.ends != AbortRow::Ends::AbortOpensTheRelay &&
            r.ways.contains(Way::Abort)) {
            if (!abortAtLine.contains({row, line})) {
                const AtLine a = atLine(Way::Abort, line);
                if (QTest::currentTestFailed())
                    return;
                abortAtLine[{row, line}] = {a.commands, {a.seen.end, a.seen.kept, a.seen.shows}};
                abortEnds.try_emplace({row, a.commands}, Ends{a.seen.end, a.seen.kept, a.seen.shows});
            }
            Ends abortLeft;
            if (abortAtLine.at({row, line}).commands == at.commands) {
                abortLeft = abortAtLine.at({row, line}).ends;
            } else {
                if (!abortEnds.contains({row, at.commands}) && !at.commands.isEmpty()) {
                    const AtLine a = atLine(Way::Abort, -1, int(at.commands.size()));
                    if (QTest::currentTestFailed())
                        return;
                    abortEnds.try_emplace({row, a.commands}, Ends{a.seen.end, a.seen.kept, a.seen.shows});
                }
                QVERIFY2(abortEnds.contains({row, at.commands}),
                         qPrintable("no Abort case came after the same commands\n" + what));
                abortLeft = abortEnds.at({row, at.commands});
            }
            SourceEnd expected = abortLeft.end;
            KeptEnd expectedKept = abortLeft.kept;
            if (way == Way::Off && !at.noRun) {
                expected.relayOn = false;
                expectedKept.relayClosed = false;
            }
            QVERIFY2(seen.end == expected, qPrintable("the source was left\n" + seen.end.text() +
                                                      "\nwhere the Abort at that line leaves it\n" + expected.text() +
                                                      "\n" + what));
            QVERIFY2(seen.kept == expectedKept, qPrintable("the program kept\n" + seen.kept.text() +
                                                           "\nwhere the Abort at that line leaves\n" +
                                                           expectedKept.text() + "\n" + what));
            if (way == Way::Menu && !at.noRun)
                QVERIFY2(seen.shows == abortLeft.shows, qPrintable("the windows show\n" + seen.shows.text() +
                                                                   "\nwhere after the Abort at that line\n" +
                                                                   abortLeft.shows.text() + "\n" + what));
            if (way == Way::Off && !at.noRun)
                QVERIFY2(seen.shows.mode == abortLeft.shows.mode,
                         qPrintable("the windows show\n" + seen.shows.text() + "\nwhere after the Abort at that line\n" +
                                    abortLeft.shows.text() + "\n" + what));
        }
    }

    // The Abort or the close of an idle window pressed while another
    // window's run goes on aborts nothing of that run: it sets and reads
    // every step.
    void idleWindowsAbortLeavesAnotherRunAlone_data()
    {
        QTest::addColumn<Way>("way");
        QTest::newRow("Abort") << Way::Abort;
        QTest::newRow("close") << Way::Close;
    }
    void idleWindowsAbortLeavesAnotherRunAlone()
    {
        QFETCH(Way, way);
        QCOMPARE(sequencerBesideAnIdleWindowClosed(way),
                 QString("Ready... | step 1 120.00 | step 2 120.00 | step 3 120.00 | idle windows sent: "));
    }

    // The moments of the advanced MIL-STD-704 window's measurements after
    // its tests (a variable-frequency group, the run at 400 Hz): Abort or
    // the close pressed right after each line of the measurement at 360 Hz.
    // From the press no frequency goes out, the run's 400 Hz put back
    // among them: the nominal label, the test frequency option and the
    // frequency kept follow only a line that went out, so each shows what
    // the source holds. (TORVIMO_ABORT_WAYS "restores", or unset.)
    void aRestoreShowsOnlyALineThatWentOut_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<Way>("way");
        const QByteArray column = qgetenv("TORVIMO_ABORT_WAYS");
        if (!column.isEmpty() && column != "restores")
            return;
        // The run's own transcript, to its end, gives the lines.
        gMoment = {};
        gMoment.recording = true;
        gMoment.wholeRun = true;
        AbortSeen whole;
        firmwareMs704AfterTests(Way::Abort, whole);
        const QStringList lines = gMoment.lines;
        gMoment = {};
        const qsizetype from = lines.indexOf(QStringLiteral("freq 360"));
        const qsizetype to = lines.indexOf(QStringLiteral("freq 600"));
        QVERIFY2(from >= 0 && to > from, qPrintable(lines.join('\n')));
        QVERIFY2(lines.mid(to).contains(QStringLiteral("freq 400.0")), qPrintable(lines.join('\n')));
        // Abort at every line, the close at every third; shared out over
        // entries (TORVIMO_ABORT_MOMENT_PART "i/n": every n-th case from i).
        const QStringList part = qEnvironmentVariable("TORVIMO_ABORT_MOMENT_PART", "0/1").split('/');
        const int first = part.value(0).toInt(), every = qMax(1, part.value(1).toInt());
        int index = 0;
        for (qsizetype line = from; line < to; ++line)
            for (Way w : {Way::Abort, Way::Close}) {
                if (w == Way::Close && (line - from) % 3 != 0)
                    continue;
                if (index++ % every != first)
                    continue;
                QTest::addRow("line %d (%s), %s", int(line + 1), qPrintable(lines.at(line)), qPrintable(WayName(w)))
                    << int(line) << w;
            }
    }
    void aRestoreShowsOnlyALineThatWentOut()
    {
        if (!QTest::currentDataTag())
            QSKIP("the restores' moments run in their own column (TORVIMO_ABORT_WAYS=restores)");
        QFETCH(int, line);
        QFETCH(Way, way);
        gMoment = {};
        gMoment.active = true;
        gMoment.at = line;
        AbortSeen seen;
        firmwareMs704AfterTests(way, seen);
        const QString what = "after the press:\n" + seen.after.join('\n') + "\nrecord: " + seen.record + "\n" +
                             seen.end.text() + "\n" + seen.kept.text() + "\nshown: " + seen.nominalShown +
                             ", option " + QString::number(seen.optionShown) + "\nthe run's lines:\n" +
                             gMoment.lines.join('\n');
        gMoment = {};
        QVERIFY2(seen.pressed, qPrintable(what));
        QVERIFY2(!seen.stillRunning, qPrintable(what));
        QVERIFY2(QRegularExpression(way == Way::Close ? "^closed$" : "^USER ABORT").match(seen.record).hasMatch(),
                 qPrintable(what));
        QVERIFY2(seen.after.filter(QRegularExpression("^(ms704:)?freq ")).isEmpty(), qPrintable(what));
        // The program keeps the source's frequency, and the window shows it.
        QVERIFY2(seen.kept.frequency == seen.end.frequency, qPrintable(what));
        if (way == Way::Abort) {
            QVERIFY2(seen.nominalShown == QString::number(seen.end.frequency, 'f', 1) + " Hz", qPrintable(what));
            QVERIFY2(seen.optionShown >= 0 && TestFreqValue(seen.optionShown) == seen.end.frequency, qPrintable(what));
        }
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestAbortWays)
#include "tst_abortways.moc"

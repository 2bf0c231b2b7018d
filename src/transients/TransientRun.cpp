/*
 * Runs the step grid as a transient on the source. start() does all of it in one call: it checks
 * the grid, programs trigger, pacing and modes, reads the steady levels, then makes the passes, in
 * each of which runList() sends, starts and waits out one segment after another. stop() comes in
 * through the events processed during waits and only sets flags and sends the abort; the loops see
 * m_stop or m_continue and leave. endRun() then restores fixed mode, if set-up had begun, and
 * reports the outcome, whereas failureExit() merely releases the window.
 */
#include "TransientRun.h"
#include "StepExpansion.h"
#include "StepValidation.h"
#include "TransientMonitor.h"
#include "TransientRunCheck.h"
#include <core/CommandServices.h>
#include <core/LinkHealth.h>
#include <core/Numbers.h>
#include <core/SourceModel.h>
#include <core/SourceProbe.h>
#include <core/SourceState.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>

namespace transient {

using namespace steps;

namespace {
bool dcMode() { return gOutputMode == OutputMode::Dc; }
bool threePhase() { return gThreePhase == PhaseMode::Three; }
bool advancedAc() { return gOptions[Option::Advanced] && !dcMode(); }
void info(const QString& text) { dialogs().message(text, gAppTitle, MsgIcon::Information); }
QString display(double v, const char* mask)
{
    return numtext::formatMask(v, QString::fromLatin1(mask), DisplayDecimalChar());
}
const QString kAborted = QStringLiteral("Transient Execution aborted by operator");
}  // namespace

// Adds up the seconds of the rows first to last; an empty range gives 0. In cycles mode every time
// is divided by the present output frequency, so 30 cycles at 60 Hz count as 0.5 s, and a
// frequency of 0 counts as no time.
double ComputeListDuration(const StepGrid& grid, int first, int last, bool cycles)
{
    double total = 0;
    for (int row = first; row <= last; ++row) {
        const QString rep = grid.text(row, col::Repeat).trimmed();
        // The column holds repeats beyond the first run: 4 means the step runs 5 times, so 0.5 s
        // becomes 2.5 s. Empty means once, the same as 0.
        const double repeats = rep.isEmpty() ? 1.0 : double(numtext::roundHalfEven(double(ParseSingle(rep)) + 1.0));
        double time = ParseSingle(grid.text(row, col::Time));
        if (cycles)
            time = gFrequency > 0 ? time / gFrequency : 0.0;
        total += repeats * time;
    }
    return total;
}

// A start phase from row 2 on begins another segment, so its absence makes the grid one list. Row
// 1 is left out because its phase only synchronises the start. The result decides whether the list
// line is built once or again for each segment.
bool IsSingleList(const StepGrid& grid)
{
    for (int row = 2; row <= grid.lastRow(); ++row)
        if (!grid.text(row, col::Phase).trimmed().isEmpty())
            return false;
    return true;
}

// Phases A and C give 1 + 4 = 5; start() tests the bits with 1 << n. A single-phase source always
// gives 1, so 0 can come only from three phases with none ticked.
int PhaseMask(const std::array<bool, 3>& phases, bool three)
{
    if (!three)
        return 1;
    return (phases[0] ? 1 : 0) + (phases[1] ? 2 : 0) + (phases[2] ? 4 : 0);
}

// Neither sends anything nor sets a status, so a caller that has already opened the data file must
// close it first.
void TransientRunner::failureExit()
{
    m_active = false;
    m_view.setRunning(false);
}

// Asks every 0.1 s and has no time limit of its own: it ends on IDLE, on Stop or when the link
// gives out. The last case sets both flags, so the callers' loops end as well.
void TransientRunner::pollUntilIdle(bool processEvents)
{
    while (true) {
        Wait(0.1);
        if (processEvents)
            programClock().processEvents();
        const QString reply = Query(0, QStringLiteral("trig:stat?"), 1);
        if (RunMustStop()) {
            // Lost or silent (reported once): no more passes, nothing more sent.
            m_stop = true;
            m_continue = false;
            return;
        }
        if (ReplyIsKeyword(reply, QLatin1StringView("IDLE")) || m_stop)
            return;
    }
}

void TransientRunner::start(const RunSettings& settings)
{
    // Waits process events, so the window can call in again while a run is still on the stack.
    if (m_active)
        return;
    // One run in the program at a time, never one inside another exchange's wait.
    if (const QString why = RunStartRefusal(); !why.isEmpty()) {
        m_view.setStatus(why);
        return;
    }
    // Lives until start() returns, so it covers endRun() on every way out below.
    const RunScope scope(ops::TransientProgramRun);
    m_active = true;
    // Stop is taken from here on (the button is on from the checks); no
    // later step clears it.
    m_stop = false;
    m_set = settings;
    m_passes = 0;
    // When a run ends early its reason goes in here, and endRun() shows it in place of
    // "completed". A leftover text would mislabel this run.
    m_endText.clear();
    const bool dc = dcMode();
    const bool cycles = m_set.cycles && gOutputMode == OutputMode::Ac;

    // A. Checks before anything is sent.
    m_view.setRunning(true);
    // Steady relative entry takes its nominals from the present output. This must come before the
    // checks, as the validation and later the list building read these two texts.
    if (m_set.steady && !m_set.absolute) {
        m_set.vNomText = display(gPhaseSettings[0].ACVolt, "##0.0");
        m_set.fNomText = display(gFrequency, "###0.0");
        m_view.setNominal(m_set.vNomText, m_set.fNomText);
    }
    if (StepTypeIndex(m_grid.text(1, col::Type)) == 0) {
        info(QStringLiteral("First list data point is empty. Nothing to do."));
        return failureExit();
    }
    ValidationContext ctx = ValidationContext::fromSourceState();
    ctx.absolute = m_set.absolute;
    ctx.vNomText = m_set.vNomText;
    ctx.fNomText = m_set.fNomText;
    ctx.cycles = cycles;
    const QString cellError = ValidateStepGrid(m_grid, ctx);
    if (!cellError.isEmpty()) {
        info(cellError);
        return failureExit();
    }
    // What is sent must be what each column takes: a cell filled from a file
    // or one the checks above let pass is refused before anything goes out.
    const int programEnd = FindSegmentEnd(m_grid, 1);
    const QString badCell = CheckStepCells(m_grid, ctx, 1, programEnd);
    if (!badCell.isEmpty()) {
        info(badCell);
        return failureExit();
    }
    // So is a waveform name that could not go into the shape list: the run
    // never begins, rather than stopping once its set-up has gone out.
    if (advancedAc()) {
        for (int row = 1; row <= programEnd; ++row) {
            const QString wave = m_grid.text(row, col::Wave);
            if (!WaveformCellSendable(wave)) {
                info(UnsendableWaveformMessage(row, ShapeEntry(wave)));
                return failureExit();
            }
        }
    }
    // The count restarts at every row with a start phase.
    const int capacityRow = CheckListCapacity(m_grid);
    if (capacityRow != 0) {
        info(CapacityErrorText(capacityRow));
        return failureExit();
    }
    m_single = IsSingleList(m_grid);

    const MonitorServices& mon = MonitorServicesInUse();
    m_view.setMonitorEnabled(false);
    // 0 stands for no data file, both for the reader and for the closing code.
    m_fileNo = 0;
    if (m_set.monitor && mon.logTicked && mon.logTicked()) {
        if (mon.openDataFile)
            m_fileNo = mon.openDataFile();
        if (mon.setModeFrameEnabled)
            mon.setModeFrameEnabled(false);
    }
    if (gOutputOn == RelayState::Open) {
        if (!AskOkCancelStep(QStringLiteral("WARNING: Output relay is not closed. Running this test \r\n"
                                                  "will cause the output relay to close and power will\r\n"
                                                  "be applied to the EUT. Do you wish to continue?"),
                                   gAppTitle, MsgIcon::Warning, false)) {
            m_endText = QStringLiteral("Transient Execution not run: the output relay was left open");
            return endRun(false);
        }
        if (gInterfaceType != LinkKind::None)
            SendCommand(0, QStringLiteral("outp 1"));
        // Stored beside its line: a press in the wait after it leaves the
        // relay the line closed.
        gOutputOn = RelayState::Closed;
        Wait(0.6);
    }
    // Stopped in the relay's wait: nothing is programmed.
    if (m_stop)
        return endRun(false);
    // The simulated source runs no list.
    if (gInterfaceType == LinkKind::None) {
        info(QStringLiteral("GUI program is operating in simulation mode.\r\n"
                            "Establish connection to power source first\r\n"
                            "before running a transient sequence."));
        m_endText = QStringLiteral("Transient Execution not run: no connection to a power source");
        return endRun(false);
    }
    m_mask = PhaseMask(m_set.phases, threePhase());
    if (m_mask == 0
        && !AskYesNoStep(QStringLiteral("WARNING : No phase selected for transient\r\nexecution. Continue anyway?"),
                               gAppTitle, MsgIcon::Question, true)) {
        // This way out does not pass through endRun(), so the file, the mode frame and the monitor
        // box are put back here.
        if (m_fileNo != 0 && mon.closeDataFile)
            mon.closeDataFile(m_fileNo);
        m_fileNo = 0;
        if (mon.setModeFrameEnabled)
            mon.setModeFrameEnabled(true);
        m_view.setMonitorEnabled(true);
        return failureExit();
    }
    // Errors left from earlier are taken out and shown now; otherwise the read after the first
    // pass would find them and end the run.
    const QString pending = ReadErrorQueue();
    if (m_stop)
        return endRun(false);
    if (!pending.isEmpty())
        info(pending);
    m_running = true;
    m_continue = true;

    // B. Programming the source.
    switch (m_set.trig) {
    case TrigSource::Bus: SendCommand(0, QStringLiteral("trig:tran:sour bus")); break;
    case TrigSource::External: SendCommand(0, QStringLiteral("trig:tran:sour ext")); break;
    case TrigSource::Immediate: SendCommand(0, QStringLiteral("trig:tran:sour imm")); break;
    }
    SendCommand(0, QStringLiteral("list:rep 0;:list:ttlt 0"));
    // With the phases coupled, one line sets the voltage list of all of them.
    SendCommand(0, QStringLiteral("inst:coup all;:list:volt 0;:list:volt:slew inf"));
    if (advancedAc()) {
        const int last = threePhase() ? 3 : 1;
        // On a three-phase source the stride of 2 addresses 1 and 3 and skips 2; with last = 1 it
        // makes no difference.
        const int stride = IsSplitPhase(gModelIndex) ? 2 : 1;
        for (int n = 1; n <= last; n += stride)
            SendCommand(0, "inst:nsel " + QString::number(n) + ";:list:shap sin");
    }
    SendCommand(0, QStringLiteral("outp 1"));
    int passesLeft = int(numtext::roundHalfEven(ParseSingle(m_set.runCountText)));
    if (m_set.mode == RunMode::Continuous)
        m_view.setStatus(QStringLiteral("Transient Execution in continuous mode..."));
    // Coupling is taken off so that each inst:nsel that follows reaches one phase only. DC leaves
    // out the frequency modes.
    QString setup = QStringLiteral("abort;:inst:coup none");
    setup += m_set.autoPacing ? QStringLiteral(";:list:step auto") : QStringLiteral(";:list:step once");
    setup += dc ? QStringLiteral(";:list:coun 1") : QStringLiteral(";:list:coun 1;:freq:mode list;:freq:slew:mode list");
    // The offset is divided by 1000 and the period by 1000000 before sending: 20 goes out as 0.020
    // and 50 as 0.0000500.
    if (gOptions[Option::Advanced] && gWaveAcqMode)
        setup += ";:sens:swe:offs " + FormatForInstrument(gWaveAcqOffset / 1000.0, "0.000") + ";:sens:swe:tint "
                 + FormatForInstrument(gWaveAcqPeriod / 1000000.0, "0.0000000")
                 + ";:outp:ttlt:sour list;:outp:ttlt 1;:trig:acq:sour ttlt";
    SendCommand(0, setup);
    const int phaseCount = threePhase() ? 3 : 1;
    m_steady = {0, 0, 0};
    // The levels are read before the voltage modes are switched to list below.
    for (int n = 0; n < phaseCount; ++n) {
        const QString what = threePhase() ? QStringLiteral("the steady-state voltage query of phase ") + QChar('A' + n)
                                          : QStringLiteral("the steady-state voltage query");
        const std::optional<float> v =
            levelReply(Query(0, "inst:nsel " + QString::number(n + 1) + (dc ? ";:volt:dc?" : ";:volt:ac?"), 1), what,
                       false);
        // No pass has been made yet, but set-up has gone out, so the source must still be returned
        // to fixed mode: hence true.
        if (!v)
            return endRun(true);
        m_steady[size_t(n)] = *v;
    }
    QString modeLine;
    for (int n = 0; n < phaseCount; ++n) {
        // With mask 5, phases 1 and 3 go to list mode and phase 2 stays fixed at its present
        // level.
        const bool list = (m_mask & (1 << n)) != 0;
        modeLine += (n == 0 ? ":inst:nsel " : ";:inst:nsel ") + QString::number(n + 1)
                    + (list ? ";:volt:mode list;:volt:slew:mode list" : ";:volt:mode fix;:volt:slew:mode fix");
        if (advancedAc())
            modeLine += list ? QStringLiteral(";:func:mode list") : QStringLiteral(";:func:mode fix");
    }
    SendCommand(0, modeLine);

    // C. Passes.
    m_listLoaded = false;
    // Both flags turn true after the first list only when the grid is a single list; with several
    // segments they stay false and the work is repeated for each.
    m_phaseSynced = false;
    const int runs = passesLeft;
    bool listSent = false;
    while (m_continue) {
        if (m_set.mode == RunMode::Run) {
            --passesLeft;
            m_view.setStatus("Transient Execution pass number " + QString::number(runs - passesLeft));
            // Cleared at the start of the last pass, whose body still runs to its end. A count of
            // 3 shows passes 1, 2 and 3, and at least one pass is always begun. Continuous mode
            // never gets here and ends only on Stop or a failure.
            if (passesLeft <= 0)
                m_continue = false;
        }
        gTransientStarted = false;
        // A single list needs the frequency only in its first pass. Steady or absolute entry asks
        // the source for it; otherwise the nominal typed is used.
        if (!m_listLoaded && !dc) {
            if (m_set.steady || m_set.absolute) {
                const std::optional<float> f =
                    levelReply(Query(0, QStringLiteral("freq?"), 1), QStringLiteral("the frequency query"), listSent);
                if (!f)
                    break;
                m_nominalFreq = *f;
            } else {
                m_nominalFreq = ParseSingle(m_set.fNomText);
            }
        }
        m_triggerStep = int(numtext::roundHalfEven(ParseSingle(m_set.triggerText)));
        int first = 1;
        while (first <= m_grid.lastRow() && !m_stop) {
            const int last = FindSegmentEnd(m_grid, first);
            runList(first);
            first = last + 1;
            // A row with an empty type ends the program: moving beyond the last row ends the loop
            // even if filled rows follow.
            if (first <= m_grid.lastRow() && StepTypeIndex(m_grid.text(first, col::Type)) == 0)
                first = m_grid.lastRow() + 1;
        }
        // From now on a missing level is worded as "stopped" and no longer as "not run".
        listSent = true;
        const ErrorQueueRead read = ReadSourceErrors();
        const QString errors = read.text();
        if (!errors.isEmpty()) {
            info(errors);
            m_continue = false;
            m_endText = read.unanswered()
                            ? QStringLiteral("Transient Execution stopped: the power source did not answer its error read")
                            : QStringLiteral("Transient Execution stopped: the power source reported an error");
        } else {
            // The next pass must not begin while the source is still running this one. After an
            // error the wait is left to endRun().
            pollUntilIdle(false);
        }
        programClock().processEvents();
    }
    endRun(true);
}

// Turns a level reply into a number. When nothing comes back m_continue is already cleared, so the
// caller has only to leave; afterAPass affects the wording alone.
std::optional<float> TransientRunner::levelReply(const QString& reply, const QString& what, bool afterAPass)
{
    // Stopped: the query was held or cut short, which says nothing.
    if (m_stop) {
        m_continue = false;
        return std::nullopt;
    }
    if (const std::optional<double> v = ReplyNumber(reply))
        return float(*v);
    // A level that never came is no 0 V or 0 Hz: the list would program it
    // as the return level of its steps and the level of the phases it
    // leaves alone. The run ends here; whether the source still answers at
    // all the probe tells at once (a silent one ends the run on its box).
    m_continue = false;
    if (!RunMustStop() && SourceAnswersProbe()) {
        m_endText = (afterAPass ? QStringLiteral("Transient Execution stopped: ")
                                : QStringLiteral("Transient Execution not run: "))
                    + (reply.isEmpty() ? "the AC source did not answer " + what
                                       : "the AC source's reply to " + what + " is no number");
        info(m_endText + '.');
    }
    return std::nullopt;
}

// Runs the segment that begins at row first. The order matters: list line, then synchronisation,
// then init, then the wait for the time the steps should take.
void TransientRunner::runList(int first)
{
    const bool dc = dcMode();
    const int last = FindSegmentEnd(m_grid, first);
    m_view.selectRow(first);
    if (!m_listLoaded) {
        StepEntry entry = StepEntry::fromSourceState();
        entry.absolute = m_set.absolute;
        entry.vNomText = m_set.vNomText;
        entry.fNomText = m_set.fNomText;
        entry.cycles = m_set.cycles && gOutputMode == OutputMode::Ac;
        entry.triggerText = m_set.triggerText;
        RememberedLevels levels{m_nominalFreq, m_steady};
        const Expansion x = dc ? BuildDcListCommands(m_grid, entry, m_mask, first, last, levels)
                               : BuildAcListCommands(m_grid, entry, m_mask, first, last, levels);
        if (!x.ok()) {
            // Nothing is sent of a list that cannot be built; the run ends
            // after this pass.
            info(x.refusal);
            m_continue = false;
            m_endText = QStringLiteral("Transient Execution stopped: the list could not be built");
            return;
        }
        m_listLine = x.line;
        // The segment before may still be running, since the timed wait is only an estimate; its
        // list is not replaced until the source is idle.
        pollUntilIdle(false);
        m_listLoaded = m_single;
    }
    // Sent in each pass, even when the line was built in an earlier one.
    SendCommand(0, m_listLine);

    // Acquisition is started only with the segment that holds the trigger step: step 5 arms rows 4
    // to 9 but not rows 1 to 3.
    const bool armed = gWaveAcqMode && first <= m_triggerStep && m_triggerStep <= last;
    const QString phaseText = m_grid.text(1, col::Phase).trimmed();
    const QString phaseSync = ":trig:sync:phas " + FormatForInstrument(ParseSingle(phaseText), "##0.0")
                              + ";:trig:sync:sour phas";
    auto sendPhaseSync = [&] {
        if (!m_phaseSynced && !dc)
            SendCommand(0, phaseSync);
        m_phaseSynced = m_single;
    };
    if (phaseText.isEmpty()) {
        SendCommand(0, QStringLiteral("trig:sync:sour imm"));
        if (armed) {
            // Acquisition is initiated before the transient, so that it is already waiting when
            // the list gives its trigger.
            SendCommand(0, QStringLiteral("abort;:init:name acq"));
            SendCommand(0, QStringLiteral(":init:name tran"));
            gTransientStarted = true;
        } else {
            SendCommand(0, QStringLiteral("abort;:init:name tran"));
        }
    } else if (!armed) {
        sendPhaseSync();
        SendCommand(0, QStringLiteral("abort;:init:cont:name tran,0;:init:name tran"));
    } else {
        SendCommand(0, QStringLiteral("abort"));
        sendPhaseSync();
        SendCommand(0, QStringLiteral(":init:name acq"));
        SendCommand(0, QStringLiteral(":init:cont:name tran,0;:init:name tran"));
        gTransientStarted = true;
    }
    const bool cycles = m_set.cycles && gOutputMode == OutputMode::Ac;
    // Ends early on Stop or a lost link. Without monitoring this is a plain wait and adds 0
    // passes.
    m_passes += WaitAndMonitor(ComputeListDuration(m_grid, first, last, cycles), m_set.monitor, m_fileNo,
                               [this] { return m_stop || RunMustStop(); });
}

void TransientRunner::endRun(bool afterPasses)
{
    const bool dc = dcMode();
    if (afterPasses) {
        // Events are processed here so that Stop still works during the last wait. After Stop it
        // returns after one query.
        pollUntilIdle(true);
        // The return to fixed mode is a closing step: it goes out after
        // Stop too.
        const ClosingSteps closing;
        // Pieces that come first end in ";" and the next begins with ":", so any combination makes
        // one valid line. For three phases the coupling is restored first, which lets the fixed
        // modes after it reach them all.
        QString restore;
        if (!dc)
            restore += QStringLiteral("freq:mode fix;:freq:slew:mode fix;");
        if (gWaveAcqMode)
            restore += QStringLiteral(":outp:ttlt:sour bot;:outp:ttlt 0;");
        restore += threePhase() ? QStringLiteral(":inst:coup all;:volt:mode fix;:volt:slew:mode fix")
                                : QStringLiteral(":inst:nsel 1;:volt:mode fix;:volt:slew:mode fix");
        if (advancedAc())
            restore += QStringLiteral(";:func:mode fix");
        SendCommand(0, restore);
    }
    m_view.selectRow(0);
    // The run lasts until its last lines are answered: its error read and
    // the monitor's last reading; its window's actions wait until then.
    const ErrorQueueRead read = [] {
        // Declared inside the lambda so that it covers this error read alone, which has to go out
        // after Stop as well.
        const ClosingSteps closing;
        return ReadSourceErrors();
    }();
    // A run whose last error read went unanswered did not complete.
    const QString statusText = RunMustStop()          ? RunStoppedStatus()
                               : m_stop                ? kAborted
                               : !m_endText.isEmpty() ? m_endText
                               : read.unanswered() && !read.refused
                                   ? QStringLiteral("Transient Execution stopped: the power source did not answer its error read")
                                   : QStringLiteral("Transient Execution completed");
    // The first case that holds gives the text: a lost link comes before Stop, Stop before a
    // stored reason, and that before an unanswered error read.
    m_view.setStatus(statusText);
    if (const QString errors = read.text(); !errors.isEmpty())
        info(errors);
    if (m_set.monitor) {
        const MonitorServices& mon = MonitorServicesInUse();
        // One last reading is taken after the return to fixed mode. It must come before the file
        // is closed, as it may add a line to it.
        if (const MeasDataReader& read = MeasDataReaderInUse()) {
            read(m_fileNo);
            ++m_passes;
        }
        if (m_fileNo != 0 && mon.closeDataFile)
            mon.closeDataFile(m_fileNo);
        m_fileNo = 0;
        if (mon.setModeFrameEnabled)
            mon.setModeFrameEnabled(true);
    }
    m_running = false;
    m_active = false;
    m_view.setRunning(false);
    // With waveform acquisition on, the monitor box stays disabled after the run.
    if (!gWaveAcqMode)
        m_view.setMonitorEnabled(true);
    if (m_set.banner)
        info(statusText);
}

// Also works with no run active: the abort still goes out, and the flag set here is cleared by the
// next start().
void TransientRunner::stop()
{
    if (m_active)
        NoteOperatorAbort();
    // Covers the rest of the function, so its commands go out although m_stop is set on the next
    // line.
    const ClosingSteps closing;
    m_stop = true;
    m_continue = false;
    m_view.setStatus(kAborted);
    // Never dropped, even while a status query waits.
    SendUrgentCommand(0, QStringLiteral("abort"));
    const QString errors = ReadErrorQueue();
    if (!errors.isEmpty()) {
        // If the source reports errors, the abort is repeated twice, 50 ms apart, before the
        // message box holds things up.
        for (int i = 0; i < 2; ++i) {
            DelayMs(50);
            SendCommand(0, QStringLiteral("abort"));
        }
        info(errors);
    }
}

}  // namespace transient

#include "TableRun.h"
#include "EutAcquisition.h"
#include <core/LineEnds.h>
#include "Profile.h"
#include "StepCells.h"
#include "TableHelpers.h"
#include "core/CommandServices.h"
#include "core/LinkHealth.h"
#include "core/Numbers.h"
#include "core/SourceState.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include <QCoreApplication>
#include <QDateTime>
#include <cmath>
#include <utility>

namespace tables {

namespace {


bool isMax(const QString& cell) { return cell.trimmed().compare(QLatin1String("max"), Qt::CaseInsensitive) == 0; }

double cellNumber(const CellGrid& g, int row, int col) { return ParseSingle(g.cell(row, col)); }

// Through the program clock: a close asked meanwhile is deferred until the
// run unwinds, and test clocks move on.
// Between loops of one step: window events run (Abort among them), and a
// loop of short steps on the simulated source does not spin a core.
void yieldEvents() { programClock().processEventsFor(10); }

// Halves to even, as the stored files and the source expect.
qint64 roundEven(double v) { return qint64(std::nearbyint(v)); }

QString freqText(double v) { return FormatForInstrument(v, QStringLiteral("##0.0")); }
QString slewText(double v) { return FormatForInstrument(v, QStringLiteral("####0.0000")); }

}  // namespace

RunSource RunSource::fromSourceState(const StepOptions& steps)
{
    RunSource s;
    s.linked = gInterfaceType != LinkKind::None;
    s.mode = gOutputMode;
    s.threePhase = gThreePhase == PhaseMode::Three;
    s.frequency = gFrequency;
    s.freqMin = gFreqMin;
    s.freqMax = gFreqMax;
    s.voltMax = GetRangeMaxVoltage(steps.rangeMaxCheck, steps.rangeTwo);
    for (int p = 0; p < 3; ++p) {
        s.acVolt[p] = gPhaseSettings[p].ACVolt;
        s.dcVolt[p] = gPhaseSettings[p].DCVolt;
    }
    s.hfFactors = gHfCalFactors;
    s.advanced = gOptions[Option::Advanced];
    for (const QString& name : gWaveformNames)
        if (!name.isEmpty())
            s.waveforms << name;
    return s;
}

double HfFactor(const RunSource& src, double f, int phase)
{
    if (phase < 1 || phase > 3 || f <= 500.0)
        return 1.0;
    const int k = f <= 600.0 ? 1 : (f <= 700.0 ? 2 : 3);
    return src.hfFactors[k][phase];
}

RangeLists BuildRangeLists(const CellGrid& g, int first, int last, const RunSource& src, bool hfCorrection)
{
    StepOptions steps;
    steps.hfCorrection = hfCorrection;
    return BuildRangeLists(g, first, last, src, steps);
}

RangeLists BuildRangeLists(const CellGrid& g, int first, int last, const RunSource& src, const StepOptions& steps)
{
    const bool hfCorrection = steps.hfCorrection;
    RangeLists l;
    const int phases = src.threePhase ? 3 : 1;
    for (int r = first; r <= last; ++r) {
        const double f = cellNumber(g, r, column(StepColumn::Freq));
        const QString fText = FormatForInstrument(f, steps.frequencyMask);
        l.freq << fText;
        const QString fs = g.cell(r, column(StepColumn::FreqSlew));
        l.freqSlew << (isMax(fs) ? QStringLiteral("max") : slewText(ParseSingle(fs)));
        // The point as sent, written with "." on every workstation.
        const double fPoint = fText.toDouble();
        for (int p = 0; p < phases; ++p) {
            const double k = hfCorrection ? HfFactor(src, fPoint, p + 1) : 1.0;
            l.volt[p] << freqText(cellNumber(g, r, voltColumn(p)) * k);
            const QString vs = g.cell(r, voltSlewColumn(p));
            l.voltSlew[p] << (isMax(vs) ? QStringLiteral("max") : slewText(ParseSingle(vs) * k));
            QString shape = g.cell(r, shapeColumn(p)).trimmed();
            if (shape.isEmpty() || shape.compare(QLatin1String("SINE"), Qt::CaseInsensitive) == 0)
                shape = QStringLiteral("sin");
            l.shape[p] << shape;
        }
        const double dwell = cellNumber(g, r, column(StepColumn::Dwell));
        l.dwell << FormatForInstrument(dwell, QStringLiteral("###0.0000"));
        l.dwellSum += dwell;
        if (r == first) {
            const double loop = cellNumber(g, r, column(StepColumn::Loop));
            // A count beyond what the source takes is clipped, never wrapped.
            const qint64 n = std::isfinite(loop) ? roundEven(std::clamp(loop, 0.0, 2147483647.0)) : 0;
            l.loopCount = n <= 0 ? 1 : n;
        }
    }
    return l;
}

QStringList RangeCommands(const RangeLists& l, const RunSource& src, bool trigOutBot, const QString& listTrigger)
{
    const QString sep = QStringLiteral(",");
    QStringList out;
    const bool dc = src.mode == OutputMode::Dc;
    if (!dc)
        out << QStringLiteral("list:freq ") + l.freq.join(sep) + QStringLiteral(";:list:freq:slew ") + l.freqSlew.join(sep);
    const int phases = src.threePhase ? 3 : 1;
    for (int p = 0; p < phases; ++p) {
        out << (p == 0 ? QStringLiteral("inst:coup none;:inst:nsel 1") : QStringLiteral("inst:nsel %1").arg(p + 1));
        out << QStringLiteral("list:volt ") + l.volt[p].join(sep) + QStringLiteral(";:list:volt:slew ") + l.voltSlew[p].join(sep);
        if (!dc)
            out << QStringLiteral("list:shap ") + l.shape[p].join(sep);
    }
    out << QStringLiteral("list:dwell ") + l.dwell.join(sep) + QStringLiteral(";:list:coun ") + QString::number(l.loopCount);
    if (!listTrigger.isEmpty())
        out << listTrigger;
    else
        out << (trigOutBot ? QStringLiteral("list:ttlt 0;:list:rep 0") : QStringLiteral("list:ttlt 1;:list:rep 0"));
    return out;
}

namespace {
bool sendsFunction(const RunSource& src, const StepOptions& steps)
{
    return src.advanced || !steps.functionNeedsAdvanced;
}
}  // namespace

QStringList ListModeCommands(const RunSource& src, const StepOptions& steps)
{
    const bool dc = src.mode == OutputMode::Dc;
    QStringList out{dc ? QStringLiteral("freq:mode fix;:freq:slew:mode fix") : QStringLiteral("freq:mode list;:freq:slew:mode list"),
                    src.threePhase ? QStringLiteral("inst:coup all") : QStringLiteral("inst:coup none;:inst:nsel 1"),
                    QStringLiteral("volt:mode list;:volt:slew:mode list")};
    if (sendsFunction(src, steps))
        out << (dc ? QStringLiteral("func:mode fix") : QStringLiteral("func:mode list"));
    return out;
}

QStringList FixedModeCommands(OutputMode mode, bool withFunction)
{
    const bool dc = mode == OutputMode::Dc;
    QStringList out;
    if (!dc)
        out << QStringLiteral("freq:mode fix;:freq:slew:mode fix");
    out << QStringLiteral("inst:coup all") << QStringLiteral("volt:mode fix;:volt:slew:mode fix");
    if (!dc && withFunction)
        out << QStringLiteral("func:mode fix");
    return out;
}

QStringList TransientTriggerCommands(const RunSource& src, bool trigOutBot, double phaseAngle, int count,
                                     const StepOptions& steps)
{
    QStringList out{QStringLiteral("trig:tran:source imm;:list:step auto;:list:coun %1").arg(count),
                    steps.trigger == TriggerOutput::CountAllUnsynced ? QStringLiteral("trig:coun all")
                                                                     : QStringLiteral("trig:coun none")};
    if (steps.trigger == TriggerOutput::Combined)
        out << (trigOutBot ? QStringLiteral("outp:ttlt:mode trig;:outp:ttlt 1;:outp:ttlt:sour bot")
                           : QStringLiteral("outp:ttlt:mode fstr;:outp:ttlt 1"));
    else
        out << QStringLiteral("outp:ttlt:mode trig;:outp:ttlt 1")
            << (trigOutBot ? QStringLiteral("outp:ttlt:sour bot") : QStringLiteral("outp:ttlt:sour list"));
    if (src.mode == OutputMode::Dc || steps.trigger == TriggerOutput::CountAllUnsynced)
        out << QStringLiteral(":init:cont 0;:trig:sync:sour imm");
    else
        out << QStringLiteral(":init:cont 0;:trig:sync:phas ") + freqText(phaseAngle) + QStringLiteral(";:trig:sync:sour phas");
    return out;
}

QStringList ListDefaultCommands(const RunSource& src, const StepOptions& steps)
{
    QStringList out{QStringLiteral("inst:coup all"), QStringLiteral("list:volt 0;:list:volt:slew max")};
    if (src.mode != OutputMode::Dc)
        out << QStringLiteral("list:freq ") + FormatForInstrument(src.frequency, steps.frequencyMask) +
                   QStringLiteral(";:list:freq:slew max")
            << QStringLiteral("list:shap sin");
    out << QStringLiteral("list:ttlt 0;:list:rep 0");
    return out;
}

QStringList RestoreSteadyCommands(const RunSource& src, const StepOptions& steps)
{
    QStringList out;
    if (src.mode != OutputMode::Dc) {
        const bool function = sendsFunction(src, steps);
        const QString restoreA = function ? steps.restoreFunction : QString();
        const QString restoreBC = function ? QStringLiteral(";:func sin") : QString();
        if (src.threePhase) {
            out << QStringLiteral("inst:coup none;:inst:nsel 1;:volt:mode fix;:volt:ac ") + freqText(src.acVolt[0]) + restoreA
                << QStringLiteral("inst:nsel 2;:volt:mode fix;:volt:ac ") + freqText(src.acVolt[1]) + restoreBC
                << QStringLiteral("inst:nsel 3;:volt:mode fix;:volt:ac ") + freqText(src.acVolt[2]) + restoreBC;
        } else {
            out << QStringLiteral("volt:mode fix;:volt:ac ") + freqText(src.acVolt[0]);
            if (function)
                out << QStringLiteral("func sin");
        }
        out << QStringLiteral("freq:mode fix;:freq ") + FormatForInstrument(src.frequency, QStringLiteral("##0.00"));
    } else if (src.threePhase) {
        out << QStringLiteral("inst:coup none;:inst:nsel 1;:volt:mode fix;:volt:dc ") + freqText(src.dcVolt[0])
            << QStringLiteral("inst:nsel 2;:volt:mode fix;:volt:dc ") + freqText(src.dcVolt[1])
            << QStringLiteral("inst:nsel 3;:volt:mode fix;:volt:dc ") + freqText(src.dcVolt[2]);
    } else {
        out << QStringLiteral("volt:dc ") + freqText(src.dcVolt[0]);
    }
    return out;
}

QStringList SteadyVoltageCommands(const RunSource& src)
{
    const bool dc = src.mode == OutputMode::Dc;
    const QString cmd = dc ? QStringLiteral("volt:dc ") : QStringLiteral("volt:ac ");
    const auto& volts = dc ? src.dcVolt : src.acVolt;
    if (!src.threePhase)
        return {cmd + freqText(volts[0])};
    QStringList out{QStringLiteral("inst:coup none")};
    for (int p = 0; p < 3; ++p)
        out << QStringLiteral("inst:nsel %1;:").arg(p + 1) + cmd + freqText(volts[size_t(p)]);
    return out;
}

double TestFrequencyHz(const TestTableProfile& profile, int index)
{
    if (index < 0 || index >= profile.frequencies.size())
        return 0.0;
    return profile.frequencies.at(index).hz;
}

// ---------------------------------------------------------------------------

const TestTableProfile& TableRun::profile() const { return *m_profile.data; }

TableBoxes& TableRun::boxes() const { return BoxesOf(m_view); }

void TableRun::send(const QString& cmd)
{
    if (m_src.linked)
        SendCommand(0, cmd);
}

void TableRun::status(const QString& text)
{
    if (m_view)
        m_view->setStatus(text);
}

void TableRun::recordError(const QString& text)
{
    m_errors << text.trimmed();
    m_result = QStringLiteral("Source Error: ") + m_errors.join(QStringLiteral("; "));
}

bool TableRun::checks(const SequenceGrid& seq, const RunOptions& options, RunOutcome& outcome)
{
    const CellGrid& g = seq.grid;
    if (g.columnCount() <= 1 || !HasStepData(g)) {
        boxes().tell(QStringLiteral("WARNING: No test sequence data is present. Select a test") + CrLf +
                              QStringLiteral("from the Test Selection Tab first before attempting") + CrLf +
                              QStringLiteral("to execute. Execution process will be aborted."),
                          MsgIcon::Information);
        outcome = RunOutcome::Refused;
        return false;
    }
    // A cell the lists cannot carry (no number, out of range, an unknown
    // shape) is refused before anything is sent, the relay included.
    const StepCellRules cellRules{m_src.mode == OutputMode::Dc, m_src.threePhase,
                                  options.trigOutBot ? QString() : profile().sequence.triggerColumn, m_src.waveforms};
    if (const std::optional<BadStepCell> bad = FindBadStepCell(g, cellRules)) {
        boxes().tell(BadStepCellMessage(*bad), MsgIcon::Exclamation);
        outcome = RunOutcome::Refused;
        return false;
    }
    // A linked range longer than one list is refused before anything is sent.
    const int maxPoints = MaxRangePoints;
    const int firstRow = options.exec == ExecutionControl::AllSteps ? 1 : m_nextRow;
    for (int r = firstRow; r <= g.rowCount();) {
        const LinkRange range = GetLinkRange(g, r, maxPoints);
        if (range.tooLong) {
            boxes().tell(QStringLiteral("WARNING: The steps linked on row %1 make a list of %2 points.").arg(r).arg(range.count()) +
                                  CrLf + QStringLiteral("A list holds at most %1 points. Execution process will be aborted.").arg(maxPoints),
                              MsgIcon::Exclamation);
            outcome = RunOutcome::Refused;
            return false;
        }
        if (options.exec != ExecutionControl::AllSteps)
            break;
        r = range.last + 1;
    }
    if (gOutputOn != RelayState::Closed) {
        if (!boxes().askOkCancel(QStringLiteral("WARNING: Output relay is not closed. Running this test ") + CrLf +
                                       QStringLiteral("will cause the output relay to close and power will") + CrLf +
                                       QStringLiteral("be applied to the EUT. Do you wish to continue?"),
                                   MsgIcon::Exclamation, false)) {
            outcome = RunOutcome::Cancelled;
            return false;
        }
        outputOn();
    }
    const CheckResult volt = CheckVoltageLimits(g, m_src.voltMax, m_src.threePhase);
    if (volt.row &&
        !boxes().askYesNo(QStringLiteral("WARNING: One or more test voltages specified on row %1").arg(*volt.row) + CrLf +
                                QStringLiteral("exceeds selected voltage range maximum. Execution will") + CrLf +
                                QStringLiteral("result in '-222 Data Out Range Error' from power source.") + CrLf +
                                QStringLiteral("Change to higher voltage range if available from main GUI") + CrLf +
                                QStringLiteral("screen. Do you wish to continue anyway?"),
                            MsgIcon::Exclamation, true)) {
        outcome = RunOutcome::Cancelled;
        return false;
    }
    const CheckResult freq = CheckFrequencyLimits(g, m_src.mode, m_src.freqMin, m_src.freqMax);
    if (freq.row) {
        const QChar dec = gDecimalChar;
        auto local = [dec](double v) { return freqText(v).replace(QLatin1Char('.'), dec); };
        if (!boxes().askYesNo(QStringLiteral("WARNING: One or more test frequencies specified on row %1").arg(*freq.row) + CrLf +
                                    QStringLiteral("is outside power source frequency range. Execution will") + CrLf +
                                    QStringLiteral("result in '-222 Data Out Range Error' from power source.") + CrLf +
                                    QStringLiteral("Programmed frequencies must be between ") + local(m_src.freqMin) +
                                    QStringLiteral(" Hz") + CrLf + QStringLiteral("and ") + local(m_src.freqMax) +
                                    QStringLiteral(" Hz. Do you wish to continue anyway?"),
                                MsgIcon::Exclamation, true)) {
            outcome = RunOutcome::Cancelled;
            return false;
        }
    }
    return true;
}

RunOutcome TableRun::run(const SequenceGrid& sequence, int activeRow, const RunOptions& options,
                         const RunSource& source, const std::function<void()>& acquire)
{
    // Start is reachable from the Run menu during a run: a second run would
    // program the source inside the first.
    if (m_running)
        return RunOutcome::AlreadyRunning;
    // Nor beside another window's run, nor inside another exchange's wait:
    // the window says why and nothing is sent.
    if (const QString why = RunStartRefusal(); !why.isEmpty()) {
        status(why);
        return RunOutcome::AlreadyRunning;
    }
    const RunScope scope(ops::TestTableRun);
    m_running = true;
    m_abort = false;
    m_stuck.clear();
    m_restorePending = false;
    m_relayOffPending = false;
    m_src = source;
    m_opt = options;
    m_errors.clear();
    m_nextRow = std::max(1, activeRow);
    m_result = kResultNotRun;
    if (m_view)
        m_view->setRunning(true);

    RunOutcome outcome = RunOutcome::Completed;
    const CellGrid& g = sequence.grid;
    bool ranSteps = false;
    if (linkDown()) {
        outcome = RunOutcome::LinkLost;
    } else if (checks(sequence, options, outcome)) {
        ranSteps = true;
        if (started)
            started();
        m_totalSeconds = roundEven(std::min(ComputeTotalTestTime(g).seconds, 2147483647.0));
        m_testProgress = 0;
        if (m_view)
            m_view->setTestProgress(FormatElapsedOfTotal(QStringLiteral("Complete test: "), 0, m_totalSeconds), 0,
                                    int(std::max<qint64>(1, m_totalSeconds)));
        // A way out taken during the checks (the relay closed by them) ends
        // the run before its first step, its record what ended it.
        if (!m_abort)
            m_result = kResultCompleted;
        if (m_src.linked && !m_abort) {
            const ErrorQueueRead read = ReadSourceErrors();
            const QString err = read.text();
            if (!err.isEmpty())
                boxes().tell(err, MsgIcon::Exclamation);
            // The set-up's errors are only shown; a read that went
            // unanswered leaves them unknown, so the run cannot end
            // "completed" over them.
            if (read.unanswered() && !read.refused)
                recordError(err);
        }
        if (!m_abort) {
            for (const QString& c : ListModeCommands(m_src, profile().steps))
                send(c);
            for (const QString& c : TransientTriggerCommands(m_src, options.trigOutBot, 0.0, 1, profile().steps))
                send(c);
        }

        const int n = g.rowCount();
        const int maxPoints = MaxRangePoints;
        if (options.exec == ExecutionControl::AllSteps) {
            // The way out is looked at before each range as well as after
            // it: no range begins once it is noted.
            for (int r = 1; r <= n && !m_abort;) {
                const int m = GetLinkRange(g, r, maxPoints).last;
                if (m_view)
                    m_view->selectRows(r, r);
                status(m == r ? QStringLiteral("Executing test step %1 of %2").arg(r).arg(n)
                              : QStringLiteral("Executing test steps %1 through %2 of %3").arg(r).arg(m).arg(n));
                executeRange(sequence, r, m);
                if (m_abort || linkDown() || !m_stuck.isEmpty())
                    break;
                r = m + 1;
            }
            if (m_abort)
                status(QStringLiteral("User aborted."));
        } else if (!m_abort) {
            const int r = std::min(m_nextRow, std::max(1, n));
            const int m = GetLinkRange(g, r, maxPoints).last;
            status(m == r ? QStringLiteral("Executing test step %1").arg(r)
                          : QStringLiteral("Executing test steps %1 through %2").arg(r).arg(m));
            executeRange(sequence, r, m);
            // The next Start runs the range after this one.
            if (m < n) {
                m_nextRow = m + 1;
                if (m_view)
                    m_view->selectRows(m_nextRow, m_nextRow);
            }
        }
        if (m_abort)
            outcome = RunOutcome::Aborted;
        else if (linkDown())
            outcome = RunOutcome::LinkLost;
        else if (!m_stuck.isEmpty())
            outcome = RunOutcome::Stuck;
        else if (!m_errors.isEmpty() && profile().steps.sourceErrorFailsRun)
            outcome = RunOutcome::Failed;
    }
    if (m_restorePending)
        finishAbort();
    // Where the profile says so, the lists are left once the steps ran.
    if (ranSteps && outcome != RunOutcome::LinkLost && profile().steps.fixedModesAfterRun) {
        const ClosingSteps closing;
        for (const QString& c : FixedModeCommands(m_src.mode, sendsFunction(m_src, profile().steps)))
            send(c);
    }

    // End of run. Only a run that actually ran to its end acquires and says
    // so; one whose steps the source refused says that instead, and the
    // steps it did not run are not measured.
    if (outcome == RunOutcome::Completed && !m_errors.isEmpty()) {
        status(QStringLiteral("Test ended with source errors: ") + m_errors.join(QStringLiteral("; ")));
    } else if (outcome == RunOutcome::Completed) {
        if (options.autoAcquire && acquire) {
            status(QStringLiteral("Acquiring EUT performance data, please wait..."));
            double f = m_src.frequency;
            if (m_src.linked && m_src.mode != OutputMode::Dc) {
                const auto v = ReplyNumber(Query(0, QStringLiteral("freq?"), 1));
                if (v && *v > 0 && std::isfinite(*v))
                    f = *v;
            }
            // Only a changed entry programs the source.
            const int idx = MatchFrequencyIndex(profile(), m_src.mode, f);
            if (!m_view || m_view->shownTestFrequency() != idx) {
                if (m_view)
                    m_view->showTestFrequency(idx);
                selectTestFrequency(idx);
            }
            acquire();
        }
        if (m_abort) {
            // Abort pressed during the acquisition (or its frequency set-up):
            // it stopped there and said so; the run's closing steps follow.
            outcome = RunOutcome::Aborted;
            if (m_restorePending)
                finishAbort();
        } else {
            status(QStringLiteral("Test Completed."));
        }
    } else if (outcome == RunOutcome::Refused || outcome == RunOutcome::Cancelled) {
        status(QStringLiteral("Test not started."));
    } else if (outcome == RunOutcome::LinkLost) {
        status(RunStoppedStatus());
    } else if (outcome == RunOutcome::Failed) {
        status(QStringLiteral("Test failed: the power source refused a step."));
    } else if (outcome == RunOutcome::Stuck) {
        status(QStringLiteral("Test stopped: ") + m_stuck);
    }
    // A relay Off answered after the run's last look at it still gets its
    // closing steps: the relay is never left closed.
    if (m_relayOffPending)
        finishAbort();
    if (m_view) {
        m_view->setTestProgress(FormatElapsedOfTotal(QStringLiteral("Complete test: "), 0, m_totalSeconds), 0,
                                int(std::max<qint64>(1, m_totalSeconds)));
        m_view->setRunning(false);
    }
    m_running = false;
    return outcome;
}

bool TableRun::waitWhileBusy(double seconds, bool pause)
{
    if (!m_src.linked)
        return true;
    Clock& clk = programClock();
    const quint64 start = clk.tickUs();
    const quint64 limit = quint64(std::max(0.0, seconds) * 1e6);
    for (;;) {
        if (m_abort)
            return true;
        if (pause)
            send(QStringLiteral("abort"));
        Wait(PollIntervalMs / 1000.0);
        if (m_abort)
            return true;
        const QString reply = Query(0, QStringLiteral("trig:stat?"), 1);
        // Only BUSY keeps the wait going: an unanswered status query (some
        // firmware leaves it unanswered) ends it as any other reply does.
        // Whether the source is still there the probe alone tells, once
        // queries in a row went unanswered; a silent source marks the link
        // down and the run ends on that.
        if (m_abort || linkDown())
            return false;
        if (!ReplyIsKeyword(reply, QLatin1StringView("BUSY")))
            return true;
        if (clk.tickUs() - start > limit) {
            const QString text = QStringLiteral("The power source stayed busy for %1 s.").arg(qint64(seconds));
            boxes().tell(stepAbortedText(text), MsgIcon::Critical);
            recordError(text);
            send(QStringLiteral("abort"));
            // The first time-out ends the run: the steps after it would
            // only wait out the same bound, each with its own box.
            m_stuck = text;
            return false;
        }
    }
}

QString TableRun::stepAbortedText(const QString& error) const
{
    const QString aborted = QStringLiteral("Execution step aborted.");
    return profile().steps.stepAbortedFirst ? aborted + CrLf + error : error + CrLf + aborted;
}

bool TableRun::trigOutBotNow() const
{
    if (m_view)
        if (const std::optional<bool> bot = m_view->trigOutBotNow())
            return *bot;
    return m_opt.trigOutBot;
}

void TableRun::executeRange(const SequenceGrid& sequence, int first, int last)
{
    const CellGrid& grid = sequence.grid;
    const RangeLists lists = BuildRangeLists(grid, first, last, m_src, profile().steps);
    // The profile's own commands of this range (phase angles, per-point triggers).
    bool bot = trigOutBotNow();
    RangeExtras extras;
    if (m_profile.hooks)
        extras = m_profile.hooks->rangeExtras(profile(), {&sequence, first, last, !bot, m_src.threePhase});
    for (const QString& c : extras.beforeLists)
        send(c);
    if (!waitWhileBusy(BusyMarginSeconds, true) || m_abort)
        return;
    // The trigger option may have been changed while the source was busy.
    if (const bool now = trigOutBotNow(); now != bot) {
        bot = now;
        if (m_profile.hooks)
            extras.listTrigger =
                m_profile.hooks->rangeExtras(profile(), {&sequence, first, last, !bot, m_src.threePhase}).listTrigger;
    }
    for (const QString& c : RangeCommands(lists, m_src, bot, extras.listTrigger))
        send(c);
    const double stepSeconds = lists.dwellSum * double(lists.loopCount);
    for (;;) {
        if (!waitWhileBusy(BusyMarginSeconds, true) || m_abort)
            return;
        send(QStringLiteral(":init"));
        const QString err = m_src.linked ? ReadErrorQueue() : QString();
        if (linkDown())
            return;
        if (!err.isEmpty()) {
            boxes().tell(stepAbortedText(err), MsgIcon::Critical);
            recordError(err);
            send(QStringLiteral("abort"));
        } else {
            updateStepProgress(stepSeconds);
            if (m_src.linked) {
                status(QStringLiteral("Polling power source completion status..."));
                const bool idle = waitWhileBusy(BusyMarginSeconds + stepSeconds, false);
                status(m_abort ? QStringLiteral("Transient execution aborted.")
                       : idle  ? QStringLiteral("Transient execution completed.")
                               : QStringLiteral("Transient execution failed: the power source stayed busy."));
            }
        }
        if (m_opt.exec != ExecutionControl::LoopOnStep || m_abort || !m_stuck.isEmpty())
            return;
        yieldEvents();
    }
}

void TableRun::updateStepProgress(double seconds)
{
    if (!(seconds >= 1.0))
        return;
    const qint64 n = roundEven(std::min(seconds, 2147483647.0));
    const QString total = FormatDuration(n);
    const QString prefix = QStringLiteral("Active step:     ");
    const int maxTest = int(std::max<qint64>(1, m_totalSeconds));
    for (qint64 k = 1; k <= n; ++k) {
        if (m_testProgress < maxTest)
            ++m_testProgress;
        if (m_view) {
            m_view->setStepProgress(prefix + FormatDuration(n - k) + QStringLiteral(" / ") + total, int(k), int(n));
            m_view->setTestProgress(FormatElapsedOfTotal(QStringLiteral("Complete test: "), m_testProgress, m_totalSeconds),
                                    m_testProgress, maxTest);
        }
        Wait(1.0);
        if (m_abort || linkDown())
            break;
    }
    if (m_view)
        m_view->setStepProgress(prefix + FormatDuration(0) + QStringLiteral(" / ") + total, 0, int(n));
}

bool TableRun::linkDown()
{
    if (!RunMustStop(m_src.linked))
        return false;
    m_result = LinkDownResult();
    return true;
}

void TableRun::abortAndRestore(bool sendAbort, bool openRelay)
{
    // The abort, its error read, the steady state and, where the relay
    // Off ended the run, the relay's opening are the closing steps.
    const ClosingSteps closing;
    if (sendAbort)
        send(QStringLiteral("abort"));
    if (profile().steps.yieldOnAbortRestore)
        Wait(0.2);
    else
        DelayMs(200);
    if (m_src.linked) {
        const QString err = ReadErrorQueue();
        if (!err.isEmpty()) {
            const QString text = QStringLiteral("Source Error: ") + CrLf + err;
            boxes().tell(text, MsgIcon::Exclamation);
            status(text);
        }
    }
    if (m_opt.returnSteady)
        for (const QString& c : RestoreSteadyCommands(m_src, profile().steps))
            send(c);
    // The relay opens once the source's errors are read and its steady
    // state is back: the error read and the restore never follow it.
    if (openRelay) {
        send(QStringLiteral("outp 0"));
        gOutputOn = RelayState::Open;
        if (m_view)
            m_view->showOutputState(gOutputOn == RelayState::Closed);
    }
}

void TableRun::finishAbort()
{
    m_restorePending = false;
    abortAndRestore(false, std::exchange(m_relayOffPending, false));
}

void TableRun::abort()
{
    m_abort = true;
    // From here only the closing steps of this run reach the source.
    if (m_running)
        NoteOperatorAbort();
    m_result = kResultUserAbort;
    if (!m_running) {
        abortAndRestore();
        return;
    }
    // Pressed inside the run's waits (a status query may be waiting): the
    // abort reaches the source at once or as soon as that query ends; the
    // error read and the steady state follow once the run has unwound.
    if (m_src.linked)
        SendUrgentCommand(0, QStringLiteral("abort"));
    m_restorePending = true;
}

void TableRun::outputOn()
{
    send(QStringLiteral("outp 1"));
    gOutputOn = RelayState::Closed;
    if (m_view)
        m_view->showOutputState(gOutputOn == RelayState::Closed);
}

void TableRun::outputOff(std::function<void()> after)
{
    if (!m_running) {
        openRelay();
        if (after)
            after();
        return;
    }
    // The run's timing goes on while the question is open; Yes opens the
    // relay and ends the run (or, the run over meanwhile, just opens it), No
    // changes nothing.
    boxes().askYesNoThen(QStringLiteral("WARNING: Test is in progress. Opening output relay") + CrLf +
                             QStringLiteral("will cause test to be aborted.") + CrLf +
                             QStringLiteral("Do you wish to proceed anyway?"),
                         MsgIcon::Question, false, [this, after](bool yes) {
                             if (yes)
                                 openRelay();
                             if (after)
                                 after();
                         });
}

void TableRun::openRelay()
{
    if (m_running) {
        m_abort = true;
        NoteOperatorAbort();
        // The report must not claim a completed test that lost its power.
        m_result = kResultRelayOpened;
        // The list stops at once; the relay opens after the errors are
        // read and the steady state restored, as the run unwinds.
        if (m_src.linked)
            SendUrgentCommand(0, QStringLiteral("abort"));
        m_restorePending = true;
        m_relayOffPending = true;
        return;
    }
    send(QStringLiteral("outp 0"));
    gOutputOn = RelayState::Open;
    if (m_view)
        m_view->showOutputState(gOutputOn == RelayState::Closed);
}

int TableRun::selectTestFrequency(int index, bool program)
{
    if (m_src.mode == OutputMode::Dc)
        return index;
    if (index == 0 && profile().frequencies.size() > 1 && profile().frequencies.at(0).hz == 0.0)
        index = 1;
    if (profile().frequencySelect == FrequencySelect::FileOnly && !program) {
        // The entry only names the data file: the source keeps its frequency.
        DelayMs(profile().frequencySettleMs);
        send(QStringLiteral("freq:slew max"));
        return index;
    }
    programFrequency(TestFrequencyHz(profile(), index));
    return index;
}

void TableRun::programFrequency(double hz)
{
    if (m_src.mode == OutputMode::Dc || !(hz > 0.0))
        return;
    // Stored right after its own line: a way out taken in at the slew's
    // line after the settling wait leaves the frequency the source took.
    send(QStringLiteral("freq:slew 440;:freq ") + freqText(hz));
    gFrequency = float(hz);
    DelayMs(profile().frequencySettleMs);
    send(QStringLiteral("freq:slew max"));
    m_src.frequency = hz;
}

QString AcquireAllFrequencies(EutAcquisition& acquisition, TableRun& run, int group, int current, bool threePhase,
                              const std::function<void(int)>& show)
{
    const TestTableProfile& p = *acquisition.profile().data;
    const bool program = p.frequencySelect == FrequencySelect::FileOnly && run.source().mode != OutputMode::Dc && SweepsFrequencies(p, group);
    const double before = run.source().frequency;
    // Only a change of the selected entry runs its handler: the entry in use
    // chosen again programs nothing. A sweep that programs each entry itself
    // programs the one in use too (the source may run at another frequency).
    int shown = current;
    auto select = [&](int entry) {
        if (entry == shown && !program)
            return entry;
        if (show)
            show(entry);
        const int chosen = run.selectTestFrequency(entry, program);
        shown = chosen;
        if (chosen != entry && show)
            show(chosen);
        return chosen;
    };
    std::function<void(int)> restore;
    if (program) {
        restore = [&](int entry) {
            if (show)
                show(entry);
            run.programFrequency(before);
        };
    }
    return acquisition.autoAcquire(group, current, threePhase, select, restore);
}

}  // namespace tables

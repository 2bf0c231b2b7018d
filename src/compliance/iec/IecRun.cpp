#include "IecRun.h"
#include "IecReports.h"
#include <reports/ReportHelpers.h>
#include <core/CommandServices.h>
#include <core/LinkHealth.h>
#include <core/Numbers.h>
#include <core/SourceProbe.h>
#include <core/SourceState.h>
#include <core/StringTable.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <QLocale>
#include <cmath>

namespace {
const QColor kCyan(0, 255, 255);
const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);

QString fii(double v, const char* mask) { return FormatForInstrument(v, QString::fromLatin1(mask)); }

// A number as the window shows it: "##0.00 ".
QString shown(double v) { return numtext::formatMask(v, QStringLiteral("##0.00"), DecimalChar()) + QLatin1Char(' '); }
// A reading from the source; blank when none came (never 0.00).
QString shownReply(const QString& reply)
{
    const std::optional<double> v = ReplyNumber(reply);
    return v ? shown(*v) : QString();
}

QString nowText() { return LongDateTime(programClock().now()); }
}  // namespace

IecRun::IecRun(IecRunView& view, RunTimer& timer) : m_view(view), m_timer(timer) {}

void IecRun::send(const QString& cmd)
{
    if (m_facts.linked)
        SendCommand(0, cmd);
}

void FillIecTestFacts(ReportInfoRec& info, const IecRunInputs& in, IecMode mode)
{
    info.Header0 = gReportHeader[0];
    info.Header1 = gReportHeader[1];
    info.ReportTitle = QStringLiteral("EN 61000-4-11 Test Report");
    info.TestFileName = in.testFilePath.isEmpty() ? QStringLiteral(" ") : FileNameOf(in.testFilePath);
    info.TestType = mode == IecMode::Dips ? QStringLiteral("Voltage dips test") : QStringLiteral("Voltage variations test");
    info.NominalVoltage = in.unom;
    info.NominalFrequency = in.fnom;
    info.EutDescription = in.eut;
    info.TestedBy = in.testedBy;
    info.UserComment = in.comment;
    info.TestSite = in.site;
    info.Temperature = in.temperature;
    info.Humidity = in.humidity;
    info.Pressure = in.pressure;
    info.EosOption = false;
}

void IecRun::FillReportInfo(const IecRunInputs& in)
{
    FillIecTestFacts(info, in, mode);
    info.TimeStarted = nowText();
}

void IecRun::start(SequenceGridText& grid, const IecRunInputs& in)
{
    // One run in the program at a time, never one inside another exchange's wait.
    if (const QString why = RunStartRefusal(); !why.isEmpty()) {
        m_view.setStatus(why);
        return;
    }
    // The nominal values as shown, through the boxes' rule: a text that is
    // no number runs nothing.
    std::array<float, 2> entered{};
    for (int k = 0; k < 2; ++k) {
        const auto taken = TakeEntry(k == 0 ? in.unom : in.fnom, NominalRule(k), DecimalChar());
        if (const QString* why = std::get_if<QString>(&taken)) {
            dialogs().message(*why, gAppTitle, MsgIcon::Exclamation);
            return;
        }
        entered[size_t(k)] = float(std::get<AcceptedEntry>(taken).value);
    }
    // A row the run would take with a count or gap left empty: the test is
    // not started and nothing reaches the source.
    if (const QString why = EmptyCellRefusal(grid, mode); !why.isEmpty()) {
        dialogs().message(why, gAppTitle, MsgIcon::Exclamation);
        return;
    }
    // The run lasts while its set-up unwinds, too: an abort pressed in a
    // set-up wait holds every command after it (see NoteOperatorAbort).
    const RunScope scope(ops::IecTest);
    m_inputs = in;
    m_facts = sourceFacts();
    m_stopRequested = false;
    const SequenceReadResult read = ReadSequenceGrid(grid, mode, tables);
    if (read.tsTiReset)
        dialogs().message(TsTiWarningText(), gAppTitle, MsgIcon::Exclamation);
    if (!read.ok) {
        dialogs().message(read.error, gAppTitle, MsgIcon::Information);
        m_view.setStatus(QStringLiteral("Copying of test sequence failed..."));
    }
    m_view.setRunning(true);
    m_shutDownStop = std::make_unique<StoppableRun>([this] { stopForShutDown(); });
    m_hold = std::make_unique<SourceHold>(ops::IecTest.text());
    m_view.setResult(LoadResString(2067), kCyan);
    // However this run ends, its record is of this run alone: no result,
    // time or pre-test of an earlier run stays in it.
    info = ReportInfoRec{};
    FillReportInfo(in);
    nominal = entered;

    if (in.includePeak) {
        m_state = State::PreTest;
        m_view.setPeakCurrent(QStringLiteral("TESTING"));
        bool abort = false;
        std::optional<float> peak = 0.0f;
        RunInrushTest(abort, peak);
        m_view.setPeakCurrent(peak ? numtext::formatMask(*peak, QStringLiteral("##0.000"), DecimalChar())
                                   : QStringLiteral("NOT MEASURED"));
        if (abort && linkDown()) {
            endOnLinkLoss();
            return;
        }
        if (abort) {
            backToIdle();
            return;
        }
    }
    m_state = State::Initialising;
    QString failure;
    const bool ready = InitSource(m_facts.threePhase, failure);
    // Stopped in a wait of the set-up: the stop has recorded the abort and
    // restored the source; no sequence is armed.
    if (m_stopRequested)
        return;
    if (ready) {
        FillReportInfo(in);
        m_seqNo = 0;
        m_delayPending = false;
        m_state = State::Armed;
        m_timer.setInterval(1000);
        m_timer.setEnabled(true);
        return;
    }
    m_seqNo = 100;
    m_timer.setEnabled(false);
    m_view.setMeasTimerEnabled(false);
    if (linkDown()) {
        endOnLinkLoss();
        return;
    }
    // Nobody pressed Abort: the record names what failed.
    AbortTest(RunEnd{SetUpFailureResult(failure), QStringLiteral("SET-UP FAILED"),
                     QStringLiteral("Test not started: the source set-up failed.")});
    backToIdle();
}

bool IecRun::linkDown() const { return RunMustStop(m_facts.linked); }

void IecRun::endOnLinkLoss()
{
    m_timer.setEnabled(false);
    // Stopped by the program's close: the source gets the closing steps of
    // Abort before the shut-down's lines; a link that is down takes none.
    if (m_facts.linked && ProgramClosing() && !LinkIsDown())
        AbortTest();
    m_seqNo = 100;
    m_delayPending = false;
    m_view.setMeasTimerEnabled(false);
    m_view.selectGridRow(0);
    m_view.setStatus(RunStoppedStatus());
    m_view.setResult(QStringLiteral("ABORT"), kRed);
    info.TestResult = QStringLiteral("NONE, ") + RunStopText();
    info.TimeEnded = nowText();
    backToIdle();
}

void IecRun::backToIdle()
{
    m_state = State::Idle;
    m_view.setRunning(false);
    m_shutDownStop.reset();
    m_hold.reset();
}

bool IecRun::InitSource(bool threePhase, QString& failure)
{
    m_view.setStatus(QStringLiteral("Initializing Source with nominal values..."));
    const float unom = nominal[0], fnom = nominal[1];
    if (m_facts.linked) {
        SendCommand(0, (threePhase ? QStringLiteral("abort;:inst:coup all;") : QStringLiteral("abort;:inst:coup none;")) +
                           QStringLiteral(":volt ") + fii(unom, "##0.00") + QLatin1Char(';'));
        SendCommand(0, QStringLiteral("freq ") + fii(fnom, "##0.0"));
        SendCommand(0, QStringLiteral(":trig:tran:source imm;:list:step auto;:list:coun ") +
                           QString::number(tables.SeqRepeat) + QStringLiteral(";:freq:mode fix;:freq:slew:mode fix;") +
                           (m_facts.advanced ? QStringLiteral(":func:mode fix;") : QString()) +
                           QStringLiteral(":volt:mode list;:volt:slew:mode list"));
        SendCommand(0, QStringLiteral("outp 1"));
        MarkOutputOn();
    } else {
        SimulateNominalOutput(unom, fnom, threePhase);
    }
    m_view.showOutputState();
    DelayMs(m_facts.relayHoldoffMs);
    const QString initErrors = m_facts.linked ? ReadErrorQueue() : QString();
    // Stopped meanwhile: what the wait cut short is no finding.
    if (m_stopRequested)
        return false;
    if (!initErrors.isEmpty()) {
        // The errors read are off the queue: the box and the record name them.
        dialogs().message(QStringLiteral("WARNING: Failed to initialize AC Source.\r\nCheck selected voltage range and Vnom\r\n"
                                         "settings.") +
                              initErrors,
                          gAppTitle, MsgIcon::Exclamation);
        failure = initErrors;
        return false;
    }
    if (m_facts.linked) {
        SendCommand(0, QStringLiteral("inst:nsel 1"));
        DelayMs(1000);
        const std::optional<double> reading = ReplyNumber(Query(0, QStringLiteral("meas:volt:ac?"), 3));
        // Stopped meanwhile (the program closing refuses the reading too):
        // a reading that did not come is then no finding.
        if (m_stopRequested || linkDown())
            return false;
        // A reading that never came is no 0 V: whether the source is still
        // there the probe tells at once (a silent one ends the run on its
        // box alone); one that answers it left the output unchecked.
        const QString expected = numtext::formatMask(unom, QStringLiteral("##0.00"), DecimalChar());
        if (!reading) {
            if (SourceAnswersProbe()) {
                dialogs().message(QStringLiteral("WARNING: Output voltage not checked. Expected ") + expected +
                                      QStringLiteral("\r\nV, the AC source did not answer the measurement."),
                                  gAppTitle, MsgIcon::Exclamation);
                failure = QStringLiteral("output voltage not checked, expected ") + expected +
                          QStringLiteral(" V, the source did not answer the measurement");
            }
            return false;
        }
        const double v = *reading;
        if (std::fabs(v - unom) > 2.3) {
            const QString found = numtext::formatMask(v, QStringLiteral("##0.00"), DecimalChar());
            dialogs().message(QStringLiteral("WARNING: Output voltage out of spec. Expected ") + expected +
                                  QStringLiteral("\r\nV, found ") + found + QStringLiteral(" V."),
                              gAppTitle, MsgIcon::Exclamation);
            failure = QStringLiteral("output voltage out of tolerance, expected ") + expected + QStringLiteral(" V, found ") +
                      found + QStringLiteral(" V");
            return false;
        }
    }
    const float p = ParseSingle(m_inputs.preTestDelay);
    if (p <= 0) {
        m_view.setPreTestDelayText(QStringLiteral("0"));
        return true;
    }
    m_state = State::PreTestDelay;
    m_view.setAbortEnabled(false);
    m_view.setStatus(QStringLiteral("Executing %1 second Pre-test delay...").arg(numtext::shortestText(p, DecimalChar())));
    Wait(p);
    m_view.setAbortEnabled(true);
    return true;
}

void IecRun::onTimer()
{
    m_timer.setEnabled(false);
    if (m_state == State::Idle)
        return;
    // Each tick is the run's own turn with the source.
    std::optional<OwnerTurn> turn;
    if (m_hold)
        turn.emplace(*m_hold);
    const RunScope scope(ops::IecTest);
    if (linkDown()) {
        endOnLinkLoss();
        return;
    }
    if (!m_delayPending) {
        m_delayPending = true;
        m_view.setMeasTimerEnabled(false);
        RunNextSequence();
        return;
    }
    m_delayPending = false;
    const int finished = m_seqNo;  // the 1-based number of the finished sequence
    const int index = qBound(0, finished - 1, mode == IecMode::Dips ? kIecDipRows - 1 : kIecVarRows - 1);
    int d = mode == IecMode::Dips ? tables.GapDelay[size_t(index)] : tables.InterVarDelay[size_t(index)];
    if (d == -1) {
        m_state = State::Paused;
        m_view.setStatus(QStringLiteral("Waiting for user intervention after sequence %1").arg(finished));
        m_view.setStatus(tables.UserPrompt);
        const std::optional<QString> answer =
            InputBoxStep(tables.UserPrompt + QStringLiteral("\r\nEnter any comment you want recorded."),
                         QStringLiteral("EN 61000-4-11 TEST SEQUENCE PAUSED"), QStringLiteral("No comment recorded"));
        if (answer && !answer->isEmpty()) {
            const QDateTime now = programClock().now();
            const QString note = QStringLiteral("\r\n") + QLocale().toString(now.date(), QLocale::ShortFormat) +
                                 QLatin1Char(' ') + QLocale().toString(now.time(), QLocale::ShortFormat) +
                                 QStringLiteral(" step %1: ").arg(finished) + *answer;
            info.Observations += note;
            m_view.appendObservation(note);
        }
        d = 1;
    } else {
        m_view.setStatus(QStringLiteral("Executing %1 sec delay after sequence %2").arg(d).arg(finished));
    }
    if (m_state == State::Idle)
        return;  // stopped while the question was open
    m_state = State::Delay;
    const ErrorQueueRead errors = UpdateMeasurements();
    if (linkDown()) {
        endOnLinkLoss();
        return;
    }
    if (!errors.text().isEmpty()) {
        refused(errors);
        return;
    }
    m_timer.setInterval(d == 0 ? 1 : qint32(qint64(d) * 1000));
    m_timer.setEnabled(true);
}

QString IecRun::BuildDipList(int row) const
{
    const size_t r = size_t(qBound(0, row, kIecDipRows - 1));
    const float unom = nominal[0];
    const float period = 1.0f / nominal[1];
    return QStringLiteral(":list:dwell ") + fii(period * tables.CycleTime[r], "0.000") + QLatin1Char(',') +
           fii(tables.SeqDuration, "0.000") + QStringLiteral(";:list:volt ") +
           fii(unom * float(tables.TestLevel[r]) / 100.0f, "##0.00") + QLatin1Char(',') + fii(unom, "##0.00") +
           QStringLiteral(";:list:volt:slew max;:list:rep 0");
}

QString IecRun::BuildVariationList(int row) const
{
    const size_t r = size_t(qBound(0, row, kIecVarRows - 1));
    const float unom = nominal[0], fnom = nominal[1];
    const float vv = unom * float(tables.VarLevel[r]) / 100.0f;
    const float dv = (1.0f - float(tables.VarLevel[r]) / 100.0f) * unom;
    const bool fall = tables.FallTimeVar > 0;
    const QString last = tables.InterVarDelay[r] == -1 ? QStringLiteral("10.0") : fii(tables.InterVarDelay[r], "0.000");
    QString dwell = QStringLiteral(":list:dwell ");
    if (fall)
        dwell += fii(tables.FallTimeVar / fnom, "0.000") + QLatin1Char(',');
    dwell += fii(tables.HoldTimeVar / fnom, "0.000") + QLatin1Char(',') + fii(tables.RiseTimeVar / fnom, "0.000") +
             QLatin1Char(',') + last;
    QString volt = QStringLiteral(";:list:volt ");
    if (fall)
        volt += fii(vv, "##0.00") + QLatin1Char(',');
    volt += fii(vv, "##0.00") + QLatin1Char(',') + fii(unom, "##0.00") + QLatin1Char(',') + fii(unom, "##0.00");
    QString slew = QStringLiteral(";:list:volt:slew ");
    if (fall)
        slew += fii(dv / (tables.FallTimeVar / fnom), "0.000") + QLatin1Char(',');
    slew += QStringLiteral("max,") + fii(dv / (tables.RiseTimeVar / fnom), "0.000") + QStringLiteral(",max;:list:rep 0");
    return dwell + volt + slew;
}

int IecRun::SequenceSeconds(int row) const
{
    const float fnom = nominal[1];
    double t = 0;
    if (mode == IecMode::Dips) {
        const size_t r = size_t(qBound(0, row, kIecDipRows - 1));
        t = (double(tables.CycleTime[r] / fnom) + tables.SeqDuration) * tables.SeqRepeat + 0.5;
    } else {
        t = (double(tables.FallTimeVar / fnom) + tables.SeqDuration + double(tables.HoldTimeVar / fnom) +
             double(tables.RiseTimeVar / fnom)) *
            tables.SeqRepeat;
    }
    return int(numtext::roundHalfEven(t));
}

void IecRun::TriggerAtPhase(double degrees)
{
    send(QStringLiteral(":trig:sync:phas ") + fii(degrees, "##0.0") + QStringLiteral(";:trig:sync:sour phas"));
    send(QStringLiteral(":init:cont:name tran,0;:init:name tran"));
}

void IecRun::RunNextSequence()
{
    const int count = SequenceCount(tables, mode);
    const float unom = nominal[0];
    if (m_seqNo >= 0 && m_seqNo < count) {
        m_state = State::Running;
        const size_t r = size_t(m_seqNo);
        m_view.selectGridRow(m_seqNo + 1);
        send(QStringLiteral(":volt ") + fii(unom, "##0.00"));
        QString cmd;
        const int level = mode == IecMode::Dips ? tables.TestLevel[r] : tables.VarLevel[r];
        if (mode == IecMode::Dips)
            cmd = BuildDipList(m_seqNo);
        else if (tables.VarLevel[r] == -1)
            m_seqNo = count;  // no further variation: the test ends
        else
            cmd = BuildVariationList(m_seqNo);
        if (!cmd.isEmpty()) {
            send(cmd);
            if (linkDown()) {
                endOnLinkLoss();
                return;
            }
            m_view.setMeasurement(0, shown(float(level) / 100.0f * unom));
            TriggerAtPhase(mode == IecMode::Dips ? double(tables.StartPhase[r]) : 0.0);
            // A list the source refused is not run blind for its whole
            // length, nor one whose error read went unanswered.
            const ErrorQueueRead errors = m_facts.linked ? ReadSourceErrors() : ErrorQueueRead{};
            if (linkDown()) {
                endOnLinkLoss();
                return;
            }
            if (!errors.text().isEmpty()) {
                refused(errors);
                return;
            }
        }
    }
    m_view.setStatus(QStringLiteral("Executing sequence %1 of %2").arg(m_seqNo + 1).arg(count));
    if (m_seqNo >= 0 && m_seqNo <= count - 1) {
        m_timer.setInterval(qint32(qint64(SequenceSeconds(m_seqNo)) * 1000));
        m_timer.setEnabled(true);
    } else {
        m_state = State::Finished;
        m_timer.setInterval(1000);
        m_timer.setEnabled(false);
        m_view.setMeasTimerEnabled(false);
        m_view.selectGridRow(0);
        if (m_seqNo == count && linkDown()) {
            endOnLinkLoss();
            return;
        }
        if (m_seqNo == count) {
            m_view.setStatus(QStringLiteral("Test Sequence Completed"));
            const std::optional<QString> verdict = AskEUTFunctional(QStringLiteral("EN61000-4-11"));
            // Closed with the run's way out (Stop, the window's close, the
            // program's end): that way out has ended the run and written
            // its record; no verdict comes after it.
            if (!verdict)
                return;
            info.TestResult = *verdict;
            const bool pass = info.TestResult == QLatin1String("PASS");
            m_view.setResult(pass ? QStringLiteral("PASS") : QStringLiteral("FAIL"), pass ? kGreen : kRed);
            info.TimeEnded = nowText();
        } else {
            m_view.setStatus(QStringLiteral("Test aborted..."));
            m_view.setResult(QStringLiteral("ABORT"), kRed);
        }
        RestoreFixedMode();
        // The last read-back is still the run's: its window's file actions
        // wait for its answers; what the source queued meanwhile is read
        // and cleared.
        m_state = State::Ending;
        UpdateMeasurements();
        backToIdle();
    }
    ++m_seqNo;
}

void IecRun::refused(const ErrorQueueRead& read)
{
    m_timer.setEnabled(false);
    const QString errors = read.text();
    if (read.unanswered()) {
        // An error read that did not answer is no "no error": the test
        // stops as on an error it cannot clear, and says why.
        dialogs().message(QStringLiteral("The AC source did not answer the error read of the test sequence; the test "
                                         "is stopped.") + errors,
                          gAppTitle, MsgIcon::Exclamation);
        AbortTest(RunEnd{ErrorReadUnansweredResult(errors), QStringLiteral("NO ANSWER"),
                         QStringLiteral("Test stopped: the error read did not answer.")});
        backToIdle();
        return;
    }
    dialogs().message(QStringLiteral("The source refused the test sequence; the test is stopped.") + errors, gAppTitle,
                      MsgIcon::Exclamation);
    // Nobody pressed Abort: the record names the source's refusal.
    AbortTest(RunEnd{SourceRefusalResult(errors), QStringLiteral("REFUSED"),
                     QStringLiteral("Test stopped: the source refused the sequence.")});
    backToIdle();
}

IecRun::RunEnd IecRun::OperatorAbort()
{
    return {QStringLiteral("NONE, User abort"), QStringLiteral("ABORT"), QStringLiteral("Test aborted...")};
}

void IecRun::AbortTest(const RunEnd& end)
{
    const ClosingSteps closing;
    m_seqNo = 100;
    m_view.setMeasTimerEnabled(false);
    // Never dropped, even when Stop came while a reading was awaited.
    if (m_facts.linked)
        SendUrgentCommand(0, QStringLiteral("abort"));
    m_view.selectGridRow(0);
    m_view.setStatus(end.status);
    const QString errors = m_facts.linked ? ReadErrorQueue() : QString();
    if (!errors.isEmpty())
        dialogs().message(errors, gAppTitle, MsgIcon::Information);
    RestoreFixedMode();
    m_state = State::Ending;  // the read-back below clears what is left
    UpdateMeasurements();
    info.TestResult = end.result;
    info.TimeEnded = nowText();
    m_view.setResult(end.label, kRed);
}

void IecRun::stop()
{
    // Pressed in the run's last read-back: the run has ended (its record
    // is written), only its answers are awaited.
    if (m_state == State::Ending)
        return;
    if (active())
        NoteOperatorAbort();
    m_stopRequested = true;
    m_timer.setEnabled(false);
    m_facts = sourceFacts();
    AbortTest();
    backToIdle();
}

void IecRun::closing()
{
    m_timer.setEnabled(false);
    if (active()) {
        stop();
        return;
    }
    // An idle window, too, leaves the source stopped in fixed mode at Unom
    // and its record aborted; while another test runs on the source (or an
    // exchange waits for it) the source is left to that test.
    if (!RunStartRefusal().isEmpty())
        return;
    m_facts = sourceFacts();
    m_stopRequested = true;
    AbortTest();
    backToIdle();
}

void IecRun::stopForShutDown()
{
    m_timer.setEnabled(false);
    if (!active() || m_state == State::Ending)
        return;
    stop();
    info.TestResult = QStringLiteral("NONE, ") + RunStopText();
    m_view.setStatus(RunStoppedStatus());
}

void IecRun::RestoreFixedMode()
{
    send(QStringLiteral("abort;:volt:mode fix;:volt:slew:mode fix"));
    send(QStringLiteral("volt ") + fii(nominal[0], "##0.00"));
}

ErrorQueueRead IecRun::UpdateMeasurements()
{
    const IecSourceFacts f = active() ? m_facts : sourceFacts();
    if (!f.linked) {
        m_view.setMeasurement(0, shown(nominal[0]));
        m_view.setMeasurement(1, shown(f.phaseACurrentLimit));
        return {};
    }
    m_view.setMeasurement(0, shownReply(Query(0, QStringLiteral("meas:volt:ac?"), 1)));
    m_view.setMeasurement(1, shownReply(Query(0, QStringLiteral("fetc:curr:ac?"), 1)));
    const ErrorQueueRead errors = ReadSourceErrors();
    if (active() && m_state != State::Ending && !errors.text().isEmpty())
        return errors;
    SendCommand(0, QStringLiteral("*CLS"));
    return {};
}

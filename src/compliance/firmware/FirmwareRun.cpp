#include "FirmwareRun.h"
#include <utility>
#include "FirmwareRecord.h"
#include <core/CommandServices.h>
#include <core/Numbers.h>
#include <core/LinkHealth.h>
#include <core/SourceState.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <reports/ReportHelpers.h>
#include <QTime>
#include <cmath>

FirmwareRun::FirmwareRun(FirmwareSelection& selection, FirmwareRunView& view) : m_sel(selection), m_view(view) {}

void FirmwareRun::send(const QString& cmd) { SendCommand(0, cmd); }

void FirmwareRun::RunTestSequence()
{
    if (m_running)
        return;
    // One run in the program at a time, never one inside another exchange's wait.
    if (const QString why = RunStartRefusal(); !why.isEmpty()) {
        m_view.setStatus(why);
        return;
    }
    const QString ended = runSequence();
    // Told once the run has given the source back: a box never holds a run.
    if (const QString lost = notWritten(); !lost.isEmpty()) {
        m_view.setStatus(ended + QLatin1Char(' ') + lost);
        dialogs().message(lost, gAppTitle, MsgIcon::Exclamation);
    }
}

QString FirmwareRun::runSequence()
{
    const RunScope scope(ops::FirmwareTest);
    m_facts = facts();
    rebuildTables();
    m_running = true;
    m_refused.clear();
    m_errorsUnread.clear();
    m_view.setLocked(true);
    InitReportHeader(info, m_sel, m_sel.testFileName, m_facts.outputMode, programClock().now(), reportTestType());
    keepRanSelection();
    info.TestResult = kResultRunning;
    m_abortRequested = false;
    m_errorReadOwed = false;
    m_abortedBefore.clear();
    m_testsStarted = 0;
    m_sourceStillRunning = false;
    m_view.setTestTime(EstimateTestTime(programClock().now()));
    prepareSource();

    bool aborted = false;
    for (int g = 0; g < m_sel.groups.size() && !aborted; ++g) {
        const TestGroup& group = m_sel.groups.at(g);
        for (int b = 0; b < group.boxes.size(); ++b) {
            if (m_sel.box(g, b).runs()) {
                m_boxInHand = group.tabCaption + QStringLiteral(": ") + group.boxes.at(b).caption;
                m_testsBeforeBox = m_testsStarted;
                m_view.markBox(g, b, true);
                runBox(g, b, group.firstEntry + b);
                m_view.markBox(g, b, false);
            }
            if (m_abortRequested || linkDown()) {
                aborted = true;
                break;
            }
        }
    }

    readOwedAbortErrors();
    // Aborted in the set-up, before any ticked test was in hand.
    if (aborted && m_testsStarted == 0 && m_abortedBefore.isEmpty())
        m_abortedBefore = QStringLiteral("the test started");
    // A run that went to its end records it before the window's closing
    // work (the advanced window's measurements after the tests).
    if (!aborted && !linkDown()) {
        info.TimeEnded = LongDateTime(programClock().now());
        info.TestResult = !m_refused.isEmpty()      ? kResultFailed
                          : !m_errorsUnread.isEmpty() ? kResultErrorUnread
                                                      : kResultCompleted;
    }
    finishRun(aborted);
    // Aborted inside a query of the window's closing work (the advanced
    // window's measurements after the tests): that abort's error read.
    readOwedAbortErrors();
    // The tests ended, then the abort came in the window's closing work.
    const bool abortedAfterTests = !aborted && m_abortRequested;
    // A run that went to its end keeps the status its last step set.
    QString ended = QStringLiteral("Completed.");
    const auto end = [&](const QString& status, const QString& result) {
        ended = status;
        m_view.setStatus(status);
        info.TimeEnded = "NONE";
        info.TestResult = result;
    };
    if (linkDown()) {
        // The source was lost or went silent: nothing ran to its end.
        end(RunStoppedStatus(), LinkDownResult());
    } else if (m_sourceStillRunning) {
        end(QStringLiteral("Test sequence aborted by user... The source did not report the end of the aborted test."),
            kResultAbortUnconfirmed);
    } else if (aborted) {
        // The record says which test the abort came before, as it ran:
        // tests before it ran in full.
        const bool beforeTest = !m_abortedBefore.isEmpty();
        end(beforeTest ? "Test sequence aborted by user before " + m_abortedBefore + "..."
                       : QStringLiteral("Test sequence aborted by user..."),
            beforeTest ? QString(kResultAborted) + ": aborted before " + m_abortedBefore : QString(kResultAborted));
    } else if (abortedAfterTests) {
        end(QStringLiteral("Test sequence aborted by user in the EUT measurements after the tests..."),
            kResultAbortedAfterTests);
    }
    m_view.setLocked(false);
    m_running = false;
    return ended;
}

// Aborted inside a query's wait: the abort's error read, which no query
// could make inside that wait, goes out once the query has ended, or the
// error would stay queued for the next Start.
void FirmwareRun::readOwedAbortErrors()
{
    if (!std::exchange(m_errorReadOwed, false))
        return;
    const ClosingSteps closing;
    if (!ReadErrorQueue().isEmpty())
        dialogs().message(abortFailedText(), gAppTitle, MsgIcon::Information);
}

void FirmwareRun::runBox(int, int, int entry)
{
    ExecuteTest(table.at(entry).suffix, table.at(entry).seconds, {});
}

qint64 FirmwareRun::estimateBox(int, int, int entry) const { return table.value(entry).seconds; }

void FirmwareRun::ExecuteTest(const QString& suffix, int seconds, TestOptions options)
{
    const QString command = FirmwarePrefix(m_sel.window) + suffix;
    // Aborted while this test was set up (its waits let Abort in): the relay
    // stays as it is and the test never starts.
    const auto abortedBeforeTest = [this] {
        if (!m_abortRequested)
            return false;
        m_abortedBefore = m_boxInHand + (m_testsStarted > m_testsBeforeBox ? QStringLiteral(" was repeated")
                                                                           : QStringLiteral(" started"));
        return true;
    };
    if (abortedBeforeTest())
        return;
    m_view.setProgress(0, seconds);
    int progress = 0;
    beforeTest();
    if (abortedBeforeTest())
        return;
    send("outp 1");
    gOutputOn = RelayState::Closed;
    m_view.showOutputState();
    ReadErrorQueue();  // errors of earlier commands do not count against this test
    PollOperationComplete(0);
    if (abortedBeforeTest())
        return;
    send(command);
    ++m_testsStarted;
    if (options.holdRelay) {
        DelayMs(gRelayHoldoff);
        send("outp 1");
        DelayMs(gRelayHoldoff);
    }
    const ErrorQueueRead read = ReadSourceErrors();
    const QString errors = read.text();
    if (!errors.isEmpty()) {
        // An error read that went unanswered is taken as a refusal: the
        // test is not run blind.
        m_refused << command;
        dialogs().message(errors + "\r\nTEST EXECUTION ERROR : Could not issue '\r\n" + command + "' successfully.",
                          gAppTitle, MsgIcon::Information);
        m_view.setStatus("Command Execution Error...");
    } else {
        m_view.setStatus(command + " in progress");
        int remaining = seconds;
        int pollsAfterAbort = 0;
        for (;;) {
            --remaining;
            // After Abort the polls for the end of the test are the run's
            // closing steps; nothing else of the countdown goes out.
            const bool closingPoll = m_abortRequested;
            std::optional<ClosingSteps> closing;
            if (closingPoll)
                closing.emplace();
            if (options.holdRelay && !closingPoll)
                send("outp 1");
            bool done = false;
            if (!(options.countdownOnly && remaining >= 0))
                done = pollDone(remaining);
            if (progress < seconds)
                m_view.setProgress(++progress, seconds);
            // The measurement log of a tick the abort came in is no closing step.
            if (!m_abortRequested)
                afterTick();
            Wait(tickSeconds());
            if (done || linkDown())
                break;
            // After Abort the source is asked until it reports the end, a
            // bounded number of times; one that never does ends the run.
            if (m_abortRequested) {
                options.countdownOnly = false;
                if (++pollsAfterAbort > MaxPollsAfterAbort) {
                    m_sourceStillRunning = true;
                    break;
                }
            }
        }
        if (!linkDown() && !m_sourceStillRunning)
            m_view.setStatus(m_abortRequested ? "Aborted by operator" : "Completed");
        m_view.setProgress(0, seconds);
    }
    // The test's command went out: its error read ends it, aborted or not.
    const ClosingSteps closing;
    m_errorReadOwed = false;
    const ErrorQueueRead afterRead = ReadSourceErrors();
    const QString after = afterRead.text();
    if (!after.isEmpty())
        m_view.setStatus(after);
    if (afterRead.unanswered() && !afterRead.refused)
        m_errorsUnread << command;
}

bool FirmwareRun::pollDone(int remaining) { return PollOperationComplete(remaining); }

bool FirmwareRun::PollOperationComplete(int remaining)
{
    if (m_facts.linked)
        return OperationCompleteReply(Query(0, "*OPC?", 0));
    return m_abortRequested || remaining <= 0;
}

bool FirmwareRun::linkDown() const { return RunMustStop(m_facts.linked); }

void FirmwareRun::AbortTest()
{
    // From here on only the abort and the polls for the end of the test
    // reach the source.
    m_abortRequested = true;
    if (m_running)
        NoteOperatorAbort();
    const ClosingSteps closing;
    // Pressed while a status query waits (or is being sent, or the link put
    // back in step): the abort goes out as soon as that query ends, never
    // dropped, and its error read after it from the run.
    if (facts().linked && QueryInProgress()) {
        SendUrgentCommand(0, "ABORT");
        m_errorReadOwed = m_running;
    } else if (facts().linked) {
        const QString err = SendCommandChecked(0, "ABORT");
        if (!err.isEmpty())
            dialogs().message(abortFailedText(), gAppTitle, MsgIcon::Information);
    }
}

QString FirmwareRun::EstimateTestTime(const QDateTime& now) const
{
    qint64 total = 0;
    for (int g = 0; g < m_sel.groups.size(); ++g) {
        const TestGroup& group = m_sel.groups.at(g);
        for (int b = 0; b < group.boxes.size(); ++b)
            if (group.boxes.at(b).runs())
                total += estimateBox(g, b, group.firstEntry + b);
    }
    const QTime midnight(0, 0);
    QStringList lines;
    lines << "Times: hh:mm:ss";
    lines << "Total:   " + midnight.addSecs(int(total % 86400)).toString("hh:mm:ss");
    lines << "Ends:   " + now.addSecs(total).time().toString("hh:mm:ss");
    return lines.join(QLatin1Char('\n'));
}

int RepeatCount(const QString& text)
{
    const int n = int(std::floor(numtext::leadingNumber(text)));
    return qBound(1, n, 9);
}

// ---------------------------------------------------------------------------
// DO-160
// ---------------------------------------------------------------------------

void Do160Run::rebuildTables()
{
    table = BuildDo160CommandTable(m_sel);
    AdjustDo160Durations(table, m_sel);
}

void Do160Run::prepareSource()
{
    static const char* const standards[] = {"rtca", "rtca2", "eur", "airb"};
    send(QString("do160:stan ") + standards[qBound(0, m_sel.standard, 3)]);
    if (m_sel.standard == 2)
        send("do160:gro " + QString::number(m_sel.group + 1));
    if (m_sel.standard == 1) {
        static const char* const groups[] = {"ACF", "ANF", "AWF"};
        send(QString("do160:gro ") + groups[qBound(0, m_sel.group, 2)]);
    }
    if (m_sel.phase == 3)
        SendToAllUnits("abort;:inst:coup all");
    else
        SendToAllUnits("abort;:inst:coup none;:inst:nsel " + QString::number(m_sel.phase + 1));
}

void Do160Run::runBox(int group, int index, int entry)
{
    TestOptions o;
    o.holdRelay = ((group == 0 && index == 6) || (group == 2 && index == 3)) && m_facts.outputMode == OutputMode::Ac &&
                  m_facts.voltRange == VoltRange::Low;
    const int repeats = (group == 0 && index == 7) ? RepeatCount(m_sel.repeat) : 1;
    for (int r = 0; r < repeats; ++r) {
        // An abort ends the repeats still to come.
        if (r > 0 && m_abortRequested)
            break;
        ExecuteTest(table.at(entry).suffix, table.at(entry).seconds, o);
    }
}

qint64 Do160Run::estimateBox(int group, int index, int entry) const
{
    const qint64 one = table.value(entry).seconds;
    if (group == 0 && index == 7)
        return one * RepeatCount(m_sel.repeat);
    return one;
}

QString Do160Run::abortFailedText() const { return "COMMAND ERROR : Failed to ABORT DO160 Test for phase."; }

// ---------------------------------------------------------------------------
// Legacy MIL-STD-704
// ---------------------------------------------------------------------------

void Mil704Run::rebuildTables()
{
    const FirmwareSourceFacts f = facts();
    table = BuildMil704TestTable(f.outputMode, f.frequency);
    AdjustMil704Durations(table, m_sel, f.outputMode, f.frequency);
}

void Mil704Run::prepareSource()
{
    if (m_sel.phase == 3)
        send("ABORT;:INST:COUP ALL");
    else
        send("ABORT;:INST:COUP NONE;:INST:NSEL " + QString::number(m_sel.phase + 1));
    static const char* const versions[] = {"D", "E", "F"};
    send(QString("mil704:vers ") + versions[qBound(0, m_sel.standard, 2)]);
    if (m_sel.standard == 2) {
        static const char* const freqs[] = {"400Hz", "VFR", "60Hz"};
        send(QString("mil704:freq ") + freqs[qBound(0, m_sel.testFreq, 2)]);
    } else {
        send("mil704:freq 400Hz");
    }
}

void Mil704Run::runBox(int group, int index, int entry)
{
    TestOptions o;
    o.countdownOnly = group == 0 && index == 2 && m_facts.outputMode == OutputMode::Dc;
    ExecuteTest(table.at(entry).suffix, table.at(entry).seconds, o);
}

QString Mil704Run::abortFailedText() const { return "COMMAND ERROR : Failed to ABORT MIL704 Test for phase."; }

#include "SwitchingRun.h"
#include <optional>
#include <compliance/tables/TableRun.h>
#include <core/CommandServices.h>
#include <core/LinkHealth.h>
#include <core/Numbers.h>
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <platform/Clock.h>
#include <core/Gates.h>
#include <platform/Dialogs.h>
#include <reports/ReportHelpers.h>
#include <QScopedValueRollback>
#include <utility>

namespace switching {

namespace {
QString volts(float v) { return FormatForInstrument(v, "##0.0"); }
}  // namespace

QString ResultText(RunEnd end, const QString& errors)
{
    switch (end) {
    case RunEnd::Completed: return QString::fromLatin1(kResultCompleted);
    case RunEnd::Aborted: return QStringLiteral("Test aborted by the operator");
    case RunEnd::SourceError: {
        QString e = errors.trimmed();
        e.replace(QLatin1String("\r\n"), QLatin1String("; "));
        return QStringLiteral("Test ended by a source error: ") + e;
    }
    case RunEnd::ErrorUnread: {
        // Errors read before the read that went unanswered are named too.
        QString e = errors.trimmed();
        e.replace(QLatin1String("\r\n"), QLatin1String("; "));
        return QStringLiteral("Test ended: ") + e;
    }
    case RunEnd::Stopped: return LinkDownResult();
    case RunEnd::None: break;
    }
    return {};
}

QString EndStatusText(RunEnd end)
{
    switch (end) {
    case RunEnd::Completed: return QStringLiteral("Execution completed...");
    case RunEnd::Aborted: return QStringLiteral("Execution aborted...");
    case RunEnd::SourceError: return QStringLiteral("Execution stopped by a source error...");
    case RunEnd::ErrorUnread: return QStringLiteral("Execution stopped: the error read did not answer...");
    case RunEnd::Stopped: return RunStoppedStatus();
    case RunEnd::None: break;
    }
    return {};
}

SwitchingTest::SwitchingTest(SwitchingRunView& view) : m_view(view) {}

void SwitchingTest::endWith(RunEnd end)
{
    // The first cause that ends a run is the one it ended by.
    // An Abort, Off or close pressed once every row has played out ends
    // nothing: the record says what the run did.
    if (m_running && m_end == RunEnd::Completed && !(m_ownEnd && end == RunEnd::Aborted))
        m_end = end;
    m_abort = true;
}

void SwitchingTest::start()
{
    // Start is refused while a run is in progress (it can be enabled between
    // two transients).
    if (m_running)
        return;
    // One run in the program at a time, never one inside another exchange's
    // wait: refused before anything is asked or sent.
    if (const QString why = RunStartRefusal(); !why.isEmpty()) {
        m_view.setStatus(why);
        return;
    }
    // The source is the run's from its Start: the relay it closes too.
    const RunScope scope(ops::SwitchingTest);
    const Snapshot s = m_view.snapshot();
    const auto& ph = s.values.phases;
    bool go = true;
    bool closeRelay = false;
    if (!ph[0] && !ph[1] && !ph[2]) {
        dialogs().message("No phase selected. Execution sequence did not start.\r\n"
                          "Select at least one phase to perform transients on.",
                          gAppTitle, MsgIcon::Information);
        go = false;
    } else if (gOutputOn != RelayState::Closed) {
        // A way out taken while the question is open (Abort, the window's
        // close, the program's end) closes it unanswered: no power applied.
        m_asking = true;
        go = AskOkCancelStep("WARNING: Output relay is not closed. Running this test \r\n"
                                   "will cause the output relay to close and power will\r\n"
                                   "be applied to the EUT. Do you wish to continue?",
                                   gAppTitle, MsgIcon::Exclamation, false);
        m_asking = false;
        closeRelay = go;
    }
    // A run that did not start changes no record: the last run's end time
    // stays as it ended.
    if (!go) {
        finish();
        return;
    }

    const StoppableRun stoppable([this] { stopForShutDown(); });
    m_view.setRunning(true);
    RecordInputs in;
    in.selection = s.selection;
    in.typeText = s.typeText;
    in.phaseSet = ph;
    in.phaseEnabled = s.phaseEnabled;
    in.testFile = s.testFile;
    in.user = s.user;
    in.nominalVolts = ParseSingle(s.values.vnom);
    in.nominalFrequency = ParseSingle(s.values.fnom);
    FillReportInfo(m_record, gOutputMode, in, programClock().now());
    m_ran = s;
    m_running = true;
    m_abort = false;
    m_ownEnd = false;
    m_closingOwed = false;
    m_relayOwed = false;
    m_end = RunEnd::Completed;
    m_errorText.clear();

    // The relay the question agreed to close is the run's first line: a
    // way out pressed while it goes out ends the run there.
    if (closeRelay)
        outputOn();

    // Each nominal value is stored after its own line: a way out taken in
    // at that line refuses it, and the value the program keeps stays the
    // source's.
    const int phases = gThreePhase != PhaseMode::Single ? 3 : 1;
    const float vnom = ParseSingle(s.values.vnom);
    if (gOutputMode == OutputMode::Dc) {
        for (int p = 0; p < phases; ++p) {
            if (!ph[size_t(p)])
                continue;
            SendCommand(0, QStringLiteral("inst:nsel %1;:volt:dc ").arg(p + 1) + volts(vnom));
            gPhaseSettings[size_t(p)].DCVolt = vnom;
        }
    } else {
        const float fnom = ParseSingle(s.values.fnom);
        SendCommand(0, "freq " + FormatForInstrument(fnom, "##0.0"));
        gFrequency = fnom;
        for (int p = 0; p < phases; ++p) {
            if (!ph[size_t(p)])
                continue;
            SendCommand(0, QStringLiteral("inst:nsel %1;:volt:ac ").arg(p + 1) + volts(vnom));
            gPhaseSettings[size_t(p)].ACVolt = vnom;
        }
    }
    SetListModes(s);
    SetupTrigger(s);

    // A way out noted meanwhile (Abort, Stop, Off, the close, the program's
    // end) ends the run before its next row: after the press only its
    // closing steps reach the source.
    const int rows = int(s.values.rows.size());
    for (int r = 1; r <= rows; ++r) {
        if (stopping())
            break;
        m_view.setStatus(QStringLiteral("Executing row %1").arg(r));
        // The rows run as the boxes and grid held them at Start: what is
        // typed meanwhile changes neither the lists nor the record.
        runRow(s, r);
    }
    if (m_closingOwed) {
        // Ended while one of the run's queries waited: its closing steps
        // go out now that the query has ended.
        m_closingOwed = false;
        const ClosingSteps closing;
        CheckSourceError();
        if (std::exchange(m_relayOwed, false))
            sendRelayOpen();
    } else if (std::exchange(m_relayOwed, false)) {
        const ClosingSteps closing;
        sendRelayOpen();
    }
    m_record.info.TestResult = ResultText(m_end, m_errorText);
    m_view.setStatus(EndStatusText(m_end));
    m_record.info.TimeEnded = LongDateTime(programClock().now());
    finish();
}

void SwitchingTest::finish()
{
    m_abort = false;
    m_running = false;
    m_view.setRunning(false);
}

void SwitchingTest::SetListModes(const Snapshot& s)
{
    const auto& ph = s.values.phases;
    if (ph[0] && ph[1] && ph[2]) {
        SendCommand(0, "inst:coup all");
        SendCommand(0, "volt:mode list;:volt:slew:mode list");
        return;
    }
    SendCommand(0, "inst:coup none");
    const int phases = gThreePhase == PhaseMode::Three ? 3 : 1;
    for (int p = 0; p < phases; ++p)
        SendCommand(0, QStringLiteral("inst:nsel %1;").arg(p + 1) +
                           (ph[size_t(p)] ? QStringLiteral(":volt:mode list;:volt:slew:mode list")
                                          : QStringLiteral(":volt:mode fix;:volt:slew:mode fix")));
}

void SwitchingTest::SetupTrigger(const Snapshot& s)
{
    // The repeat box holds a count its rule took: a whole number, 1 to 9999.
    SendCommand(0, "trig:tran:source imm;:list:step auto;:list:coun " + s.values.repeat);
    SendCommand(0, s.values.retrigger ? "trig:coun all" : "trig:coun none");
    SendCommand(0, ":init:cont 0;:trig:sync:sour imm");
}

bool SwitchingTest::stopping()
{
    // A press that came since the last wait is taken in first.
    TakeInWaysOut();
    return m_abort || OperatorAbortNoted();
}

void SwitchingTest::runRow(const Snapshot& s, int row)
{
    const TransientList list = previewRow(s, row);
    for (const QString& c : ListCommands(list, s.selection == TestSelection::Table2)) {
        if (stopping())
            return;
        SendCommand(0, c);
    }
    if (stopping())
        return;
    if (gInterfaceType == LinkKind::None)
        Wait(list.delaySeconds);
    else
        ExecuteTransient(row == int(s.values.rows.size()));
}

TransientList SwitchingTest::previewRow(const Snapshot& s, int row)
{
    const int rows = int(s.values.rows.size());
    row = qBound(1, row, qMax(1, rows));
    ListInputs in;
    if (row <= rows) {
        const GridRow& cells = s.values.rows.at(row - 1);
        in.t1 = cells[0];
        in.t2 = cells[1];
        in.t3 = cells[2];
    }
    in.vnom = s.values.vnom;
    in.freqF1 = s.values.freqF1;
    in.freqF2 = s.values.freqF2;
    in.delay = s.values.delay;
    in.figureA = s.selection == TestSelection::FigureA;
    in.table2 = s.selection == TestSelection::Table2;
    const TransientList list = BuildTransientList(in);
    m_view.showBuild(list, row);
    return list;
}

void SwitchingTest::ExecuteTransient(bool last)
{
    m_view.setStartEnabled(false);
    if (gOutputOn != RelayState::Closed) {
        outputOn();
        if (stopping())
            return;
        DelayMs(500);
    }
    if (stopping())
        return;
    SendCommand(0, ":init");
    m_view.setStatus("Transient in progress, polling status...");
    QString reply;
    do {
        Wait(0.5);  // window events (Abort) run while the transient plays
        reply = Query(0, "trig:stat?", 1);
    } while (ReplyIsKeyword(reply, QLatin1StringView("BUSY")) && !m_abort);
    // Only BUSY keeps the poll going; any other reply, an unanswered one
    // included, counts the transient as finished and the next row runs.
    // A source that stopped answering is found by the probe once queries
    // in a row went unanswered: reported once (its box), the run ends
    // saying why, nothing more goes out.
    if (!m_abort && RunMustStop()) {
        endWith(RunEnd::Stopped);
        m_view.setStatus(EndStatusText(RunEnd::Stopped));
        m_view.setStartEnabled(true);
        // Stopped by the program's close: the same closing steps as Abort
        // (a link that is down takes none of them).
        const ClosingSteps closing;
        CheckSourceError();
        return;
    }
    // After the operator's abort its closing steps went out already (or go
    // out once the poll has ended): nothing more of this transient is sent.
    if (m_abort)
        return;
    m_view.setStatus("Transient execution completed.");
    // The run's own end: its abort and error read are its closing steps,
    // which the program's close taken in meanwhile lets through (refused,
    // the read would leave the test's errors unread and the record
    // "completed").
    const ClosingSteps closing;
    m_ownEnd = last;
    CheckSourceError();
}

void SwitchingTest::CheckSourceError()
{
    // A press that comes while these lines go out finds the closing steps
    // under way: they are not sent twice.
    const QScopedValueRollback checking(m_checking, true);
    // Between a run's rows Abort stays live: pressed while a row's abort
    // and error read go out it ends the run before the next row (endRun
    // finds these lines under way). Idle, the button waits for its lines.
    const bool idle = !m_running;
    if (idle)
        m_view.setAbortEnabled(false);
    m_view.setStartEnabled(true);
    SendCommand(0, "abort");
    DelayMs(200);
    // An error read that went unanswered is no "no error": the run ends as
    // on an error, saying the read did not answer.
    const ErrorQueueRead read = ReadSourceErrors();
    const QString errors = read.text();
    if (!errors.isEmpty()) {
        const QString message = "Source Error: \r\n" + errors;
        dialogs().message(message, gAppTitle, MsgIcon::Exclamation);
        m_view.setStatus(message);
        if (m_running && m_end == RunEnd::Completed)
            m_errorText = errors;
        endWith(read.unanswered() ? RunEnd::ErrorUnread : RunEnd::SourceError);
    }
    if (idle)
        m_view.setAbortEnabled(true);
}

void SwitchingTest::abort()
{
    const bool mine = m_running;
    // Start's question open: the run ends there, nothing was sent.
    if (m_asking) {
        NoteOperatorAbort();
        return;
    }
    // Idle while another window's run goes on: its abort would end that run.
    if (!mine && AnyRunInProgress())
        return;
    endWith(RunEnd::Aborted);
    if (!mine) {
        CheckSourceError();
        return;
    }
    endRun(false);
}

void SwitchingTest::endRun(bool openTheRelay)
{
    // From the press on only the closing steps reach the source: the
    // poll's next query and the rows left are refused, its wait ends.
    NoteOperatorAbort();
    // Pressed while the abort and the error read go out (a row's own, or an
    // earlier press's): those are the closing steps; the relay, for Off,
    // opens after them.
    if (m_checking) {
        m_relayOwed = m_relayOwed || openTheRelay;
        return;
    }
    // Pressed while the run's status poll waits for its reply (a source on
    // a network answers late): no query can go out inside that wait, so the
    // abort, the error read after it and the relay go out from the run once
    // the poll has ended, or the error would stay in the source's queue.
    // Every button that ends the run comes here (Abort, Off, the close).
    if (QueryInProgress()) {
        m_closingOwed = true;
        m_relayOwed = m_relayOwed || openTheRelay;
        return;
    }
    const ClosingSteps closing;
    CheckSourceError();
    if (openTheRelay)
        sendRelayOpen();
}

void SwitchingTest::stopForClose()
{
    // A close during the run, or while Start's question is open, is its
    // Abort.
    if (m_running || m_asking) {
        abort();
        return;
    }
    endWith(RunEnd::Aborted);
    SendCommand(0, "abort");
    DelayMs(200);
}

void SwitchingTest::stopForShutDown()
{
    endWith(RunEnd::Stopped);
    SendUrgentCommand(0, QStringLiteral("abort"));
}

void SwitchingTest::outputOn()
{
    // Stored only once the line went out; the buttons show what is stored.
    // Off goes through at once while a run's line goes out: taken in while
    // this one does, it opened the relay after it, and that is what the
    // source has.
    const int opened = m_relayOpens;
    SendCommand(0, "outp 1");
    if (m_relayOpens == opened)
        gOutputOn = RelayState::Closed;
    m_view.showRelay(gOutputOn == RelayState::Closed);
}

void SwitchingTest::outputOff()
{
    if (m_running) {
        AskToOpenRelayDuringRun([this] { openRelay(); });
        return;
    }
    openRelay();
}

void SwitchingTest::openRelay()
{
    if (m_running) {
        endWith(RunEnd::Aborted);
        endRun(true);
        return;
    }
    sendRelayOpen();
}

void SwitchingTest::sendRelayOpen()
{
    ++m_relayOpens;
    SendCommand(0, "outp 0");
    gOutputOn = RelayState::Open;
    m_view.showRelay(gOutputOn == RelayState::Closed);
}

QString SwitchingTest::ResetListCommand(int k)
{
    switch (k) {
    case 1: return QStringLiteral("list:dwell 1");
    case 2: return "list:freq " + FormatForInstrument(gFrequency, "#0.0");
    case 3: case 5: case 8: case 11: return QStringLiteral("list:volt:slew max");
    case 4: case 7: case 10: return QStringLiteral("list:volt 0");
    case 6: case 9: case 12: return QStringLiteral("list:shap sin");
    case 13: return QStringLiteral("list:rep 0");
    case 14: return QStringLiteral("list:ttlt 0");
    default: return {};
    }
}

void SwitchingTest::ResetList()
{
    const bool dc = gOutputMode == OutputMode::Dc;
    SendCommand(0, ResetListCommand(1));
    if (!dc) {
        SendCommand(0, ResetListCommand(2));
        SendCommand(0, ResetListCommand(3));
    }
    SendCommand(0, "inst:coup none;:inst:nsel 1");
    SendCommand(0, ResetListCommand(4));
    SendCommand(0, ResetListCommand(5));
    if (!dc)
        SendCommand(0, ResetListCommand(6));
    if (gThreePhase == PhaseMode::Three) {
        if (!IsSplitPhase(gModelIndex)) {
            SendCommand(0, "inst:nsel 2");
            SendCommand(0, ResetListCommand(7));
            SendCommand(0, ResetListCommand(8));
            if (!dc)
                SendCommand(0, ResetListCommand(9));
        }
        SendCommand(0, "inst:nsel 3");
        SendCommand(0, ResetListCommand(10));
        SendCommand(0, ResetListCommand(11));
        if (!dc)
            SendCommand(0, ResetListCommand(12));
    }
    SendCommand(0, ResetListCommand(13));
    SendCommand(0, ResetListCommand(14));
}

void SwitchingTest::RestoreFixedModes()
{
    for (const QString& c : tables::FixedModeCommands(gOutputMode, true))
        SendCommand(0, c);
}

}  // namespace switching

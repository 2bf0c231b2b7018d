#include "ListRun.h"
#include <core/LineEnds.h>
#include <core/CommandServices.h>
#include <core/LinkHealth.h>
#include <core/Numbers.h>
#include <core/NumberEntry.h>
#include <core/SourceState.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <algorithm>
#include <cmath>
#include <limits>

namespace lists {

namespace {

QString clampRepeat(double v)
{
    if (!std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<qint32>::max()))
        return QStringLiteral("1");
    const qint64 n = std::clamp<qint64>(numtext::roundHalfEven(v), 1, 99999);
    return QString::number(n);
}

void warn(const QString& text) { dialogs().message(text, gAppTitle, MsgIcon::Exclamation); }
}  // namespace

QString ClampRepeatEntry(const QString& text) { return clampRepeat(numtext::leadingNumber(text)); }

QString ClampRepeatCount(double count) { return clampRepeat(count); }

double PhaseAngleFromText(const QString& text, QChar decimalChar)
{
    // The separator the box shows is the one it is read with; the value is
    // rounded once, from the text's own digits, to the tenth sent.
    const std::optional<AcceptedEntry> e = AcceptEntry(text.trimmed(), QStringLiteral("##0.0"), decimalChar);
    return e ? qBound(-360.0, e->value, 360.0) : 0.0;
}

QString ClampPhaseAngleEntry(const QString& text, QChar decimalChar)
{
    return numtext::formatMask(PhaseAngleFromText(text, decimalChar), QStringLiteral("##0.0"), decimalChar);
}

std::optional<QString> RepeatCountToSend(const QString& text)
{
    const auto v = NumberFromText(text);
    if (!v)
        return std::nullopt;
    return clampRepeat(*v);
}

QStringList TriggerCommands(const TriggerSettings& t, const QString& repeatCount, bool acqTrigHasPoints,
                            const ListSource& src)
{
    QStringList out;
    out << (t.step == StepMode::Auto ? QStringLiteral("list:step auto;:list:coun ")
                                     : QStringLiteral("list:step once;:list:coun ")) +
               repeatCount;
    switch (t.source) {
    case TriggerSource::Bus:
        out << QStringLiteral("trig:tran:source bus");
        break;
    case TriggerSource::External:
        out << QStringLiteral("trig:tran:source ext");
        break;
    default:
        out << QStringLiteral("trig:tran:source imm");
        break;
    }
    out << (t.retrigger ? QStringLiteral("init:cont:seq1 1") : QStringLiteral("init:cont:seq1 0"));
    if (acqTrigHasPoints) {
        if (src.advanced)
            out << QStringLiteral("sens:swe:offs ") +
                       FormatForInstrument(src.waveAcqOffsetMs / 1000.0, QStringLiteral("0.000"));
        out << QStringLiteral("outp:ttlt:sour list;:outp:ttlt 1;:trig:acq:sour ttlt");
    } else {
        out << QStringLiteral("outp:ttlt 0;:trig:acq:sour imm");
    }
    if (t.startAtPhase)
        out << QStringLiteral(":trig:sync:phas ") +
                   FormatForInstrument(PhaseAngleFromText(t.phaseAngleText, DisplayDecimalChar()), QStringLiteral("##0.0")) +
                   QStringLiteral(";:trig:sync:sour phas");
    else
        out << QStringLiteral(":trig:sync:sour imm");
    return out;
}

void ListRunner::status(const QString& text)
{
    if (m_view)
        m_view->setStatus(text);
}

void ListRunner::run(ListTable& data, const ListSource& src, const ListSelections& sel, const TriggerSettings& trig)
{
    if (m_running)
        return;
    // One run in the program at a time, never one inside another exchange's wait.
    if (const QString why = RunStartRefusal(); !why.isEmpty()) {
        status(why);
        return;
    }
    // Everything that goes into a command is checked before the first one
    // is sent, so a refused entry leaves the source as it was.
    const auto count = RepeatCountToSend(trig.repeatText);
    if (!count) {
        warn(QStringLiteral("The repeat count \"%1\" is no number.").arg(trig.repeatText) + CrLf +
             QStringLiteral("Enter a whole number from 1 to 99999. Nothing was sent to the source."));
        return;
    }
    if (const auto bad = CheckListValues(data, src, sel)) {
        warn(*bad);
        return;
    }

    // The run goes on from its first command until it has said its last
    // word: a Stop or a close in any of its waits (the lists being written,
    // the error read, the polls, its closing steps, a box) ends it through
    // its closing steps, and its window stays until then.
    m_running = true;
    m_stopRequested = m_operatorStop = false;
    if (m_view)
        m_view->setRunning(true);
    QString refusal;
    {
        // The source is the run's from its first command: the lists it
        // programs too.
        const RunScope scope(ops::TransientListRun);
        SendDefaultLists(src);
        const bool acq = data.count(idx(ListId::AcqTrig)) > 0;
        for (const QString& c : TriggerCommands(trig, *count, acq, src))
            SendCommand(0, c);
        refusal = SetListModes(data, src, sel);
        if (refusal.isEmpty() && !m_stopRequested) {
            const QString errors = ReadErrorQueue();
            if (!errors.isEmpty())
                refusal = QStringLiteral("Programming Error. Transient run aborted.") + CrLf + errors;
        }
        if (m_stopRequested) {
            status(QStringLiteral("Transient execution aborted by operator."));
            endRun();
        } else if (refusal.isEmpty()) {
            runList(data, src);
        }
    }
    // A refusal is told once the source is let go.
    if (!refusal.isEmpty() && !m_stopRequested)
        warn(refusal);
    m_running = false;
    if (m_view)
        m_view->setRunning(false);
}

void ListRunner::write(ListTable& data, const ListSource& src, const ListSelections& sel)
{
    if (const auto bad = CheckListValues(data, src, sel)) {
        warn(*bad);
        return;
    }
    SendDefaultLists(src);
    const QString refused = SetListModes(data, src, sel);
    if (!refused.isEmpty()) {
        warn(refused);
        return;
    }
    const QString errors = ReadErrorQueue();
    if (!errors.isEmpty())
        warn(QStringLiteral("Programming Error. The source refused part of the lists.") + CrLf + errors);
}

void ListRunner::runList(const ListTable& data, const ListSource& src)
{
    // Without a link the transient is over after one pass.
    if (!src.linked)
        m_stopRequested = true;

    SendCommand(0, QStringLiteral("outp 1"));
    gOutputOn = RelayState::Closed;
    DelayMs(src.relayHoldoffMs);
    if (m_view)
        m_view->showOutputState();
    if (data.count(idx(ListId::AcqTrig)) > 0) {
        SendCommand(0, QStringLiteral(":init:seq3"));
        SendCommand(0, QStringLiteral(":init:seq1"));
        gTransientStarted = true;
    } else {
        SendCommand(0, QStringLiteral(":init:seq1"));
    }
    status(QStringLiteral("Transient in progress, polling status..."));
    DelayMs(300);

    // Polls until the source is idle or the operator stops the run. An
    // unanswered status query is no verdict: the poll goes on, and only
    // the probe the query services ask after queries in a row went
    // unanswered tells a source that stopped answering; that ends the run.
    do {
        programClock().processEvents();
        DelayMs(PollIntervalMs);
        const QString reply = Query(0, QStringLiteral("trig:stat?"), 1);
        if (ReplyIsKeyword(reply, QLatin1StringView("IDLE")))
            break;
        // Lost or silent: reported once already; the run ends here.
        if (RunMustStop()) {
            m_stopRequested = true;
            endRun();
            status(RunStoppedStatus());
            return;
        }
    } while (!m_stopRequested);

    status(m_operatorStop ? QStringLiteral("Transient execution aborted by operator.")
                          : QStringLiteral("Transient execution completed."));
    endRun();
}

void ListRunner::requestStop()
{
    m_stopRequested = m_operatorStop = true;
    if (m_running)
        NoteOperatorAbort();
}

void ListRunner::endRun()
{
    // The aborts and the error read are the run's closing steps.
    const ClosingSteps closing;
    if (m_stopRequested) {
        SendCommand(0, QStringLiteral("abort"));
        DelayMs(200);
        SendCommand(0, QStringLiteral("abort"));
    }
    const QString errors = ReadErrorQueue();
    if (!errors.isEmpty()) {
        const QString text = QStringLiteral("Source Error: ") + CrLf + errors;
        warn(text);
        status(text);
    }
}

}  // namespace lists

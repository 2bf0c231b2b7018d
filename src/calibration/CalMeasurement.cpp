#include "CalMeasurement.h"
#include <utility>
#include <QScopedValueRollback>
#include "CalDmm.h"
#include "CalOutput.h"
#include <core/LinkHealth.h>
#include <core/CommandServices.h>
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <core/StringTable.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <QRandomGenerator>

namespace cal {

namespace {
bool linked() { return gInterfaceType != LinkKind::None; }
QChar dc() { return DisplayDecimalChar(); }
QString randomCoefficient()
{
    return numtext::formatMask(QRandomGenerator::global()->generateDouble() * 4096.0 - 2047.0, QStringLiteral("###0.00"),
                               dc());
}
void exclaim(const QString& text) { dialogs().message(text, gAppTitle, MsgIcon::Exclamation); }

struct QuantityInfo {
    int invalidString;
    int dmm;              // equipment address slot
    double minimum;       // of a DMM reference
    const char* command;  // "cal:meas:volt "
    const char* query;
    const char* readQuery;
};
const QuantityInfo& info(MeasQuantity q)
{
    static const QuantityInfo v{1476, 0, 15.0, "cal:meas:volt ", "cal:meas:volt?", "meas:volt:ac?"};
    static const QuantityInfo c{1475, 1, 2.0, "cal:meas:curr ", "cal:meas:curr?", "meas:curr:ac?"};
    return q == MeasQuantity::Voltage ? v : c;
}
}  // namespace

QString ReadMeasCoefficient(int p, MeasQuantity q)
{
    if (!linked())
        return randomCoefficient();
    return ShortestReplyText(Query(0, QString::fromLatin1(info(q).query), 1));
}

QString ReadSinglePhaseCoefficient(QString noneText)
{
    if (!linked())
        return randomCoefficient();
    if (gThreePhase == PhaseMode::Three && gFirmwareRev >= 0.02f)
        return ShortestReplyText(Query(0, QStringLiteral("cal:meas:curr:sph?"), 1));
    if (gThreePhase == PhaseMode::Three && gOptions[Option::PhaseMode]) {
        SendCommand(0, QStringLiteral("syst:conf:nout 1"));
        DelayMs(100);
        SendCommand(0, QStringLiteral("inst:nsel 1"));
        const QString v = ShortestReplyText(Query(0, QStringLiteral("cal:meas:curr?"), 1));
        SendCommand(0, QStringLiteral("syst:conf:nout 3"));
        DelayMs(100);
        return v;
    }
    return noneText;
}

QString ReadSourceReadback(int p, MeasQuantity q)
{
    if (p < 0 || p > 2)
        return {};
    if (!linked())
        return numtext::formatMask(q == MeasQuantity::Voltage ? float(gPhaseSettings[size_t(p)].ACVolt)
                                                              : gPhaseSettings[size_t(p)].CurrLimit,
                                   QStringLiteral("##0.000"), dc());
    SendCommand(0, "inst:nsel " + QString::number(p + 1));
    const std::optional<double> v = ReplyNumber(Query(0, QString::fromLatin1(info(q).readQuery), 1));
    return v ? numtext::formatMask(*v, QStringLiteral("##0.000"), dc()) : QString();
}

void MeasCalSession::requestAbort()
{
    m_abort = true;
    // Idle, the button sends its abort as ever. During a run, from the press
    // on only the run's closing steps reach the source (the abort, the
    // coefficient and the read-back): nothing of its set-up, no further
    // completion query; its waits end at once.
    if (!m_inRun) {
        SendCommand(0, QStringLiteral("abort"));
        return;
    }
    NoteOperatorAbort();
    const ClosingSteps closing;
    if (!std::exchange(m_abortSent, true))
        SendCommand(0, QStringLiteral("abort"));
}

std::optional<double> MeasCalSession::reference(MeasQuantity q, bool manual, const QString& typed)
{
    const QuantityInfo& qi = info(q);
    if (manual) {
        const float ref = ParseSingle(typed);
        if (ref == 0.0f) {
            exclaim(LoadResString(qi.invalidString) + "\r\n" + LoadResString(1477));
            return std::nullopt;
        }
        return double(ref);
    }
    double shunt = 1.0;
    if (q == MeasQuantity::Current) {
        float s = 0;
        if (!TryParseSingle(equipment.ShuntFactor, s) || !(s > 0.0f)) {
            exclaim("The shunt factor \"" + equipment.ShuntFactor
                    + "\" is not a resistance.\r\nEnter the shunt resistance in ohms and try again.");
            return std::nullopt;
        }
        shunt = double(s);
    }
    const DmmReading r = FindDmmAndRead(equipment.Address[size_t(qi.dmm)], hooks.status);
    switch (r.outcome) {
    case DmmReading::Outcome::NotFound:
        exclaim(LoadResString(1578));
        return std::nullopt;
    case DmmReading::Outcome::Failed:
        exclaim(QStringLiteral("The DMM reading failed.\r\nCalibration not started."));
        return std::nullopt;
    case DmmReading::Outcome::NotDmm:
    case DmmReading::Outcome::Read:
        break;
    }
    const double ref = r.reading / shunt;
    if (hooks.showReference)
        hooks.showReference(numtext::formatMask(ref, QStringLiteral("##0.000"), dc()));
    if (ref < qi.minimum) {
        exclaim(LoadResString(1574) + "\r\n" + LoadResString(1575));
        return std::nullopt;
    }
    return ref;
}

bool MeasCalSession::calibrationDone()
{
    if (!linked())
        return true;
    return OperationCompleteReply(Query(0, QStringLiteral("*OPC?"), 0));
}

MeasCalSession::Result MeasCalSession::run(int p, MeasQuantity q, bool manual, const QString& typedReference)
{
    if (gOutputOn != RelayState::Closed) {
        exclaim(LoadResString(1473) + "\r\n" + LoadResString(1474));
        return Result::Refused;
    }
    const std::optional<double> ref = reference(q, manual, typedReference);
    if (!ref)
        return Result::Refused;
    const QuantityInfo& qi = info(q);
    // The run, its unlock and set-up included, is a run of the program: an
    // abort pressed in the unlock's error read starts no cycle, and closing
    // the program meanwhile sends the abort that ends the source's cycle
    // before anything else.
    std::optional<RunScope> cycle(std::in_place, ops::MeasurementCalibration);
    const QScopedValueRollback<bool> inRun(m_inRun, true);
    m_abort = false;
    m_abortSent = false;
    m_unlock.unlock(0);
    SendCommand(0, "inst:nsel " + QString::number(p + 1));
    SendCommand(0, QString::fromLatin1(qi.command) + FormatForInstrument(*ref, QStringLiteral("##0.000")));
    if (hooks.status)
        hooks.status(LoadResString(1478));
    if (hooks.busy)
        hooks.busy(true);
    for (int k = 1; k <= 10; ++k) {
        if (hooks.progress)
            hooks.progress(10 * k);
        Wait(1);
        if (m_abort || RunMustStop())
            break;
    }
    bool done = false;
    for (int polls = 0; polls < MaxCompletionPolls; ++polls) {
        Wait(1);
        done = calibrationDone();
        if (done || m_abort || RunMustStop())
            break;
    }
    // Aborted only when the operator aborted; a cycle the source never
    // reported ended is told as that.
    const bool aborted = m_abort;
    const bool lost = RunMustStop();
    bool silentAtTheEnd = false;
    {
        // The abort, then the coefficient and the read-back the run leaves:
        // the run's own closing lines, with the source still the run's (a
        // window's set-up or re-read that waited for the run goes out only
        // after them, never between them). A lost or silent source has no
        // coefficient or reading to show: blank, never a 0 read from no
        // answer.
        const ClosingSteps closing;
        // The abort goes out once: the press sent it already where it
        // ended the run.
        if (!std::exchange(m_abortSent, true))
            SendCommand(0, QStringLiteral("abort"));
        m_coef = lost ? QString() : ReadMeasCoefficient(p, q);
        m_readback = lost ? QString() : ReadSourceReadback(p, q);
        silentAtTheEnd = !lost && RunMustStop();
    }
    cycle.reset();
    const QString ended = aborted ? QStringLiteral("Calibration sequence aborted...")
                          : done  ? LoadResString(1470)
                                  : QString::fromLatin1(NotConfirmedText);
    if (hooks.status)
        hooks.status(lost ? RunStoppedStatus() : ended);
    if (hooks.progress)
        hooks.progress(0);
    if (hooks.busy)
        hooks.busy(false);
    if (!lost && hooks.status) {
        if (silentAtTheEnd)  // the source went silent as the new values were read
            hooks.status(RunStoppedStatus());
        else if (m_coef.isEmpty() || m_readback.isEmpty())
            hooks.status(ended + "  " + MissingReadingText());
    }
    // A run that reached its end may have changed the coefficient, an
    // aborted one too: the close offers to store it. A run the link loss
    // ended has nothing to store.
    if (!lost)
        m_changed = true;
    if (aborted || lost)
        return Result::Aborted;
    return done ? Result::Completed : Result::NotConfirmed;
}

}  // namespace cal

/*
 * Steps one phase of the source through its voltage range and compares the source's own readings
 * with each programmed value. The range maximum gives the step plan, the operator confirms it, and
 * the run then sends commands and hands rows and status texts to its caller through optional
 * hooks. The run blocks until it has finished or been stopped, and sets the phase voltage back on
 * the way out. The remaining functions build the texts for the question, the status and the
 * printed report.
 */
#include "OutputCheck.h"
#include "CalOutput.h"
#include <core/LinkHealth.h>
#include <core/CommandServices.h>
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <cmath>

namespace cal {

namespace {
// For command text; num below writes with the workstation's decimal character and is for text
// people read.
QString instr(double v) { return FormatForInstrument(v, QStringLiteral("##0.00")); }
QString num(double v) { return numtext::shortestDoubleText(v, DisplayDecimalChar()); }
}  // namespace

OutputCheckSteps OutputCheckStepsFor(double rangeMax)
{
    OutputCheckSteps s;
    s.step = rangeMax > 210.0 ? 20.0 : 10.0;
    // A range that is no multiple of the step stops below its maximum: 135 V gives 13 steps, up to
    // 130 V. Exactly 210 V still takes 10 V steps, 21 of them. The small addend keeps a quotient
    // that lands just under a whole number from losing its last step, and a maximum of zero or
    // less gives no steps.
    s.count = rangeMax > 0 ? int(std::floor(rangeMax / s.step + 1e-9)) : 0;
    return s;
}

double OutputCheckRangeMax()
{
    const bool high = gVoltRange == VoltRange::High;
    if (gOutputMode == OutputMode::Dc)
        return high ? gDcVoltLimitHigh : gDcVoltLimitLow;
    // AC+DC takes the AC limits, as the run also steps that mode with the AC commands.
    return high ? gAcVoltLimitHigh : gAcVoltLimitLow;
}

QString OutputCheckQuestion(int phase, double rangeMax, const OutputCheckSteps& steps)
{
    return "The output check closes the output relay and steps phase " + QString(PhaseLetter(phase)) + " from "
           + num(steps.step) + " V up to " + num(steps.step * steps.count) + " V (range maximum " + num(rangeMax)
           + " V).\r\nMake sure the output may be energised.\r\nDo you want to start the check?";
}

bool ConfirmOutputCheck(int phase, double rangeMax)
{
    return AskYesNoStep(OutputCheckQuestion(phase, rangeMax, OutputCheckStepsFor(rangeMax)), gAppTitle,
                              MsgIcon::Question, true);
}

int RunOutputCheck(int phase, OutputMode mode, double rangeMax, double frequency, const OutputCheckHooks& h)
{
    // One run in the program at a time, never one inside another exchange's wait.
    if (const QString why = RunStartRefusal(); !why.isEmpty()) {
        if (h.status)
            h.status(why);
        return 0;
    }
    const RunScope scope(ops::OutputCheck);
    const OutputCheckSteps steps = OutputCheckStepsFor(rangeMax);
    const bool dcMode = mode == OutputMode::Dc;
    // The source counts phases from 1, the program from 0. Coupling is taken off first so that the
    // voltages that follow go to the selected phase alone.
    SendCommand(0, ":inst:coup none;:inst:nsel " + QString::number(phase + 1));
    QString setCmd, voltQ, currQ, powQ;
    if (dcMode) {
        SendCommand(0, QStringLiteral(":volt:dc 0"));
        setCmd = QStringLiteral("volt:dc ");
        voltQ = QStringLiteral("meas:volt:dc?");
        currQ = QStringLiteral("fetc:curr:dc?");
        powQ = QStringLiteral("fetc:pow:dc?");
    } else {
        // The voltage goes to zero before the relay closes, so the output starts from 0 V and not
        // from the last programmed value.
        SendCommand(0, ":freq " + instr(frequency) + ";:volt:ac 0");
        setCmd = QStringLiteral("volt:ac ");
        voltQ = QStringLiteral("meas:volt:ac?");
        currQ = QStringLiteral("fetc:curr:ac?");
        powQ = QStringLiteral("fetc:pow:ac?");
    }
    gOutputOn = RelayState::Closed;
    SendCommand(0, QStringLiteral("outp 1"));
    if (h.outputChanged)
        h.outputChanged();
    int done = 0;
    int missing = 0;
    for (int k = 1; k <= steps.count; ++k) {
        if (h.abortRequested && h.abortRequested())
            break;
        const double v = k * steps.step;
        OutputCheckRow r;
        r.programmed = v;
        // First of two calls for this row: read is still false, so the caller can show the
        // programmed voltage while the output settles.
        if (h.row)
            h.row(k, r);
        SendCommand(0, setCmd + instr(v));
        if (h.status)
            h.status("Checking phase " + QString(PhaseLetter(phase)) + " output at "
                     + numtext::formatMask(v, QStringLiteral("##0.00"), DisplayDecimalChar()) + " Volt...");
        Wait(2);
        // The voltage query comes first because meas takes a new measurement, while the fetc
        // queries below read back results of that same one.
        r.measured = ReplyNumber(Query(0, voltQ, 2));
        if (r.measured) {
            // The delta keeps its sign, the percentage does not, and it relates to the range
            // maximum, not to the step: 100 V programmed and 99.4 V read on a 300 V range give 0.6
            // V and 0.2 %.
            r.delta = v - *r.measured;
            r.percentFs = rangeMax > 0 ? std::fabs(*r.delta) / rangeMax * 100.0 : 0.0;
        }
        r.current = ReplyNumber(Query(0, currQ, 1));
        r.power = ReplyNumber(Query(0, powQ, 1));
        // A lost or silent source, or the operator's abort: this row was
        // not measured.
        if (RunMustStop() || AbortRefusesTraffic())
            break;
        r.read = true;
        // Counts readings, not rows, so one silent step can add three.
        missing += int(!r.measured) + int(!r.current) + int(!r.power);
        if (h.row)
            h.row(k, r);
        done = k;
    }
    const PhaseSettingRec& ps = gPhaseSettings[size_t(phase)];
    {
        // After an abort ordinary traffic is refused; this scope lets the restoring command
        // through, so it must enclose the send.
        const ClosingSteps closing;
        SendCommand(0, setCmd + instr(dcMode ? ps.DCVolt : ps.ACVolt));
    }
    if (h.status)
        h.status(RunMustStop() ? RunStoppedStatus()
                 : missing > 0 ? OutputCheckMissingText(missing)
                               : QStringLiteral("Ready..."));
    return done;
}

QString OutputCheckMissingText(int missing)
{
    return QStringLiteral("Check not passed: ") + QString::number(missing)
           + (missing == 1 ? QStringLiteral(" reading did not come (n/a).")
                           : QStringLiteral(" readings did not come (n/a)."));
}

QString OutputCheckInfoLine(OutputMode mode, int phase)
{
    QString s = "Model = " + gModelName + ", Serial no.= " + gSerialNumber + ", Volt mode = ";
    switch (mode) {
    case OutputMode::Ac: s += QStringLiteral("AC"); break;
    case OutputMode::Dc: s += QStringLiteral("DC"); break;
    case OutputMode::AcDc: s += QStringLiteral("AC+DC"); break;
    }
    if (gThreePhase == PhaseMode::Three)
        s += ", Phase = " + QString(PhaseLetter(phase));
    return s;
}

QString OutputCheckHeader(OutputMode mode, int phase)
{
    const QString range =
        num(gVoltRange == VoltRange::High ? gAcVoltLimitHigh : gAcVoltLimitLow) + QStringLiteral(" Volt");
    QString h = gAppTitle + "/cSource Output Check";
    if (mode == OutputMode::Dc)
        h += "/rPage #/p/nOutput set to DC mode. Voltage range is " + range;
    else
        h += "/rPage #/p/nOutput Frequency set to " + num(gFrequency) + " Hz, Voltage range is " + range;
    return h + "/n" + OutputCheckInfoLine(mode, phase) + "/n";
}

QString OutputCheckFooter(const QString& printedOn) { return "Printed on: " + printedOn + "/rPage #/p"; }

}  // namespace cal

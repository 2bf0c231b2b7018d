// The peak inrush current pre-test of the EN 61000-4-11 run, and the one
// place where the run reads and writes the shared source state.
#include "IecRun.h"
#include <core/CommandServices.h>
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <QStringList>
#include <QTime>
#include <cmath>

// Takes one snapshot of the program-wide source state and runs the inrush pre-test on it. On a
// linked source, RunInrushTest applies the nominal voltage from zero in four shots, at 90 and 270
// degrees in turn, and keeps the largest peak read. It compares that peak with GetMaxPeakCurrent
// and leaves the verdict text in the run's record. It works from m_facts and nominal, so both must
// be filled before the call, as IecRun::start does. The long waits go through completionPoll and
// oneSecondStep, which end early on Stop or a lost link.
IecSourceFacts CurrentIecSourceFacts()
{
    IecSourceFacts f;
    f.linked = gInterfaceType != LinkKind::None;
    f.threePhase = gThreePhase == PhaseMode::Three;
    f.advanced = gOptions[Option::Advanced];
    f.relayHoldoffMs = gRelayHoldoff;
    f.pcSecondMs = gPcSecond;
    f.waveAcqPeriodUs = gWaveAcqPeriod;
    f.currentLimit = gCurrentLimit;
    // Kept apart from currentLimit: this one feeds the figures shown without a link, while
    // currentLimit feeds the capability check.
    f.phaseACurrentLimit = gPhaseSettings[0].CurrLimit;
    f.multiChassis = gModelIndex == 6 || gModelIndex == 7 || gModelIndex == 8;
    f.highRange = gVoltRange == VoltRange::High;
    return f;
}

void MarkOutputOn() { gOutputOn = RelayState::Closed; }

// Writes into the shared state what the set-up commands would bring about on a linked source. A
// voltage equal to gAcVoltLimitLow still selects the low range. Without three phases only entry 0
// is written, and the other two keep their old voltage.
void SimulateNominalOutput(float unom, float fnom, bool threePhase)
{
    gOutputMode = OutputMode::Ac;
    gVoltRange = unom > gAcVoltLimitLow ? VoltRange::High : VoltRange::Low;
    for (int p = 0; p < (threePhase ? 3 : 1); ++p)
        gPhaseSettings[size_t(p)].ACVolt = unom;
    gOutputOn = RelayState::Closed;
    gFrequency = fnom;
}

// Scales the current limit to the peak the source is taken to deliver. A limit of 10 A in single
// phase gives 30, multi-chassis makes it 180, and the high range halves it to 90 A. In three
// phase, with one chassis and the low range, it stays 10 A.
double GetMaxPeakCurrent(double currentLimit, bool threePhase, bool multiChassis, bool highRange)
{
    double peak = currentLimit;
    if (!threePhase)
        peak *= 3;
    if (multiChassis)
        peak *= 6;
    if (highRange)
        peak /= 2;
    return peak;
}

namespace {
QString amps(double v, const char* mask) { return numtext::formatMask(v, QString::fromLatin1(mask), DecimalChar()); }

// Seconds as the count-down shows them, "hh:mm:ss".
QString clockText(int seconds) { return QTime(0, 0).addSecs(seconds).toString(QStringLiteral("hh:mm:ss")); }
}  // namespace

// Polls the source until it reports its operations complete (a reply of
// 1) or Stop is pressed; true when stopped. The pass in which Stop came
// still asks once.
bool IecRun::completionPoll(const QString& query)
{
    for (;;) {
        Wait(1.0);  // Stop and the window stay alive while the source works
        // A lost or silent source never answers 1.
        if (linkDown())
            return true;
        // Latched before the query, so a Stop that comes during the query does not change this
        // pass. If the reply is 1 the poll then returns false, and the next wait reports the stop,
        // because m_stopRequested stays set.
        const bool stopped = m_stopRequested;
        // "+1" or "1": both read as the number 1.
        const bool complete = OperationCompleteReply(Query(0, query, 1));
        if (stopped || complete)
            return stopped;
    }
}

// One counted second (gPcSecond ms) with window events running; true when
// Stop was pressed.
bool IecRun::oneSecondStep()
{
    Clock& clock = programClock();
    const double start = clock.secondsSinceMidnight();
    const float step = float(m_facts.pcSecondMs) / 1000.0f;
    // In the last second of the day the clock would fall back to 0 and now - start would turn
    // negative, keeping the loop going for almost a day. A plain delay avoids the comparison.
    if (start > 86399.0) {
        DelayMs(m_facts.pcSecondMs);  // the clock turns over at midnight
    } else {
        for (double now = clock.secondsSinceMidnight(); float(now - start) < step && !m_stopRequested;
             now = clock.secondsSinceMidnight()) {
            // Waits for the rest of the step in one go: with a step of 1 s and 0.4 s gone, about
            // 601 ms. The extra millisecond makes up for the fraction the integer cast drops, so
            // the loop does not spin on waits of zero.
            clock.processEventsFor(qint64((double(step) - (now - start)) * 1000) + 1);
            if (clock.secondsSinceMidnight() < start)
                break;  // past midnight after all
        }
    }
    return m_stopRequested || linkDown();
}

// On return, peak holds the largest reading, 0 when the test was stopped, or nothing when a shot
// went unread and the others stayed within the capability. abort is set by Stop, by a lost link
// and by Cancel in a question; start tells the lost link apart by calling linkDown itself.
void IecRun::RunInrushTest(bool& abort, std::optional<float>& peak)
{
    const float unom = nominal[0];
    MarkOutputOn();
    send(QStringLiteral("outp 1"));
    m_view.showOutputState();
    abort = false;
    float largest = 0;
    // Shots (1..4) whose peak reading did not come: their peak is unknown,
    // so the largest is no verdict.
    QStringList unread;
    const double capability =
        GetMaxPeakCurrent(m_facts.currentLimit, m_facts.threePhase, m_facts.multiChassis, m_facts.highRange);
    // The way out for Stop and a lost link. It skips the verdict below, so PeakInrushText is not
    // written.
    auto stopped = [&] {
        abort = true;
        peak = 0;
    };

    if (!m_facts.linked) {
        // Without a source the peak is made up from the phase A limit. With both limits at 10 A,
        // one phase, one chassis and the low range, it is 29 A against a capability of 30 A, which
        // reads as OK.
        largest = float(2.9 * m_facts.phaseACurrentLimit);
    } else {
        send(m_facts.threePhase ? QStringLiteral("inst:coup all") : QStringLiteral("inst:nsel 1"));
        for (int k = 0; k < 4; ++k) {
            send(QStringLiteral("meas:curr:ampl:res"));
            const bool s1 = completionPoll(QStringLiteral("*opc?"));
            send(QStringLiteral("abort"));
            if (s1)
                return stopped();
            send(QStringLiteral("trig:acq:sour ttlt"));
            // The output stays on at 0 V through the rest period, so the shot steps from zero to
            // the nominal voltage.
            send(QStringLiteral("volt:ac 0.0;:outp 1"));
            m_view.setMeasurement(0, numtext::formatMask(0, QStringLiteral("##0.00"), DecimalChar()) + QLatin1Char(' '));
            // The first two shots follow a rest of 300 s, the last two one of 5 s, so each phase
            // angle is tried once after a long rest and once after a short one. The status shows
            // these as 5 and 0.08 minutes.
            const int rest = k < 2 ? 300 : 5;
            for (int left = rest; left > 0; --left) {
                m_view.setStatus(QStringLiteral("Executing %1 minute delay, %2")
                                     .arg(numtext::formatMask(rest / 60.0, QStringLiteral("0.##"), DecimalChar()),
                                          clockText(left)));
                if (oneSecondStep())
                    return stopped();
            }
            const bool s2 = completionPoll(QStringLiteral("*opc?"));
            send(QStringLiteral("abort"));
            if (s2)
                return stopped();
            send(QStringLiteral("volt:mode list;:list:volt ") + FormatForInstrument(unom, QStringLiteral("##0.0")));
            send(QStringLiteral(":list:dwell 60;:list:ttlt 1"));
            // Shots 1 and 3 start at 90 degrees, shots 2 and 4 at 270, the positive and negative
            // crests of a sine wave.
            send(QStringLiteral(":trig:tran:source imm;:list:step auto;:list:coun 1;:trig:sync:sour phas;:trig:sync:phas ") +
                 (k % 2 == 0 ? QStringLiteral("90") : QStringLiteral("270")));
            send(QStringLiteral(":outp:ttlt on;:outp:ttlt:sour list"));
            m_view.setMeasurement(0, numtext::formatMask(unom, QStringLiteral("##0.00"), DecimalChar()) + QLatin1Char(' '));
            send(QStringLiteral("abort"));
            // The acquisition is armed before the transient, because it waits for the trigger that
            // the voltage list puts out. In the other order the start of the inrush could be
            // missed.
            send(QStringLiteral("init:name acq"));
            send(QStringLiteral("init:name tran"));
            const quint32 shotStart = programClock().tickMs();
            // Lets 4096 acquisition periods pass before the peak is fetched. A period of 100 us
            // gives 409.6 ms, cut to 409, plus 10: a wait of 419 ms.
            DelayMs(std::floor(m_facts.waveAcqPeriodUs * 4096.0 / 1000.0) + 10);
            const std::optional<double> p = ReplyNumber(Query(0, QStringLiteral("fetc:curr:ampl:max?"), 2));
            if (p)
                largest = qMax(largest, float(*p));
            else
                unread << QString::number(k + 1);
            m_view.setStatus(QStringLiteral("Executing 1 minute delay between inrush tests..."));
            // The time already spent on the shot counts towards the minute: 2.6 s rounds to 3, so
            // the loop runs from 3 to 60 and takes 58 steps. The unsigned 32-bit difference stays
            // right when the tick counter wraps between the two readings.
            const int elapsed = int(numtext::roundHalfEven(quint32(programClock().tickMs() - shotStart) / 1000.0));
            for (int j = qMax(1, elapsed); j <= 60; ++j) {
                m_view.setStatus(QStringLiteral("Executing 1 minute delay, ") + clockText(60 - j));
                if (oneSecondStep())
                    return stopped();
            }
            m_view.setStatus(QStringLiteral("Executing inrush current test..."));
        }
    }
    peak = largest;
    // Tested before the unread shots: one reading above the capability settles the verdict,
    // whatever the missing ones would have shown. A peak equal to the capability passes.
    if (largest > capability) {
        const QString uut = m_facts.linked ? QStringLiteral("UUT") : QStringLiteral("EUT");
        if (!AskOkCancelStep(QStringLiteral("The source can not handle the peak inrush\r\ncurrent of the ") + uut +
                                       QStringLiteral(". This test may be invalid!\r\nThe peak current is = ") +
                                       amps(largest, "###0.000") +
                                       QStringLiteral(" Amps.\r\nClick OK to continue or Cancel to abort "),
                                   gAppTitle, MsgIcon::Exclamation, true))
            abort = true;
        info.PeakInrushText = QStringLiteral("Peak inrush current is TOO HIGH, ") + amps(largest, "###0.000") +
                              QStringLiteral(" Amps");
    } else if (!unread.isEmpty()) {
        // A peak that did not come is not measured, never OK: the operator
        // decides whether the test goes on without it.
        peak.reset();
        const QString shots = unread.join(QStringLiteral(", "));
        if (!AskOkCancelStep(QStringLiteral("The peak inrush current was not measured: no reply to the peak "
                                                  "reading of shot ") + shots +
                                       QStringLiteral(" of 4.\r\nThe source may not handle the inrush current of "
                                                      "the UUT.\r\nClick OK to continue or Cancel to abort "),
                                   gAppTitle, MsgIcon::Exclamation, true))
            abort = true;
        info.PeakInrushText = QStringLiteral("Peak inrush current NOT MEASURED, no reply to shot ") + shots;
    } else {
        info.PeakInrushText = QStringLiteral("Peak inrush current is OK, ") +
                              amps(largest, m_facts.linked ? "###0.000" : "###0.00") + QStringLiteral(" Amps");
    }
    // Reached after Cancel as well as after OK, so the trigger output is switched off whatever the
    // operator answered.
    if (m_facts.linked) {
        completionPoll(QStringLiteral("*OPC?"));
        send(QStringLiteral("outp:ttlt:sour eot;:outp:ttlt 0"));
    }
}

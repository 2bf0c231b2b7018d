/*
 * Programs the source for an output calibration, turns typed gains and phase offsets into values
 * it accepts, and writes and reads back those coefficients. Typed text passes through a parse step
 * that yields an entry with value, box text and any status or message; the write step then sends
 * the value to the phase selected at that time, so selection must come first. Set-points go to all
 * phases coupled, coefficients to one phase uncoupled. Without a link the reads return simulated
 * values. The set-point step also keeps the program's global picture of frequency, range, voltage
 * and relay in line with what it sent.
 */
#include "CalOutput.h"
#include <core/CommandServices.h>
#include <core/NumberEntry.h>
#include <core/Numbers.h>
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <core/StringTable.h>
#include <platform/NumberText.h>
#include <QRandomGenerator>
#include <cmath>

namespace cal {

namespace {
// Enough decimals to read a typed number as it stands.
const QString kFine = QStringLiteral("0.000000");
bool linked() { return gInterfaceType != LinkKind::None; }
QString fmt(double v, const char* mask) { return numtext::formatMask(v, QString::fromLatin1(mask), DisplayDecimalChar()); }
// The number the source gives for a query, formatted; empty when no number
// came (never a 0 made from no answer).
QString readNumber(const QString& query, const char* mask)
{
    const std::optional<double> v = ReplyNumber(Query(0, query, 1));
    return v ? fmt(*v, mask) : QString();
}
}  // namespace

QList<int> CalPhaseLoop()
{
    if (gThreePhase != PhaseMode::Three)
        return {0};
    // Split phase uses the first and third phase; index 2 goes out as "inst:nsel 3", since the
    // instrument counts from 1.
    if (IsSplitPhase(gModelIndex))
        return {0, 2};
    return {0, 1, 2};
}

SetPointResult ProgramSetPoint(const QString& freqText, const QString& voltText, bool highRange)
{
    SendCommand(0, QStringLiteral("inst:coup all"));
    const float f = ParseSingle(freqText);
    // Zero is the refusal value, so a typed 0 is refused too. Only the coupling command has gone
    // out by then.
    if (f == 0.0f)
        return SetPointResult::BadFrequency;
    SendCommand(0, "freq " + FormatForInstrument(f, QStringLiteral("##0.0")));
    gFrequency = f;
    const float rangeMax = highRange ? gAcVoltLimitHigh : gAcVoltLimitLow;
    // The output is opened in the same message, ahead of the range change, and is closed again
    // only after the voltage is set and the error queue has been read.
    SendCommand(0, "outp 0;:volt:rang " + FormatForInstrument(rangeMax, QStringLiteral("##0.0")));
    gVoltRange = highRange ? VoltRange::High : VoltRange::Low;
    const float v = ParseSingle(voltText);
    if (v == 0.0f)
        return SetPointResult::BadVoltage;
    SendCommand(0, "volt " + FormatForInstrument(v, QStringLiteral("##0.0")));
    // The phases are coupled, so the one "volt" command holds for all of them and each stored
    // setting must follow.
    for (auto& ph : gPhaseSettings)
        ph.ACVolt = v;
    // An error from any of the commands above shows up here, before the relay closes; the output
    // then stays off.
    if (!ReadErrorQueue().isEmpty()) {
        SendCommand(0, QStringLiteral("outp 0"));
        gOutputOn = RelayState::Open;
        return SetPointResult::Refused;
    }
    SendCommand(0, QStringLiteral("outp 1"));
    gOutputOn = RelayState::Closed;
    return SetPointResult::OutputOn;
}

GainEntry ParseGainEntry(const QString& typed, int phase)
{
    GainEntry e;
    // An empty box is reported through status, unreadable text through message. Both set refused
    // and leave text unset, so a caller must test refused before using the value.
    if (typed.trimmed().isEmpty()) {
        e.refused = true;
        e.status = QStringLiteral("Phase %1 gain not written: its box is empty. Type a gain from 0 to 4095.")
                       .arg(PhaseLetter(phase));
        return e;
    }
    // Read by the one entry rule: text that is no number in the
    // workstation's notation ("2,600" on a "." workstation) is no gain of 0.
    const std::optional<AcceptedEntry> read = AcceptEntry(typed, kFine, DisplayDecimalChar());
    if (!read) {
        e.refused = true;
        e.message = QStringLiteral("Phase %1 gain: ").arg(PhaseLetter(phase)) + EntryRefusal(typed, DisplayDecimalChar())
                    + QStringLiteral(" Nothing was written.");
        return e;
    }
    // Rounds down before the range check: 2600.9 becomes 2600 and 4095.7 passes as 4095 without a
    // status, while -0.5 becomes -1 and is set to 0 with one.
    const double g = std::floor(read->value);
    if (g < 0) {
        e.value = 0;
        e.status = QStringLiteral("Data entry error. Value set to minimum allowed");
    } else if (g > 4095) {
        e.value = 4095;
        e.status = QStringLiteral("Data entry error. Value set to maximum allowed");
    } else {
        e.value = int(g);
    }
    e.text = QString::number(e.value);
    return e;
}

OffsetEntry ParseOffsetEntry(const QString& typed, int phase)
{
    OffsetEntry e;
    if (typed.trimmed().isEmpty()) {
        e.refused = true;
        e.status = QStringLiteral("Phase %1 offset not written: its box is empty. Type an offset from -180 to 180 degrees.")
                       .arg(PhaseLetter(phase));
        return e;
    }
    const std::optional<AcceptedEntry> fine = AcceptEntry(typed, kFine, DisplayDecimalChar());
    if (!fine) {
        e.refused = true;
        e.message = QStringLiteral("Phase %1 offset: ").arg(PhaseLetter(phase))
                    + EntryRefusal(typed, DisplayDecimalChar()) + QStringLiteral(" Nothing was written.");
        return e;
    }
    // Shown and sent with one decimal, rounded once; the slider follows the
    // number typed.
    double p = AcceptEntry(typed, QStringLiteral("#0.0"), DisplayDecimalChar())->value;
    double slider = fine->value * 10.0;
    // The limits are tested on the number typed, not on the rounded one: 180.04 would round to
    // 180.0, yet it is still reported as above the maximum.
    if (fine->value < -180.0) {
        slider = -180.0 * 10.0;
        p = -180.0;
        e.status = QStringLiteral("Data entry error. Value set to minimum allowed");
    } else if (fine->value > 180.0) {
        slider = 180.0 * 10.0;
        p = 180.0;
        e.status = QStringLiteral("Data entry error. Value set to maximum allowed");
    }
    e.value = float(p);
    e.text = fmt(p, "#0.0");
    // The slider counts tenths of a degree, and a tie goes to the even step: 12.25 gives 122.5 and
    // so 122.
    e.slider = int(numtext::roundHalfEven(slider));
    return e;
}

OffsetEntry OffsetFromSlider(int tenths)
{
    OffsetEntry e;
    // The inverse of the slider scale: -125 gives -12.5 degrees. No range check is made, so the
    // slider's own limits must hold it within -1800 to 1800.
    e.value = float(tenths) / 10.0f;
    e.text = fmt(e.value, "#0.0");
    e.slider = tenths;
    return e;
}

// Coupling goes off first, so that the coefficient commands that follow reach this phase alone.
void SelectCalPhase(int p) { SendCommand(0, "inst:coup none;:inst:nsel " + QString::number(p + 1)); }

// Boxes show numbers in the workstation's format; the source takes ".".
void WriteGain(const GainEntry& e)
{
    // Acts on the phase selected last and does not look at refused; the caller sees to both.
    SendCommand(0, "cal:volt:hran " + QString::number(e.value));
    DelayMs(50);
}

void WriteOffset(const OffsetEntry& e)
{
    SendCommand(0, "cal:phas " + FormatForInstrument(e.value, QStringLiteral("#0.0")));
    DelayMs(50);
}

OutputCoefficients ReadOutputCoefficients(int p)
{
    OutputCoefficients c;
    if (!linked()) {
        c.gain = QStringLiteral("2600");
        // The random number lies from 0 up to but not including 1, so the simulated offset stays
        // within half a degree of zero.
        c.offset = fmt(QRandomGenerator::global()->generateDouble() - 0.5, "#0.0");
        return c;
    }
    // After the semicolon the command path is still "inst", so the bare "nsel" means "inst:nsel";
    // a leading colon would restart from the root.
    SendCommand(0, "inst:coup none;nsel " + QString::number(p + 1));
    c.gain = readNumber(QStringLiteral("cal:volt:hran?"), "##0");
    c.offset = readNumber(QStringLiteral("cal:phase?"), "#0.0");
    return c;
}

QString MeasurePhaseAngle(int p)
{
    if (!linked())
        return fmt(gPhaseSettings[size_t(p)].PhaseAngle, "#0.0");
    SendCommand(0, "inst:coup none;nsel " + QString::number(p + 1));
    return readNumber(QStringLiteral("meas:phas?"), "#0.0");
}

QString ShortestReplyText(const QString& reply)
{
    const std::optional<double> v = ReplyNumber(reply);
    // Narrowing to single precision first keeps digits beyond that precision out of the shortest
    // text.
    return v ? numtext::shortestText(float(*v), DisplayDecimalChar()) : QString();
}

QString MissingReadingText()
{
    return QStringLiteral("The source did not answer every reading: an empty box or label holds no value.");
}

QString PhaseMeasureRefusalText()
{
    return QStringList{LoadResString(1566), LoadResString(1567), LoadResString(1568), LoadResString(1569)}.join(
        QStringLiteral("\r\n"));
}

QString SetPointErrorText() { return LoadResString(1570) + "\r\n" + LoadResString(1571); }

}  // namespace cal

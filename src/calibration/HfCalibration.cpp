#include "HfCalibration.h"
#include <core/CommandServices.h>
#include <core/LinkHealth.h>
#include <core/HfCalFactors.h>
#include <core/Numbers.h>
#include <core/ui/EntryBox.h>
#include <core/SourceState.h>
#include <platform/NumberText.h>
#include <QStringList>
#include <cmath>

namespace cal {

bool HfFactorPlausible(double f) { return f >= HfFactorLowest - 1e-6 && f <= HfFactorHighest + 1e-6; }

HfAutoCalResult HfAutoCalibrate(int phase, int freqIndex, const QString& setVoltText, const QString& setFreqText,
                                const std::function<void()>& outputClosed)
{
    HfAutoCalResult r;
    // Text that is no number, or a frequency the source cannot give, sends
    // nothing at all.
    const auto point = TakeHfSetPoint(setVoltText, setFreqText);
    if (const auto* why = std::get_if<QString>(&point)) {
        r.message = *why;
        return r;
    }
    const HfSetPoint& sp = std::get<HfSetPoint>(point);
    // A run of the program: once the operator aborts it (the relay opened,
    // the window closed) nothing of it reaches the source but the return to
    // fixed mode, its waits end, and no factor is stored.
    const RunScope scope(ops::HfCalibration);
    const auto aborted = [&r] {
        if (!AbortRefusesTraffic())
            return false;
        const ClosingSteps closing;
        SendCommand(0, QStringLiteral("volt:mode fix"));
        r.message = QString::fromLatin1(HfAbortedText);
        return true;
    };
    SendCommand(0, "inst:nsel " + QString::number(phase));
    const float set = float(sp.volt.value);
    if (set == 0.0f) {
        r.message = QStringLiteral("ERROR: Set voltage cannot be zero volts. Use voltage\r\n"
                                   "close to full scale of selected voltage range.");
        return r;
    }
    SendCommand(0, QStringLiteral("source:mode ac"));
    SendCommand(0, "FREQ " + FormatForInstrument(sp.freq.value, QStringLiteral("#0.0")));
    SendCommand(0, QStringLiteral("outp 1"));
    gOutputOn = RelayState::Closed;
    if (outputClosed)
        outputClosed();
    SendCommand(0, QStringLiteral("volt:mode step"));
    SendCommand(0, "volt:trig " + FormatForInstrument(set, QStringLiteral("#0.0")));
    SendCommand(0, QStringLiteral("init"));
    SendCommand(0, QStringLiteral("*trg"));
    Wait(2);
    if (aborted())
        return r;
    if (gInterfaceType != LinkKind::None) {
        // A reading that did not come is no 0 V: the mean is taken of a
        // whole set only, and the operator is told which reading is missing.
        double sum = 0;
        for (int i = 0; i < HfReadings && !RunMustStop() && !AbortRefusesTraffic(); ++i) {
            const std::optional<double> v = ReplyNumber(Query(0, QStringLiteral("meas:volt:ac?"), 1));
            if (v)
                sum += *v;
            else
                r.missing << i + 1;
            DelayMs(100);
        }
        // The link went down (reported once already, its one message):
        // nothing more is sent and no factor is stored.
        if (RunMustStop() || aborted())
            return r;
        if (!r.missing.isEmpty()) {
            SendCommand(0, QStringLiteral("volt:mode fix"));
            QStringList numbers;
            for (int n : r.missing)
                numbers << QString::number(n);
            r.message = QStringLiteral("ERROR: No reply to reading ") + numbers.join(QStringLiteral(", ")) + " of "
                        + QString::number(HfReadings)
                        + " (meas:volt:ac?).\r\nNo calibration factor was stored; calibrate this setting again.";
            return r;
        }
        r.measured = sum / HfReadings;
    } else {
        r.measured = set;
    }
    SendCommand(0, QStringLiteral("volt:mode fix"));
    // A way out pressed a moment after the last reading is taken in as this
    // line goes out, which it refuses: the calibration ends aborted there,
    // back in fixed mode by its closing step, and stores no factor.
    if (RunMustStop() || aborted())
        return r;
    const double measured = *r.measured;
    if (std::fabs(double(set) - measured) / double(set) > 0.1 || measured <= 0) {
        r.message = QStringLiteral("ERROR: Output discrepancy > 10 % is too large to calibrate out.\r\n"
                                   "Check standard output and or measurement calibration settings.");
        return r;
    }
    r.factor = float(double(set) / measured);
    gHfCalFactors[size_t(freqIndex)][size_t(phase)] = *r.factor;
    return r;
}

std::variant<HfSetPoint, QString> TakeHfSetPoint(const QString& voltText, const QString& freqText)
{
    const QChar d = DisplayDecimalChar();
    const auto volt = TakeEntry(voltText, EntryRule{QStringLiteral("#0.0"), {}, QStringLiteral("Voltage"), {}}, d);
    if (const auto* why = std::get_if<QString>(&volt))
        return *why;
    const auto limit = [d](float f) { return numtext::formatMask(f, QStringLiteral("#0.0"), d); };
    const EntryRange band{gFreqMin, gFreqMax, limit(gFreqMin), limit(gFreqMax)};
    const auto freq = TakeEntry(freqText, EntryRule{QStringLiteral("#0.0"), band, QStringLiteral("Frequency"),
                                                      QStringLiteral("Nothing was sent.")},
                                    d);
    if (const auto* why = std::get_if<QString>(&freq))
        return *why;
    return HfSetPoint{std::get<AcceptedEntry>(volt), std::get<AcceptedEntry>(freq)};
}

std::variant<AcceptedEntry, QString> TakeHfFactor(const QString& typed, int freqIndex, QChar decimalChar)
{
    const QString mask = QStringLiteral("#0.0000");
    const QString name = QStringLiteral("%1 Hz factor").arg(500 + 100 * freqIndex);
    const QString unchanged = QStringLiteral("The factor was not changed.");
    const auto number = TakeEntry(typed, EntryRule{mask, {}, name, unchanged}, decimalChar);
    const AcceptedEntry* e = std::get_if<AcceptedEntry>(&number);
    if (!e)
        return number;
    if (e->value == 0)  // no correction
        return AcceptedEntry{1.0, numtext::formatMask(1.0, mask, decimalChar)};
    // The band a calibration may give (10 % correction), as the box shows it.
    const auto limit = [&](double f) { return numtext::formatMask(f, mask, decimalChar); };
    const EntryRange band{HfFactorLowest, HfFactorHighest, limit(HfFactorLowest), limit(HfFactorHighest)};
    return TakeEntry(typed, EntryRule{mask, band, name, QStringLiteral("A factor corrects the output by at most 10 %. ") + unchanged},
                     decimalChar);
}

}  // namespace cal

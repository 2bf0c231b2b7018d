/*
 * Translates a readout into its averaging count, its query to the source and its texts, without
 * keeping any state. The count comes first: readingCount's result goes into readoutQuery, where a
 * count above 1 selects the "meas:" form. In SCPI that form starts a new measurement while "fetc:"
 * returns data already acquired, so averaging over fetches could repeat one reading.
 */
#include "ReadoutTable.h"

namespace meas {

// Power and apparent power follow the current count and the DC offset the voltage count; the
// readouts that fall to the default are read once.
Averaging averagingOf(Readout r)
{
    switch (r) {
    case Readout::Voltage:
    case Readout::DcOffset: return Averaging::Voltage;
    case Readout::Current:
    case Readout::Power:
    case Readout::ApparentPower: return Averaging::Current;
    default: return Averaging::None;
    }
}

// With a voltage count of 5 and a current count of 3, DcOffset gives 5, Power 3 and PowerFactor 1.
// The counts pass through unchecked, so a zero stays zero.
int readingCount(Readout r, int voltAverage, int currAverage)
{
    switch (averagingOf(r)) {
    case Averaging::Voltage: return voltAverage;
    case Averaging::Current: return currAverage;
    case Averaging::None: break;
    }
    return 1;
}

QString readoutQuery(Readout r, OutputKind mode, int count, float firmwareRev)
{
    // AcDc counts as not DC here and so gets the AC queries.
    const bool dc = mode == OutputKind::Dc;
    const bool many = count > 1;
    switch (r) {
    case Readout::Voltage:
        // In DC mode the voltage is always measured afresh.
        if (dc)
            return QStringLiteral("meas:volt:dc?");
        return many ? QStringLiteral("meas:volt:ac?") : QStringLiteral("fetc:volt:ac?");
    case Readout::Current:
        if (dc)
            return many ? QStringLiteral("meas:curr:dc?") : QStringLiteral("fetc:curr:dc?");
        return many ? QStringLiteral("meas:curr:ac?") : QStringLiteral("fetc:curr:ac?");
    case Readout::PhaseAngle: return QStringLiteral("fetc:phas?");
    case Readout::Power: {
        // In DC mode with a count of 3, revision 0.24 gives "meas:pow:ac?" and 0.25 gives
        // "meas:pow:dc?".
        const bool dcPower = dc && firmwareRev >= DcPowerFirmware;
        const QString form = many ? QStringLiteral("meas:") : QStringLiteral("fetc:");
        return form + (dcPower ? QStringLiteral("pow:dc?") : QStringLiteral("pow:ac?"));
    }
    // Apparent power keeps its AC query in DC mode too.
    case Readout::ApparentPower: return many ? QStringLiteral("meas:pow:ac:app?") : QStringLiteral("fetc:pow:ac:app?");
    case Readout::PowerFactor: return QStringLiteral("fetc:pow:ac:pfac?");
    // Measured afresh even though its count is always 1.
    case Readout::PeakCurrent: return QStringLiteral("meas:curr:ampl:max?");
    case Readout::CrestFactor: return QStringLiteral("fetc:curr:cres?");
    // The mode plays no part: the DC part of the voltage is asked for in AC mode as well.
    case Readout::DcOffset: return many ? QStringLiteral("meas:volt:dc?") : QStringLiteral("fetc:volt:dc?");
    }
    // Reached only by a value outside the enumeration, such as readoutAt(9).
    return QString();
}

QString displayMask(Readout r)
{
    switch (r) {
    case Readout::Voltage: return QStringLiteral("##0.00");
    case Readout::Current: return QStringLiteral("##0.000");
    case Readout::PhaseAngle: return QStringLiteral("##0.0");
    case Readout::Power:
    case Readout::ApparentPower: return QStringLiteral("#0.00");
    case Readout::PowerFactor: return QStringLiteral("0.00");
    case Readout::PeakCurrent: return QStringLiteral("##0.000");
    case Readout::CrestFactor:
    case Readout::DcOffset: return QStringLiteral("#0.00");
    }
    return QStringLiteral("0.00");
}

QString headerName(Readout r)
{
    // The bracket is left open for the caller: phase A's voltage column becomes "Vrms (V) [PhsA]".
    switch (r) {
    case Readout::Voltage: return QStringLiteral("Vrms (V) [Phs");
    case Readout::Current: return QStringLiteral("Irms (A) [Phs");
    case Readout::PhaseAngle: return QStringLiteral("PHS (\u00B0) [Phs");
    case Readout::Power: return QStringLiteral("PWR (KW) [Phs");
    case Readout::ApparentPower: return QStringLiteral("APP PWR (KVA) [Phs");
    case Readout::PowerFactor: return QStringLiteral("PF [Phs");
    case Readout::PeakCurrent: return QStringLiteral("Ipk (A) [Phs");
    case Readout::CrestFactor: return QStringLiteral("CF [Phs");
    case Readout::DcOffset: return QStringLiteral("DCofs [Phs");
    }
    return QString();
}

QString readoutCaption(Readout r, OutputKind mode)
{
    // Only the voltage and current captions depend on the mode; AcDc shows the rms wording.
    const bool dc = mode == OutputKind::Dc;
    switch (r) {
    case Readout::Voltage: return dc ? QStringLiteral("Voltage (V dc):") : QStringLiteral("Voltage (V rms):");
    case Readout::Current: return dc ? QStringLiteral("Current (A dc):") : QStringLiteral("Current (A rms):");
    case Readout::PhaseAngle: return QStringLiteral("Phase (\u00F8):");
    case Readout::Power: return QStringLiteral("Power (W):");
    case Readout::ApparentPower: return QStringLiteral("Appt.Power (VA):");
    case Readout::PowerFactor: return QStringLiteral("Power Factor:");
    case Readout::PeakCurrent: return QStringLiteral("Peak Curr (A):");
    case Readout::CrestFactor: return QStringLiteral("Crest Factor:");
    case Readout::DcOffset: return QStringLiteral("DC Offset:");
    }
    return QString();
}

}  // namespace meas

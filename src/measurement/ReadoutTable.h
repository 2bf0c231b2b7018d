#pragma once
#include "MeasurementTypes.h"
#include <QString>

// What each per-phase readout asks the source, how often it is averaged and
// how it is shown and logged.
namespace meas {

// Which averaging count applies to a readout.
enum class Averaging {
    None,     // read once
    Voltage,  // the voltage count
    Current,  // the current, power and apparent-power count
};

Averaging averagingOf(Readout r);
// The number of readings of a readout for the given counts (1 when not averaged).
int readingCount(Readout r, int voltAverage, int currAverage);
// The query sent for a readout: the "meas:" form when count > 1, the "fetc:"
// form otherwise, the DC forms in DC mode (DC power only from firmware 0.25 on).
QString readoutQuery(Readout r, OutputKind mode, int count, float firmwareRev);
// Display mask of the value label.
QString displayMask(Readout r);
// Column name in the log header, before the phase letter and "]".
QString headerName(Readout r);
// The value-label caption of the readout box.
QString readoutCaption(Readout r, OutputKind mode);

// The firmware revision from which the source answers the DC power queries.
constexpr float DcPowerFirmware = 0.25f;

// Frequency readout.
inline const char* FrequencyQuery = "meas:freq?";
inline const char* FrequencyMask = "###0.00";
inline const char* LineVoltageMask = "##0.00";

}  // namespace meas

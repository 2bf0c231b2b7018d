#pragma once
#include <QList>
#include <array>

// What the emulated source keeps for its measurements and its watt-hour
// meter. The readings follow the programmed output: with the output relay
// closed each phase drives its load (an impedance with a power factor),
// limited to the phase's current limit; with the relay open every voltage,
// current and power reads 0.
struct EmulatedMeasurement {
    std::array<double, 3> loadOhms{24.0, 24.0, 24.0};  // load impedance per phase
    std::array<double, 3> powerFactor{1.0, 1.0, 1.0};  // of the load (AC modes)
    std::array<double, 3> peakHold{};                   // "meas:curr:ampl:max?" hold, A
    std::array<double, 3> voltOffset{};                 // each phase's voltmeter reads this much above, V
    int peakResets = 0;                                 // "meas:curr:ampl:res" seen
    // Added in turn to the readings of the "meas:" forms (a fresh reading
    // each time), so that averaging shows in the result; empty: none.
    QList<double> deviations;
    int nextDeviation = 0;

    // Watt-hour meter.
    bool whmRunning = false;
    qint64 whmElapsedMs = 0;
    std::array<double, 3> whmWattHours{};
    // Each "whm:etim?" while the meter runs first lets this much time pass
    // on the meter (0: the test moves the meter itself, advanceMeter below).
    int whmStepMs = 1000;
};

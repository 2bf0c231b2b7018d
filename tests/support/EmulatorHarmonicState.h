#pragma once
#include <QStringList>
#include <array>

// What the emulated source keeps for its harmonic analysis. The spectrum of
// each phase follows the programmed output (the fundamental is the phase's
// reading); the harmonics 2 to 50 are set here in percent of the
// fundamental. The DC component shows only while the measurement coupling
// is DC ("sens:coup dc").
struct EmulatedHarmonics {
    std::array<double, 51> voltPercent{};  // index n: harmonic n of the voltage, % of the fundamental
    std::array<double, 51> currPercent{};
    std::array<double, 51> phaseDegrees{}; // phase of harmonic n (2..50); the fundamental has the programmed phase
    int valueCount = 51;                   // values per array reply; fewer cuts the reply short
    QStringList couplingAtArrayQuery;      // "AC"/"DC" at each array query, in order
    EmulatedHarmonics()
    {
        voltPercent[2] = 0.2;
        voltPercent[3] = 2.5;
        voltPercent[5] = 1.2;
        voltPercent[7] = 0.8;
        currPercent[3] = 30;
        currPercent[5] = 15;
        currPercent[7] = 8;
        currPercent[9] = 4;
        for (int n = 2; n <= 50; ++n)
            phaseDegrees[size_t(n)] = n % 2 ? 10.0 * n : -5.0 * n;
    }
};

#pragma once
#include <transients/Modulation.h>

// The limits of a source with 150/300 V AC and 200/400 V DC ranges on the
// high range, 45 to 1200 Hz.
inline modulation::ModulationLimits acModulationLimits()
{
    modulation::ModulationLimits l;
    l.acVoltLow = 150;
    l.acVoltHigh = 300;
    l.highRange = true;
    l.dcVoltLow = 200;
    l.dcVoltHigh = 400;
    l.freqMin = 45;
    l.freqMax = 1200;
    return l;
}

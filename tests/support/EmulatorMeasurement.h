#pragma once
#include "EmulatedSource.h"

// What the emulated source measures, for tests that check the readings and
// move the watt-hour meter themselves.
namespace emu {

struct Reading {
    double volt = 0;       // RMS voltage of the present mode ("volt:ac", "volt:dc" in DC mode)
    double voltDc = 0;     // DC part: the DC voltage, or the offset in AC+DC mode
    double current = 0;    // RMS current, limited to the current limit
    double currentDc = 0;  // DC part of the current
    double powerW = 0;     // real power, W
    double apparentVA = 0; // apparent power, VA
    double powerFactor = 0;
    double peak = 0;       // instantaneous peak current, A
    double crest = 0;
};

// The reading of phase 0..2 for the present output.
Reading readingOf(const EmulatedSource::State& s, int phase);
// Lets ms pass on a running watt-hour meter (nothing when it is stopped).
void advanceWattHourMeter(EmulatedSource::State& s, qint64 ms);

}  // namespace emu

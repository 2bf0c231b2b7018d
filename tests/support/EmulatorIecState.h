#pragma once
#include <QString>

// What the emulated source keeps for an EN 61000-4-11 run and its peak
// inrush pre-test beyond the list system and the measurements: the named
// starts of the transient and of the acquisition (counted by the list rows).
struct EmulatorIecState {
    QString continuous;         // init:cont:name parameter
    int transientStarts = 0;    // init:name tran
    int acquisitionStarts = 0;  // init:name acq
};

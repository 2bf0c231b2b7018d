#pragma once
#include <QList>
#include <QString>

// What the emulated source keeps for an EN 61000-4-11 run and its peak
// inrush pre-test beyond the list system (EmulatorListState): the named
// starts of the transient and the acquisition, and the read-backs.
struct EmulatorIecState {
    QString continuous;        // init:cont:name parameter
    int transientStarts = 0;   // init:name tran
    int acquisitionStarts = 0; // init:name acq
    int peakResets = 0;        // meas:curr:ampl:res
    QList<double> peaks{2.5};  // fetc:curr:ampl:max? answers in turn, the last repeated
    int peakReads = 0;
    double current = 1.25;     // fetc:curr:ac? answer
    double voltOffset = 0;     // added to meas:volt:ac? (a read-back out of spec)
};

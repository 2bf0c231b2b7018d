#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// What the emulated source keeps of the commands an EN 61000-4-11 run and
// its peak inrush pre-test send: the voltage list, the list and trigger
// settings, list and acquisition starts, and the current read-backs.
struct EmulatorIecState {
    QString voltMode = QStringLiteral("FIX");      // volt:mode
    QString voltSlewMode = QStringLiteral("FIX");  // volt:slew:mode
    QString freqSlewMode = QStringLiteral("FIX");  // freq:slew:mode
    QString funcMode = QStringLiteral("FIX");      // func:mode
    QStringList dwell, volt, voltSlew;             // the lists as sent
    QString listRepeat, listCount = QStringLiteral("1"), listStep = QStringLiteral("AUTO"), listTtlt;
    QString transSource = QStringLiteral("IMM");   // trig:tran:sour
    QString syncSource = QStringLiteral("IMM");    // trig:sync:sour
    double syncPhase = 0;                          // trig:sync:phas
    QString acqSource = QStringLiteral("IMM");     // trig:acq:sour
    bool ttltOut = false;                          // outp:ttlt
    QString ttltSource = QStringLiteral("EOT");    // outp:ttlt:sour
    QString continuous;                            // init:cont:name parameter
    int transientStarts = 0, acquisitionStarts = 0, peakResets = 0;
    QList<double> peaks{2.5};  // fetc:curr:ampl:max? answers in turn, the last repeated
    int peakReads = 0;
    double current = 1.25;     // fetc:curr:ac? answer
    double voltOffset = 0;     // added to meas:volt:ac? (a read-back out of spec)
};

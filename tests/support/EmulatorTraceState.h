#pragma once
#include <QByteArray>
#include <QString>
#include <QVector>
#include <array>

// What the emulated source keeps for its waveform acquisition: the trigger
// set-up the program sends (the start-phase synchronisation it shares with
// the transient lists is kept with them, EmulatorListState), the starts it
// counts, and the captured record of
// 4096 voltage and 4096 current samples per phase. "init:seq3" captures a
// record from the programmed output (a sine of the phase's voltage and of
// its current limit, 30 degrees behind, or the DC levels; zeros with the
// output off) unless the test has put in a record of its own (fixedRecord).
struct EmulatedTrace {
    QString sweepOffset = QStringLiteral("0");   // "sens:swe:offs", seconds, as sent
    QString acqSource = QStringLiteral("IMM");   // "trig:acq:sour" IMM / SYNC / TTLT / BUS / EXT
    int starts = 0;                              // "init:seq3" seen
    bool armed = false;                          // "init:seq3" since the last "abort"
    int fetches = 0;                             // "fetc:arr:...?" answered
    bool fixedRecord = false;
    std::array<QVector<float>, 3> volt;          // per phase, 4096 each once captured
    std::array<QVector<float>, 3> curr;
};

namespace emu {
// The interval "sens:swe:tint?" answers for the setting sent, seconds.
double sweepIntervalSeconds(const QString& setting);
// The reply to a fetch of `blocks` blocks from `offset` in the array mode
// ("ASC": eight hexadecimal digits a sample, else four raw bytes): "#", the
// digit count, the byte count, the samples; no line end.
QByteArray traceBlockReply(const QVector<float>& record, int offset, int blocks, bool ascii);
}

#pragma once
#include <QString>

// What the emulated source keeps for the test-table windows: the slew rate
// of the output frequency ("freq:slew"), "MAX" or a number in Hz/s.
struct EmulatorTableState {
    QString freqSlew = QStringLiteral("MAX");
};

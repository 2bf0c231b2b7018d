#pragma once
#include <QString>

#include <array>

// What the emulated source keeps for the test-table windows: the slew rate
// of the output frequency ("freq:slew"), "MAX" or a number in Hz/s; the
// phase angle of each phase's fundamental current in degrees, as
// "fetc:curr:harm:phas? 1" gives it (0..360: above 180 the current leads).
struct EmulatorTableState {
    QString freqSlew = QStringLiteral("MAX");
    std::array<double, 3> currentAngle{30.0, 30.0, 30.0};
};

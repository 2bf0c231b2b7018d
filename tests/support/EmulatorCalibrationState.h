#pragma once
#include <QString>
#include <array>

// What the emulated source keeps for calibration: the lock, the codes it
// takes, the coefficients (working and stored) and the controller readings.
// While the calibration is locked every calibration setting is refused with
// -203 "Command protected"; storing ("cal:save", "cal:date") and the queries
// are taken at any time.
struct EmulatorCalibrationState {
    struct Coefficients {
        std::array<int, 3> gain{2600, 2610, 2590};          // "cal:volt:hran"
        std::array<double, 3> phase{0.2, -0.1, 0.0};        // "cal:phas", degrees
        std::array<double, 3> volt{1024.5, 1019.25, 1030};  // "cal:meas:volt"
        std::array<double, 3> curr{512.75, 509.5, 515};     // "cal:meas:curr"
        double currSinglePhase = 1530.5;                    // "cal:meas:curr:sph"
    };

    // Codes; the program's defaults for a source whose high range is 300 V.
    QString unlockCode = QStringLiteral("300");
    QString relockCode = QStringLiteral("0");
    QString limitCode = QStringLiteral("LP3");
    QString elapsed = QStringLiteral("+123,+45,+6");  // "syst:etim?"; limit unlock code 168
    // Old firmware takes "cal:pass" only while the list count holds the code.
    bool oldFirmware = false;

    bool unlocked = false;
    bool limitsOpen = false;
    Coefficients working;
    Coefficients stored;  // what "cal:save" put in non-volatile memory
    int saves = 0;
    QString date = QStringLiteral("01-02-2025");  // "cal:date"
    double temperature = 31.5;                     // "syst:temp?"

    // Step mode of "volt:mode step" / "volt:trig" / "*trg".
    bool voltStep = false;
    double voltTrig = 0;
};

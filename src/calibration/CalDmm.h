#pragma once
#include <QString>
#include <functional>

// The external 34401A multimeters of the measurement calibration, on GPIB
// board 0. The source's board takes the interface clear and the
// remote/local calls; with the source itself on GPIB it goes to remote and
// back to local together with the DMM.
namespace cal {

enum class DmmStatus : int {
    Ok = 0,
    BusError = -300,  // the NI-488.2 call failed (ERR in the status word)
};

// Sends the command with a linefeed and END.
DmmStatus DmmWrite(int address, const QString& command);
// Reads one reply (10-s board time-out, left set): the text before its
// first LF, or the whole buffer when it holds none.
DmmStatus DmmRead(int address, QString& reply);
void SetDmmRemoteLocal(int address, bool remote);

struct DmmReading {
    enum class Outcome {
        Read,      // reading holds the mean of three AC voltage readings
        NotFound,  // the identification failed (no device answered)
        NotDmm,    // a device answered but is no 34401A: no reading
        Failed,    // a reading failed or was no number: the run must stop
    };
    Outcome outcome = Outcome::NotFound;
    double reading = 0;  // volts
};

// Finds the 34401A at the address and averages three "meas:volt:ac?"
// readings. status gets the texts of the status bar (strings 1576, 1577).
// A reading that fails or is no number ends the search as Failed: it is
// never averaged in as 0.
DmmReading FindDmmAndRead(int address, const std::function<void(const QString&)>& status = {});

}  // namespace cal

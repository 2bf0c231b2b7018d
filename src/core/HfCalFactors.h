#pragma once
#include <QString>
#include <optional>

// The high-frequency voltage correction factors, gHfCalFactors[f][p] for the
// frequencies 500 + 100 * f Hz (f = 0..3) and the phases p = 1..3, kept in an
// INI file together with a record of the last calibration:
//
//   [Voltage1] .. [Voltage3]   VF500, VF600, VF700, VF800 = factor ("#0.0000", ".")
//   [Calibration_Info]         Last Cal Date (mm-dd-yyyy), Last Cal Time
//                              (hh:mm:ss), Source Model, Serial no, GUI version
//
// The file is read from the per-user data folder, or from the program folder
// when the user has none yet; it is always written to the per-user folder.

inline constexpr const char* HfCalFactorsFile = "HFVolt_CalFactors.ini";

// A factor as the file keeps it: the value rounded to the file's four
// decimals. Nothing for a value that is no factor: not finite, beyond a
// single, or 0 at four decimals (it would zero the output). Load and Save
// take the same factors, so every factor Load accepts is saved as read.
std::optional<float> HfCalFactorOf(double value);

// The file the factors are read from (per-user folder first, then program
// folder; the per-user path when neither holds one).
QString HfCalFactorsReadPath();
// The file the factors are saved to.
QString HfCalFactorsWritePath();

// Fills gHfCalFactors[f][1..3] with the leading number of each entry ("."
// as decimal point), rounded as HfCalFactorOf keeps it. A missing file or key
// gives 1.0 (no correction) silently. An entry that is no factor (no leading
// number, 0, or see HfCalFactorOf) gives 1.0 too, and one warning box lists
// all such entries with their text; so does a file that exists but cannot
// be read.
void LoadHfCalFactors();

// Writes the twelve factors and the calibration record (time from the
// program clock, gModelName, gSerialNumber, gAppVersion) into the per-user
// file, keeping every other line of the file it was read from. The file is
// replaced as a whole or not at all; a failure, or a value that is no
// factor (HfCalFactorOf), is shown in a warning box and gives false.
bool SaveHfCalFactors();

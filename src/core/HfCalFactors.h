#pragma once
#include <QString>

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

// The factors the program saves. The automatic calibration refuses an output
// that is more than 10 % off, so the factors it determines lie between
// 1 / 1.1 and 1 / 0.9; a factor halving or doubling the programmed voltage
// is no correction but a fault. Within 0.5 .. 2 the four decimals the file
// keeps hold every factor to 0.01 % (a factor like 1e-5 would be saved as
// 0.0000, and 1e30 would program any voltage at all).
inline constexpr float HfCalFactorMin = 0.5f;
inline constexpr float HfCalFactorMax = 2.0f;
bool IsValidHfCalFactor(float factor);

// The file the factors are read from (per-user folder first, then program
// folder; the per-user path when neither holds one).
QString HfCalFactorsReadPath();
// The file the factors are saved to.
QString HfCalFactorsWritePath();

// Fills gHfCalFactors[f][1..3] with the leading number of each entry ("."
// as decimal point). A missing file or key gives 1.0 (no correction)
// silently. An entry that reads as 0 (no leading number, or 0) would zero
// the output: it gives 1.0 too, and one warning box lists all such entries
// with their text; so does a file that exists but cannot be read.
void LoadHfCalFactors();

// Writes the twelve factors and the calibration record (time from the
// program clock, gModelName, gSerialNumber, gAppVersion) into the per-user
// file, keeping every other line of the file it was read from. The file is
// replaced as a whole or not at all; a failure, or a factor outside
// HfCalFactorMin .. HfCalFactorMax, is shown in a warning box and gives
// false.
bool SaveHfCalFactors();

#pragma once
#include <QString>

// The storage oscilloscope from which the arbitrary waveform window uploads
// a waveform: its model and GPIB address, and the identity check.
namespace scope {

// Stored values of the oscilloscope model setting.
enum class Model { TekTds = 0, Hp54600 = 1, LeCroy9400 = 2, Scpi = 3, None = 4 };

Model ModelFromSetting(int value);  // unknown values give None
int SettingOf(Model m);
QString ModelCaption(Model m);

// The query that asks a model for its identity, the text its reply must
// hold (empty: not examined) and the text shown when it does not.
QString IdentityQuery(Model m);
QString IdentityMark(Model m);
QString NotFoundText(Model m);

// The address box takes a whole number 0 to 30 (GpibAddressRule).
constexpr int MaxAddress = 30;

// True when the address is the source's own on the GPIB link.
bool AddressTakenBySource(int address, bool sourceOnGpib, int sourceAddress);
QString AddressTakenText();

// True when the upload button may be used: HP 54600 series at an address
// other than 0 and the source's.
bool UploadAvailable(Model m, int scopeAddress, int sourceAddress);

// Asks the oscilloscope at address on board for its identity and shows
// what was found. True when the chosen model answered as itself (or any
// instrument answered for "SCPI Compatible", or the model is None).
bool VerifyScope(Model m, int board, int address);

}  // namespace scope

#pragma once
#include <QChar>

// Registers the waveform windows with the main window's menus, toolbar and
// command-line keywords: "frmArb", "frmHarmgen" and "frmWaveLibrary".
void RegisterWaveformWindows();

// What the waveform windows read of the shared state, in one place.
namespace wavewin {
// True when a link to the source is configured.
bool SourceLinked();
// True when the source is linked over GPIB.
bool SourceOnGpib();
// Square root of 2 times the highest AC voltage of the low or the high range.
float PeakVolts(bool highRange);
// The arbitrary waveform window and its dialogs take the high range for any
// range but 0; the harmonic generator and the library only for range 1.
bool HighRangeForArb();
bool HighRangeForHarmonics();
// The window's decimal separator for grid texts.
QChar DecimalChar();
}

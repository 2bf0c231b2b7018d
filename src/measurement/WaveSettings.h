#pragma once
#include <core/SourceState.h>
#include <QString>
#include <QStringList>
#include <array>

// The settings of the waveform graphs (WaveSettingsRec, gWaveSettings):
// colour and vertical scale of voltage, current and power, grid, printing,
// and the window of the source's trace record that a capture reads. What
// the trace setup dialog and the graph-setup dialogs of the test windows do
// with them lives here, so it can be tested without the dialogs.

// Index into the three-element arrays of WaveSettingsRec.
enum class WaveQuantity : int { Voltage = 0, Current = 1, Power = 2 };

// Bits of WaveSettingsRec::PrintMode.
enum class WavePrintBit : int { BlackAndWhite = 1, Border = 2, WhiteBackground = 4 };
constexpr bool HasPrintBit(int printMode, WavePrintBit bit) { return (printMode & int(bit)) != 0; }

// Stored YScale: 0 the graph scales itself, 2 fixed (any non-zero value reads as fixed).
constexpr int WaveScaleAuto = 0;
constexpr int WaveScaleFixed = 2;

// Limits of the fixed-scale maxima.
constexpr float WaveScaleLow = 0.01f;
constexpr float WaveScaleHigh = 1000.0f;        // voltage and current; the Enter key for all three
constexpr float WavePowerScaleHigh = 30000.0f;  // power, at Close

// The record's blocks a capture can cover: 8 while arrays travel as text, else 16.
int WaveBufferBlocks(bool asciiArrays);

// The working buffer window of the dialog, in blocks of 256 samples.
struct WaveBufferWindow {
    int size = 16;
    int offset = 0;
    int blocks = 16;  // the buffer the window lies in
};
// Moving the size slider: the window slides towards the start when it
// would run past the buffer's end.
WaveBufferWindow WithBufferSize(WaveBufferWindow w, int size);
// Moving the offset slider: the size shrinks when the window would run past
// the buffer's end.
WaveBufferWindow WithBufferOffset(WaveBufferWindow w, int offset);

// Brings the stored buffer window within the sliders (size 1 .. blocks,
// offset 0 .. blocks - 1, and the window ending inside the source's
// 16-block record) and writes the correction into the record; the dialog
// does this on opening.
void ClampWaveBufferWindow(WaveSettingsRec& rec, bool asciiArrays);

// The entries of the trace setup dialog.
struct WaveSetupForm {
    std::array<int, 3> color{};          // list index; -1 none selected
    std::array<bool, 3> fixedScale{};    // "Max =" chosen
    std::array<QString, 3> maximum;      // text of the maximum boxes
    int grid = 0;                        // list index; -1 none selected
    bool blackAndWhite = false;          // "Black & White" chosen
    bool border = false;
    bool whiteBackground = false;
    int bufferSize = 16;                 // working window, blocks
    int bufferOffset = 0;
};
// The dialog's entries for a record (maxima "##0.00" with the workstation's
// separator; a colour or grid outside its list shows no selection).
WaveSetupForm WaveSetupFromSettings(const WaveSettingsRec& rec);
// Enter in a maximum box: the number limited to 0.01 .. 1000, "###0.00";
// at Close the power box is limited to its own high.
QString LimitWaveScaleText(const QString& typed, float high = WaveScaleHigh);
// The maximum stored for a box's text at Close: 0.01 .. high.
float WaveScaleFromText(const QString& text, float high);
// Close: every field of the record from the entries. A list with nothing
// selected keeps its stored value.
void StoreWaveSetup(const WaveSetupForm& form, WaveSettingsRec& rec);

// The entries of the graph-setup dialogs of the test windows: voltage (0)
// and current (1) only.
struct GraphScaleForm {
    std::array<int, 2> color{};
    std::array<bool, 2> fixedScale{};
    std::array<QString, 2> maximum;
};
GraphScaleForm GraphScaleFromSettings(const WaveSettingsRec& rec);
// Every close: colour, scale and maximum (0.01 .. 1000, also while "Auto"
// is chosen) of voltage and current; nothing else of the record changes.
void StoreGraphScale(const GraphScaleForm& form, WaveSettingsRec& rec);

// Captions of the colour and grid lists.
const QStringList& WaveColourNames();
const QStringList& WaveGridNames();

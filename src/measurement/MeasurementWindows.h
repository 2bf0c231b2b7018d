#pragma once

class frmMeas;
class frmWattHour;
class frmHMeas;
class frmLimitEdit;

// The measurement windows as the rest of the program reaches them. Each is
// one instance, created on first use and gone once closed.

// Registers the openers of "frmMeas", "frmLogger", "frmWattHour", "frmHMeas"
// and "frmLimitEdit" with the
// main window's window registry.
void RegisterMeasurementWindows();

// The standard measurement window when it exists (not while it is going).
frmMeas* MeasurementWindow();
// Shows the standard measurement window modeless, creating it first when needed.
frmMeas* ShowMeasurementWindow();
frmWattHour* WattHourWindow();
frmWattHour* ShowWattHourWindow();
// The harmonic analysis window when it exists (not while it is going).
frmHMeas* HarmonicWindow();
frmHMeas* ShowHarmonicWindow();
// The harmonic limit editor, shown modeless and created when needed.
frmLimitEdit* ShowLimitEditor();
// Lets transient runs monitor through the standard measurement window and
// keep their monitor data file (called by RegisterMeasurementWindows).
void InstallTransientMonitor();
// Shows the data-log settings dialog modally.
void ShowLoggerDialog();

// Enables or disables the main window's output, frequency, waveform, relay,
// range and phase frames, in that order (nothing without a main window).
void SetSourceFramesEnabled(bool on);

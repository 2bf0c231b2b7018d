#pragma once

// Registers the waveform trace window with the main window's menus,
// toolbar and command line.
void RegisterTraceWindows();

#pragma once
#include <QString>
#include <QStringList>

// The main window's placement as the per-user settings see it. Positions and
// sizes are in pixels here; the store keeps them in twips (15 per pixel).
struct WindowPlacement {
    int top = 0;
    int left = 0;
    int height = 0;
    int width = 0;
    bool minimized = false;
    int screenWidth = 0;    // pixels
    int screenHeight = 0;   // pixels
};

constexpr int TwipsPerPixel = 15;

// Loads every per-user setting into the shared state, in the order the
// sections are kept: Interface, Protection, PowerSource, Scope, UserLimits,
// GraphSettings, WaveSettings, WaveAcquisition, UserPreferences, DiskLibrary,
// ReportSettings, Measurements, Position.
//
// placement: on entry the window's present placement and the screen size; on
// return the placement to apply (a stored value is taken only when it is
// below the screen's height or width; negative values are taken).
// waveformProtection: receives Protection/Waveform (true when not 0).
//
// A value that cannot be read, or a link setting outside what the interface
// dialog offers (Bus 0..3, CommBaud 0..6, Handshake 0/1, GPIB_Board 0..7,
// ACSourceAddress 0..30, SocketPort 1..65535), takes its own default and
// reading goes on; afterwards one information box names these keys with their
// stored text. The result lists them as "Section/Key" (empty when everything
// was taken).
QStringList ReadSettings(WindowPlacement& placement, bool& waveformProtection);

// Writes the settings back (closing the serial port first when it is open),
// the whole set through one opening of the store and one write-back; a store
// that cannot be written is reported in an information box. The Position keys
// are written only when the window is not minimised. A key that ReadSettings
// could not read keeps its stored text unless the session changed its value.
void SaveSettings(const WindowPlacement& placement);

// The default IPv4 address of the source.
inline const char* const DefaultIpAddress = "192.0.2.10";

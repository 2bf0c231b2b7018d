#pragma once
#include <QString>
#include <functional>

// What the core services need of the main window, reached without knowing it.
namespace ui {
// Writes a panel of the main window's status bar (1..5).
void SetStatusText(int panel, const QString& text);
QString StatusText(int panel);
// Busy (hourglass) and normal mouse pointer.
void ShowBusyPointer();
void ShowNormalPointer();
// The main window's caption.
void SetMainCaption(const QString& caption);
QString MainCaption();
// Ticks the main window's front-panel lock box when it is clear; ticking it
// runs its click handler (the source goes to remote, front panel locked).
void EnsureFrontPanelLocked();
// Refills the main window's waveform lists after the source's waveform
// names changed.
void RefreshWaveformLists();
// Enables or disables the main window's source-setting frames (output,
// frequency, waveform, relay, range, phase).
void SetSourceFramesEnabled(bool on);

struct Hooks {
    std::function<void(int, const QString&)> statusText;
    std::function<void(bool)> busyPointer;
    std::function<void(const QString&)> caption;
    std::function<void()> frontPanelLock;
    std::function<void()> waveformLists;
    std::function<void(bool)> sourceFrames;
};
// Installs the main window's hooks; an empty hook only records the value.
void SetHooks(const Hooks& h);
}

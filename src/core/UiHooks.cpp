/*
 * Passes requests from the core to the main window through installed functions, and keeps the last
 * caption and status texts so they can be read back without a window.
 */
#include "UiHooks.h"
#include <array>

namespace ui {
namespace {
Hooks g_hooks;
// Indexed by panel number 1 to 5; element 0 is unused.
std::array<QString, 6> g_panels{};
QString g_caption;
}

void SetHooks(const Hooks& h) { g_hooks = h; }

void SetStatusText(int panel, const QString& text)
{
    if (panel >= 1 && panel <= 5)
        g_panels[panel] = text;
    // Called after the text is stored, so a hook that reads StatusText() gets the new one.
    if (g_hooks.statusText)
        g_hooks.statusText(panel, text);
}

QString StatusText(int panel) { return panel >= 1 && panel <= 5 ? g_panels[panel] : QString(); }

void ShowBusyPointer()
{
    if (g_hooks.busyPointer)
        g_hooks.busyPointer(true);
}

void ShowNormalPointer()
{
    if (g_hooks.busyPointer)
        g_hooks.busyPointer(false);
}

void SetMainCaption(const QString& caption)
{
    g_caption = caption;
    if (g_hooks.caption)
        g_hooks.caption(caption);
}

QString MainCaption() { return g_caption; }

void EnsureFrontPanelLocked()
{
    if (g_hooks.frontPanelLock)
        g_hooks.frontPanelLock();
}

void RefreshWaveformLists()
{
    if (g_hooks.waveformLists)
        g_hooks.waveformLists();
}

void SetSourceFramesEnabled(bool on)
{
    if (g_hooks.sourceFrames)
        g_hooks.sourceFrames(on);
}
}

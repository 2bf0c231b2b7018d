#include "RelayButtons.h"
#include <QPushButton>
#include <QString>

namespace ui {

namespace {
QString coloured(const char* rgb)
{
    // Drawn flat in the colour itself (a style's shading would darken it
    // under the caption), with a border of its own.
    return QStringLiteral("QPushButton { background-color: rgb(%1); color: rgb(0, 0, 0);"
                          " border: 1px solid rgb(96, 96, 96); border-radius: 2px; padding: 3px 8px; }"
                          " QPushButton:disabled { color: rgb(0, 0, 0); }")
        .arg(QLatin1String(rgb));
}
}  // namespace

void ColourRelayButtons(QPushButton* on, QPushButton* off, bool closed)
{
    if (on)
        on->setStyleSheet(closed ? coloured("255, 0, 0") : QString());
    if (off)
        off->setStyleSheet(closed ? QString() : coloured("0, 255, 0"));
}

}  // namespace ui

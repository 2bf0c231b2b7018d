#pragma once
// A main-window placement for tables that write and read the settings whole.
#include <mainwindow/Settings.h>

inline WindowPlacement somePlacement()
{
    WindowPlacement p;
    p.top = 40;
    p.left = 100;
    p.height = 500;
    p.width = 700;
    p.screenWidth = 1920;
    p.screenHeight = 1080;
    return p;
}

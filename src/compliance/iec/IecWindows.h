#pragma once

// Registers the EN 61000-4-11 test window with the window registry.
void RegisterIecWindows();

#pragma once
#include <functional>
#include <memory>

class RunTimer;

// Registers the EN 61000-4-11 test window with the window registry.
void RegisterIecWindows();

// The run timer the window gets each time its menu item opens it: its own
// (the default, and after an empty `make`), or one a test fires itself.
void SetIecWindowRunTimer(std::function<std::unique_ptr<RunTimer>()> make);

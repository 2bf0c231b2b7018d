#pragma once

// Registers the firmware-driven test windows with the main window's menus:
// the DO-160 group test, the legacy MIL-STD-704 test and the DC ripple test.
void RegisterFirmwareTestWindows();

#pragma once

// Registers the report windows (the EN 61000-4-11 test window and the report
// settings dialog) with the main window's window registry.
void RegisterReportsWindows();

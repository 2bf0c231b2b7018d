#pragma once

// Registers the report settings dialog with the window registry.
void RegisterReportsWindows();

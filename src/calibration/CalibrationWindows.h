#pragma once

// Registers the calibration windows with the main window's menus, toolbar
// and command-line keywords: "frmOcjrs", "frmMcJrs" and "frmRJrs" (modal),
// "frmCalCheck" (modeless) and "frmHighFreqCal" (modal).
void RegisterCalibrationWindows();

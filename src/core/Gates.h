#pragma once
#include "SourceTypes.h"
#include <QString>
#include <functional>

// Checks made before certain windows open. The nominal checks read only the
// front-panel state held in memory; they send nothing and show nothing.

// The access lock of the output and measurement calibration windows. With no
// source connected access is granted without asking; otherwise the operator
// types the calibration password into a masked input box. Letters may be
// typed in either case; blanks count. Cancel refuses.
void CheckCalPassword(std::function<void(bool)> done);

// Whether the present steady-state output is a nominal condition of
// MIL-STD-704 (AC: 113-118 V or 225-235 V, 360-800 Hz or 59-61 Hz; DC: 27-29 V
// or 268-272 V) or of RTCA DO-160 (AC: 114-116 V or 228-232 V, 360-800 Hz;
// DC: 13-15 V or 27-29 V), every active phase counted. AC also needs sine
// waves and the standard phase angles; AC+DC is never nominal.
bool IsMil704Nominal();
bool IsDO160Nominal();

// Whether the phase angles are the standard ones: always in single-phase
// mode; otherwise A 0, B 240 and C 120 degrees (A 0 and C 180 on a
// split-phase source).
bool IsThreePhaseNominal();

// The calibration password kept in the per-user settings (application
// "Torvimo", section "CalibrationAccess", key "Password"); the built-in
// password when the setting is missing or empty.
QString CalPassword();
void SetCalPassword(const QString& password);
inline constexpr const char* kCalPasswordSection = "CalibrationAccess";
inline constexpr const char* kCalPasswordKey = "Password";
inline constexpr const char* kDefaultCalPassword = "tiv_pane";

// The texts of the password box.
QString CalPasswordPrompt();
QString CalPasswordTitle();

// Refusal texts the menu handlers show when a gate says no (lines joined
// with CR LF).
QString Do160RefusalText();
// The MIL-STD-704 refusal for the output mode in force: the DC text in DC
// mode, the AC text otherwise.
QString Mil704RefusalText(OutputMode outputMode);
QString CalPasswordRefusalText();
QString CalibrationModeRefusalText();

// The relay Off button of a test window during its run: the question whether
// to open the relay and abort, beside the run (which goes on while it is
// open); `open` runs on Yes, once it has been answered.
void AskToOpenRelayDuringRun(std::function<void()> open);

// Gate and refusal together, as the menu handlers use them; each returns true
// when the window may open and otherwise shows its refusal (caption gAppTitle)
// and returns false. The calibration gate asks a password: `granted` runs once
// it has been given right.
// DO-160 firmware test: IsDO160Nominal, refusal with the information icon.
bool ConfirmDo160Nominal();
// MIL-STD-704 firmware tests: IsMil704Nominal, refusal with the information icon.
bool ConfirmMil704Nominal();
// Output and measurement calibration: AC mode only, then the password; both
// refusals with the critical icon.
void ConfirmCalibrationAccess(std::function<void()> granted);

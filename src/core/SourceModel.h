#pragma once
#include <QString>

// The simulated source, the steady-state defaults and the model predicates.

// Puts the steady state and the three phase records back to their defaults.
void ResetOutputSettings();
// Fills capabilities, identity and steady state with the simulated values of
// a model and names it in the main window's caption.
void SimulateModel(int modelIndex);
// True for a split-phase source (answered from gPhaseLimit alone).
bool IsSplitPhase(int modelIndex);
// False for every supported model.
bool IsMultiUnitSystem(int modelIndex);
// The model name with the suffixes of the installed options.
QString GetModelName();
// Whether the source is of the second series: its "syst:vers?" reply has
// the value 1995.0, however the number is written.
bool IsSecondSeriesSource();
// Brings the user frequency and AC voltage limits inside the source's limits.
void ClampUserLimits();
// Power rating for the configuration dialog and the calibration report.
float CalcPowerRating(int modelIndex, double current, float volt);
// The string-table name of a model index (0..12); empty otherwise.
QString ModelTableName(int modelIndex);
// The highest voltage of the present mode and range without asking the source.
float SimulatedMaxVoltage();

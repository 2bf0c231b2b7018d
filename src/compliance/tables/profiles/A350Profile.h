#pragma once
#include "compliance/tables/Profile.h"
#include "compliance/tables/ProfileHooks.h"

// The A350 test tables.
namespace tables {

const TestTableProfile& A350Profile();
const ProfileHooks& A350Hooks();
inline ProfileBinding A350() { return {&A350Profile(), &A350Hooks()}; }

// The power groups, in the order of the group buttons.
enum class A350Group : int { Svf = 0, Tvf, Svfh, Tvfh, Scf, Tcf, Scfh, Tcfh, Ldc };

// The largest spread allowed between the phases' apparent powers, VA, of
// the total in VA: 200 x (T / 1000)^0.47 (judged from 500 VA on).
double A350UnbalanceLimit(double totalVa);
// Total, unbalance and power-factor verdicts of one measurement: the
// power-factor limits are the ABD0100.1.8 curves of the total (phase A's
// power alone on a single-phase EUT); the size of the lowest power factor
// is held against the lead limit when phase A's current angle is below 0,
// else against the lag limit.
PowerJudgement A350PowerJudgement(const PowerInputs& in);

}  // namespace tables

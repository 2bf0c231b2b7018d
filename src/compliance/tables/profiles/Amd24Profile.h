#pragma once
#include "compliance/tables/Profile.h"
#include "compliance/tables/ProfileHooks.h"

// The AMD24 test tables.
namespace tables {

const TestTableProfile& Amd24Profile();
const ProfileHooks& Amd24Hooks();
inline ProfileBinding Amd24() { return {&Amd24Profile(), &Amd24Hooks()}; }

// Power groups of the AMD24 profile.
enum class Amd24Group : int { Scf = 0, Tcf = 1, Svf = 2, Tvf = 3, Ldc = 4 };

// The limit curves, each of the EUT's total apparent power in VA.
// Unbalance: the largest spread allowed between the phases' VA, from
// 500 VA on; the curve is in kVA (200 VA at 1 kVA), so it is fed T / 1000.
double Amd24UnbalanceLimitVa(double totalVa);
// Lowest power factor with a leading current: 0.2 below 20 VA,
// 0.221 ln(T/1000) + 1.0636 up to 600 VA, 0.95 above.
double Amd24LeadLimit(double totalVa);
// Lagging current, as a negative number (its size is the limit): -0.2 below
// 20 VA, -(0.1599 ln(T/1000) + 0.8257) up to 600 VA, -0.75 above.
double Amd24LagLimit(double totalVa);

}  // namespace tables

#pragma once
#include "compliance/tables/Profile.h"
#include "compliance/tables/ProfileHooks.h"

// The MIL-STD-704 test tables.
namespace tables {

const TestTableProfile& Ms704Profile();
const ProfileHooks& Ms704Hooks();
inline ProfileBinding Ms704() { return {&Ms704Profile(), &Ms704Hooks()}; }

// The limit curves the power verdicts use; totalVa is the load in VA (the
// three phases together, or phase A alone on a single-phase source),
// revision 0 = A .. 5 = F (user libraries judge as F), category 0..2 = A..C.
// Phase unbalance allowed, in VA.
double Ms704UnbalanceLimit(double totalVa);
// Smallest power factor of a leading load.
double Ms704LeadLimit(double totalVa, int revision);
// Smallest power factor of a lagging load.
double Ms704LagLimit(double totalVa, int revision, int eutCategory, int group);

}  // namespace tables

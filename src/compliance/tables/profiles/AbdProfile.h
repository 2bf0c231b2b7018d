#pragma once
#include "compliance/tables/Profile.h"
#include "compliance/tables/ProfileHooks.h"

// The ABD0100.1.8 test tables.
namespace tables {

const TestTableProfile& AbdProfile();
const ProfileHooks& AbdHooks();
inline ProfileBinding Abd() { return {&AbdProfile(), &AbdHooks()}; }

// The limit curves of the standard, x the total apparent power in VA.
// Largest allowed spread between the phases' apparent powers, VA.
double AbdUnbalanceLimit(double totalVa);
// Leading power-factor limit (positive) and lagging limit (negative).
double AbdPfLeadLimit(double totalVa);
double AbdPfLagLimit(double totalVa);

}  // namespace tables

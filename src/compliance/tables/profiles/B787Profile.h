#pragma once
#include "compliance/tables/Profile.h"
#include "compliance/tables/ProfileHooks.h"

// The B787 test tables.
namespace tables {

const TestTableProfile& B787Profile();
const ProfileHooks& B787Hooks();
inline ProfileBinding B787() { return {&B787Profile(), &B787Hooks()}; }

// The B787 limit curves. Unbalance: the largest allowed spread between the
// phases' apparent powers (VA) at a total of totalVa; power factor: the
// lowest leading and lagging power factor at the output frequency (Hz).
double B787UnbalanceLimit(double totalVa);
double B787PowerFactorLeadLimit(double frequency);
double B787PowerFactorLagLimit(double frequency);

}  // namespace tables

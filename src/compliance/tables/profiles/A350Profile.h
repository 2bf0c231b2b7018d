#pragma once
#include "compliance/tables/Profile.h"
#include "compliance/tables/ProfileHooks.h"

// The A350 test tables.
namespace tables {

const TestTableProfile& A350Profile();
const ProfileHooks& A350Hooks();
inline ProfileBinding A350() { return {&A350Profile(), &A350Hooks()}; }

}  // namespace tables

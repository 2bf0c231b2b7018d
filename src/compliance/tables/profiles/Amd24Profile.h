#pragma once
#include "compliance/tables/Profile.h"
#include "compliance/tables/ProfileHooks.h"

// The AMD24 test tables.
namespace tables {

const TestTableProfile& Amd24Profile();
const ProfileHooks& Amd24Hooks();
inline ProfileBinding Amd24() { return {&Amd24Profile(), &Amd24Hooks()}; }

}  // namespace tables

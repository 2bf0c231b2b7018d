#pragma once
#include "compliance/tables/Profile.h"
#include "compliance/tables/ProfileHooks.h"

// The MIL-STD-704 test tables.
namespace tables {

const TestTableProfile& Ms704Profile();
const ProfileHooks& Ms704Hooks();
inline ProfileBinding Ms704() { return {&Ms704Profile(), &Ms704Hooks()}; }

}  // namespace tables

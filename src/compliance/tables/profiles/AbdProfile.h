#pragma once
#include "compliance/tables/Profile.h"
#include "compliance/tables/ProfileHooks.h"

// The ABD0100.1.8 test tables.
namespace tables {

const TestTableProfile& AbdProfile();
const ProfileHooks& AbdHooks();
inline ProfileBinding Abd() { return {&AbdProfile(), &AbdHooks()}; }

}  // namespace tables

#pragma once
#include "compliance/tables/Profile.h"
#include "compliance/tables/ProfileHooks.h"

// The B787 test tables.
namespace tables {

const TestTableProfile& B787Profile();
const ProfileHooks& B787Hooks();
inline ProfileBinding B787() { return {&B787Profile(), &B787Hooks()}; }

}  // namespace tables

#pragma once
#include "compliance/tables/Profile.h"
#include "compliance/tables/ProfileHooks.h"

// The RTCA DO-160 test tables: the engine's first profile.
namespace tables {

const TestTableProfile& Do160Profile();
// The DO-160 hooks are the engine's own behaviour.
const ProfileHooks& Do160Hooks();
inline ProfileBinding Do160() { return {&Do160Profile(), &Do160Hooks()}; }

// Power-group indices of the DO-160 profile.
enum class Do160Group : int {
    Acf115 = 0,
    Acf230 = 1,
    Anf115 = 2,
    Anf230 = 3,
    Awf115 = 4,
    Awf230 = 5,
    Adc28 = 6,
    Adc14 = 7,
    Bdc28 = 8,
    Bdc14 = 9,
    Zdc28 = 10,
    Zdc14 = 11,
};

}  // namespace tables

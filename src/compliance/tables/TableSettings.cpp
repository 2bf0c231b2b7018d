/*
 * Defines the globals that hold each window's open flag and revision index; the revision table
 * points at those integers, so a write through its value pointers changes the globals themselves.
 */
#include "TableSettings.h"

bool gDo160TablesOpen{};
bool gMs704TablesOpen{};
bool gAbdTablesOpen{};
bool gA350TablesOpen{};
bool gAmd24TablesOpen{};
bool gB787TablesOpen{};

int gDo160TestRev{};
int gMs704TestRev{};
int gAbdTestRev{};
int gA350TestRev{};
int gAmd24TestRev{};
int gB787TestRev{};

namespace tables {

const QList<StoredRevisionKey>& StoredRevisionKeys()
{
    static const QList<StoredRevisionKey> keys{
        {"ABD_Test_Rev", &gAbdTestRev, 0},  {"ABD350_Test_Rev", &gA350TestRev, 1},
        {"MS704_Test_Rev", &gMs704TestRev, 0}, {"DO160_Test_Rev", &gDo160TestRev, 4},
        {"B787_Test_Rev", &gB787TestRev, 0}, {"AMD24_Test_Rev", &gAmd24TestRev, 2},
    };
    return keys;
}

void ResetTableSettingsForTests()
{
    for (bool* open : {&gDo160TablesOpen, &gMs704TablesOpen, &gAbdTablesOpen, &gA350TablesOpen, &gAmd24TablesOpen,
                       &gB787TablesOpen})
        *open = false;
    // Zeroes through the pointers and leaves defaultValue aside: gDo160TestRev ends at 0 here,
    // though its row gives 4 as the default.
    for (const StoredRevisionKey& k : StoredRevisionKeys())
        *k.value = 0;
}

}  // namespace tables

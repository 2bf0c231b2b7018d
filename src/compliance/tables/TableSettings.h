#pragma once
#include <QList>

// The state of the test-table windows that outlives them: whether each is
// open, and the revision list entry each was left on. The revisions are kept
// with the per-user settings under the keys of StoredRevisionKeys; each
// profile record points at its own pair.
extern bool gDo160TablesOpen;
extern bool gMs704TablesOpen;
extern bool gAbdTablesOpen;
extern bool gA350TablesOpen;
extern bool gAmd24TablesOpen;
extern bool gB787TablesOpen;

extern int gDo160TestRev;
extern int gMs704TestRev;
extern int gAbdTestRev;
extern int gA350TestRev;
extern int gAmd24TestRev;
extern int gB787TestRev;

namespace tables {

// One remembered revision as the settings keep it (section UserPreferences).
struct StoredRevisionKey {
    const char* key;   // "DO160_Test_Rev"
    int* value;
    int defaultValue;  // taken when the settings hold none
};
// The six keys, in the order the settings read and write them.
const QList<StoredRevisionKey>& StoredRevisionKeys();

// Every window closed and every revision at 0, as at program start before the
// settings are read: a test starts from here.
void ResetTableSettingsForTests();

}  // namespace tables

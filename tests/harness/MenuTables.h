#pragma once
// A test-table window as its menu opens it (RegisterTableWindows() first).
#include "HeldWindow.h"
#include <compliance/tables/TableWindows.h>
#include <compliance/tables/frmTestTables.h>

// The window of `binding`, its libraries (and measurement data) under
// `folder`, at the library list position `revision`; nullptr when it did
// not open.
inline frmTestTables* OpenTablesAsTheMenuDoes(const tables::ProfileBinding& binding, const QString& folder,
                                              int revision = 0)
{
    SetTableLibraryFolder(folder);
    if (binding.data->storedRevision)
        *binding.data->storedRevision = revision;
    return OpenAsTheMenuDoes<frmTestTables>(binding.data->windowName);
}

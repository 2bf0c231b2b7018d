#pragma once
#include <QString>

// Registers the test-table windows with the main window's menus.
void RegisterTableWindows();
// The folder the registered windows take their libraries from (and keep
// their measurement data under); empty, the default: the shipped libraries.
void SetTableLibraryFolder(const QString& folder);

#pragma once
#include "ProfileHooks.h"
#include <QList>
#include <QString>

// Registers the test-table windows with the main window's menus: one
// window per profile, opened from its record.
void RegisterTableWindows();
// The profiles of the registered windows.
QList<tables::ProfileBinding> TableProfiles();
// The folder the registered windows take their libraries from (and keep
// their measurement data under); empty, the default: the shipped libraries.
void SetTableLibraryFolder(const QString& folder);

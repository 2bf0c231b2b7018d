#pragma once
#include "ProfileHooks.h"
#include <QList>
#include <QString>
#include <functional>

// Registers the test-table windows with the main window's menus: one
// window per profile, opened from its record.
void RegisterTableWindows();
// The profiles of the registered windows.
QList<tables::ProfileBinding> TableProfiles();
// Opens a window that a profile's test-table link names, under the given
// caption. The part of the program that builds that window sets it; without
// one the link opens the window through the registry.
void SetTableLinkOpener(const QString& window, std::function<void(const QString& caption)> opener);
// The folder the registered windows take their libraries from (and keep
// their measurement data under); empty, the default: the shipped libraries.
void SetTableLibraryFolder(const QString& folder);

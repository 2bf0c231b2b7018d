#pragma once
// A test-table window as its menu opens it (RegisterTableWindows() first).
#include "HeldWindow.h"
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <compliance/tables/TableWindows.h>
#include <compliance/tables/frmTestTables.h>
#include <core/SourceState.h>
#include <measurement/GraphSetupDialogs.h>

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

// The graph settings of a test-table window as the operator opens them:
// the window `name` as its menu item opens it (on the library folder the
// test has set), its measurement section's Waveforms page, then the page's
// Settings. The page is offered with the advanced option alone, which is
// taken here. The dialog that came up, shown modal beside its window and
// deleted once it has closed; nullptr when any step did not come about.
// The window stays open: closing the windows the registry opened closes it.
inline frmMeasGraphSetup* OpenTableGraphSetup(const QString& name = QStringLiteral("frmB787_Tables"))
{
    if (!HasWindowOpener(name))
        RegisterTableWindows();
    gOptions[Option::Advanced] = true;
    auto* owner = OpenAsTheMenuDoes<frmTestTables>(name);
    if (!owner || !QTest::qWaitForWindowActive(owner))
        return nullptr;
    auto* sections = owner->findChild<QTabWidget*>(QStringLiteral("tabSections"));
    auto* pages = owner->findChild<QTabWidget*>(QStringLiteral("tabLoadMeas"));
    auto* settings = owner->findChild<QPushButton*>(QStringLiteral("cmdDispSettings"));
    if (!sections || !pages || !settings)
        return nullptr;
    sections->setCurrentIndex(2);
    pages->setCurrentIndex(1);
    if (!pages->tabBar()->isVisible() || !settings->isVisible() || !settings->isEnabled())
        return nullptr;
    const QList<frmMeasGraphSetup*> before = owner->findChildren<frmMeasGraphSetup*>();
    settings->click();
    for (frmMeasGraphSetup* d : owner->findChildren<frmMeasGraphSetup*>())
        if (d->isVisible() && !before.contains(d))
            return d;
    return nullptr;
}

/*
 * Connects the window registry to one test-table window per profile, built at its first opening.
 * Registration stores an opener and a hider under each profile's window name; a link followed
 * inside a window goes to the opener set for its target, else to the registry. The library folder
 * is read when a window is built, so a later change does not reach windows that already exist.
 */
#include "TableWindows.h"
#include "frmTestTables.h"
#include "profiles/A350Profile.h"
#include "profiles/AbdProfile.h"
#include "profiles/Amd24Profile.h"
#include "profiles/B787Profile.h"
#include "profiles/Do160Profile.h"
#include "profiles/Ms704Profile.h"
#include <core/ui/WindowRegistry.h>
#include <QApplication>
#include <QHash>
#include <QPointer>

namespace {
QString& libraryFolder()
{
    static QString folder;
    return folder;
}

QHash<QString, std::function<void(const QString&)>>& linkOpeners()
{
    static QHash<QString, std::function<void(const QString&)>> openers;
    return openers;
}

void openLink(const QString& window, const QString& caption)
{
    // A name without an opener yields an empty function, which tests false; the registry then
    // opens the window and the caption goes unused.
    if (const auto opener = linkOpeners().value(window))
        opener(caption);
    else
        OpenRegisteredWindow(window);
}

QHash<QString, QPointer<frmTestTables>>& tableWindows()
{
    static QHash<QString, QPointer<frmTestTables>> windows;
    return windows;
}

// One modeless instance per standard: opening it again brings it forward.
void openTables(tables::ProfileBinding binding)
{
    const tables::TestTableProfile& p = *binding.data;
    // Null for a name not opened before, and null again once WA_DeleteOnClose has destroyed the
    // window, so either case builds a new one.
    QPointer<frmTestTables>& window = tableWindows()[p.windowName];
    if (!window) {
        window = new frmTestTables(binding, libraryFolder(), RegistryOwner(), p.storedRevision ? *p.storedRevision : 0);
        window->setWindowFlag(Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        // The profile record is captured by reference and must outlive the window.
        window->onClosed = [&p](int listIndex) {
            if (p.revisionWrittenAtClose() && p.storedRevision)
                *p.storedRevision = listIndex;
            if (p.openFlag)
                *p.openFlag = false;
        };
        QObject::connect(window.data(), &frmTestTables::linkOpened, window.data(), &openLink);
    }
    window->show();
    window->raise();
    window->activateWindow();
}
}  // namespace

void SetTableLibraryFolder(const QString& folder) { libraryFolder() = folder; }

void SetTableLinkOpener(const QString& window, std::function<void(const QString& caption)> opener)
{
    linkOpeners().insert(window, std::move(opener));
}

QList<tables::ProfileBinding> TableProfiles()
{
    return {tables::Do160(), tables::Ms704(), tables::Abd(), tables::A350(), tables::Amd24(), tables::B787()};
}

void RegisterTableWindows()
{
    for (const tables::ProfileBinding& b : TableProfiles()) {
        const QString name = b.data->windowName;
        RegisterWindowOpener(name, [b] { openTables(b); });
        // A window the operator has not open stays as it is; an open one is
        // hidden and no longer counts as open.
        bool* open = b.data->openFlag;
        // Hiding is not closing: the window object stays for the next opening, so the flag is
        // cleared here. A profile without a flag skips the first check.
        RegisterWindowHider(name, [name, open] {
            if (open && !*open)
                return;
            if (QPointer<frmTestTables> w = tableWindows().value(name))
                w->hide();
            if (open)
                *open = false;
        });
    }
}

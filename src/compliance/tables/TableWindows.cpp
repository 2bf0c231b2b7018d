#include "TableWindows.h"
#include "frmTestTables.h"
#include "profiles/A350Profile.h"
#include "profiles/AbdProfile.h"
#include "profiles/Amd24Profile.h"
#include "profiles/B787Profile.h"
#include "profiles/Do160Profile.h"
#include "profiles/Ms704Profile.h"
#include <core/SourceState.h>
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

// The globals a record names: its open flag and its remembered revision.
bool* openFlag(const QString& key)
{
    static const QHash<QString, bool*> flags{
        {QStringLiteral("gDo160TablesOpen"), &gDo160TablesOpen}, {QStringLiteral("gMs704TablesOpen"), &gMs704TablesOpen},
        {QStringLiteral("gAbdTablesOpen"), &gAbdTablesOpen},     {QStringLiteral("gA350TablesOpen"), &gA350TablesOpen},
        {QStringLiteral("gAmd24TablesOpen"), &gAmd24TablesOpen}, {QStringLiteral("gB787TablesOpen"), &gB787TablesOpen},
    };
    return flags.value(key, nullptr);
}

int* revisionGlobal(const QString& key)
{
    static const QHash<QString, int*> revisions{
        {QStringLiteral("gDo160TestRev"), &gDo160TestRev}, {QStringLiteral("gMs704TestRev"), &gMs704TestRev},
        {QStringLiteral("gAbdTestRev"), &gAbdTestRev},     {QStringLiteral("gA350TestRev"), &gA350TestRev},
        {QStringLiteral("gAmd24TestRev"), &gAmd24TestRev}, {QStringLiteral("gB787TestRev"), &gB787TestRev},
    };
    return revisions.value(key, nullptr);
}

QHash<QString, std::function<void(const QString&)>>& linkOpeners()
{
    static QHash<QString, std::function<void(const QString&)>> openers;
    return openers;
}

void openLink(const QString& window, const QString& caption)
{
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
    QPointer<frmTestTables>& window = tableWindows()[p.windowName];
    if (!window) {
        const int* stored = revisionGlobal(p.revisionKey);
        window = new frmTestTables(binding, libraryFolder(), RegistryOwner(), stored ? *stored : 0);
        window->setWindowFlag(Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->onClosed = [binding](int listIndex) {
            if (binding.data->revisionWrittenAtClose) {
                if (int* rev = revisionGlobal(binding.data->revisionKey))
                    *rev = listIndex;
            }
            if (bool* open = openFlag(binding.data->openFlagKey))
                *open = false;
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
        RegisterWindowHider(name, [name] {
            if (QPointer<frmTestTables> w = tableWindows().value(name))
                w->hide();
        });
    }
}

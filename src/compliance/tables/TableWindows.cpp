#include "TableWindows.h"
#include "frmTestTables.h"
#include "profiles/Do160Profile.h"
#include <core/SourceState.h>
#include <core/ui/WindowRegistry.h>
#include <QApplication>
#include <QPointer>

namespace {
QString& libraryFolder()
{
    static QString folder;
    return folder;
}


// One modeless instance per standard: opening it again brings it forward.
void openDo160()
{
    static QPointer<frmTestTables> window;
    if (!window) {
        window = new frmTestTables(tables::Do160(), libraryFolder(), RegistryOwner());
        window->setWindowFlag(Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->onClosed = [](int listIndex) {
            gDo160TestRev = listIndex;
            gDo160TablesOpen = false;
        };
    }
    window->show();
    window->raise();
    window->activateWindow();
}
}  // namespace

void SetTableLibraryFolder(const QString& folder) { libraryFolder() = folder; }

void RegisterTableWindows() { RegisterWindowOpener(QStringLiteral("frmDO160Tables"), openDo160); }

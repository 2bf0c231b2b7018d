#include "ReportsWindows.h"
#include "frmIEC411Test.h"
#include "frmIEC_Report_setup.h"
#include <mainwindow/MenuLogic.h>
#include <QApplication>

namespace {
QWidget* mainWindow()
{
    QWidget* owner = RegistryOwner();
    return owner ? owner : QApplication::activeWindow();
}
}

void RegisterReportsWindows()
{
    RegisterWindowOpener(QStringLiteral("frmIEC411Test"), [] {
        frmIEC411Test w(mainWindow());
        w.exec();
    });
    RegisterWindowOpener(QStringLiteral("frmIEC_Report_setup"), [] {
        frmIEC_Report_setup w(mainWindow());
        w.exec();
    });
}

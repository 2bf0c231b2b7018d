#include "ReportHelpers.h"
#include <core/CommandServices.h>
#include <core/SourceState.h>
#include <core/StringTable.h>
#include <QLabel>
#include <QPalette>
#include <QWidget>

bool ShowOutputState(QWidget* frm)
{
    if (!frm)
        return false;
    auto* img = frm->findChild<QWidget*>(QStringLiteral("imgOutput"));
    auto* lbl = frm->findChild<QLabel*>(QStringLiteral("lblOutput"));
    if (!img || !lbl)
        return false;
    const bool on = gOutputOn == RelayState::Closed;
    img->setVisible(on);
    lbl->setText(LoadResString(on ? 1120 : 1121));
    QPalette pal = lbl->palette();
    pal.setColor(QPalette::WindowText, on ? QColor(255, 0, 0) : QColor(0, 0, 0));
    lbl->setPalette(pal);
    return true;
}

void SendToAllUnits(const QString& cmd)
{
    SendCommand(0, cmd);
}

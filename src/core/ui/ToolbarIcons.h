#pragma once
#include <QIcon>
#include <QString>

// The main window's toolbar images, drawn by the program: a rounded tile in
// the colour of the button's group with a short mark.
QIcon ToolbarIcon(const QString& imageKey);
// The maker logo of the logo toolbar.
QPixmap MakerLogo(const QString& logoKey, int height);

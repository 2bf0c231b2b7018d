#pragma once
#include <QPixmap>

// The red lamp beside "Output ON" in the test windows.
QPixmap OutputLampPixmap();

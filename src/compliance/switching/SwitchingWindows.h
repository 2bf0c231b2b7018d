#pragma once
#include <QString>

class QWidget;
class frmABD0100Dips;

// Registers the switching-transients window with the main window's menus
// ("frmABD0100Dips").
void RegisterSwitchingWindows();

// Shows the one switching-transients window, creating it on first use; a
// non-empty caption replaces its own (the A350 test tables open it as "ABD
// 350 Switching Transients"). The caller may connect to its `closed` signal.
frmABD0100Dips* ShowSwitchingTransients(const QString& caption = QString());

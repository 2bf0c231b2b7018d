#include "TraceWindows.h"
#include "frmTMeas.h"
#include <mainwindow/MenuLogic.h>

void RegisterTraceWindows() { RegisterWindowOpener(QStringLiteral("frmTMeas"), [] { frmTMeas::showWindow(); }); }

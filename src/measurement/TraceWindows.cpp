/*
 * Hands the window registry an opener that shows frmTMeas on demand.
 */
#include "TraceWindows.h"
#include "frmTMeas.h"
#include <core/ui/WindowRegistry.h>

void RegisterTraceWindows() { RegisterWindowOpener(QStringLiteral("frmTMeas"), [] { frmTMeas::showWindow(); }); }

#pragma once
#include <QString>

// The readable status report after a failed GPIB operation.
QString IbstaText();
QString IberrText();
QString IbcntText();
// Appends the report to message and shows it in an exclamation box.
void ShowGpibError(QString& message);

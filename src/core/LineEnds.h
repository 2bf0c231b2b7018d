#pragma once
#include <QString>

// The line end of the program's messages, files and source replies.
inline const QString CrLf = QStringLiteral("\r\n");

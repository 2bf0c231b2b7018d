#pragma once
#include <QString>

// The program's string table (ids 1000 to 2527), kept in one resource file.
QString LoadResString(int id);
// Reloads the table from a file (tests and a changed program folder).
void LoadStringTable(const QString& path);

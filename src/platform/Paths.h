#pragma once
#include <QString>

// Where the program finds its files.
namespace paths {
// The folder of the shipped read-only files (string table, help, templates,
// libraries, OEMInfo.ini): TORVIMO_RESOURCES when set, else the resources
// beside the built or the installed program.
QString programFolder();
// The per-user folder for files the program writes (reports, data,
// calibration factors, autosaves): TORVIMO_DATA_DIR when set, else the XDG
// data home of the program. Created on first use.
QString userDataFolder();
// A data file by name: the per-user folder first, then the program folder.
// Returns the per-user path when neither has it.
QString findDataFile(const QString& name);
// The program's executable name without extension.
QString appName();
}

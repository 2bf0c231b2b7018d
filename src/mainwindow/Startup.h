#pragma once
#include <QString>
#include <QStringList>

// Pieces of start-up that need no window.

// The program title a brand gives.
QString AppTitleForBrand(const QString& manufacturer);
// The logo a brand gives: "UQlogo", "MarbekLogo" or "NVlogo".
QString LogoForBrand(const QString& manufacturer);
// The Manufacturer value of an OEMInfo.ini; the maker's name when the file,
// the key or the value is missing.
QString ReadOemInfo(const QString& path);

struct CommandLine {
    QString setupFile;
    bool hasWindowOption = false;
    QString windowKeyword;
};
// Splits the program's arguments (without the program name) into the setup
// file and the window keyword. "/O" (either case) is an argument of its own:
// the arguments before it, joined by blanks, name the setup file, so a path
// is never split at its slashes and a path with blanks that came in pieces
// is put back together; the arguments after it, joined and upper-cased with
// leading blanks removed, are the keyword.
CommandLine ParseCommandLine(const QStringList& arguments);
// The menu action a keyword runs, empty when the keyword is not known.
QString WindowActionFor(const QString& keyword);
// The text of a serial-port event, empty for codes that write nothing.
QString CommEventText(int code, int charsInOutput);
// Version text "major.minor.revision".
QString VersionText();

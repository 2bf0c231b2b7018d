#pragma once
#include <QString>

// On-line help: HTML pages by help context id, shown in the program's help
// window. The help "file" of the program (the program folder and string 1490,
// "Torvimo.chm") stands for the folder "help" beside it, which holds one page
// per context id ("<id>.html"); page 0 is the contents.

// Help commands understood by ShowHtmlHelp.
inline constexpr int HH_DISPLAY_TOPIC = 0;   // the contents page
inline constexpr int HH_HELP_CONTEXT = 15;   // the page of a context id

// The application's help file, set once at start-up. Until it is set it is
// the program folder, "/" and string 1490.
void SetHelpFile(const QString& path);
QString HelpFile();
// The folder of help pages that stands for the help file: "help" in the
// folder of the help file.
QString HelpFolder();
// The page of a context id; the contents page when the id has no page of its
// own; empty when the help folder has neither.
QString HelpTopicFile(int contextId);

// The help window type of a brand, compared after trailing blanks are cut,
// exact and case-sensitive: ">Olt7xxx_Window", ">Pallimor_Window",
// ">Zorgui_Window"; empty for any other brand, which gets no help.
QString HelpWindowType(const QString& manufacturer);

// Shows the help page of a context id in the help window of the brand in
// gManufacturer (nothing for a brand without a window type).
void ShowHelpTopic(int contextId);
// The same with a help command (HH_HELP_CONTEXT with the context id as data,
// HH_DISPLAY_TOPIC for the contents); other commands show nothing. The
// busy pointer is shown meanwhile and always put back.
void ShowHtmlHelp(int command, int data);

#pragma once
#include <QString>
#include <QStringList>
#include <platform/SerialLineEvents.h>
#include <memory>

class QLockFile;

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
// file and the window keyword. The arguments are joined by blanks, so a path
// with blanks that came in pieces is put back together. "/O" (either case)
// as an argument of its own splits them: before it the setup file, after it
// the keyword (upper-cased, leading blanks removed). Glued to its keyword
// ("/OMEAS_WAVE", "a.stp/OMEAS_WAVE") it counts when no slash follows it and
// the whole line is not the name of an existing file: a path is never split
// at a folder whose name starts with "o".
CommandLine ParseCommandLine(const QStringList& arguments);
// The menu action a keyword runs, empty when the keyword is not known.
QString WindowActionFor(const QString& keyword);
// The text of a serial-port event, empty for codes that write nothing.
QString CommEventText(int code, int charsInOutput);
// The serial-port event code of a line event the port's driver counted.
int CommEventCode(SerialLineEvent e);
// Version text "major.minor.revision".
QString VersionText();

// The running copies of the program, one lock file per copy in a folder:
// each copy holds a slot of its own for as long as it runs, so every copy
// started while another runs finds it, whichever copies closed meanwhile.
// A slot whose copy ended without removing its file is free again.
class InstanceLocks {
public:
    explicit InstanceLocks(QString folder);
    ~InstanceLocks();
    InstanceLocks(const InstanceLocks&) = delete;
    InstanceLocks& operator=(const InstanceLocks&) = delete;

    // True when another running copy holds a slot.
    bool othersRunning() const;
    // Takes the first free slot for this copy (kept until destroyed); false
    // when every slot is held (the copy then runs without one).
    bool take();

    static constexpr int Slots = 32;

private:
    QString slotPath(int slot) const;
    QString m_folder;
    std::unique_ptr<QLockFile> m_held;
};

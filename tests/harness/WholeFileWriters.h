#pragma once
// Every writer of the program as the operator drives it: the files of every
// window, the settings, the logs, the reports and every print to a PDF
// file. Shared by the table of files written whole.
#include <support/ScriptedDialogs.h>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace wholefiles {

// One writer made ready to save.
struct Session {
    std::shared_ptr<void> keep;  // what it needs while it lives (its window)
    // Saves to `path` the way the operator does: the file dialogs answer
    // `path`, an overwrite question Yes. A writer whose file the program
    // names saves to its own file (Writer::fileName in the folder).
    std::function<void(const QString& path)> save;
    // Gives it something else to save than what it saved before.
    std::function<void()> change;
    // What it tells besides message boxes (a status line, a returned
    // message), gathered since it was made.
    std::function<QStringList()> told;
};

// How a file is compared with the same save in an ordinary folder.
enum class Content {
    Bytes,  // byte for byte
    Pdf,    // a PDF that reads back with the same words on the same pages
    Zip,    // an archive of the same entries (their times are the clock's)
    Log,    // byte for byte; a log that could not take its next line may
            // also hold its whole lines up to it (told as a failure)
};

struct Writer {
    const char* name;
    // The file's name ("Bench4711.tls"); for a file the program names, its
    // place below the folder it is given.
    QString fileName;
    // Makes the writer; `folder` is where a file the program names goes.
    std::function<Session(ScriptedDialogs& dlg, const QString& folder)> make;
    bool namedByProgram = false;  // the operator gives no name: no name faults
    bool appends = false;         // a save adds to the file (a log line)
    Content content = Content::Bytes;
};

const std::vector<Writer>& writers();

// The stem every operator-named file of the table starts with, so that a
// message naming the file can be told from one that does not.
inline const QString kStem = QStringLiteral("Bench4711");

}  // namespace wholefiles

#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Command macros: a list of text entries (commands and queries sent as they
// stand, comments, and "#" directives) executed against the connected source.
// Window-free; the macro window shows its state and forwards its buttons.
namespace macro {

// Reads a macro file: one entry per line, empty lines dropped. A file cut
// short (no line end after its last line) keeps its last entry. nullopt and
// an error text naming the file when it cannot be read, is empty or is no
// text in the workstation's encoding (NUL or control bytes).
std::optional<QStringList> LoadMacroFile(const QString& path, QString* error = nullptr);
// Writes every entry as one CR LF line, whole or not at all.
bool SaveMacroFile(const QString& path, const QStringList& entries, QString* error = nullptr);

// One result line of a save directive: the entry number and the query each
// padded to the start of the next 14-column print zone, then the reply.
QString ResultFileLine(int entry, const QString& query, const QString& reply);

// The file a save directive names: a relative name lies in the macro's
// folder, or in the per-user data folder while the macro has none (not yet
// saved); an absolute name stands as it is ("\\" counts as "/"). nullopt,
// with the reason in why, for what cannot be written: no name, a folder
// that does not exist, or a name that is a folder.
std::optional<QString> ResolveResultFile(const QString& macroFolder, const QString& name, QString* why = nullptr);

// What the printed listing holds, line by line (without the five blanks
// that put every line at print column 6).
struct ListingInfo {
    QString manufacturer, appTitle, appVersion, modelName, serialNumber;
    QString firmwareRev;  // formatted "0.00"
    QString printDate;  // date and time as the workstation writes them
};
QStringList MacroListingLines(const QStringList& entries, const ListingInfo& info);

// The long wait after a command that resets, tests, saves or recalls.
struct LongWait {
    bool active = false;
    int ms = 2000;
};
LongWait LongWaitFor(const QString& entry);

// True when the entry is a directive: its first non-blank character is "#".
bool IsDirective(const QString& entry);

class MacroRunner {
public:
    QStringList entries;
    int selected = -1;
    bool errorCheck = false;
    bool loop = false;
    bool abortRequested = false;
    bool haltRequested = false;
    QString lastReadReply;
    QString response;      // the last reply or error shown
    QString status;        // the status line
    QString macroFolder;   // folder of the macro file ("" while unsaved); relative result files go there

    // Called after each entry of a run so the window can process its events.
    std::function<void()> processEvents;
    // Called whenever the selection, the response or the status line changes.
    std::function<void()> changed;

    void ExecuteMacroEntry(int k);
    void RunMacro();
    void Step();
    // The operator's Abort (the button, the window's close): ends the run
    // after its entry, and from the press on nothing of the run reaches the
    // source; its waits end at once. A macro has no closing steps.
    void requestAbort();
    bool running() const { return m_running; }

private:
    bool m_running = false;
    void setStatus(const QString& s);
    void notify();

    // The last READ got no reply: a WRITE has no reply to send.
    bool m_readUnanswered = false;
};

} // namespace macro

#pragma once
#include "WaveformFile.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

// The source's user waveform registers as the waveform windows see them:
// the register list (catalog slots 3 up to gWaveformLast), transfers into a
// register, deleting registers, and the main window's waveform lists.
namespace waveregs {

inline const QString EmptyEntry = QStringLiteral(">EMPTY<");
constexpr int FirstUserSlot = 3;

// The register list: the name of each catalog slot 3 .. gWaveformLast, or
// ">EMPTY<" for a free one. Position p stands for slot p + 3.
QStringList RegisterEntries();
// The waveform name a chosen list entry stands for ("" for ">EMPTY<").
QString NameOfEntry(const QString& entry);

// After a successful transfer: enters name (upper case) into the catalog
// unless a register already carries it. It goes to the selected register
// when that one is free, else to the first free register (a named register
// keeps its name: the source still holds that waveform), else to the
// selected one. Returns the list position that shows the name, -1 when the
// list has no positions.
int EnterName(const QString& name, int selectedPos);
// After a successful delete: the register at the list position becomes free.
void ClearEntry(int pos);

// The main window's per-phase lists: every non-empty catalog name, slot 0
// to gWaveformLast, in slot order.
QStringList MainListNames();
// Rebuilds the main window's lists from the catalog (nothing without a main
// window).
void RefreshMainWaveformLists();

// The name offered when a transfer asks for one: prefix and a whole number
// 0..19 (pick, taken modulo 20).
QString DefaultTransferName(const QString& prefix, int pick);
// The name a transfer goes to. A current name is used as it is; an empty one
// (or one of askFor, e.g. the last-table file's) is asked for with
// "Waveform name:" / "Transfer as..." and the default name, and the answer
// cut to 12 characters in upper case, which must pass the waveform-name
// rule (a capital first). A current name only has to be free of command
// characters. Either refusal shows its own message. `named` gets the name
// (once the box has closed); nothing when the operator gave no name or the
// name was refused.
void TransferName(const QString& current, const QString& prefix, const QStringList& askFor,
                  std::function<void(const QString&)> named);

enum class TransferResult { Sent, NoLink, DownloadFailed, SourceErrors, Stopped };

// Transfers points 0..1023 under name: clears the source's error queue,
// downloads, pauses with window events running, and reads the error queue
// again. Without a link nothing is sent ("No Interface to AC Source
// available!"). Sent means the register now holds the waveform; NoLink
// that the simulated source (no errors) takes the name.
// The transfer is a task of `window` (see WindowTask): its close or the
// program's end in one of the transfer's waits stops it (Stopped): nothing
// more of it goes out, a register it defined and did not fill is deleted
// again, and the operator is told; the window closes after it.
TransferResult TransferWaveform(const QString& name, const float* points, bool linked, const QWidget* window,
                                double pauseSeconds = 1.0);
// What the operator is told of a transfer stopped so.
QString TransferStoppedText(const QStringList& names);

enum class DeleteResult { Nothing, Declined, Refused, Failed, Deleted };

// Deletes the register a list entry names after asking: "TRAC:DEL name",
// checked with the source (without a link it counts as done). ">EMPTY<"
// does nothing; a name the source would read as a number is sent between
// apostrophes; one holding more than letters, digits and underscores is
// not sent. `done` gets the result once the question has closed.
void DeleteWaveform(const QString& entry, bool linked, std::function<void(DeleteResult)> done);

// ---- the library's transfers ----

struct LibraryTransfer {
    bool cancelled = false;   // set when a transfer found no link
    QStringList sent;         // names the source took
};

// Transfers the files (empty entries skipped) one by one under the first 12
// characters of their names, each read into buffer first; a file whose name
// fails the rule or that cannot be read is skipped with its message, so
// nothing half-read reaches the source. status gets the progress texts.
// A task of `window` as TransferWaveform is: stopped, it sends nothing more
// and tells which files did not go.
void TransferFiles(const QStringList& files, bool linked, LibraryTransfer& state, wavefile::Buffer& buffer,
                   const std::function<void(const QString&)>& status, const QWidget* window);

// Erases every user waveform of the source after asking; then the catalog
// is read again, and `deleted` runs; nothing when the operator declined.
void DeleteAllWaveforms(bool linked, int modelIndex, std::function<void(const QString&)> status,
                        std::function<void()> deleted);

}  // namespace waveregs

#pragma once
#include "FirmwareSelection.h"
#include <QString>
#include <functional>
#include <optional>

// Group test files: the selections of a firmware-driven window kept in an
// INI file (.160 for the DO-160 window, .704 for the MIL-STD-704 windows).
// The test boxes are stored under their captions, so the keys are in the
// files' code page (Windows-1252) like every other text of the file.
//
// Besides the index of the selected revision option, .704 files hold the
// revision letter ("Test_Revision"): the two MIL-STD-704 windows number
// their revisions differently, and the letter is what a window selects
// from. A file without the letter (written before it was stored) selects by
// the index when the window has such an option.

// The file extension of the window's group test files.
QString GroupFileExtension(FirmwareWindow w);
// The revision letters of the window's revision options (.704 windows).
QStringList RevisionLetters(FirmwareWindow w);

// Writes the selections (and the nominal settings of the shared state), all
// keys in one replacement of the file. False and the reason (naming the
// file) when that fails; the file is then left as it was.
bool SaveTestFile(const FirmwareSelection& s, const QString& path, QString* error = nullptr);
// Reads a file into the selections; option changes run their click
// handling. Every value must be one the window offers: indexes as numbers,
// box states as digits, the modulation levels as plain numbers from above 0
// to the largest of their lists (they go into commands as written); the
// repeat count is a number, corrected to 1 to 9 as its box does. A file of
// the other kind (a key or section only .160 or only .704 files hold) is
// refused. False and the reason (naming the file and the key) at the first
// value that cannot be applied; the selections are then left as they were.
bool LoadTestFile(FirmwareSelection& s, const FirmwareSourceFacts& f, const QString& path,
                  QString* error = nullptr);

struct TakenLevel {
    std::optional<QString> level;  // as sent and saved
    QString refusal;               // when no level
};
// A modulation level as its box takes it, typed in the workstation's
// notation (decimalChar): a level of the offered list as the list holds it,
// or a number above 0 and at most the largest offered, rounded once to six
// decimals, as the run sends it and the file keeps it ("." notation, a
// plain decimal Open takes back). Else the refusal, one sentence naming the
// box (name).
TakenLevel TakeModulationLevel(const QString& typed, const QStringList& offered, const QString& name,
                                                   QChar decimalChar);

// The File menu of the DO-160 and legacy MIL-STD-704 windows, with the
// dialogs of the dialog service. `testFileName` is the window's current file;
// `dialogName` the name the file dialogs start from (kept by the window).
// What File > Open came to: nothing tried (cancelled, or a file of another
// type refused), a file that could not be loaded, or a file loaded.
enum class GroupFileOpen { NotTried, Failed, Opened };

struct GroupFileMenu {
    FirmwareSelection& selection;
    QString& testFileName;
    QString& dialogName;
    FirmwareSourceFacts facts;
    // Asked again as a dialog's answer comes (the window's own run may have
    // begun while it was open): true refuses the answer whole, told by the
    // window, and the outcome is nothing done.
    std::function<bool()> refusedNow = {};

    // Each hands its outcome on once its dialogs have closed (the window
    // whose members the menu refers to outlives them).
    void New();
    void Open(std::function<void(GroupFileOpen)> done);
    // True when the file was written.
    void Save(std::function<void(bool)> done);
    void SaveAs(std::function<void(bool)> done);

private:
    GroupFileOpen openChosen(const QString& chosen);
};

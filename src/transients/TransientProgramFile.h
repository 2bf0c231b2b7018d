#pragma once
#include <core/NumberEntry.h>
#include <QList>
#include <QString>
#include <array>

// Transient programs: the whole content of the transient window (comment,
// data-entry options, nominal values, phases, run, trigger and pacing
// options, and the step rows), stored as .tls files and as the window's
// autosave .dtl file. Window-free; the window copies its controls in and out.
namespace transient {

enum class RunMode { Continuous = 0, Run = 1 };
enum class TrigSource { Immediate = 0, External = 1, Bus = 2 };

struct ProgramRow {
    QString type, time, volt, freq, repeat;
    int waveform = -1;   // position in the Waveform list, -1 when none chosen
    QString extra;       // text of the last column
    // A waveform name typed that is not in the Waveform list (waveform -1),
    // kept as typed: the file holds it in place of the position.
    QString waveName;
};

struct TransientProgram {
    QString comment;
    bool absolute = true;            // data-entry mode: absolute or relative
    QString vNom, fNom;
    int cycles = 0;                  // cycles check box, 0 or 1
    bool steady = false;
    std::array<int, 3> phase{1, 0, 0};
    RunMode mode = RunMode::Run;
    int runCount = 1;
    TrigSource trig = TrigSource::Immediate;
    bool autoPacing = true;          // automatic pacing option selected
    bool once = false;
    int banner = 0;
    QList<ProgramRow> rows;          // up to 100; an "Empty" row ends the list
};

inline constexpr int MaxProgramRows = 100;

// The run count ("R&un ... times"): a whole number from 1 to 999, typed or
// read from a file alike.
EntryRule RunCountRule();
// The step at which waveform acquisition is triggered: a whole row number
// from 1 to the grid's 100 rows.
EntryRule TriggerStepRule();

// True when the row's Type text marks the end of the list.
bool IsEndRow(const QString& type);

// The file's text (CR LF lines).
QByteArray WriteTransientProgram(const TransientProgram& p);
// Writes the program whole or not at all.
bool SaveTransientList(const QString& path, const TransientProgram& p, QString* error = nullptr);

struct LoadResult {
    bool ok = false;
    QString error;               // why reading stopped
    TransientProgram program;    // on failure: options read so far, no rows, mode Run
};
// threePhase: a single-phase source always has phase A ticked from the flag word.
LoadResult ReadTransientProgram(const QByteArray& data, bool threePhase, const TransientProgram& before = {});
LoadResult LoadTransientList(const QString& path, bool threePhase, const TransientProgram& before = {});

// The read-error message the window shows.
QString LoadErrorMessage(const QString& error, const QString& path);
// The save-error message the window shows, naming the file.
QString SaveErrorMessage(const QString& error, const QString& path);

// The open/save state of the window's program: the current file name is
// taken only when a load succeeded; a failed load empties the list and
// drops the name, so a later Save cannot overwrite the file opened before,
// nor the one that failed, with the emptied program.
class TransientDocument {
public:
    TransientProgram program;
    QString currentFileName;
    QString lastError;
    bool open(const QString& path, bool threePhase);
    bool saveAs(const QString& path);
};

// A chosen name without any "." gets ".tls" appended.
QString WithTlsExtension(const QString& path);

} // namespace transient

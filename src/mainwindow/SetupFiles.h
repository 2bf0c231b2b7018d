#pragma once
#include <core/SourceTypes.h>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <optional>

// Setup files (.stp): the steady state of the source kept in a small text
// file, and the send-all procedure that pushes the whole steady state to the
// source. No window here: what the procedures need of the main window comes
// in through SetupPanel.

// ---------------------------------------------------------------- the file

// The per-phase part of a setup file.
struct SetupPhase {
    float ACVolt = 0;       // volts RMS
    float CurrLimit = 0;    // amperes
    float PhaseAngle = 0;   // degrees
    int WaveIndex = 0;      // position in the waveform catalog
    int ClipThd = 0;        // percent
    float DCVolt = 0;       // volts
};

// The 31 values of a setup file, in file order.
struct SetupRecord {
    int modelIndex = 0;
    float frequency = 0;        // hertz
    VoltRange voltRange = VoltRange::Low;
    OutputMode outputMode = OutputMode::Ac;
    PhaseMode threePhase = PhaseMode::Single;
    ProtectionMode currProtOn = ProtectionMode::ConstantCurrent;
    RelayState outputOn = RelayState::Open;
    float currProtDelay = 0;    // seconds
    SenseMode extSense = SenseMode::Internal;
    SenseCoupling senseCoupDC = SenseCoupling::Ac;
    // No value: the file holds an ALC code outside the list, for which no
    // ALC command is sent and the setting in memory stays as it is.
    std::optional<AlcMode> alcMode = AlcMode::Off;
    VivuMode vivuMode = VivuMode::Bypass;
    RemoteInhibit riMode = RemoteInhibit::Live;
    std::array<SetupPhase, 3> phases{};
    // The coded settings (output mode, protection, relay, sense, coupling,
    // ALC, remote inhibit) whose file code is not the code of the setting
    // it gives (an ALC 3, a remote inhibit 5, a relay 7), by value index
    // (0..30): written back as the file held them.
    std::map<int, int> heldCodes;
};
bool operator==(const SetupPhase& a, const SetupPhase& b);
bool operator==(const SetupRecord& a, const SetupRecord& b);

constexpr int SetupValueCount = 31;
// Default extension and the filter of the open and save dialogs.
inline const char* const SetupFileFilter = "Setup (*.stp)|*.STP|All Files (*.*)|*.*";

// The setup held in memory (model index, steady state, phases A..C). A code
// held from the setup file loaded last comes back with it while its
// setting is still the one that file gave.
SetupRecord SetupFromState();
// Puts a setup into the shared state. The per-phase fields the file does not
// carry (DC offset, impedance) and all other state stay as they are. The
// setup's held codes are kept for SetupFromState.
void ApplySetupToState(const SetupRecord& setup);

// The file text: line 1 the model index, line 2 the twelve steady-state
// values, lines 3 to 5 the phases A, B, C; CR LF line ends, "." decimal
// point, Singles with at most seven significant digits. The coded values
// are written as their codes (toStored).
QString SetupFileText(const SetupRecord& setup);

enum class SetupReadResult {
    Ok,          // every value read and inside its range
    OtherModel,  // saved from another model (the first value differs)
    Failed       // unreadable, cut short, no number, out of range
};
// Reads and checks a setup file without touching the shared state. The file
// must have been saved from expectedModel; its Integer fields must be whole
// numbers. The coded settings take what the send-all procedure gives a
// meaning: a flag sent as "0 or other" is on for any value but 0, an output
// mode other than 0 and 1 is AC+DC, a remote inhibit other than 1 and 2 is
// live, an ALC code other than 0..2 sends no ALC command. The voltage range,
// the phase mode and the VIVU setting are 0 or 1, the waveform index inside
// the catalog; the current limit, the protection delay and the THD are not
// negative; three phases only on a source with more than one phase; where
// the source's limits are known, the frequency is 0 or inside them, the AC
// voltage up to the high range and the DC voltage within the DC high range.
// On failure *message says why, quoting the value as the file spells it (for
// OtherModel the refusal text), and `out` is left unchanged.
SetupReadResult ReadSetupFile(const QString& path, int expectedModel, SetupRecord& out,
                              QString* message);

// The refusal text for a file of another model.
QString OtherModelMessage();

// ------------------------------------------------ the main window's part

// What the setup procedures need of the main window. The window fills it
// with its members and its InitControls; every reference must outlive the
// call. Status panel 1 and the busy pointer go through the ui hooks.
struct SetupPanel {
    bool& panelReady;                   // mPanelReady: true sends, false display only
    bool& initBusy;                     // mInitBusy
    bool& loadingSetup;                 // mLoadingSetup
    QString& fileName;                  // mSetupFileName
    std::function<void()> initControls; // the whole-panel refresh
};

// Writes the steady state in memory to path, as a whole or not at all, and
// only when the file would load again: a value the reader refuses is never
// written. False after a message box (information icon, caption gAppTitle)
// saying why.
bool SaveSetupFile(const QString& path);

// Reads path, checks it, and only then puts it into the shared state, sends
// it to the source (SendSetupToSource) and refreshes the panel with
// panelReady cleared and loadingSetup set. A refused or unreadable file shows
// one message box and changes nothing: state, source, panel and remembered
// file name stay as they were. True when the file was taken. The remembered
// file name is left to the caller.
bool LoadSetupFile(const QString& path, SetupPanel& panel);

// Sends the whole steady state to the source in the fixed order of commands
// (phase configuration first, the output relay last). Nothing without a link.
// A setup file whose ALC code is outside the list sends no ALC command.
enum class AlcCommand { Send, Skip };
void SendSetupToSource(AlcCommand alc = AlcCommand::Send);

// ".stp" appended when the name holds no "." anywhere (folders included).
QString WithSetupExtension(const QString& name);

// The zero-current question of Save and Save As; `done` gets true to go on.
void ConfirmZeroCurrentSave(std::function<void(bool)> done);

// The File menu. Each goes on once its boxes have closed and hands `done`
// its outcome then (the panel's references outlive the boxes).
// New: asks first; resets the source ("*rst" and a read-back) or, without a
// link, the simulated state; refreshes the panel; forgets the remembered
// file name. False when the operator said No.
void FileNew(SetupPanel panel, std::function<void(bool)> done = {});
// Open: Open dialog, then LoadSetupFile; the name is remembered only when
// the file was taken. Cancel ends silently. True when loaded.
void FileOpen(SetupPanel panel, std::function<void(bool)> done = {});
// Save: zero-current question; then the remembered file, or Save As when
// there is none. True when a file was written.
void FileSave(SetupPanel panel, std::function<void(bool)> done = {});
// Save As: zero-current question, save dialog, overwrite question; the name
// is remembered only when the file was written.
void FileSaveAs(SetupPanel panel, std::function<void(bool)> done = {});

// Start-up with a setup file named on the command line. When fileName names
// an existing file and the file is taken, it is loaded (and so sent), sent
// once more with SendSetupToSource, and remembered; returns true. Returns false when there is no such
// file or the file was refused (after its message): the caller then reads
// the source's own settings as without a file, and nothing was sent.
bool LoadStartupSetup(const QString& fileName, SetupPanel& panel);

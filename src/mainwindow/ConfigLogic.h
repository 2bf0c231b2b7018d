#pragma once
#include <core/SourceTypes.h>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The logic of the source configuration dialog, without the window: what the
// dialog shows (read from the source and the shared state when it opens),
// which settings the operator changed, the commands that closing sends for
// them, and the checks of the operator's own limits.
//
// The THD mode, the remote inhibit and the measurement transfer mode act as
// the operator picks them. The clock sync and trigger output are held here
// as pending and marked changed by any pick of the operator (also one back to
// what the dialog opened with), the relay hold-off by any accepted entry:
// "Close" checks the entries first and then applies the marked ones once;
// "Cancel" (and the window's close box) drops them.

constexpr int ConfigOptionBoxes = 18;    // option boxes 0..17
constexpr int ConfigUserLimitFields = 8; // user-limit fields 0..7
constexpr int ConfigAllowedModes = 3;    // AC, DC, AC+DC

// Everything the dialog shows when it opens.
struct ConfigRecord {
    // Identity labels.
    QString modelText;          // "AC source model = ..."
    QString serialText;         // "Serial number = ..."
    QString revisionText;       // "Rev = ..."
    QString partNumberText;     // "FW P/N = ..."
    QString seriesText;         // "Series II" or empty
    bool seriesVisible = false;

    // Hardware limits, system setting and phase limit (information only).
    std::array<QString, 6> limitTexts;
    QString systemSetting;
    QString phaseText;

    // Installed options (information only).
    std::array<QString, ConfigOptionBoxes> optionCaptions;
    std::array<bool, ConfigOptionBoxes> optionTicked{};
    bool phaseModeBoxEnabled = true;   // box 1
    bool lanOptionBoxVisible = true;   // box 16
    bool lanSettingsVisible = false;   // "LAN Settings" button

    // Controller and THD frames (firmware 0.02 and later).
    bool controllerVisible = false;
    QString controllerState = QStringLiteral("MASTER");
    bool thdVisible = false;
    std::optional<ThdMode> thdMode;    // none without the THD frame

    // Settings the operator may change.
    SyncMode sync = SyncMode::Internal;
    bool syncLineEnabled = true;
    bool syncAuxEnabled = false;
    TrigOutMode trigMode = TrigOutMode::Trigger;
    int relayHoldoff = 0;              // ms
    RemoteInhibit riMode = RemoteInhibit::Live;
    bool ascii = true;
    bool asciiEnabled = true;
    std::array<QString, ConfigUserLimitFields> userLimitTexts;
    std::array<bool, ConfigAllowedModes> allowedModes{};
    bool showEntryErrors = false;
};

// What the operator has typed and ticked in the fields that are read only
// when the dialog closes.
struct ConfigEntries {
    std::array<QString, ConfigUserLimitFields> userLimitTexts;
    std::array<bool, ConfigAllowedModes> allowedModes{};
    bool showEntryErrors = false;
};

// The user limits and allowed modes that closing would store, or why the
// entries are refused.
struct UserLimitCheck {
    bool accepted = false;
    QString message;                           // the refusal, lines joined by CR LF
    std::array<float, 9> limits{};             // as they would be stored
    std::array<bool, ConfigAllowedModes> allowedModes{};
    bool limitsChanged = false;                // a value was brought inside the source's limits
};

// Checks the user-limit texts and allowed modes against the source's limits
// in the shared state (gFreqMax, gFreqMin, gAcVoltLimitHigh, gAcVoltLimitLow)
// and gives what would be stored. Reads nothing else and stores nothing.
// Elements 0..5 are magnitudes, 6 and 7 negative; element 8 is carried over
// from gUserLimits.
UserLimitCheck CheckUserLimits(const ConfigEntries& entries);

// The user-limit texts "Set User Limits to Maximum Values" puts in the fields.
std::array<QString, ConfigUserLimitFields> UserLimitResetTexts();

// True when field `index` of an "*opt?" reply (comma-separated flags counted
// from 0) is present and is no zero, however the number is written.
bool OptionFieldSet(const QString& reply, int index);

// Text of the "LAN Setting Summary" box; asks the source with a link.
QString LanSummaryText();

enum class ConfigApplyResult { Accepted, Refused };

class ConfigSession {
public:
    // Fills the record from the shared state and, with a link, from the
    // source's replies ("freq:mode?", "syst:cont?", "meas:thd:mode?",
    // "*opt?"). Writes gLineSync/gAuxSync from the reply (the source's state,
    // not an operator change) and gPowerRating. A run-time failure of a
    // query propagates; the record then holds what was filled so far.
    void load();
    const ConfigRecord& record() const { return m_rec; }

    // Operator choices. The clock sync and trigger output are held until
    // apply(); any pick marks the setting changed. The THD mode, remote
    // inhibit and ASCII
    // transfer act at once: a change is sent (with a link) and stored
    // when it is picked, and Cancel does not undo it.
    void pickSync(SyncMode mode);
    void pickTrigMode(TrigOutMode mode);
    void pickThdMode(ThdMode mode);
    void pickRemoteInhibit(RemoteInhibit mode);
    void setAscii(bool on);

    // The relay hold-off entry (Enter key or leaving the box). The whole
    // number part of the typed value is taken when it is 0..1000 ms and the
    // hold-off is marked changed; the result is nullopt then (the box keeps
    // the typed text). Otherwise (out of range, or not a number) the entry
    // is refused and the result is the text of the hold-off taken last, put
    // back into the box.
    std::optional<QString> enterRelayHoldoff(const QString& text);

    bool syncChanged() const { return m_syncMarked; }
    bool trigModeChanged() const { return m_trigMarked; }
    bool holdoffChanged() const { return m_holdoffMarked; }

    SyncMode pendingSync() const { return m_sync; }
    TrigOutMode pendingTrigMode() const { return m_trig; }
    int pendingHoldoff() const { return m_holdoff; }

    // "Close": checks the entries (a refusal is shown and changes nothing,
    // the dialog stays open); then sends the marked settings once, stores
    // the settings, user limits, allowed modes and the entry-error
    // preference, reports limits it had to bring inside the source's, and
    // sets gDialogResult. A second call after an accepted one does
    // nothing and answers Accepted.
    ConfigApplyResult apply(const ConfigEntries& entries);
    bool applied() const { return m_applied; }

    // "Cancel" or the close box: nothing is sent or stored; gDialogResult false.
    void cancel();

private:
    ConfigRecord m_rec;
    SyncMode m_sync = SyncMode::Internal;
    TrigOutMode m_trig = TrigOutMode::Trigger;
    int m_holdoff = 0;
    bool m_syncMarked = false;
    bool m_trigMarked = false;
    bool m_holdoffMarked = false;
    std::optional<ThdMode> m_thd;
    RemoteInhibit m_ri = RemoteInhibit::Live;
    bool m_ascii = true;
    bool m_applied = false;
};

#pragma once
#include "SourceTypes.h"
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

// What the small system dialogs do, without their windows: the About box
// texts, the model selection's closing rule, the power-on settings, the
// self-test, the front-panel display commands, the harmonic graph print
// setup and the program settings. The windows in core/ui only move values
// between their controls and these functions.

// ---------------------------------------------------------------- About box
// The facts the About box shows, as the system reports them.
struct AboutFacts {
    QString osName;         // operating system's name; empty when unknown
    QString productVersion; // "10", "22.04"...
    QString kernelVersion;  // "10.0.19045", "6.1.0-13-amd64"...
    QString computerName;
    QString userName;
    QString cpu;            // processor type
    int processors = 0;
};
// Reads the facts from Qt's system information.
AboutFacts CollectAboutFacts();

// The texts of the About box's labels.
struct AboutTexts {
    QString caption;          // "About " & gAppTitle
    QString applicationName;  // gAppTitle & " P/N KTR403"
    QString version;          // gAppVersion
    QString platform;
    QString osVersion;        // major "." two-digit minor
    QString build;            // low 16 bits of the build number
    QString computerName;     // "Unspecified" when unknown or too long
    QString userName;         // "Unspecified" when unknown or too long
    QString cpu;
    QString processors;
};
AboutTexts MakeAboutTexts(const AboutFacts& facts);
// Names longer than this are shown as "Unspecified" (the system's name
// buffer holds 32 characters with its terminator).
constexpr int AboutNameMax = 31;

// ---------------------------------------------------------- model selection
constexpr int ModelOptionCount = 13;
constexpr int ModelNameFirstId = 1383;        // string id of option 0
constexpr int ModelHeadingFirstId = 2522;     // column headings 2522, 2523
// True when the model selection offers option `index` under the brand.
bool ModelOffered(int index, const QString& manufacturer);
// The closing rule. `selected` is the first selected option (-1 when none
// is); `modelAtOpening` the model index when the window opened. With a link
// a changed choice is refused with a message (gDialogResult false,
// gModelIndex kept); with no link the choice is stored and gDialogResult set.
// Returns true when gModelIndex was (re)stored.
bool CloseModelSelection(int selected, int modelAtOpening);

// ---------------------------------------------------------- power-on settings
// The clock mode last read from the source.
extern ClockMode gClockMode;
// Firmware newer than 0.02 has the multi-unit clock mode setting.
bool HasClockModeSetting();
// Which of Standard, Master, Auxiliary may be chosen with the installed
// options, by clock mode.
std::array<bool, 3> ClockModesEnabled();

struct PowerOnView {
    // "Power on with default settings" (true) or with register 0 (false);
    // nothing when the source did not answer: no option is then selected.
    std::optional<bool> defaults = true;
    // The clock mode to select; nothing when the source did not answer.
    std::optional<ClockMode> clockMode = ClockMode::Standalone;
    std::array<bool, 3> clockEnabled{};  // Standard, Master, Auxiliary
    bool clockFrameVisible = false;
    int settingsFrameTwips = 5575;       // width of the settings frame
};
// The window's load: with a link asks "outp:pon?" and, on firmware with the
// clock mode, "pons:cloc?" (setting gClockMode). A setting the source did
// not answer is shown as unknown and gClockMode keeps the mode last read;
// the operator is told which went unanswered.
PowerOnView ReadPowerOnSettings();
// Close: "outp:pon rst" or "outp:pon rcl0", then the selected clock mode's
// command when that mode is enabled (firmware with the clock mode only).
// A setting with no option selected (not read, and not chosen since) is
// not sent: the source keeps the one in force.
void SendPowerOnSettings(std::optional<bool> defaults, std::optional<ClockMode> clockMode,
                         const std::array<bool, 3>& clockEnabled);

// ---------------------------------------------------------------- self-test
struct SelfTestResult {
    bool passed = false;
    QString display;  // identification, separator line, error codes
};
// Runs the source's self-test with the output off and puts the current
// limits and the ALC mode back afterwards. `status` receives the status
// bar texts as the test goes on.
SelfTestResult RunSelfTest(const std::function<void(const QString&)>& status = {});
// The commands that put the current limits back after the test.
QStringList CurrentLimitRestoreCommands();
// The command that puts an ALC mode back.
QString AlcRestoreCommand(AlcMode alcMode);

// ------------------------------------------------------- front-panel display
constexpr int DisplayLineLength = 16;
struct DisplayLines {
    QString line1;
    QString line2;
};
// The reply to "disp:text?": 16 characters to line 1, the rest to line 2.
DisplayLines SplitDisplayText(const QString& reply);
// "disp:text " and both lines in double quotes, line 1 padded (or cut) to
// 16 characters, line 2 as it is. A double quote typed in a line is sent
// doubled, so the source reads it as a character of the text.
QString DisplayTextCommand(const QString& line1, const QString& line2);
// "disp:wind:stat?" reply: false (Off) for OFF or a zero in any form; a
// reply that is neither (none came) leaves the display shown on.
bool DisplayReplyIsOn(const QString& reply);
// "disp:mode?" reply: true (User Text) when it holds "TEXT" in any case.
bool DisplayReplyIsText(const QString& reply);
QString DisplayModeCommand(bool userText);
QString DisplayStateCommand(bool on);
// The flashing display: each tick switches the display and names the command.
class DisplayFlasher {
public:
    QString tick();
    bool on() const { return m_on; }
private:
    bool m_on = false;  // the state the last tick sent
};
constexpr int DisplayFlashIntervalMs = 700;

// ---------------------------------------------------------- graph print setup
const QStringList& GraphColourNames();  // 16 colours, palette order
const QStringList& GraphGridNames();    // "Both", "Horizontal", "Vertical", "None"

// The dialog's entries.
struct GraphSetupForm {
    std::array<int, 4> color{};           // list index, -1 none selected
    std::array<bool, 2> fixedScale{};     // "Max =" selected
    std::array<QString, 2> maximum;       // text of the maximum boxes
    int grid = 0;                         // list index, -1 none selected
    bool colourPrinting = false;          // "Color/Greyscale"
    bool border = false;                  // "Print Border"
};
GraphSetupForm GraphSetupFromSettings();
// A maximum box's whole number, taken by its rule at Enter or at closing,
// held to 1 .. 1000: the text the box then shows and closing stores.
QString LimitGraphMaximumText(double taken);
// The whole part stored for a maximum box's text (0 for no number).
int GraphMaximumFromText(const QString& text);
// Closing: stores the entries in gGraphSettings and sets gDialogResult.
// A list with nothing selected keeps its stored value.
void StoreGraphSetup(const GraphSetupForm& form);

// ---------------------------------------------------------- program settings
struct ProgramSettingsForm {
    QString cmdDelay;
    QString arbDelay;
    QString sliderDelay;
    bool entryErrors = false;
    bool autoRefresh = false;
    bool vivu = false;
    QString voltAverage;
    QString currAverage;
};
ProgramSettingsForm ProgramSettingsFromGlobals();
// "Reset to Defaults": the three delay texts only.
void ResetProgramSettingsDefaults(ProgramSettingsForm& form);
// Closing: stores what can be read (see the window), shows or hides the main
// window's VIVU frame. A delay outside the 16-bit range is not stored and
// named in a message.
void StoreProgramSettings(const ProgramSettingsForm& form);
// The main window installs the function that shows or hides its VIVU frame.
void SetVivuFrameHook(std::function<void(bool)> hook);

/*
 * Does the work behind several dialogs: the About box, model selection, power-on settings, the
 * self-test, the front-panel display, the graph print setup and the program settings. Most pairs
 * of functions work in two steps: one fills a plain form or view from the globals or the source,
 * and the other writes the edited form back. The functions share the global source state, and some
 * report confirmation through gDialogResult. Instrument commands are either built as text for the
 * caller or sent here, and in the self-test their order matters.
 */
#include "SystemDialogs.h"
#include "CommandServices.h"
#include "Discovery.h"
#include "Numbers.h"
#include "SourceCodes.h"
#include "SourceState.h"
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <QSysInfo>
#include <QThread>
#include <QVersionNumber>
#include <algorithm>
#include <cmath>
#include <limits>

// The clock mode last read from the source, or Standalone where the firmware has no such setting.
// SendPowerOnSettings does not update it, so a newly sent mode shows up here only after the next
// ReadPowerOnSettings.
ClockMode gClockMode = ClockMode::Standalone;

// ---------------------------------------------------------------- About box

AboutFacts CollectAboutFacts()
{
    AboutFacts f;
    f.osName = QSysInfo::prettyProductName();
    f.productVersion = QSysInfo::productVersion();
    f.kernelVersion = QSysInfo::kernelVersion();
    f.computerName = QSysInfo::machineHostName();
    f.userName = qEnvironmentVariable("USER");
    // USER is the usual variable on Unix systems, USERNAME on Windows.
    if (f.userName.isEmpty())
        f.userName = qEnvironmentVariable("USERNAME");
    f.cpu = QSysInfo::currentCpuArchitecture();
    f.processors = QThread::idealThreadCount();
    return f;
}

namespace {
// A name that is too long is replaced as a whole, not shortened.
QString nameOrUnspecified(const QString& name)
{
    if (name.isEmpty() || name.size() > AboutNameMax)
        return QStringLiteral("Unspecified");
    return name;
}
}

AboutTexts MakeAboutTexts(const AboutFacts& f)
{
    AboutTexts t;
    t.caption = "About " + gAppTitle;
    t.applicationName = gAppTitle + " P/N " + "KTR403";
    t.version = gAppVersion;
    t.platform = f.osName;
    // "unknown" is what the system information gives when it has no number.
    const QVersionNumber product = QVersionNumber::fromString(f.productVersion);
    // The minor number is padded to two digits: "22.04" is parsed as 22 and 4 and shown as
    // "22.04", while "11" becomes "11.00". Text without a number gives "0.00".
    t.osVersion = QString::number(product.majorVersion()) + "." +
                  QStringLiteral("%1").arg(product.minorVersion(), 2, 10, QLatin1Char('0'));
    const QVersionNumber kernel = QVersionNumber::fromString(f.kernelVersion);
    // Takes the third part of the kernel version and keeps its low 16 bits: "10.0.19045" gives
    // 19045.
    t.build = QString::number(kernel.microVersion() & 0xFFFF);
    t.computerName = nameOrUnspecified(f.computerName);
    t.userName = nameOrUnspecified(f.userName);
    t.cpu = f.cpu;
    t.processors = QString::number(f.processors);
    return t;
}

// ---------------------------------------------------------- model selection

bool ModelOffered(int index, const QString& manufacturer)
{
    // Indexes 10 to 12 depend on the manufacturer, compared with case and with trailing spaces
    // removed. An index not listed here is not offered.
    switch (index) {
    case 0:
    case 1:
    case 4:
    case 6:
        return true;
    case 10:
    case 11:
    case 12: {
        QString brand = manufacturer;
        while (brand.endsWith(QLatin1Char(' ')))
            brand.chop(1);
        return brand != QLatin1String("UQ Corporation");
    }
    default:
        return false;
    }
}

// Returns true only when a simulated model was taken over into gModelIndex. With a link the answer
// is false in every case, and gDialogResult is cleared only if another model was picked; otherwise
// it keeps its earlier value.
bool CloseModelSelection(int selected, int modelAtOpening)
{
    if (gInterfaceType != LinkKind::None) {
        // No option exists for an index outside 0..12 (a sibling-series
        // unit): nothing selected then means nothing changed.
        if (selected >= 0 && selected != modelAtOpening) {
            dialogs().message(QStringLiteral("You are not allowed to change models\r\n"
                                             "as long as actual unit is connected.\r\n"
                                             "Switch to simulation mode using\r\n"
                                             "Source, Interface menu to simulate\r\n"
                                             "other model numbers."),
                              gAppTitle, MsgIcon::Critical);
            gDialogResult = false;
        }
        return false;
    }
    if (selected < 0) {
        // No model chosen: nothing to simulate.
        gDialogResult = false;
        return false;
    }
    gModelIndex = selected;
    gDialogResult = true;
    return true;
}

// ---------------------------------------------------------- power-on settings

bool HasClockModeSetting() { return gFirmwareRev > 0.02f; }

// The elements are indexed by the ClockMode codes: Standalone, Master, Auxiliary.
std::array<bool, 3> ClockModesEnabled()
{
    std::array<bool, 3> e{};
    if (!gOptions[Option::ClockMaster]) {
        e = {true, false, false};
    } else {
        e = {false, true, false};
    }
    // Checked last, so the auxiliary option wins: a source with both options gets Standalone and
    // Auxiliary but not Master.
    if (gOptions[Option::ClockAux])
        e = {true, false, true};
    return e;
}

// Without a link nothing is asked and the view shows the remembered clock mode. With one, each
// value has its own query, and an unanswered query leaves that value empty so that
// SendPowerOnSettings skips it.
PowerOnView ReadPowerOnSettings()
{
    PowerOnView v;
    v.clockMode = gClockMode;
    if (gInterfaceType != LinkKind::None) {
        // One box for what went unanswered; what was not read is shown as
        // unknown and is not sent back.
        const ReadBackRound round;
        const std::optional<QString> pon = AskReadBack(QStringLiteral("outp:pon?"));
        // Three outcomes: true for RST, false for any other reply, empty for no reply.
        v.defaults = pon ? std::optional<bool>(ReplyIsKeyword(*pon, QLatin1StringView("RST"))) : std::nullopt;
        if (!HasClockModeSetting()) {
            gClockMode = ClockMode::Standalone;
            v.clockMode = gClockMode;
        } else if (const std::optional<QString> clock = AskReadBack(QStringLiteral("pons:cloc?"))) {
            gClockMode = ClockModeFromReply(*clock);
            v.clockMode = gClockMode;
        } else {
            // Only the view becomes unknown; gClockMode keeps the value from before.
            v.clockMode.reset();
        }
    }
    v.clockEnabled = ClockModesEnabled();
    v.clockFrameVisible = HasClockModeSetting();
    v.settingsFrameTwips = v.clockFrameVisible ? 3975 : 5575;
    return v;
}

// Sends only what is known and permitted. For example, Auxiliary has code 2, so without the
// auxiliary option clockEnabled[2] is false and no clock command goes out.
void SendPowerOnSettings(std::optional<bool> defaults, std::optional<ClockMode> clockMode,
                         const std::array<bool, 3>& clockEnabled)
{
    // The source's error texts are read and dropped: the dialog closes regardless.
    if (defaults)
        SendCommandChecked(0, *defaults ? QStringLiteral("outp:pon rst") : QStringLiteral("outp:pon rcl0"));
    if (!HasClockModeSetting())
        return;
    if (clockMode && clockEnabled[size_t(toStored(*clockMode))])
        SendCommandChecked(0, "pons:cloc " + CommandWord(*clockMode));
}

// ---------------------------------------------------------------- self-test

QStringList CurrentLimitRestoreCommands()
{
    QStringList cmds;
    // One phase needs a single command. For three, the coupling is removed first, since otherwise
    // a limit meant for the selected phase would apply to all of them.
    if (gThreePhase != PhaseMode::Three) {
        cmds << "curr " + FormatForInstrument(gPhaseSettings[0].CurrLimit, QStringLiteral("##0.00"));
    } else {
        cmds << QStringLiteral("inst:coup none");
        // Phases count from 1 at the source and from 0 in gPhaseSettings, so "inst:nsel 2" goes
        // with element 1. The colon after the semicolon restarts at the root of the command tree;
        // without it "curr" would be looked up under "inst".
        for (int p = 1; p <= 3; ++p)
            cmds << "inst:nsel " + QString::number(p) + ";:curr " +
                        FormatForInstrument(gPhaseSettings[size_t(p - 1)].CurrLimit, QStringLiteral("##0.00"));
    }
    return cmds;
}

QString AlcRestoreCommand(AlcMode alcMode) { return "volt:alc " + CommandWord(alcMode); }

// Opens the output, sets known conditions, runs the test, then restores the current limits and the
// ALC mode. The output stays open and the waveform stays sine afterwards, so a caller that wants
// the earlier state must set it again. The status callback may be empty.
SelfTestResult RunSelfTest(const std::function<void(const QString&)>& status)
{
    auto say = [&](const QString& s) {
        if (status)
            status(s);
    };
    SelfTestResult r;
    ReadErrorQueue();  // what was queued before the test does not belong to it
    SendCommand(0, QStringLiteral("*cls"));
    SendCommand(0, QStringLiteral("outp 0"));
    // Follows its own command directly, because a Stored value may refuse the assignment when the
    // last line did not go out.
    gOutputOn = RelayState::Open;
    SendCommand(0, QStringLiteral("inst:coup all"));
    if (gOptions[Option::Advanced])
        SendCommand(0, QStringLiteral("func sin"));
    for (PhaseSettingRec& p : gPhaseSettings)
        p.WaveIndex = SineSlot;
    SendCommand(0, QStringLiteral("curr max"));
    // gAlcMode is not changed for the "volt:alc on" below, so it stands for the operator's
    // setting, which is sent back at the end.
    const AlcMode alcMode = gAlcMode;
    SendCommand(0, QStringLiteral("volt:alc on"));
    DelayMs(500);

    const QString idn = Query(0, QStringLiteral("*idn?"), 1);
    // A missing identification is only noted in the display text; the test still runs and alone
    // decides passed.
    if (idn.isEmpty())
        r.display = QStringLiteral("ERROR: No response to IDN query.");
    else
        r.display = idn + "\r\n" + "-------------------------------------";
    const QString tst = Query(0, QStringLiteral("*tst?"), 10);
    say(QStringLiteral("Selftest completed."));
    // Only a reply with the value 0 passes. After a failure the error queue is appended to the
    // text, and it was emptied at the start so that it holds this test's errors.
    r.passed = ReplyValueIs(tst, 0);
    if (!r.passed)
        r.display += ReadErrorQueue();

    for (const QString& cmd : CurrentLimitRestoreCommands())
        SendCommand(0, cmd);
    SendCommand(0, AlcRestoreCommand(alcMode));
    return r;
}

// ------------------------------------------------------- front-panel display

DisplayLines SplitDisplayText(const QString& reply)
{
    // Everything after the first line's length goes to line2, which is not cut.
    DisplayLines l;
    if (reply.size() > DisplayLineLength) {
        l.line1 = reply.left(DisplayLineLength);
        l.line2 = reply.mid(DisplayLineLength);
    } else {
        l.line1 = reply;
    }
    return l;
}

QString DisplayTextCommand(const QString& line1, const QString& line2)
{
    QString text = line1.left(DisplayLineLength).leftJustified(DisplayLineLength, QLatin1Char(' ')) + line2;
    // A quote inside a quoted SCPI string is written twice. This comes after the padding because
    // the pair counts as one character on the display.
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    return "disp:text \"" + text + "\"";
}

// A reply that cannot be read as a switch counts as on.
bool DisplayReplyIsOn(const QString& reply) { return ReplySwitch(reply).value_or(true); }

bool DisplayReplyIsText(const QString& reply) { return ReplyHoldsKeyword(reply, QLatin1StringView("TEXT")); }

QString DisplayModeCommand(bool userText)
{
    return userText ? QStringLiteral("disp:mode text") : QStringLiteral("disp:mode normal");
}

QString DisplayStateCommand(bool on) { return on ? QStringLiteral("disp:wind:stat 1") : QStringLiteral("disp:wind:stat 0"); }

// Flips the remembered state first and then returns the command for the new one, so successive
// ticks alternate between on and off.
QString DisplayFlasher::tick()
{
    m_on = !m_on;
    return DisplayStateCommand(m_on);
}

// ---------------------------------------------------------- graph print setup

const QStringList& GraphColourNames()
{
    // The position in this list is the number kept in gGraphSettings.Color, 0 for Black to 15 for
    // White. Reordering it would change the meaning of stored settings.
    static const QStringList names = {"Black",   "Blue",     "Green",    "Cyan",     "Red",     "Magenta",
                                      "Brown",   "Lt gray",  "Dk gray",  "Lt Blue",  "Lt Green", "Lt Cyan",
                                      "Lt Red",  "Lt Magenta", "Yellow", "White"};
    return names;
}

const QStringList& GraphGridNames()
{
    static const QStringList names = {"Both", "Horizontal", "Vertical", "None"};
    return names;
}

namespace {
// Gives -1, no selection, for a stored number outside the list. StoreGraphSetup skips negative
// entries, so such a number survives unless the operator picks something.
int listIndex(int value, int count) { return value >= 0 && value < count ? value : -1; }
}

GraphSetupForm GraphSetupFromSettings()
{
    GraphSetupForm f;
    for (size_t n = 0; n < 4; ++n)
        f.color[n] = listIndex(gGraphSettings.Color[n], int(GraphColourNames().size()));
    f.grid = listIndex(gGraphSettings.Grid, int(GraphGridNames().size()));
    for (size_t n = 0; n < 2; ++n) {
        f.fixedScale[n] = gGraphSettings.YScale[n] != 0;
        f.maximum[n] = QString::number(gGraphSettings.YMaximum[n]);
    }
    // PrintMode is a pair of bits, 1 for colour and 2 for border: 3 means both.
    f.colourPrinting = (gGraphSettings.PrintMode & 1) != 0;
    f.border = (gGraphSettings.PrintMode & 2) != 0;
    return f;
}

namespace {
constexpr float GraphMaxHigh = 1000.0f;
constexpr float GraphMaxLow = 0.01f;
}

QString LimitGraphMaximumText(double taken)
{
    // A maximum below 1 would be stored as 0, no scale at all.
    const double v = std::clamp(std::round(taken), 1.0, double(GraphMaxHigh));
    return QString::number(int(v));
}

int GraphMaximumFromText(const QString& text)
{
    // Rounds down, unlike LimitGraphMaximumText: 12.7 gives 12. A value such as 5000 fits 16 bits
    // and is kept, while 40000 does not and becomes 1000.
    double whole = std::floor(double(ParseSingle(text)));
    // A value typed without Enter was never limited; one that a 16-bit field
    // cannot hold gets the limits Enter would have given it.
    if (whole > double(std::numeric_limits<qint16>::max()) || whole < double(std::numeric_limits<qint16>::min()))
        whole = std::floor(double(qBound(GraphMaxLow, float(whole), GraphMaxHigh)));
    return int(whole);
}

void StoreGraphSetup(const GraphSetupForm& f)
{
    gDialogResult = true;
    for (size_t n = 0; n < 4; ++n)
        if (f.color[n] >= 0)
            gGraphSettings.Color[n] = f.color[n];
    for (size_t n = 0; n < 2; ++n) {
        // Any nonzero scale was read as fixed, but fixed is written back as 2.
        gGraphSettings.YScale[n] = f.fixedScale[n] ? 2 : 0;
        gGraphSettings.YMaximum[n] = GraphMaximumFromText(f.maximum[n]);
    }
    if (f.grid >= 0)
        gGraphSettings.Grid = f.grid;
    gGraphSettings.PrintMode = (f.colourPrinting ? 1 : 0) + (f.border ? 2 : 0);
}

// ---------------------------------------------------------- program settings

namespace {
// Kept inside a function so that it exists before its first use, even if a hook is set during
// static initialisation.
std::function<void(bool)>& vivuHook()
{
    static std::function<void(bool)> hook;
    return hook;
}

// A delay box: stores the rounded number when it is readable and fits.
void storeDelay(const QString& text, int& setting, const QString& name)
{
    float v = 0;
    if (!TryParseSingle(text, v))
        return;
    const qint64 whole = numtext::roundHalfEven(v);
    if (whole < std::numeric_limits<qint16>::min() || whole > std::numeric_limits<qint16>::max()) {
        dialogs().message(name + " " + text.trimmed() + " ms is out of range (-32768 to 32767 ms).\r\n" +
                              "The previous value of " + QString::number(setting) + " ms is kept.",
                          gAppTitle, MsgIcon::Information);
        return;
    }
    setting = int(whole);
}

// Takes 1 to 64 after rounding, so 64.4 is stored as 64. Unreadable or outside values leave the
// setting as it was, without the message that storeDelay shows.
void storeAverage(const QString& text, int& setting)
{
    float v = 0;
    if (!TryParseSingle(text, v))
        return;
    const qint64 whole = numtext::roundHalfEven(v);
    if (whole >= 1 && whole <= 64)
        setting = int(whole);
}
}

// Replaces any earlier hook; an empty one ends the notifications.
void SetVivuFrameHook(std::function<void(bool)> hook) { vivuHook() = std::move(hook); }

ProgramSettingsForm ProgramSettingsFromGlobals()
{
    ProgramSettingsForm f;
    f.cmdDelay = QString::number(gCmdDelay);
    f.arbDelay = QString::number(gArbDownloadDelay);
    f.sliderDelay = QString::number(gVSliderDelay);
    f.entryErrors = gShowEntryErrors;
    f.autoRefresh = gAutoRefresh;
    f.vivu = gVivuOption;
    f.voltAverage = QString::number(gVoltAverage);
    f.currAverage = QString::number(gCurrAverage);
    return f;
}

// Changes only the three delay texts of the form. The globals follow when StoreProgramSettings is
// called.
void ResetProgramSettingsDefaults(ProgramSettingsForm& f)
{
    f.cmdDelay = QStringLiteral("0");
    f.arbDelay = QStringLiteral("300");
    f.sliderDelay = QStringLiteral("0");
}

// Each field is stored on its own, so a rejected delay does not hold back the others.
void StoreProgramSettings(const ProgramSettingsForm& f)
{
    storeDelay(f.cmdDelay, gCmdDelay, QStringLiteral("Command delay:"));
    storeDelay(f.arbDelay, gArbDownloadDelay, QStringLiteral("Waveform Download delay:"));
    storeDelay(f.sliderDelay, gVSliderDelay, QStringLiteral("Volt Slider delay:"));
    gShowEntryErrors = f.entryErrors;
    gAutoRefresh = f.autoRefresh;
    gVivuOption = f.vivu;
    // Called at every store, even if the option did not change, and after gVivuOption has its new
    // value.
    if (vivuHook())
        vivuHook()(gVivuOption);
    storeAverage(f.voltAverage, gVoltAverage);
    storeAverage(f.currAverage, gCurrAverage);
}

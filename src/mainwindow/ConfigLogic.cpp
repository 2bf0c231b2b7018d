#include "ConfigLogic.h"
#include <core/LineEnds.h>
#include <core/NumberEntry.h>
#include <core/CommandServices.h>
#include <core/Discovery.h>
#include <core/Numbers.h>
#include <core/SourceCodes.h>
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <cmath>

namespace {


QString display(double v, const char* mask)
{
    return numtext::formatMask(v, QString::fromLatin1(mask), numtext::workstationDecimalChar());
}

bool hasLink() { return gInterfaceType != LinkKind::None; }

QString ask(const QString& cmd) { return Query(0, cmd, 1); }

// Firmware thresholds are compared as singles, as the revision is kept.
bool firmwareAtLeast(float rev) { return gFirmwareRev >= rev; }

const std::array<const char*, ConfigOptionBoxes> kOptionCaptions = {
    "Language (-QF)",
    "Phase Mode (-QR)",
    "Advanced Features (-QU)",
    "RTCA/DO160 (-QA)",
    "MIL-STD 704 D,E (-QC)",
    "IEC411",
    "Watt Hour Meter (-QS)",
    "Clock/Lock Master (-QM)",
    "Clock/Lock Auxiliary (-QN)",
    "MIL-STD 704 A-F (-QD)",
    "Airbus ABD0100.1.8 (-QG)",
    "-QP",
    "-QL",
    "Boeing 787B3-0147 (-QJ)",
    "Airbus AMD24 (-QH)",
    "Airbus ABD0100.1.8.1 (-QE)",
    "-QK",
    "QT",
};

// The operator's names of the user-limit fields, for the refusal texts.
const std::array<const char*, ConfigUserLimitFields> kUserLimitNames = {
    "Upper Freq Limit",
    "Lower Freq Limit",
    "AC Volt Limit (high range)",
    "AC Volt Limit (low range)",
    "+DC Volt Limit (high range)",
    "+DC Volt Limit (low range)",
    "-DC Volt Limit (high range)",
    "-DC Volt Limit (low range)",
};

const char* const kWillNotClose = "Window will not close.";

}  // namespace

bool OptionFieldSet(const QString& reply, int index)
{
    if (reply.isEmpty() || index < 0)
        return false;
    const QStringList fields = reply.split(QLatin1Char(','));
    if (index >= fields.size())
        return false;
    return ReplyFieldIsSet(fields.at(index));
}

std::array<QString, ConfigUserLimitFields> UserLimitResetTexts()
{
    return {display(gFreqMax, "###0.0"),         display(gFreqMin, "###0.0"),
            display(gAcVoltLimitHigh, "##0.0"),  display(gAcVoltLimitLow, "##0.0"),
            display(gDcVoltLimitHigh, "##0.0"),  display(gDcVoltLimitLow, "##0.0"),
            display(gDcNegVoltLimitHigh, "##0.0"), display(gDcNegVoltLimitLow, "##0.0")};
}

UserLimitCheck CheckUserLimits(const ConfigEntries& e)
{
    UserLimitCheck out;
    const auto refuse = [&](const QString& line) {
        out.accepted = false;
        out.message = QStringLiteral("Sorry. User data entry error.") + CrLf + line + CrLf + kWillNotClose;
        return out;
    };

    // Every field must hold a number; a typing slip is not stored as 0.
    // The number is taken to the one decimal the fields show it with, so
    // the limit in force is the one the dialog shows when it opens again.
    std::array<float, ConfigUserLimitFields> typed{};
    for (int k = 0; k < ConfigUserLimitFields; ++k) {
        const std::optional<AcceptedEntry> a =
            AcceptEntry(e.userLimitTexts[size_t(k)], QStringLiteral("##0.0"), numtext::workstationDecimalChar());
        if (!a || !std::isfinite(float(a->value)))
            return refuse(QStringLiteral("%1 is not a number.").arg(QLatin1String(kUserLimitNames[size_t(k)])));
        typed[size_t(k)] = float(a->value);
    }

    // Frequencies and positive voltages are magnitudes; the negative DC
    // bounds are stored negative whatever sign was typed.
    out.limits = gUserLimits;
    for (int k = 0; k <= 5; ++k)
        out.limits[size_t(k)] = std::fabs(typed[size_t(k)]);
    out.limits[6] = -std::fabs(typed[6]);
    out.limits[7] = -std::fabs(typed[7]);

    if (out.limits[1] > out.limits[0])
        return refuse(QStringLiteral("Upper Freq Limit must be greater than lower Freq limit."));

    // Keep the limits inside the source's.
    if (out.limits[0] > gFreqMax) {
        out.limits[0] = gFreqMax;
        out.limitsChanged = true;
    }
    if (out.limits[1] < gFreqMin) {
        out.limits[1] = gFreqMin;
        out.limitsChanged = true;
    }
    if (out.limits[2] > gAcVoltLimitHigh) {
        out.limits[2] = gAcVoltLimitHigh;
        out.limitsChanged = true;
    }
    if (out.limits[3] > gAcVoltLimitLow) {
        out.limits[3] = gAcVoltLimitLow;
        out.limitsChanged = true;
    }
    // Bringing one bound inside the source's range must not leave the lower
    // frequency above the upper one (no frequency could be set then).
    if (out.limits[1] > out.limits[0])
        return refuse(QStringLiteral("The frequency limits must lie within the AC source's range of %1 to %2 Hz.")
                          .arg(display(gFreqMin, "###0.0"), display(gFreqMax, "###0.0")));

    bool any = false;
    for (int k = 0; k < ConfigAllowedModes; ++k) {
        out.allowedModes[size_t(k)] = e.allowedModes[size_t(k)];
        any = any || e.allowedModes[size_t(k)];
    }
    if (!any) {
        out.accepted = false;
        out.message = QStringLiteral("Error. You must at least allow one output mode.") + CrLf + kWillNotClose;
        return out;
    }
    out.accepted = true;
    return out;
}

QString LanSummaryText()
{
    if (!hasLink())
        return QStringLiteral("Program is in simulation mode. No interface available") + CrLf +
               QStringLiteral("to power source to query this information.");
    QString t = QStringLiteral("User LAN Settings:");
    t += CrLf + QStringLiteral("IP Address = ") + ask("syst:comm:lan:addr?");
    t += CrLf + QStringLiteral("Gateway = ") + ask("syst:comm:lan:gwad?");
    t += CrLf + QStringLiteral("Host bits = ") + ask("syst:comm:lan:hbits?");
    t += CrLf;
    t += CrLf + QStringLiteral("Network Connection Settings:");
    t += CrLf + QStringLiteral("IP Address = ") + ask("syst:comm:lan:addr? ncon");
    t += CrLf + QStringLiteral("Gateway = ") + ask("syst:comm:lan:gwad? ncon");
    t += CrLf + QStringLiteral("Host bits = ") + ask("syst:comm:lan:hbits? ncon");
    t += CrLf + QStringLiteral("Socket port = ") + ask("syst:comm:lan:port?");
    return t;
}

// ---------------------------------------------------------------------------

void ConfigSession::load()
{
    m_applied = false;
    m_syncMarked = m_trigMarked = m_holdoffMarked = false;
    m_rec = ConfigRecord();
    // The pending choices start as what was shown, also when a failure ends
    // the load early.
    struct SyncPending {
        ConfigSession& s;
        ~SyncPending()
        {
            s.m_sync = s.m_rec.sync;
            s.m_trig = s.m_rec.trigMode;
            s.m_holdoff = s.m_rec.relayHoldoff;
            s.m_thd = s.m_rec.thdMode;
            s.m_ri = s.m_rec.riMode;
            s.m_ascii = s.m_rec.ascii;
        }
    } syncPending{*this};

    const bool link = hasLink();
    ConfigRecord& r = m_rec;

    for (int k = 0; k < ConfigOptionBoxes; ++k)
        r.optionCaptions[size_t(k)] = QString::fromLatin1(kOptionCaptions[size_t(k)]);
    r.lanOptionBoxVisible = firmwareAtLeast(0.25f);

    // The source's clock synchronisation is read back, not changed; a
    // read-back that gets no reply keeps the setting in force (one box at
    // the end names what went unanswered).
    const ReadBackRound readBacks;
    if (link) {
        if (const std::optional<QString> reply = AskReadBack(QStringLiteral("freq:mode?"))) {
            const SyncMode mode = SyncModeFromReply(*reply);
            gLineSync = mode == SyncMode::Line;
            gAuxSync = mode == SyncMode::Auxiliary;
        }
    }
    r.sync = gAuxSync ? SyncMode::Auxiliary : gLineSync ? SyncMode::Line : SyncMode::Internal;

    r.phaseText = QString::number(gPhaseLimit);
    r.phaseModeBoxEnabled = gPhaseLimit != 0;

    if (gInterfaceType == LinkKind::Lan) {
        r.asciiEnabled = false;
        r.ascii = true;
    } else {
        r.asciiEnabled = true;
        r.ascii = gAsciiMeasMode;
    }
    r.trigMode = gTrigOutMode;

    const QChar dec = numtext::workstationDecimalChar();
    r.modelText = QStringLiteral("AC source model = ") + GetModelName();
    r.serialText = QStringLiteral("Serial number = ") + gSerialNumber;
    r.revisionText = QStringLiteral("Rev = ") + numtext::shortestText(gFirmwareRev, dec);
    r.partNumberText = QStringLiteral("FW P/N = ") + gFirmwarePartNumber;
    r.seriesVisible = IsSecondSeriesSource();
    r.seriesText = r.seriesVisible ? QStringLiteral("Series II") : QString();

    gPowerRating = CalcPowerRating(gModelIndex, gCurrentLimit, gAcVoltLimitLow);
    r.limitTexts = {display(gFreqMax, "###0.0"),        display(gFreqMin, "##0.0"),
                    display(gAcVoltLimitHigh, "##0.0"), display(gAcVoltLimitLow, "##0.0"),
                    display(gCurrentLimit, "##0.00"),   display(gPowerRating, "##0")};
    r.systemSetting = gSystemSetting;

    for (int k = 0; k < ConfigOptionBoxes; ++k)
        r.optionTicked[size_t(k)] = gOptions.field(k);

    for (int k = 0; k < ConfigUserLimitFields; ++k)
        r.userLimitTexts[size_t(k)] = display(gUserLimits[size_t(k)], "##0.0");
    for (int k = 0; k < ConfigAllowedModes; ++k)
        r.allowedModes[size_t(k)] = gAllowedModes[size_t(k)];

    if (firmwareAtLeast(0.02f)) {
        r.controllerVisible = true;
        const bool aux =
            link && ReplyHoldsKeyword(AskReadBack(QStringLiteral("syst:cont?")).value_or(QString()), QLatin1StringView("AUX"));
        r.controllerState = aux ? QStringLiteral("AUX") : QStringLiteral("MASTER");
    } else {
        r.controllerVisible = false;
        r.controllerState = QStringLiteral("MASTER");
    }
    if (firmwareAtLeast(0.02f)) {
        r.thdVisible = true;
        // Not read: no mode is shown, and any the operator picks is sent.
        r.thdMode = ThdMode::RmsQuare;
        if (link) {
            const std::optional<QString> reply = AskReadBack(QStringLiteral("meas:thd:mode?"));
            r.thdMode = reply ? std::optional<ThdMode>(ThdModeFromReply(*reply)) : std::nullopt;
        }
    } else {
        r.thdVisible = false;
        r.thdMode.reset();
    }

    const bool aux = gOptions[Option::ClockAux];
    r.syncLineEnabled = !aux;
    r.syncAuxEnabled = aux;

    r.showEntryErrors = gShowEntryErrors;
    r.relayHoldoff = gRelayHoldoff;
    r.riMode = gRiMode;
    r.lanSettingsVisible = gOptions[Option::Lan];

    // "*opt?" answers one flag per option, so the QT option is its field of
    // the reply, read by the same rule as every other option flag. With no
    // link the box is ticked.
    const int qt = toStored(Option::QT);
    r.optionTicked[size_t(qt)] = link ? OptionFieldSet(AskReadBack(QStringLiteral("*opt?")).value_or(QString()), qt) : true;
}

void ConfigSession::pickSync(SyncMode mode)
{
    m_sync = mode;
    m_syncMarked = true;
}

void ConfigSession::pickTrigMode(TrigOutMode mode)
{
    m_trig = mode;
    m_trigMarked = true;
}

// The THD calculation, the remote inhibit and the measurement transfer mode
// act on the source as the operator picks them; a pick of what is already
// in force sends nothing.
void ConfigSession::pickThdMode(ThdMode mode)
{
    if (m_thd == mode)
        return;
    m_thd = mode;
    if (firmwareAtLeast(0.02f) && hasLink())
        SendCommand(0, "meas:thd:mode " + CommandWord(mode));
}

void ConfigSession::pickRemoteInhibit(RemoteInhibit mode)
{
    if (m_ri == mode)
        return;
    m_ri = mode;
    if (hasLink())
        SendCommand(0, "outp:ri:mode " + CommandWord(mode));
    gRiMode = mode;
}

void ConfigSession::setAscii(bool on)
{
    if (m_ascii == on)
        return;
    m_ascii = on;
    gAsciiMeasMode = on;
    if (hasLink())
        SendCommand(0, on ? QStringLiteral("meas:array:mode asc") : QStringLiteral("meas:array:mode bin"));
}

std::optional<QString> ConfigSession::enterRelayHoldoff(const QString& text)
{
    float v = 0;
    if (TryParseSingle(text, v)) {
        const double whole = std::floor(double(v));
        if (whole >= 0 && whole <= 1000) {
            m_holdoff = int(whole);
            m_holdoffMarked = true;
            return std::nullopt;
        }
    }
    return QString::number(m_holdoff);
}

ConfigApplyResult ConfigSession::apply(const ConfigEntries& entries)
{
    if (m_applied)
        return ConfigApplyResult::Accepted;

    // Check first: a refused close sends and stores nothing.
    const UserLimitCheck check = CheckUserLimits(entries);
    if (!check.accepted) {
        dialogs().message(check.message, gAppTitle, MsgIcon::Exclamation);
        return ConfigApplyResult::Refused;
    }

    const bool link = hasLink();

    // Clock synchronisation, with the source's verdict.
    if (syncChanged()) {
        gLineSync = m_sync == SyncMode::Line;
        gAuxSync = m_sync == SyncMode::Auxiliary;
        if (link) {
            SendCommand(0, "FREQ:MODE " + CommandWord(m_sync));
            if (m_sync == SyncMode::Line)
                Wait(0.8);
            QString errors = ReadErrorQueue();
            if (!errors.isEmpty()) {
                if (errors.startsWith(CrLf))
                    errors.remove(0, 2);
                dialogs().message(errors + CrLf + QStringLiteral("External Sync signal or -QV option not found!") +
                                      CrLf + QStringLiteral("Clock mode set back to internal."),
                                  gAppTitle, MsgIcon::Exclamation);
            }
            SendCommand(0, QStringLiteral("*CLS"));
            if (!errors.isEmpty()) {
                // The source refused the mode: keep what it actually runs
                // with, so the panel does not show a sync that is not there.
                // With no reply, the mode shown at the opening is taken:
                // the refused one is not in force.
                const ReadBackRound readBack;
                const std::optional<QString> reply = AskReadBack(QStringLiteral("freq:mode?"));
                const SyncMode mode = reply ? SyncModeFromReply(*reply) : m_rec.sync;
                gLineSync = mode == SyncMode::Line;
                gAuxSync = mode == SyncMode::Auxiliary;
            }
        }
    }

    if (trigModeChanged() && link) {
        SendCommand(0, "outp:ttlt:mode " + CommandWord(m_trig));
        gTrigOutMode = m_trig;
    }

    if (holdoffChanged()) {
        gRelayHoldoff = m_holdoff;
        SendCommand(0, QStringLiteral("pons:relay:hold ") + FormatForInstrument(gRelayHoldoff / 1000.0, "0.000"));
    }

    gUserLimits = check.limits;
    gAllowedModes = check.allowedModes;
    if (check.limitsChanged)
        dialogs().message(QStringLiteral("Warning. Program made changes to User Limits") + CrLf +
                              QStringLiteral("to avoid conflicts !"),
                          gAppTitle, MsgIcon::Information);

    gShowEntryErrors = entries.showEntryErrors;
    gDialogResult = true;
    m_applied = true;
    return ConfigApplyResult::Accepted;
}

void ConfigSession::cancel()
{
    gDialogResult = false;
}

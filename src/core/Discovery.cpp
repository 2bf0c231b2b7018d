#include "Discovery.h"
#include "CommandServices.h"
#include "LinkHealth.h"
#include "Numbers.h"
#include "RuntimeError.h"
#include "SourceCodes.h"
#include "SourceModel.h"
#include "SourceState.h"
#include "UiHooks.h"
#include "WaveformCatalog.h"
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <cmath>
#include <optional>
#include <utility>

namespace {
// The read-back queries that went unanswered since the limits were last
// read, each once, in the order asked.
QStringList& unansweredReadBacks()
{
    static QStringList list;
    return list;
}
// The read-backs the operator was told of since the link was opened.
QStringList& toldReadBacks()
{
    static QStringList list;
    return list;
}
// Read-back rounds under way (ReadBackRound).
int g_rounds = 0;
QString ask(const QString& cmd)
{
    const QString reply = Query(0, cmd, 1);
    if (LastQueryUnanswered() && !unansweredReadBacks().contains(cmd))
        unansweredReadBacks() << cmd;
    return reply;
}
// The reply, or nothing when none came (or none could be asked): what the
// query reads then keeps the value in force. An empty line is a reply.
std::optional<QString> answer(const QString& cmd)
{
    const QString reply = ask(cmd);
    if (LastQueryUnanswered() || TrafficRefused())
        return std::nullopt;
    return reply;
}
double val(const QString& r) { return ReplyValue(r); }
// Stores the reply's number; a reply that starts with no number keeps the
// value in force.
template <typename T>
void setFrom(T& target, const QString& r)
{
    if (const auto v = ReplyNumber(r))
        target = T(*v);
}
}

QStringList TakeUnansweredReadBacks() { return std::exchange(unansweredReadBacks(), QStringList()); }

QString UnansweredReadBacksText(const QStringList& queries)
{
    return "The AC source did not answer " + queries.join(", ") +
           " in time.\r\nWhat these read was taken as no reply: check the source's options, "
           "phase count and settings before a test.";
}

void TellUnansweredReadBacks()
{
    QStringList missed;
    for (const QString& q : TakeUnansweredReadBacks())
        if (!toldReadBacks().contains(q))
            missed << q;
    // A link that went down has been reported: that box says it all.
    if (missed.isEmpty() || LinkIsDown())
        return;
    toldReadBacks() << missed;
    dialogs().message(UnansweredReadBacksText(missed), gAppTitle, MsgIcon::Exclamation);
}

void ForgetToldReadBacks() { toldReadBacks().clear(); }

std::optional<QString> AskReadBack(const QString& query) { return answer(query); }

ReadBackRound::ReadBackRound() { ++g_rounds; }

ReadBackRound::~ReadBackRound()
{
    if (--g_rounds == 0)
        TellUnansweredReadBacks();
}

int CountListItems(const QString& list) { return int(list.count(',')) + 1; }

int ApplyOptionReply(const QString& reply)
{
    // Each field the reply carries sets its flag; the flags past its last
    // field keep their values. A field is set when it is no zero, however
    // the source writes the number ("0", "+0", "+0.000000E+00"); an empty
    // reply is one field that is no zero: it sets the first flag and keeps
    // the rest.
    const QStringList fields = reply.split(',');
    int extra = 0;
    for (int k = 0; k < fields.size(); ++k) {
        if (k >= OptionCount) {
            ++extra;
            continue;
        }
        gOptions.field(k) = ReplyFieldIsSet(fields[k]);
    }
    return extra;
}

void QuerySourceLimits(int modelIndex)
{
    // Without traffic every reply would be empty: the limits in force stay.
    // So too inside another query (its send or its wait), where each query
    // answers empty at once.
    if (TrafficRefused() || QueryInProgress())
        return;
    unansweredReadBacks().clear();
    const ReadBackRound round;
    ui::SetStatusText(1, "Analyzing AC Source Hardware Configuration...");
    ui::ShowBusyPointer();
    gConfigBusy = true;
    programClock().processEvents();
    ReadErrorQueue();

    // The frequency bounds the source reports; a 0 is asked once more.
    auto askBound = [](const char* query, float& target) {
        for (int attempt = 0; attempt < 2 && (attempt == 0 || target == 0); ++attempt) {
            const QString reply = ask(query);
            if (reply.size() > 1)
                setFrom(target, reply);
        }
    };
    auto askLimit = [](const char* query, float& target) {
        const QString reply = ask(query);
        if (reply.size() > 1)
            setFrom(target, reply);
    };
    askBound("freq? max", gFreqQueryMax);
    askLimit("lim:freq:high?", gFreqMax);
    askBound("freq? min", gFreqQueryMin);
    askLimit("lim:freq:low?", gFreqMin);

    QString r;
    r = ask("source:mode?");
    if (const auto mode = OutputModeFromReply(r))
        gOutputMode = *mode;
    r = ask("lim:volt:high?");
    if (r.size() > 2) {
        if (gOutputMode == OutputMode::Dc) {
            setFrom(gDcVoltLimitHigh, r);
            // The negative limit is the same magnitude below zero.
            gDcNegVoltLimitHigh = -std::fabs(gDcVoltLimitHigh);
        } else {
            setFrom(gAcVoltLimitHigh, r);
        }
    }
    r = ask("lim:volt:low?");
    if (r.size() > 2) {
        if (gOutputMode == OutputMode::Dc) {
            setFrom(gDcVoltLimitLow, r);
            // The negative limit is the same magnitude below zero.
            gDcNegVoltLimitLow = -std::fabs(gDcVoltLimitLow);
        } else {
            setFrom(gAcVoltLimitLow, r);
        }
    }
    r = ask("inst:nsel 1;:curr? max");
    if (r.size() > 1 && ReplyNumber(r)) {
        gCurrentMax = float(val(r));
        const QString range = ask("volt:range?");
        if (range.size() > 1 && float(val(range)) == gAcVoltLimitHigh)
            gCurrentMax *= 2;
    }
    askLimit("lim:curr?", gCurrentLimit);

    const std::optional<QString> config = answer("syst:conf?");
    r = config.value_or(QString());
    if (!config) {
        // No reply: the setting in force stays.
    } else if (ReplyHoldsKeyword(r, QLatin1StringView("AUX"))) {
        gSystemSetting = "AUX";
    } else {
        // The keyword after the reply's numbers ("+1,+0,NONE"), as the
        // source may write it: blanks and line ends around it, any case.
        QString s = r.trimmed().right(7);
        int c = s.indexOf(',');
        if (c >= 0)
            s = s.mid(c + 1);
        c = s.indexOf(',');
        if (c >= 0)
            s = s.mid(c + 1);
        gSystemSetting = s.section(',', -1).trimmed().toUpper();
    }

    // Each field beyond the known options is reported on its own.
    const std::optional<QString> options = answer("*opt?");
    const int extra = options ? ApplyOptionReply(*options) : 0;
    for (int k = OptionCount; k < OptionCount + extra; ++k)
        dialogs().message(QString("Field %1 of the AC source's option reply has no option of the program "
                                  "(it knows %2); the field was ignored.").arg(k + 1).arg(OptionCount),
                          gAppTitle, MsgIcon::Critical);

    r = ask("lim:phase?");
    if (ReplyNumber(r))
        gPhaseLimit = int(numtext::roundHalfEven(val(r)));

    gPowerRating = gAcVoltLimitLow * gCurrentLimit;
    if (modelIndex == 6 || modelIndex == 7 || modelIndex == 8)
        gPowerRating *= 2;

    const std::optional<QString> outputs = answer("syst:conf:nout?");
    r = outputs.value_or(QString());
    if (!outputs) {
        // No reply: the phase count in force stays.
    } else if (FixedPhaseReply(r)) {
        gMultiPhase = gPhaseLimit != 0;
        gThreePhase = gMultiPhase ? PhaseMode::Three : PhaseMode::Single;
    } else if (OutputCountFromReply(r).value_or(1) >= 2) {
        gMultiPhase = true;
        gThreePhase = PhaseMode::Three;
    } else {
        gMultiPhase = gOptions[Option::PhaseMode];
        gThreePhase = PhaseMode::Single;
    }

    if (const auto mode = answer("outp:ttlt:mode?"))
        gTrigOutMode = TrigOutModeFromReply(*mode);

    r = ask("syst:vers?").trimmed();
    if (r.size() > 2)
        gScpiVersion = r;

    gConfigBusy = false;
    ClampUserLimits();
    if (gInterfaceType == LinkKind::Rs232)
        SendCommand(0, "syst:rwl");

    // The hold-off is waited after every relay switch: a reply outside the
    // range the source can be set to is brought inside it, so no reply
    // holds the program for longer than a second.
    r = ask("pons:relay:hold?");
    if (const auto v = ReplyNumber(r); v && std::isfinite(*v))
        gRelayHoldoff = int(std::floor(qBound(0.0, *v * 1000, double(RelayHoldoffMaxMs)) + 1e-9));

    if (!TrafficRefused())
        ui::SetStatusText(1, "Query of AC source limits done...");
    ui::ShowNormalPointer();
}

// The waveform a "func?" reply names (the standard ones, else the user
// waveform of the catalog with its first 12 characters).
static void applyWaveform(PhaseSettingRec& ph, QString func)
{
    const int lf = func.indexOf('\n');
    if (lf >= 0)
        func.truncate(lf);
    func = func.trimmed().toUpper();
    if (func == "SIN" || func == "SINE" || func == "SINUSOID") {
        ph.WaveIndex = SineSlot;
    } else if (func == "SQU" || func == "SQUARE") {
        ph.WaveIndex = SquareSlot;
    } else if (func == "CSINUSOID" || func == "CLIPPED") {
        ph.WaveIndex = ClippedSineSlot;
    } else {
        const QString key = func.left(12).toUpper();
        for (int i = 3; i <= gWaveformLast; ++i)
            if (gWaveformNames[i] == key)
                ph.WaveIndex = i;
    }
}

static bool applyMode(const QString& r)
{
    const auto mode = OutputModeFromReply(r);
    if (mode)
        gOutputMode = *mode;
    return mode.has_value();
}

namespace {
void readSourceSettings(int modelIndex);
}

void QuerySourceSettings(int modelIndex)
{
    if (gReadStateBusy) {
        gReadStateBusy = false;
        return;
    }
    // Without traffic every reply would be empty: the settings in force stay.
    // So too inside another query (its send or its wait), where each query
    // answers empty at once (and each command of the read-back would be
    // dropped).
    if (TrafficRefused() || QueryInProgress())
        return;
    gReadStateBusy = true;
    const ReadBackRound round;
    ui::SetStatusText(1, "Obtaining AC source steady state settings...");
    ui::ShowBusyPointer();
    try {
        readSourceSettings(modelIndex);
        if (!TrafficRefused())
            ui::SetStatusText(1, "Ready...");
    } catch (const RuntimeError& e) {
        // What was read before the failure stays.
        dialogs().message(e.description, gAppTitle, MsgIcon::Critical);
        ui::SetStatusText(1, "Query of AC source steady state settings failed...");
    }
    ui::ShowNormalPointer();
    gReadStateBusy = false;
}

namespace {

void readSourceSettings(int modelIndex)
{
    Wait(0.3);
    ReadErrorQueue();

    const std::optional<QString> mode = answer("source:mode?");
    QString r = mode.value_or(QString());
    if (!r.isEmpty()) {
        if (!applyMode(r))
            applyMode(ask("source:mode?"));
    } else if (mode || gFirmwareRev == 0.03f) {
        // Firmware 0.03 leaves the query unanswered in AC+DC mode.
        gOutputMode = gFirmwareRev == 0.03f ? OutputMode::AcDc : OutputMode::Ac;
    }
    r = ask("freq?");
    if (!r.isEmpty())
        setFrom(gFrequency, r);
    else
        ReadErrorQueue();
    // Each setting that gets no reply keeps the value in force (the
    // operator is told which, once).
    if (const auto sync = answer("freq:mode?")) {
        gLineSync = ReplyHoldsKeyword(*sync, QLatin1StringView("SENS"));
        gAuxSync = ReplyHoldsKeyword(*sync, QLatin1StringView("AUX"));
    }
    if (const auto range = answer("volt:rang?")) {
        const float high = gOutputMode == OutputMode::Dc ? gDcVoltLimitHigh : gAcVoltLimitHigh;
        gVoltRange = float(val(*range)) == high ? VoltRange::High : VoltRange::Low;
    }
    if (const auto prot = answer("curr:prot:stat?"))
        gCurrProtOn = ProtectionFromReply(*prot);
    if (const auto sense = answer("volt:sens?"))
        gExtSense = SenseFromReply(*sense);
    if (const auto coupling = answer("sens:coup?"))
        gSenseCoupDC = CouplingFromReply(*coupling);
    if (const auto inhibit = answer("outp:ri:mode?"))
        gRiMode = RemoteInhibitFromReply(*inhibit);
    if (const auto alc = answer("volt:alc?"))
        gAlcMode = AlcModeFromReply(*alc);
    if (const auto relay = answer("outp?"))
        gOutputOn = RelayFromReply(*relay);
    r = ask("curr:prot:del?");
    setFrom(gCurrProtDelay, r);
    if (const auto outputs = answer("syst:conf:nout?")) {
        if (OutputCountFromReply(*outputs).value_or(1) >= 2)
            gThreePhase = PhaseMode::Three;
        else if (FixedPhaseReply(*outputs))
            gThreePhase = gPhaseLimit != 0 ? PhaseMode::Three : PhaseMode::Single;
        else
            gThreePhase = PhaseMode::Single;
    }

    QueryWaveformCatalog(modelIndex);

    for (int p : PhasesInUse(modelIndex)) {
        PhaseSettingRec& ph = gPhaseSettings[p];
        SendCommand(0, "inst:nsel " + QString::number(p + 1));
        const QString volt = ask("volt?");
        std::optional<QString> func = QStringLiteral("SIN");
        QString thd;
        if (gOptions[Option::Advanced]) {
            func = answer("func?");
            thd = ask("func:csin? thd");
        }
        const QString curr = ask("curr?");
        const QString phas = ask("phas?");
        if (!volt.isEmpty()) {
            if (gOutputMode == OutputMode::Ac) {
                setFrom(ph.ACVolt, volt);
            } else if (gOutputMode == OutputMode::Dc) {
                setFrom(ph.DCVolt, volt);
            } else if (gOutputMode == OutputMode::AcDc) {
                setFrom(ph.ACVolt, volt);
                if (const auto offs = answer("volt:offs?"))
                    ph.DCOffset = offs->isEmpty() ? 0 : float(val(*offs));
            }
        }
        setFrom(ph.CurrLimit, curr);
        setFrom(ph.PhaseAngle, phas);
        if (func)
            applyWaveform(ph, *func);
        if (!thd.isEmpty())
            ph.ClipThd = int(std::floor(val(thd)));
    }
    GetMaxVoltages(3);
}

}  // namespace

void GetMaxVoltages(int phaseSel)
{
    if (gInterfaceType == LinkKind::None) {
        const float v = SimulatedMaxVoltage();
        if (phaseSel == 3) {
            if (gThreePhase == PhaseMode::Single)
                gMaxVoltages[0] = v;
            else
                gMaxVoltages = {v, v, v};
        } else if (phaseSel >= 0 && phaseSel <= 2) {
            gMaxVoltages[phaseSel] = v;
        }
        return;
    }
    // A reply that is missing or 0 keeps the value in force, so one lost
    // reply never clamps later entries to 0 V.
    auto store = [](int p, const QString& r) {
        if (!r.isEmpty() && val(r) != 0)
            gMaxVoltages[p] = float(val(r));
    };
    if (phaseSel == 3 && gThreePhase == PhaseMode::Single) {
        store(0, ask("volt? max"));
    } else if (phaseSel == 3) {
        for (int p = 0; p <= 2; ++p)
            store(p, ask(p == 0 ? QString("inst:coup none;:inst:nsel 1;:volt? max")
                                : "inst:nsel " + QString::number(p + 1) + ";:volt? max"));
    } else if (phaseSel >= 0 && phaseSel <= 2) {
        store(phaseSel, ask("inst:coup none;:inst:nsel " + QString::number(phaseSel + 1) + ";:volt? max"));
    }
}

#include "WaveformCatalog.h"
#include "CommandServices.h"
#include "Discovery.h"
#include "Lan.h"
#include "LinkHealth.h"
#include "Links.h"
#include "Numbers.h"
#include "RuntimeError.h"
#include "SourceModel.h"
#include "SourceState.h"
#include "UiHooks.h"
#include <platform/Dialogs.h>
#include <platform/Gpib.h>
#include <cmath>

QList<int> PhasesInUse(int modelIndex)
{
    if (gThreePhase == PhaseMode::Single)
        return {0};
    if (IsSplitPhase(modelIndex))
        return {0, 2};
    return {0, 1, 2};
}

void ClearWaveformNames(int first, int last)
{
    for (int i = qMax(0, first); i <= last && i < WaveformSlots; ++i)
        gWaveformNames[i].clear();
}

void QueryWaveformCatalog(int modelIndex)
{
    // Without traffic the reply would be empty: the names known stay.
    if (TrafficRefused())
        return;
    // A step that gets no reply keeps what is in force (the user waveforms
    // known, a phase's distortion), and the operator is told which.
    const ReadBackRound round;
    ui::ShowBusyPointer();
    gCatalogBusy = true;
    if (gOptions[Option::Advanced]) {
        try {
            const std::optional<QString> catalog = AskReadBack("trac:cat?");
            QString reply = catalog.value_or(QString());
            const int lf = reply.indexOf('\n');
            if (lf >= 0)
                reply.truncate(lf);
            reply = reply.size() > 31 ? reply.mid(32) : QString();
            // No reply: the names known stay.
            if (catalog)
                ClearWaveformNames(3, gWaveformLast);
            int next = 3;
            while (!reply.isEmpty()) {
                const int comma = reply.indexOf(',');
                const QString item = comma >= 0 ? reply.left(comma) : reply;
                if (item.size() < 2)
                    throw RuntimeError(rterr::Overflow, "catalog item too short");
                if (next >= WaveformSlots)
                    throw RuntimeError(rterr::SubscriptOutOfRange, "Subscript out of range");
                gWaveformNames[next++] = item.mid(1, item.size() - 2).toUpper();
                if (comma < 0)
                    break;
                reply = reply.mid(comma + 1);
            }
            for (int p : PhasesInUse(modelIndex)) {
                const std::optional<QString> r =
                    AskReadBack("inst:nsel " + QString::number(p + 1) + ";:func:csin? thd");
                if (r)
                    gPhaseSettings[p].ClipThd = r->isEmpty() ? 0 : int(std::floor(ReplyValue(*r)));
            }
        } catch (const RuntimeError&) {
            ui::SetStatusText(1, "Query of AC source waveform catalog failed...");
        }
    }
    // Inside the read-back of the settings the pointer stays busy: that
    // read-back puts the normal pointer back when it ends, not here, while
    // the phases are still being read.
    if (!gReadStateBusy)
        ui::ShowNormalPointer();
    gCatalogBusy = false;
}

static void sendWhole(const QString& cmd, bool traced)
{
    switch (gInterfaceType) {
    case LinkKind::Gpib:
        gpib::Send(gGpibBoard, gpib::Addr4882_t(gGpibAddress), cmd.toLatin1(), gpib::NLend);
        break;
    case LinkKind::Lan:
        if (traced)
            SendCommand(0, cmd);
        else
            LanSend(ports().lanSocket, cmd);
        break;
    default:
        if (traced)
            SendCommand(0, cmd);
        else
            SerialSend(cmd);
        break;
    }
}

bool DownloadWaveform(const QString& name, int lastIndex, const float* data, DataErrorRead dataErrors, bool* defined)
{
    if (defined)
        *defined = false;
    // The name goes into a command: nothing that could end or split it may
    // pass. Which names the source keeps is the source's to say.
    if (const std::optional<QString> problem = WaveformCommandProblem(name)) {
        dialogs().message(*problem, gAppTitle, MsgIcon::Exclamation);
        return false;
    }
    // Refused traffic (a lost link, the program closing) is no transfer.
    if (TrafficRefused())
        return false;
    // Asked inside another request's wait, the announcement would be
    // dropped while the data message, which bypasses the services, went
    // out: no part of the transfer is sent.
    if (gQueryBusy) {
        NoteCommandDropped();
        return false;
    }
    try {
        sendWhole("trac:def " + name, true);
        DelayMs(gArbDownloadDelay);
        const QString errors = ReadErrorQueue();
        if (!errors.isEmpty()) {
            if (errors.contains("-254")) {
                dialogs().message("AC Source waveform memory is full. Please\r\nfree up custom waveform registers.\r\n" + errors,
                                  gAppTitle, MsgIcon::Information);
                return false;
            }
            dialogs().message(name + ": " + errors, gAppTitle, MsgIcon::Information);
            SendCommand(0, "*cls");
        }
        if (defined)
            *defined = true;
        // Traffic refused since (the window's opening stopped, the link
        // lost): no data message goes out after it.
        if (TrafficRefused())
            return false;
        QString cmd = "trac:data " + name;
        cmd.reserve(cmd.size() + (lastIndex + 1) * 8);
        for (int i = 0; i <= lastIndex; ++i)
            cmd += ',' + FormatForInstrument(data[i], "0.0###");
        sendWhole(cmd, false);
        // A refused data message is a failed transfer, not a sent waveform.
        if (dataErrors == DataErrorRead::Here) {
            const QString refused = ReadErrorQueue();
            if (!refused.isEmpty()) {
                dialogs().message(name + ": " + refused, gAppTitle, MsgIcon::Information);
                return false;
            }
        }
        // A link lost on the way leaves no error to read, and no waveform.
        return !TrafficRefused();
    } catch (const RuntimeError& e) {
        dialogs().message(e.description, gAppTitle, MsgIcon::Information);
        return false;
    }
}

bool UseAsciiDownload() { return true; }

std::optional<QString> WaveformNameProblem(const QString& name, bool anyCase)
{
    const ushort first = name.isEmpty() ? 0 : (anyCase ? name[0].toUpper() : name[0]).unicode();
    if (first < 'A' || first > 'Z')
        return "First character of waveform name must be alpha character A-Z\r\nTransfer of " + name + " cancelled.";
    for (QChar c : name) {
        const ushort u = c.unicode();
        const bool allowed = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
        if (!allowed)
            return "Waveform name may hold only letters, digits and underscores\r\nTransfer of " + name + " cancelled.";
    }
    if (name.size() > 12)
        return "Waveform name may hold at most 12 characters\r\nTransfer of " + name + " cancelled.";
    return std::nullopt;
}

std::optional<QString> WaveformCommandProblem(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("A waveform needs a name\r\nTransfer cancelled.");
    for (QChar c : name) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7f || c.isSpace() || u == ';' || u == ',' || u == '"' || u == '\'')
            return "Waveform name may not hold \";\", \",\", quotes, blanks or line ends\r\nTransfer of " + name +
                   " cancelled.";
    }
    return std::nullopt;
}

bool IsValidWaveformName(const QString& name)
{
    const ushort first = name.isEmpty() ? 0 : name[0].unicode();
    std::optional<QString> problem;
    if (first < 'A' || first > 'Z')
        problem = "First character of waveform name must be alpha character A-Z\r\nTransfer of " + name + " cancelled.";
    else
        problem = WaveformCommandProblem(name);
    if (problem) {
        dialogs().message(*problem, gAppTitle, MsgIcon::Exclamation);
        return false;
    }
    return true;
}

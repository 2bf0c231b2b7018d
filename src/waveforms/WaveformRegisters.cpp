#include "WaveformRegisters.h"
#include <core/CommandServices.h>
#include <core/InputHold.h>
#include <core/LinkHealth.h>
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <core/WaveformCatalog.h>
#include <core/UiHooks.h>
#include <platform/Dialogs.h>
#include <QApplication>
#include <QRandomGenerator>
#include <QWidget>
#include <algorithm>

namespace waveregs {

namespace {
int lastSlot() { return std::min(gWaveformLast, WaveformSlots - 1); }
}

QStringList RegisterEntries()
{
    QStringList out;
    for (int j = FirstUserSlot; j <= lastSlot(); ++j)
        out << (gWaveformNames[j].isEmpty() ? EmptyEntry : gWaveformNames[j]);
    return out;
}

QString NameOfEntry(const QString& entry) { return entry == EmptyEntry ? QString() : entry; }

int EnterName(const QString& name, int selectedPos)
{
    const QString upper = name.toUpper();
    const int count = lastSlot() - FirstUserSlot + 1;
    if (count <= 0)
        return -1;
    for (int p = 0; p < count; ++p)
        if (gWaveformNames[FirstUserSlot + p] == upper)
            return p;
    int pos = std::clamp(selectedPos, 0, count - 1);
    if (!gWaveformNames[FirstUserSlot + pos].isEmpty()) {
        for (int p = 0; p < count; ++p) {
            if (gWaveformNames[FirstUserSlot + p].isEmpty()) {
                pos = p;
                break;
            }
        }
    }
    gWaveformNames[FirstUserSlot + pos] = upper;
    return pos;
}

void ClearEntry(int pos)
{
    const int slot = FirstUserSlot + pos;
    if (pos >= 0 && slot <= lastSlot())
        gWaveformNames[slot].clear();
}

QStringList MainListNames()
{
    QStringList out;
    for (int j = 0; j <= lastSlot(); ++j)
        if (!gWaveformNames[j].isEmpty())
            out << gWaveformNames[j];
    return out;
}

void RefreshMainWaveformLists() { ui::RefreshWaveformLists(); }

QString DefaultTransferName(const QString& prefix, int pick) { return prefix + QString::number(((pick % 20) + 20) % 20); }

void TransferName(const QString& current, const QString& prefix, const QStringList& askFor,
                  std::function<void(const QString&)> named)
{
    const QString& name = current;
    if (name.isEmpty() || askFor.contains(name)) {
        const QString offer = DefaultTransferName(prefix, int(QRandomGenerator::global()->bounded(20)));
        dialogs().inputBox("Waveform name:", "Transfer as...", offer, false,
                           [named = std::move(named)](const std::optional<QString>& answer) {
                               if (!answer || answer->isEmpty())
                                   return;
                               const QString n = answer->left(12).toUpper();
                               if (IsValidWaveformName(n))
                                   named(n);
                           });
        return;
    }
    // A name already chosen (a register of the list, a loaded file's name)
    // goes as it is; the download still keeps command characters out.
    if (const std::optional<QString> problem = WaveformCommandProblem(name)) {
        dialogs().message(*problem, gAppTitle, MsgIcon::Exclamation);
        return;
    }
    named(name);
}

namespace {
// Whether the program lists `name` among the source's waveforms: a download
// under that name replaces a waveform the operator already had.
bool listedBySource(const QString& name)
{
    return std::any_of(gWaveformNames.begin(), gWaveformNames.end(),
                       [&name](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
}

// A download stopped by its window's close or the program's end: a register
// it defined is deleted again, filled or not (its closing step, which goes
// out past the stop): the source keeps no waveform of a download that did
// not finish, half defined or not listed by the program. A register the
// program listed before the download stays: it held the operator's earlier
// waveform, which the source keeps until the new data has gone whole. The
// operator is told which waveforms did not go.
void closeStoppedDownload(const QString& defined, const QStringList& notSent)
{
    if (!defined.isEmpty()) {
        const ClosingSteps closing;
        SendCommand(0, "trac:del " + defined);
    }
    const QString text = TransferStoppedText(notSent);
    ui::SetStatusText(1, text);
    if (!ProgramClosing())
        dialogs().message(text, gAppTitle, MsgIcon::Information);
}

// The download of one waveform within a task: Stopped when the task was
// stopped during it (the operator is told of it and of `rest`, the
// waveforms the task would have sent next).
TransferResult downloadInTask(const QString& name, const float* points, DataErrorRead errors,
                              const QStringList& rest = {})
{
    bool defined = false;
    const bool listed = listedBySource(name);
    const bool whole = DownloadWaveform(name, wavefile::LastIndex, points, errors, &defined);
    if (OpeningMustStop()) {
        // A register the source took for this download is taken back,
        // filled or not: the download did not finish, and the program does
        // not list it.
        closeStoppedDownload(defined && !listed ? name : QString(), QStringList{name} + rest);
        return TransferResult::Stopped;
    }
    return whole ? TransferResult::Sent : TransferResult::DownloadFailed;
}
}  // namespace

QString TransferStoppedText(const QStringList& names)
{
    return "Waveform download did not finish: " + names.join(", ") +
           (names.size() == 1 ? QStringLiteral(" was") : QStringLiteral(" were")) +
           " not transferred to the AC source (the transfer was stopped).";
}

TransferResult TransferWaveform(const QString& name, const float* points, bool linked, const QWidget* window,
                                double pauseSeconds)
{
    const WindowTask task(window);
    ReadErrorQueue();
    if (!linked) {
        dialogs().message("No Interface to AC Source available!\r\nWaveform transfer cancelled.", gAppTitle,
                          MsgIcon::Exclamation);
        return TransferResult::NoLink;
    }
    // The source's word on the data comes after the pause, in one read.
    const bool listed = listedBySource(name);
    const TransferResult r = downloadInTask(name, points, DataErrorRead::ByCaller);
    if (r != TransferResult::Sent)
        return r;
    Wait(pauseSeconds);
    const QString errors = ReadErrorQueue();
    if (OpeningMustStop()) {
        // Stopped before the source's word on the data came: the register
        // is taken back as in the download's own waits.
        closeStoppedDownload(listed ? QString() : name, {name});
        return TransferResult::Stopped;
    }
    if (!errors.isEmpty()) {
        dialogs().message("Waveform download resulted in following error:\r\n" + errors, gAppTitle,
                          MsgIcon::Exclamation);
        return TransferResult::SourceErrors;
    }
    return TransferResult::Sent;
}

void DeleteWaveform(const QString& entry, bool linked, std::function<void(DeleteResult)> done)
{
    if (entry.isEmpty() || entry == EmptyEntry) {
        done(DeleteResult::Nothing);
        return;
    }
    // The catalog may list a name the name rule would not give (e.g. "123"):
    // it can still go, but nothing that could end or split the command is
    // sent.
    if (WaveformCommandProblem(entry)) {
        dialogs().message("Delete operation requested failed", gAppTitle, MsgIcon::Information);
        done(DeleteResult::Refused);
        return;
    }
    dialogs().askYesNo("Are you sure you want to delete " + entry + "\r\nfrom AC Source memory?", gAppTitle,
                       MsgIcon::Question, true, [entry, linked, done = std::move(done)](bool yes) {
                           if (!yes) {
                               done(DeleteResult::Declined);
                               return;
                           }
                           // A name the source would read as a number goes between apostrophes.
                           const QString name = ParseSingle(entry) != 0 ? "'" + entry + "'" : entry;
                           const QString result = linked ? SendCommandChecked(0, "TRAC:DEL " + name) : QString();
                           if (!result.isEmpty()) {
                               dialogs().message("Delete operation requested failed", gAppTitle,
                                                 MsgIcon::Information);
                               done(DeleteResult::Failed);
                               return;
                           }
                           done(DeleteResult::Deleted);
                       });
}

void TransferFiles(const QStringList& files, bool linked, LibraryTransfer& state, wavefile::Buffer& buffer,
                   const std::function<void(const QString&)>& status, const QWidget* window)
{
    if (!linked) {
        if (!state.cancelled)
            dialogs().message("No Interface to AC Source available!\r\nWaveform transfer cancelled.", gAppTitle,
                              MsgIcon::Warning);
        state.cancelled = true;
        return;
    }
    const WindowTask task(window);
    // The names of the files from the k-th on.
    const auto namesFrom = [&files](qsizetype k) {
        QStringList out;
        for (; k < files.size(); ++k)
            if (!files.at(k).isEmpty())
                out << wavefile::NameFromPath(files.at(k)).left(12);
        return out;
    };
    for (qsizetype k = 0; k < files.size(); ++k) {
        const QString& file = files.at(k);
        if (state.cancelled)
            break;
        // Stopped between two downloads (the window closed in a box's
        // wait): none of the rest goes.
        if (OpeningMustStop()) {
            state.cancelled = true;
            if (const QStringList rest = namesFrom(k); !rest.isEmpty())
                closeStoppedDownload({}, rest);
            break;
        }
        if (file.isEmpty())
            continue;
        const QString name = wavefile::NameFromPath(file).left(12);
        if (name.isEmpty() || !IsValidWaveformName(name))
            continue;
        if (status)
            status("Downloading arbitrary waveform " + name + " to AC source memory...");
        const wavefile::ReadResult r = wavefile::Read(file, buffer);
        if (!r.ok) {
            dialogs().message(r.error, gAppTitle, MsgIcon::Information);
            continue;
        }
        const TransferResult sent = downloadInTask(name, buffer.data(), DataErrorRead::Here, namesFrom(k + 1));
        if (sent == TransferResult::Sent)
            state.sent << name;
        if (sent == TransferResult::Stopped) {
            state.cancelled = true;
            break;
        }
    }
}

void DeleteAllWaveforms(bool linked, int modelIndex, std::function<void(const QString&)> status,
                        std::function<void()> deleted)
{
    dialogs().askYesNo("This action will erase all user defined waveforms\r\nfrom the AC source waveform "
                       "memory!\r\nAre you sure you want to proceed?",
                       gAppTitle, MsgIcon::Question, true, [=](bool yes) {
                           if (!yes)
                               return;
                           if (status)
                               status("Deleting waveforms from AC source memory...");
                           if (linked) {
                               SendCommand(0, "trac:del:all");
                               Wait(0.1);
                               QueryWaveformCatalog(modelIndex);
                           }
                           deleted();
                       });
}

}  // namespace waveregs

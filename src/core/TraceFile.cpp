/*
 * Builds the text of a command trace file, writes it and asks the operator for its name.
 * TraceFileText puts a four-line header before the lines that selected() lets through, using
 * PrintZones to set out the first and fourth header lines. WriteTraceFile saves that text and
 * turns a failure into a numbered message. GetTraceFileName only delivers an accepted name to its
 * callback; it writes nothing itself.
 */
#include "TraceFile.h"
#include "RuntimeError.h"
#include "SourceState.h"
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <platform/WholeFile.h>
#include <QFileInfo>
#include <cerrno>
#include <exception>

namespace {

constexpr int PrintZoneWidth = 14;

// Error numbers of the file failures a trace save can meet.
constexpr int ErrDeviceIo = 57;
constexpr int ErrDiskFull = 61;
constexpr int ErrPermission = 70;
constexpr int ErrFileAccess = 75;
constexpr int ErrPathNotFound = 76;

void showError(int number, const QString& description)
{
    // The description is filled in last, so a "%1" within it, from a file name for example, is
    // left as it stands.
    dialogs().message(QStringLiteral("Error %1: %2").arg(number).arg(description), gAppTitle,
                      MsgIcon::Information);
}

// The error number of a file failure, by the system's error.
int errorNumber(int systemError, const QString& name)
{
    // When the system error does not settle the number, the folder does: 75 if the folder of the
    // name exists, 76 if it does not. A system error of 0 also takes that path.
    switch (systemError) {
    case ENOSPC:
    case EDQUOT: return ErrDiskFull;
    case EACCES:
    case EPERM:
    case EROFS: return ErrPermission;
    case EIO:
    case EFBIG: return ErrDeviceIo;
    default: return QFileInfo(QFileInfo(name).absolutePath()).isDir() ? ErrFileAccess : ErrPathNotFound;
    }
}

bool selected(const QString& line, int kind)
{
    // For example "<-- 60.0" is a reply and "FREQ?" a command; an unknown kind keeps every line,
    // like TraceAll.
    switch (kind) {
    case TraceRepliesOnly: return line.contains('<');
    case TraceCommandsOnly: return !line.contains('<');
    default: return true;
    }
}

}  // namespace

QString TraceFileTitle(int kind)
{
    switch (kind) {
    case TraceRepliesOnly: return QStringLiteral("Command Trace - response data only");
    case TraceCommandsOnly: return QStringLiteral("Command Trace - command output only");
    default: return QStringLiteral("Command Trace");
    }
}

QString PrintZones(const QStringList& items)
{
    QString out;
    for (int i = 0; i < items.size(); ++i) {
        if (i > 0) {
            // First zone start at or after one blank past the previous item.
            const qsizetype start =
                ((out.size() + 1 + PrintZoneWidth - 1) / PrintZoneWidth) * PrintZoneWidth;
            out += QString(start - out.size(), QChar(' '));
        }
        out += items[i];
    }
    return out;
}

QString TraceFileText(const QStringList& lines, int kind, const QDateTime& when)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    text += PrintZones({gAppTitle, gAppVersion}) + crlf;
    text += QStringLiteral("Model = ") + gModelName + QStringLiteral(", S/N = ") + gSerialNumber + crlf;
    text += QStringLiteral("FW rev = ")
            + numtext::shortestText(gFirmwareRev, numtext::workstationDecimalChar())
            + QStringLiteral(", FW p/n = ") + gFirmwarePartNumber + crlf;
    // The 10-character date puts the time at offset 14; the time ends at 22, which puts the title
    // at 28.
    text += PrintZones({when.toString(QStringLiteral("MM-dd-yyyy")),
                        when.toString(QStringLiteral("HH:mm:ss")), TraceFileTitle(kind)})
            + crlf;
    for (const QString& line : lines)
        if (selected(line, kind))
            text += line + crlf;
    return text;
}

bool WriteTraceFile(const QString& name, int kind, const QStringList& lines, const QDateTime& when)
{
    const QByteArray data =
        TraceFileText(lines, kind, when.isValid() ? when : programClock().now()).toUtf8();
    // The text goes to a new file that replaces the earlier one only once
    // it is complete.
    int systemError = 0;
    // WriteWholeFile gives a reason only on failure; an empty result means the file is in place.
    if (const auto why = WriteWholeFile(name, data, &systemError)) {
        showError(errorNumber(systemError, name), FileNotWrittenMessage(name, *why));
        return false;
    }
    return true;
}

void GetTraceFileName(const QString& name, std::function<void(const QString&)> chosen)
{
    FileDialogOptions o;
    o.fileName = name.isEmpty() ? QStringLiteral("*.txt") : name;
    o.filter = QStringLiteral("Pallimor Command Trace (*.txt)|*.TXT|All Files (*.*)|*.*");
    o.filterIndex = 1;
    o.title = QStringLiteral("Save Command Trace As ...");
    dialogs().saveFileName(o, [chosen = std::move(chosen)](const std::optional<QString>& picked) {
        // No name means the dialog was cancelled, and the callback is not called.
        if (!picked)
            return;
        QString file = *picked;
        if (!file.contains('.'))
            file += QStringLiteral(".txt");
        // Asked about the name with its extension added, so the question concerns the file that
        // would really be replaced. The callback and the name are copied into the handler, which
        // may run after this function has returned.
        ConfirmOverwrite(file, file + QStringLiteral(" already exists.\r\nDo you want to overwrite this file?"),
                         gAppTitle, [chosen, file](bool yes) {
                             if (yes)
                                 chosen(file);
                         });
    });
}

/*
 * Loads, saves, lists and executes command macros, plain lists of text entries for the connected
 * source. RunMacro walks the entries from the selected one and Step does a single one; both go
 * through ExecuteMacroEntry, which either carries out a # directive itself or turns the entry into
 * text that leaves through Query or SendCommand. Directives reach back to the loop through
 * abortRequested and haltRequested, which RunMacro tests after an entry. A READ and a later WRITE
 * are tied by lastReadReply and m_readUnanswered.
 */
#include "MacroEngine.h"
#include <platform/WholeFile.h>
#include <core/CommandServices.h>
#include <core/LinkHealth.h>
#include <core/SourceState.h>
#include <platform/Dialogs.h>
#include <platform/FileKind.h>
#include <platform/Paths.h>
#include <QDir>
#include <QScopedValueRollback>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace macro {

std::optional<QStringList> LoadMacroFile(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("The macro file \"%1\" cannot be read: %2").arg(path, f.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = f.readAll();
    // Only text is a macro: each line would go to the source as a command.
    if (const auto why = filekind::textFault(bytes, filekind::Encoding::Workstation, filekind::LastLine::MayBeOpen)) {
        if (error)
            *error = filekind::refusal(path, QStringLiteral("command macro"), *why);
        return std::nullopt;
    }
    QStringList out;
    const QString text = QString::fromLocal8Bit(bytes);
    // Splitting at LF and chopping one CR accepts both line endings. The bytes a CR LF CR LF b
    // split into "a CR", "CR" and "b", which become the entries a and b. A line of blanks is not
    // empty and stays an entry.
    for (QString line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            out << line;
    }
    return out;
}

bool SaveMacroFile(const QString& path, const QStringList& entries, QString* error)
{
    QByteArray bytes;
    for (const QString& e : entries)
        bytes += (e + "\r\n").toLocal8Bit();
    if (const auto why = WriteWholeFile(path, bytes)) {
        if (error)
            *error = FileNotWrittenMessage(path, *why);
        return false;
    }
    return true;
}

// The pad is 1 to 14 blanks and never 0, so a field can't run into the next one: "7" gets 13
// blanks, while a field of exactly 14 characters gets 14 more and ends at 28.
static QString zoned(const QString& field)
{
    const int pad = 14 - int(field.size() % 14);
    return field + QString(pad, ' ');
}

QString ResultFileLine(int entry, const QString& query, const QString& reply)
{
    return zoned(QString::number(entry)) + zoned(query) + reply;
}

std::optional<QString> ResolveResultFile(const QString& macroFolder, const QString& name, QString* why)
{
    const auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    QString n = name.trimmed();
    if (n.isEmpty())
        return refuse(QStringLiteral("no file name given"));
    n.replace('\\', '/');
    const QString base = macroFolder.isEmpty() ? paths::userDataFolder() : macroFolder;
    // The path is tidied before the checks, so they judge the very path that is returned. In the
    // macro folder C:/macros the name sub\a.txt becomes C:/macros/sub/a.txt and is refused unless
    // C:/macros/sub exists: no folder is created here.
    const QFileInfo target(QDir::cleanPath(QDir::isAbsolutePath(n) ? n : QDir(base).filePath(n)));
    if (!QFileInfo(target.absolutePath()).isDir())
        return refuse(QStringLiteral("the folder ") + QDir::toNativeSeparators(target.absolutePath())
                      + QStringLiteral(" does not exist"));
    if (target.isDir())
        return refuse(QDir::toNativeSeparators(target.absoluteFilePath()) + QStringLiteral(" is a folder"));
    return target.absoluteFilePath();
}

QStringList MacroListingLines(const QStringList& entries, const ListingInfo& info)
{
    const QString rule(79, '=');
    QStringList out = {info.manufacturer,
                       info.appTitle + " Command Macro Listing",
                       "Print Date : " + info.printDate,
                       rule,
                       "AC Source Model:   " + info.modelName,
                       "Serial Number:     " + info.serialNumber,
                       "Firmware Revision: " + info.firmwareRev,
                       rule,
                       QString()};
    out << entries;
    out << QString() << rule << "Program is " + info.appTitle << "Version is " + info.appVersion << rule;
    return out;
}

// Keywords count anywhere in the entry and in either letter case, and a later match overwrites an
// earlier one: *RST with *TST gives 10000 ms. *SAV and *RCL only switch the wait on, so *RCL 1
// keeps the default 2000 ms.
LongWait LongWaitFor(const QString& entry)
{
    const QString u = entry.toUpper();
    LongWait w;
    if (u.contains("*RST")) {
        w.active = true;
        w.ms = 5000;
    }
    if (u.contains("*TST")) {
        w.active = true;
        w.ms = 10000;
    }
    if (u.contains("*SAV") || u.contains("*RCL"))
        w.active = true;
    return w;
}

bool IsDirective(const QString& entry)
{
    for (QChar c : entry) {
        if (c == ' ' || c == '\t')
            continue;
        return c == '#';
    }
    return false;
}

// The text from after the first "(" up to, not including, the last character.
static std::optional<QString> inner(const QString& t)
{
    // The last character is dropped whatever it is, so callers pass text trimmed at the end.
    // READ(VOLT?) has 11 characters with the bracket at 4, which gives the 5 characters VOLT?.
    // READ( alone gives nullopt, READ() an empty string.
    const int open = int(t.indexOf('('));
    if (open < 0 || t.size() - 1 < open + 1)
        return std::nullopt;
    return t.mid(open + 1, t.size() - 1 - (open + 1));
}

void MacroRunner::setStatus(const QString& s)
{
    status = s;
    notify();
}

void MacroRunner::notify()
{
    if (changed)
        changed();
}

void MacroRunner::ExecuteMacroEntry(int k)
{
    if (k < 0 || k >= entries.size())
        return;
    selected = k;
    notify();
    QString t = entries.at(k);
    // Judged on the entry as written, before a directive is unpacked, so a typed answer or a READ
    // reply added later can't switch the wait on.
    const LongWait wait = LongWaitFor(t);
    // An apostrophe anywhere in the entry, not just at its start, makes it a comment: it is
    // selected but neither sent nor followed by an error check.
    if (t.contains('\''))
        return;
    bool keepReply = false;
    if (IsDirective(t)) {
        // Trimming puts the closing bracket last, as inner and the length sums below rely on. The
        // names are then tested in order, and the first one contained in the text wins.
        t = t.trimmed().mid(1);
        const QString u = t.toUpper();
        if (u.contains("DELAY ")) {
            const QString rest = t.mid(6).trimmed();
            int n = 0;
            // Only the leading digits and points count: "2.5 sec" stops at n = 3 and waits 2.5
            // seconds, and text that starts with neither waits 0.
            while (n < rest.size() && (rest.at(n).isDigit() || rest.at(n) == '.'))
                ++n;
            const double s = rest.left(n).toDouble();
            setStatus("Executing " + QString::number(s) + " sec delay...");
            Wait(s);
            setStatus("Execution in progress...");
            return;
        }
        if (u.contains("STOP ON ERROR")) {
            const QString e = ReadErrorQueue();
            if (!e.isEmpty()) {
                response = e;
                abortRequested = true;
                notify();
            }
            return;
        }
        if (u.contains("HALT")) {
            haltRequested = true;
            return;
        }
        if (u.contains("PROMPT(")) {
            const auto text = inner(t);
            if (!text)
                return;
            if (!AskOkCancelStep(*text, "Operator Prompt #" + QString::number(k), MsgIcon::Information, false))
                abortRequested = true;
            return;
        }
        if (u.contains("SAVE(")) {
            const int open = int(t.indexOf('('));
            const int comma = int(t.indexOf(','));
            // The first comma parts file from query, so the query may hold more commas but the
            // file name none. SAVE(a.txt,VOLT?) gives a.txt and VOLT?. A missing comma is -1,
            // below the bracket's index, and ends the entry.
            if (comma < open)
                return;
            const QString file = t.mid(open + 1, comma - open - 1);
            const QString q = t.mid(comma + 1, t.size() - 1 - (comma + 1));
            // The file is opened before the query, so a result that could
            // not be kept is not asked for; the reason is shown instead.
            const auto refused = [&](const QString& why) {
                response = "Result file refused: " + file + " (" + why + ")";
                notify();
            };
            QString why;
            const auto path = ResolveResultFile(macroFolder, file, &why);
            if (!path)
                return refused(why);
            LogAppender f;
            if (const auto failed = f.open(*path))
                return refused(*failed);
            const QString reply = Query(0, q, 1);
            const QByteArray line = (ResultFileLine(k, q, reply) + "\r\n").toLocal8Bit();
            if (const auto failed = f.append(line))
                return refused(*failed);
            return;
        }
        if (u.contains("INPUT(")) {
            const int open = int(t.indexOf('('));
            const int comma = int(t.indexOf(','));
            if (comma < open)
                return;
            const QString p = t.mid(open + 1, comma - open - 1);
            const QString c = t.mid(comma + 1, t.size() - 1 - (comma + 1));
            const auto answer = InputBoxStep(p, "Parameter Input", QString());
            if (!answer || answer->isEmpty())
                return;
            t = c + ' ' + *answer;
        } else if (u.contains("READ(")) {
            const auto text = inner(t);
            if (!text)
                return;
            t = *text;
            keepReply = true;
        } else if (u.contains("WRITE(")) {
            const auto text = inner(t);
            if (!text)
                return;
            // A reply that never came is no setting: the command is not
            // sent without it.
            if (m_readUnanswered) {
                response = QStringLiteral("Not sent: the last READ got no reply.");
                notify();
                return;
            }
            // Joined without a blank, unlike INPUT, so the directive must hold it: after a reply
            // of 118.2, WRITE(VOLT ) sends VOLT 118.2.
            t = *text + lastReadReply;
        }
    }
    if (t.contains('?')) {
        response = Query(0, t, 1);
        if (keepReply) {
            lastReadReply = response;
            m_readUnanswered = response.isEmpty();
        }
        notify();
    } else {
        SendCommand(0, t);
        if (wait.active) {
            setStatus("Executing " + QString::number(wait.ms / 1000) + " sec delay...");
            DelayMs(wait.ms);
            setStatus("Execution in progress...");
        }
    }
    // Directives that returned above skip this check. The error is shown but sets no abort flag,
    // so a run goes on to the next entry.
    if (errorCheck) {
        const QString e = ReadErrorQueue();
        if (!e.isEmpty())
            dialogs().message(e, "Macro Runtime Error at entry #" + QString::number(k), MsgIcon::Exclamation);
    }
}

void MacroRunner::RunMacro()
{
    if (entries.isEmpty())
        return;
    const RunScope scope(ops::CommandMacro);
    const QScopedValueRollback<bool> running(m_running, true);
    setStatus("Execution in progress...");
    // Looping passes start here again, not at entry 0: with entry 3 selected in a list of 10, each
    // pass covers 3 to 9.
    const int start = selected < 0 ? 0 : selected;
    haltRequested = false;
    std::optional<int> haltedAt;
    do {
        const int last = int(entries.size()) - 1;
        for (int k = start; k <= last; ++k) {
            ExecuteMacroEntry(k);
            if (processEvents)
                processEvents();
            // A link found down (reported once) ends the run: nothing more
            // would reach the source, and the run did not complete.
            if (RunMustStop()) {
                selected = start;
                setStatus(RunStoppedStatus());
                return;
            }
            if (abortRequested) {
                selected = start;
                setStatus("Execution aborted by user.");
                return;
            }
            if (haltRequested) {
                // A HALT at entry 4 leaves 5 selected. On the last entry there is no next one, so
                // the halted entry stays selected.
                if (k + 1 < entries.size())
                    selected = k + 1;
                haltedAt = k;
                break;
            }
        }
    } while (!haltedAt && loop && !abortRequested);
    // A halt ends the run as planned, with the entry after it selected so
    // that Run goes on there.
    if (!haltedAt)
        selected = start;
    else
        haltRequested = false;
    setStatus("Execution completed.");
}

void MacroRunner::requestAbort()
{
    abortRequested = true;
    // Only a macro in progress is aborted: an idle window's Abort or close
    // leaves another window's run alone.
    if (m_running)
        NoteOperatorAbort();
}

void MacroRunner::Step()
{
    if (entries.isEmpty())
        return;
    setStatus("Execution in progress...");
    const int k = selected < 0 ? 0 : selected;
    abortRequested = false;
    const RunScope scope(ops::CommandMacro);
    const QScopedValueRollback<bool> running(m_running, true);
    ExecuteMacroEntry(k);
    // The selection moves on even when the entry asked for an abort, and stays put on the last
    // entry.
    if (k < entries.size() - 1)
        selected = k + 1;
    notify();
}

} // namespace macro

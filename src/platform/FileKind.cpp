/*
 * Checks a chosen file before its content is used; a check returns nullopt when the file passes
 * and otherwise the text to show. The checks build on each other: iniFault first runs
 * textFileFault, which reads the bytes and passes them to textFault. textFault gives only a bare
 * reason, and refusal wraps it with the file name and kind. numberFault and numbersFault work
 * later in the chain, on values of an IniSnapshot the caller supplies.
 */
#include "FileKind.h"
#include "IniFile.h"
#include "NumberText.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace filekind {

QString refusal(const QString& path, const QString& kind, const QString& why)
{
    // The three texts go into one arg call, which replaces all markers in a single pass, so a file
    // name holding "%2" is shown as it is.
    return QStringLiteral("The file \"%1\" is not a %2 file: %3 Nothing was loaded.")
        .arg(QFileInfo(path).fileName(), kind, why);
}

QString namingFile(const QString& message, const QString& path)
{
    if (message.contains(QFileInfo(path).fileName()))
        return message;
    return message + QStringLiteral("\r\nFile: ") + QDir::toNativeSeparators(path);
}

std::optional<QString> textFault(const QByteArray& bytes, Encoding encoding, LastLine last)
{
    if (bytes.isEmpty())
        return QStringLiteral("it is empty.");
    // The first offending byte decides the answer. The uchar cast matters: with a signed char,
    // bytes from 0x80 up would be negative and count as control bytes.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = uchar(bytes.at(i));
        // A value's trailing NUL, as old writers of fixed-length texts left
        // it before the line end, is text.
        const char next = i + 1 < bytes.size() ? bytes.at(i + 1) : '\n';
        // At the last byte next is '\n', so a NUL ending the file passes too. "AB\0\r\n" passes,
        // while "A\0B" and a doubled NUL before the line end are refused.
        if (c == 0 && (next == '\r' || next == '\n'))
            continue;
        // Text holds no control bytes besides tab, line ends, form feed and
        // the end-of-file mark of old editors.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1a)
            return QStringLiteral("it is not a text file.");
        // Windows-1252 has no character for these bytes.
        if (encoding == Encoding::Windows1252 && (c == 0x81 || c == 0x8d || c == 0x8f || c == 0x90 || c == 0x9d))
            return QStringLiteral("it is not a text file.");
    }
    if (encoding == Encoding::Workstation) {
        QStringDecoder decode(QStringDecoder::System, QStringDecoder::Flag::Stateless);
        // The decoder only runs when its result is converted to a QString, so this assignment must
        // come before hasError. Being stateless, it also reports a character cut off at the end of
        // the data.
        const QString text = decode(bytes);
        if (decode.hasError())
            return QStringLiteral("it holds bytes that are no text in this workstation's encoding.");
    }
    if (last == LastLine::MustEnd && !bytes.endsWith('\n') && !bytes.endsWith('\r') && !bytes.endsWith('\x1a'))
        return QStringLiteral("it ends inside a line, so it was cut short.");
    return std::nullopt;
}

std::optional<QString> textFileFault(const QString& path, const QString& kind, Encoding encoding, LastLine last)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return refusal(path, kind, QStringLiteral("it cannot be read (%1).").arg(f.errorString()));
    if (const auto why = textFault(f.readAll(), encoding, last))
        return refusal(path, kind, *why);
    return std::nullopt;
}

std::optional<QString> iniFault(const QString& path, const QString& kind, const QStringList& anyOfSections)
{
    // Runs with the default Windows-1252 and MustEnd rules, before the sections are looked at.
    if (auto fault = textFileFault(path, kind))
        return fault;
    const IniSnapshot ini(path);
    for (const QString& s : anyOfSections)
        if (ini.hasSection(s))
            return std::nullopt;
    // Two sections A and B read as "[A] or [B]". An empty list always ends here, as no section can
    // match.
    return refusal(path, kind, QStringLiteral("it holds no [%1] section.").arg(anyOfSections.join(QStringLiteral("] or ["))));
}

std::optional<QString> numberFault(const IniSnapshot& ini, const QString& path, const QString& kind,
                                   const QString& section, const QString& key, Number number)
{
    if (!ini.has(section, key))
        return std::nullopt;
    const QString text = ini.string(section, key, QString()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Tests the form only: "+12" passes, "1.0" does not, and a digit run of any length matches, so
    // the range is left to the caller.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const bool ok = number == Number::Whole ? whole.match(text).hasMatch()
                                             : numtext::readEitherNotation(text).has_value();
    if (ok)
        return std::nullopt;
    return refusal(path, kind,
                   QStringLiteral("%1 of [%2] is \"%3\", which is no %4.")
                       .arg(key, section, text,
                            number == Number::Whole ? QStringLiteral("whole number") : QStringLiteral("number")));
}

std::optional<QString> numbersFault(const IniSnapshot& ini, const QString& path, const QString& kind,
                                    const QString& section, const QStringList& keys, Number number)
{
    // Keys are tried in list order and the first fault ends the search; an empty list passes.
    for (const QString& key : keys)
        if (auto fault = numberFault(ini, path, kind, section, key, number))
            return fault;
    return std::nullopt;
}

}  // namespace filekind

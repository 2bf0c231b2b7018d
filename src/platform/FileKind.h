#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class IniSnapshot;

// Whether a file chosen for Open is a file of the kind the window reads.
// Each check gives the refusal to show, naming the file, or nothing when
// the file passes. A file is refused when it is empty, is no text (it holds
// NUL or other control bytes, or bytes the expected encoding has no
// character for), ends inside a line (every file the program writes ends
// with a line end, so a last line without one was cut short), or, for an
// INI file, holds none of the sections of its kind.
namespace filekind {

enum class Encoding { Windows1252, Workstation };
// Whether a last line without a line end means the file was cut short
// (files only the program writes) or is a line as typed (files the operator
// edits in a text editor).
enum class LastLine { MustEnd, MayBeOpen };

// A reader's message that names the file: unchanged when it already holds
// the file's name, otherwise with "File: <path>" on a line of its own.
QString namingFile(const QString& message, const QString& path);

// The refusal "The file "<name>" is not a <kind> file: <why> Nothing was
// loaded." as every check words it.
QString refusal(const QString& path, const QString& kind, const QString& why);

// Why these bytes are not a whole text file: empty, not text, cut short.
std::optional<QString> textFault(const QByteArray& bytes, Encoding encoding = Encoding::Windows1252,
                                 LastLine last = LastLine::MustEnd);

// Reads the file and checks it as text; a file that cannot be read is
// refused too.
std::optional<QString> textFileFault(const QString& path, const QString& kind,
                                     Encoding encoding = Encoding::Windows1252, LastLine last = LastLine::MustEnd);

// An INI file of its kind: a whole text file holding at least one of the
// sections (names matched without regard to letter case).
std::optional<QString> iniFault(const QString& path, const QString& kind, const QStringList& anyOfSections);

// A key whose value, when present and not empty, must be a number ("." or
// "," as decimal point) or, with whole, a whole number (optional sign and
// digits). The refusal names the key, its section and the file.
enum class Number { Decimal, Whole };
std::optional<QString> numberFault(const IniSnapshot& ini, const QString& path, const QString& kind,
                                   const QString& section, const QString& key, Number number);

// The first refusal of numberFault over several keys of one section.
std::optional<QString> numbersFault(const IniSnapshot& ini, const QString& path, const QString& kind,
                                    const QString& section, const QStringList& keys, Number number);

}  // namespace filekind

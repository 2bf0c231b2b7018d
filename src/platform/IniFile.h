#pragma once
#include <QString>
#include <QStringList>
#include <QList>
#include <memory>
#include <optional>

// INI profile files with the classic private-profile rules:
// - "[Section]" lines open sections; "key=value" lines hold values; lines
//   whose first non-blank character is ';' are comments. Lines before the
//   first section and lines without '=' are kept but hold no key.
// - Sections and keys are matched without regard to letter case; when a
//   section or key appears twice, the first one counts.
// - Blanks around keys and values are dropped; a value enclosed in matching
//   double or single quotes loses the quotes; everything after the first '='
//   is the value (no end-of-line comments).
// - Texts read are at most 255 characters long, as with a 255-character
//   buffer.
// - Files are Windows-1252 text (Latin-1 with the printable characters of
//   0x80-0x9F), read and written byte for byte in that one encoding: every
//   byte is one character, whatever the file holds. A UTF-8 byte-order mark
//   at the start is passed over and kept.
//
// Writing changes only the line of its key (or adds the lines it needs):
// every other line keeps its bytes, comments, order and line ends. The file
// is replaced as a whole (a failed write leaves the old file untouched).

// The text of key in section, or defaultValue when the file, the section or
// the key is missing. A key that is present with an empty value gives "".
QString GetPrivateProfileString(const QString& section, const QString& key,
                                const QString& defaultValue, const QString& path);

// The decimal integer the value begins with (an optional sign and digits,
// clamped to the int range). defaultValue when the file, section or key is
// missing or the value is empty; 0 when the value does not begin with an
// integer.
int GetPrivateProfileInt(const QString& section, const QString& key, int defaultValue,
                         const QString& path);

// Sets key in section to value, creating the file, the section (at the end of
// the file) and the key (after the last key of its section) as needed; an
// existing key is replaced where it stands. std::nullopt removes the key.
// Line breaks in the value are written as single blanks, since the file holds
// one key per line. New files use CR LF; a file that is only read is never
// rewritten when nothing changes. False when the file cannot be read or
// written (the file is then unchanged) or when the section, key or value
// cannot be stored (an empty name, a name holding a line break, a key holding
// '=' or starting with '[' or ';', a section holding ']', or a character that
// Windows-1252 has no byte for); the file is then unchanged.
bool WritePrivateProfileString(const QString& section, const QString& key,
                               const std::optional<QString>& value, const QString& path);

// The names of all sections in file order, each name once (first spelling).
QStringList GetPrivateProfileSectionNames(const QString& path);

// The keys of a section in file order, each key once (first spelling).
QStringList GetPrivateProfileKeys(const QString& section, const QString& path);

// One write of a batch.
struct IniWrite {
    QString section;
    QString key;
    std::optional<QString> value;  // nullopt removes the key
};

// Applies every write in order with one read and one replacement of the
// file, with the rules of WritePrivateProfileString. All or nothing: false
// (file unchanged) when the file cannot be read or written or any write
// cannot be stored; *why then tells the reason (the system's, or which key
// cannot be stored).
bool WritePrivateProfileStrings(const QList<IniWrite>& writes, const QString& path, QString* why = nullptr);
// The same writes applied to a file's text held in memory: the new text, or
// nullopt (and *why) when a write cannot be stored.
std::optional<QByteArray> WithProfileStrings(const QByteArray& text, const QList<IniWrite>& writes,
                                             QString* why = nullptr);

// A file read once, answering many look-ups with the rules of
// GetPrivateProfileString and GetPrivateProfileInt.
class IniSnapshot {
public:
    explicit IniSnapshot(const QString& path);
    // Only the first section of that name, read from the start of the file
    // up to where that section ends: the header of a large file is checked
    // before the file is read whole.
    static IniSnapshot sectionOf(const QString& path, const QString& section);
    bool exists() const { return m_exists; }
    bool readable() const { return m_readable; }
    QString string(const QString& section, const QString& key, const QString& defaultValue) const;
    int integer(const QString& section, const QString& key, int defaultValue) const;
    // Whether the key is present (an empty value counts as present).
    bool has(const QString& section, const QString& key) const;
    // Whether the section is present.
    bool hasSection(const QString& section) const;
    // Whether the key's value is longer than a read keeps (it reads cut).
    bool cutShort(const QString& section, const QString& key) const;

private:
    IniSnapshot() = default;
    struct Doc;
    std::optional<QString> find(const QString& section, const QString& key) const;
    std::optional<QString> whole(const QString& section, const QString& key) const;
    std::shared_ptr<Doc> m_doc;
    bool m_exists = false;
    bool m_readable = false;
};

#include "IniFile.h"
#include "WholeFile.h"
#include <QFile>
#include <QHash>
#include <QSet>
#include <climits>

namespace {

constexpr int kMaxText = 255;  // what a 255-character buffer holds

// ------------------------------------------------------------ Windows-1252
//
// Every byte stands for one character: 0x00-0x7F and 0xA0-0xFF as in
// Latin-1, 0x80-0x9F as in Windows-1252, where the five bytes that code page
// leaves undefined stand for the control characters of the same number. So
// every file reads, and bytes that are read and written back stay the same.

constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

QString decode1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *out++ = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return text;
}

// The bytes of text, or nullopt when a character has no byte.
std::optional<QByteArray> encode1252(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes.append(char(u));
            continue;
        }
        int found = -1;
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] == u) {
                found = i;
                break;
            }
        if (found < 0)
            return std::nullopt;
        bytes.append(char(0x80 + found));
    }
    return bytes;
}

// ------------------------------------------------------------ the document

struct Line {
    QByteArray bytes;  // as in the file, without the line end
    QByteArray eol;    // "\r\n", "\n", or "" for a last line without line end
    QString text;      // bytes decoded
};

struct IniDoc {
    QByteArray bom;                   // a UTF-8 byte-order mark the file starts with, kept as it is
    QList<Line> lines;
    QByteArray eol = "\r\n";          // for lines the writer adds
};

enum class LoadResult { Ok, Missing, Unreadable };

// The lines of a file's text.
void parse(QByteArray bytes, IniDoc& doc)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        doc.bom = bytes.left(3);
        bytes.remove(0, 3);
    }

    const qsizetype firstLf = bytes.indexOf('\n');
    if (firstLf >= 0)
        doc.eol = (firstLf > 0 && bytes[firstLf - 1] == '\r') ? QByteArray("\r\n") : QByteArray("\n");
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', pos);
        Line line;
        if (lf < 0) {
            line.bytes = bytes.mid(pos);
            pos = bytes.size();
        } else {
            qsizetype end = lf;
            if (end > pos && bytes[end - 1] == '\r') {
                --end;
                line.eol = "\r\n";
            } else {
                line.eol = "\n";
            }
            line.bytes = bytes.mid(pos, end - pos);
            pos = lf + 1;
        }
        line.text = decode1252(line.bytes);
        doc.lines.append(line);
    }
}

LoadResult load(const QString& path, IniDoc& doc)
{
    QFile f(path);
    if (!f.exists())
        return LoadResult::Missing;
    if (!f.open(QIODevice::ReadOnly))
        return LoadResult::Unreadable;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return LoadResult::Unreadable;
    parse(bytes, doc);
    return LoadResult::Ok;
}

// A line the writer makes; nullopt when its text has no Windows-1252 bytes.
std::optional<Line> newLine(const QString& text, const QByteArray& eol)
{
    const std::optional<QByteArray> bytes = encode1252(text);
    if (!bytes)
        return std::nullopt;
    return Line{*bytes, eol, text};
}

// "[Name]" (the closing bracket may be missing): true and the trimmed name.
bool sectionLine(const QString& text, QString* name)
{
    const QString t = text.trimmed();
    if (!t.startsWith('['))
        return false;
    qsizetype close = t.indexOf(']');
    if (close < 0)
        close = t.size();
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

// "key=value" outside comments: true, the trimmed key and the raw value.
bool keyLine(const QString& text, QString* key, QString* value)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.startsWith(';') || t.startsWith('['))
        return false;
    const qsizetype eq = t.indexOf('=');
    if (eq < 0)
        return false;
    const QString k = t.left(eq).trimmed();
    if (k.isEmpty())
        return false;
    if (key)
        *key = k;
    if (value)
        *value = t.mid(eq + 1);
    return true;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index of the first header of section, or -1; end = index after its last line.
int findSection(const IniDoc& doc, const QString& section, int& end)
{
    const int n = int(doc.lines.size());
    for (int i = 0; i < n; ++i) {
        QString name;
        if (sectionLine(doc.lines[i].text, &name) && sameName(name, section)) {
            end = i + 1;
            while (end < n && !sectionLine(doc.lines[end].text, nullptr))
                ++end;
            return i;
        }
    }
    end = -1;
    return -1;
}

// Index of the first line of key within lines [from, to), or -1.
int findKey(const IniDoc& doc, int from, int to, const QString& key, QString* value)
{
    for (int i = from; i < to; ++i) {
        QString k;
        if (keyLine(doc.lines[i].text, &k, value) && sameName(k, key))
            return i;
    }
    return -1;
}

QString cleanValue(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

QString truncated(QString v)
{
    if (v.size() > kMaxText) {
        int n = kMaxText;
        if (v[n - 1].isHighSurrogate())  // keep surrogate pairs whole
            --n;
        v.truncate(n);
    }
    return v;
}

// The value of a present key (quotes and blanks removed), or nullopt.
std::optional<QString> readValue(const QString& section, const QString& key, const QString& path)
{
    IniDoc doc;
    if (section.trimmed().isEmpty() || key.trimmed().isEmpty()
        || load(path, doc) != LoadResult::Ok)
        return std::nullopt;
    int end = -1;
    const int s = findSection(doc, section.trimmed(), end);
    if (s < 0)
        return std::nullopt;
    QString raw;
    if (findKey(doc, s + 1, end, key.trimmed(), &raw) < 0)
        return std::nullopt;
    return cleanValue(raw);
}

QByteArray joined(const IniDoc& doc)
{
    QByteArray out = doc.bom;
    for (const Line& l : doc.lines)
        out += l.bytes + l.eol;
    return out;
}

bool save(const QByteArray& bytes, const QString& path)
{
    return !WriteWholeFile(path, bytes);
}

bool validSectionName(const QString& s)
{
    return !s.isEmpty() && !s.contains('\n') && !s.contains('\r') && !s.contains(']');
}

bool validKeyName(const QString& k)
{
    return !k.isEmpty() && !k.contains('\n') && !k.contains('\r') && !k.contains('=')
        && !k.startsWith(';') && !k.startsWith('[');
}

QString oneLine(QString v)
{
    v.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    v.replace('\r', ' ');
    v.replace('\n', ' ');
    return v;
}

}  // namespace

QString GetPrivateProfileString(const QString& section, const QString& key,
                                const QString& defaultValue, const QString& path)
{
    const std::optional<QString> v = readValue(section, key, path);
    return truncated(v ? *v : defaultValue);
}

namespace {

// The decimal integer a value begins with, clamped to the int range; 0 without digits.
int leadingInt(const QString& t)
{
    int i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    qint64 n = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        n = n * 10 + (t[i++].unicode() - '0');
        if (n > qint64(INT_MAX) + 1)
            n = qint64(INT_MAX) + 1;  // clamp; more digits change nothing
    }
    if (negative)
        n = -n;
    if (n > INT_MAX)
        n = INT_MAX;
    return int(n);  // no digits gives 0
}

}  // namespace

int GetPrivateProfileInt(const QString& section, const QString& key, int defaultValue,
                         const QString& path)
{
    const std::optional<QString> v = readValue(section, key, path);
    if (!v || v->isEmpty())
        return defaultValue;
    return leadingInt(truncated(*v));
}

namespace {

// One write applied to a document in memory; false when it cannot be stored.
bool applyWrite(IniDoc& doc, const QString& section, const QString& key,
                const std::optional<QString>& value)
{
    const QString sec = section.trimmed();
    const QString k = key.trimmed();
    if (!validSectionName(sec) || !validKeyName(k))
        return false;

    auto endLastLine = [&doc]() {
        if (!doc.lines.isEmpty() && doc.lines.back().eol.isEmpty())
            doc.lines.back().eol = doc.eol;
    };

    int end = -1;
    const int s = findSection(doc, sec, end);
    if (s < 0) {
        if (!value)
            return true;
        const std::optional<Line> header = newLine(QLatin1Char('[') + sec + QLatin1Char(']'), doc.eol);
        const std::optional<Line> entry = newLine(k + QLatin1Char('=') + oneLine(*value), doc.eol);
        if (!header || !entry)
            return false;
        endLastLine();
        doc.lines.append(*header);
        doc.lines.append(*entry);
    } else {
        const int at = findKey(doc, s + 1, end, k, nullptr);
        if (at >= 0) {
            if (!value) {
                doc.lines.removeAt(at);
            } else {
                // The key keeps the spelling it has in the file.
                QString oldKey;
                keyLine(doc.lines[at].text, &oldKey, nullptr);
                const std::optional<Line> entry =
                    newLine(oldKey + QLatin1Char('=') + oneLine(*value), doc.lines[at].eol);
                if (!entry)
                    return false;
                doc.lines[at] = *entry;
            }
        } else {
            if (!value)
                return true;
            const std::optional<Line> entry = newLine(k + QLatin1Char('=') + oneLine(*value), doc.eol);
            if (!entry)
                return false;
            // After the section's last key, or right after its header.
            int last = s;
            for (int i = s + 1; i < end; ++i)
                if (keyLine(doc.lines[i].text, nullptr, nullptr))
                    last = i;
            if (doc.lines[last].eol.isEmpty())
                doc.lines[last].eol = doc.eol;
            doc.lines.insert(last + 1, *entry);
        }
    }

    return true;
}

}  // namespace

bool WritePrivateProfileString(const QString& section, const QString& key,
                               const std::optional<QString>& value, const QString& path)
{
    if (!validSectionName(section.trimmed()) || !validKeyName(key.trimmed()))
        return false;

    IniDoc doc;
    const LoadResult lr = load(path, doc);
    if (lr == LoadResult::Unreadable)
        return false;  // never replace a file whose content we could not read
    if (lr == LoadResult::Missing && !value)
        return true;  // nothing to delete
    const QByteArray before = lr == LoadResult::Ok ? joined(doc) : QByteArray();
    if (!applyWrite(doc, section, key, value))
        return false;

    const QByteArray after = joined(doc);
    if (lr == LoadResult::Ok && after == before)
        return true;  // nothing changed: leave the file alone
    return save(after, path);
}

namespace {
// Every write in order; false (and *why) at the first that cannot be stored.
bool applyWrites(IniDoc& doc, const QList<IniWrite>& writes, QString* why)
{
    for (const IniWrite& w : writes) {
        if (!applyWrite(doc, w.section, w.key, w.value)) {
            if (why)
                *why = QStringLiteral("the key \"%1\" of [%2] cannot be stored: a name the file cannot hold, or a "
                                      "letter its code page has no byte for")
                           .arg(w.key, w.section);
            return false;
        }
    }
    return true;
}
}  // namespace

bool WritePrivateProfileStrings(const QList<IniWrite>& writes, const QString& path, QString* why)
{
    IniDoc doc;
    const LoadResult lr = load(path, doc);
    if (lr == LoadResult::Unreadable) {
        if (why) {
            QFile f(path);
            *why = f.open(QIODevice::ReadOnly) ? QStringLiteral("it cannot be read") : f.errorString();
        }
        return false;
    }
    const QByteArray before = lr == LoadResult::Ok ? joined(doc) : QByteArray();
    if (!applyWrites(doc, writes, why))
        return false;  // the file is not touched
    const QByteArray after = joined(doc);
    if (lr == LoadResult::Ok && after == before)
        return true;
    if (lr == LoadResult::Missing && after.isEmpty())
        return true;  // only removals from a missing file
    if (const auto failed = WriteWholeFile(path, after)) {
        if (why)
            *why = *failed;
        return false;
    }
    return true;
}

std::optional<QByteArray> WithProfileStrings(const QByteArray& text, const QList<IniWrite>& writes, QString* why)
{
    IniDoc doc;
    parse(text, doc);
    if (!applyWrites(doc, writes, why))
        return std::nullopt;
    return joined(doc);
}

// The file indexed once: the raw value of each key of each section, by
// case-folded names, the first section and the first key of a name
// counting. A look-up then costs the same however large the file is.
struct IniSnapshot::Doc {
    QHash<QString, QHash<QString, QString>> sections;
};

namespace {

// Takes a file's lines one by one into a snapshot's index: the first
// section and the first key of a name count, lines before the first section
// hold no key. Given a section name, only that section is taken, and the
// lines after it need not be read.
class SectionIndexer {
public:
    using Sections = QHash<QString, QHash<QString, QString>>;
    explicit SectionIndexer(Sections& sections, const std::optional<QString>& only = std::nullopt)
        : m_sections(sections)
    {
        if (only)
            m_only = only->trimmed().toCaseFolded();
    }
    // False once the one section wanted has ended.
    bool take(const QString& text)
    {
        QString name, value;
        if (sectionLine(text, &name)) {
            if (m_only && m_keys)
                return false;
            const QString folded = name.toCaseFolded();
            const bool wanted = !m_only || folded == *m_only;
            m_keys = wanted && !m_sections.contains(folded) ? &m_sections[folded] : nullptr;
        } else if (m_keys && keyLine(text, &name, &value)) {
            const QString folded = name.toCaseFolded();
            if (!m_keys->contains(folded))
                m_keys->insert(folded, value);
        }
        return true;
    }

private:
    Sections& m_sections;
    std::optional<QString> m_only;  // the one section taken; nullopt: every section
    QHash<QString, QString>* m_keys = nullptr;  // of the section being read; null for one not taken
};

}  // namespace

IniSnapshot::IniSnapshot(const QString& path) : m_doc(std::make_shared<Doc>())
{
    IniDoc doc;
    const LoadResult lr = load(path, doc);
    m_exists = lr != LoadResult::Missing;
    m_readable = lr == LoadResult::Ok;
    if (!m_readable)
        return;
    SectionIndexer index(m_doc->sections);
    for (const Line& l : doc.lines)
        index.take(l.text);
}

IniSnapshot IniSnapshot::sectionOf(const QString& path, const QString& section)
{
    IniSnapshot out;
    out.m_doc = std::make_shared<Doc>();
    QFile f(path);
    out.m_exists = f.exists();
    if (!out.m_exists || !f.open(QIODevice::ReadOnly))
        return out;
    out.m_readable = true;
    SectionIndexer index(out.m_doc->sections, section);
    bool first = true;
    while (!f.atEnd()) {
        QByteArray bytes = f.readLine();
        if (first && bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        first = false;
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        if (!index.take(decode1252(bytes)))
            break;  // the section ended
    }
    if (f.error() != QFileDevice::NoError)
        out.m_readable = false;
    return out;
}

std::optional<QString> IniSnapshot::whole(const QString& section, const QString& key) const
{
    if (!m_readable || section.trimmed().isEmpty() || key.trimmed().isEmpty())
        return std::nullopt;
    const auto s = m_doc->sections.constFind(section.trimmed().toCaseFolded());
    if (s == m_doc->sections.constEnd())
        return std::nullopt;
    const auto k = s->constFind(key.trimmed().toCaseFolded());
    if (k == s->constEnd())
        return std::nullopt;
    return cleanValue(*k);
}

std::optional<QString> IniSnapshot::find(const QString& section, const QString& key) const
{
    const std::optional<QString> v = whole(section, key);
    return v ? std::optional<QString>(truncated(*v)) : std::nullopt;
}

bool IniSnapshot::hasSection(const QString& section) const
{
    return m_readable && !section.trimmed().isEmpty() &&
           m_doc->sections.contains(section.trimmed().toCaseFolded());
}

bool IniSnapshot::cutShort(const QString& section, const QString& key) const
{
    const std::optional<QString> v = whole(section, key);
    return v && truncated(*v).size() < v->size();
}

QString IniSnapshot::string(const QString& section, const QString& key, const QString& defaultValue) const
{
    const std::optional<QString> v = find(section, key);
    return truncated(v ? *v : defaultValue);
}

bool IniSnapshot::has(const QString& section, const QString& key) const
{
    return find(section, key).has_value();
}

int IniSnapshot::integer(const QString& section, const QString& key, int defaultValue) const
{
    const std::optional<QString> v = find(section, key);
    if (!v || v->isEmpty())
        return defaultValue;
    return leadingInt(*v);
}

QStringList GetPrivateProfileSectionNames(const QString& path)
{
    IniDoc doc;
    QStringList names;
    if (load(path, doc) != LoadResult::Ok)
        return names;
    QSet<QString> seen;
    for (const Line& l : doc.lines) {
        QString name;
        if (sectionLine(l.text, &name) && !name.isEmpty() && !seen.contains(name.toCaseFolded())) {
            seen.insert(name.toCaseFolded());
            names.append(name);
        }
    }
    return names;
}

QStringList GetPrivateProfileKeys(const QString& section, const QString& path)
{
    IniDoc doc;
    QStringList keys;
    if (load(path, doc) != LoadResult::Ok)
        return keys;
    int end = -1;
    const int s = findSection(doc, section.trimmed(), end);
    if (s < 0)
        return keys;
    QSet<QString> seen;
    for (int i = s + 1; i < end; ++i) {
        QString k;
        if (keyLine(doc.lines[i].text, &k, nullptr) && !seen.contains(k.toCaseFolded())) {
            seen.insert(k.toCaseFolded());
            keys.append(k);
        }
    }
    return keys;
}

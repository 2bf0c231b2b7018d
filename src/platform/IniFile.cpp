#include "IniFile.h"
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <climits>

namespace {

constexpr int kMaxText = 255;  // what a 255-character buffer holds

struct Line {
    QString text;
    QString eol;  // "\r\n", "\n", or "" for a last line without line end
};

struct IniDoc {
    QList<Line> lines;
    QString eol = QStringLiteral("\r\n");  // for lines the writer adds
    bool utf8 = true;                      // false: the file was Latin-1
    bool bom = false;
};

enum class LoadResult { Ok, Missing, Unreadable };

QString decodeText(const QByteArray& bytes, bool& utf8, bool& bom)
{
    QByteArray data = bytes;
    bom = data.startsWith("\xEF\xBB\xBF");
    if (bom)
        data.remove(0, 3);
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = dec.decode(data);
    utf8 = !dec.hasError();
    if (!utf8) {
        text = QString::fromLatin1(data);
        if (bom)  // a BOM before text that is no UTF-8 is just three Latin-1 characters
            text.prepend(QString::fromLatin1("\xEF\xBB\xBF"));
        bom = false;
    }
    return text;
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
    const QString text = decodeText(bytes, doc.utf8, doc.bom);

    const qsizetype firstLf = text.indexOf('\n');
    if (firstLf >= 0)
        doc.eol = (firstLf > 0 && text[firstLf - 1] == '\r') ? QStringLiteral("\r\n")
                                                             : QStringLiteral("\n");
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype lf = text.indexOf('\n', pos);
        Line line;
        if (lf < 0) {
            line.text = text.mid(pos);
            pos = text.size();
        } else {
            qsizetype end = lf;
            if (end > pos && text[end - 1] == '\r') {
                --end;
                line.eol = QStringLiteral("\r\n");
            } else {
                line.eol = QStringLiteral("\n");
            }
            line.text = text.mid(pos, end - pos);
            pos = lf + 1;
        }
        doc.lines.append(line);
    }
    return LoadResult::Ok;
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

QString joined(const IniDoc& doc)
{
    QString out;
    for (const Line& l : doc.lines)
        out += l.text + l.eol;
    return out;
}

bool save(const IniDoc& doc, const QString& path)
{
    const QString text = joined(doc);
    QByteArray bytes;
    bool latin1 = !doc.utf8;
    if (latin1) {
        for (QChar c : text)
            if (c.unicode() > 0xFF) {
                latin1 = false;  // text the old encoding cannot hold: store as UTF-8
                break;
            }
    }
    if (latin1) {
        bytes = text.toLatin1();
    } else {
        if (doc.bom)
            bytes = "\xEF\xBB\xBF";
        bytes += text.toUtf8();
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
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

int GetPrivateProfileInt(const QString& section, const QString& key, int defaultValue,
                         const QString& path)
{
    const std::optional<QString> v = readValue(section, key, path);
    if (!v || v->isEmpty())
        return defaultValue;
    const QString t = truncated(*v);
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

bool WritePrivateProfileString(const QString& section, const QString& key,
                               const std::optional<QString>& value, const QString& path)
{
    const QString sec = section.trimmed();
    const QString k = key.trimmed();
    if (!validSectionName(sec) || !validKeyName(k))
        return false;

    IniDoc doc;
    const LoadResult lr = load(path, doc);
    if (lr == LoadResult::Unreadable)
        return false;  // never replace a file whose content we could not read
    if (lr == LoadResult::Missing && !value)
        return true;  // nothing to delete
    const QString before = lr == LoadResult::Ok ? joined(doc) : QString();

    auto endLastLine = [&doc]() {
        if (!doc.lines.isEmpty() && doc.lines.back().eol.isEmpty())
            doc.lines.back().eol = doc.eol;
    };

    int end = -1;
    const int s = findSection(doc, sec, end);
    if (s < 0) {
        if (!value)
            return true;
        endLastLine();
        doc.lines.append({QLatin1Char('[') + sec + QLatin1Char(']'), doc.eol});
        doc.lines.append({k + QLatin1Char('=') + oneLine(*value), doc.eol});
    } else {
        QString oldKey;
        const int at = findKey(doc, s + 1, end, k, nullptr);
        if (at >= 0) {
            if (!value) {
                doc.lines.removeAt(at);
            } else {
                keyLine(doc.lines[at].text, &oldKey, nullptr);
                doc.lines[at].text = oldKey + QLatin1Char('=') + oneLine(*value);
            }
        } else {
            if (!value)
                return true;
            // After the section's last key, or right after its header.
            int last = s;
            for (int i = s + 1; i < end; ++i)
                if (keyLine(doc.lines[i].text, nullptr, nullptr))
                    last = i;
            if (doc.lines[last].eol.isEmpty())
                doc.lines[last].eol = doc.eol;
            doc.lines.insert(last + 1, {k + QLatin1Char('=') + oneLine(*value), doc.eol});
        }
    }

    if (lr == LoadResult::Ok && joined(doc) == before)
        return true;  // nothing changed: leave the file alone
    return save(doc, path);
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

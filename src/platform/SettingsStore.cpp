#include "SettingsStore.h"
#include <QIODevice>
#include <QSettings>
#include <QStringDecoder>
#include <memory>

namespace {
constexpr const char* kOrganisation = "Torvimo";

#ifndef Q_OS_WIN
// The store's file keeps every value as the text it is, one "key=value" line
// under its "[section]": a value edited by hand with commas or backslashes
// ("Acme, Inc.", C:\data\log.txt, 10,4) reads as it was typed, and a value
// written reads back unchanged. A value with blanks at either end, or one
// that starts and ends with a double quote, is written between double quotes,
// which reading takes off again.
bool needsQuotes(const QString& v)
{
    if (v.isEmpty())
        return false;
    return v.front().isSpace() || v.back().isSpace() || (v.size() >= 2 && v.front() == '"' && v.back() == '"');
}

bool readRaw(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray bytes = device.readAll();
    auto utf8 = QStringDecoder(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    QString section;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.mid(1, value.size() - 2);
        const bool general = section.isEmpty() || section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0;
        map.insert(general ? key : section + QLatin1Char('/') + key, value);
    }
    return true;
}

bool writeRaw(QIODevice& device, const QSettings::SettingsMap& map)
{
    // The map is sorted by "section/key": each section's keys come together.
    QString text;
    QString section = QStringLiteral("\x01");
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(QLatin1Char('/'));
        const QString sec = slash < 0 ? QStringLiteral("General") : it.key().left(slash);
        const QString key = it.key().mid(slash + 1);
        const QString value = it.value().toString();
        // A line break would end the value early: such a value cannot be kept.
        if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
            return false;
        if (sec != section) {
            if (!text.isEmpty())
                text += QLatin1Char('\n');
            text += QLatin1Char('[') + sec + QStringLiteral("]\n");
            section = sec;
        }
        text += key + QLatin1Char('=') + (needsQuotes(value) ? QLatin1Char('"') + value + QLatin1Char('"') : value)
                + QLatin1Char('\n');
    }
    return device.write(text.toUtf8()) >= 0;
}

std::unique_ptr<QSettings> openStore(const QString& app)
{
    // The desktop's per-user file, where its native form keeps it
    // ("<folder>/Torvimo/<app>.conf"), in the store's own text form. The
    // folder comes from the organisation's own file, so that the native
    // reader never reads (and caches) ours.
    static const QSettings::Format raw = QSettings::registerFormat(QStringLiteral("conf"), readRaw, writeRaw);
    QString folder = QSettings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation).fileName();
    folder.chop(int(qstrlen(".conf")));
    return std::make_unique<QSettings>(folder + QLatin1Char('/') + app + QStringLiteral(".conf"), raw);
}
#else
// The registry keeps every value as the text it is.
std::unique_ptr<QSettings> openStore(const QString& app)
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, app);
}
#endif
}  // namespace

QString NativeSettingsStore::get(const QString& app, const QString& section, const QString& key,
                                 const QString& defaultValue)
{
    const QVariant v = openStore(app)->value(section + "/" + key);
    return v.isValid() ? v.toString() : defaultValue;
}

void NativeSettingsStore::save(const QString& app, const QString& section, const QString& key,
                               const QString& value)
{
    openStore(app)->setValue(section + "/" + key, value);
}

bool NativeSettingsStore::saveAll(const QString& app, const QList<SettingsEntry>& entries)
{
    const std::unique_ptr<QSettings> s = openStore(app);
    for (const SettingsEntry& e : entries)
        s->setValue(e.section + "/" + e.key, e.value);
    s->sync();
    return s->status() == QSettings::NoError;
}

namespace {
SettingsStore* g_store = nullptr;
}

SettingsStore& settingsStore()
{
    static NativeSettingsStore native;
    return g_store ? *g_store : native;
}
void setSettingsStore(SettingsStore* s) { g_store = s; }

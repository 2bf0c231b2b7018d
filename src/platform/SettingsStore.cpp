#include "SettingsStore.h"
#include "WholeFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QStringDecoder>
#include <memory>
#include <optional>

namespace {
constexpr const char* kOrganisation = "Torvimo";

#ifndef Q_OS_WIN
// The store's file keeps every value as the text it is, one "key=value" line
// under its "[section]": a value edited by hand with commas or backslashes
// ("Acme, Inc.", C:\data\log.txt, 10,4) reads as it was typed, and a value
// written reads back unchanged. A value with blanks at either end, or one
// that starts and ends with a double quote, is written between double quotes,
// which reading takes off again. Keys of the "General" section stand without
// a section name in the map.
using StoreMap = QMap<QString, QString>;

bool needsQuotes(const QString& v)
{
    if (v.isEmpty())
        return false;
    return v.front().isSpace() || v.back().isSpace() || (v.size() >= 2 && v.front() == '"' && v.back() == '"');
}

QString mapKey(const QString& section, const QString& key) { return section + QLatin1Char('/') + key; }

StoreMap parse(const QByteArray& bytes)
{
    StoreMap map;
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
        map.insert(general ? key : mapKey(section, key), value);
    }
    return map;
}

// The file's text; nullopt and the reason when a value cannot be kept.
std::optional<QByteArray> format(const StoreMap& map, QString* why)
{
    // The map is sorted by "section/key": each section's keys come together.
    QString text;
    QString section = QStringLiteral("\x01");
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(QLatin1Char('/'));
        const QString sec = slash < 0 ? QStringLiteral("General") : it.key().left(slash);
        const QString key = it.key().mid(slash + 1);
        const QString& value = it.value();
        // A line break would end the value early: such a value cannot be kept.
        if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))) {
            *why = QStringLiteral("the value of %1 in [%2] holds a line break").arg(key, sec);
            return std::nullopt;
        }
        if (sec != section) {
            if (!text.isEmpty())
                text += QLatin1Char('\n');
            text += QLatin1Char('[') + sec + QStringLiteral("]\n");
            section = sec;
        }
        text += key + QLatin1Char('=') + (needsQuotes(value) ? QLatin1Char('"') + value + QLatin1Char('"') : value)
                + QLatin1Char('\n');
    }
    return text.toUtf8();
}

// The store's file as it stands: empty when there is none yet; nullopt and
// the reason when it is there but cannot be read (it is then never replaced).
std::optional<StoreMap> readStore(const QString& path, QString* why)
{
    QFile f(path);
    if (!f.exists())
        return StoreMap{};
    if (!f.open(QIODevice::ReadOnly)) {
        *why = f.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        *why = f.errorString();
        return std::nullopt;
    }
    return parse(bytes);
}

bool writeStore(const QString& app, const QList<SettingsEntry>& entries, QString* error)
{
    const QString path = NativeSettingsStore::fileName(app);
    QString why;
    auto fail = [&](const QString& reason) {
        if (error)
            *error = FileNotWrittenMessage(path, reason);
        return false;
    };
    std::optional<StoreMap> map = readStore(path, &why);
    if (!map)
        return fail(why);
    for (const SettingsEntry& e : entries)
        map->insert(mapKey(e.section, e.key), e.value);
    const std::optional<QByteArray> bytes = format(*map, &why);
    if (!bytes)
        return fail(why);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("its folder %1 cannot be made").arg(QDir::toNativeSeparators(folder)));
    if (const auto failed = WriteWholeFile(path, *bytes))
        return fail(*failed);
    return true;
}
#else
// The registry keeps every value as the text it is.
std::unique_ptr<QSettings> openStore(const QString& app)
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, app);
}
#endif
}  // namespace

QString NativeSettingsStore::fileName(const QString& app)
{
#ifndef Q_OS_WIN
    // The desktop's per-user file, where its native form keeps it
    // ("<folder>/Torvimo/<app>.conf"). The folder comes from the
    // organisation's own file name.
    QString folder = QSettings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation).fileName();
    folder.chop(int(qstrlen(".conf")));
    return folder + QLatin1Char('/') + app + QStringLiteral(".conf");
#else
    Q_UNUSED(app);
    return {};
#endif
}

QString NativeSettingsStore::get(const QString& app, const QString& section, const QString& key,
                                 const QString& defaultValue)
{
#ifndef Q_OS_WIN
    QString why;
    const std::optional<StoreMap> map = readStore(fileName(app), &why);
    if (!map)
        return defaultValue;
    const auto it = map->constFind(mapKey(section, key));
    return it == map->constEnd() ? defaultValue : *it;
#else
    const QVariant v = openStore(app)->value(section + "/" + key);
    return v.isValid() ? v.toString() : defaultValue;
#endif
}

void NativeSettingsStore::save(const QString& app, const QString& section, const QString& key,
                               const QString& value)
{
#ifndef Q_OS_WIN
    writeStore(app, {{section, key, value}}, nullptr);
#else
    openStore(app)->setValue(section + "/" + key, value);
#endif
}

bool NativeSettingsStore::saveAll(const QString& app, const QList<SettingsEntry>& entries, QString* error)
{
#ifndef Q_OS_WIN
    return writeStore(app, entries, error);
#else
    const std::unique_ptr<QSettings> s = openStore(app);
    for (const SettingsEntry& e : entries)
        s->setValue(e.section + "/" + e.key, e.value);
    s->sync();
    if (s->status() == QSettings::NoError)
        return true;
    if (error)
        *error = QStringLiteral("The settings could not be written to the registry.");
    return false;
#endif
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

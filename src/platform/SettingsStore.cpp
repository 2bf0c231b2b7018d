#include "SettingsStore.h"
#include <QSettings>

namespace {
constexpr const char* kOrganisation = "Torvimo";
}

QString NativeSettingsStore::get(const QString& app, const QString& section, const QString& key,
                                 const QString& defaultValue)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, app);
    const QVariant v = s.value(section + "/" + key);
    return v.isValid() ? v.toString() : defaultValue;
}

void NativeSettingsStore::save(const QString& app, const QString& section, const QString& key,
                               const QString& value)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, app);
    s.setValue(section + "/" + key, value);
}

bool NativeSettingsStore::saveAll(const QString& app, const QList<SettingsEntry>& entries)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, app);
    for (const SettingsEntry& e : entries)
        s.setValue(e.section + "/" + e.key, e.value);
    s.sync();
    return s.status() == QSettings::NoError;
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

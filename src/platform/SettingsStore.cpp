#include "SettingsStore.h"
#include <QSettings>

QString NativeSettingsStore::get(const QString& app, const QString& section, const QString& key,
                                 const QString& defaultValue)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, "Torvimo", app);
    const QVariant v = s.value(section + "/" + key);
    return v.isValid() ? v.toString() : defaultValue;
}

void NativeSettingsStore::save(const QString& app, const QString& section, const QString& key,
                               const QString& value)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, "Torvimo", app);
    s.setValue(section + "/" + key, value);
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

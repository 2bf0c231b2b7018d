#pragma once
#include <platform/SettingsStore.h>
#include <QMap>

// Per-user settings held in memory; keys are "app/section/key".
class MemorySettingsStore : public SettingsStore {
public:
    MemorySettingsStore() { setSettingsStore(this); }
    ~MemorySettingsStore() override { setSettingsStore(nullptr); }
    QMap<QString, QString> values;
    QStringList writes;  // "section/key=value" in the order written

    QString get(const QString& app, const QString& section, const QString& key,
                const QString& def) override
    {
        return values.value(app + "/" + section + "/" + key, def);
    }
    void save(const QString& app, const QString& section, const QString& key,
              const QString& value) override
    {
        values.insert(app + "/" + section + "/" + key, value);
        writes << section + "/" + key + "=" + value;
    }
    void set(const QString& section, const QString& key, const QString& value)
    {
        values.insert("Torvimo/" + section + "/" + key, value);
    }
};

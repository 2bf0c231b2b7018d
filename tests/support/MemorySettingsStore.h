#pragma once
#include <platform/SettingsStore.h>
#include <QMap>
#include <QStringList>

// Per-user settings held in memory; keys are "app/section/key".
class MemorySettingsStore : public SettingsStore {
public:
    MemorySettingsStore() { setSettingsStore(this); }
    ~MemorySettingsStore() override { setSettingsStore(nullptr); }
    QMap<QString, QString> values;
    QStringList writes;  // "section/key=value" in the order written
    // How often the store was written back: once for each single save, once
    // for each whole set.
    int writeBacks = 0;
    bool failWriteBack = false;  // saveAll stores nothing and reports failure

    QString get(const QString& app, const QString& section, const QString& key,
                const QString& def) override
    {
        return values.value(app + "/" + section + "/" + key, def);
    }
    void save(const QString& app, const QString& section, const QString& key,
              const QString& value) override
    {
        put(app, section, key, value);
        ++writeBacks;
    }
    bool saveAll(const QString& app, const QList<SettingsEntry>& entries, QString* error = nullptr) override
    {
        if (failWriteBack) {
            if (error)
                *error = QStringLiteral("The file settings.conf could not be written: No space left on device.");
            return false;
        }
        for (const SettingsEntry& e : entries)
            put(app, e.section, e.key, e.value);
        ++writeBacks;
        return true;
    }
    void set(const QString& section, const QString& key, const QString& value)
    {
        values.insert("Torvimo/" + section + "/" + key, value);
    }

private:
    void put(const QString& app, const QString& section, const QString& key, const QString& value)
    {
        values.insert(app + "/" + section + "/" + key, value);
        writes << section + "/" + key + "=" + value;
    }
};

#pragma once
#include <QList>
#include <QString>

// One value of the per-user settings.
struct SettingsEntry {
    QString section;
    QString key;
    QString value;
};

// Per-user settings by application name, section and key; every value is text.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual QString get(const QString& app, const QString& section, const QString& key,
                        const QString& defaultValue) = 0;
    // Writes one value (the store is opened and written back for it alone).
    virtual void save(const QString& app, const QString& section, const QString& key,
                      const QString& value) = 0;
    // Writes a whole set of values, in order, through one opening of the
    // store and one write-back. False when the store could not be written.
    virtual bool saveAll(const QString& app, const QList<SettingsEntry>& entries) = 0;
};

// The per-user store of the desktop (QSettings, native format).
class NativeSettingsStore : public SettingsStore {
public:
    QString get(const QString& app, const QString& section, const QString& key,
                const QString& defaultValue) override;
    void save(const QString& app, const QString& section, const QString& key,
              const QString& value) override;
    bool saveAll(const QString& app, const QList<SettingsEntry>& entries) override;
};

SettingsStore& settingsStore();
// Installs a store; nullptr puts the native store back. Not owned.
void setSettingsStore(SettingsStore* s);

#pragma once
#include <QString>

// Per-user settings by application name, section and key; every value is text.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual QString get(const QString& app, const QString& section, const QString& key,
                        const QString& defaultValue) = 0;
    virtual void save(const QString& app, const QString& section, const QString& key,
                      const QString& value) = 0;
};

// The per-user store of the desktop (QSettings, native format).
class NativeSettingsStore : public SettingsStore {
public:
    QString get(const QString& app, const QString& section, const QString& key,
                const QString& defaultValue) override;
    void save(const QString& app, const QString& section, const QString& key,
              const QString& value) override;
};

SettingsStore& settingsStore();
// Installs a store; nullptr puts the native store back. Not owned.
void setSettingsStore(SettingsStore* s);

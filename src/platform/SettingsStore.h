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
    // store and one write-back: all of them or none. False and *error (the
    // store's file and the reason) when the store could not be written; it
    // then holds what it held before.
    virtual bool saveAll(const QString& app, const QList<SettingsEntry>& entries, QString* error = nullptr) = 0;
};

// The per-user store of the desktop: where the desktop keeps its per-user
// settings (QSettings' native place), a text file of "[section]" and
// "key=value" lines per application, written whole or not at all.
class NativeSettingsStore : public SettingsStore {
public:
    QString get(const QString& app, const QString& section, const QString& key,
                const QString& defaultValue) override;
    void save(const QString& app, const QString& section, const QString& key,
              const QString& value) override;
    bool saveAll(const QString& app, const QList<SettingsEntry>& entries, QString* error = nullptr) override;
    // The store's file of an application (none where the desktop keeps
    // settings elsewhere).
    static QString fileName(const QString& app);
};

SettingsStore& settingsStore();
// Installs a store; nullptr puts the native store back. Not owned.
void setSettingsStore(SettingsStore* s);

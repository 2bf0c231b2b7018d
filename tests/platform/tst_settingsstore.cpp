// The desktop's per-user settings store.
#include <platform/SettingsStore.h>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestSettingsStore : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    NativeSettingsStore m_store;

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir->path());
    }

    // A whole set is stored and read back, keys written earlier stay, and a
    // later value of the same key wins.
    void wholeSetIsStored()
    {
        m_store.save("StoreTest", "Old", "Kept", "yes");
        const QList<SettingsEntry> entries = {
            {"Interface", "Bus", "3"},
            {"Interface", "IPAdress", "10.0.0.9"},
            {"DiskLibrary", "DefaultDirectory", QString::fromUtf8("/data/\xC3\xA9t\xC3\xA9 waves")},
            {"UserLimits", "FreqMax", ""},
            {"Interface", "Bus", "2"},
        };
        QVERIFY(m_store.saveAll("StoreTest", entries));
        QVERIFY(QFile::exists(m_dir->path() + "/Torvimo/StoreTest.conf"));
        QCOMPARE(m_store.get("StoreTest", "Interface", "Bus", "none"), QString("2"));
        QCOMPARE(m_store.get("StoreTest", "Interface", "IPAdress", "none"), QString("10.0.0.9"));
        QCOMPARE(m_store.get("StoreTest", "DiskLibrary", "DefaultDirectory", "none"),
                 QString::fromUtf8("/data/\xC3\xA9t\xC3\xA9 waves"));
        QCOMPARE(m_store.get("StoreTest", "UserLimits", "FreqMax", "none"), QString(""));
        QCOMPARE(m_store.get("StoreTest", "Old", "Kept", "none"), QString("yes"));
        QCOMPARE(m_store.get("StoreTest", "Interface", "Missing", "none"), QString("none"));
    }

    void unwritableStoreIsReported()
    {
        // The store's folder would have to be made below a plain file.
        QFile plain(m_dir->path() + "/plain");
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, plain.fileName());
        QVERIFY(!m_store.saveAll("StoreTest", {{"Interface", "Bus", "3"}}));
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"

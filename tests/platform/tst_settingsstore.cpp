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

    // Every text is stored and read back unchanged, and the file holds it as
    // typed: commas, backslashes, semicolons, equals signs and quotes inside
    // stay as they are; blanks at either end and a text in quotes are kept by
    // a pair of quotes around the value.
    void textsAreKeptAsTheyAre_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("line");  // as the file holds it
        QTest::newRow("comma") << "Acme, Inc." << "Key=Acme, Inc.";
        QTest::newRow("backslashes") << "C:\\data\\log.txt" << "Key=C:\\data\\log.txt";
        QTest::newRow("share") << "\\\\server\\x" << "Key=\\\\server\\x";
        QTest::newRow("decimal comma") << "10,4" << "Key=10,4";
        QTest::newRow("semicolon, equals, at") << "@a=b; c" << "Key=@a=b; c";
        QTest::newRow("quote inside") << "rig \"A\" left" << "Key=rig \"A\" left";
        QTest::newRow("blanks at the ends") << "  x " << "Key=\"  x \"";
        QTest::newRow("in quotes") << "\"q\"" << "Key=\"\"q\"\"";
        QTest::newRow("empty") << "" << "Key=";
    }
    void textsAreKeptAsTheyAre()
    {
        QFETCH(QString, value);
        QFETCH(QString, line);
        QVERIFY(m_store.saveAll("StoreTest", {{"Texts", "Key", value}, {"Texts", "Other", "1"}}));
        QCOMPARE(m_store.get("StoreTest", "Texts", "Key", "none"), value);
        QFile f(m_dir->path() + "/Torvimo/StoreTest.conf");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        QVERIFY2(lines.contains(line), qPrintable(lines.join(" | ")));
        QVERIFY(lines.contains("[Texts]"));
    }

    // A value with a line break cannot be kept on its line: the write-back
    // fails (and is reported) rather than store a cut text.
    void lineBreakIsRefused()
    {
        QVERIFY(!m_store.saveAll("StoreTest", {{"Texts", "Key", "two\nlines"}}));
    }

    void unwritableStoreIsReported()
    {
        // The store's folder would have to be made below a plain file.
        QFile plain(m_dir->path() + "/plain");
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, plain.fileName());
        QString error;
        QVERIFY(!m_store.saveAll("StoreTest", {{"Interface", "Bus", "3"}}, &error));
        // The message names the store's file.
        QVERIFY2(error.contains(plain.fileName() + "/Torvimo/StoreTest.conf"), qPrintable(error));
    }

    // Every save is read back at once, however quickly saves of values of
    // the same length follow each other.
    void everySaveIsReadBack()
    {
        for (int i = 0; i < 20; ++i) {
            const QString v = QString::number(i % 10);
            QVERIFY(m_store.saveAll("StoreTest", {{"Interface", "Bus", v}}));
            QCOMPARE(m_store.get("StoreTest", "Interface", "Bus", "none"), v);
            m_store.save("StoreTest", "Interface", "Port", v);
            QCOMPARE(m_store.get("StoreTest", "Interface", "Port", "none"), v);
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"

// The shared whole-file writer: a file is replaced only by a whole new one,
// under any name the folder takes, keeping what the old file was (its
// rights, a link to it, a file its owner made read-only).
#include <platform/WholeFile.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

}  // namespace

class TestWholeFile : public QObject {
    Q_OBJECT

private slots:
    // A name as long as the folder takes (in bytes of the file system's
    // encoding, letters of two bytes too) saves, and saves again over
    // itself: the new file beside it is named to fit. A longer name is
    // refused the first time, with the reason.
    void namesUpToTheLimitSaveAgain_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fits");
        QTest::newRow("250 bytes") << QString(246, 'a') + ".txt" << true;
        QTest::newRow("255 bytes") << QString(251, 'a') + ".txt" << true;
        QTest::newRow("254 bytes of two-byte letters and a dot")
            << QString(125, QChar(0xFC)) + ".txt" << true;  // 250 + 4 bytes
        QTest::newRow("blanks and letters") << QString::fromUtf8("Prüfung Ω Nr. 1 .txt") << true;
        QTest::newRow("256 bytes") << QString(252, 'a') + ".txt" << false;
    }
    void namesUpToTheLimitSaveAgain()
    {
        QFETCH(QString, name);
        QFETCH(bool, fits);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(name);
        for (const QByteArray& bytes : {QByteArray("first\r\n"), QByteArray("second, longer\r\n")}) {
            const std::optional<QString> why = WriteWholeFile(path, bytes);
            if (!fits) {
                QVERIFY(why);
                QCOMPARE(*why, QString("File name too long"));
                QVERIFY(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
                return;
            }
            QVERIFY2(!why, qPrintable(why.value_or(QString())));
            QCOMPARE(readAll(path), bytes);
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        }
    }

    // What the old file was stays: its rights, the link that names it (the
    // file it points to is written), and a file its owner made read-only is
    // not replaced behind the owner's back.
    void theOldFileKeepsWhatItWas()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("rights.txt");
        QVERIFY(!WriteWholeFile(path, "one\r\n"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(!WriteWholeFile(path, "two\r\n"));
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther),
                 QFile::ReadGroup);

        const QString link = dir.filePath("link.txt");
        QVERIFY(QFile::link(path, link));
        QVERIFY(!WriteWholeFile(link, "through the link\r\n"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readAll(path), QByteArray("through the link\r\n"));

        if (::geteuid() != 0) {
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
            const std::optional<QString> why = WriteWholeFile(path, "replaced\r\n");
            QVERIFY(why);
            QCOMPARE(*why, QString("Permission denied"));
            QCOMPARE(readAll(path), QByteArray("through the link\r\n"));
        }
    }
};

QTEST_GUILESS_MAIN(TestWholeFile)
#include "tst_wholefile.moc"

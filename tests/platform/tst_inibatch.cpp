// Batch writes and read-once snapshots of INI files follow the rules of the
// single-key profile calls.
#include "platform/IniFile.h"
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A failed QVERIFY here leaves only this helper. The calling test runs on and fails later at its
// own comparisons.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so comparisons against expected contents fail
// rather than pass.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray kFile = "; comment kept\r\n[Dimensions]\r\nNoRows=3\r\nDescription=\"Quoted\"\r\n"
                         "[RowData1]\r\nVolt_A=115.0\r\n";

}  // namespace

// Compares two shortcuts with the single-key calls: WritePrivateProfileStrings, which stores a
// list of writes in one go, and IniSnapshot, which answers many reads from one load. The
// single-key calls serve as the reference, so their own rules are tested elsewhere.
class TestIniBatch : public QObject {
    Q_OBJECT
private slots:
    void batchMatchesSingleWrites();
    void batchIsAllOrNothing();
    void batchCreatesFile();
    void snapshotMatchesProfileCalls();
};

void TestIniBatch::batchMatchesSingleWrites()
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.ini");
    const QString b = dir.filePath("b.ini");
    writeFile(a, kFile);
    writeFile(b, kFile);
    // One write of each sort: a replacement with names in another case, a removal, a key in a new
    // section with a non-ASCII character, and a new key in an existing section.
    const QList<IniWrite> writes{{"dimensions", "NOROWS", "2"},
                                 {"RowData1", "Volt_A", std::nullopt},
                                 {"RowData2", "Volt_A", QStringLiteral("230.0 \u20ac")},
                                 {"Dimensions", "PhaseDisplay", "0"}};
    // File a gets the writes one by one and is the model for file b.
    for (const IniWrite& w : writes)
        QVERIFY(WritePrivateProfileString(w.section, w.key, w.value, a));
    QVERIFY(WritePrivateProfileStrings(writes, b));
    QCOMPARE(readFile(b), readFile(a));
    // Fixed expectations as well, since two files that are wrong in the same way would still be
    // equal.
    QVERIFY(readFile(b).startsWith("; comment kept\r\n[Dimensions]\r\nNoRows=2\r\n"));
    QVERIFY(readFile(b).contains("230.0 \x80"));  // Windows-1252
}

// The good writes stand before the bad one in each list, so a batch that stored entries as it went
// would leave NoRows=9 behind.
void TestIniBatch::batchIsAllOrNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    writeFile(path, kFile);
    // The third write cannot be stored (a key holding '='): nothing is written.
    QVERIFY(!WritePrivateProfileStrings({{"Dimensions", "NoRows", "9"},
                                         {"RowData1", "Volt_A", "1"},
                                         {"RowData1", "Volt=A", "2"}},
                                        path));
    QCOMPARE(readFile(path), kFile);
    // Nor a character Windows-1252 has no byte for.
    QVERIFY(!WritePrivateProfileStrings({{"Dimensions", "NoRows", "9"}, {"X", "Y", QStringLiteral("\u4e2d")}}, path));
    QCOMPARE(readFile(path), kFile);
    // Into a folder that does not exist: false, nothing created.
    QVERIFY(!WritePrivateProfileStrings({{"S", "K", "V"}}, dir.filePath("no/a.ini")));
}

void TestIniBatch::batchCreatesFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("new.ini");
    // Removing from a missing file counts as success, because there is nothing to do.
    QVERIFY(WritePrivateProfileStrings({{"S", "K", std::nullopt}}, path));
    QVERIFY(!QFile::exists(path));  // only a removal: no file made
    QVERIFY(WritePrivateProfileStrings({{"S", "K", "V"}, {"S", "L", "W"}}, path));
    // The second write finds the section made by the first, so there is one header and the keys
    // keep list order.
    QCOMPARE(readFile(path), QByteArray("[S]\r\nK=V\r\nL=W\r\n"));
}

void TestIniBatch::snapshotMatchesProfileCalls()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    // Adds what kFile lacks: a line before any section, a value over the length limit, an empty
    // value, a number with trailing letters, and a section that appears twice in different case
    // with a repeated key.
    writeFile(path, "Lead=before any section\r\n" + kFile + "[Long]\r\nText=" + QByteArray(300, 'x') +
                        "\r\nEmpty=\r\nNum=  -42abc\r\n[dup]\r\nA=1\r\nA=2\r\n[DUP]\r\nA=3\r\nB=4\r\n");
    const IniSnapshot ini(path);
    QVERIFY(ini.exists() && ini.readable());
    // These pairs also ask for missing names, an empty section name, and a key with blanks around
    // it.
    const QList<QPair<QString, QString>> keys{{"Dimensions", "NoRows"}, {"dimensions", "description"},
                                              {"RowData1", "Volt_A"},    {"Long", "Text"},
                                              {"Long", "Empty"},         {"Long", "Num"},
                                              {"Missing", "Key"},        {"RowData1", "Missing"},
                                              {"Dup", "a"},              {"dup", "B"},
                                              {"", "Lead"},              {"Long", " Num "}};
    for (const auto& k : keys) {
        // Only agreement is checked here, so a change to the reading rules has to be made in both
        // places.
        QCOMPARE(ini.string(k.first, k.second, "dflt"), GetPrivateProfileString(k.first, k.second, "dflt", path));
        QCOMPARE(ini.integer(k.first, k.second, 7), GetPrivateProfileInt(k.first, k.second, 7, path));
    }
    // The 300 characters in the file are cut to 255, as in the profile call.
    QCOMPARE(ini.string("Long", "Text", "").size(), 255);
    // Tells a key that is present but empty from one that is absent, which the integer read cannot
    // do.
    QVERIFY(ini.has("Long", "Empty"));
    QVERIFY(!ini.has("Long", "None"));
    // A missing file is no error: the snapshot is simply empty and every read from it gives the
    // default.
    const IniSnapshot missing(dir.filePath("none.ini"));
    QVERIFY(!missing.exists());
    QCOMPARE(missing.string("A", "B", "d"), QStringLiteral("d"));
}

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestIniBatch)
#include "tst_inibatch.moc"

// INI profile reading and writing.
#include <platform/IniFile.h>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <climits>
#include <unistd.h>

namespace {

// One line for each reading rule, shared by the string, integer and listing tests. Voltage1
// appears twice, the second time with blanks inside the brackets, and VF500 stands in both
// sections, twice in Other. The refusal test compares the whole file with this text, and listing
// expects its exact names and order, so a new line here may need a change there.
const QByteArray kSample =
    "; calibration factors\r\n"
    "stray=before any section\r\n"
    "[Voltage1]\r\n"
    "VF500=1.0213\r\n"
    "  vf600 =  0.9873  \r\n"
    "VF700=\"  quoted  \"\r\n"
    "VF800='single'\r\n"
    "Empty=\r\n"
    "Mixed=\"half'\r\n"
    "Eq=a=b;c ; kept\r\n"
    ";VF900=2\r\n"
    "NoEquals\r\n"
    "[ voltage1 ]\r\n"
    "Extra=second copy of the section\r\n"
    "[Other]\r\n"
    "VF500=7\r\n"
    "VF500=8\r\n"
    "Count=42\r\n"
    "Negative=-7\r\n"
    "Plus=+5\r\n"
    "Trail=12abc\r\n"
    "Word=abc\r\n"
    "Quoted='15'\r\n"
    "Big=99999999999\r\n"
    "BigNeg=-99999999999\r\n"
    "Decimal= 3.7\r\n"
    "Blank=\r\n";

// Gives an empty array when the file cannot be opened, the same as for an empty file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns a bool so that the caller's own QVERIFY stops the test. A short write counts as failure
// too.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

// Checks the single-key profile calls against real files in a temporary folder. Reading tests use
// the sample that init writes, while writing tests make their own file beside it and compare every
// byte afterwards. Most cases are table rows: a _data method fills the table and the method of the
// same name runs once for each row.
class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    void init();

    void readString_data();
    void readString();
    void readInt_data();
    void readInt();
    void longTextsAreCut();
    void encodings();
    void writeChangesOnlyItsLine_data();
    void writeChangesOnlyItsLine();

    void write_data();
    void write();
    void writeThenRead();
    void deleteOnMissingFileCreatesNothing();
    void refusedNamesLeaveFileAlone_data();
    void refusedNamesLeaveFileAlone();
    void failedWriteLosesNothing();

    void listing();

private:
    // Usable only after init has made the folder.
    QString path(const QString& name = QStringLiteral("test.ini")) const
    {
        return m_dir->filePath(name);
    }
    // Replacing the object deletes the previous folder and everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before each test and each table row, so no row sees files left by another.
void TestIniFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(writeAll(path(), kSample));
}

// ------------------------------------------------------------------ reading

void TestIniFile::readString_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");  // default is "DEF"

    QTest::newRow("plain") << "Voltage1" << "VF500" << "1.0213";
    QTest::newRow("any case") << "VOLTAGE1" << "vf500" << "1.0213";
    QTest::newRow("blanks around key and value") << "Voltage1" << "VF600" << "0.9873";
    // Names passed by the caller are trimmed as well as those in the file.
    QTest::newRow("blanks around arguments") << " Voltage1 " << " VF600 " << "0.9873";
    // Only the quotes go. The blanks inside them stay, so quoting is how a value keeps its outer
    // blanks.
    QTest::newRow("double quotes removed") << "Voltage1" << "VF700" << "  quoted  ";
    QTest::newRow("single quotes removed") << "Voltage1" << "VF800" << "single";
    // The key exists, so the empty text is returned and not the default. The integer read treats
    // this case differently.
    QTest::newRow("present but empty") << "Voltage1" << "Empty" << "";
    QTest::newRow("unmatched quotes kept") << "Voltage1" << "Mixed" << "\"half'";
    // A semicolon starts a comment only at the beginning of a line. Inside a value it is plain
    // text.
    QTest::newRow("everything after first equals") << "Voltage1" << "Eq" << "a=b;c ; kept";
    QTest::newRow("commented key") << "Voltage1" << "VF900" << "DEF";
    QTest::newRow("line without equals") << "Voltage1" << "NoEquals" << "DEF";
    // The second copy of a section is not merged into the first, so its keys cannot be reached.
    QTest::newRow("first section counts") << "Voltage1" << "Extra" << "DEF";
    // An empty section name does not stand for the lines above the first header.
    QTest::newRow("key before sections") << "" << "stray" << "DEF";
    // Gives 7, the first of the two VF500 lines in Other, and neither the 8 below it nor the
    // 1.0213 of Voltage1.
    QTest::newRow("same key other section") << "Other" << "VF500" << "7";
    QTest::newRow("missing section") << "Voltage2" << "VF500" << "DEF";
    QTest::newRow("missing key") << "Voltage1" << "VF100" << "DEF";
    QTest::newRow("empty key") << "Voltage1" << "" << "DEF";
}

void TestIniFile::readString()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(GetPrivateProfileString(section, key, "DEF", path()), expected);
}

void TestIniFile::readInt_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("expected");  // default is -99
    // The default of -99 is a number that no sample line yields, so a row cannot pass by falling
    // back to it.
    QTest::newRow("plain") << "Count" << 42;
    QTest::newRow("negative") << "Negative" << -7;
    QTest::newRow("plus") << "Plus" << 5;
    QTest::newRow("leading digits") << "Trail" << 12;
    // Text that does not start with a number is still a value, so it gives 0 and not the default.
    QTest::newRow("no number gives 0") << "Word" << 0;
    QTest::newRow("quoted") << "Quoted" << 15;
    // Values outside the int range stop at its ends: 99999999999 gives INT_MAX and does not wrap
    // round.
    QTest::newRow("too large") << "Big" << INT_MAX;
    QTest::newRow("too small") << "BigNeg" << INT_MIN;
    // Reading stops at the point, so 3.7 gives 3 without rounding.
    QTest::newRow("decimals dropped") << "Decimal" << 3;
    QTest::newRow("empty gives default") << "Blank" << -99;
    QTest::newRow("missing gives default") << "Nothing" << -99;
}

void TestIniFile::readInt()
{
    QFETCH(QString, key);
    QFETCH(int, expected);
    QCOMPARE(GetPrivateProfileInt("Other", key, -99, path()), expected);
}

void TestIniFile::longTextsAreCut()
{
    // A file that does not exist reads like one without the key.
    const QString missing = path("none.ini");
    QCOMPARE(GetPrivateProfileString("A", "B", "fallback", missing), QString("fallback"));
    QCOMPARE(GetPrivateProfileInt("A", "B", 17, missing), 17);

    const QString longText(300, 'x');
    QVERIFY(WritePrivateProfileString("Long", "Text", longText, path()));
    QCOMPARE(GetPrivateProfileString("Long", "Text", "", path()), QString(255, 'x'));
    // The limit of 255 characters applies to a returned default as well as to a stored value.
    QCOMPARE(GetPrivateProfileString("Long", "Missing", longText, path()), QString(255, 'x'));
    // The file itself keeps the whole text.
    QVERIFY(readAll(path()).contains(longText.toLatin1()));
}

// One fixed encoding: Windows-1252, byte for byte.
void TestIniFile::encodings()
{
    // The literal is split after \xB0 because C is a hex digit and would otherwise become part of
    // the escape. The bytes 81 and 8D have no Windows-1252 character and must come back as the
    // code points of the same number.
    QVERIFY(writeAll(path("latin1.ini"), "[Units]\r\nTemp=\xB0" "C\r\nMoney=5 \x80\r\nOdd=\x81\x8D\r\n"));
    QVERIFY(writeAll(path("bom.ini"), "\xEF\xBB\xBF[Units]\r\nTemp=\xB0" "C\r\n"));
    QVERIFY(writeAll(path("utf8.ini"), "[Units]\r\nTemp=\xC2\xB0" "C\r\n"));
    // Expected texts are spelled as UTF-8 bytes, so they do not depend on the encoding of this
    // source.
    const QString degC = QString::fromUtf8("\xC2\xB0" "C");
    QCOMPARE(GetPrivateProfileString("Units", "Temp", "", path("latin1.ini")), degC);
    QCOMPARE(GetPrivateProfileString("Units", "Money", "", path("latin1.ini")), QString::fromUtf8("5 \xE2\x82\xAC"));
    QCOMPARE(GetPrivateProfileString("Units", "Odd", "", path("latin1.ini")), QString(QChar(0x81)) + QChar(0x8D));
    // A byte-order mark is passed over, so the first section is found.
    QCOMPARE(GetPrivateProfileString("Units", "Temp", "", path("bom.ini")), degC);
    // UTF-8 bytes are two Windows-1252 characters, as for every other reader
    // of these files.
    QCOMPARE(GetPrivateProfileString("Units", "Temp", "", path("utf8.ini")), QString::fromUtf8("\xC3\x82\xC2\xB0" "C"));

    // Written text is Windows-1252 too, in new files as in old ones.
    QVERIFY(WritePrivateProfileString("Units", "Money", QString::fromUtf8("7 \xE2\x82\xAC"), path("new.ini")));
    // The euro sign takes the single byte 80, not the three bytes of UTF-8.
    QCOMPARE(readAll(path("new.ini")), QByteArray("[Units]\r\nMoney=7 \x80\r\n"));

    // Text that Windows-1252 cannot hold is refused and the file stays as it was.
    const QByteArray before = readAll(path("latin1.ini"));
    // The Greek capital omega has no Windows-1252 byte. It is tried as the value of a new key, as
    // the value of an existing key, as a key name and as a section name, since each of them would
    // end up in the file.
    const QString omega = QString::fromUtf8("\xCE\xA9");
    QVERIFY(!WritePrivateProfileString("Units", "Ohm", omega, path("latin1.ini")));
    QVERIFY(!WritePrivateProfileString("Units", "Temp", omega, path("latin1.ini")));
    QVERIFY(!WritePrivateProfileString("Units", omega, "1", path("latin1.ini")));
    QVERIFY(!WritePrivateProfileString(omega, "Ohm", "1", path("latin1.ini")));
    QCOMPARE(readAll(path("latin1.ini")), before);
}

// A write changes the bytes of its own line and of no other: the other keys
// read as before, whatever characters their lines hold.
void TestIniFile::writeChangesOnlyItsLine_data()
{
    // Each row writes B and watches its neighbour A, whose bytes must survive whatever they are.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("value");  // written to [S] B
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("otherA");  // what [S] A reads, before and after

    const QString ete = QString::fromUtf8("\xC3\xA9t\xC3\xA9");
    QTest::newRow("Latin-1 file, value of the same code page")
        << QByteArray("[S]\r\nA=\xE9t\xE9\r\nB=\xB0" "C\r\n") << QString::fromUtf8("\xC2\xB0" "F")
        << QByteArray("[S]\r\nA=\xE9t\xE9\r\nB=\xB0" "F\r\n") << ete;
    QTest::newRow("Latin-1 file, value with a euro sign")
        << QByteArray("[S]\r\nA=\xE9t\xE9\r\nB=\xB0" "C\r\n") << QString::fromUtf8("5 \xE2\x82\xAC")
        << QByteArray("[S]\r\nA=\xE9t\xE9\r\nB=5 \x80\r\n") << ete;
    // B does not exist yet, so it is added below A and the degree sign must not change how the
    // file is encoded.
    QTest::newRow("plain ASCII file, value with a degree sign")
        << QByteArray("[S]\r\nA=1\r\n") << QString::fromUtf8("\xC2\xB0" "C")
        << QByteArray("[S]\r\nA=1\r\nB=\xB0" "C\r\n") << "1";
    // C3 A9 would be one letter in UTF-8. Here it must stay two characters, and the write must not
    // turn it into anything else.
    QTest::newRow("bytes that look like UTF-8 keep their meaning")
        << QByteArray("[S]\r\nA=\xC3\xA9\r\nB=\xB0" "C\r\n") << "C"
        << QByteArray("[S]\r\nA=\xC3\xA9\r\nB=C\r\n") << QString::fromUtf8("\xC3\x83\xC2\xA9");
    QTest::newRow("byte-order mark before Latin-1 text: no key lost")
        << QByteArray("\xEF\xBB\xBF[S]\r\nA=\xE9t\xE9\r\nB=\xB0" "C\r\n") << QString::fromUtf8("\xC2\xB0" "F")
        << QByteArray("\xEF\xBB\xBF[S]\r\nA=\xE9t\xE9\r\nB=\xB0" "F\r\n") << ete;
    // B's line ends in LF alone while its neighbours use CR LF, and only its digit changes. The
    // blanks around A, the undefined bytes in the comment and the missing end of the last line all
    // stay.
    QTest::newRow("undefined bytes, blanks and mixed line ends kept")
        << QByteArray("; \x81\x8D\x8F\x90\x9D\r\n[S]\nA = \xE9t\xE9 \t\r\nB=1\n[T]\r\nX=\xFF")
        << "2"
        << QByteArray("; \x81\x8D\x8F\x90\x9D\r\n[S]\nA = \xE9t\xE9 \t\r\nB=2\n[T]\r\nX=\xFF") << ete;
}

void TestIniFile::writeChangesOnlyItsLine()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    QFETCH(QString, otherA);

    const QString p = path("w.ini");
    QVERIFY(writeAll(p, before));
    // The default "<lost>" shows a missing key apart from an empty one.
    QCOMPARE(GetPrivateProfileString("S", "A", "<lost>", p), otherA);
    QVERIFY(WritePrivateProfileString("S", "B", value, p));
    QCOMPARE(readAll(p), after);
    QCOMPARE(GetPrivateProfileString("S", "A", "<lost>", p), otherA);
    // Read back as well, so that the stored bytes are known to decode to the text that was passed
    // in.
    QCOMPARE(GetPrivateProfileString("S", "B", "<lost>", p), value);
    QCOMPARE(GetPrivateProfileKeys("S", p), QStringList({"A", "B"}));
}

// ------------------------------------------------------------------ writing

void TestIniFile::write_data()
{
    QTest::addColumn<QByteArray>("before");  // empty: no file
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    // A separate flag, because a QString column cannot hold the "no value" that asks for removal.
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("new file uses CR LF")
        << QByteArray() << "Voltage1" << "VF500" << false << "1.0000"
        << QByteArray("[Voltage1]\r\nVF500=1.0000\r\n");
    QTest::newRow("replace in place, comments and order kept")
        << QByteArray("; note\r\n[S]\r\nA=1\r\nK=old\r\nB=2\r\n") << "S" << "K" << false << "new"
        << QByteArray("; note\r\n[S]\r\nA=1\r\nK=new\r\nB=2\r\n");
    // The new line takes LF from the file and the key spelling from the old line, but the blanks
    // around the equals sign are not kept: "k = old" becomes "k=new".
    QTest::newRow("LF file stays LF, key spelling kept")
        << QByteArray("[s]\nk = old\n[t]\nk=x\n") << "S" << "K" << false << "new"
        << QByteArray("[s]\nk=new\n[t]\nk=x\n");
    // Reading takes the first duplicate, so that is the one to replace. Changing the second would
    // leave the old value in force.
    QTest::newRow("first of duplicate keys replaced")
        << QByteArray("[S]\r\nK=1\r\nK=2\r\n") << "S" << "K" << false << "3"
        << QByteArray("[S]\r\nK=3\r\nK=2\r\n");
    // The key goes directly below x=1, above the blank line and the comment, which belong to the
    // next section.
    QTest::newRow("new key after last key of its section")
        << QByteArray("[A]\r\nx=1\r\n\r\n; about B\r\n[B]\r\ny=2\r\n") << "A" << "z" << false << "3"
        << QByteArray("[A]\r\nx=1\r\nz=3\r\n\r\n; about B\r\n[B]\r\ny=2\r\n");
    QTest::newRow("new key in empty section")
        << QByteArray("[A]\n[B]\n") << "a" << "k" << false << "v"
        << QByteArray("[A]\nk=v\n[B]\n");
    // The open last line is closed first, or the result would be "x=1y=2". The added line gets an
    // end of its own.
    QTest::newRow("new key in last section without line end")
        << QByteArray("[A]\nx=1") << "A" << "y" << false << "2"
        << QByteArray("[A]\nx=1\ny=2\n");
    QTest::newRow("new section at end")
        << QByteArray("[A]\r\nx=1\r\n") << "B" << "y" << false << "2"
        << QByteArray("[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
    QTest::newRow("new section after last line without line end")
        << QByteArray("[A]\nx=1") << "B" << "y" << false << "2"
        << QByteArray("[A]\nx=1\n[B]\ny=2\n");
    // A replacement keeps the line end its line had, even none, unlike an added line.
    QTest::newRow("replaced last line keeps its missing line end")
        << QByteArray("[A]\r\nx = 1") << "A" << "x" << false << "1"
        << QByteArray("[A]\r\nx=1");
    // A line break would split the value into two lines of the file. CR LF counts as one break, so
    // it gives one blank and not two.
    QTest::newRow("line breaks in value become blanks")
        << QByteArray("[A]\r\n") << "A" << "c" << false << "one\r\ntwo\nthree"
        << QByteArray("[A]\r\nc=one two three\r\n");
    QTest::newRow("remove key")
        << QByteArray("[A]\r\nx=1\r\ny=2\r\n") << "A" << "X" << true << ""
        << QByteArray("[A]\r\ny=2\r\n");
    // Succeeds without changing the file, since the key is already absent.
    QTest::newRow("remove missing key")
        << QByteArray("[A]\r\ny=2\r\n") << "A" << "x" << true << ""
        << QByteArray("[A]\r\ny=2\r\n");
    QTest::newRow("remove in missing section")
        << QByteArray("[A]\r\nx=2\r\n") << "B" << "x" << true << ""
        << QByteArray("[A]\r\nx=2\r\n");
}

void TestIniFile::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, remove);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);

    const QString p = path("w.ini");
    // init does not make w.ini, so with no earlier contents the write starts from a missing file.
    if (!before.isEmpty())
        QVERIFY(writeAll(p, before));
    // A missing value asks for the key's removal. An empty string would store an empty value
    // instead.
    QVERIFY(WritePrivateProfileString(section, key, remove ? std::nullopt : std::optional(value), p));
    QCOMPARE(readAll(p), after);
}

// The high-frequency factor file: twelve factors saved twice, then read back;
// other keys stay.
void TestIniFile::writeThenRead()
{
    const QString p = path("HFVolt_CalFactors.ini");
    // Voltage2 exists beforehand, so the loop both extends an old section and creates new ones.
    QVERIFY(writeAll(p, "[Voltage2]\r\nNote=hand made\r\n"));
    // The first digit tells the rounds apart. In round 1, phase 3 and f=3 give key VF800 and the
    // number 33, padded to four digits: "1.0033".
    for (int round = 0; round < 2; ++round)
        for (int ph = 1; ph <= 3; ++ph)
            for (int f = 0; f < 4; ++f)
                QVERIFY(WritePrivateProfileString(
                    QString("Voltage%1").arg(ph), QString("VF%1").arg(500 + 100 * f),
                    QString("%1.%2").arg(round).arg(ph * 10 + f, 4, 10, QChar('0')), p));
    // The quotes are stored as passed and taken off on reading.
    QVERIFY(WritePrivateProfileString("Calibration_Info", "Source Model", "\"AX 3000\"", p));

    // Reading returns the first match, so a second round that appended lines instead of replacing
    // them would still give 0.0033 here.
    QCOMPARE(GetPrivateProfileString("voltage3", "vf800", "", p), QString("1.0033"));
    QCOMPARE(GetPrivateProfileString("Voltage2", "Note", "", p), QString("hand made"));
    QCOMPARE(GetPrivateProfileString("Calibration_Info", "Source Model", "", p), QString("AX 3000"));
    // Voltage2 leads because it was in the file first. New sections follow in the order of their
    // first write.
    QCOMPARE(GetPrivateProfileSectionNames(p),
             QStringList({"Voltage2", "Voltage1", "Voltage3", "Calibration_Info"}));
    QCOMPARE(GetPrivateProfileKeys("Voltage2", p),
             QStringList({"Note", "VF500", "VF600", "VF700", "VF800"}));
}

void TestIniFile::deleteOnMissingFileCreatesNothing()
{
    const QString p = path("absent.ini");
    // Reports success: the key is gone either way.
    QVERIFY(WritePrivateProfileString("A", "x", std::nullopt, p));
    QVERIFY(!QFile::exists(p));
}

void TestIniFile::refusedNamesLeaveFileAlone_data()
{
    // Each of these names would produce a line that reads back as something else. "a=b", for
    // instance, would be found as key a with a value starting with "b=".
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::newRow("empty section") << "" << "k";
    // Blanks are trimmed before the check, so this key is empty.
    QTest::newRow("empty key") << "S" << "  ";
    QTest::newRow("key with equals") << "S" << "a=b";
    QTest::newRow("key like a comment") << "S" << ";k";
    QTest::newRow("key like a section") << "S" << "[k";
    QTest::newRow("key with line break") << "S" << "a\nb";
    QTest::newRow("section with bracket") << "S]" << "k";
    QTest::newRow("section with line break") << "S\r\nT" << "k";
}

void TestIniFile::refusedNamesLeaveFileAlone()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QVERIFY(!WritePrivateProfileString(section, key, QString("v"), path()));
    // Compares with the sample that init wrote, so a refused write must not touch a single byte.
    QCOMPARE(readAll(path()), kSample);
}

void TestIniFile::failedWriteLosesNothing()
{
    // A folder that does not exist.
    QVERIFY(!WritePrivateProfileString("A", "x", QString("1"), path("no/such/dir.ini")));
    // Something that is no readable file stands at the path.
    QVERIFY(QDir(m_dir->path()).mkdir("folder.ini"));
    // A folder at the path must not be taken for a missing file and replaced.
    QVERIFY(!WritePrivateProfileString("A", "x", QString("1"), path("folder.ini")));
    QVERIFY(QFileInfo(path("folder.ini")).isDir());

    // Root passes over permission bits, so the cases below would not fail as expected. The checks
    // above have already run.
    if (geteuid() == 0)
        QSKIP("file permissions do not bind the superuser");

    // A file that cannot be read is never replaced by a fresh one.
    const QString locked = path("locked.ini");
    QVERIFY(writeAll(locked, "[A]\r\nx=1\r\n"));
    // Writable but not readable: a writer that took the failed read for an empty file would store
    // y and lose x.
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    QVERIFY(!WritePrivateProfileString("A", "y", QString("2"), locked));
    // Reading is allowed again before the comparison, because readAll would otherwise return an
    // empty array.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(readAll(locked), QByteArray("[A]\r\nx=1\r\n"));

    // A folder where no file can be made: the old file stays whole.
    QVERIFY(QDir(m_dir->path()).mkdir("ro"));
    const QString inRo = path("ro/f.ini");
    QVERIFY(writeAll(inRo, "[A]\r\nx=1\r\n"));
    // The file itself stays writable and only its folder is closed to new files, so a writer that
    // overwrote the file in place would succeed here.
    QFile::setPermissions(path("ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The result is kept and checked later, because a failing QVERIFY leaves the function at once
    // and the folder would stay locked, which hinders its removal.
    const bool ok = WritePrivateProfileString("A", "x", QString("2"), inRo);
    QFile::setPermissions(path("ro"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner);
    QVERIFY(!ok);
    QCOMPARE(readAll(inRo), QByteArray("[A]\r\nx=1\r\n"));
}

void TestIniFile::listing()
{
    // The second copy of Voltage1 is not listed again, and the name appears as its first header
    // spells it.
    QCOMPARE(GetPrivateProfileSectionNames(path()), QStringList({"Voltage1", "Other"}));
    // Keys come in file order with the file's spelling. The commented line, the line without an
    // equals sign and the second copy's Extra are left out.
    QCOMPARE(GetPrivateProfileKeys("voltage1", path()),
             QStringList({"VF500", "vf600", "VF700", "VF800", "Empty", "Mixed", "Eq"}));
    QCOMPARE(GetPrivateProfileKeys("Other", path()).first(), QString("VF500"));
    // Two lines in the file, one entry in the list.
    QCOMPARE(GetPrivateProfileKeys("Other", path()).count("VF500"), 1);
    QVERIFY(GetPrivateProfileKeys("Missing", path()).isEmpty());
    QVERIFY(GetPrivateProfileSectionNames(path("none.ini")).isEmpty());
    QVERIFY(GetPrivateProfileKeys("A", path("none.ini")).isEmpty());

    // A library with many sections lists them all in order.
    QByteArray big;
    // The list runs to many thousand characters, so a limit like the one on single values would
    // show as missing names.
    for (int i = 0; i < 2000; ++i)
        big += "[Test" + QByteArray::number(i) + "]\r\nName=T" + QByteArray::number(i) + "\r\n";
    QVERIFY(writeAll(path("lib.ini"), big));
    const QStringList names = GetPrivateProfileSectionNames(path("lib.ini"));
    QCOMPARE(names.size(), 2000);
    QCOMPARE(names.last(), QString("Test1999"));
    // Looks up a section from the middle in another case, to show that a long file is searched as
    // a short one is.
    QCOMPARE(GetPrivateProfileString("test1234", "name", "", path("lib.ini")), QString("T1234"));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"

// Which bytes are a whole text file, and the refusals naming the file.
#include <QtTest>
#include <QTemporaryDir>
#include <platform/FileKind.h>
#include <platform/IniFile.h>

using namespace filekind;

// Hands byte strings to textFault and small INI files to iniFault, numberFault and numbersFault,
// and checks the wording of each refusal. These checkers return an optional text: no value means
// the input is accepted, so a row with an empty fault column expects acceptance.
class TstFileKind : public QObject {
    Q_OBJECT

private slots:
    void textRules_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("last");      // LastLine
        QTest::addColumn<QString>("fault"); // empty: text
        // The enum travels through the table as an int and is cast back in textRules, so it needs
        // no meta-type registration.
        const int must = int(LastLine::MustEnd), open = int(LastLine::MayBeOpen);
        QTest::newRow("lines") << QByteArray("[A]\r\nB=1\r\n") << must << QString();
        QTest::newRow("LF only, tab, form feed") << QByteArray("a\tb\f\n") << must << QString();
        // The mark may stand after the last line end without making the text count as cut short.
        QTest::newRow("end-of-file mark") << QByteArray("a\r\n\x1a") << must << QString();
        QTest::newRow("Windows-1252 letters") << QByteArray("Caf\xe9 \x80 \x93\r\n") << must << QString();
        QTest::newRow("empty") << QByteArray() << open << "it is empty.";
        // The length is given because the constructor would otherwise stop at the NUL and the row
        // would test only "a".
        QTest::newRow("NUL") << QByteArray("a\0b\r\n", 5) << must << "it is not a text file.";
        // Eight bytes, with the NUL directly before the line end. That place is accepted, while a
        // NUL between letters is refused.
        QTest::newRow("a value's trailing NUL") << QByteArray("a=2.2\0\r\n", 8) << must << QString();
        QTest::newRow("escape") << QByteArray("a\x1b[0m\r\n") << must << "it is not a text file.";
        QTest::newRow("byte Windows-1252 lacks") << QByteArray("a\x81\r\n") << must << "it is not a text file.";
        QTest::newRow("last line open") << QByteArray("[A]\r\nB=12") << must
                                        << "it ends inside a line, so it was cut short.";
        QTest::newRow("last line open, typed file") << QByteArray("volt 120") << open << QString();
    }
    void textRules()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, last);
        QFETCH(QString, fault);
        QCOMPARE(textFault(bytes, Encoding::Windows1252, LastLine(last)).value_or(QString()), fault);
    }

    void iniRefusalsNameTheFileAndTheKey()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("run.mod");
        // Truncating matters because run.mod is written twice. The file closes when the lambda
        // returns, so the bytes are on disk before a checker opens it.
        const auto put = [&](const QByteArray& b) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(b);
        };
        put("[Other]\r\nA=1\r\n");
        QCOMPARE(iniFault(path, "modulation", {"Voltage_Modulation", "Frequency_Modulation"}).value_or(QString()),
                 QString("The file \"run.mod\" is not a modulation file: it holds no [Voltage_Modulation] or "
                         "[Frequency_Modulation] section. Nothing was loaded."));
        // The section is in lower case to show that names match in any case. Run_Time ends in the
        // letter O, not a zero.
        put("[frequency_modulation]\r\nDepth=1,5\r\nRun_Time=6O\r\nRate=\r\n");
        QVERIFY(!iniFault(path, "modulation", {"Voltage_Modulation", "Frequency_Modulation"}));
        // Taken after the second put, so that it holds the new contents.
        const IniSnapshot ini(path);
        const QString s = "Frequency_Modulation";
        // A comma passes as the decimal sign. The same "1,5" is refused further down when a whole
        // number is asked for.
        QVERIFY(!numberFault(ini, path, "modulation", s, "Depth", Number::Decimal));
        QVERIFY(!numberFault(ini, path, "modulation", s, "Rate", Number::Whole));     // empty: the default
        QVERIFY(!numberFault(ini, path, "modulation", s, "Missing", Number::Whole));  // missing: the default
        QCOMPARE(numberFault(ini, path, "modulation", s, "Depth", Number::Whole).value_or(QString()),
                 QString("The file \"run.mod\" is not a modulation file: Depth of [Frequency_Modulation] is \"1,5\", "
                         "which is no whole number. Nothing was loaded."));
        // Depth passes as a decimal, so the fault must come from the second key in the list.
        QVERIFY(numbersFault(ini, path, "modulation", s, {"Depth", "Run_Time"}, Number::Decimal)
                    .value_or(QString())
                    .contains("Run_Time of [Frequency_Modulation] is \"6O\""));
        QCOMPARE(namingFile("Bad value.", path), "Bad value.\r\nFile: " + QDir::toNativeSeparators(path));
        // The text already names the file, so no File line is added.
        QCOMPARE(namingFile("run.mod: bad value.", path), QString("run.mod: bad value."));
    }
};

QTEST_MAIN(TstFileKind)
#include "tst_filekind.moc"

/*
 * Checks how the factors in gHfCalFactors are saved to and loaded from an INI file. The table is
 * indexed by key, 0 to 3 for VF500 to VF800, and by phase, 1 to 3 for the sections [Voltage1] to
 * [Voltage3]. Loading prefers the file in the per-user folder to the one in the program folder,
 * while saving goes to the per-user folder only. init() points both folders at fresh temporary
 * directories through environment variables and fixes the clock, so whole files can be compared
 * byte for byte. Tests of loading usually fill the table first, so that an entry the loader did
 * not set shows up.
 */
#include <QtTest>
#include <limits>
#include <QLocale>
#include <QTemporaryDir>
#include <core/HfCalFactors.h>
#include <core/SourceState.h>
#include <support/FakeClock.h>
#include <support/ScriptedDialogs.h>

// The high-frequency calibration factors file: what is written, what is read
// back under any locale, and what happens with entries that are no factors.
class TestHfCal : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> userDir;
    std::unique_ptr<QTemporaryDir> programDir;
    std::unique_ptr<ScriptedDialogs> dlg;
    std::unique_ptr<FakeClock> clock;

    QString userFile() const { return userDir->path() + "/HFVolt_CalFactors.ini"; }
    QString programFile() const { return programDir->path() + "/HFVolt_CalFactors.ini"; }

    // Gives a marker text when the file cannot be opened, so that a missing file can be told from
    // an empty one.
    static QByteArray fileBytes(const QString& name)
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    // Binary mode keeps the line ends exactly as given, and the file is closed when f goes out of
    // scope, before the code under test opens it. A failed QVERIFY here marks the test as failed
    // but returns only from this helper.
    static void writeFile(const QString& name, const QByteArray& data)
    {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // Every factor of phases A to C set to the same value.
    static void fill(float v)
    {
        for (auto& row : gHfCalFactors)
            for (int p = 1; p <= 3; ++p)
                row[p] = v;
    }
    // The expected file for the factors f + p / 10 + 0.0123 (all different).
    static void fillDistinct()
    {
        // For example, f = 2 and p = 3 give 0.9 + 0.02 + 0.2 + 0.0012 = 1.1212, the VF700 entry of
        // [Voltage3]. The values need no more than four decimals, so the file loses nothing of
        // them.
        for (int f = 0; f < 4; ++f)
            for (int p = 1; p <= 3; ++p)
                gHfCalFactors[f][p] = 0.9f + 0.01f * f + 0.1f * (p - 1) + 0.0012f;
    }

private slots:
    void init()
    {
        ResetSourceStateForTests();
        gAppTitle = "Torvimo";
        gAppVersion = "1.0.0";
        gModelName = "NV-3000";
        gSerialNumber = "SN1234";
        userDir = std::make_unique<QTemporaryDir>();
        programDir = std::make_unique<QTemporaryDir>();
        qputenv("TORVIMO_DATA_DIR", userDir->path().toLocal8Bit());
        qputenv("TORVIMO_RESOURCES", programDir->path().toLocal8Bit());
        dlg = std::make_unique<ScriptedDialogs>();
        clock = std::make_unique<FakeClock>();
        // Saved as 03-07-2026 and 14:05:09: the month comes first.
        clock->start = QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9));
        QLocale::setDefault(QLocale::c());
    }
    void cleanup()
    {
        // Runs after a failed test as well, so a German default locale cannot leak into the next
        // one.
        QLocale::setDefault(QLocale::c());
        clock.reset();
        dlg.reset();
        userDir.reset();
        programDir.reset();
    }

    void savedFileLayout()
    {
        fillDistinct();
        QVERIFY(SaveHfCalFactors());
        QCOMPARE(fileBytes(userFile()),
                 QByteArray("[Voltage1]\r\nVF500=0.9012\r\nVF600=0.9112\r\nVF700=0.9212\r\nVF800=0.9312\r\n"
                            "[Voltage2]\r\nVF500=1.0012\r\nVF600=1.0112\r\nVF700=1.0212\r\nVF800=1.0312\r\n"
                            "[Voltage3]\r\nVF500=1.1012\r\nVF600=1.1112\r\nVF700=1.1212\r\nVF800=1.1312\r\n"
                            "[Calibration_Info]\r\nLast Cal Date=03-07-2026\r\nLast Cal Time=14:05:09\r\n"
                            "Source Model=NV-3000\r\nSerial no=SN1234\r\nGUI version=1.0.0\r\n"));
        QVERIFY(dlg->shown.isEmpty());
        QVERIFY(!QFile::exists(programFile()));
    }

    // Saved under one locale, read under another: the file always holds ".".
    void roundTripAcrossLocales_data()
    {
        QTest::addColumn<QLocale>("writer");
        QTest::addColumn<QLocale>("reader");
        QTest::newRow("C -> C") << QLocale::c() << QLocale::c();
        QTest::newRow("German -> German") << QLocale(QLocale::German, QLocale::Germany)
                                          << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("German -> C") << QLocale(QLocale::German, QLocale::Germany) << QLocale::c();
        QTest::newRow("C -> German") << QLocale::c() << QLocale(QLocale::German, QLocale::Germany);
    }
    void roundTripAcrossLocales()
    {
        QFETCH(QLocale, writer);
        QFETCH(QLocale, reader);
        QLocale::setDefault(writer);
        fillDistinct();
        const auto saved = gHfCalFactors;
        gHfCalFactors[0][0] = 42.0f;  // phase index 0 is neither written nor read
        QVERIFY(SaveHfCalFactors());
        QVERIFY(!fileBytes(userFile()).contains(','));

        QLocale::setDefault(reader);
        // fill() leaves phase index 0 alone, so the 42 set above must survive both this and the
        // load. The zeros expose a factor that the load did not set.
        fill(0.0f);
        LoadHfCalFactors();
        // QCOMPARE on floats allows a relative difference of about 1 in 100000. That covers the
        // rounding between the binary sums and their four decimals, but not a change in the fourth
        // decimal.
        for (int f = 0; f < 4; ++f)
            for (int p = 1; p <= 3; ++p)
                QCOMPARE(gHfCalFactors[f][p], saved[f][p]);
        QCOMPARE(gHfCalFactors[0][0], 42.0f);
        QVERIFY(dlg->shown.isEmpty());
    }

    void handWrittenDotFileReadUnderCommaLocale()
    {
        // Blanks around key and value and plain LF line ends are accepted. Row index 2 is VF700
        // and column 2 is [Voltage2], so 1.02 must land in [2][2].
        writeFile(userFile(), "[Voltage2]\nVF700 =  1.02  \nVF800=0.9873\n");
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        fill(0.0f);
        LoadHfCalFactors();
        QCOMPARE(gHfCalFactors[2][2], 1.02f);
        QCOMPARE(gHfCalFactors[3][2], 0.9873f);
        QCOMPARE(gHfCalFactors[0][2], 1.0f);  // missing keys: no correction, silently
        QCOMPARE(gHfCalFactors[3][1], 1.0f);
        QVERIFY(dlg->shown.isEmpty());
    }

    void missingFileGivesNoCorrection()
    {
        // 0.5 is a factor the loader accepts, so finding 1.0 afterwards shows that the load sets
        // the entries and does not just skip them.
        fill(0.5f);
        LoadHfCalFactors();
        for (int f = 0; f < 4; ++f)
            for (int p = 1; p <= 3; ++p)
                QCOMPARE(gHfCalFactors[f][p], 1.0f);
        QVERIFY(dlg->shown.isEmpty());
        QVERIFY(!QFile::exists(userFile()));  // reading creates nothing
    }

    // An entry that reads as 0 would zero the output: it gives 1.0 and is
    // named in the warning (a "0,9873" reads as its leading 0); so does one
    // the file's four decimals would save as 0.
    void badEntryFallsBackToOne_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("letters") << QByteArray("abc");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("comma decimal") << QByteArray("0,9873");
        QTest::newRow("zero") << QByteArray("0");
        QTest::newRow("zero with decimals") << QByteArray("0.0000");
        QTest::newRow("not a number") << QByteArray("nan");
        QTest::newRow("infinite") << QByteArray("inf");
        QTest::newRow("too big for a single") << QByteArray("1e60");
        // Rounded to four decimals 1e-5 is 0.0000, and the next row gives -0.0000.
        QTest::newRow("0 at four decimals") << QByteArray("1e-5");
        QTest::newRow("0 at four decimals, negative") << QByteArray("-0.00004");
    }
    void badEntryFallsBackToOne()
    {
        QFETCH(QByteArray, text);
        // The bad entry has good neighbours in its own and another section; these must still be
        // read and must not be named in the warning.
        writeFile(userFile(), "[Voltage1]\r\nVF500=0.9900\r\nVF600=" + text + "\r\n[Voltage3]\r\nVF800=1.0100\r\n");
        // In German the comma is the decimal sign, so a loader that followed the locale would take
        // "0,9873" as a proper factor and give no warning.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        fill(0.0f);
        LoadHfCalFactors();
        QCOMPARE(gHfCalFactors[1][1], 1.0f);
        QCOMPARE(gHfCalFactors[0][1], 0.99f);
        QCOMPARE(gHfCalFactors[3][3], 1.01f);
        QCOMPARE(dlg->shown.size(), 1);
        QCOMPARE(dlg->shown[0].caption, QString("Torvimo"));
        QCOMPARE(dlg->shown[0].icon, MsgIcon::Exclamation);
        const QString msg = dlg->shown[0].text;
        QVERIFY2(msg.contains("[Voltage1] VF600 = \"" + QString::fromLatin1(text) + "\""), qPrintable(msg));
        QVERIFY(msg.contains(userFile()));
        QVERIFY(msg.contains("1.0 (no correction)"));
        QVERIFY(msg.contains("numbers with \".\" as decimal point that are not 0 to four decimals"));
        QVERIFY(!msg.contains("VF500"));
        QVERIFY(!msg.contains("Voltage3"));
    }

    // Any other entry is read by its leading number, without a message, to
    // the four decimals the file keeps: text behind the number is passed
    // over, and a factor far from 1 is taken as written.
    void leadingNumberIsTheFactor_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<float>("factor");
        QTest::newRow("below the range") << QByteArray("0.3") << 0.3f;
        QTest::newRow("trailing text") << QByteArray("1.02abc") << 1.02f;
        // Reading stops at the comma: 1,020 gives 1, neither 1.02 nor 1020.
        QTest::newRow("comma as group") << QByteArray("1,020") << 1.0f;
        QTest::newRow("negative") << QByteArray("-0.98") << -0.98f;
        QTest::newRow("exponent") << QByteArray("1.5e-1") << 0.15f;
        // 0.30004 is rounded to 0.3000. At 0.3 a difference of 0.00004 is too large for QCOMPARE
        // to overlook, so the rounding is really tested.
        QTest::newRow("more decimals than the file keeps") << QByteArray("0.30004") << 0.3f;
        QTest::newRow("just above double") << QByteArray("2.0001") << 2.0001f;
    }
    void leadingNumberIsTheFactor()
    {
        QFETCH(QByteArray, text);
        QFETCH(float, factor);
        writeFile(userFile(), "[Voltage1]\r\nVF600=" + text + "\r\n[Voltage2]\r\nVF800=0.3\r\nVF700=1.02abc\r\n");
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        fill(0.0f);
        LoadHfCalFactors();
        QCOMPARE(gHfCalFactors[1][1], factor);
        QCOMPARE(gHfCalFactors[3][2], 0.3f);
        QCOMPARE(gHfCalFactors[2][2], 1.02f);
        QCOMPARE(gHfCalFactors[0][1], 1.0f);
        QVERIFY(dlg->shown.isEmpty());
    }

    // The edges of the range are factors.
    void rangeEdgesAreTaken()
    {
        // The spelling does not matter: 2 and 2.0000 give the same factor. Values beyond these,
        // such as 0.3 and 2.0001, are taken as well, so 0.5 and 2 are not limits of the loader.
        writeFile(userFile(), "[Voltage1]\r\nVF500=0.5\r\nVF600=2\r\nVF700=0.5000\r\nVF800=2.0000\r\n");
        fill(0.0f);
        LoadHfCalFactors();
        QCOMPARE(gHfCalFactors[0][1], 0.5f);
        QCOMPARE(gHfCalFactors[1][1], 2.0f);
        QCOMPARE(gHfCalFactors[2][1], 0.5f);
        QCOMPARE(gHfCalFactors[3][1], 2.0f);
        QVERIFY(dlg->shown.isEmpty());
    }

    // A value that the loader would refuse is never written (1e-5 would be
    // stored as 0.0000); the file stays as it was.
    void factorOutsideTheRangeIsNotSaved_data()
    {
        QTest::addColumn<float>("factor");
        QTest::addColumn<QString>("shown");
        // The message shows the value in short general form; with four decimals it would read
        // 0.0000.
        QTest::newRow("1e-5") << 1e-5f << "1e-05";
        QTest::newRow("0") << 0.0f << "0";
        QTest::newRow("infinite") << std::numeric_limits<float>::infinity() << "inf";
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << "nan";
    }
    void factorOutsideTheRangeIsNotSaved()
    {
        QFETCH(float, factor);
        QFETCH(QString, shown);
        const QByteArray before = "[Voltage2]\r\nVF700=1.0100\r\n";
        writeFile(userFile(), before);
        fill(1.0f);
        gHfCalFactors[2][2] = factor;
        QVERIFY(!SaveHfCalFactors());
        // The factors must be checked before the file is opened for writing, or the old content
        // would be lost.
        QCOMPARE(fileBytes(userFile()), before);
        QCOMPARE(dlg->messages().size(), 1);
        const QString msg = dlg->messages()[0];
        QVERIFY2(msg.contains("These values are no factors (0 to four decimals, or no finite number):\r\n"
                              "[Voltage2] VF700 = " + shown + "\r\n"),
                 qPrintable(msg));
        QVERIFY(msg.endsWith("The file was left unchanged."));
        QCOMPARE(gHfCalFactors[2][2], factor);  // memory keeps what it holds
    }

    // What Load takes, Save writes: a file holding factors far from 1 (a
    // hand-written 0.3, a negative one) is read and saved again with the same
    // factors, and a factor measured beside them is saved with them.
    void everyFactorLoadTakesIsSavedAsRead()
    {
        // Each value is written with four decimals already, and 0.0001 is the smallest positive
        // one that does not become 0, so a save must reproduce these lines exactly.
        const QByteArray file = "[Voltage1]\r\nVF500=0.3000\r\nVF600=-0.9800\r\nVF700=2.0001\r\nVF800=12.5000\r\n"
                                "[Voltage2]\r\nVF500=1.0200\r\nVF600=0.0001\r\nVF700=1.0000\r\nVF800=1.0000\r\n"
                                "[Voltage3]\r\nVF500=1.0000\r\nVF600=1.0000\r\nVF700=1.0000\r\nVF800=1.0000\r\n";
        writeFile(userFile(), file);
        LoadHfCalFactors();
        QVERIFY(dlg->shown.isEmpty());
        QCOMPARE(gHfCalFactors[0][1], 0.3f);
        const auto loaded = gHfCalFactors;
        // Index [1][3] is VF600 of [Voltage3], so the first two sections must come back byte for
        // byte and only this factor line changes.
        gHfCalFactors[1][3] = 1.05f;  // measured
        QVERIFY2(SaveHfCalFactors(), qPrintable(dlg->messages().join(" | ")));
        QVERIFY(fileBytes(userFile()).startsWith(file.left(file.indexOf("[Voltage3]"))));
        QVERIFY(fileBytes(userFile()).contains("[Voltage3]\r\nVF500=1.0000\r\nVF600=1.0500\r\n"));
        fill(0.0f);
        LoadHfCalFactors();
        auto expected = loaded;
        expected[1][3] = 1.05f;
        for (int f = 0; f < 4; ++f)
            for (int p = 1; p <= 3; ++p)
                QCOMPARE(gHfCalFactors[f][p], expected[f][p]);
    }

    void allBadEntriesInOneMessage()
    {
        // VF800=1.1 is valid and stands before the bad VF600. Checking the three lines as one
        // string shows that nothing is listed between them.
        writeFile(userFile(), "[Voltage1]\nVF500=x\n[Voltage2]\nVF700=\n[Voltage3]\nVF800=1.1\nVF600=?\n");
        LoadHfCalFactors();
        QCOMPARE(dlg->shown.size(), 1);
        const QString msg = dlg->shown[0].text;
        QVERIFY(msg.contains("[Voltage1] VF500 = \"x\"\r\n[Voltage2] VF700 = \"\"\r\n[Voltage3] VF600 = \"?\""));
        QCOMPARE(gHfCalFactors[3][3], 1.1f);
        QCOMPARE(gHfCalFactors[0][1], 1.0f);
        QCOMPARE(gHfCalFactors[2][2], 1.0f);
        QCOMPARE(gHfCalFactors[1][3], 1.0f);
    }

    void unreadableFileIsReported()
    {
        // The path exists but cannot be opened as a file. Unlike an absent file this calls for a
        // message, while the factors still become 1.0.
        QVERIFY(QDir().mkdir(userFile()));  // a folder where the file should be
        fill(0.5f);
        LoadHfCalFactors();
        QCOMPARE(gHfCalFactors[2][2], 1.0f);
        QCOMPARE(dlg->messages().size(), 1);
        QVERIFY(dlg->messages()[0].contains("cannot be read"));
    }

    // The shipped file in the program folder is read while the user has none;
    // saving puts the user's copy (with the shipped file's other entries) in
    // the per-user folder and leaves the shipped file alone.
    void programFolderFileIsReadAndNeverWritten()
    {
        const QByteArray shipped = "; shipped factors\r\n[Voltage1]\r\nVF500=0.9500\r\n[Notes]\r\nBench=2\r\n";
        writeFile(programFile(), shipped);
        fill(0.0f);
        LoadHfCalFactors();
        QCOMPARE(gHfCalFactors[0][1], 0.95f);
        QCOMPARE(gHfCalFactors[1][1], 1.0f);

        gHfCalFactors[0][1] = 0.97f;
        // The user has no file yet, so the save starts from the shipped text: its comment and
        // [Notes] are carried over, VF500 is replaced and the absent keys are added.
        QVERIFY(SaveHfCalFactors());
        QCOMPARE(fileBytes(programFile()), shipped);
        const QByteArray user = fileBytes(userFile());
        QVERIFY(user.startsWith("; shipped factors\r\n[Voltage1]\r\nVF500=0.9700\r\nVF600=1.0000\r\n"));
        QVERIFY(user.contains("[Notes]\r\nBench=2\r\n"));

        // The two files now differ in VF500, 0.5 against 0.97, which tells which one was read.
        writeFile(programFile(), "[Voltage1]\r\nVF500=0.5\r\n");
        LoadHfCalFactors();
        QCOMPARE(gHfCalFactors[0][1], 0.97f);  // the user's file wins
    }

    void savingAgainReplacesKeysInPlace()
    {
        // The file has LF line ends, foreign keys in two sections and a foreign section. Saving
        // keeps all of these, changes known keys where they stand, adds absent keys at the end of
        // their section and absent sections at the end of the file.
        writeFile(userFile(), "; bench 3\n[Voltage1]\nVF500=0.9\nOld=keep\n[Calibration_Info]\nBy=ops\n"
                              "Last Cal Date=01-01-2020\n[Extra]\nA=1\n");
        fill(1.0f);
        QVERIFY(SaveHfCalFactors());
        const QByteArray first = fileBytes(userFile());
        // 86400 + 3600 s is 25 hours, so 03-07 14:05:09 becomes 03-08 15:05:09.
        clock->advance(qint64(86400 + 3600) * 1000);
        gHfCalFactors[0][1] = 1.05f;
        QVERIFY(SaveHfCalFactors());
        const QByteArray second = fileBytes(userFile());
        QCOMPARE(second,
                 QByteArray("; bench 3\n[Voltage1]\nVF500=1.0500\nOld=keep\nVF600=1.0000\nVF700=1.0000\nVF800=1.0000\n"
                            "[Calibration_Info]\nBy=ops\nLast Cal Date=03-08-2026\nLast Cal Time=15:05:09\n"
                            "Source Model=NV-3000\nSerial no=SN1234\nGUI version=1.0.0\n[Extra]\nA=1\n"
                            "[Voltage2]\nVF500=1.0000\nVF600=1.0000\nVF700=1.0000\nVF800=1.0000\n"
                            "[Voltage3]\nVF500=1.0000\nVF600=1.0000\nVF700=1.0000\nVF800=1.0000\n"));
        QVERIFY(first.contains("Last Cal Date=03-07-2026\nLast Cal Time=14:05:09\n"));
        QVERIFY(dlg->shown.isEmpty());
    }

    void failedSaveIsReportedAndLosesNothing()
    {
        // The per-user folder cannot be created: below a plain file.
        const QString blocker = userDir->path() + "/plain";
        writeFile(blocker, "x");
        // Overrides the folder set by init(), which sets it again before the next test.
        qputenv("TORVIMO_DATA_DIR", (blocker + "/data").toLocal8Bit());
        const QByteArray shipped = "[Voltage1]\r\nVF500=0.9500\r\n";
        writeFile(programFile(), shipped);
        fill(1.1f);
        QVERIFY(!SaveHfCalFactors());
        QCOMPARE(dlg->messages().size(), 1);
        QVERIFY(dlg->messages()[0].startsWith("The high-frequency calibration factors could not be saved to"));
        // The save must not fall back to the program folder when the per-user one fails.
        QCOMPARE(fileBytes(programFile()), shipped);
        QCOMPARE(gHfCalFactors[0][1], 1.1f);  // the factors in memory stay as they were
    }
};

QTEST_MAIN(TestHfCal)
#include "tst_hfcal.moc"

/*
 * Saves test tables and settings to INI-style files in a temporary folder and reads them back,
 * then feeds the reader small handwritten files to check its limits, defaults and failures apart
 * from the writer. The user-data tests go through line edits that are found by object name, with
 * ScriptedDialogs recording the message shown when they are absent. All slots share the one folder
 * but use file names of their own, so none depends on what another left behind.
 */
#include <QtTest>
#include <QLineEdit>
#include <core/SourceState.h>
#include <platform/IniFile.h>
#include <compliance/iec/IecTestFile.h>
#include <reports/ReportHelpers.h>
#include <support/ScriptedDialogs.h>

// EN 61000-4-11 test files (.411) and their user-data companions
// (.411_User): round trips, defaults and the ranges applied on reading.
class TestIecTestFile : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;

    // Truncating lets a name be used again, as rangesOnReading() does for each data row, with
    // nothing left of the earlier text. The file is closed when f goes out of scope, so the text
    // is on disk before the caller opens the returned path.
    QString write(const QString& name, const QString& text)
    {
        const QString path = tmp.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text.toLatin1());
        return path;
    }

    static IecTestTables sample()
    {
        IecTestTables t;
        t.SeqRepeat = 3;
        t.SeqDuration = 10;
        t.SeqNumberDips = 3;
        const int levels[3] = {0, 40, 70};
        const float cycles[3] = {0.5f, 10, 25.5f};
        // The third angle has one decimal more than the file keeps: -45.25 x 10 = -452.5 rounds
        // away from zero to -453 and comes back as -45.3. It also shows that a negative angle is
        // kept.
        const float phases[3] = {0, 90, -45.25f};
        // The -1 is the lowest delay the reader accepts, so it has to come back unchanged.
        const int gaps[3] = {10, 5, -1};
        for (size_t i = 0; i < 3; ++i) {
            t.TestLevel[i] = levels[i];
            t.CycleTime[i] = cycles[i];
            t.StartPhase[i] = phases[i];
            t.GapDelay[i] = gaps[i];
        }
        t.FallTimeVar = 2.5f;
        t.HoldTimeVar = 1;
        t.RiseTimeVar = 3;
        t.VarLevel = {70, -1, 0};
        t.InterVarDelay = {5, -1, 0};
        return t;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        // Expected texts such as "25.5" use a decimal point, whatever the machine's own locale.
        QLocale::setDefault(QLocale::c());
    }

    void roundTrip()
    {
        const QString path = tmp.filePath("dips.411");
        IecFileSettings s;
        s.includePeak = true;
        s.preTestDelay = "5";
        s.testedBy = "Jane";
        s.site = "Lab 2";
        s.eut = "Lamp";
        s.comment = "first";
        s.nominalVoltage = "230";
        s.nominalFrequency = "45";  // whole hertz, as the box shows it
        const IecTestTables t = sample();
        QString error;
        QVERIFY2(SaveIecTestFile(path, t, s, &error), qPrintable(error));
        IecTestTables back;
        const IecFileRead r = LoadIecTestFile(path, back);
        QVERIFY(r.ok);
        // Saving wrote both nominal values, so the reader has no need of its defaults.
        QVERIFY(!r.nominalMissing);
        QCOMPARE(back.SeqRepeat, 3);
        QCOMPARE(back.SeqDuration, 10);
        QCOMPARE(back.SeqNumberDips, 3);
        for (size_t i = 0; i < 3; ++i) {
            QCOMPARE(back.TestLevel[i], t.TestLevel[i]);
            QCOMPARE(back.CycleTime[i], t.CycleTime[i]);
            // The angle comes back with the one decimal the trigger takes.
            QCOMPARE(back.StartPhase[i], std::round(t.StartPhase[i] * 10) / 10);
            QCOMPARE(back.GapDelay[i], t.GapDelay[i]);
        }
        QCOMPARE(back.FallTimeVar, 2.5f);
        QCOMPARE(back.HoldTimeVar, 1.0f);
        QCOMPARE(back.RiseTimeVar, 3.0f);
        QCOMPARE(back.VarLevel[0], 70);
        QCOMPARE(back.VarLevel[1], -1);
        QCOMPARE(back.InterVarDelay[0], 5);
        QCOMPARE(back.InterVarDelay[1], -1);
        // Never written, so read as their defaults.
        QCOMPARE(back.InterSeqDelay, 1);
        QCOMPARE(back.MeasUpdateRate, 1000);
        QCOMPARE(back.UserPrompt, QString("Prompt for user intervention"));
        QCOMPARE(r.settings.includePeak, true);
        QCOMPARE(r.settings.preTestDelay, QString("5"));
        QCOMPARE(r.settings.testedBy, QString("Jane"));
        QCOMPARE(r.settings.site, QString("Lab 2"));
        QCOMPARE(r.settings.nominalFrequency, QString("45"));
        // Reads the raw key to fix the file format itself, which a matching mistake in writer and
        // reader would hide. Row numbers in key names start at 0, so CycleTime2 is the third row.
        QCOMPARE(GetPrivateProfileString("IEC-1000-4-11", "CycleTime2", "", path), QString("25.5"));
        QCOMPARE(GetPrivateProfileString("Nominal", "Volt_RMS", "", path), QString("230"));
        QCOMPARE(GetPrivateProfileString("Nominal", "Frequency", "", path), QString("45"));
        // Keys the writer does not know stay; rows beyond the ones in use too.
        WritePrivateProfileString("IEC-1000-4-11", "UserPrompt", QString("Look at the lamp"), path);
        // Row 10 lies beyond the 3 rows in use. Saving again must update the file in place, not
        // write it anew, or this key and UserPrompt would be lost.
        WritePrivateProfileString("IEC-1000-4-11", "TestLevel10", QString("55"), path);
        QVERIFY(SaveIecTestFile(path, t, s));
        QCOMPARE(GetPrivateProfileString("IEC-1000-4-11", "UserPrompt", "", path), QString("Look at the lamp"));
        QCOMPARE(GetPrivateProfileString("IEC-1000-4-11", "TestLevel10", "", path), QString("55"));
        LoadIecTestFile(path, back);
        QCOMPARE(back.SeqNumberDips, 3);
        // The reader fills rows beyond SeqNumberDips too; the count alone decides which are in
        // use.
        QCOMPARE(back.TestLevel[10], 55);
    }

    // Each row gives the lines of the file, the field to look at and the value expected after
    // reading. The field name must match a key of the table in rangesOnReading().
    void rangesOnReading_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value");
        // The longest gap shrinks as the repeats grow, in line with 60 divided by the repeats: 60
        // / 3 = 20 here, and 60 / 7 = 8.57, cut to 8, in the next row.
        QTest::newRow("gap limited by repeats") << "SeqRepeat=3\r\nSeqDuration=30" << "SeqDuration" << 20.0;
        QTest::newRow("gap limited by 7 repeats") << "SeqRepeat=7\r\nSeqDuration=10" << "SeqDuration" << 8.0;
        QTest::newRow("repeats at most 60") << "SeqRepeat=99" << "SeqRepeat" << 60.0;
        QTest::newRow("variation level at most 99") << "VarLevel0=150" << "VarLevel0" << 99.0;
        QTest::newRow("variation level at least -1") << "VarLevel1=-5" << "VarLevel1" << -1.0;
        // The two delays differ below -1: a variation delay falls back to 0, while a dip delay is
        // raised to -1.
        QTest::newRow("variation delay below -1 gives 0") << "InterVarDelay0=-5" << "InterVarDelay0" << 0.0;
        QTest::newRow("dip delay at least -1") << "GapDelay3=-5" << "GapDelay3" << -1.0;
        QTest::newRow("start phase at most 360") << "StartPhase0=400" << "StartPhase0" << 360.0;
        // The sign is dropped and the value is not moved to a limit, so -2.5 becomes 2.5.
        QTest::newRow("cycles taken positive") << "CycleTime0=-2.5" << "CycleTime0" << 2.5;
        // A key with nothing after the equals sign reads as 0, while a missing key gives the
        // default of 1, as the "default cycles" row shows.
        QTest::newRow("cycles empty") << "CycleTime0=" << "CycleTime0" << 0.0;
        QTest::newRow("dips at least 1") << "SeqNumberDips=0" << "SeqNumberDips" << 1.0;
        QTest::newRow("level at most 200") << "TestLevel4=250" << "TestLevel4" << 200.0;
        QTest::newRow("hold at least 1") << "HoldTimeVar=0.2" << "HoldTimeVar" << 1.0;
        QTest::newRow("read-back at least 100 ms") << "MeasUpdateRate=20" << "MeasUpdateRate" << 100.0;
        // No lines at all: the file holds just its section header, so the value comes from the
        // reader's defaults.
        QTest::newRow("default cycles") << "" << "CycleTime7" << 1.0;
        QTest::newRow("default fall") << "" << "FallTimeVar" << 2.0;
    }
    void rangesOnReading()
    {
        QFETCH(QString, lines);
        QFETCH(QString, field);
        QFETCH(double, value);
        const QString path = write("ranges.411", "[IEC-1000-4-11]\r\n" + lines + "\r\n");
        IecTestTables t;
        // A value out of range is corrected without failing the load, so ok stays true for each
        // data row.
        QVERIFY(LoadIecTestFile(path, t).ok);
        const QHash<QString, double> got{
            {"SeqDuration", t.SeqDuration},   {"SeqRepeat", t.SeqRepeat},       {"VarLevel0", t.VarLevel[0]},
            {"VarLevel1", t.VarLevel[1]},     {"InterVarDelay0", t.InterVarDelay[0]},
            {"GapDelay3", t.GapDelay[3]},     {"StartPhase0", t.StartPhase[0]}, {"CycleTime0", t.CycleTime[0]},
            {"SeqNumberDips", t.SeqNumberDips}, {"TestLevel4", t.TestLevel[4]}, {"HoldTimeVar", t.HoldTimeVar},
            {"MeasUpdateRate", t.MeasUpdateRate}, {"CycleTime7", t.CycleTime[7]}, {"FallTimeVar", t.FallTimeVar}};
        // QHash::value() gives 0.0 for a name it does not hold. A new data row needs its field in
        // the table above, or an expected 0 would pass without testing anything.
        QCOMPARE(got.value(field), value);
    }

    void nominalValues()
    {
        IecTestTables t;
        IecFileRead r = LoadIecTestFile(write("none.411", "[IEC-1000-4-11]\r\nSeqRepeat=3\r\n"), t);
        // Missing nominal values do not fail the load; the flag reports them and 230 and 50 stand
        // in.
        QVERIFY(r.ok && r.nominalMissing);
        QCOMPARE(r.settings.nominalVoltage, QString("230"));
        QCOMPARE(r.settings.nominalFrequency, QString("50"));
        QVERIFY(NominalNoteText(true).startsWith("WARNING: Program could not read voltage and/or frequency setting\r\n"));
        // As the file holds them, fractions and all.
        r = LoadIecTestFile(write("both.411", "[IEC-1000-4-11]\r\nSeqRepeat=3\r\n[Nominal]\r\nVolt_RMS=115.5\r\nFrequency=59.96\r\n"), t);
        QVERIFY(!r.nominalMissing);
        // The settings carry the nominal values as text, so no rounding to whole volts or hertz
        // takes place on reading.
        QCOMPARE(r.settings.nominalVoltage, QString("115.5"));
        QCOMPARE(r.settings.nominalFrequency, QString("59.96"));
        QCOMPARE(NominalNoteText(false), QString("NOTE: Nominal voltage and frequency for this test were set\r\n"
                                                 "from setup file. Check settings in Setup tab before running this test."));
    }

    void unreadableValueStopsReading()
    {
        // 40000 is more than a signed 16-bit number holds and ends the load with an error, where
        // SeqNumberDips=0 is merely raised to 1.
        IecTestTables t;
        const IecFileRead r =
            LoadIecTestFile(write("big.411", "[IEC-1000-4-11]\r\nSeqRepeat=5\r\nSeqNumberDips=40000\r\n"), t);
        QVERIFY(!r.ok);
        QVERIFY(r.error.contains("SeqNumberDips"));
        // Tables are filled as the file is read, so after a failed load the caller's tables can
        // hold a mix of new and earlier values.
        QCOMPARE(t.SeqRepeat, 5);  // read before it
    }

    void savingFailsWhole()
    {
        // The parent folder does not exist and saving does not create it. The call has to return
        // false with a reason and leave no file behind.
        QString error;
        QVERIFY(!SaveIecTestFile(tmp.filePath("no/such/folder/x.411"), sample(), {}, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(tmp.filePath("no/such/folder/x.411")));
    }

    void companionName()
    {
        QCOMPARE(CompanionUserFile("/d/dips.411"), QString("/d/dips.411_User"));
        // The part before the extension keeps its upper case.
        QCOMPARE(CompanionUserFile("/d/DIPS.411"), QString("/d/DIPS.411_User"));
        // Whatever the extension, the last four characters are replaced.
        QCOMPARE(CompanionUserFile("/d/mytest.txt"), QString("/d/mytest.411_User"));
        // A companion's own name gets the same treatment: "User" is cut off, leaving
        // "/d/test.411_", and the full ending is added to that.
        QCOMPARE(CompanionUserFile("/d/test.411_User"), QString("/d/test.411_.411_User"));
    }

    // The user data beside a test file, through a window's entry boxes.
    void userDataRoundTrip()
    {
        QWidget w;
        QHash<QString, QLineEdit*> box;
        // SaveUserData() and LoadUserData() get only the window, so the boxes must carry exactly
        // these object names. The "(0)" and "(1)" are plain parts of the name; the two boxes hold
        // voltage and frequency.
        for (const char* n : {"txtTestedBy", "txtSite", "txtEUT", "txtComment", "txtParm(0)", "txtParm(1)"}) {
            // The window is the parent and deletes the boxes when it goes out of scope.
            box[n] = new QLineEdit(&w);
            box[n]->setObjectName(n);
        }
        box["txtTestedBy"]->setText("Jane");
        box["txtSite"]->setText("Lab 2");
        box["txtEUT"]->setText("Lamp");
        // Left empty on purpose, for the last check of this test.
        box["txtComment"]->setText("");
        box["txtParm(0)"]->setText("230");
        box["txtParm(1)"]->setText("50");
        const QString path = tmp.filePath("dips.411_User");
        QVERIFY(SaveUserData(&w, path));
        // The companion names its voltage key Voltage, where the test file itself uses Volt_RMS.
        QCOMPARE(GetPrivateProfileKeys("Nominal", path), (QStringList{"Voltage", "frequency"}));
        // Overwrites each box first, so a text found after loading can only have come from the
        // file.
        for (QLineEdit* e : box)
            e->setText("changed");
        QVERIFY(LoadUserData(&w, path));
        QCOMPARE(box["txtTestedBy"]->text(), QString("Jane"));
        QCOMPARE(box["txtParm(1)"]->text(), QString("50"));
        QCOMPARE(box["txtComment"]->text(), QString("changed"));  // an empty value leaves the box
    }

    void userDataReading()
    {
        // Spaces around the name are to be trimmed, and FREQUENCY must be found although the
        // writer spells it "frequency". Comment is left out to show that a missing key reads as
        // empty.
        const QString path = write("partial.411_User", "[UserData]\r\nTestedBy=   Jim  \r\n[Nominal]\r\nFREQUENCY=60\r\n");
        const UserDataValues v = ReadUserDataFile(path);
        QCOMPARE(v.testedBy, QString("Jim"));
        QCOMPARE(v.comment, QString());
        QCOMPARE(v.frequency, QString("60"));
        // A file that does not exist gives empty values too, so this result alone does not tell it
        // from an empty file.
        QCOMPARE(ReadUserDataFile(tmp.filePath("missing.411_User")).testedBy, QString());
        // A window without the boxes gets a message, not a crash.
        ScriptedDialogs dlg;
        gAppTitle = "Torvimo";
        QWidget bare;
        QVERIFY(!LoadUserData(&bare, path));
        // One message for the whole window, not one for each missing box; it names txtTestedBy.
        QCOMPARE(dlg.shown.size(), 1);
        QCOMPARE(dlg.shown.first().icon, MsgIcon::Critical);
        QVERIFY(dlg.shown.first().text.contains("txtTestedBy"));
    }
};

QTEST_MAIN(TestIecTestFile)
#include "tst_iectestfile.moc"

/*
 * Drives ReadSettings and SaveSettings against an in-memory store and checks the application's
 * global settings, the returned list of unreadable keys and the message boxes shown. A typical
 * test puts raw text in the store, reads it, compares the globals, then may change one, save and
 * look at the stored text. Because the settings are globals, init resets them before a test, and a
 * round trip resets them again between saving and reading, so that a value can come back only from
 * the store. Data-driven tests pair a _data method, which lists the rows, with a method of the
 * same name that runs once per row.
 */
#include <QtTest>
#include <core/Links.h>
#include <compliance/tables/TableSettings.h>
#include <core/SourceState.h>
#include <mainwindow/Settings.h>
#include <platform/Paths.h>
#include <support/MemorySettingsStore.h>
#include <support/ScriptedDialogs.h>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <pty.h>
#include <unistd.h>

// Per-user settings: defaults, conversions, write forms and order, and the
// handling of values that cannot be read.
class TestSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<MemorySettingsStore> store;
    // Collects the boxes the code under test asks for, in the order shown, so a test can count
    // them and inspect kind, text, caption and icon without a user.
    std::unique_ptr<ScriptedDialogs> dlg;

    // A normal window in pixels on a 1920 x 1080 screen. The values are distinct so that a mix-up
    // of top, left, height and width shows, and minimized is left at its default, for which a save
    // includes the four Position keys.
    static WindowPlacement somePlacement()
    {
        WindowPlacement p;
        p.top = 40;
        p.left = 100;
        p.height = 500;
        p.width = 700;
        p.screenWidth = 1920;
        p.screenHeight = 1080;
        return p;
    }

    // Runs one read and returns the names of the keys that could not be read, as "Section/Key". A
    // caller that passes no placement or protection flag gets throwaway locals, so a test
    // interested only in the globals need not prepare them.
    QStringList read(WindowPlacement* placement = nullptr, bool* protection = nullptr)
    {
        WindowPlacement p = somePlacement();
        bool prot = false;
        // Both conditionals yield the object itself, not a copy, so what ReadSettings changes
        // reaches the caller whenever a pointer was given.
        const QStringList bad = ReadSettings(placement ? *placement : p, protection ? *protection : prot);
        return bad;
    }

    // Looks straight into the store's map, where keys carry the "Torvimo/" prefix. The marker
    // "<missing>" tells a key that was never written from one written as empty text, which is a
    // legal form for a limit of 0.
    QString stored(const QString& section, const QString& key) const
    {
        return store->values.value("Torvimo/" + section + "/" + key, "<missing>");
    }

private slots:
    // Runs before each test row. The state is reset first because the assignments after it must
    // survive, and the store is filled by the test itself, so it starts out empty as on a first
    // run.
    void init()
    {
        ResetSourceStateForTests();
        gAppTitle = "Torvimo Test";
        // Matches the C locale in force at this point. A test that switches to a "," locale and
        // depends on this character has to set it as well.
        gDecimalChar = QChar('.');
        store = std::make_unique<MemorySettingsStore>();
        dlg = std::make_unique<ScriptedDialogs>();
    }
    // Runs after a row even when a check failed and left the test early, so a German locale set by
    // one test cannot leak into the next.
    void cleanup()
    {
        dlg.reset();
        store.reset();
        QLocale::setDefault(QLocale::c());
    }
    // The cleanup above restores the locale only after a test, so the first test needs it set
    // here, whatever the language of the machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // With an empty store each key falls back to its default. A missing key is not an unreadable
    // one: the returned list stays empty and no box appears.
    void firstRunGivesDefaults()
    {
        WindowPlacement p = somePlacement();
        // Starts as true so that the false expected below proves the read assigned it.
        bool prot = true;
        QVERIFY(ReadSettings(p, prot).isEmpty());
        QVERIFY(dlg->shown.isEmpty());
        QCOMPARE(prot, false);

        QCOMPARE(gInterfaceType, LinkKind::None);
        QCOMPARE(gCommPort, 1);
        QCOMPARE(gBaudIndex, 6);
        QCOMPARE(gHandshake, true);
        QCOMPARE(gCmdDelay, 0);
        QCOMPARE(gGpibBoard, 0);
        QCOMPARE(gGpibAddress, 1);
        QCOMPARE(gIpAddress, QString("192.0.2.10"));
        QCOMPARE(gSocketPort, 5025);
        QCOMPARE(gVSliderDelay, 0);
        QCOMPARE(gArbDownloadDelay, 300);
        QCOMPARE(gPcSecond, 970);
        QCOMPARE(gArbRestriction, false);
        QCOMPARE(gModelIndex, 1);
        QCOMPARE(gMultiPhase, true);
        QCOMPARE(gScopeModel, 1);

        const std::array<float, 8> limits{1000, 16, 300, 150, 400, 200, -400, -200};
        // Covers the eight limits that have keys. Elements 6 and 7 are the negative DC limits and
        // default to -400 and -200.
        for (int i = 0; i < 8; ++i)
            QCOMPARE(gUserLimits[i], limits[i]);
        // The extra parentheses keep the commas of the template arguments and the braces from
        // being taken as separators of macro arguments.
        QCOMPARE(gAllowedModes, (std::array<bool, 3>{true, false, false}));

        QCOMPARE(gGraphSettings.Color, (std::array<int, 4>{1, 2, 3, 4}));
        QCOMPARE(gGraphSettings.YScale, (std::array<int, 2>{0, 0}));
        QCOMPARE(gGraphSettings.YMaximum, (std::array<int, 2>{300, 100}));
        QCOMPARE(gWaveSettings.Color, (std::array<int, 3>{10, 11, 12}));
        QCOMPARE(gWaveSettings.YMaximum, (std::array<float, 3>{425, 34, 5000}));
        QCOMPARE(gWaveSettings.BufferSize, 16);
        QCOMPARE(gWaveSettings.BufferOffset, 0);
        QCOMPARE(gWaveAcqPeriod, 10.4f);
        QCOMPARE(gWaveAcqOffset, 0);

        QCOMPARE(gShowEntryErrors, true);
        QCOMPARE(gAutoRefresh, true);
        QCOMPARE(gA350TestRev, 1);
        QCOMPARE(gDo160TestRev, 4);
        QCOMPARE(gAmd24TestRev, 2);
        QCOMPARE(gAbdTestRev, 0);
        QCOMPARE(gWaveLibDir, paths::programFolder() + "/Waveform Library");
        QCOMPARE(gReportHeader[0], QString("Norvane"));
        QCOMPARE(gReportHeader[1], QString("Power Source Test System"));
        QCOMPARE(gFileNamePrompt, ReportNaming::Automatic);
        // Element 0 belongs to the measurement log and element 1 to the harmonics log, as the
        // HarmFile check in unreadableKeyKeepsTheOthers shows.
        QCOMPARE(gLogSettings[0].Interval, 5);
        QCOMPARE(gLogSettings[1].Interval, 5);
        QCOMPARE(gLogSettings[0].FileName, QString("dummy.txt"));
        QCOMPARE(gLogSettings[1].FileName, QString("dummy.txt"));
        QCOMPARE(gVoltAverage, 1);
        QCOMPARE(gCurrAverage, 1);

        // No stored position: the window stays where it is.
        const WindowPlacement q = somePlacement();
        QCOMPARE(p.top, q.top);
        QCOMPARE(p.left, q.left);
        QCOMPARE(p.height, q.height);
        QCOMPARE(p.width, q.width);
    }

    // The accepted range is 0 to 12 with both ends included. 13 and -1 fall back to model 1, the
    // same default that unreadable text gives.
    void modelNumberRange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("model");
        QTest::newRow("13") << "13" << 1;
        QTest::newRow("-1") << "-1" << 1;
        QTest::newRow("12") << "12" << 12;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("unreadable") << "x" << 1;
    }
    void modelNumberRange()
    {
        QFETCH(QString, text);
        QFETCH(int, model);
        store->set("PowerSource", "Model_number", text);
        // The scope section uses the same key name. Giving it 3 shows that the two sections are
        // kept apart and that a refused power source model does not disturb the scope's.
        store->set("Scope", "Model_number", "3");
        read();
        QCOMPARE(gModelIndex, model);
        QCOMPARE(gScopeModel, 3);
    }

    // Elements 6 and 7 always hold negative numbers, 0 to 5 positive ones.
    void userLimitSigns_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("written");
        // The sign of the stored text does not matter: reading keeps the magnitude and applies the
        // sign that belongs to the element. So "400" in VNDCHigh becomes -400, and "-350" in
        // VPDCHigh becomes 350.
        QTest::newRow("VNDCHigh 400") << "VNDCHigh" << "400" << 6 << -400.f << "-400";
        QTest::newRow("VNDCHigh -400") << "VNDCHigh" << "-400" << 6 << -400.f << "-400";
        QTest::newRow("VNDCLow 150") << "VNDCLow" << "150" << 7 << -150.f << "-150";
        QTest::newRow("VPDCHigh -350") << "VPDCHigh" << "-350" << 4 << 350.f << "350";
        QTest::newRow("FreqMin -45") << "FreqMin" << "-45" << 1 << 45.f << "45";
    }
    void userLimitSigns()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(int, index);
        QFETCH(float, value);
        QFETCH(QString, written);
        store->set("UserLimits", key, text);
        read();
        QCOMPARE(gUserLimits[index], value);
        // Saving after the read shows that the corrected sign also reaches the store: "150" in
        // VNDCLow is replaced by "-150".
        SaveSettings(somePlacement());
        QCOMPARE(stored("UserLimits", key), written);
    }

    // Limits are written as the configuration dialog shows them: one
    // decimal with ".", none for a whole number; 0 becomes empty text.
    void limitWriteAndReadBack_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("written");
        QTest::addColumn<float>("readBack");
        QTest::newRow("45.9") << 45.9f << "45.9" << 45.9f;
        // Rounding to one decimal gives 46.0, and the whole number then loses its decimal. The
        // round trip therefore keeps the shown value and not the exact one.
        QTest::newRow("45.96 as shown") << 45.96f << "46" << 46.f;
        QTest::newRow("0") << 0.f << "" << 0.f;
        // The rounding comes before the test for zero: 0.04 becomes 0.0 and is stored as empty
        // text. Reading that gives 0 and not FreqMax's default of 1000.
        QTest::newRow("0.04 shown as 0") << 0.04f << "" << 0.f;
        QTest::newRow("0.7") << 0.7f << "0.7" << 0.7f;
        QTest::newRow("1000") << 1000.f << "1000" << 1000.f;
        // The save writes the sign as it stands in the global. It is the next read that makes
        // FreqMax positive, so -0.5 is stored as "-0.5" and comes back as 0.5.
        QTest::newRow("-0.5") << -0.5f << "-0.5" << 0.5f;
        QTest::newRow("-399.2") << -399.2f << "-399.2" << 399.2f;
    }
    void limitWriteAndReadBack()
    {
        QFETCH(float, value);
        QFETCH(QString, written);
        QFETCH(float, readBack);
        read();  // the settings of a first run
        gUserLimits[0] = value;
        SaveSettings(somePlacement());
        QCOMPARE(stored("UserLimits", "FreqMax"), written);
        // Wipes the globals so that the value compared below comes from the stored text and not
        // from the assignment above.
        ResetSourceStateForTests();
        read();
        QCOMPARE(gUserLimits[0], readBack);  // FreqMax is made positive
        QVERIFY(dlg->shown.isEmpty());
    }

    // On a "," workstation the numbers must still be stored with ".", so that one store reads the
    // same under either locale. The first read also covers a default that is itself held as text
    // in the local form.
    void commaLocaleRoundTrip()
    {
        // The locale and the application's own decimal character are separate settings, and this
        // test changes both to act as a German workstation.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        gDecimalChar = QChar(',');
        read();
        QCOMPARE(gWaveAcqPeriod, 10.4f);  // default "10,4"
        QCOMPARE(gWaveSettings.YMaximum[0], 425.f);

        // 425, 33.5 and 5000 are exact in binary, which matters because the arrays are compared
        // element by element with plain equality further down. The single floats go through
        // QCOMPARE's tolerant comparison.
        gWaveSettings.YMaximum = {425, 33.5f, 5000};
        gWaveAcqPeriod = 10.4f;
        gUserLimits[2] = 299.9f;
        SaveSettings(somePlacement());
        // Kept with "." on a "," workstation too.
        QCOMPARE(stored("WaveSettings", "V_YMaximum"), QString("425.00"));
        QCOMPARE(stored("WaveSettings", "C_YMaximum"), QString("33.50"));
        QCOMPARE(stored("WaveSettings", "P_YMaximum"), QString("5000.00"));
        QCOMPARE(stored("WaveAcquisition", "Period"), QString("10.4"));
        QCOMPARE(stored("UserLimits", "VACHigh"), QString("299.9"));  // a limit with "." on any workstation

        ResetSourceStateForTests();
        // Set again after the reset, just as init sets it after its own, so that the second read
        // runs under the same conditions as the first.
        gDecimalChar = QChar(',');
        QVERIFY(read().isEmpty());
        QCOMPARE(gWaveSettings.YMaximum, (std::array<float, 3>{425, 33.5f, 5000}));
        QCOMPARE(gWaveAcqPeriod, 10.4f);
        QCOMPARE(gUserLimits[2], 299.9f);
    }

    // Fixes the text forms: wave maxima with two decimals, the period with one, and these two
    // flags as the words True and False. Other flags are stored as numbers, as
    // codedSettingsRoundTrip shows.
    void pointLocaleWriteForms()
    {
        gWaveSettings.YMaximum = {425, 34, 5000};
        gWaveAcqPeriod = 10.4f;
        gShowEntryErrors = true;
        gArbRestriction = false;
        SaveSettings(somePlacement());
        QCOMPARE(stored("WaveSettings", "V_YMaximum"), QString("425.00"));
        QCOMPARE(stored("WaveAcquisition", "Period"), QString("10.4"));
        QCOMPARE(stored("UserPreferences", "DisplayEntryErrors"), QString("True"));
        QCOMPARE(stored("Protection", "ArbRestriction"), QString("False"));
    }

    // How each conversion reads a stored text; "bad" marks a value that
    // cannot be read and so takes the key's default.
    void conversions_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::addColumn<bool>("bad");
        const QString C = "C", de = "de_DE";
        // integer: 16-bit, fractions rounded halves to even
        QTest::newRow("int plain") << C << "Interface" << "CommPort" << "7" << 7.0 << false;
        // Blanks around the number are ignored.
        QTest::newRow("int blanks") << C << "Interface" << "CommPort" << " 7 " << 7.0 << false;
        // A tie goes to the even neighbour, so 2.5 gives 2 while 3.5 gives 4 and -2.5 gives -2.
        // Rounding ties away from zero would give 3, 4 and -3.
        QTest::newRow("int 2.5") << C << "Interface" << "CommPort" << "2.5" << 2.0 << false;
        QTest::newRow("int 3.5") << C << "Interface" << "CommPort" << "3.5" << 4.0 << false;
        QTest::newRow("int -2.5") << C << "Interface" << "CommPort" << "-2.5" << -2.0 << false;
        QTest::newRow("int 32767") << C << "Interface" << "CommPort" << "32767" << 32767.0 << false;
        QTest::newRow("int -32768") << C << "Interface" << "CommPort" << "-32768" << -32768.0 << false;
        // One above the 16-bit maximum is refused, not wrapped to -32768 or clipped to 32767.
        // CommPort then takes its default of 1.
        QTest::newRow("int 32768") << C << "Interface" << "CommPort" << "32768" << 1.0 << true;
        QTest::newRow("int text") << C << "Interface" << "CommPort" << "COM3" << 1.0 << true;
        // Empty text is unreadable for an integer, unlike for a limit, where it stands for 0.
        QTest::newRow("int empty") << C << "Interface" << "CommPort" << "" << 1.0 << true;
        QTest::newRow("int comma 2,5") << de << "Interface" << "CommPort" << "2,5" << 2.0 << false;
        QTest::newRow("int comma 3,5") << de << "Interface" << "CommPort" << "3,5" << 4.0 << false;
        // long: 32-bit
        QTest::newRow("long 65535") << C << "Interface" << "SocketPort" << "65535" << 65535.0 << false;
        QTest::newRow("long too big") << C << "Interface" << "SocketPort" << "3000000000" << 5025.0 << true;
        QTest::newRow("long text") << C << "Interface" << "SocketPort" << "port" << 5025.0 << true;
        // flag: words or numbers
        QTest::newRow("flag false") << C << "UserPreferences" << "DisplayEntryErrors" << "false" << 0.0 << false;
        QTest::newRow("flag FALSE") << C << "UserPreferences" << "DisplayEntryErrors" << "FALSE" << 0.0 << false;
        QTest::newRow("flag 0") << C << "UserPreferences" << "AutoRefreshMainScreen" << "0" << 0.0 << false;
        QTest::newRow("flag true") << C << "Protection" << "ArbRestriction" << "true" << 1.0 << false;
        // Any number other than 0 counts as true, so -1 and 2 give the same result as 1.
        QTest::newRow("flag -1") << C << "Protection" << "ArbRestriction" << "-1" << 1.0 << false;
        QTest::newRow("flag 2") << C << "Protection" << "ArbRestriction" << "2" << 1.0 << false;
        // A word other than true or false is unreadable, and the flag takes its default, which is
        // true for this key.
        QTest::newRow("flag yes") << C << "UserPreferences" << "AutoRefreshMainScreen" << "yes" << 1.0 << true;
        // leading number: "." decimal point, no number gives 0
        QTest::newRow("leading 12.7ms") << C << "Interface" << "ArbDownload_Delay" << "12.7ms" << 13.0 << false;
        QTest::newRow("leading blanks") << C << "Interface" << "ArbDownload_Delay" << "  250 x" << 250.0 << false;
        // Text without a leading number is a valid 0 for this conversion. It is not reported, and
        // the default of 300 is not used.
        QTest::newRow("leading none") << C << "Interface" << "ArbDownload_Delay" << "abc" << 0.0 << false;
        // The point is the decimal sign here even under a German locale. The text gives 12.5, and
        // the tie then goes to the even 12; had the point been taken as a thousands separator, the
        // result would have been 125.
        QTest::newRow("leading comma locale") << de << "Interface" << "ArbDownload_Delay" << "12.5" << 12.0 << false;
        // The leading number is readable but does not fit the 16-bit target, so this row is
        // reported and takes the default of 300.
        QTest::newRow("leading too big") << C << "Interface" << "ArbDownload_Delay" << "99999" << 300.0 << true;
        // number: "." as written, or a "," alone as earlier builds wrote it
        // on a "," workstation, on either workstation; unreadable text is
        // told and takes the default; the empty text of a limit of 0 reads
        // as 0
        QTest::newRow("number 12.5") << C << "UserLimits" << "FreqMin" << "12.5" << 12.5 << false;
        QTest::newRow("number comma") << de << "UserLimits" << "FreqMin" << "12,5" << 12.5 << false;
        QTest::newRow("number point on a comma workstation") << de << "UserLimits" << "FreqMin" << "12.5" << 12.5 << false;
        QTest::newRow("number unreadable") << C << "UserLimits" << "FreqMin" << "abc" << 16.0 << true;
        QTest::newRow("number comma on a point workstation")
            << C << "UserLimits" << "FreqMin" << "12,5" << 12.5 << false;
        // With both signs present, a comma may group thousands or mark decimals, so the text is
        // refused and not guessed at. FreqMin takes its default of 16.
        QTest::newRow("number both separators") << C << "UserLimits" << "FreqMin" << "1,012.5" << 16.0 << true;
        QTest::newRow("number empty") << C << "UserLimits" << "FreqMin" << "" << 0.0 << false;
        // offset: number rounded to the nearest whole 32-bit value
        QTest::newRow("offset 12.5") << C << "WaveAcquisition" << "Offset" << "12.5" << 12.0 << false;
        QTest::newRow("offset -7.6") << C << "WaveAcquisition" << "Offset" << "-7.6" << -8.0 << false;
        // 1e12 is a proper number but lies far outside 32 bits, so it is reported like unreadable
        // text and the offset becomes 0.
        QTest::newRow("offset too big") << C << "WaveAcquisition" << "Offset" << "1e12" << 0.0 << true;
        QTest::newRow("offset unreadable") << C << "WaveAcquisition" << "Offset" << "ten" << 0.0 << true;
    }
    // Stores one text, reads, and picks the global that belongs to the key. All other keys are
    // absent and take their defaults silently, so the failure list can hold nothing but the key
    // under test.
    void conversions()
    {
        QFETCH(QString, locale);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(double, expected);
        QFETCH(bool, bad);
        // Set before the read because the conversions consult the default locale at that moment.
        // The application's decimal character stays "." in these rows, including the German ones.
        QLocale::setDefault(QLocale(locale));
        store->set(section, key, text);
        const QStringList failed = read();
        const QString k = section + "/" + key;
        double got = 0;
        // Widens each global to double so that one comparison serves integers, flags and floats; a
        // flag becomes 0 or 1. A key without a branch ends in QFAIL, since it would otherwise be
        // compared as 0 and could pass by accident.
        if (k == "Interface/CommPort") got = gCommPort;
        else if (k == "Interface/SocketPort") got = gSocketPort;
        else if (k == "UserPreferences/DisplayEntryErrors") got = gShowEntryErrors;
        else if (k == "UserPreferences/AutoRefreshMainScreen") got = gAutoRefresh;
        else if (k == "Protection/ArbRestriction") got = gArbRestriction;
        else if (k == "Interface/ArbDownload_Delay") got = gArbDownloadDelay;
        else if (k == "UserLimits/FreqMin") got = gUserLimits[1];
        else if (k == "WaveAcquisition/Offset") got = gWaveAcqOffset;
        else QFAIL("key not handled by the test");
        QCOMPARE(got, expected);
        QCOMPARE(failed, bad ? QStringList{k} : QStringList{});
        // A bad value must be both returned to the caller and told to the user, in exactly one
        // box.
        QCOMPARE(dlg->shown.size(), bad ? 1 : 0);
    }

    // Every value of a coded setting is written as its code and read back as
    // itself.
    void codedSettingsRoundTrip()
    {
        gSocketPort = 5025;  // the link settings must be ones the reader takes
        // Works for any enum that has allValues and toStored. For each value it saves, checks the
        // stored code, resets, and reads the code back.
        auto roundTrip = [this]<typename E>(E& global, const char* section, const char* key) {
            for (const E e : allValues<E>()) {
                global = e;
                SaveSettings(somePlacement());
                QCOMPARE(stored(section, key), QString::number(toStored(e)));
                ResetSourceStateForTests();
                // Puts a different value into the global before reading, so that a read that
                // leaves it alone is caught. This needs an enum with at least two values.
                global = e == allValues<E>()[0] ? allValues<E>()[1] : allValues<E>()[0];
                QVERIFY(read().isEmpty());
                QVERIFY2(global == e, qPrintable(QString("%1/%2 = %3").arg(section, key).arg(toStored(e))));
            }
        };
        roundTrip(gInterfaceType, "Interface", "Bus");
        roundTrip(gReportFormat, "ReportSettings", "ReportFormat");
        roundTrip(gFileNamePrompt, "ReportSettings", "FileNamePrompt");
        // A failed check inside the lambda returns only from the lambda. This stops the test
        // itself before it goes on to the flags.
        QVERIFY(!QTest::currentTestFailed());

        // One row per flag that is stored as a number. The text for true is kept per row because
        // VIVU_Option is written as "-1" and the others as "1"; false is "0" for all of them.
        struct Flag {
            bool* global;
            const char* section;
            const char* key;
            const char* trueText;
        };
        const Flag flags[] = {
            {&gHandshake, "Interface", "Handshake", "1"},
            {&gMultiPhase, "PowerSource", "Controller", "1"},
            {&gVivuOption, "PowerSource", "VIVU_Option", "-1"},
            {&gAllowedModes[0], "UserLimits", "AllowACMode", "1"},
            {&gAllowedModes[1], "UserLimits", "AllowDCMode", "1"},
            {&gAllowedModes[2], "UserLimits", "AllowACDCMode", "1"},
            {&gWaveAcqMode, "WaveAcquisition", "Mode", "1"},
            {&gShowLineVoltage, "UserPreferences", "ShowLineVoltage", "1"},
        };
        for (const Flag& f : flags) {
            // Both states are tried, and the global is inverted before the read for the same
            // reason as with the enums above.
            for (const bool on : {false, true}) {
                *f.global = on;
                SaveSettings(somePlacement());
                QCOMPARE(stored(f.section, f.key), QString(on ? f.trueText : "0"));
                ResetSourceStateForTests();
                *f.global = !on;
                QVERIFY(read().isEmpty());
                QVERIFY2(*f.global == on, f.key);
            }
        }
    }

    // A code that stands for no value is unreadable: the key's default is
    // taken and the box names it (the link settings below). A flag kept as
    // an integer takes any number but 0 as set.
    void codesOutsideTheirLists_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bad");
        QTest::newRow("report format 3") << "ReportSettings/ReportFormat" << "3" << true;
        QTest::newRow("report format -1") << "ReportSettings/ReportFormat" << "-1" << true;
        QTest::newRow("file naming 2") << "ReportSettings/FileNamePrompt" << "2" << true;
        // The save writes this flag as "-1", yet the reader also takes "1" as set. The reader is
        // thus wider than the writer, and nothing is reported.
        QTest::newRow("VIVU option 1 is set") << "PowerSource/VIVU_Option" << "1" << false;
    }
    void codesOutsideTheirLists()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(bool, bad);
        // Splits "Section/Key" at its first slash: the first part names the section and the rest
        // the key.
        store->set(key.section('/', 0, 0), key.section('/', 1), text);
        QCOMPARE(read(), bad ? QStringList{key} : QStringList{});
        QCOMPARE(dlg->shown.size(), bad ? 1 : 0);
        if (key == "ReportSettings/ReportFormat")
            QCOMPARE(gReportFormat, ReportFormat::Printer);
        else if (key == "ReportSettings/FileNamePrompt")
            QCOMPARE(gFileNamePrompt, ReportNaming::Automatic);
        else if (key == "PowerSource/VIVU_Option")
            QVERIFY(gVivuOption);
        // The box is examined only for a refused code. The size check above has already ended the
        // test if the box were absent, so taking element 0 is valid here.
        if (bad)
            QVERIFY(dlg->shown[0].text.contains("[" + key.section('/', 0, 0) + "] " + key.section('/', 1) + " = \"" +
                                                text + "\""));
    }

    // A link setting the interface dialog cannot show takes its own default
    // and is named with its stored text; a value inside the range is taken.
    void linkSettingsOutsideTheirRange_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("refused");
        QTest::newRow("Bus 7") << "Bus" << "7" << 0 << true;
        QTest::newRow("Bus -1") << "Bus" << "-1" << 0 << true;
        QTest::newRow("Bus 3") << "Bus" << "3" << 3 << false;
        // Rounding comes before the range check: 2.6 becomes 3, which is a valid bus code.
        QTest::newRow("Bus 2.6 rounds into the range") << "Bus" << "2.6" << 3 << false;
        // The highest accepted index is below 7, and the default is 6, so a refused value is not
        // replaced by 0.
        QTest::newRow("CommBaud 7") << "CommBaud" << "7" << 6 << true;
        QTest::newRow("CommBaud 0") << "CommBaud" << "0" << 0 << false;
        // This flag takes just 0 and 1. The 2 is refused and the default, 1, is used, unlike
        // VIVU_Option, where any number but 0 counts as set.
        QTest::newRow("Handshake 2") << "Handshake" << "2" << 1 << true;
        QTest::newRow("Handshake 0") << "Handshake" << "0" << 0 << false;
        QTest::newRow("GPIB_Board 8") << "GPIB_Board" << "8" << 0 << true;
        QTest::newRow("GPIB_Board 7") << "GPIB_Board" << "7" << 7 << false;
        // The accepted addresses end at 30, and a refused one gives the default of 1. The next row
        // proves that 30 itself is still taken.
        QTest::newRow("ACSourceAddress 31") << "ACSourceAddress" << "31" << 1 << true;
        QTest::newRow("ACSourceAddress 30") << "ACSourceAddress" << "30" << 30 << false;
        QTest::newRow("SocketPort 0") << "SocketPort" << "0" << 5025 << true;
        // 70000 fits the 32-bit conversion, so it is the port range that refuses it. 0 fits as
        // well and is refused too, while 1 is the lowest port shown to pass.
        QTest::newRow("SocketPort 70000") << "SocketPort" << "70000" << 5025 << true;
        QTest::newRow("SocketPort 1") << "SocketPort" << "1" << 1 << false;
    }
    void linkSettingsOutsideTheirRange()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(int, expected);
        QFETCH(bool, refused);
        store->set("Interface", key, text);
        store->set("Interface", "IPAdress", "10.1.2.3");  // a later key is still read
        const QStringList failed = read();
        // Built after the read because the map copies the values. The enum and the flag are turned
        // back into their stored codes, so all six compare as integers.
        const QMap<QString, int> got = {
            {"Bus", toStored(gInterfaceType)}, {"CommBaud", gBaudIndex}, {"Handshake", FlagToStored(gHandshake)},
            {"GPIB_Board", gGpibBoard}, {"ACSourceAddress", gGpibAddress}, {"SocketPort", gSocketPort},
        };
        // A key that is not in the map yields -99, which no row expects, so a mistyped key fails
        // instead of matching a 0.
        QCOMPARE(got.value(key, -99), expected);
        QCOMPARE(gIpAddress, QString("10.1.2.3"));
        QCOMPARE(failed, refused ? QStringList{"Interface/" + key} : QStringList{});
        QCOMPARE(dlg->shown.size(), refused ? 1 : 0);
        if (refused)
            QVERIFY2(dlg->shown[0].text.endsWith("\n[Interface] " + key + " = \"" + text + "\""),
                     qPrintable(dlg->shown[0].text));
    }

    // The scope's GPIB address is read as its box takes one: a whole number
    // 0 to 30. Any other text (which the box would refuse at every use)
    // takes the key's default and is named, as other unreadable keys are.
    void scopeAddressThroughItsRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("refused");
        QTest::newRow("30") << "30" << 30 << false;
        QTest::newRow("12") << "12" << 12 << false;
        QTest::newRow("beyond 30") << "31" << 0 << true;
        QTest::newRow("negative") << "-1" << 0 << true;
        // CommPort would round such a fraction, but an address must be whole, so 12.5 gives the
        // default of 0 and a report.
        QTest::newRow("fraction") << "12.5" << 0 << true;
        QTest::newRow("comma") << "1,2" << 0 << true;
        // Exponent form counts as a whole number when its value is one: 1e1 is 10.
        QTest::newRow("exponent") << "1e1" << 10 << false;
        // The second character is the letter O, not a zero, so the text is no number.
        QTest::newRow("letter") << "1O" << 0 << true;
    }
    void scopeAddressThroughItsRule()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QFETCH(bool, refused);
        // A starting value that no row expects. Finding 0 after a refused text then proves that
        // the default was assigned and the old address did not simply stay.
        gScopeAddress = 17;
        store->set("Interface", "ScopeAddress", text);
        store->set("Interface", "IPAdress", "10.1.2.3");  // a later key is still read
        const QStringList failed = read();
        QCOMPARE(gScopeAddress, expected);
        QCOMPARE(gIpAddress, QString("10.1.2.3"));
        QCOMPARE(failed, refused ? QStringList{"Interface/ScopeAddress"} : QStringList{});
        QCOMPARE(dlg->shown.size(), refused ? 1 : 0);
        if (refused)
            QVERIFY2(dlg->shown[0].text.endsWith("\n[Interface] ScopeAddress = \"" + text + "\""),
                     qPrintable(dlg->shown[0].text));
    }

    // One unreadable key takes its own default; every other key is still read
    // and one box names what could not be read.
    void unreadableKeyKeepsTheOthers()
    {
        // The key holds a numeric code, so the name of a bus is unreadable here. The values below
        // it lie in the same and in later sections, which shows that the read goes on past the
        // failure.
        store->set("Interface", "Bus", "GPIB");
        store->set("Interface", "CommPort", "3");
        store->set("Interface", "IPAdress", "10.1.2.3");
        store->set("PowerSource", "Model_number", "5");
        store->set("UserLimits", "VACHigh", "250");
        store->set("UserPreferences", "AutoRefreshMainScreen", "False");
        store->set("Measurements", "HarmFile", "harm.log");
        store->set("Position", "Top", "300");
        read();
        QCOMPARE(gInterfaceType, LinkKind::None);       // its own default
        QCOMPARE(gCommPort, 3);
        QCOMPARE(gIpAddress, QString("10.1.2.3"));
        QCOMPARE(gModelIndex, 5);
        QCOMPARE(gUserLimits[2], 250.f);
        QCOMPARE(gAutoRefresh, false);
        QCOMPARE(gLogSettings[1].FileName, QString("harm.log"));
        QCOMPARE(gLogSettings[0].FileName, QString("dummy.txt"));
        QCOMPARE(gBaudIndex, 6);           // later keys keep their defaults, not zero
        QCOMPARE(gDo160TestRev, 4);

        // A single box, though it must name the key, quote the stored text and mention the default
        // that was used.
        QCOMPARE(dlg->shown.size(), 1);
        const auto& box = dlg->shown.first();
        QCOMPARE(box.kind, QString("message"));
        QCOMPARE(box.caption, gAppTitle);
        QCOMPARE(box.icon, MsgIcon::Information);
        QVERIFY(box.text.contains("Bus"));
        QVERIFY(box.text.contains("GPIB"));
        QVERIFY(box.text.contains("default"));
    }

    // A value that cannot be read is told once and its stored text stays:
    // the exit writes every other key, and writes that key only when the
    // session changed its value.
    void unreadableValueIsNotOverwritten()
    {
        store->set("Interface", "Bus", "GPIB");
        store->set("UserLimits", "VACHigh", "two hundred");
        store->set("WaveSettings", "V_YMaximum", "425;00");
        store->set("Interface", "CommPort", "3");
        // The failures come back in the order in which the keys are read, and together they
        // produce one box, not three.
        QCOMPARE(read(), (QStringList{"Interface/Bus", "UserLimits/VACHigh", "WaveSettings/V_YMaximum"}));
        QCOMPARE(dlg->shown.size(), 1);
        // An ordinary change next to the three failures, to show that the save still writes
        // readable keys.
        gCommPort = 4;
        SaveSettings(somePlacement());
        QCOMPARE(dlg->shown.size(), 1);
        QCOMPARE(stored("Interface", "Bus"), QString("GPIB"));
        QCOMPARE(stored("UserLimits", "VACHigh"), QString("two hundred"));
        QCOMPARE(stored("WaveSettings", "V_YMaximum"), QString("425;00"));
        QCOMPARE(stored("Interface", "CommPort"), QString("4"));
        // Bus would be written as 0 from its default. Looking at the list of writes, and not just
        // at the final value, shows that the code never reached the store at all.
        QVERIFY(!store->writes.contains("Interface/Bus=0"));

        // Set again during the session: the new value is written.
        gInterfaceType = LinkKind::Lan;
        gUserLimits[2] = 250;
        SaveSettings(somePlacement());
        QCOMPARE(stored("Interface", "Bus"), QString::number(toStored(LinkKind::Lan)));
        QCOMPARE(stored("UserLimits", "VACHigh"), QString("250"));
        QCOMPARE(stored("WaveSettings", "V_YMaximum"), QString("425;00"));
    }

    // The desktop's store edited by hand: texts with commas and backslashes
    // read as typed, the comma forms of numbers as earlier builds wrote
    // them; the exit writes the texts back as they were and the numbers
    // with ".".
    void handEditedStoreReadsAsTyped()
    {
        // Removes the in-memory store so that reading and saving go to the desktop's settings
        // file. The path must be redirected to the temporary folder before the first read, or the
        // test would touch the user's real settings.
        store.reset();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QVERIFY(QDir().mkpath(dir.path() + "/Torvimo"));
        QFile f(dir.path() + "/Torvimo/" + paths::appName() + ".conf");
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The doubled backslashes are C++ escapes, and the file holds them halved, as a person
        // would type them. An ordinary INI reader such as QSettings would split "Acme, Inc." at
        // the comma and treat the backslashes as escapes; here both must arrive unchanged.
        f.write("[ReportSettings]\nHeader0=Acme, Inc.\nHeader1=Bay 3; rig \"A\"\n"
                "ReportFolder=\\\\server\\reports\n"
                "[Measurements]\nMeasFile=C:\\data\\log.txt\n"
                "[WaveAcquisition]\nPeriod=10,4\n"
                "[WaveSettings]\nV_YMaximum=425,00\n");
        f.close();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        gDecimalChar = QChar(',');
        QCOMPARE(read(), QStringList());
        QVERIFY(dlg->shown.isEmpty());
        QCOMPARE(gReportHeader[0], QString("Acme, Inc."));
        QCOMPARE(gReportHeader[1], QString("Bay 3; rig \"A\""));
        QCOMPARE(gReportFolder, QString("\\\\server\\reports"));
        QCOMPARE(gLogSettings[0].FileName, QString("C:\\data\\log.txt"));
        QCOMPARE(gWaveAcqPeriod, 10.4f);
        QCOMPARE(gWaveSettings.YMaximum[0], 425.f);

        // Leading and trailing blanks would be lost in a bare INI value, so the save has to put
        // this text in quotes. The lines below check exactly that.
        gReportHeader[1] = "  indented  ";
        SaveSettings(somePlacement());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        f.close();
        // Compares whole lines, so a value with added quotes or doubled backslashes fails. The two
        // numbers have moved from the comma form to "10.4" and "425.00", while the texts stand as
        // typed.
        for (const char* line : {"Header0=Acme, Inc.", "Header1=\"  indented  \"", "ReportFolder=\\\\server\\reports",
                                 "MeasFile=C:\\data\\log.txt", "Period=10.4", "V_YMaximum=425.00"})
            QVERIFY2(lines.contains(QString::fromLatin1(line)), line);
        // A second read proves that the file as saved, including the quoted header, gives the same
        // values again.
        ResetSourceStateForTests();
        gDecimalChar = QChar(',');
        QCOMPARE(read(), QStringList());
        QCOMPARE(gReportHeader[0], QString("Acme, Inc."));
        QCOMPARE(gReportHeader[1], QString("  indented  "));
        QCOMPARE(gLogSettings[0].FileName, QString("C:\\data\\log.txt"));
        QCOMPARE(gWaveAcqPeriod, 10.4f);
    }

    // Positions are stored in twips, 15 to a pixel, and may exceed 32767. Left 40000 gives 40000 /
    // 15 = 2666.7, rounded to 2667, and must not be reported as too big.
    void positionBeyondSixteenBits()
    {
        // One value that really is unreadable, so that a box appears and can be checked for not
        // mentioning Left.
        store->set("Interface", "Bus", "x");
        store->set("Position", "Top", "300");
        store->set("Position", "Left", "40000");  // a window on a wide screen
        store->set("Position", "Height", "6000");
        store->set("Position", "Width", "9000");
        WindowPlacement p = somePlacement();
        // The default 1920 pixels are 28800 twips, which would reject a left of 40000. 3840 pixels
        // are 57600 twips, so the position counts as on the screen.
        p.screenWidth = 3840;
        bool prot = false;
        const QStringList bad = ReadSettings(p, prot);
        QCOMPARE(bad, (QStringList{"Interface/Bus"}));
        QCOMPARE(p.top, 20);
        QCOMPARE(p.left, 2667);
        QCOMPARE(p.height, 400);
        QCOMPARE(p.width, 600);
        QCOMPARE(dlg->shown.size(), 1);
        QVERIFY(dlg->shown.first().text.contains("Bus"));
        QVERIFY(!dlg->shown.first().text.contains("Left"));
    }

    // A stored position is taken only when it is below the screen's size.
    void positionApplied_data()
    {
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("left");
        QTest::addColumn<int>("expectTop");
        QTest::addColumn<int>("expectLeft");
        // screen 1000 x 800 pixels = 15000 x 12000 twips
        QTest::newRow("inside") << "1500" << "3000" << 100 << 200;
        // The limit itself is outside: 12000 / 15 = 800 equals the screen height, so the window
        // stays at 40 and 100. One pixel less, 11985 / 15 = 799, is taken in the next row.
        QTest::newRow("at the screen edge") << "12000" << "15000" << 40 << 100;
        QTest::newRow("just inside") << "11985" << "14985" << 799 << 999;
        // There is an upper limit but no refusal of negative values: -150 / 15 = -10 is applied as
        // it is.
        QTest::newRow("negative") << "-150" << "-300" << -10 << -20;
    }
    void positionApplied()
    {
        QFETCH(QString, top);
        QFETCH(QString, left);
        QFETCH(int, expectTop);
        QFETCH(int, expectLeft);
        store->set("Position", "Top", top);
        store->set("Position", "Left", left);
        WindowPlacement p = somePlacement();
        // The screen size is input to ReadSettings and has to be set before the call, since the
        // stored position is checked against it.
        p.screenWidth = 1000;
        p.screenHeight = 800;
        bool prot = false;
        QVERIFY(ReadSettings(p, prot).isEmpty());
        QCOMPARE(p.top, expectTop);
        QCOMPARE(p.left, expectLeft);
    }

    // While the window is minimized, a save leaves the four Position keys alone, so the place
    // stored earlier survives for the next start.
    void minimizedWindowKeepsStoredPosition()
    {
        store->set("Position", "Top", "111");
        store->set("Position", "Left", "222");
        WindowPlacement p = somePlacement();
        p.minimized = true;
        SaveSettings(p);
        QCOMPARE(stored("Position", "Top"), QString("111"));
        QCOMPARE(stored("Position", "Left"), QString("222"));
        // The stored texts alone would not reveal a write of Height or Width, so the list of
        // writes is searched for the whole section.
        for (const QString& w : store->writes)
            QVERIFY2(!w.startsWith("Position/"), qPrintable(w));

        p.minimized = false;
        SaveSettings(p);
        // Pixels times 15 give the stored twips: 40 becomes 600, 100 becomes 1500, 500 becomes
        // 7500 and 700 becomes 10500.
        QCOMPARE(stored("Position", "Top"), QString("600"));
        QCOMPARE(stored("Position", "Left"), QString("1500"));
        QCOMPARE(stored("Position", "Height"), QString("7500"));
        QCOMPARE(stored("Position", "Width"), QString("10500"));
    }

    // Protection/Waveform and Interface/PCSecond are read but not saved. They can be changed only
    // in the store itself.
    void protectionWaveformIsReadOnly()
    {
        store->set("Protection", "Waveform", "1");
        store->set("Interface", "PCSecond", "990");
        bool prot = false;
        read(nullptr, &prot);
        QCOMPARE(prot, true);
        QCOMPARE(gPcSecond, 990);
        // Empties the store after the read. The texts put there above would otherwise still be
        // found, and a missing write could not be told from a kept value.
        store->values.clear();
        SaveSettings(somePlacement());
        QCOMPARE(stored("Protection", "Waveform"), QString("<missing>"));
        QCOMPARE(stored("Interface", "PCSecond"), QString("<missing>"));
    }

    // Pins both the set of keys and their order, so adding, removing or moving a key in the save
    // means changing this list and the counts in savingWritesTheStoreBackOnce_data.
    void writeOrder()
    {
        SaveSettings(somePlacement());
        QStringList keys;
        // An entry of the write list has the form "Section/Key=value". Cutting at the first "="
        // keeps the key even when the value contains that sign.
        for (const QString& w : store->writes)
            keys << w.left(w.indexOf('='));
        const QStringList expected = {
            "Interface/Bus", "Interface/CommPort", "Interface/CommBaud", "Interface/Handshake",
            "Interface/CmdDelay", "Interface/GPIB_Board", "Interface/ACSourceAddress",
            "Interface/ScopeAddress", "Interface/MeterAddress", "Interface/IPAdress",
            "Interface/SocketPort", "Interface/VSlider_Delay", "Interface/ArbDownload_Delay",
            "PowerSource/Model_number", "PowerSource/Controller", "PowerSource/VIVU_Option",
            "Scope/Model_number",
            "UserLimits/FreqMax", "UserLimits/FreqMin", "UserLimits/VACHigh", "UserLimits/VACLow",
            "UserLimits/VPDCHigh", "UserLimits/VPDCLow", "UserLimits/VNDCHigh", "UserLimits/VNDCLow",
            "UserLimits/AllowACMode", "UserLimits/AllowDCMode", "UserLimits/AllowACDCMode",
            "GraphSettings/Color_0", "GraphSettings/Color_1", "GraphSettings/Color_2",
            "GraphSettings/Color_3", "GraphSettings/YScale_0", "GraphSettings/YMaximum_0",
            "GraphSettings/YScale_1", "GraphSettings/YMaximum_1", "GraphSettings/Grid",
            "GraphSettings/PrintMode",
            "WaveSettings/Volt_Color", "WaveSettings/Current_Color", "WaveSettings/Power_Color",
            "WaveSettings/V_YScale", "WaveSettings/C_YScale", "WaveSettings/P_YScale",
            "WaveSettings/V_YMaximum", "WaveSettings/C_YMaximum", "WaveSettings/P_YMaximum",
            "WaveSettings/Grid", "WaveSettings/PrintMode", "WaveSettings/BufferSize",
            "WaveSettings/BufferOffset",
            "WaveAcquisition/Mode", "WaveAcquisition/Offset", "WaveAcquisition/Period",
            "DiskLibrary/DefaultDirectory",
            "ReportSettings/Header0", "ReportSettings/Header1", "ReportSettings/ReportFormat",
            "ReportSettings/FileNamePrompt", "ReportSettings/ReportFolder",
            "UserPreferences/ShowLineVoltage", "UserPreferences/CalSaveDirectory",
            "UserPreferences/DisplayEntryErrors", "UserPreferences/AutoRefreshMainScreen",
            "UserPreferences/ABD_Test_Rev", "UserPreferences/ABD350_Test_Rev",
            "UserPreferences/MS704_Test_Rev", "UserPreferences/DO160_Test_Rev",
            "UserPreferences/B787_Test_Rev", "UserPreferences/AMD24_Test_Rev",
            "Measurements/CycleInterval", "Measurements/MeasFile", "Measurements/HarmLogInterval",
            "Measurements/HarmFile", "Measurements/VoltAverage", "Measurements/CurrentAverage",
            "Protection/ArbRestriction",
            "Position/Top", "Position/Left", "Position/Height", "Position/Width",
        };
        QCOMPARE(keys, expected);
    }

    // The whole set goes through one opening of the store and one write-back
    // (a store opened and written back per key made closing take seconds).
    void savingWritesTheStoreBackOnce_data()
    {
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<int>("keys");
        // 81 is the length of the list in writeOrder. A minimized window drops Top, Left, Height
        // and Width, which leaves 77.
        QTest::newRow("normal window") << false << 81;
        QTest::newRow("minimised window, no position") << true << 77;
    }
    void savingWritesTheStoreBackOnce()
    {
        QFETCH(bool, minimized);
        QFETCH(int, keys);
        WindowPlacement p = somePlacement();
        p.minimized = minimized;
        SaveSettings(p);
        // The number of write-backs must stay at 1 however many keys are written.
        QCOMPARE(store->writeBacks, 1);
        QCOMPARE(store->writes.size(), keys);
        QVERIFY(dlg->shown.isEmpty());
    }

    // Since the whole set is written back in one go, a failure gives one box and not one per key.
    // The save reports it to the user and returns normally.
    void failedWriteBackIsReported()
    {
        store->failWriteBack = true;
        SaveSettings(somePlacement());
        QCOMPARE(dlg->shown.size(), 1);
        QCOMPARE(dlg->shown[0].kind, QString("message"));
        // The store's own words follow: the file and the system's reason.
        QCOMPARE(dlg->shown[0].text, QString("The settings of this session could not be saved.\r\n"
                                             "The file settings.conf could not be written: No space left on device."));
        QCOMPARE(dlg->shown[0].caption, gAppTitle);
        QCOMPARE(dlg->shown[0].icon, MsgIcon::Information);
    }

    // Everything written is read back as the same value.
    void fullRoundTrip()
    {
        gInterfaceType = LinkKind::Lan; gCommPort = 4; gBaudIndex = 2; gHandshake = false; gCmdDelay = 15;
        gGpibBoard = 1; gGpibAddress = 7; gIpAddress = "10.0.0.9"; gSocketPort = 50250;
        gScopeAddress = 9; gMeterAddress = 11; gVSliderDelay = 25; gArbDownloadDelay = 120;
        gModelIndex = 9; gMultiPhase = false; gVivuOption = true; gScopeModel = 2;
        // The signs already follow the rule for the limits, with elements 6 and 7 negative, so the
        // read changes nothing. The ninth element has no key in the write list.
        gUserLimits = {450, 40, 270, 135, 380, 190, -380, -190, 0};
        gAllowedModes = {true, true, false};
        gGraphSettings = {{4, 3, 2, 1}, {2, 0}, {250, 80}, 3, 1};
        gWaveSettings = {{1, 2, 3}, {2, 0, 2}, {212.5f, 17.25f, 2500}, 2, 6, 8, 3};
        gWaveAcqMode = true; gWaveAcqOffset = -1234567; gWaveAcqPeriod = 20.8f;
        gShowLineVoltage = true; gCalSaveDir = "/data/cal"; gShowEntryErrors = false; gAutoRefresh = false;
        gAbdTestRev = 2; gA350TestRev = 3; gMs704TestRev = 1; gDo160TestRev = 6; gB787TestRev = 2; gAmd24TestRev = 5;
        gWaveLibDir = "/data/waves"; gReportHeader = {"Lab A", "Bench 3"}; gReportFormat = ReportFormat::TextFile;
        gFileNamePrompt = ReportNaming::Ask; gReportFolder = "/data/reports";
        gLogSettings[0].Interval = 10; gLogSettings[0].FileName = "meas.csv";
        gLogSettings[1].Interval = 20; gLogSettings[1].FileName = "harm.csv";
        gVoltAverage = 4; gCurrAverage = 8; gArbRestriction = true;
        SaveSettings(somePlacement());
        // Copied here because the store's list is cleared before the second save.
        const QStringList firstWrites = store->writes;

        ResetSourceStateForTests();
        gDecimalChar = QChar('.');
        // Only the screen size is filled in, as the reader needs it to accept the position. The
        // four coordinates checked below must therefore come from the store.
        WindowPlacement p;
        p.screenWidth = 1920;
        p.screenHeight = 1080;
        bool prot = false;
        QVERIFY(ReadSettings(p, prot).isEmpty());
        QCOMPARE(p.top, 40);
        QCOMPARE(p.left, 100);
        QCOMPARE(p.height, 500);
        QCOMPARE(p.width, 700);
        // Without this the second save would append to the first list and the comparison could not
        // match.
        store->writes.clear();
        SaveSettings(p);
        QCOMPARE(store->writes, firstWrites);
        // The value lies outside 16 bits, so it comes back intact only through the 32-bit
        // conversion. The same holds for port 50250, which is above 32767.
        QCOMPARE(gWaveAcqOffset, -1234567);
        QCOMPARE(gSocketPort, 50250);
        QCOMPARE(gUserLimits[7], -190.f);
    }

    // A save also closes an open serial port. A pseudo terminal takes the place of real hardware,
    // and the test is skipped where none can be had.
    void saveClosesTheSerialPort()
    {
        int master = -1, slave = -1;
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            QSKIP("no pseudo terminal");
        // Points port number 1 at the slave end of the pseudo terminal. It must be set before
        // open(), which needs the device name.
        qputenv("TORVIMO_COM1", name);
        ports().serialPort.setPortNumber(1);
        try {
            ports().serialPort.open();
        } catch (...) {
            ::close(master);
            ::close(slave);
            QSKIP("pseudo terminal cannot be opened as a serial port");
        }
        // Confirms the starting state, without which the closed port after the save would prove
        // nothing.
        QVERIFY(ports().serialPort.isOpen());
        SaveSettings(somePlacement());
        QVERIFY(!ports().serialPort.isOpen());
        // The settings are still written although the port was closed in the same call.
        QCOMPARE(stored("Interface", "Bus"), QString("0"));
        // Resets the port objects while both ends of the pseudo terminal still exist; the
        // descriptors are closed afterwards.
        ResetPorts();
        ::close(master);
        ::close(slave);
        qunsetenv("TORVIMO_COM1");
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file included after it
// supplies the meta-object code for a Q_OBJECT class defined in a source file.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"

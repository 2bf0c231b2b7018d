/*
 * Exercises the model tables, the rating and limit sums and the parsing of identification and
 * option replies, without an emulated source. A test puts its starting values into the program's
 * globals, calls one or two core functions, then checks the return value, the globals or both.
 * SimulateModel and ParseIdn leave much of their result in globals, so those are read only after
 * the call. Tests with a _data partner run once per row of its table.
 */
#include <QtTest>
#include <core/Discovery.h>
#include <core/Identification.h>
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <core/UiHooks.h>

class TestSourceModel : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before every test and every data row, so no row depends on globals left by
    // an earlier one. The title and maker set here turn up in the log comment and the window
    // caption checked below.
    void init()
    {
        ResetSourceStateForTests();
        gAppTitle = "Torvimo";
        gManufacturer = "Norvane";
    }

    void simulateModel_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<LinkKind>("linkType");
        QTest::addColumn<float>("power");
        QTest::addColumn<float>("phaseCurrent");
        QTest::addColumn<PhaseMode>("threePhase");
        QTest::addColumn<bool>("multiPhase");
        QTest::addColumn<bool>("phaseMode");
        QTest::addColumn<QString>("systemSetting");
        QTest::newRow("Zq-A") << 0 << LinkKind::None << 750.f << 6.5f << PhaseMode::Single << false << false << "Zq-A";
        QTest::newRow("Zq-D three phase, no phase mode") << 3 << LinkKind::None << 1125.f << 3.25f << PhaseMode::Three << false << false << "Zq-D";
        // Same model and ratings as the row above. Only the link kind differs, and with it the
        // multi-phase flag ends true instead of false.
        QTest::newRow("Zq-D on a link keeps multi-phase") << 3 << LinkKind::Lan << 1125.f << 3.25f << PhaseMode::Three << true << false << "Zq-D";
        QTest::newRow("Zq-F takes Zq-E's system text") << 5 << LinkKind::None << 750.f << 6.5f << PhaseMode::Three << false << true << "Zq-E";
        QTest::newRow("Zq-J/3") << 8 << LinkKind::None << 4500.f << 13.0f << PhaseMode::Three << false << false << "Zq-J";
        QTest::newRow("Zp-E") << 12 << LinkKind::None << 750.f << 6.5f << PhaseMode::Three << false << true << "Zp-E";
    }
    void simulateModel()
    {
        // Columns are fetched by name, so this order need not follow the order in which they were
        // added.
        QFETCH(float, power);
        QFETCH(float, phaseCurrent);
        QFETCH(PhaseMode, threePhase);
        QFETCH(bool, multiPhase);
        QFETCH(bool, phaseMode);
        QFETCH(QString, systemSetting);
        QFETCH(int, model);
        QFETCH(LinkKind, linkType);
        // The link kind has to be in place before the call, because the multi-phase result depends
        // on it (the two Zq-D rows).
        gInterfaceType = linkType;
        SimulateModel(model);
        QCOMPARE(gPowerRating, power /* */);
        QVERIFY(qAbs(gPhaseSettings[0].CurrLimit - phaseCurrent) < 0.01f);
        QCOMPARE(gThreePhase, threePhase);
        QCOMPARE(gMultiPhase, multiPhase);
        QCOMPARE(gOptions[Option::PhaseMode], phaseMode);
        QCOMPARE(gSystemSetting, systemSetting);
        // From here on the expected values are fixed in the code, not taken from the table: they
        // hold for every model in it.
        QCOMPARE(gWaveformNames[2], QString("CSINUSOID"));
        QCOMPARE(gWaveformLast, 59);
        QCOMPARE(gPhaseSettings[1].PhaseAngle, 240.f);
        QCOMPARE(gScpiVersion, QString("1991.0"));
    }

    // An already known firmware revision and part number survive the simulation, and for index 100
    // so does the system text, which the Zq and Zp rows above see replaced.
    void simulateModelKeepsKnownIdentityAndSiblingSetting()
    {
        gFirmwareRev = 1.05f;
        gFirmwarePartNumber = "KTR402-5";
        gSystemSetting = "kept";
        gModelIndex = 100;
        SimulateModel(100);
        QCOMPARE(gFirmwareRev, 1.05f);
        QCOMPARE(gFirmwarePartNumber, QString("KTR402-5"));
        QCOMPARE(gSystemSetting, QString("kept"));
        QCOMPARE(gPhaseSettings[2].CurrLimit, 0.f);
        QCOMPARE(gPowerRating, 750.f);
        QVERIFY(gModelName.startsWith("100"));
    }

    // Values are planted first so that overwritten fields can be told from kept ones: the three
    // phases fall back to the first alone, while readout 8 and the file name stay.
    void simulateModelSetsLogDefaultsAndCaption()
    {
        gLogSettings[0].Readout[8] = true;
        gLogSettings[0].FileName = "keep.txt";
        gLogSettings[1].Phase = {true, true, true};
        // Set as well as passed, since GetModelName takes no argument and works from this global.
        gModelIndex = 1;
        SimulateModel(1);
        for (int r = 0; r < 2; ++r) {
            QCOMPARE(gLogSettings[r].Phase, (std::array<bool, 3>{true, false, false}));
            QCOMPARE(gLogSettings[r].Stamp, LogStamp::DateTime);
            QCOMPARE(gLogSettings[r].Comment, QString("Norvane Corporation. Torvimo"));
        }
        QCOMPARE(gLogSettings[0].Readout[7], true);
        QCOMPARE(gLogSettings[0].Readout[8], true);
        QCOMPARE(gLogSettings[0].FileName, QString("keep.txt"));
        QCOMPARE(ui::MainCaption(), QString("Torvimo - Zq-B-QA-QC-QD-QE-QG-QH-QJ-QS [Firmware revision = 0.30]"));
    }

    // Three-phase without the multi-phase flag does not outlast ResetOutputSettings. The two
    // checks before the call pin that starting point, so the fall to single phase can only come
    // from the reset.
    void simulatedThreePhaseResetsToSinglePhase()
    {
        SimulateModel(4);
        QCOMPARE(gThreePhase, PhaseMode::Three);
        QCOMPARE(gMultiPhase, false);
        ResetOutputSettings();
        QCOMPARE(gThreePhase, PhaseMode::Single);
        QCOMPARE(gMaxVoltages[0], 150.f);
        QCOMPARE(gPhaseSettings[0].CurrLimit, 5.f);
    }

    void modelNameSuffixes()
    {
        gModelIndex = 0;
        // All options go off first, so only those switched on below can add a suffix.
        gOptions.fill(false);
        gFreqMax = 1000;
        gOptions[Option::Do160] = true;
        gOptions[Option::WattHour] = true;
        gOptions[Option::Advanced] = true;
        QCOMPARE(GetModelName(), QString("Zq-A-QA-QS"));
        // Only the top frequency changes, from 1000 to 500, and -QL appears ahead of -QS: suffixes
        // have a fixed place in the name. Switching WattHour off afterwards takes -QS away again.
        gFreqMax = 500;
        QCOMPARE(GetModelName(), QString("Zq-A-QA-QL-QS"));
        gOptions[Option::WattHour] = false;
        QCOMPARE(GetModelName(), QString("Zq-A-QA-QL"));
    }

    void clampUserLimits()
    {
        gFreqMin = 16;
        gFreqMax = 1000;
        gAcVoltLimitHigh = 300;
        gAcVoltLimitLow = 150;
        // The first two entries are held to the frequency range, so 2000 becomes 1000 and 10
        // becomes 16. The next two are held to the voltage limits: 300 sits on its limit and
        // stays, -5 rises to 150. Entry 4 stays 1.
        gUserLimits = {2000, 10, 300, -5, 1, 2, 3, 4, 5};
        ClampUserLimits();
        QCOMPARE(gUserLimits[0], 1000.f);
        QCOMPARE(gUserLimits[1], 16.f);
        QCOMPARE(gUserLimits[2], 300.f);
        QCOMPARE(gUserLimits[3], 150.f);
        QCOMPARE(gUserLimits[4], 1.f);
    }

    void powerRating()
    {
        // The product 5 x 150 = 750 is scaled by model: three times for index 4 (2250), once for
        // 9, one and a half times for 3 (1125). Index 7 takes 2.5 x 150 = 375 six times, again
        // 2250.
        QCOMPARE(CalcPowerRating(4, 5, 150), 2250.f);
        QCOMPARE(CalcPowerRating(9, 5, 150), 750.f);
        QCOMPARE(CalcPowerRating(3, 5, 150), 1125.f);
        QCOMPARE(CalcPowerRating(7, 2.5, 150), 2250.f);
    }

    void splitPhaseFromPhaseLimitOnly()
    {
        gPhaseLimit = 180;
        QVERIFY(IsSplitPhase(0));
        gPhaseLimit = 120;
        QVERIFY(!IsSplitPhase(7));
        gPhaseLimit = 0;
        QVERIFY(!IsSplitPhase(7));
        QVERIFY(!IsMultiUnitSystem(4));
    }

    void parseIdn_data()
    {
        QTest::addColumn<QString>("idn");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<float>("rev");
        QTest::addColumn<QString>("partNumber");
        QTest::newRow("REV with blank") << "NORVANE,Zq-E,HK1234,REV 1.05" << "HK1234" << 1.05f << "KTR402-5";
        // The X form carries no decimal point: X105 reads as hundredths and gives the same 1.05 as
        // the row above.
        QTest::newRow("REV X form") << "NORVANE,Zq-E,HK1234,REV X105" << "HK1234" << 1.05f << "KTR402-5";
        // Three fields are enough for a serial. The revision then reads 0, and the part number is
        // still rewritten.
        QTest::newRow("three fields") << "A,B,C" << "C" << 0.f << "KTR402-1";
        // Blanks inside the serial go as well as those around it, and the stray quote after 2.10
        // does not spoil the number.
        QTest::newRow("blanks in serial") << "A,B, 12 34 ,V 2.10\"" << "1234" << 2.1f << "KTR402-0";
        // Both decimals reach the part number here (-51), while 1.05 above gives only -5.
        QTest::newRow("six long firmware") << "A,B,S1,REV 10.51" << "S1" << 10.51f << "KTR402-51";
    }
    void parseIdn()
    {
        QFETCH(QString, serial);
        QFETCH(float, rev);
        QFETCH(QString, partNumber);
        QFETCH(QString, idn);
        QCOMPARE(ParseIdn(idn), serial);
        // An absolute tolerance also works for the row whose revision is 0, where a relative one
        // would leave no room at all.
        QVERIFY(qAbs(gFirmwareRev - rev) < 1e-5f);
        QCOMPARE(gFirmwarePartNumber, partNumber);
    }

    // A reply without commas returns an empty serial and must not touch what an earlier reply
    // stored, hence the planted revision and part number.
    void parseIdnWithTooFewCommasChangesNothing()
    {
        gFirmwareRev = 2.5f;
        gFirmwarePartNumber = "KTR402-9";
        QCOMPARE(ParseIdn("NORVANE Zq-A"), QString());
        QCOMPARE(gFirmwareRev, 2.5f);
        QCOMPARE(gFirmwarePartNumber, QString("KTR402-9"));
    }

    void identifyModel_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("index");
        QTest::newRow("lower-case Zq-A") << "norvane,zq-a,1,rev 1.0" << "1" << 0;
        // Simulation knows Zq-F as index 5, yet identification answers 4, the index of Zq-E.
        QTest::newRow("Zq-F is rule 3") << "NORVANE,Zq-F,1,REV 1.0" << "1" << 4;
        QTest::newRow("Zp-F") << "NORVANE,Zp-F,1,REV 1.0" << "1" << 12;
        QTest::newRow("Zp-E by its table name") << "NORVANE,Zp-E,1,REV 1.0" << "1" << 12;
        QTest::newRow("Zq-G without chassis") << "NORVANE,Zq-G,1,REV 1.0" << "1" << 6;
        QTest::newRow("Zq-H/3 not identified") << "NORVANE,Zq-H/3,1,REV 1.0" << "1" << -1;
        QTest::newRow("sibling series") << "x NORVANE,Tdm 20,77,REV 1" << "77" << 100;
        // Differs from the row above only in that nothing stands before the maker's name, and that
        // alone turns 100 into -1.
        QTest::newRow("sibling maker first") << "NORVANE,Tdm 20,77,REV 1" << "77" << -1;
        QTest::newRow("sibling without serial") << "x NORVANE,Tdm 20" << "" << -1;
        QTest::newRow("empty") << "" << "" << -1;
    }
    void identifyModel()
    {
        QFETCH(QString, serial);
        QFETCH(int, index);
        QFETCH(QString, reply);
        // The serial column is an input here, not an expected result: the function is handed it
        // along with the reply.
        QCOMPARE(IdentifyModel(reply, serial), index);
    }

    // The 21 flags as a string of 0 and 1, field 0 first.
    static QString optionBits()
    {
        QString bits;
        for (int k = 0; k < OptionCount; ++k)
            bits += gOptions.field(k) ? QLatin1Char('1') : QLatin1Char('0');
        return bits;
    }

    void optionReply_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("extra");
        QTest::newRow("three fields, the rest kept")
            << "011110100110011101111" << "1,0,1" << "101110100110011101111" << 0;
        QTest::newRow("blanks around 0") << "111111111111111111111" << " 0 , 1" << "011111111111111111111" << 0;
        // An empty reply still counts as one item, and an item that is empty rather than 0
        // switches its flag on, so field 0 goes from 0 to 1.
        QTest::newRow("empty reply: the first set, the rest kept")
            << "011110100110011110000" << "" << "111110100110011110000" << 0;
        // 21 repeats and a final 1 make 22 items: all 21 flags are set and the one left over is
        // reported as the return value.
        QTest::newRow("22 fields") << "000000000000000000000" << QString("1,").repeated(21) + "1"
                                   << "111111111111111111111" << 1;
    }
    void optionReply()
    {
        QFETCH(QString, before);
        QFETCH(QString, reply);
        QFETCH(QString, after);
        QFETCH(int, extra);
        for (int k = 0; k < OptionCount; ++k)
            gOptions.field(k) = before[k] == QLatin1Char('1');
        QCOMPARE(ApplyOptionReply(reply), extra);
        QCOMPARE(optionBits(), after);
    }

    void countListItems()
    {
        // The count is the commas plus one, so empty text is one item and the gap in the second
        // list counts too.
        QCOMPARE(CountListItems(""), 1);
        QCOMPARE(CountListItems("a,b,,c"), 4);
    }

    void baudRates()
    {
        // The rates double at each step except from 38400 to 57600, so they cannot be worked out
        // by doubling from the index.
        const int expected[] = {9600, 19200, 38400, 57600, 115200, 230400, 460800};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(BaudRateOf(i), expected[i]);
    }
};

QTEST_MAIN(TestSourceModel)
#include "tst_sourcemodel.moc"

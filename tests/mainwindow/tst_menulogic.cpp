/*
 * Checks the functions that decide whether a menu's window may open, without building the main
 * window. Most tests set the global source state directly, call one function and compare its
 * refusal text, its question or its answer; an empty optional means that there is nothing to
 * object to. Where a function has to talk to the source, a LanFixture connects an emulated one and
 * its log is compared.
 */
#include <QtTest>
#include <core/SourceState.h>
#include <mainwindow/MenuLogic.h>
#include <support/LanFixture.h>

// The checks the menu handlers make before they open a window.
class TestMenuLogic : public QObject {
    Q_OBJECT
private slots:
    // The functions under test read global state, so it is reset before each data row to keep one
    // row's mode or angles out of the next.
    void init() { ResetSourceStateForTests(); }

    void firmwareModeRefusals_data()
    {
        QTest::addColumn<int>("test");
        QTest::addColumn<OutputMode>("mode");
        QTest::addColumn<PhaseMode>("threePhase");
        QTest::addColumn<QString>("refusal");
        // The test travels through the data table as an int and is turned back into the
        // enumeration where it is used.
        const int d = int(FirmwareTest::Do160RevD), a = int(FirmwareTest::Mil704Advanced),
                  l = int(FirmwareTest::Mil704Legacy);
        QTest::newRow("DO-160 D, AC") << d << OutputMode::Ac << PhaseMode::Single << "";
        QTest::newRow("DO-160 D, DC") << d << OutputMode::Dc << PhaseMode::Single << "No support for DC mode available at this time.";
        QTest::newRow("DO-160 D, AC+DC") << d << OutputMode::AcDc << PhaseMode::Single << "Switch to AC mode before running this test.";
        QTest::newRow("704 A-F, DC single phase") << a << OutputMode::Dc << PhaseMode::Single << "Switch to AC mode before running this test.";
        // For the 704 A-F test the wording depends on the phase mode: single phase can be told to
        // switch to AC, three phase is told that DC is not supported.
        QTest::newRow("704 A-F, AC+DC three phase") << a << OutputMode::AcDc << PhaseMode::Three << "No support for DC mode available at this time.";
        QTest::newRow("704 D-E, DC") << l << OutputMode::Dc << PhaseMode::Single << "";
        QTest::newRow("704 D-E, AC+DC") << l << OutputMode::AcDc << PhaseMode::Single << "Switch to AC or DC mode before running this test.";
    }
    void firmwareModeRefusals()
    {
        QFETCH(int, test);
        QFETCH(OutputMode, mode);
        QFETCH(PhaseMode, threePhase);
        QFETCH(QString, refusal);
        gOutputMode = mode;
        gThreePhase = threePhase;
        // value_or() turns "no refusal" into an empty string, so rows that allow the test can be
        // written as "".
        QCOMPARE(FirmwareTestModeRefusal(FirmwareTest(test)).value_or(QString()), refusal);
    }

    // The question comes up only when the low range is selected and its limit is too small: 150 V
    // asks, 200 V does not, and the high range does not ask even while the low limit is still 150
    // V.
    void lowRangeQuestion()
    {
        gDecimalChar = '.';
        gAcVoltLimitLow = 150;
        gVoltRange = VoltRange::Low;
        QCOMPARE(LowRangeQuestion().value_or(QString()),
                 QString("Warning: The currently selected voltage range is limited to \r\n150.0 Vrms. Some Mil-Std 704 "
                         "tests require higher test\r\nvoltages. Using the low voltage range will result in some\r\n"
                         "tests being skipped. Do you which to continue anyway?"));
        gVoltRange = VoltRange::High;
        QVERIFY(!LowRangeQuestion());
        gVoltRange = VoltRange::Low;
        gAcVoltLimitLow = 200;
        QVERIFY(!LowRangeQuestion());
        // the workstation's notation
        gDecimalChar = ',';
        // 135.5 is exact in a float, so the text shows the decimal character and no rounding:
        // "135,5".
        gAcVoltLimitLow = 135.5f;
        QVERIFY(LowRangeQuestion().value_or(QString()).startsWith("Warning: The currently selected voltage range is limited to \r\n135,5 Vrms. "));
        gDecimalChar = '.';
    }

    void ms704OfferAndAngles_data()
    {
        QTest::addColumn<RelayState>("outputOn");
        QTest::addColumn<QStringList>("transcript");
        QTest::newRow("relay open") << RelayState::Open << QStringList{"outp 0", "inst:nsel 2;:phas 240", "inst:nsel 3;:phas 120"};
        // The output goes off before the angles move in both rows, but comes on again just where
        // it was on before.
        QTest::newRow("relay closed") << RelayState::Closed << QStringList{"outp 0", "inst:nsel 2;:phas 240", "inst:nsel 3;:phas 120", "outp 1"};
    }
    void ms704OfferAndAngles()
    {
        QFETCH(RelayState, outputOn);
        QFETCH(QStringList, transcript);
        LanFixture f;
        QVERIFY(f.connect());
        gThreePhase = PhaseMode::Three;
        gOutputMode = OutputMode::Ac;
        // Angles 0, 120, 240 have phases B and C the wrong way round for the tables, which want
        // 240 and 120, so the offer is due.
        gPhaseSettings[0].PhaseAngle = 0;
        gPhaseSettings[1].PhaseAngle = 120;
        gPhaseSettings[2].PhaseAngle = 240;
        QVERIFY(Ms704TablesNeedOffer());
        gOutputMode = OutputMode::Dc;
        QVERIFY(!Ms704TablesNeedOffer());  // DC: no check
        gOutputMode = OutputMode::Ac;
        gOutputOn = outputOn;
        Ms704SetStandardAngles();
        // The commands travel over a socket, so the log has to fill up before it is compared.
        QVERIFY(f.src.waitForLog(transcript.size()));
        QCOMPARE(f.src.log(), transcript);
        QCOMPARE(gPhaseSettings[1].PhaseAngle, 240.f);
        QCOMPARE(gPhaseSettings[2].PhaseAngle, 120.f);
        QVERIFY(!Ms704TablesNeedOffer());
        QVERIFY(Ms704PhaseOfferText().contains(QString::fromUtf8("               \u00f8A=0\u00b0, \u00f8B=240\u00b0, \u00f8C=120\u00b0.\r\n")));
    }

    // Without a link the answer is the mode in memory, where Regulate reads as "2". With a link
    // the source is asked: its state is set to 1 after connecting, so "1" can come from the source
    // alone.
    void alcStateToRestore()
    {
        gAlcMode = AlcMode::Regulate;
        QCOMPARE(RememberAlcState(), QString("2"));
        LanFixture f;
        QVERIFY(f.connect());
        f.src.withState([](EmulatedSource::State& s) { s.out.alc = 1; });
        QCOMPARE(RememberAlcState(), QString("1"));
    }

    // A window whose opener is not registered yet is listed as pending, and trying to open it
    // shows one message and returns false. Registering the opener takes it off the list.
    void windowsWaitForTheirOpeners()
    {
        ScriptedDialogs dlg;
        QVERIFY(PendingWindows().join('\n').contains("mnuMStand (frmMeas): measurement windows"));
        QVERIFY(!OpenRegisteredWindow("frmMeas"));
        QCOMPARE(dlg.messages().size(), 1);
        bool opened = false;
        RegisterWindowOpener("frmMeas", [&] { opened = true; });
        QVERIFY(OpenRegisteredWindow("frmMeas"));
        QVERIFY(opened);
        QVERIFY(!PendingWindows().join('\n').contains("frmMeas"));
    }
};

QTEST_MAIN(TestMenuLogic)
#include "tst_menulogic.moc"

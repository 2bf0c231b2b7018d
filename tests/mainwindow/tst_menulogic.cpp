#include <QtTest>
#include <core/SourceState.h>
#include <mainwindow/MenuLogic.h>
#include <support/LanFixture.h>

// The checks the menu handlers make before they open a window.
class TestMenuLogic : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetSourceStateForTests(); }

    void firmwareModeRefusals_data()
    {
        QTest::addColumn<int>("test");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("threePhase");
        QTest::addColumn<QString>("refusal");
        const int d = int(FirmwareTest::Do160RevD), a = int(FirmwareTest::Mil704Advanced),
                  l = int(FirmwareTest::Mil704Legacy);
        QTest::newRow("DO-160 D, AC") << d << 0 << 0 << "";
        QTest::newRow("DO-160 D, DC") << d << 1 << 0 << "No support for DC mode available at this time.";
        QTest::newRow("DO-160 D, AC+DC") << d << 2 << 0 << "Switch to AC mode before running this test.";
        QTest::newRow("704 A-F, DC single phase") << a << 1 << 0 << "Switch to AC mode before running this test.";
        QTest::newRow("704 A-F, AC+DC three phase") << a << 2 << 1 << "No support for DC mode available at this time.";
        QTest::newRow("704 D-E, DC") << l << 1 << 0 << "";
        QTest::newRow("704 D-E, AC+DC") << l << 2 << 0 << "Switch to AC or DC mode before running this test.";
    }
    void firmwareModeRefusals()
    {
        QFETCH(int, test);
        QFETCH(int, mode);
        QFETCH(int, threePhase);
        QFETCH(QString, refusal);
        gOutputMode = mode;
        gThreePhase = threePhase;
        QCOMPARE(FirmwareTestModeRefusal(FirmwareTest(test)).value_or(QString()), refusal);
    }

    void lowRangeQuestion()
    {
        gDecimalChar = '.';
        gAcVoltLimitLow = 150;
        gVoltRange = 0;
        QCOMPARE(LowRangeQuestion().value_or(QString()),
                 QString("Warning: The currently selected voltage range is limited to \r\n150.0 Vrms. Some Mil-Std 704 "
                         "tests require higher test\r\nvoltages. Using the low voltage range will result in some\r\n"
                         "tests being skipped. Do you which to continue anyway?"));
        gVoltRange = 1;
        QVERIFY(!LowRangeQuestion());
        gVoltRange = 0;
        gAcVoltLimitLow = 200;
        QVERIFY(!LowRangeQuestion());
    }

    void ms704OfferAndAngles_data()
    {
        QTest::addColumn<int>("outputOn");
        QTest::addColumn<QStringList>("transcript");
        QTest::newRow("relay open") << 0 << QStringList{"outp 0", "inst:nsel 2;:phas 240", "inst:nsel 3;:phas 120"};
        QTest::newRow("relay closed") << 1
                                      << QStringList{"outp 0", "inst:nsel 2;:phas 240", "inst:nsel 3;:phas 120", "outp 1"};
    }
    void ms704OfferAndAngles()
    {
        QFETCH(int, outputOn);
        QFETCH(QStringList, transcript);
        LanFixture f;
        QVERIFY(f.connect());
        gThreePhase = 1;
        gOutputMode = 0;
        gPhaseSettings[0].PhaseAngle = 0;
        gPhaseSettings[1].PhaseAngle = 120;
        gPhaseSettings[2].PhaseAngle = 240;
        QVERIFY(Ms704TablesNeedOffer());
        gOutputMode = 1;
        QVERIFY(!Ms704TablesNeedOffer());  // DC: no check
        gOutputMode = 0;
        gOutputOn = outputOn;
        Ms704SetStandardAngles();
        QVERIFY(f.src.waitForLog(transcript.size()));
        QCOMPARE(f.src.log(), transcript);
        QCOMPARE(gPhaseSettings[1].PhaseAngle, 240.f);
        QCOMPARE(gPhaseSettings[2].PhaseAngle, 120.f);
        QVERIFY(!Ms704TablesNeedOffer());
        QVERIFY(Ms704PhaseOfferText().contains(QString::fromUtf8("               \u00f8A=0\u00b0, \u00f8B=240\u00b0, \u00f8C=120\u00b0.\r\n")));
    }

    void alcStateToRestore()
    {
        gAlcMode = 2;
        QCOMPARE(RememberAlcState(), QString("2"));
        LanFixture f;
        QVERIFY(f.connect());
        f.src.withState([](EmulatedSource::State& s) { s.out.alc = 1; });
        QCOMPARE(RememberAlcState(), QString("1"));
    }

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

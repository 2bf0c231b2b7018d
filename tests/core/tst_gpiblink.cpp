/*
 * Runs interface detection, queries and commands over GPIB against an emulated source, and checks
 * what the caller gets back as well as what reached the source and the GPIB library. The source's
 * log holds each command with its exact blanks. The link functions work on global state, so init()
 * resets it and builds new helpers for each test and data row. Tests that skip InitInterface set
 * gInterfaceType themselves to choose GPIB.
 */
#include <QtTest>
#include <core/CommandServices.h>
#include <core/Identification.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <platform/Gpib.h>
#include <support/EmulatedSource.h>
#include <support/FakeClock.h>
#include <support/FakeGpibBus.h>
#include <support/ScriptedDialogs.h>

namespace {
int g_registrationFailures = 0;
void countRegistrationFailure(const QString&) { ++g_registrationFailures; }
}  // namespace

// Exchanges with the emulated source through the GPIB layer and the fake
// GPIB library.
class TestGpibLink : public QObject {
    Q_OBJECT

    EmulatedSource* src = nullptr;
    FakeGpibBus* bus = nullptr;
    ScriptedDialogs* dlg = nullptr;

private slots:
    void init()
    {
        ResetSourceStateForTests();
        ResetCommandServicesForTests();
        gAppTitle = "Torvimo";
        // The bus is built on *src, so the source must exist first and, in cleanup(), is deleted
        // last.
        src = new EmulatedSource;
        bus = new FakeGpibBus(*src, 1);
        gpib::resetDriver();
        dlg = new ScriptedDialogs;
        gGpibAddress = 1;
    }
    void cleanup()
    {
        gpib::resetDriver();
        delete dlg;
        delete bus;
        delete src;
    }

    void identification()
    {
        QString text;
        QCOMPARE(InitInterface(LinkKind::Gpib, 1, 0, text), 4);
        // Clear, identify, clear appears twice: detection asks the source two times.
        QCOMPARE(src->log(), (QStringList{"*cls ", "*idn?", "*cls", "*cls ", "*idn?", "*cls"}));
        QCOMPARE(bus->boardTimeoutCode(0), int(gpib::T1s));
        QVERIFY(text.startsWith("Found : \r\nNORVANE"));
    }

    // Another set of status variables registered: the layer drops it and
    // registers again, and that second answer ends the registration. The
    // link then works, and a failed call still reads as failed.
    void registrationWithAnotherSetRegistered_data()
    {
        QTest::addColumn<int>("second");
        QTest::newRow("ours registered the second time") << 0;
        QTest::newRow("the other set stays registered") << 1;
    }
    void registrationWithAnotherSetRegistered()
    {
        QFETCH(int, second);
        // The first registration answers 1, the second the value of the row; even 1 both times
        // must lead to a working link.
        bus->setRegisterResults(1, second);
        g_registrationFailures = 0;
        gpib::setRegistrationFailureHandler(countRegistrationFailure);
        QString text;
        const int found = InitInterface(LinkKind::Gpib, 1, 0, text);
        // Taken out before the checks, because a failing QCOMPARE returns at once and would leave
        // the handler installed for later tests.
        gpib::setRegistrationFailureHandler(nullptr);
        QCOMPARE(g_registrationFailures, 0);
        QCOMPARE(found, 4);
        QCOMPARE(bus->calls().mid(0, 3), (QStringList{"RegisterGpibGlobalsForThread", "UnregisterGpibGlobalsForThread",
                                                      "RegisterGpibGlobalsForThread"}));
        QCOMPARE(bus->calls().count("RegisterGpibGlobalsForThread"), 2);
        QCOMPARE(src->log(), (QStringList{"*cls ", "*idn?", "*cls", "*cls ", "*idn?", "*cls"}));
        QVERIFY(text.startsWith("Found : \r\nNORVANE"));
        QCOMPARE(gpib::ibsta & gpib::ERR, 0);

        gInterfaceType = LinkKind::Gpib;
        bus->setNoListener(true);
        QCOMPARE(SendCommandChecked(0, "freq 50"), QString("ERROR: IEEE command send failure."));
        QCOMPARE(gpib::ibsta, gpib::ERR);
        QCOMPARE(gpib::iberr, 2);  // no listener
    }

    void queryTimeoutCodes_data()
    {
        QTest::addColumn<int>("tmo");
        QTest::addColumn<QStringList>("tmoCalls");
        // A query with another time-out sets its own code and then goes back to 11, the code for 1
        // s. The codes stand for fixed steps, so the time is rounded up: 5 s takes 13 (10 s), 20 s
        // takes 14 (30 s) and 60 s takes 15 (100 s).
        QTest::newRow("1 s keeps the standing time-out") << 1 << QStringList{};
        QTest::newRow("3 s") << 3 << QStringList{"ibtmo 0 12", "ibtmo 0 11"};
        QTest::newRow("5 s") << 5 << QStringList{"ibtmo 0 13", "ibtmo 0 11"};
        QTest::newRow("20 s") << 20 << QStringList{"ibtmo 0 14", "ibtmo 0 11"};
        QTest::newRow("60 s is not cut to 30") << 60 << QStringList{"ibtmo 0 15", "ibtmo 0 11"};
    }
    void queryTimeoutCodes()
    {
        QFETCH(int, tmo);
        QFETCH(QStringList, tmoCalls);
        gInterfaceType = LinkKind::Gpib;
        bus->clearCalls();
        QCOMPARE(Query(0, "freq?", tmo), QString("60"));
        QStringList seen;
        for (const QString& c : bus->calls())
            if (c.startsWith("ibtmo"))
                seen << c;
        QCOMPARE(seen, tmoCalls);
        QCOMPARE(src->log(), QStringList{"freq? "});
    }

    void replyIsCutAtTheReceivedCount()
    {
        gInterfaceType = LinkKind::Gpib;
        // With no line end, only the received count, 2 here, tells where the reply stops.
        src->overrideReply("freq?", "60", true);  // no line end
        QCOMPARE(Query(0, "freq?", 1), QString("60"));
    }

    void noListenerGivesEmptyAndCheckedFailure()
    {
        gInterfaceType = LinkKind::Gpib;
        bus->setNoListener(true);
        QCOMPARE(Query(0, "freq?", 1), QString());
        QCOMPARE(SendCommandChecked(0, "freq 50"), QString("ERROR: IEEE command send failure."));
        QVERIFY(!gQueryBusy);
    }

    void checkedCommandGoesWithABlank()
    {
        gInterfaceType = LinkKind::Gpib;
        QCOMPARE(SendCommandChecked(0, "freq 50"), QString());
        SendCommand(0, "volt 10");
        // The checked form adds a blank and then asks for errors with "syst:err? "; SendCommand
        // sends the text unchanged and asks nothing.
        QCOMPARE(src->log(), (QStringList{"freq 50 ", "syst:err? ", "volt 10"}));
    }

    void missingDriverIsReportedAtIdentification()
    {
        qputenv("TORVIMO_GPIB_LIBRARY", "/nonexistent/libgpib.so.0");
        // The reset follows the change of the variable so that the next call looks for the library
        // at the new path.
        gpib::resetDriver();
        QString text;
        QCOMPARE(InitInterface(LinkKind::Gpib, 1, 0, text), -1);
        QCOMPARE(text, QString("Trapped error 48\r\nGPIB driver not installed\r\nInterface will be set to No Connection."));
        gInterfaceType = LinkKind::Gpib;
        QCOMPARE(Query(0, "freq?", 1), QString());  // no crash, no hang
        // The variable belongs to the whole process and would outlive this test.
        qputenv("TORVIMO_GPIB_LIBRARY", FakeGpibBus::libraryPath().toLocal8Bit());
    }
};

QTEST_MAIN(TestGpibLink)
#include "tst_gpiblink.moc"

/*
 * Checks the texts shown to the user for GPIB errors, failed registration of the thread globals
 * and LAN states, without any instrument. ShowGpibError takes its figures from the globals ibsta,
 * iberr and ibcnt, so the test sets these first and then compares the message and the dialog box.
 * Another test points the driver lookup at a missing library and sees a call fail through the same
 * globals.
 */
#include <QtTest>
#include <core/GpibReport.h>
#include <core/Lan.h>
#include <core/SourceState.h>
#include <platform/Gpib.h>
#include <support/ScriptedDialogs.h>

class TestGpibReport : public QObject {
    Q_OBJECT
private slots:
    void report_data()
    {
        QTest::addColumn<int>("sta");
        QTest::addColumn<int>("err");
        QTest::addColumn<int>("cnt");
        QTest::addColumn<QString>("expected");
        // ibsta is shown in hex and by the names of its set bits: 0xC000 is 0x8000 (ERR) plus
        // 0x4000 (TIMO). With ERR set, iberr is shown by name, and a code outside the table, such
        // as 8, drops its line.
        QTest::newRow("no listener") << 0x8000 << 2 << 5
                                     << "\r\nibsta = &H8000 < ERR>\r\niberr = ENOL <No Listener>\r\nibcnt = 0x5";
        QTest::newRow("time-out") << 0xC000 << 6 << 0
                                  << "\r\nibsta = &HC000 < ERR TIMO>\r\niberr = EABO <Op. aborted>\r\nibcnt = 0x0";
        QTest::newRow("no error shows the code with its sign place") << 0x100 << 3 << 300
                                  << "\r\nibsta = &H100 < CMPL>\r\nNo error, iberr =  3\r\nibcnt = 0x12C";
        QTest::newRow("code outside the table") << 0x8000 << 8 << 0
                                  << "\r\nibsta = &H8000 < ERR>\r\nibcnt = 0x0";
        // 0x2600 is 0x2000 (END) plus 0x400 and 0x200, which add no name.
        QTest::newRow("bits 9 and 10 not named") << 0x2600 << 0 << 65535
                                  << "\r\nibsta = &H2600 < END>\r\nNo error, iberr =  0\r\nibcnt = 0xFFFF";
    }
    void report()
    {
        QFETCH(int, sta);
        QFETCH(int, err);
        QFETCH(int, cnt);
        QFETCH(QString, expected);
        gpib::ibsta = sta;
        gpib::iberr = err;
        gpib::ibcnt = cnt;
        ScriptedDialogs dlg;
        gAppTitle = "Torvimo";
        QString msg = "Error Locking Front Panel.";
        // The report is appended to the caller's string in place, so msg is both input and result.
        ShowGpibError(msg);
        QCOMPARE(msg, "Error Locking Front Panel." + expected);
        QCOMPARE(dlg.shown.size(), 1);
        QCOMPARE(dlg.shown[0].icon, MsgIcon::Exclamation);
        QCOMPARE(dlg.shown[0].caption, QString("Torvimo"));
    }

    void registrationOutcomes()
    {
        QVERIFY(!gpib::registrationOutcome(0).quit);
        QCOMPARE(gpib::registrationOutcome(2).message, QString("Operating System is not multi-threaded. Quitting the Program!"));
        QCOMPARE(gpib::registrationOutcome(3).message, QString("Unable to register GPIB thread globals. Quitting the Program!"));
        // 7 has no text of its own and gets the general one.
        QCOMPARE(gpib::registrationOutcome(7).message, QString("Unknown Error for Registering GPIB Globals!!! Quitting the Program!"));
    }

    void missingDriverFailsCalls()
    {
        qputenv("TORVIMO_GPIB_LIBRARY", "/nonexistent/libgpib.so.0");
        gpib::resetDriver();
        QVERIFY(!gpib::driverAvailable());
        QCOMPARE(gpib::driverError(), QString("GPIB driver not installed"));
        gpib::Send(0, 1, "*idn?", gpib::NLend);
        QVERIFY(gpib::ibsta & gpib::ERR);
        QCOMPARE(gpib::iberr, gpib::EDVR);
    }

    void lanStateTexts()
    {
        QCOMPARE(LanStateText(LanState::Connected), QString("Connection Status: Connected"));
        QCOMPARE(LanStateText(LanState::Closed), QString("Connection Status: Closed"));
        // A number outside the enum, above or below, gets the fallback text.
        QCOMPARE(LanStateText(LanState(12)), QString("Connection Status: ERROR:\r\n UNKNOWN CONNECTION STATE"));
        QCOMPARE(LanStateText(LanState(-1)), QString("Connection Status: ERROR:\r\n UNKNOWN CONNECTION STATE"));
    }
};

QTEST_MAIN(TestGpibReport)
#include "tst_gpibreport.moc"

/*
 * Runs the calibration access functions against the emulated source and judges them by the exact
 * commands it logged, its state and the dialogs shown. Qt Test calls init and cleanup around each
 * data row, so a row starts with default settings, a locked source and an empty log, and nothing
 * stored in one row reaches the next. The early tests check pure text functions: codes from
 * settings, the limit code from a reply, and masking. The later ones follow a session from unlock
 * through refused or accepted commands to the relock and the optional store at closing.
 */
#include <QtTest>
#include <calibration/CalibrationAccess.h>
#include <core/TraceFile.h>
#include "CalFixture.h"

using namespace cal;

// Unlocking and relocking the source's calibration, the codes from the
// settings and their masking in the bus monitor and saved traces.
class TestCalAccess : public QObject, CalFixture {
    Q_OBJECT
private slots:
    // The data folder is passed through a process-wide environment variable, so setting it once,
    // ahead of the first init, serves the whole run.
    void initTestCase() { useDataDir(); }
    void init() { setUpCal(); }
    void cleanup() { tearDownCal(); }

    void codesComeFromTheSettings_data()
    {
        QTest::addColumn<QStringList>("settings");  // key=value
        QTest::addColumn<QString>("unlock");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("relock");
        QTest::addColumn<QString>("password");
        QTest::newRow("defaults") << QStringList() << "300" << "LP3" << "0" << "brimfoe_zest";
        // The offset is added to 300, so 17 gives 317, while the other three settings are used as
        // written.
        QTest::newRow("custom") << QStringList{"Unlock Offset=17", "Limit Code=XY9", "Relock Code=7", "File Password=Sesame"}
                                << "317" << "XY9" << "7" << "Sesame";
        // Each setting is malformed in its own way: an offset that is no number, a limit code of
        // seven characters, a relock code of two digits and an empty password. Each falls back by
        // itself to the value of the first row.
        QTest::newRow("malformed fall back") << QStringList{"Unlock Offset=abc", "Limit Code=TOOLONG", "Relock Code=12", "File Password="}
                                             << "300" << "LP3" << "0" << "brimfoe_zest";
    }
    void codesComeFromTheSettings()
    {
        QFETCH(QStringList, settings);
        // The key ends at the first "=" and the rest of the entry is the value, so a value could
        // itself contain "=".
        for (const QString& s : settings)
            store->set("CalibrationAccess", s.section('=', 0, 0), s.section('=', 1));
        QFETCH(QString, unlock);
        QCOMPARE(CalUnlockCode(), unlock);
        const AccessCodes c = LoadAccessCodes();
        QFETCH(QString, limit);
        QCOMPARE(c.limitCode, limit);
        QFETCH(QString, relock);
        QCOMPARE(c.relockCode, relock);
        QFETCH(QString, password);
        QCOMPARE(c.filePassword, password);
    }

    void limitUnlockCodeFromElapsedTime_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("code");
        // The first two numbers are added and the third is ignored: 123 + 45 = 168.
        QTest::newRow("two numbers") << "+123,+45,+6" << "168";
        // The sum is taken modulo 1000: 990 + 20 = 1010 gives 10, without leading zeros.
        QTest::newRow("wraps at 1000") << "+990,+20" << "10";
        QTest::newRow("one number") << "+123" << "";
        QTest::newRow("no reply") << "" << "";
        QTest::newRow("not numbers") << "abc,def" << "";
    }
    void limitUnlockCodeFromElapsedTime()
    {
        QFETCH(QString, reply);
        QFETCH(QString, code);
        const std::optional<QString> got = LimitUnlockCode(reply);
        // A missing result becomes an empty string here, which lets one text column describe both
        // the rows with a code and those without.
        QCOMPARE(got.value_or(QString()), code);
    }

    void secretsAreMasked_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("shown");
        QTest::newRow("cal:pass") << "cal:pass 300" << "cal:pass ***";
        QTest::newRow("long form") << "CALibrate:PASSword 300" << "CALibrate:PASSword ***";
        // Masking replaces the argument up to the next semicolon; the commands before and after it
        // in the same line stay readable.
        QTest::newRow("in a compound line") << "inst:nsel 1;:lim:pass 168;:volt 5" << "inst:nsel 1;:lim:pass ***;:volt 5";
        // The text function leaves a list count alone, although on old firmware that command can
        // carry the unlock code. The trace test below covers that case.
        QTest::newRow("other commands untouched") << "list:coun 5" << "list:coun 5";
        QTest::newRow("reply untouched") << "<-- +1" << "<-- +1";
    }
    void secretsAreMasked()
    {
        QFETCH(QString, line);
        QFETCH(QString, shown);
        QCOMPARE(MaskSecrets(line), shown);
    }

    // The codes reach the source as they are, while the monitor and a saved
    // trace show stars, also for the list count that carries the code on
    // old firmware.
    void unlockCodesNeverReachTheTrace()
    {
        gMonitorCommands = true;
        gMonitorResponses = true;
        // The application goes by gFirmwareRev and the emulator by its own oldFirmware flag, so
        // both are set to make them agree on the unlock sequence.
        gFirmwareRev = 0.02f;
        src->withState([](EmulatedSource::State& s) { s.cal.oldFirmware = true; });
        MeasurementUnlock u;
        u.unlock(0);
        Relock();
        QVERIFY(src->log().contains("cal:pass 300"));
        QVERIFY(src->log().contains("list:coun 300"));
        const QStringList trace = BusTrace::instance().lines();
        QVERIFY(trace.contains("cal:pass ***"));
        QVERIFY(trace.contains("list:coun ***"));
        QVERIFY(trace.contains("lim:pass ***"));
        const QString saved = TraceFileText(trace, TraceAll, QDateTime(QDate(2026, 1, 5), QTime(10, 0)));
        // This looks for the bare digits anywhere in the saved text, so a header or trace entry
        // containing 300 for another reason would fail it too.
        QVERIFY(!saved.contains("300"));
        QVERIFY(!saved.contains("LP3"));
        QVERIFY(src->state().cal.unlocked == false);  // relocked
    }

    void measurementUnlockOncePerWindow_data()
    {
        QTest::addColumn<float>("firmware");
        QTest::addColumn<QStringList>("expected");
        // Old firmware needs a detour: the list count is queried, set to the unlock code just
        // before cal:pass and set to 1 afterwards. From 0.03 on, cal:pass alone is enough.
        QTest::newRow("old firmware 0.02")
            << 0.02f
            << QStringList{"lim:pass LP3", "syst:err? ", "list:coun? ", "list:coun 300", "cal:pass 300", "list:coun 1"};
        QTest::newRow("firmware 0.03") << 0.03f << QStringList{"lim:pass LP3", "syst:err? ", "cal:pass 300"};
    }
    void measurementUnlockOncePerWindow()
    {
        QFETCH(float, firmware);
        gFirmwareRev = firmware;
        src->withState([&](EmulatedSource::State& s) { s.cal.oldFirmware = firmware <= 0.02f; });
        MeasurementUnlock u;
        u.unlock(0);
        // The second call must send nothing: the whole log is compared, and the expected list
        // holds one sequence.
        u.unlock(0);
        QFETCH(QStringList, expected);
        QCOMPARE(src->log(), expected);
        QVERIFY(u.unlocked());
        QVERIFY(src->state().cal.unlocked);
    }

    void lockedSourceRefusesCalibrationCommands()
    {
        // Uncoupling the phases and selecting phase 2 directs the commands below to phase B, which
        // is index 1 in the emulator's arrays. The selection has to last until the final write.
        SendCommand(0, "inst:coup none;:inst:nsel 2");
        SendCommand(0, "cal:volt:hran 2000");
        QVERIFY(ReadErrorQueue().contains("-203"));
        QCOMPARE(src->state().cal.working.gain[1], 2610);
        QCOMPARE(Query(0, "cal:volt:hran?"), QString("2610"));  // queries answer while locked
        // An empty result means that the unlock succeeded.
        QVERIFY(UnlockAtLoad().isEmpty());
        SendCommand(0, "cal:volt:hran 2000");
        QVERIFY(ReadErrorQueue().isEmpty());
        QCOMPARE(src->state().cal.working.gain[1], 2000);
    }

    // The close relocks first, whether or not the window unlocked; only
    // then, on Yes, the source stores and, 300 ms later, takes the date.
    void closeRelocksThenStores_data()
    {
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("saves");
        QTest::addColumn<int>("questions");
        const QStringList stored{"cal:pass 0", "cal:save", "cal:date \"01-05-2026\""};
        // The Yes in this row goes unused: without changes there is no question and no store.
        QTest::newRow("unchanged") << true << false << true << QStringList{"cal:pass 0"} << 0 << 0;
        QTest::newRow("changed, No") << true << true << false << QStringList{"cal:pass 0"} << 0 << 1;
        QTest::newRow("changed, Yes") << true << true << true << stored << 1 << 1;
        QTest::newRow("never unlocked, Yes") << false << true << true << stored << 1 << 1;
    }
    void closeRelocksThenStores()
    {
        QFETCH(bool, unlocked);
        if (unlocked)
            UnlockAtLoad();
        // Drops what UnlockAtLoad sent, so that the log compared below holds the commands of the
        // close alone.
        src->clearLog();
        QFETCH(bool, changed);
        QFETCH(bool, answer);
        dlg->answers = {answer};
        const quint64 before = clock->ms;
        CloseCalibrationSession(changed);
        QFETCH(QStringList, expected);
        QCOMPARE(src->log(), expected);
        QFETCH(int, saves);
        QCOMPARE(src->state().cal.saves, saves);
        QFETCH(int, questions);
        // The list of shown dialogs includes questions, while messages() leaves them out; that is
        // why the two checks can differ.
        QCOMPARE(int(dlg->shown.size()), questions);
        if (questions)
            QCOMPARE(dlg->shown.first().text, QString("New calibration coefficients have not been saved yet.\r\n"
                                                      "Do you want to save this data to non-volatile memory?"));
        QVERIFY(dlg->messages().isEmpty());
        QVERIFY(!src->state().cal.unlocked);
        if (saves) {
            QCOMPARE(src->state().cal.date, QString("01-05-2026"));
            // The fake clock moves on when the code waits, so the pause between storing and dating
            // can be measured without real delay.
            QVERIFY(clock->ms - before >= 300);
        }
    }
};

QTEST_MAIN(TestCalAccess)
#include "tst_calaccess.moc"

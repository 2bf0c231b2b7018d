// A menu item of the main window picked during the measurement calibration
// (from inside the calibration's wait, as the operator picks it) waits for
// the calibration to end: nothing of the main window's (its re-read of the
// source's settings, a window's set-up) reaches the source while it goes
// on, the calibration's own closing lines (its abort, the coefficient and
// the read-back it leaves) included. The source on LAN answers late; the
// whole transcript of the run is compared with the calibration alone.
#include "BesideARun.h"
#include <core/ui/EntryKeys.h>
#include <core/ui/WindowRegistry.h>
#include <mainwindow/AllWindows.h>
#include <QAction>

class TestCalibrationMenuPicks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TORVIMO_DATA_DIR", m_dir.path().toLocal8Bit());
        KeepEnterFromDefaultButtons();
        RegisterAllWindows();
    }

    void aMenuPickWaitsForTheCalibrationsEnd_data()
    {
        QTest::addColumn<QString>("item");
        for (const char* item : {"mnuFAs", "mnuSCalCheck", "mnuMAnal", "mnuMWave", "mnuAAirbusABDTables"})
            QTest::newRow(item) << QString(item);
    }
    void aMenuPickWaitsForTheCalibrationsEnd()
    {
        QFETCH(QString, item);
        const RunSeen alone = Alone(Run::MeasurementCalibration);
        QVERIFY2(!alone.during.isEmpty(), "the calibration alone sent nothing");
        Bench b;
        QVERIFY(b.ready);
        // The pause the program keeps after each command, as a source on a
        // network is set up with: the main window's waiting re-read finds
        // no exchange in it.
        gCmdDelay = 50;
        QAction* action = b.main->menuItem(item);
        QVERIFY(action);
        WindowCloser closer(b.main.get());
        RunSeen seen;
        bool waits = false;
        RunOn(b, Run::MeasurementCalibration, 150,
              [&] {
                  // As the operator does: to the main window, then its menu.
                  QApplication::setActiveWindow(b.main.get());
                  QCoreApplication::processEvents();
                  action->trigger();
                  waits = b.main->waitingMenuItems().contains(item);
              },
              seen);
        QVERIFY2(waits, "the item did not wait for the calibration");
        // The calibration's whole transcript, line for line, as alone (a
        // completion poll repeated in a row counted once).
        QCOMPARE(Shape(seen.during), Shape(alone.during));
        QCOMPARE(seen.record, alone.record);
        // Once the calibration has ended the item acts.
        b.src->setReplyDelay(0);
        QTRY_VERIFY_WITH_TIMEOUT(b.main->waitingMenuItems().isEmpty(), 20000);
        b.settledLog();
        QTest::qWait(100);  // a window that came up last is closed
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestCalibrationMenuPicks)
#include "tst_calibrationmenupicks.moc"

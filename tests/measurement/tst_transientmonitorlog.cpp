/*
 * Runs a one-step transient with monitoring ticked and checks both the log file that results and
 * the way the measurement window comes to be open. Each test sets the program-wide settings,
 * registers the window openers and then drives the transient window through its grid and click
 * handlers. The settings are globals that outlive a test, so each test assigns the instrument and
 * range values again before opening a window. The runner's count of monitor passes links the two
 * windows: the log must hold one data line per pass.
 */
#include "../transients/ListFixture.h"
#include "MeasTestSupport.h"
#include <QtTest>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <measurement/MeasurementWindows.h>
#include <support/OpenAsTheMenuDoes.h>
#include <measurement/frmMeas.h>
#include <transients/TransientMonitor.h>
#include <transients/TransientsWindows.h>
#include <transients/frmTrans.h>

using namespace steps;

// A transient run with "Monitor output." ticked measures through the
// standard measurement window and writes the monitor data file named by
// the standard log setting.
class TestTransientMonitorLog : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // Runs once before the tests, so the variable is in place before either one opens a window.
    // The directory and its contents are removed when the test object is destroyed.
    void initTestCase() { qputenv("TORVIMO_DATA_DIR", dir.path().toUtf8()); }

    // Runs the same step twice with the same windows, first with a writable log path and then with
    // one in a folder that does not exist. The message list must be empty after the first run, so
    // the single message counted later belongs to the second.
    void runWritesTheMonitorFile()
    {
        ListFixture fx;
        meastest::setProgramDefaults();
        gInterfaceType = LinkKind::Gpib;
        gDecimalChar = '.';
        gOutputOn = RelayState::Closed;
        gWaveAcqMode = false;
        gVoltRange = VoltRange::Low;
        gAcVoltLimitLow = 150;  // the step's 100 V lies in the range in force
        RegisterMeasurementWindows();
        RegisterTransientsWindows();
        gLogSettings[0].FileName = dir.filePath("monitor.txt");
        gLogSettings[0].Mode = LogFileMode::Overwrite;
        gLogSettings[0].Comment = "Transient run";

        // Opened before the run so that logging can be ticked on it first.
        QPointer<frmMeas> meas = OpenAsTheMenuDoes<frmMeas>("frmMeas");
        QVERIFY2(meas && OpenedByRegistry(meas), "the measurement window opens through its menu's opener");
        QVERIFY(QTest::qWaitForWindowActive(meas));
        meas->chkLog->setChecked(true);
        QPointer<frmTrans> t = OpenAsTheMenuDoes<frmTrans>("frmTrans");
        QVERIFY2(t && OpenedByRegistry(t), "the transient window opens through its menu's opener");
        QVERIFY(QTest::qWaitForWindowActive(t));
        t->grid().setText(1, col::Type, "V Step");
        t->grid().setText(1, col::Time, "0.5");
        t->grid().setText(1, col::Volt, "100");
        t->grid().setRowType(1, 2);
        t->SetRowCells(1);
        t->chkMonitor->setChecked(true);
        // setChecked emits toggled but not clicked, so the click handler is called directly.
        t->chkMonitor_Click();
        t->cmdStart_Click();
        // The status is read straight after the start handler, so the handler must not return
        // before the run has ended.
        QCOMPARE(t->StatusBar1->text(), QString("Transient Execution completed"));
        QVERIFY(t->runner().monitorPasses() >= 2);
        QVERIFY(meas->fraMode->isEnabled());
        QVERIFY2(fx.dlg->messages().isEmpty(), qPrintable(fx.dlg->messages().join("|")));

        // The comment line, the column headings and the empty piece after the last line break make
        // three entries that are not data. With two passes the split gives 5 entries, and 5 - 3 =
        // 2.
        const QStringList lines = QString::fromLatin1(meastest::readFile(dir.filePath("monitor.txt"))).split("\r\n");
        // Guards the indexed reads below, since at() must not be given an index past the end.
        QVERIFY(lines.size() >= 4);
        QVERIFY(lines.at(0).startsWith("#2026-01-05 10:00:00#,\"Transient run\""));
        QVERIFY2(lines.at(1).startsWith("\"Date\"\t\"Time\"\t\"F (Hz)\"\t\"Vrms (V) [PhA]\""), qPrintable(lines.at(1)));
        // One data line per measurement, each with the date and time stamps.
        QCOMPARE(lines.size() - 3, t->runner().monitorPasses());
        // The data lines put the month first, unlike the comment line's year-first stamp. The
        // seconds are left open.
        QVERIFY(lines.at(2).startsWith("01-05-2026\t10:00:"));

        // A file that cannot be opened is reported and the run goes on
        // measuring without it.
        gLogSettings[0].FileName = dir.filePath("missing/monitor.txt");
        t->cmdStart_Click();
        // One message for the whole run, although it makes at least two passes.
        QCOMPARE(fx.dlg->messages().size(), 1);
        QVERIFY(fx.dlg->messages().first().contains("Trying to open or create measurement data log file\r\n"
                                                    + dir.filePath("missing/monitor.txt")
                                                    + "\r\nLogging will be suspended till file is released"));
        QCOMPARE(fx.dlg->shown.first().icon, MsgIcon::Critical);
        QCOMPARE(t->StatusBar1->text(), QString("Transient Execution completed"));
        QVERIFY(t->runner().monitorPasses() >= 2);
        QVERIFY(!QFile::exists(dir.filePath("missing/monitor.txt")));
        QVERIFY(CloseWindowsTheRegistryOpened());
    }

    // A run that monitors brings up the standard measurement window as its
    // menu item does when it is not open: through the registry's opener
    // (behind the door, deleted through the close path), whether the
    // "Monitor output." tick or the run's own reading asks for it.
    void monitorOpensTheMeasurementWindowAsItsMenuDoes_data()
    {
        QTest::addColumn<bool>("byTick");
        QTest::newRow("Monitor output. ticked") << true;
        QTest::newRow("the run's reading") << false;
    }
    void monitorOpensTheMeasurementWindowAsItsMenuDoes()
    {
        QFETCH(bool, byTick);
        ListFixture fx;
        meastest::setProgramDefaults();
        gInterfaceType = LinkKind::Gpib;
        gDecimalChar = '.';
        gOutputOn = RelayState::Closed;
        gWaveAcqMode = false;
        gVoltRange = VoltRange::Low;
        gAcVoltLimitLow = 150;
        RegisterMeasurementWindows();
        RegisterTransientsWindows();
        const RegistryWindowsClosedAtScopeEnd closeAll;
        QVERIFY(CloseWindowsTheRegistryOpened());
        // Without this starting state, a window left from an earlier test could satisfy the checks
        // below.
        QVERIFY(!MeasurementWindow());

        QPointer<frmTrans> t = OpenAsTheMenuDoes<frmTrans>("frmTrans");
        QVERIFY2(t && OpenedByRegistry(t), "the transient window opens through its menu's opener");
        QVERIFY(QTest::qWaitForWindowActive(t));
        // Ticks the box without running its click handler, so in the second row only the run
        // itself can open the measurement window.
        t->chkMonitor->setChecked(true);
        if (byTick) {
            t->chkMonitor_Click();
        } else {
            t->grid().setText(1, col::Type, "V Step");
            t->grid().setText(1, col::Time, "0.5");
            t->grid().setText(1, col::Volt, "100");
            t->grid().setRowType(1, 2);
            t->SetRowCells(1);
            t->cmdStart_Click();
            QCOMPARE(t->StatusBar1->text(), QString("Transient Execution completed"));
        }
        QPointer<frmMeas> meas = MeasurementWindow();
        QVERIFY2(meas, "the measurement window did not open");
        QVERIFY2(OpenedByRegistry(meas), "the measurement window was built past its menu's opener");
        QVERIFY(meas->isVisible());
        QVERIFY2(fx.dlg->messages().isEmpty(), qPrintable(fx.dlg->messages().join("|")));
        QVERIFY(CloseWindowsTheRegistryOpened());
        // The QPointer turns null only when the window is deleted, so hiding it would not pass.
        QVERIFY2(!meas, "the measurement window did not go through the close path");
    }
};

QTEST_MAIN(TestTransientMonitorLog)
#include "tst_transientmonitorlog.moc"

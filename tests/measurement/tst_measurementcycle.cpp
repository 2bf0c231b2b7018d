// The measurement cycle in test time: start-to-start timing, the period read
// at every cycle, Stop, and closing the window while a cycle or a pass runs.
#include "MeasTestSupport.h"
#include <core/BusTrace.h>
#include <core/CommandServices.h>
#include <core/Links.h>
#include <measurement/MeasurementCycle.h>
#include <measurement/MeasurementWindows.h>
#include <measurement/frmMeas.h>
#include <support/LanFixture.h>
#include <support/OpenAsTheMenuDoes.h>
#include <support/ScriptedDialogs.h>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace meas;
using namespace meastest;

namespace {
// Runs the deferred deletions the windows asked for.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
}  // namespace

class TestMeasurementCycle : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<ScriptedDialogs> dlg;

    // The program-clock times at which the simulated passes started, from the
    // bus monitor's echo of the frequency query.
    QList<quint64> passStarts;
    QMetaObject::Connection traceWatch;
    void watchPasses(FakeClock& clock)
    {
        gMonitorCommands = true;
        BusTrace::instance().load();
        passStarts.clear();
        traceWatch = connect(&BusTrace::instance(), &BusTrace::lineAdded, this, [this, &clock](const QString& l) {
            if (l == "meas:freq?")
                passStarts << clock.ms;
        });
    }

private slots:
    void init()
    {
        ResetSourceStateForTests();
        ResetCommandServicesForTests();
        ResetPorts();
        dlg = std::make_unique<ScriptedDialogs>();
        setProgramDefaults();
        RegisterMeasurementWindows();
    }
    void cleanup()
    {
        disconnect(traceWatch);
        QVERIFY(CloseWindowsTheRegistryOpened());
        flushDeletes();
        dlg.reset();
    }

    void cadenceOverSevenHours();
    void systemClockWaitEndsOnStop();
    void startToStart_data();
    void startToStart();
    void lateStartLeavesAGap_data();
    void lateStartLeavesAGap();
    void periodReadEveryCycle();
    void stopDuringLongWait();
    void loggingTickedWhileRunning();
    void closingDuringTheWait();
    void closingDuringAPassOverLan();
};

namespace {
// A clock whose waits for events end a little late, as the system's timers
// do, and jump straight to their end: hours pass at once.
class LateWakeClock : public FakeClock {
protected:
    void runEventsFor(qint64 maxMs) override
    {
        ms += quint64(qMax<qint64>(maxMs, 0)) + 3;
        QCoreApplication::processEvents();
    }
};
}  // namespace

// A 7-hour log at 1 s writes one line per second: the lateness of each wait
// and the pass's own time do not add up over the hours.
void TestMeasurementCycle::cadenceOverSevenHours()
{
    LateWakeClock clock;
    constexpr quint64 sevenHoursMs = 7ull * 3600 * 1000;
    quint64 lastStart = 0;
    CycleHooks h;
    h.pass = [&] {
        lastStart = clock.ms;
        clock.advance(40);  // the pass's own exchange
        return true;
    };
    h.periodSeconds = [] { return 1.0; };
    // Stop is asked for in the last second of the seventh hour.
    h.stopRequested = [&] { return clock.ms >= sevenHoursMs - 500; };
    QCOMPARE(runCycle(h), 25200);
    QVERIFY2(lastStart >= sevenHoursMs - 1000 && lastStart <= sevenHoursMs - 1000 + 10,
             qPrintable(QString("last pass at %1 ms").arg(lastStart)));
}

// On the system clock a wait of a minute ends as soon as its abandon check
// turns true: the wait sleeps on the event loop and wakes for the event.
void TestMeasurementCycle::systemClockWaitEndsOnStop()
{
    bool gone = false;
    QTimer::singleShot(20, [&] { gone = true; });
    QVERIFY(!waitSeconds(60, [&] { return gone; }));
}

void TestMeasurementCycle::startToStart_data()
{
    QTest::addColumn<int>("periodS");
    QTest::addColumn<int>("passMs");
    QTest::addColumn<QList<int>>("starts");
    QTest::newRow("pass of 1.2 s, period 5 s") << 5 << 1200 << QList<int>{0, 5000, 10000};
    QTest::newRow("pass of 7 s, period 5 s") << 5 << 7000 << QList<int>{0, 7000, 14000};
    QTest::newRow("pass as long as the period") << 2 << 2000 << QList<int>{0, 2000, 4000};
}

void TestMeasurementCycle::startToStart()
{
    QFETCH(int, periodS);
    QFETCH(int, passMs);
    QFETCH(QList<int>, starts);
    FakeClock clock;
    QList<quint64> got;
    bool stop = false;
    CycleHooks h;
    h.pass = [&] {
        got << clock.ms;
        clock.advance(quint64(passMs));
        // Stop is asked for during the third pass: that pass's wait still runs.
        stop = got.size() == 3;
        return true;
    };
    h.periodSeconds = [&] { return double(periodS); };
    h.stopRequested = [&] { return stop; };
    QCOMPARE(runCycle(h), 3);
    QCOMPARE(got.size(), starts.size());
    for (int i = 0; i < starts.size(); ++i)
        QVERIFY2(got[i] >= quint64(starts[i]) && got[i] <= quint64(starts[i]) + 5,
                 qPrintable(QString("pass %1 at %2 ms").arg(i).arg(got[i])));
    // The cycle ends once the wait after the third pass is over.
    const quint64 end = quint64(starts[2]) + quint64(std::max(passMs, periodS * 1000));
    QVERIFY2(clock.ms >= end && clock.ms <= end + 10, qPrintable(QString("ended at %1 ms").arg(clock.ms)));
}

// The 1 s log whose second pass starts late: held 2.5 s in its first wait
// (a print of another window that does not return to the event loop
// meanwhile), or its second pass running 1.5 s. The late pass is followed
// by the next one a period after its own start: the intervals it missed
// get no pass, never several passes one after the other to catch up.
void TestMeasurementCycle::lateStartLeavesAGap_data()
{
    QTest::addColumn<int>("holdMs");        // held at 500 ms for this long
    QTest::addColumn<int>("longPassMs");    // the second pass's own time
    QTest::addColumn<QList<int>>("starts");
    QTest::newRow("held 2.5 s in the first wait") << 2500 << 40 << QList<int>{0, 3000, 4000, 5000, 6000, 7000};
    QTest::newRow("held 4 s in the first wait") << 4000 << 40 << QList<int>{0, 4500, 5500, 6500, 7500, 8500};
    QTest::newRow("second pass of 1.5 s") << 0 << 1500 << QList<int>{0, 1000, 2500, 3500, 4500, 5500};
    QTest::newRow("second pass of 3.2 s") << 0 << 3200 << QList<int>{0, 1000, 4200, 5200, 6200, 7200};
}

void TestMeasurementCycle::lateStartLeavesAGap()
{
    QFETCH(int, holdMs);
    QFETCH(int, longPassMs);
    QFETCH(QList<int>, starts);
    ScriptedClock clock;
    QList<quint64> got;
    CycleHooks h;
    h.pass = [&] {
        got << clock.ms;
        clock.advance(got.size() == 2 ? quint64(longPassMs) : 40);
        return true;
    };
    h.periodSeconds = [] { return 1.0; };
    h.stopRequested = [&] { return got.size() == 6; };
    if (holdMs > 0)
        clock.at(500, [&] { clock.advance(quint64(holdMs)); });
    QCOMPARE(runCycle(h), 6);
    QCOMPARE(got.size(), starts.size());
    for (int i = 0; i < starts.size(); ++i)
        QVERIFY2(got[i] >= quint64(starts[i]) && got[i] <= quint64(starts[i]) + 10,
                 qPrintable(QString("pass %1 at %2 ms").arg(i).arg(got[i])));
}

void TestMeasurementCycle::periodReadEveryCycle()
{
    ScriptedClock clock;
    watchPasses(clock);
    const QPointer<frmMeas> opened = OpenFreshAsTheMenuDoes<frmMeas>("frmMeas");
    QVERIFY2(opened, "the measurement window opens through its menu's opener");
    frmMeas& w = *opened;
    w.Form_Activate();
    w.optMode[1]->setChecked(true);
    w.txtLog->setText("5");
    bool runningState = false;
    clock.at(2000, [&] {
        // While the cycle runs: Meas. and the mode options are disabled, Stop enabled.
        runningState = !w.cmdMeas->isEnabled() && !w.optMode[0]->isEnabled() && w.cmdStop->isEnabled() && !gIdle;
        w.txtLog->setText("10");
    });
    clock.at(16000, [&] { w.cmdStop_Click(); });
    w.cmdMeas_Click();
    QVERIFY(runningState);
    QCOMPARE(passStarts.size(), 3);
    QVERIFY(passStarts[1] >= 5000 && passStarts[1] <= 5010);
    QVERIFY(passStarts[2] >= 15000 && passStarts[2] <= 15010);
    QVERIFY(clock.ms >= 25000 && clock.ms <= 25010);
    QVERIFY(gIdle);
    QVERIFY(w.cmdMeas->isEnabled());
}

void TestMeasurementCycle::stopDuringLongWait()
{
    ScriptedClock clock;
    const QPointer<frmMeas> opened = OpenFreshAsTheMenuDoes<frmMeas>("frmMeas");
    QVERIFY2(opened, "the measurement window opens through its menu's opener");
    frmMeas& w = *opened;
    w.Form_Activate();
    w.optMode[1]->setChecked(true);
    w.txtLog->setText("60");
    bool atOnce = false;
    bool stillRunning = false;
    clock.at(1000, [&] {
        w.cmdStop_Click();
        atOnce = !w.cmdStop->isEnabled() && w.optMode[0]->isEnabled() && w.optMode[1]->isEnabled() && gIdle;
    });
    clock.at(30000, [&] { stillRunning = !w.cmdMeas->isEnabled(); });
    w.cmdMeas_Click();
    QVERIFY(atOnce);
    QVERIFY(stillRunning);  // "Meas." comes back only when the wait has run out
    QVERIFY(clock.ms >= 60000);
    QVERIFY(w.cmdMeas->isEnabled());
}

void TestMeasurementCycle::loggingTickedWhileRunning()
{
    ScriptedClock clock;
    const QString path = dir.filePath("late.txt");
    gLogSettings[0].FileName = path;
    const QPointer<frmMeas> opened = OpenFreshAsTheMenuDoes<frmMeas>("frmMeas");
    QVERIFY2(opened, "the measurement window opens through its menu's opener");
    frmMeas& w = *opened;
    w.Form_Activate();
    w.optMode[1]->setChecked(true);
    w.txtLog->setText("1");
    clock.at(500, [&] { w.chkLog->setChecked(true); });
    clock.at(2500, [&] { w.cmdStop_Click(); });
    w.cmdMeas_Click();
    QVERIFY(!QFile::exists(path));
    QVERIFY(w.chkLog->isChecked());
    QVERIFY(w.chkLog->isEnabled());
}

void TestMeasurementCycle::closingDuringTheWait()
{
    ScriptedClock clock;
    watchPasses(clock);
    const QString path = dir.filePath("closed.txt");
    gLogSettings[0].FileName = path;
    gLogSettings[0].Readout = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    QPointer<frmMeas> w = OpenFreshAsTheMenuDoes<frmMeas>("frmMeas");
    QVERIFY2(w, "the measurement window opens through its menu's opener");
    int unloaded = 0;
    connect(w, &frmMeas::unloaded, this, [&] { ++unloaded; });
    w->Form_Activate();
    w->chkLog->setChecked(true);
    bool aliveWhileRunning = false;
    clock.at(7000, [&] {
        w->close();
        // The handler still runs on the window: it stays until that returns.
        aliveWhileRunning = w && w->isHidden() && w->isUnloading() && unloaded == 0;
    });
    w->cmdMeas_Click();
    QVERIFY(aliveWhileRunning);
    // The wait after the second pass ended with the close, not at 10 s.
    QVERIFY2(clock.ms < 7100, qPrintable(QString::number(clock.ms)));
    QCOMPARE(passStarts.size(), 2);
    QCOMPARE(unloaded, 1);
    QVERIFY(gIdle);
    QVERIFY(!gMeasBusy);
    flushDeletes();
    QVERIFY(w.isNull());
    // The file was closed with both passes in it.
    const QList<QByteArray> lines = readFile(path).split('\n');
    QCOMPARE(lines.size(), 5);  // creation, header, two data lines, and the empty rest
    QVERIFY(QFile::remove(path));
}

void TestMeasurementCycle::closingDuringAPassOverLan()
{
    LanFixture fx;
    QVERIFY(fx.connect(false));
    setProgramDefaults();
    outputOn(fx.src);
    const QString path = dir.filePath("lan.txt");
    gLogSettings[0].FileName = path;
    gLogSettings[0].Readout = {1, 1, 0, 0, 0, 0, 0, 0, 0};
    QPointer<frmMeas> w = OpenFreshAsTheMenuDoes<frmMeas>("frmMeas");
    QVERIFY2(w, "the measurement window opens through its menu's opener");
    w->Form_Activate();
    w->chkLog->setChecked(true);
    fx.src.clearLog();
    // The close arrives while the first query waits for its reply.
    QTimer::singleShot(0, w, [&] { w->close(); });
    w->cmdMeas_Click();
    // The pass in progress ran to its end and its line was written; no
    // further pass followed, and the cycle did not wait out its period.
    QCOMPARE(fx.src.log(), (QStringList{"meas:freq?", "fetc:volt:ac?", "fetc:curr:ac?"}));
    QVERIFY(!gMeasBusy);
    QVERIFY(gIdle);
    flushDeletes();
    QVERIFY(w.isNull());
    const QList<QByteArray> lines = readFile(path).split('\n');
    QCOMPARE(lines.size(), 4);  // creation line, header, one data line
    QVERIFY(lines[1].startsWith("\"Date\"\t\"Time\"\t\"F (Hz)\"\t\"Vrms (V) [PhsA]\""));
    QVERIFY(lines[2].endsWith("\t60.00\t120.00\t5.000\r"));
}

QTEST_MAIN(TestMeasurementCycle)
#include "tst_measurementcycle.moc"

// The watt-hour meter window: what a tick asks the emulated source in each
// phase mode and shows, opening on a running meter, Start and Stop, the
// simulated meter, the plot store, the tick on the program clock, the
// interlock with the measurement pass, and a tick that re-enters or is
// interrupted by closing the window.
#include "MeasTestSupport.h"
#include <core/LinkHealth.h>
#include <core/SourceOwner.h>
#include <core/ui/WindowRegistry.h>
#include <measurement/MeasurementCycle.h>
#include <measurement/MeasurementWindows.h>
#include <measurement/WattHourMeter.h>
#include <measurement/frmWattHour.h>
#include <platform/PlotView.h>
#include <platform/ProgramTimer.h>
#include <support/EmulatorMeasurement.h>
#include <support/LanFixture.h>
#include <support/OpenAsTheMenuDoes.h>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QtTest>

using namespace meas;
using namespace meastest;

namespace {
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

QStringList tabs(const frmWattHour& w)
{
    QStringList t;
    for (int i = 0; i < w.tbsPhase->count(); ++i)
        t << w.tbsPhase->tabText(i);
    return t;
}

void startMeter(EmulatedSource& src)
{
    src.withState([](EmulatedSource::State& s) {
        s.out.outputOn = true;
        s.meas.whmRunning = true;
    });
}
}  // namespace

class TestWattHour : public QObject, LanFixtureTest {
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(setUpFixture());
        setProgramDefaults();
        RegisterMeasurementWindows();
    }
    void cleanup()
    {
        QVERIFY(CloseWindowsTheRegistryOpened());
        flushDeletes();
        tearDownFixture();
    }

private:
    // The window opened as its menu opens it, on the source over LAN whose
    // meter runs; null when the link or the window did not come up.
    QPointer<frmWattHour> openOnRunningMeter()
    {
        if (!fx->connect(false))
            return nullptr;
        setProgramDefaults();
        startMeter(*src);
        return OpenFreshAsTheMenuDoes<frmWattHour>("frmWattHour");
    }

private slots:
    void tickTranscript_data();
    void tickTranscript();
    void opensOnARunningMeter();
    void opensBesideAnotherRun();
    void startAndStop();
    void missingReadingsKeepTheReadouts();
    void simulatedMeter();
    void simulatedTimeOfDay();
    void plotStore();
    void plotTime_data();
    void plotTime();
    void ticksOnTheProgramClock();
    void waitsForTheMeasurementPass();
    void holdsThroughOtherExchanges_data();
    void holdsThroughOtherExchanges();
    void heldTickTakenWhenTheExchangeEnds();
    void tickCannotReenter();
    void closingDuringATick_data();
    void closingDuringATick();
};

void TestWattHour::tickTranscript_data()
{
    QTest::addColumn<PhaseMode>("threePhase");
    QTest::addColumn<int>("phaseLimit");
    QTest::addColumn<QStringList>("transcript");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QStringList>("readouts");
    QTest::newRow("single phase")
        << PhaseMode::Single << 0 << QStringList{"whm:etim?", "inst:coup none", "inst:nsel 1", "whm:who?"}
        << QStringList{"Phase A"} << QStringList{"0.167 ", "0.000 ", "0.000 ", "0.000 "};
    QTest::newRow("three phase")
        << PhaseMode::Three << 120
        << QStringList{"whm:etim?", "inst:coup none", "inst:nsel 1", "whm:who?", "inst:nsel 2", "whm:who?",
                       "inst:nsel 3", "whm:who?", "inst:coup all", "whm:who?"}
        << QStringList{"Phase A", "Phase B", "Phase C", "Phase Sum"}
        << QStringList{"0.167 ", "0.167 ", "0.167 ", "0.500 "};
    QTest::newRow("split phase")
        << PhaseMode::Three << 180
        << QStringList{"whm:etim?", "inst:coup none", "inst:nsel 1", "whm:who?", "inst:nsel 3", "whm:who?",
                       "inst:coup all", "whm:who?"}
        << QStringList{"Phase A", "Phase C", "Phase Sum"} << QStringList{"0.167 ", "0.000 ", "0.167 ", "0.500 "};
}

void TestWattHour::tickTranscript()
{
    QFETCH(PhaseMode, threePhase);
    QFETCH(int, phaseLimit);
    QFETCH(QStringList, transcript);
    QFETCH(QStringList, tabs);
    QFETCH(QStringList, readouts);
    QVERIFY(fx->connect(false));
    setProgramDefaults();
    gThreePhase = threePhase;
    gPhaseLimit = phaseLimit;
    const QPointer<frmWattHour> opened = OpenFreshAsTheMenuDoes<frmWattHour>("frmWattHour");
    QVERIFY2(opened, "the watt-hour window opens through its menu's opener");
    frmWattHour& w = *opened;
    QCOMPARE(::tabs(w), tabs);
    QCOMPARE(w.lblWattHour[0]->text(), QString::fromUtf8("Watt Hours \xC3\xB8" "A"));
    startMeter(*src);
    src->clearLog();
    w.tmrUpdate_Timer();
    QVERIFY(src->waitForLog(int(transcript.size())));
    QCOMPARE(src->log(), transcript);
    QCOMPARE(w.lblMELT->text(), QString("00:00:01:000"));
    QStringList got;
    for (QLabel* l : w.lblMWattHour)
        got << l->text();
    QCOMPARE(got, readouts);
    QCOMPARE(w.windowTitle(), QString("Watt Hour Measurement"));
    QVERIFY(!gWhmBusy);
    // The tabs pick their graphs ("Phase C" shows graph 2 on a split-phase source).
    w.tbsPhase_Click(int(tabs.size()) - 1);
    QCOMPARE(w.shownGraph(), tabs.size() == 1 ? 0 : 3);
    if (tabs.size() == 3) {
        w.tbsPhase_Click(1);
        QCOMPARE(w.shownGraph(), 2);
    }
}

void TestWattHour::opensOnARunningMeter()
{
    QVERIFY(fx->connect(false));
    setProgramDefaults();
    startMeter(*src);
    src->clearLog();
    {
        const QPointer<frmWattHour> opened = OpenFreshAsTheMenuDoes<frmWattHour>("frmWattHour");
    QVERIFY2(opened, "the watt-hour window opens through its menu's opener");
    frmWattHour& w = *opened;
        QCOMPARE(src->log(), QStringList{"whm:stat?"});
        QVERIFY(!w.cmdStart->isEnabled());
        QVERIFY(w.cmdStop->isEnabled());
        QVERIFY(w.tmrUpdate->isActive());
        QCOMPARE(w.tmrUpdate->interval(), 1000);
        QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    }
    src->withState([](EmulatedSource::State& s) { s.meas.whmRunning = false; });
    src->clearLog();
    const QPointer<frmWattHour> opened = OpenFreshAsTheMenuDoes<frmWattHour>("frmWattHour");
    QVERIFY2(opened, "the watt-hour window opens through its menu's opener");
    frmWattHour& w = *opened;
    QCOMPARE(src->log(), QStringList{"whm:stat?"});
    QVERIFY(w.cmdStart->isEnabled());
    QVERIFY(!w.cmdStop->isEnabled());
    QVERIFY(!w.tmrUpdate->isActive());
}

// Opened beside another window's run, the source's meter already running:
// the window asks the source nothing, shows the meter unknown (no button
// acts, no reading of 0.000) and says why; once the run has ended it asks
// and shows the meter running.
void TestWattHour::opensBesideAnotherRun()
{
    QVERIFY(fx->connect(false));
    setProgramDefaults();
    startMeter(*src);
    src->clearLog();
    {
        const SourceHold run(QStringLiteral("test-table run"));
        const QPointer<frmWattHour> opened = OpenFreshAsTheMenuDoes<frmWattHour>("frmWattHour");
        QVERIFY2(opened, "the watt-hour window opens through its menu's opener");
        frmWattHour& beside = *opened;
        QCoreApplication::processEvents();
        QCOMPARE(src->log(), QStringList());
        QVERIFY(!beside.cmdStart->isEnabled());
        QVERIFY(!beside.cmdStop->isEnabled());
        QVERIFY(!beside.tmrUpdate->isActive());
        for (QLabel* l : beside.lblMWattHour)
            QCOMPARE(l->text(), frmWattHour::UnknownText);
        QCOMPARE(beside.lblMELT->text(), frmWattHour::UnknownText);
        QVERIFY2(beside.windowTitle().contains("test-table run holds the AC source"), qPrintable(beside.windowTitle()));
    }
    // The window opened beside the run, asked again once it has ended.
    src->clearLog();
    {
        std::unique_ptr<SourceHold> run = std::make_unique<SourceHold>(QStringLiteral("test-table run"));
        const QPointer<frmWattHour> opened = OpenFreshAsTheMenuDoes<frmWattHour>("frmWattHour");
        QVERIFY2(opened, "the watt-hour window opens through its menu's opener");
        frmWattHour& beside = *opened;
        QCOMPARE(src->log(), QStringList());
        run.reset();
        QTRY_COMPARE(src->log(), QStringList{"whm:stat?"});
        QVERIFY(!beside.cmdStart->isEnabled());
        QVERIFY(beside.cmdStop->isEnabled());
        QVERIFY(beside.tmrUpdate->isActive());
        QCOMPARE(beside.windowTitle(), QString("Watt Hour Measurement"));
        QVERIFY(beside.lblMWattHour[0]->text() != frmWattHour::UnknownText);
    }
}

void TestWattHour::startAndStop()
{
    QVERIFY(fx->connect(false));
    setProgramDefaults();
    outputOn(*src);
    QPointer<frmWattHour> pw = OpenFreshAsTheMenuDoes<frmWattHour>("frmWattHour");  // closing deletes it
    QVERIFY2(pw, "the watt-hour window opens through its menu's opener");
    frmWattHour& w = *pw;
    src->clearLog();
    w.lblMELT->setText("01:00:00:000");
    w.cmdStart->click();
    QVERIFY(src->waitForLog(1));
    QCOMPARE(src->log(), QStringList{"whm:stat 1"});
    QVERIFY(src->state().meas.whmRunning);
    QCOMPARE(w.lblMELT->text(), QString("00:00:00:000"));
    QVERIFY(!w.cmdStart->isEnabled() && w.cmdStop->isEnabled() && w.tmrUpdate->isActive());
    w.tmrUpdate_Timer();
    w.tmrUpdate_Timer();
    QCOMPARE(w.lblMELT->text(), QString("00:00:02:000"));
    src->clearLog();
    w.cmdStop->click();
    QVERIFY(src->waitForLog(1));
    QCOMPARE(src->log(), QStringList{"whm:stat 0"});
    QVERIFY(w.cmdStart->isEnabled() && !w.cmdStop->isEnabled() && !w.tmrUpdate->isActive());
    QCOMPARE(w.lblMWattHour[0]->text(), QString("0.333 "));  // readouts stay
    // Closing sends nothing; the meter keeps its count.
    src->clearLog();
    w.close();
    QTest::qWait(20);
    QVERIFY(src->log().isEmpty());
    flushDeletes();
    QVERIFY(pw.isNull());
}

void TestWattHour::missingReadingsKeepTheReadouts()
{
    QVERIFY(fx->connect(false));
    setProgramDefaults();
    const QPointer<frmWattHour> opened = OpenFreshAsTheMenuDoes<frmWattHour>("frmWattHour");
    QVERIFY2(opened, "the watt-hour window opens through its menu's opener");
    frmWattHour& w = *opened;
    w.lblMELT->setText("00:10:00:000");
    w.lblMWattHour[0]->setText("12.000 ");
    src->overrideReply("whm:etim?", "");
    src->overrideReply("whm:who?", "");
    w.tmrUpdate_Timer();
    QCOMPARE(w.lblMELT->text(), QString("00:10:00:000"));
    QCOMPARE(w.lblMWattHour[0]->text(), QString("12.000 "));
    // A reply that is no number is no reading either: never 0.000, and no
    // elapsed time of 00:00:00:000.
    src->overrideReply("whm:etim?", "Command error");
    src->overrideReply("whm:who?", "Command error");
    w.tmrUpdate_Timer();
    QCOMPARE(w.lblMELT->text(), QString("00:10:00:000"));
    QCOMPARE(w.lblMWattHour[0]->text(), QString("12.000 "));
    QCOMPARE(WattHourMeter::elapsedText("1,2,3,45"), QString("01:02:03:045"));
    QString label;
    WattHourMeter::elapsedText("10,0,59,999", &label);
    QCOMPARE(label, QString("10:00:59:"));
}

void TestWattHour::simulatedMeter()
{
    FakeClock clock;
    gThreePhase = PhaseMode::Three;
    gPhaseLimit = 120;
    gPhaseSettings[1].ACVolt = 0;
    gPhaseSettings[2].CurrLimit = 1;
    const QPointer<frmWattHour> opened = OpenFreshAsTheMenuDoes<frmWattHour>("frmWattHour");
    QVERIFY2(opened, "the watt-hour window opens through its menu's opener");
    frmWattHour& w = *opened;
    QVERIFY(!w.tmrUpdate->isActive());  // no link: the meter shows as stopped
    w.cmdStart_Click();
    w.tmrUpdate_Timer();
    // 600 W on phase A, 0 on B, 120 W on C: per second 0.1667, 0 and 0.0333 Wh.
    QCOMPARE(w.lblMWattHour[0]->text(), QString("0.167 "));
    QCOMPARE(w.lblMWattHour[1]->text(), QString("0.000 "));
    QCOMPARE(w.lblMWattHour[2]->text(), QString("0.033 "));
    QCOMPARE(w.lblMWattHour[3]->text(), QString("0.200 "));
    QCOMPARE(w.lblMELT->text(), QString("00:00:01"));
    for (int i = 1; i < 3600; ++i)
        w.tmrUpdate_Timer();
    QCOMPARE(w.lblMWattHour[0]->text(), QString("600.000 "));
    QCOMPARE(w.lblMWattHour[3]->text(), QString("720.000 "));
    QCOMPARE(w.lblMELT->text(), QString("01:00:00"));
    // One point every 15 ticks: 240 points in the hour.
    QCOMPARE(w.meter().plotIndex(), 240);
    QCOMPARE(w.meter().plot(0)[239], 600.0f);
    QCOMPARE(w.pegoPlot[0]->seriesValues(0)[239], 600.0);
    QCOMPARE(w.pegoPlot[0]->seriesValues(0)[0], double(float(600.0 / 240)));
    QCOMPARE(w.pegoPlot[3]->seriesValues(0)[119], 360.0);
    QCOMPARE(w.pegoPlot[0]->axisTitle(PlotView::ValueAxis::Left), QString("WH"));
    for (PlotView* p : w.pegoPlot)
        QCOMPARE(p->xAxisTitle(), QString("Elapsed Time"));
    QCOMPARE(w.pegoPlot[0]->seriesColour(0), PlotView::paletteColour(10));
    QCOMPARE(w.pegoPlot[2]->seriesColour(0), PlotView::paletteColour(14));
    QCOMPARE(w.pegoPlot[3]->seriesColour(0), PlotView::paletteColour(7));
    QCOMPARE(w.pegoPlot[0]->pointLabels().value(40), QString("00:10:15"));
    // Start again: a new count and empty graphs.
    w.cmdStart_Click();
    QCOMPARE(w.meter().plotIndex(), 0);
    QCOMPARE(w.pegoPlot[0]->seriesValues(0)[239], 0.0);
    QCOMPARE(w.lblMWattHour[0]->text(), QString("0.000 "));
}

void TestWattHour::simulatedTimeOfDay()
{
    WattHourMeter m;
    WattHourSetup s;
    s.program[0] = {120, 5, 0, 0, 0};
    WattHourMeter::Tick t;
    for (int i = 0; i < 86399; ++i)
        t = m.tick(s);
    QCOMPARE(*t.elapsed, QString("23:59:59"));
    t = m.tick(s);
    QCOMPARE(*t.elapsed, QString("00:00:00"));  // whole days are not shown
    QCOMPARE(t.timeLabel, QString("00:00:00"));
}

void TestWattHour::plotStore()
{
    WattHourMeter m;
    WattHourSetup s;
    s.program[0] = {100, 36, 0, 0, 0};  // 1 Wh per tick
    m.setPlotInterval(WattHourMeter::ticksPerPoint(1));
    int points = 0;
    WattHourMeter::Tick t;
    for (int i = 0; i < 242 * 15; ++i) {
        t = m.tick(s);
        points += t.plotted ? 1 : 0;
    }
    QCOMPARE(points, 242);
    // The 242nd point overwrote point 0.
    QCOMPARE(t.plotIndex, 0);
    QCOMPARE(m.plot(0)[0], float(242 * 15));
    QCOMPARE(m.plot(0)[1], float(2 * 15));
    QCOMPARE(m.plotIndex(), 1);
    QCOMPARE(t.graphs, QList<int>{0});  // single-phase: phase A only

    // Lowering the plot time below the ticks already counted takes a point at the next tick.
    m.setPlotInterval(WattHourMeter::ticksPerPoint(2));
    for (int i = 0; i < 20; ++i)
        QVERIFY(!m.tick(s).plotted);
    m.setPlotInterval(WattHourMeter::ticksPerPoint(1));
    QVERIFY(m.tick(s).plotted);
    QCOMPARE(m.tickCounter(), 0);
}

void TestWattHour::plotTime_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("interval");
    QTest::newRow("0") << "0" << "1" << 15;
    QTest::newRow("500") << "500" << "168" << 168 * 15;
    QTest::newRow("2.6") << "2.6" << "3" << 45;
    QTest::newRow("2.5") << "2.5" << "2" << 30;
    QTest::newRow("letters") << "abc" << "1" << 15;
    QTest::newRow("24") << "24" << "24" << 360;
}

void TestWattHour::plotTime()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, interval);
    FakeClock clock;
    const QPointer<frmWattHour> opened = OpenFreshAsTheMenuDoes<frmWattHour>("frmWattHour");
    QVERIFY2(opened, "the watt-hour window opens through its menu's opener");
    frmWattHour& w = *opened;
    QVERIFY(!w.txtPlotTime->isVisible());
    w.show();
    w.chkPlot->setChecked(true);
    QVERIFY(w.txtPlotTime->isVisible());
    w.txtPlotTime->setText(typed);
    QTest::keyClick(w.txtPlotTime, Qt::Key_Return);
    QCOMPARE(w.txtPlotTime->text(), shown);
    QCOMPARE(w.meter().plotInterval(), interval);
}

void TestWattHour::ticksOnTheProgramClock()
{
    FakeClock clock;
    const QPointer<frmWattHour> opened = OpenFreshAsTheMenuDoes<frmWattHour>("frmWattHour");
    QVERIFY2(opened, "the watt-hour window opens through its menu's opener");
    frmWattHour& w = *opened;
    w.cmdStart_Click();
    QCOMPARE(w.meter().simulatedSeconds(), 0);
    clock.advance(999);
    w.tmrUpdate->poll();
    QCOMPARE(w.meter().simulatedSeconds(), 0);
    clock.advance(1);
    w.tmrUpdate->poll();
    QCOMPARE(w.meter().simulatedSeconds(), 1);
    clock.advance(1000);
    w.tmrUpdate->poll();
    w.tmrUpdate->poll();  // once per period
    QCOMPARE(w.meter().simulatedSeconds(), 2);
    // The timer's own check finds the next second without a poll from the test.
    clock.advance(1000);
    QTRY_COMPARE_WITH_TIMEOUT(w.meter().simulatedSeconds(), 3, 2000);
    w.cmdStop_Click();
    clock.advance(5000);
    w.tmrUpdate->poll();
    QCOMPARE(w.meter().simulatedSeconds(), 3);
}

void TestWattHour::waitsForTheMeasurementPass()
{
    const QPointer<frmWattHour> opened = openOnRunningMeter();
    QVERIFY2(opened, "the watt-hour window opens through its menu's opener");
    frmWattHour& w = *opened;
    w.tmrUpdate_Timer();
    const QString elapsed = w.lblMELT->text();
    src->clearLog();
    gMeasBusy = true;
    gWhmBusy = true;
    w.tmrUpdate_Timer();
    QCOMPARE(w.windowTitle(), QString("Waiting for Meas cycle"));
    QVERIFY(!gWhmBusy);
    QCOMPARE(w.lblMELT->text(), elapsed);
    QCOMPARE(w.meter().tickCounter(), 1);
    QTest::qWait(20);
    QVERIFY(src->log().isEmpty());
    gMeasBusy = false;
    w.tmrUpdate_Timer();
    QCOMPARE(w.windowTitle(), QString("Watt Hour Measurement"));
    QCOMPARE(w.meter().tickCounter(), 2);
}

namespace {
// What goes on when the meter's timer ticks.
enum class Beside { Nothing, Run, ReadBack, MeasurementCycle, SimulatedRun };
const QStringList kSinglePhaseTick = {"whm:etim?", "inst:coup none", "inst:nsel 1", "whm:who?"};
const QString kReading = QStringLiteral("Watt Hour Measurement");
}
Q_DECLARE_METATYPE(Beside)

// A tick beside another run or exchange: during a run (other than the
// measurement cycle, which takes turns through the busy flags) or while
// another exchange waits for the source, the tick sends nothing, counts
// nothing and says why; the simulated meter sends nothing and keeps counting.
void TestWattHour::holdsThroughOtherExchanges_data()
{
    QTest::addColumn<Beside>("beside");
    QTest::addColumn<QStringList>("transcript");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("counted");
    const QStringList& tick = kSinglePhaseTick;
    const QString& reading = kReading;
    QTest::newRow("nothing") << Beside::Nothing << tick << reading << 1;
    QTest::newRow("a run") << Beside::Run << QStringList() << WattHourMeter::HeldForRunText << 0;
    QTest::newRow("the read-back") << Beside::ReadBack << QStringList() << WattHourMeter::HeldForExchangeText << 0;
    QTest::newRow("the measurement cycle") << Beside::MeasurementCycle << tick << reading << 1;
    QTest::newRow("a run, simulated meter") << Beside::SimulatedRun << QStringList() << reading << 1;
}

void TestWattHour::holdsThroughOtherExchanges()
{
    QFETCH(Beside, beside);
    QFETCH(QStringList, transcript);
    QFETCH(QString, caption);
    QFETCH(int, counted);
    QVERIFY(fx->connect(false));
    setProgramDefaults();
    startMeter(*src);
    if (beside == Beside::SimulatedRun)
        gInterfaceType = LinkKind::None;
    const QPointer<frmWattHour> opened = OpenFreshAsTheMenuDoes<frmWattHour>("frmWattHour");
    QVERIFY2(opened, "the watt-hour window opens through its menu's opener");
    frmWattHour& w = *opened;
    src->clearLog();
    switch (beside) {
    case Beside::Nothing: w.tmrUpdate_Timer(); break;
    case Beside::Run:
    case Beside::SimulatedRun: {
        const RunScope run;
        w.tmrUpdate_Timer();
        break;
    }
    case Beside::ReadBack:
        // The read-back still waits when the log is read: a held tick is
        // taken once it has ended (heldTickTakenWhenTheExchangeEnds).
        gReadStateBusy = true;
        w.tmrUpdate_Timer();
        break;
    case Beside::MeasurementCycle: {
        CycleHooks h;
        h.pass = [&] {
            w.tmrUpdate_Timer();
            return false;
        };
        QCOMPARE(runCycle(h), 1);
        break;
    }
    }
    QCOMPARE(w.windowTitle(), caption);
    QCOMPARE(w.meter().tickCounter(), counted);
    QCOMPARE(w.meter().simulatedSeconds(), beside == Beside::SimulatedRun ? 1 : 0);
    QVERIFY(!gWhmBusy);
    QVERIFY(w.tmrUpdate->isActive() || beside == Beside::SimulatedRun);
    QTest::qWait(100);
    const QStringList log = src->log();
    gReadStateBusy = false;
    QCOMPARE(log, transcript);
    // The next tick with nothing beside it reads the meter again.
    if (beside != Beside::SimulatedRun) {
        src->clearLog();
        w.tmrUpdate_Timer();
        QCOMPARE(w.windowTitle(), kReading);
        QCOMPARE(src->log(), kSinglePhaseTick);
    }
}

// A tick held while another window's exchange waits (a window that reads
// every second, its reading falling in the same part of each second as the
// meter's tick) is taken once that exchange has ended, not a period later.
void TestWattHour::heldTickTakenWhenTheExchangeEnds()
{
    const QPointer<frmWattHour> opened = openOnRunningMeter();
    QVERIFY2(opened, "the watt-hour window opens through its menu's opener");
    frmWattHour& w = *opened;
    QVERIFY(w.tmrUpdate->isActive());
    // A period no test outlasts: a tick that comes is the held one taken.
    w.tmrUpdate->setInterval(600000);
    w.tmrUpdate->start();
    src->clearLog();
    gReadStateBusy = true;
    w.tmrUpdate_Timer();
    QCOMPARE(w.windowTitle(), WattHourMeter::HeldForExchangeText);
    // Nothing goes out while the other exchange waits.
    QTest::qWait(200);
    const QStringList whileWaiting = src->log();
    gReadStateBusy = false;
    QVERIFY2(whileWaiting.isEmpty(), qPrintable(whileWaiting.join(" / ")));
    QTRY_COMPARE_WITH_TIMEOUT(src->log(), kSinglePhaseTick, 5000);
    QCOMPARE(w.windowTitle(), kReading);
    QCOMPARE(w.meter().tickCounter(), 1);
    QVERIFY(w.tmrUpdate->isActive());
    // Taken once: the next tick is the next period's.
    QTest::qWait(200);
    QCOMPARE(src->log(), kSinglePhaseTick);
}

void TestWattHour::tickCannotReenter()
{
    QVERIFY(fx->connect(false));
    setProgramDefaults();
    gThreePhase = PhaseMode::Three;
    gPhaseLimit = 120;
    startMeter(*src);
    const QPointer<frmWattHour> opened = OpenFreshAsTheMenuDoes<frmWattHour>("frmWattHour");
    QVERIFY2(opened, "the watt-hour window opens through its menu's opener");
    frmWattHour& w = *opened;
    src->clearLog();
    bool busyAfterNested = false;
    bool nestedRan = false;
    // A second tick arrives while the first waits for a reply.
    QTimer::singleShot(0, &w, [&] {
        nestedRan = true;
        w.tmrUpdate_Timer();
        busyAfterNested = gWhmBusy;
    });
    w.tmrUpdate_Timer();
    QVERIFY(nestedRan);
    QVERIFY(busyAfterNested);  // the running tick still holds the interlock
    QVERIFY(!gWhmBusy);
    QCOMPARE(src->log(), (QStringList{"whm:etim?", "inst:coup none", "inst:nsel 1", "whm:who?", "inst:nsel 2",
                                      "whm:who?", "inst:nsel 3", "whm:who?", "inst:coup all", "whm:who?"}));
    QCOMPARE(w.lblMELT->text(), QString("00:00:01:000"));
    QCOMPARE(w.meter().tickCounter(), 1);
}

// The window (opened as its menu item does) closed while a tick's query
// waits. By its close box the close is held until the tick has returned (no
// window goes inside its own exchange), then the window goes. Closed by the
// program itself (a close that is not held) it hides at once, the tick shows
// nothing more, and the window goes once the tick has returned. Either way
// the source gets that one tick and no tick follows.
void TestWattHour::closingDuringATick_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("close box") << true;
    QTest::newRow("closed by the program") << false;
}

void TestWattHour::closingDuringATick()
{
    QFETCH(bool, closeBox);
    QPointer<frmWattHour> w = openOnRunningMeter();
    QVERIFY2(w, "the watt-hour window opens through its menu's opener");
    QVERIFY(w->tmrUpdate->isActive());
    int unloaded = 0;
    bool tickRunningAtUnload = true;
    connect(w, &frmWattHour::unloaded, this, [&] {
        ++unloaded;
        tickRunningAtUnload = gWhmBusy;
    });
    bool pressedInTheTick = false;
    bool aliveAfterClose = false;
    QTimer::singleShot(0, w, [&] {
        pressedInTheTick = gWhmBusy;
        if (closeBox) {
            w->close();
        } else {
            QCloseEvent close;
            QCoreApplication::sendEvent(w, &close);
            aliveAfterClose = w && w->isHidden() && unloaded == 0;
        }
    });
    src->clearLog();
    w->tmrUpdate_Timer();
    QVERIFY(pressedInTheTick);
    QVERIFY(!gWhmBusy);
    if (!closeBox) {
        QVERIFY(aliveAfterClose);
        QCOMPARE(unloaded, 1);
        // Nothing was shown after the close.
        QCOMPARE(w->lblMELT->text(), QString("00:00:00:000"));
    }
    QTRY_COMPARE(unloaded, 1);
    QVERIFY(!tickRunningAtUnload);  // the window went once the tick had returned
    QVERIFY(!w || !w->tmrUpdate->isActive());
    QVERIFY(CloseWindowsTheRegistryOpened());
    QVERIFY(w.isNull());
    QTest::qWait(50);
    QCOMPARE(src->log(), kSinglePhaseTick);
}

QTEST_MAIN(TestWattHour)
#include "tst_watthour.moc"

#pragma once
// The runs of the harness beyond the transient list, the test table, the
// sequencer, the 1 s log, the modulation and the switching test: each set up
// in its window on the bench the way the abort table sets it up, and run to
// its end, or stopped by its own Stop or Abort once it has asked its poll a
// given number of times (a run that goes on for an hour). Included by
// BesideARun.h once the bench is known; RunOn calls them.
#include "ReadingSetups.h"
#include "RowWindows.h"
#include "RunSetups.h"
#include <calibration/CalibrationWindows.h>
#include <calibration/frmCalCheck.h>
#include <calibration/frmHighFreqCal.h>
#include <calibration/frmMcJrs.h>
#include <compliance/firmware/FirmwareWindows.h>
#include <compliance/firmware/frmDCRipple.h>
#include <compliance/firmware/frmMS704.h>
#include <compliance/firmware/frmMil704.h>
#include <compliance/firmware/frmRTCA.h>
#include <compliance/iec/IecWindows.h>
#include <compliance/iec/frmIEC411Test.h>
#include <measurement/MeasurementWindows.h>
#include <measurement/TraceWindows.h>
#include <measurement/frmHMeas.h>
#include <measurement/frmTMeas.h>
#include <measurement/frmWattHour.h>
#include <platform/ProgramTimer.h>
#include <support/FileLines.h>
#include <transients/TransientsWindows.h>
#include <transients/frmMacro.h>
#include <transients/frmTrans.h>
#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <memory>
#include <utility>

namespace morerunson {

// Makes the window `name` one of the run's windows (RunWindows) the moment
// it is shown, while it is alive: an opening that reads the source back
// waits on the event loop, and the closer beside the run would otherwise
// take the window for one the window under test brought up and close it
// inside its opening (the close is held until the opening ends, and then
// the window goes under the run's feet).
class RunWindowWhenShown : public QObject {
public:
    explicit RunWindowWhenShown(const QString& name) : m_name(name) { qApp->installEventFilter(this); }
    ~RunWindowWhenShown() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType() && o->objectName() == m_name) {
            auto* w = static_cast<QWidget*>(o);
            if (w->isWindow())
                RunWindows().insert(w);
        }
        return false;
    }

private:
    QString m_name;
};

// The registered window `name` as its menu item opens it (the window
// registry's opener, with the menu's attributes); nullptr when it did not
// open. It is a window of the run from the moment it shows. The run's
// window is dropped without its closing steps once the run is over, as the
// bench leaves every window.
template <class W>
std::unique_ptr<W> OpenRunOnWindow(const QString& name)
{
    RegisterOpenersOnce<RegisterTransientsWindows, RegisterMeasurementWindows, RegisterIecWindows,
                        RegisterTraceWindows, RegisterCalibrationWindows, RegisterFirmwareTestWindows>();
    // Behind a modal window of its kind the menu cannot be reached: the
    // operator's run goes on in that window, not in a second one.
    if (auto* modal = dynamic_cast<W*>(QApplication::activeModalWidget()))
        if (modal->isVisible() && modal->objectName() == name) {
            RunWindows().insert(modal);
            return std::unique_ptr<W>(modal);
        }
    const RunWindowWhenShown mark(name);
    return std::unique_ptr<W>(OpenAsTheMenuDoes<W>(name));
}

// Calls `stop` once the source has received `poll` `n` times since line
// `start` of its log (from the event loop, inside the run's wait).
class StopAtPoll {
public:
    StopAtPoll(Bench& b, qsizetype start, const QString& poll, int n, std::function<void()> stop)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, &b, start, poll, n, stop = std::move(stop)] {
            if (b.src->log().mid(start).count(poll) < n)
                return;
            m_timer.stop();
            stop();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// The number of tab-separated fields of each line of a log file: the form
// of its lines, whatever the readings and stamps.
inline QString LineShape(const QString& path)
{
    QStringList shape;
    for (const QString& line : FileLines(path))
        shape << QString::number(line.split('\t').size());
    return shape.join(' ');
}

// The ripple list on a 28 V DC output, the relay closed, aborted at its
// sixth status poll (it plays for over an hour).
inline void DcRipple(Bench& b, RunSeen& seen, qsizetype& start)
{
    gOutputOn = RelayState::Closed;
    gOutputMode = OutputMode::Dc;
    gFrequency = 60;
    gOptions[Option::Advanced] = true;
    const auto w = OpenRunOnWindow<frmDCRipple>(QStringLiteral("frmDCRipple"));
    QVERIFY_OPENED_BY_REGISTRY(w.get());
    RunWindows() = {w.get()};
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QCoreApplication::processEvents();
    start = b.settledLog().size();
    StopAtPoll stop(b, start, QStringLiteral("trig:stat?"), 6, [&] { w->cmdAbort_Click(); });
    w->cmdStart_Click();
    QTRY_VERIFY_WITH_TIMEOUT(!w->test.testInProgress(), 30000);
    seen.record = w->statusText();
    w->hide();
}

// A firmware window's test on a 115 V, 400 Hz single-phase source: its
// first box ticked, the test three seconds long, run to its end.
template <class Window>
void FirmwareTest(Bench& b, RunSeen& seen, qsizetype& start, const QString& name)
{
    gFrequency = 400;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    gPhaseSettings[0].ACVolt = 115;
    gVoltRange = VoltRange::High;
    b.src->setThreePhase(false);
    b.src->withState([](EmulatedSource::State& s) { s.firmware.testSeconds = 3; });
    const auto w = OpenRunOnWindow<Window>(name);
    QVERIFY_OPENED_BY_REGISTRY(w.get());
    RunWindows() = {w.get()};
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->selection.box(0, 0).value = 1;
    w->refreshFromSelection();
    QCoreApplication::processEvents();
    start = b.settledLog().size();
    w->cmdStart_Click();
    QTRY_VERIFY_WITH_TIMEOUT(!w->run->running(), 30000);
    seen.record = w->run->info.TestResult;
    w->hide();
}

// The advanced MIL-STD-704 window's test of its third group on a linked
// three-phase 115 V source, its EUT measured before and after, the test
// three seconds long: the program's settings and the source.
inline void AdvancedMs704Source(Bench& b)
{
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Three;
    gFrequency = 400;
    gUserLimits[0] = 1200;
    gUserLimits[1] = 45;
    gUserLimits[2] = 300;
    gUserLimits[3] = 150;
    gPhaseLimit = 120;
    gVoltRange = VoltRange::High;
    gWaveAcqPeriod = 10.4f;
    for (auto& p : gPhaseSettings) {
        p.ACVolt = 115;
        p.CurrLimit = 5;
    }
    b.src->setThreePhase(true);
    b.src->withState([](EmulatedSource::State& s) {
        s.arrayMode = QStringLiteral("BIN");
        s.firmware.testSeconds = 3;
    });
}

// That test's window ready for its Start: the shipped limits and
// durations, its reports in the bench's folder, the test of the third
// group ticked.
inline void AdvancedMs704Window(Bench& b, frmMS704& w)
{
    w.ms().limitsPath = QFINDTESTDATA("../../resources/MS704_Distortion_Limits.ini");
    auto* run = static_cast<Ms704Run*>(w.run.get());
    run->reportsFolder = b.files.path();
    run->durationsPath = QFINDTESTDATA("../../resources/MS704_Durations.ini");
    run->random = [] { return 0.5; };
    w.selection.box(2, 0).value = 1;
    w.refreshFromSelection();
}

// That test, the relay closed, run to its end: its record and the lines of
// its measurement log.
inline void AdvancedMs704Test(Bench& b, RunSeen& seen, qsizetype& start)
{
    gOutputOn = RelayState::Closed;
    gOptions[Option::Advanced] = true;
    AdvancedMs704Source(b);
    const auto w = OpenRunOnWindow<frmMS704>(QStringLiteral("frmMS704"));
    QVERIFY_OPENED_BY_REGISTRY(w.get());
    RunWindows() = {w.get()};
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    AdvancedMs704Window(b, *w);
    QCoreApplication::processEvents();
    start = b.settledLog().size();
    w->cmdStart_Click();
    QTRY_VERIFY_WITH_TIMEOUT(!w->run->running(), 60000);
    seen.record = w->run->info.TestResult + " | log lines' fields " +
                  LineShape(b.files.filePath("MS704_Meas_Log.txt"));
    w->hide();
}

// The harmonic log of phase A's voltage, a spectrum a second, stopped (its
// menu's Stop) in its fourth spectrum's amplitude reading: the file's lines
// and the window's last word.
inline void HarmonicLog(Bench& b, RunSeen& seen, qsizetype& start)
{
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    gSenseCoupDC = SenseCoupling::Ac;
    gOutputOn = RelayState::Closed;
    LogSettingRec& rec = HarmonicLogOfPhaseA(b.files.filePath("harm.txt"));
    // The file the log opens at its start (the settings may change
    // meanwhile: the log keeps writing where it began, in its first form).
    const QString logFile = rec.FileName;
    const auto w = OpenRunOnWindow<frmHMeas>(QStringLiteral("frmHMeas"));
    QVERIFY_OPENED_BY_REGISTRY(w.get());
    RunWindows() = {w.get()};
    w->acquirer() = meas::HarmonicAcquirer([] { return 0.5; });
    QCoreApplication::processEvents();
    start = b.settledLog().size();
    StopAtPoll stop(b, start, QStringLiteral("inst:nsel 1;:meas:arr:volt:harm?"), 4, [&] { w->mnuMLog_Click(); });
    w->mnuMLog_Click();
    QTRY_VERIFY_WITH_TIMEOUT(!w->isLogging(), 30000);
    seen.record = w->StatusBar1->currentMessage() + " | log lines' fields " + LineShape(logFile);
    rec = LogSettingRec();
    w->hide();
}

// The watt-hour meter of phase A, opened as its menu opens it and started
// with its Start: it reads a tick a second until its fourth tick has
// ended, then stops with its own Stop, pressed between two ticks. The
// window's last word and its buttons.
inline void WattHourMeter(Bench& b, RunSeen& seen, qsizetype& start)
{
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    gOutputOn = RelayState::Closed;
    b.src->withState([](EmulatedSource::State& s) { s.meas.whmRunning = false; });
    const auto w = OpenRunOnWindow<frmWattHour>(QStringLiteral("frmWattHour"));
    QVERIFY_OPENED_BY_REGISTRY(w.get());
    RunWindows() = {w.get()};
    QCoreApplication::processEvents();
    start = b.settledLog().size();
    QTest::mouseClick(w->cmdStart, Qt::LeftButton);
    const QString tick = QStringLiteral("whm:who?");
    // Bounded in real time: another window's reading inside the wait takes
    // a while and counts as one turn of a QTRY loop.
    QVERIFY2(QTest::qWaitFor(
                 [&] { return b.src->log().mid(start).count(tick) >= 4 && !w->meter().inTick() && !gQueryBusy; },
                 60000),
             qPrintable("the meter did not read four times: " + b.src->log().mid(start).join(" / ")));
    QTest::mouseClick(w->cmdStop, Qt::LeftButton);
    QVERIFY2(QTest::qWaitFor([&] { return b.src->log().mid(start).contains(QStringLiteral("whm:stat 0")); }, 30000),
             "the meter's stop did not go out");
    QVERIFY(QTest::qWaitFor([&] { return !w->tmrUpdate->isActive() && !w->meter().inTick(); }, 30000));
    seen.record = w->windowTitle() + QStringLiteral(" | Start ") + (w->cmdStart->isEnabled() ? "on" : "off") +
                  QStringLiteral(" | Stop ") + (w->cmdStop->isEnabled() ? "on" : "off");
    w->hide();
}

// The continuous capture of phase A's voltage, aborted (the toolbar's
// Abort) in its fourth record's fetch.
inline void TraceCapture(Bench& b, RunSeen& seen, qsizetype& start)
{
    gThreePhase = PhaseMode::Single;
    PhaseAVoltageTrace(*b.src);
    gWaveAcqOffset = 0;
    gOutputOn = RelayState::Closed;
    QPointer<frmTMeas> w = OpenRunOnWindow<frmTMeas>(QStringLiteral("frmTMeas")).release();
    QVERIFY_OPENED_BY_REGISTRY(w);
    RunWindows() = {w.data()};
    w->Form_Activate();
    w->cmbParam->setCurrentIndex(int(TraceParam::Voltage));
    w->chkContinuous->setChecked(true);
    QCoreApplication::processEvents();
    start = b.settledLog().size();
    StopAtPoll stop(b, start, QStringLiteral("fetch:arr:volt?"), 4, [&] { w->Abort(); });
    const TraceRunEnd end = w->AcquireWaveforms();
    seen.record = QString::number(int(end)) + " | " + w->statusText();
    w->close();
}

// A command macro that sets the voltage, reads it back and measures it
// three times over, a second's delay between, with Error Check.
inline void Macro(Bench& b, RunSeen& seen, qsizetype& start)
{
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    gOutputOn = RelayState::Closed;
    const auto w = OpenRunOnWindow<frmMacro>(QStringLiteral("frmMacro"));
    QVERIFY_OPENED_BY_REGISTRY(w.get());
    RunWindows() = {w.get()};
    QStringList lines;
    for (int i = 0; i < 3; ++i)
        lines << "volt:ac 12" + QString::number(i) << "volt:ac?" << "meas:volt:ac?" << "meas:volt:ac?"
              << "#DELAY 1";
    w->lstMacro->addItems(lines);
    w->lstMacro->setCurrentRow(0);
    w->chkErrorCheck->setChecked(true);
    QCoreApplication::processEvents();
    start = b.settledLog().size();
    w->cmdRun->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w->cmdAbort->isEnabled(), 30000);
    seen.record = w->runner.status;
    w->hide();
}

// The transient program's window holding one voltage step to 100 V of
// `seconds`.
inline void OneVoltStep(frmTrans& w, const QString& seconds)
{
    const QStringList cells{"V Step", seconds, "100", "", "0", "", ""};
    for (int c = 0; c < cells.size(); ++c)
        w.grid().setText(1, c + 1, cells.at(c));
    w.grid().setRowType(1, steps::StepTypeIndex(cells.at(0)));
    w.SetRowCells(1);
}

// The transient program's one voltage step to 100 V of three seconds, the
// relay closed, run to its end.
inline void TransientProgram(Bench& b, RunSeen& seen, qsizetype& start)
{
    const OneVoltStepSettings settings;
    const auto window = OpenRunOnWindow<frmTrans>(QStringLiteral("frmTrans"));
    QVERIFY_OPENED_BY_REGISTRY(window.get());
    frmTrans& w = *window;
    OneVoltStep(w, QStringLiteral("3"));
    RunWindows() = {&w};
    gOutputOn = RelayState::Closed;
    QCoreApplication::processEvents();
    start = b.settledLog().size();
    w.cmdStart_Click();
    QTRY_VERIFY_WITH_TIMEOUT(!w.RunInProgress(), 30000);
    seen.record = w.StatusBar1->text();
    w.hide();
}

// A voltage calibration of phase A against a typed reference of 120.5 V,
// the relay closed, run to its end.
inline void MeasurementCalibration(Bench& b, RunSeen& seen, qsizetype& start)
{
    gOutputOn = RelayState::Closed;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    gFrequency = 400;
    gPhaseSettings[0].ACVolt = 120;
    b.src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
    const auto w = OpenRunOnWindow<frmMcJrs>(QStringLiteral("frmMcJrs"));
    QVERIFY_OPENED_BY_REGISTRY(w.get());
    RunWindows() = {w.get()};
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->chkManualVolt->setChecked(true);
    w->txtDMMVolt[0]->setText("120.5");
    QCoreApplication::processEvents();
    start = b.settledLog().size();
    w->cmdCalVolt[0]->click();
    QTRY_VERIFY_WITH_TIMEOUT(!AnyRunInProgress(), 30000);
    seen.record = w->StatusBar1->currentMessage();
    w->hide();
}

// The automatic high-frequency calibration of phase 1 at 115 V, 800 Hz,
// run to its end: the factors it found.
inline void HfCalibration(Bench& b, RunSeen& seen, qsizetype& start)
{
    gOutputOn = RelayState::Open;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    const auto w = OpenRunOnWindow<frmHighFreqCal>(QStringLiteral("frmHighFreqCal"));
    QVERIFY_OPENED_BY_REGISTRY(w.get());
    RunWindows() = {w.get()};
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->txtSetVolt->setText("115.0");
    w->txtSetFreq->setText("800.0");
    QCoreApplication::processEvents();
    start = b.settledLog().size();
    w->cmdAutoCal->click();
    QTRY_VERIFY_WITH_TIMEOUT(!AnyRunInProgress(), 30000);
    QStringList factors;
    for (auto* box : w->txtFHVCoef)
        factors << box->text();
    seen.record = factors.join(' ');
    w->hide();
}

// The output check of phase A in its 150-V range at 115 V, 400 Hz, the
// operator agreeing to it, run to its end: the grid it filled.
inline void OutputCheck(Bench& b, RunSeen& seen, qsizetype& start)
{
    OutputCheckSource();
    const auto w = OpenRunOnWindow<frmCalCheck>(QStringLiteral("frmCalCheck"));
    QVERIFY_OPENED_BY_REGISTRY(w.get());
    RunWindows() = {w.get()};
    QCoreApplication::processEvents();
    start = b.settledLog().size();
    b.dlg->answers = {true};
    w->cmdTest->click();
    QTRY_VERIFY_WITH_TIMEOUT(!AnyRunInProgress(), 60000);
    QStringList cells;
    for (int r = 0; r < w->grdCalCheck->rowCount(); ++r)
        cells << QString::number(r) + ":" + (w->grdCalCheck->item(r, 0) ? w->grdCalCheck->item(r, 0)->text() : "");
    seen.record = w->StatusBar1->currentMessage() + " | " + cells.join(' ');
    w->hide();
}

// The IEC window as its menu item opens it (nullptr when it did not open),
// on a single-phase source at 115 V, 400 Hz; the run's window.
inline std::unique_ptr<frmIEC411Test> IecWindowAt115V(Bench& b)
{
    gFrequency = 400;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    gPhaseSettings[0].ACVolt = 115;
    b.src->setThreePhase(false);
    // A single-phase source at the window's nominal voltage.
    b.src->withState([](EmulatedSource::State& s) {
        s.out.selected = 0;
        for (auto& p : s.out.phases)
            p.acVolt = 115;
    });
    auto w = OpenRunOnWindow<frmIEC411Test>(QStringLiteral("frmIEC411Test"));
    if (w && OpenedByRegistry(w.get()))
        RunWindows() = {w.get()};
    return w;
}

// The same window holding one 50 % dip of two seconds and no pre-test
// delay, its readings stopped.
inline std::unique_ptr<frmIEC411Test> IecWindowWithOneDip(Bench& b)
{
    auto w = IecWindowAt115V(b);
    if (!w || !OpenedByRegistry(w.get()))
        return w;
    w->measTimer()->stop();
    w->txtParm[0]->setText("115");
    w->txtParm[1]->setText("400");
    w->grdSequence->item(0, 0)->setText("50");
    w->grdSequence->item(0, 3)->setText("1");
    w->grdSequence->item(0, 4)->setText("2");
    w->txtPreTest->setText("0");
    QCoreApplication::processEvents();
    return w;
}

// The dips of the IEC window: one 50 % dip of two seconds at 115 V, 400 Hz,
// run from its Start to its end on the window's own timer.
inline void IecDips(Bench& b, RunSeen& seen, qsizetype& start)
{
    const auto w = IecWindowWithOneDip(b);
    QVERIFY_OPENED_BY_REGISTRY(w.get());
    start = b.settledLog().size();
    w->cmdStart->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w->run().active(), 60000);
    seen.record = w->run().info.TestResult;
    w->hide();
}

// The IEC window's readings, a monitor one reading long: the window opened
// as its menu opens it, the output on, reads the source every second while
// no test runs; once it has read four times it is closed by its close box
// between two readings (the close ends them). The readouts it showed last.
inline void IecReadings(Bench& b, RunSeen& seen, qsizetype& start)
{
    gOutputOn = RelayState::Closed;
    b.src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
    auto opened = IecWindowAt115V(b);
    QVERIFY_OPENED_BY_REGISTRY(opened.get());
    // The close path deletes the window it closes.
    const QPointer<frmIEC411Test> w = opened.release();
    start = b.settledLog().size();
    const QString reading = QStringLiteral("meas:volt:ac?");
    const auto between = [] { return !MonitorInProgress() && !gQueryBusy && SourceHolder().isEmpty(); };
    // Bounded in real time: a dialog beside the readings takes its turns.
    QVERIFY2(QTest::qWaitFor([&] { return b.src->log().mid(start).count(reading) >= 4 && between(); }, 60000),
             qPrintable("the window did not read four times: " + b.src->log().mid(start).join(" / ")));
    QVERIFY(w);
    seen.record = w->lblMData[0]->text() + " V | " + w->lblMData[1]->text() + " A";
    w->close();
    QVERIFY2(QTest::qWaitFor([&] { return !w; }, 30000), "the IEC window did not close");
}

}  // namespace morerunson

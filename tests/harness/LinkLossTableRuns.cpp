// Rows of the link-loss table: the test-table engine under two profiles,
// the IEC 61000-4-11 run and the measurement cycle with its log.
#include "LinkLossCase.h"
#include "compliance/iec/IecRunFixture.h"
#include <QtTest>
#include <compliance/tables/TableRun.h>
#include <compliance/tables/profiles/Do160Profile.h>
#include <compliance/tables/profiles/Ms704Profile.h>
#include <core/UiHooks.h>
#include <measurement/MeasurementCycle.h>
#include <measurement/MeasurementLog.h>
#include <measurement/MeasurementPass.h>
#include <measurement/frmMeas.h>
#include <QRadioButton>
#include <QTimer>
#include <QTemporaryDir>
#include "RowWindows.h"
#include <measurement/MeasurementWindows.h>

namespace {

// A table run of three steps; the fault comes as step 2 starts. The EUT is
// never acquired after a loss, and the result says why the run ended.
void tableRun(tables::ProfileBinding profile, const tables::SequenceGrid& steps, Fault f, LossSeen& seen)
{
    LossFixture fx;
    RecordingTableView view;
    view.onStatus = [&](const QString& t) {
        if (t == "Executing test step 2 of 3")
            fx.inject(f, seen);
    };
    tables::TableRun run(profile, &view);
    tables::RunOptions opt;
    opt.autoAcquire = true;
    bool acquired = false;
    const tables::RunSource source = tableSource();
    // Each step dwells a minute: a run that went on would take minutes.
    seen.boundMs = 30000;
    QCOMPARE(run.run(steps, 1, opt, source, [&] { acquired = true; }), tables::RunOutcome::LinkLost);
    fx.end(seen);
    QVERIFY(!acquired);
    QCOMPARE(run.testResult(), "Aborted: " + FaultText(f));
    QVERIFY(!view.statuses.contains("Test Completed."));
    QCOMPARE(view.statuses.last(), "Test stopped: " + FaultText(f) + ".");
    QVERIFY(seen.boxes.first().text.startsWith(FaultText(f) + " (IEEE-488 #1)."));
    seen.result = run.testResult();
}

struct MeasView : meas::PassView {
    std::array<std::array<QString, meas::ReadoutCount>, meas::PhaseCount> values{};
    QString frequency;
    QString valueText(int p, meas::Readout r) const override { return values[size_t(p)][size_t(meas::indexOf(r))]; }
    void setValueText(int p, meas::Readout r, const QString& t) override { values[size_t(p)][size_t(meas::indexOf(r))] = t; }
    QString frequencyText() const override { return frequency; }
    void setFrequencyText(const QString& t) override { frequency = t; }
    QString lineVoltageText(meas::LineVoltage) const override { return {}; }
    void setLineVoltageText(meas::LineVoltage, const QString&) override {}
    void showIndicator(int, bool) override {}
    void setCaption(const QString&) override {}
    void setSourceControlsEnabled(bool) override {}
    void simulatedTraffic(const QString&, const QString&, double) override {}
};

}  // namespace

namespace loss {

void tableDo160(Fault f, LossSeen& seen) { tableRun(tables::Do160(), Do160ThreeSteps(), f, seen); }

void tableMs704(Fault f, LossSeen& seen) { tableRun(tables::Ms704(), Ms704ThreeSteps("60"), f, seen); }

// Three sequences of ten seconds on the run's timer; the fault comes after
// the first. No EUT question, no verdict; a reading after the loss is never shown.
void iec(Fault f, LossSeen& seen)
{
    IecRunFixture fx;
    fx.bus->setMaxWaitMs(5);
    SequenceGridText grid = ThreeDips();
    fx.run.start(grid, NominalInputs());
    QVERIFY(fx.fire());  // sequence 1
    QVERIFY(fx.fire());  // its delay
    qsizetype atFault = -1;
    const QString lastReading = fx.view.measurement[0];
    InjectFault(f, *fx.bus, fx.src, seen, atFault);
    seen.boundMs = 15000;
    fx.runToEnd();
    EndSeen(seen, fx.src, atFault, fx.dlg);
    QVERIFY(!fx.run.active());
    QCOMPARE(fx.view.result, QString("ABORT"));
    QCOMPARE(fx.run.info.TestResult, "NONE, " + FaultText(f));
    QVERIFY(!fx.view.status.contains("Test Sequence Completed"));
    QCOMPARE(fx.view.status.last(), "Test stopped: " + FaultText(f) + ".");
    // Nothing read after the loss is shown: the last reading stays, or
    // blank, or (silent) the level of sequence 2 (0 % of 230 V) that the
    // run showed as it programmed it, before the error read after it went
    // unanswered and found the source silent.
    QVERIFY2(fx.view.measurement[0] == lastReading || fx.view.measurement[0].isEmpty() ||
                 (f == Fault::Silent && fx.view.measurement[0].trimmed() == "0.00"),
             qPrintable(fx.view.measurement[0]));
    if (f == Fault::Silent)
        seen.unansweredBeforeProbe = 1;
    seen.result = fx.run.info.TestResult;
}

// The cycle with its log, a pass a second; the fault comes at the third
// pass. The log holds the header and the two whole passes before it.
void measurementCycle(Fault f, LossSeen& seen)
{
    LossFixture fx;
    QTemporaryDir dir;
    const QString path = dir.filePath("meas.txt");
    meas::MeasurementLog log;
    QVERIFY(log.open(path, LogFileMode::Overwrite, {"header"}));
    meas::MeasurementPass pass;
    MeasView view;
    meas::PassSetup s;
    s.phases = {true, false, false};
    s.readouts = {true, true, false, true, false, false, false, false, false};
    s.linked = true;
    s.voltAverage = 1;
    s.currAverage = 1;
    int passes = 0;
    meas::CycleHooks h;
    h.pass = [&] {
        if (++passes == 3)
            fx.inject(f, seen);
        const auto line = pass.run(view, s, true, programClock().now());
        return !line || log.writeLine(*line);
    };
    h.periodSeconds = [] { return 1.0; };
    h.stopRequested = [&] { return passes >= 100; };
    seen.boundMs = 5000;
    QCOMPARE(meas::runCycle(h), 3);
    fx.end(seen);
    log.close();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);  // the header and the two passes before the loss
    // The lines are those of whole passes: every field measured.
    for (const QString& l : lines.mid(1))
        QVERIFY2(!l.split('\t').contains(QString()), qPrintable(l));
    seen.result = ui::StatusText(1);
}

// Measure pressed in continuous mode inside the read-back: no pass runs.
void measurementCycleInsideAWait(Fault, LossSeen& seen)
{
    LossFixture fx;
    const auto window = OwnedAsTheMenuOpens<frmMeas, RegisterMeasurementWindows>(QStringLiteral("frmMeas"));
    QVERIFY_OPENED_BY_REGISTRY(window.get());
    frmMeas& w = *window;
    w.setRandom([] { return 0.5; });
    w.optMode[1]->setChecked(true);
    insideTheReadBack(*fx.src, *fx.dlg, seen, [&] {
        // A cycle that did start would end at its first wait.
        QTimer::singleShot(0, &w, [&] { w.cmdStop_Click(); });
        w.cmdMeas_Click();
    });
    seen.result = w.windowTitle();
}

}  // namespace loss

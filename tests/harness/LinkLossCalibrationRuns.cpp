// Rows of the link-loss table: the output check and the measurement
// calibration run.
#include "LinkLossCase.h"
#include "calibration/CalFixture.h"
#include <QtTest>
#include <calibration/CalMeasurement.h>
#include <calibration/OutputCheck.h>

namespace {

// The calibration fixture, set up for one row and torn down after it.
struct CalRow : CalFixture {
    CalRow()
    {
        useDataDir();
        setUpCal();
        bus->setMaxWaitMs(5);
    }
    ~CalRow() { tearDownCal(); }
    EmulatedSource& source() { return *src; }
    FakeGpibBus& gpib() { return *bus; }
    ScriptedDialogs& boxes() { return *dlg; }
};

}  // namespace

namespace loss {

// Phase B stepped through its 150-V range; the fault comes as step 3 is
// set. Steps 1 and 2 are whole, step 3 is never read, nothing after it.
void outputCheck(Fault f, LossSeen& seen)
{
    CalRow fx;
    gPhaseSettings[1].ACVolt = 115;
    QList<cal::OutputCheckRow> rows;
    QStringList statuses;
    qsizetype atFault = -1;
    cal::OutputCheckHooks h;
    h.row = [&](int k, const cal::OutputCheckRow& r) {
        if (k == 3)
            InjectFault(f, fx.gpib(), fx.source(), seen, atFault);
        if (r.read)
            rows << r;
    };
    h.status = [&](const QString& s) { statuses << s; };
    seen.boundMs = 10000;
    QCOMPARE(cal::RunOutputCheck(1, OutputMode::Ac, 150, 400, h), 2);
    EndSeen(seen, fx.source(), atFault, fx.boxes());
    QCOMPARE(rows.size(), 2);
    for (const auto& r : rows)
        QVERIFY(r.complete());
    QCOMPARE(statuses.last(), "Test stopped: " + FaultText(f) + ".");
    seen.result = statuses.last();
}

// A voltage calibration of phase A against a typed reference; the fault
// comes three seconds into the source's cycle. No coefficient or reading is
// shown, and the run is not completed.
void calMeasurement(Fault f, LossSeen& seen)
{
    CalRow fx;
    gOutputOn = RelayState::Closed;
    gFrequency = 400;
    gPhaseSettings[0].ACVolt = 120;
    fx.source().withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
    cal::MeasCalSession session;
    QStringList statuses;
    qsizetype atFault = -1;
    session.hooks.status = [&](const QString& s) { statuses << s; };
    session.hooks.progress = [&](int v) {
        if (v == 30)
            InjectFault(f, fx.gpib(), fx.source(), seen, atFault);
    };
    seen.boundMs = 15000;
    QCOMPARE(session.run(0, cal::MeasQuantity::Voltage, true, "120.5"), cal::MeasCalSession::Result::Aborted);
    EndSeen(seen, fx.source(), atFault, fx.boxes());
    QVERIFY(!session.changed());
    QCOMPARE(session.coefficient(), QString());
    QCOMPARE(session.readback(), QString());
    QCOMPARE(statuses.last(), "Test stopped: " + FaultText(f) + ".");
    seen.result = statuses.last();
}

void outputCheckInsideAWait(Fault, LossSeen& seen)
{
    CalRow fx;
    gPhaseSettings[1].ACVolt = 115;
    QStringList statuses;
    cal::OutputCheckHooks h;
    h.status = [&](const QString& s) { statuses << s; };
    int done = -1;
    insideTheReadBack(fx.source(), fx.boxes(), seen, [&] { done = cal::RunOutputCheck(1, OutputMode::Ac, 150, 400, h); });
    QCOMPARE(done, 0);
    QVERIFY(!statuses.isEmpty());
    seen.result = statuses.last();
}

}  // namespace loss

// Rows of the link-loss table: the firmware-driven DO-160 and MIL-STD-704
// runs and the DC ripple test.
#include "LinkLossCase.h"
#include "RunSetups.h"
#include "compliance/firmware/FirmwareFixture.h"
#include <QtTest>
#include <compliance/firmware/DcRipple.h>
#include <compliance/firmware/FirmwareSelection.h>
#include <compliance/firmware/Ms704Run.h>
#include <compliance/firmware/Ms704Selection.h>
#include <QTemporaryDir>

namespace {

// Two tests of two minutes each; the fault comes as the first starts. The
// second never starts, the record says why the run ended.
void firmwareRun(FirmwareRun& run, FirmwareFixture& fx, RecordingRunView& view, Fault f, LossSeen& seen)
{
    fx.bus->setMaxWaitMs(5);
    fx.src->withState([](EmulatedSource::State& s) { s.firmware.testSeconds = 120; });
    qsizetype atFault = -1;
    int started = 0;
    view.onStatus = [&](const QString& t) {
        if (t.endsWith(" in progress") && ++started == 1)
            InjectFault(f, *fx.bus, *fx.src, seen, atFault);
    };
    seen.boundMs = 10000;
    run.RunTestSequence();
    EndSeen(seen, *fx.src, atFault, *fx.dlg);
    QCOMPARE(started, 1);
    QCOMPARE(fx.src->state().firmware.started.size(), 1);
    QCOMPARE(run.info.TestResult, "Aborted: " + FaultText(f));
    QCOMPARE(run.info.TimeEnded, QString("NONE"));
    QCOMPARE(view.status.last(), "Test stopped: " + FaultText(f) + ".");
    QVERIFY(!view.status.contains("Completed"));
    QVERIFY(!run.running());
    seen.result = run.info.TestResult;
}

}  // namespace

namespace loss {

void firmwareDo160(Fault f, LossSeen& seen)
{
    FirmwareFixture fx;
    FirmwareSelection sel = MakeDo160Selection();
    sel.box(0, 0).value = 1;  // Voltage and Frequency Minimum
    sel.box(2, 2).value = 1;  // Voltage Under
    RecordingRunView view;
    Do160Run run(sel, view);
    firmwareRun(run, fx, view, f, seen);
}

void firmwareMil704(Fault f, LossSeen& seen)
{
    FirmwareFixture fx;
    FirmwareSelection sel = MakeMil704Selection();
    sel.box(1, 2).value = 1;  // Frequency High
    sel.box(3, 3).value = 1;  // Under Frequency Test
    RecordingRunView view;
    Mil704Run run(sel, view);
    firmwareRun(run, fx, view, f, seen);
}

// The advanced MIL-STD-704 window: one two-minute test of three phases,
// measured before and after, with its measurement log; the fault comes as
// the test starts. The log gains no line after it, no data file is written
// after the test, and the record says why the run ended.
void firmwareMs704Advanced(Fault f, LossSeen& seen)
{
    FirmwareFixture fx;
    fx.bus->setMaxWaitMs(5);
    QTemporaryDir dir;
    fx.src->withState([](EmulatedSource::State& s) { s.firmware.testSeconds = 120; });
    Ms704Selection sel = AdvancedMs704Selection(fx);
    RecordingRunView view;
    Ms704Readings readings;
    Ms704Run run(sel, view, readings);
    SetUpAdvancedRun(run, dir.path());
    const QString logPath = dir.filePath("MS704_Meas_Log.txt");
    auto logLines = [&] {
        QFile log(logPath);
        return log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()).split("\r\n", Qt::SkipEmptyParts)
                                             : QStringList();
    };
    qsizetype atFault = -1;
    qsizetype linesAtFault = -1;
    view.onStatus = [&](const QString& t) {
        if (t.endsWith(" in progress") && !seen.faulted) {
            linesAtFault = logLines().size();
            InjectFault(f, *fx.bus, *fx.src, seen, atFault);
        }
    };
    seen.boundMs = 10000;
    run.RunTestSequence();
    EndSeen(seen, *fx.src, atFault, *fx.dlg);
    QVERIFY(linesAtFault >= 1);
    seen.written = logLines().mid(linesAtFault);
    QCOMPARE(seen.written, QStringList());
    QCOMPARE(run.info.TestResult, "Aborted: " + FaultText(f));
    QCOMPARE(view.status.last(), "Test stopped: " + FaultText(f) + ".");
    QVERIFY(!run.running());
    seen.result = run.info.TestResult;
}

// The ripple list runs for over an hour; the fault comes ten seconds in.
void dcRipple(Fault f, LossSeen& seen)
{
    RippleRow fx;
    RippleView& view = fx.view;
    DcRippleTest& test = fx.test;
    qsizetype atFault = -1;
    view.onProgress = [&](int v) {
        if (v == 10)
            InjectFault(f, *fx.bus, *fx.src, seen, atFault);
    };
    seen.boundMs = 10000;
    test.start();
    EndSeen(seen, *fx.src, atFault, *fx.dlg);
    QVERIFY(!test.testInProgress());
    QVERIFY(!view.status.contains("Transient execution completed."));
    QCOMPARE(view.status.last(), "Test stopped: " + FaultText(f) + ".");
    seen.result = view.status.last();
}

// Start pressed inside the read-back: refused before the ripple's set-up
// goes out.
void dcRippleInsideAWait(Fault, LossSeen& seen)
{
    RippleRow fx;
    insideTheReadBack(*fx.src, *fx.dlg, seen, [&] { fx.test.start(); });
    QVERIFY(!fx.test.testInProgress());
    QVERIFY(!fx.view.status.isEmpty());
    seen.result = fx.view.status.last();
}

}  // namespace loss

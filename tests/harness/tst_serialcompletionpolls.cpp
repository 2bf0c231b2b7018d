// The runs that poll the source for the end of its work with no time limit
// of their own (time-out 0): the DO-160 and MIL-STD-704 firmware tests, the
// advanced MIL-STD-704 test and the measurement calibration, over RS-232
// (a pseudo terminal) against a source that answers every poll at once.
// Each poll reads its own reply: no probe follows it, nothing is told of
// late replies, and the run ends on the source's word that it is done.
#include "HeldWindow.h"
#include "PollWatch.h"
#include "RunSetups.h"
#include "calibration/CalFixture.h"
#include <QtTest>
#include <calibration/CalMeasurement.h>
#include <calibration/CalibrationWindows.h>
#include <calibration/frmMcJrs.h>
#include <compliance/firmware/FirmwareSelection.h>
#include <compliance/firmware/Ms704Run.h>
#include <core/Exchange.h>
#include <core/LinkHealth.h>
#include <support/PtyEmulator.h>
#include <support/QuickWaitClock.h>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

namespace {

// More polls than a run answered at once takes.
constexpr int MaxPolls = 40;

// Puts the emulated source behind a pseudo terminal the program opens as
// COM2, with the program's waits passing at once (QuickWaitClock) while
// reply time-outs run in real time; the source's test programs and lists
// run on the program's time.
struct PtyLinkBench {
    std::unique_ptr<QuickWaitClock> clock;
    std::unique_ptr<PtyEmulator> pty;

    // Call once the fixture's own clock is gone.
    QString start(EmulatedSource& src)
    {
        clock = std::make_unique<QuickWaitClock>();
        pty = std::make_unique<PtyEmulator>(src);
        if (!pty->start())
            return pty->errorString();
        qputenv("TORVIMO_COM2", pty->slavePath().toLocal8Bit());
        gInterfaceType = LinkKind::Rs232;
        gHandshake = false;
        gCommPort = 2;
        gCmdDelay = 0;
        ports().serialPort.setPortNumber(2);
        ports().serialPort.setSettings(QStringLiteral("115200,n,8,1"));
        QuickWaitClock* c = clock.get();
        src.withState([c](EmulatedSource::State& s) {
            const auto ms = [c] { return (c->tickUs() + c->eventSkipUs) / 1000; };
            s.firmware.clockMs = ms;
            s.lists.clockMs = ms;
        });
        return QString();
    }
    ~PtyLinkBench() { ResetPorts(); }
};

// No poll was followed by the link's probe, and nothing was told of late
// or missing replies.
void checkInStep(const QStringList& log, const ScriptedDialogs& dlg)
{
    for (const QString& line : log)
        QVERIFY2(!exchange::IsProbeLine(line), qPrintable(log.join(" | ")));
    QCOMPARE(LateReplies(), 0);
    QVERIFY(!LinkIsDown());
    QVERIFY2(dlg.shown.isEmpty(), qPrintable(dlg.shown.value(0).text));
}

// One firmware test over RS-232, reported busy over the first two polls
// (`busy`), then done: it ends on the poll's word that the source is done,
// and the source ran the one test to its end.
void runToItsEnd(FirmwareRun& run, FirmwareFixture& fx, RecordingRunView& view, const char* query, const char* busy)
{
    fx.src->withState([](EmulatedSource::State& s) { s.firmware.testSeconds = 0.5; });
    fx.src->overrideReply(QString::fromLatin1(query), busy, false, 2);
    fx.src->clearLog();
    PollBound bound(*fx.src, QString::fromLatin1(query), [&] { run.AbortTest(); }, MaxPolls);
    run.RunTestSequence();
    const QStringList log = SettledLateLog(*fx.src);
    QVERIFY(!run.running());
    QVERIFY2(view.status.contains("Completed"), qPrintable(view.status.join(" | ")));
    QVERIFY2(!view.status.contains("Aborted by operator"), qPrintable(view.status.join(" | ")));
    // No abort once the test was polled for.
    const qsizetype firstPoll = log.indexOf(QRegularExpression(QRegularExpression::escape(QString::fromLatin1(query)),
                                                               QRegularExpression::CaseInsensitiveOption));
    QVERIFY2(firstPoll >= 0 && log.lastIndexOf("ABORT") < firstPoll, qPrintable(log.join(" | ")));
    const EmulatorFirmwareState f = fx.src->state().firmware;
    QCOMPARE(f.started.size(), 1);
    QVERIFY(!f.running);
    // Polled while the test ran, and no more once it was done.
    QCOMPARE(log.filter(QString::fromLatin1(query), Qt::CaseInsensitive).size(), 3);
    checkInStep(log, *fx.dlg);
}

// The firmware fixture's source behind the pseudo terminal.
struct SerialFirmwareFixture : FirmwareFixture {
    PtyLinkBench serial;
    QString failure;
    SerialFirmwareFixture()
    {
        clock.reset();
        failure = serial.start(*src);
    }
};

}  // namespace

class TestSerialCompletionPolls : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        gpib::resetDriver();
        RegisterCalibrationWindows();
    }

    void do160FirmwareTest()
    {
        SerialFirmwareFixture fx;
        QVERIFY2(fx.failure.isEmpty(), qPrintable(fx.failure));
        FirmwareSelection sel = MakeDo160Selection();
        sel.box(0, 0).value = 1;
        RecordingRunView view;
        Do160Run run(sel, view);
        runToItsEnd(run, fx, view, "*opc?", "+0");
    }

    void mil704FirmwareTest()
    {
        SerialFirmwareFixture fx;
        QVERIFY2(fx.failure.isEmpty(), qPrintable(fx.failure));
        FirmwareSelection sel = MakeMil704Selection();
        sel.box(1, 2).value = 1;
        RecordingRunView view;
        Mil704Run run(sel, view);
        runToItsEnd(run, fx, view, "*opc?", "+0");
    }

    void advancedMs704Test()
    {
        SerialFirmwareFixture fx;
        QVERIFY2(fx.failure.isEmpty(), qPrintable(fx.failure));
        QTemporaryDir dir;
        Ms704Selection sel = AdvancedMs704Selection(fx);
        RecordingRunView view;
        Ms704Readings readings;
        Ms704Run run(sel, view, readings);
        SetUpAdvancedRun(run, dir.path());
        runToItsEnd(run, fx, view, "ms704:stat?", "RUNNING");
    }

    // A voltage calibration of phase B on a typed reference: the source
    // reports its cycle busy over the first two polls, then done.
    void measurementCalibration()
    {
        struct Cal : CalFixture {
            Cal()
            {
                useDataDir();
                setUpCal();
                clock.reset();
            }
            ~Cal() { tearDownCal(); }
            EmulatedSource& source() { return *src; }
            ScriptedDialogs& dialogs() { return *dlg; }
        } fx;
        PtyLinkBench serial;
        EmulatedSource& src = fx.source();
        const QString why = serial.start(src);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        gOutputOn = RelayState::Closed;
        gFrequency = 400;
        gPhaseSettings[1].ACVolt = 120;
        src.withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
        const HeldWindow heldW(OpenAsTheMenuDoes<frmMcJrs>("frmMcJrs"));
        QVERIFY2(heldW, "the menu did not open frmMcJrs");
        frmMcJrs& w = *static_cast<frmMcJrs*>(heldW.get());
        src.overrideReply("*opc?", "+0", false, 2);
        src.clearLog();
        cal::MeasCalSession::Result r = cal::MeasCalSession::Result::Refused;
        {
            PollBound bound(src, QStringLiteral("*opc?"), [&] { w.session().requestAbort(); }, MaxPolls);
            r = w.session().run(1, cal::MeasQuantity::Voltage, true, QStringLiteral("120.5"));
        }
        const QStringList log = SettledLateLog(src);
        QCOMPARE(r, cal::MeasCalSession::Result::Completed);
        // Polled until the source was done: twice busy, then the end.
        QCOMPARE(log.filter("*OPC?").size(), 3);
        const qsizetype lastPoll = log.lastIndexOf("*OPC?");
        QVERIFY2(lastPoll >= 0 && log.value(lastPoll + 1) == "abort", qPrintable(log.join(" | ")));
        checkInStep(log, fx.dialogs());
    }
};

QTEST_MAIN(TestSerialCompletionPolls)
#include "tst_serialcompletionpolls.moc"

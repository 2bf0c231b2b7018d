/*
 * Drives the DC ripple test through its life of load, activate, start and closing against an
 * emulated source, and compares the commands sent with the expected transcript. RippleView stands
 * in for the window: it records what the test shows, and its onProgress hook lets a case press
 * Abort or close the window in the middle of start(), which returns only when the run is over.
 * FirmwareFixture's fake clock lets programmed times of up to 75 minutes pass quickly. The
 * fixture's sent() empties the log, so each call yields just the commands since the previous one.
 */
#include "FirmwareFixture.h"
#include <compliance/firmware/DcRipple.h>
#include <QRegularExpression>
#include <QtTest>

namespace {
// Start and settings begin with opposite values, and the cases check that both are enabled once a
// run has ended or was refused.
struct RippleView : DcRippleView {
    QStringList status;
    int progressMax = 0, progressValue = 0;
    QString progressText;
    bool startEnabled = false, settingsEnabled = true, relayClosed = false;
    QStringList progressTexts;
    void setStatus(const QString& t) override { status << t; }
    std::function<void(int)> onProgress;
    void setProgress(int v, int m) override
    {
        progressValue = v;
        progressMax = m;
        // The hook comes after the values are stored, so a callback that aborts or closes sees the
        // current progress.
        if (onProgress)
            onProgress(v);
    }
    void setProgressText(const QString& t) override
    {
        progressText = t;
        // Progress is reported at each poll, so equal texts in a row are kept once.
        if (progressTexts.isEmpty() || progressTexts.last() != t)
            progressTexts << t;
    }
    void setStartEnabled(bool on) override { startEnabled = on; }
    void setSettingsEnabled(bool on) override { settingsEnabled = on; }
    void setAbortEnabled(bool) override {}
    void showRelay(bool closed) override { relayClosed = closed; }
    void setBusyCursor(bool) override {}
};

// The transcript with the waveform points left out and the polls counted.
QStringList shortened(const QStringList& log, int* polls)
{
    QStringList out;
    *polls = 0;
    for (const QString& l : log) {
        // The number of polls depends on timing, so one marker line stands for all of them in the
        // transcript and the count is returned separately for a range check.
        if (l.startsWith("trig:stat?")) {
            if (++*polls == 1)
                out << "trig:stat? (polled)";
            continue;
        }
        // Everything from the first comma on is waveform data; "trac:data DC14RIP1,..." is enough
        // to show which waveform was sent and when.
        out << (l.startsWith("trac:data ") ? l.section(',', 0, 0) + ",..." : l);
    }
    return out;
}

QStringList downloads()
{
    // The waveforms of both nominal voltages are downloaded whichever is tested later, because the
    // choice is made after activate(). Each one is defined and filled, with an error check after
    // either command.
    QStringList out;
    for (const char* n : {"DC14RIP1", "DC28RIP1", "DC14RIP2", "DC28RIP2", "DC14RIP16", "DC28RIP16"})
        out << QString("trac:def %1").arg(n) << "syst:err? " << QString("trac:data %1,...").arg(n) << "syst:err? ";
    return out;
}
}  // namespace

// The DO-160 DC ripple test against the emulated source's list system.
class TestDcRipple : public QObject {
    Q_OBJECT
private slots:
    void rippleCase_data();
    void rippleCase();
    void outputModeOfTheLoadIsRestored();
    void relayOpenAndCancelled();
    void closingDuringTheRun();
    void abortEndsThePollCycle();
    void formatElapsed_data();
    void formatElapsed();
};

void TestDcRipple::rippleCase_data()
{
    QTest::addColumn<bool>("v28");
    QTest::addColumn<bool>("catB");
    QTest::addColumn<QStringList>("lists");
    QTest::addColumn<int>("total");
    // An entry of 0.001 s with slew max jumps to a sweep's first frequency, and the entry after it
    // sweeps to the end frequency. The slew lies slightly above the need, so that the sweep ends
    // within its dwell: 16.01 to 200 Hz in 1980 s at 0.094 per second covers 186.1 of the 184
    // needed. The long dwells add up to the total: 1980 + 1620 + 720 + 180 = 4500 s.
    QTest::newRow("28 V, A(R), Z")
        << true << false
        << QStringList{"list:freq 16.01,200,100,500,62.5,250,312.5,16.01",
                       "list:freq:slew max,0.094,max,0.248,max,0.261,0.348,max",
                       "list:dwell 0.001,1980,0.001,1620,0.001,720,180,0.001",
                       "list:volt 0.4,0.4,1.1,1.1,2.8,4,3.8,0",
                       "list:volt:slew max,max,max,max,max,0.003,0.002,max",
                       "list:shap sin,sin,DC28RIP2,DC28RIP2,DC28RIP16,DC28RIP16,DC28RIP16,sin"}
        << 4500;
    // Category B leaves out the first two entries, the sine sweep from 16.01 to 200 Hz, and so its
    // 1980 s: 4500 - 1980 = 2520.
    QTest::newRow("28 V, B")
        << true << true
        << QStringList{"list:freq 100,500,62.5,250,312.5,16.01", "list:freq:slew max,0.248,max,0.261,0.348,max",
                       "list:dwell 0.001,1620,0.001,720,180,0.001", "list:volt 1.1,1.1,2.8,4,3.8,0",
                       "list:volt:slew max,max,max,0.003,0.002,max",
                       "list:shap DC28RIP2,DC28RIP2,DC28RIP16,DC28RIP16,DC28RIP16,sin"}
        << 2520;
    // The 14 V rows differ from the 28 V rows in the voltages and the waveform names; frequencies,
    // slews and dwells are the same.
    QTest::newRow("14 V, A(R), Z")
        << false << false
        << QStringList{"list:freq 16.01,200,100,500,62.5,250,312.5,16.01",
                       "list:freq:slew max,0.094,max,0.248,max,0.261,0.348,max",
                       "list:dwell 0.001,1980,0.001,1620,0.001,720,180,0.001",
                       "list:volt 0.2,0.2,0.6,0.6,1.4,2,1.8,0",
                       "list:volt:slew max,max,max,max,max,0.003,0.002,max",
                       "list:shap sin,sin,DC14RIP2,DC14RIP2,DC14RIP16,DC14RIP16,DC14RIP16,sin"}
        << 4500;
    QTest::newRow("14 V, B")
        << false << true
        << QStringList{"list:freq 100,500,62.5,250,312.5,16.01", "list:freq:slew max,0.248,max,0.261,0.348,max",
                       "list:dwell 0.001,1620,0.001,720,180,0.001", "list:volt 0.6,0.6,1.4,2,1.8,0",
                       "list:volt:slew max,max,max,0.003,0.002,max",
                       "list:shap DC14RIP2,DC14RIP2,DC14RIP16,DC14RIP16,DC14RIP16,sin"}
        << 2520;
}

void TestDcRipple::rippleCase()
{
    QFETCH(bool, v28);
    QFETCH(bool, catB);
    QFETCH(QStringList, lists);
    QFETCH(int, total);
    // The fixture is declared first and the test last, so the test is destroyed while the source,
    // the dialogs and the view it uses still exist.
    FirmwareFixture fx;
    gOutputOn = RelayState::Closed;
    RippleView view;
    DcRippleTest test(view);
    test.load();
    test.activate();
    test.nominal28 = v28;
    test.categoryB = catB;
    test.phaseSet = {true, false, true};  // A and C ripple, B fixed
    test.start();
    // The log is not emptied before this point, so the transcript below runs from the first
    // download to the clean-up done on closing.
    QVERIFY(test.closing({}));
    int polls = 0;
    const QStringList got = shortened(fx.sent(), &polls);
    QStringList expected;
    expected << "trac:lim off" << downloads() << "source:mode acdc";
    // Frequency and dwell are common to all phases and go out once while the phases are coupled.
    // The ripple rides on a DC offset equal to the nominal voltage, with the AC part at 0 until
    // the list runs.
    expected << "inst:coup all" << (v28 ? "volt:ac 0;:volt:offs 28" : "volt:ac 0;:volt:offs 14")
             << "freq:mode list;:freq:slew:mode list" << lists.mid(0, 3);
    // Voltage, voltage slew and shape are set for each phase alone, so coupling is switched off.
    // lists.mid(3) holds these three lines, lists.mid(0, 3) the common ones.
    for (int k = 1; k <= 3; ++k) {
        expected << QString("inst:coup none;:inst:nsel %1").arg(k);
        // A phase that is not selected still gets explicit fix commands, so that no list mode is
        // left on it when the common trigger starts the lists.
        if (k == 2)
            expected << "volt:mode fix;:volt:slew:mode fix" << "func:mode fix";
        else
            expected << "volt:mode list;:volt:slew:mode list" << "func:mode list" << lists.mid(3);
    }
    expected << "syst:err? "
             // the trigger set-up before the start
             << "list:ttlt 0;:list:rep 0" << "trig:tran:sour imm" << "list:coun 1" << "list:step auto" << ":init" << "syst:err? "
             << "trig:stat? (polled)" << "abort" << "syst:err? ";
    // Closing: the list neutralised, the six defined waveforms deleted.
    expected << "inst:coup all" << "list:volt 0;:list:volt:slew max" << "list:freq 400.0;:list:freq:slew max"
             << "list:shap sin" << "list:ttlt 0;:list:rep 0" << "syst:err? ";
    for (const QString& n : DcRippleTest::DownloadNames())
        expected << "trac:del " + n;
    // The limit switched off before the downloads is switched on again, and the source returns to
    // the fixture's AC mode.
    expected << "trac:lim on" << "sour:mode ac";
    QCOMPARE(got, expected);
    // The list ran its programmed time: a poll every 950 ms and an event pass.
    QVERIFY2(polls >= total && polls < total * 1.1, qPrintable(QString::number(polls)));
    QCOMPARE(test.totalSeconds(), total);
    QVERIFY(view.progressTexts.contains("Complete test: 000:00:00:00 / " + DcRippleTest::FormatElapsed(total)));
    QVERIFY(view.status.contains("Transient execution completed."));
    // One trigger starts the lists of all phases; a second :init would mean that the run was
    // started twice.
    QCOMPARE(fx.src->state().lists.initCount, 1);
    QVERIFY(fx.src->errors().isEmpty());
    QCOMPARE(gOutputMode, OutputMode::Ac);
    QVERIFY(view.settingsEnabled && view.startEnabled);
}

void TestDcRipple::outputModeOfTheLoadIsRestored()
{
    FirmwareFixture fx;
    gOutputMode = OutputMode::Dc;
    RippleView view;
    DcRippleTest test(view);
    test.load();
    test.activate();  // switches to AC+DC
    test.activate();  // a second activation must not take AC+DC as the mode to restore
    QCOMPARE(gOutputMode, OutputMode::AcDc);
    // Drops the commands of loading and activating, so that the list below holds what closing
    // sends.
    fx.sent();
    QVERIFY(test.closing({}));
    const QStringList l = fx.sent();
    // The mode goes back last, after the waveforms are deleted. This holds although start() was
    // not called.
    QCOMPARE(l.last(), QString("sour:mode dc"));
    QCOMPARE(gOutputMode, OutputMode::Dc);
    QCOMPARE(l.filter("trac:del").size(), 6);  // each defined waveform once
}

void TestDcRipple::relayOpenAndCancelled()
{
    FirmwareFixture fx;
    // With the relay open, start() asks before it goes on, and the queued false declines.
    gOutputOn = RelayState::Open;
    RippleView view;
    DcRippleTest test(view);
    test.load();
    test.activate();
    fx.sent();
    fx.dlg->answers.push_back(false);
    test.start();
    // The coupled base voltage is already set when the run is declined, but no list has been
    // programmed.
    QCOMPARE(fx.sent(), QStringList({"inst:coup all", "volt:ac 0;:volt:offs 28"}));
    QVERIFY(fx.dlg->shown.last().text.startsWith("WARNING: Output relay is not closed."));
    QVERIFY(view.settingsEnabled && view.startEnabled);
    QCOMPARE(fx.src->state().lists.initCount, 0);
}

void TestDcRipple::closingDuringTheRun()
{
    FirmwareFixture fx;
    gOutputOn = RelayState::Closed;
    RippleView view;
    DcRippleTest test(view);
    test.load();
    test.activate();
    // Answers are taken in order: No for the attempt at progress 5, Yes for the one at progress
    // 10.
    fx.dlg->answers = {false, true};
    bool keptOpen = false, closed = false;
    // closing() is called from inside start(). It returns false when the window has to stay and
    // true when it may go, so a running test must cope with being ended by its own callback.
    view.onProgress = [&](int v) {
        if (v == 5)
            keptOpen = !test.closing({});  // answered No: the run goes on
        else if (v == 10)
            closed = test.closing({});     // answered Yes: the list is stopped and the window may go
    };
    test.start();
    QVERIFY(keptOpen);
    QVERIFY(closed);
    QVERIFY(!test.testInProgress());
    QCOMPARE(view.progressMax, 4500);
    const QStringList l = fx.sent();
    const int polls = int(l.filter("trig:stat?").size());
    QVERIFY2(polls >= 9 && polls <= 10, qPrintable(QString::number(polls)));  // stopped at the next cycle
    QVERIFY(l.contains("abort"));
    QVERIFY(!view.status.contains("Transient execution completed."));
    QVERIFY(view.status.contains("Transient execution aborted."));
    // Closing during a run does the same clean-up as closing afterwards and deletes all six
    // waveforms.
    QCOMPARE(l.filter("trac:del").size(), 6);
    // Two closing attempts, two questions: stopping the run asks nothing further.
    QCOMPARE(fx.dlg->shown.size(), 2);
    QVERIFY(fx.dlg->shown.first().text.startsWith("WARNING: Test is in progress. Closing form"));
}

// Abort stops the list at once; the poll cycle in which it was pressed
// asks nothing more, and the run ends through the error check the press
// made: one abort, one error read.
void TestDcRipple::abortEndsThePollCycle()
{
    FirmwareFixture fx;
    gOutputOn = RelayState::Closed;
    RippleView view;
    DcRippleTest test(view);
    test.load();
    test.activate();
    view.onProgress = [&](int v) {
        if (v == 3)
            test.abort();
    };
    // Empties the log of the downloads; the set-up that start() sends is cut off below by keeping
    // what follows ":init".
    fx.sent();
    test.start();
    QStringList l = fx.sent();
    l = l.mid(l.indexOf(":init"));
    // Progress 3 is reported before the third poll, so two polls stand in the log and the cycle
    // that was aborted adds none.
    QCOMPARE(l, (QStringList{":init", "syst:err? ", "trig:stat? ", "trig:stat? ", "abort", "syst:err? "}));
    QVERIFY(view.status.contains("Transient execution aborted."));
    QVERIFY(!test.testInProgress());
}

void TestDcRipple::formatElapsed_data()
{
    // The text reads days:hours:minutes:seconds. 86399 is the last second before the day count
    // moves, and 90000 = 86400 + 3600 checks that the hours start again from the remainder.
    QTest::addColumn<int>("s");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "000:00:00:00";
    QTest::newRow("86399") << 86399 << "000:23:59:59";
    QTest::newRow("86400") << 86400 << "001:00:00:00";
    QTest::newRow("90000") << 90000 << "001:01:00:00";
    QTest::newRow("4500") << 4500 << "000:01:15:00";
    QTest::newRow("2520") << 2520 << "000:00:42:00";
}

void TestDcRipple::formatElapsed()
{
    QFETCH(int, s);
    QFETCH(QString, text);
    QCOMPARE(DcRippleTest::FormatElapsed(s), text);
}

QTEST_MAIN(TestDcRipple)
#include "tst_dcripple.moc"

#include <QtTest>
#include <core/BusTrace.h>
#include <core/Exchange.h>
#include <measurement/TraceAcquisition.h>
#include <support/TraceLinkFixture.h>
#include <cmath>
#include <cstring>
#include <vector>

// One capture of a phase's record against the emulated source on LAN,
// RS-232 and GPIB: the commands it sends, the records it decodes in both
// array forms, and what it does with replies that are split, cut short,
// malformed or hold values that are no numbers.
class TestTraceAcquisition : public QObject, TraceLinkFixture {
    Q_OBJECT

    struct Seen {
        QStringList status;
        int busyOn = 0, busyOff = 0;
    } seen;

    TraceHooks hooks()
    {
        seen = Seen();
        TraceHooks h;
        h.status = [this](const QString& t) { seen.status << t; };
        h.busy = [this](bool on) { (on ? seen.busyOn : seen.busyOff)++; };
        return h;
    }

    static TraceCapture voltageOf(int phase, bool arm = true)
    {
        TraceCapture c;
        c.arm = arm;
        c.phase = phase;
        c.param = TraceParam::Voltage;
        c.sampleIntervalUs = 10.4f;
        return c;
    }

    static quint32 bits(float v)
    {
        quint32 b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    }

    // The set-up and fetch of an armed capture of phase A in AC mode.
    QStringList armedTranscript(const QString& fetch) const
    {
        return {checked("syst:err?"),
                "sens:swe:tint 0.0000104",
                checked("sens:swe:tint?"),
                checked("sens:swe:offs 0.000"), checked("syst:err?"),
                checked("trig:sync:sour phase"), checked("syst:err?"),
                checked("trig:sync:phas 0.0"), checked("syst:err?"),
                checked("trig:acq:sour sync"), checked("syst:err?"),
                checked("inst:coup none;:inst:nsel 1"), checked("syst:err?"),
                "init:seq3",
                fetch,
                "*cls", "*cls", checked("syst:err?")};
    }

    static QList<Link> allLinks() { return {Link::Lan, Link::Serial, Link::Gpib}; }

private slots:
    void cleanup() { stopLink(); }

    // Every link, both forms, one block and the most blocks a fetch may
    // take (header digit 4 and 5), whole and split across two writes; the
    // record holds signed zeros, denormals and negative values, which come
    // back bit for bit.
    void decodesOnEveryLink_data()
    {
        QTest::addColumn<int>("linkKind");
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("split");
        for (Link l : allLinks()) {
            for (ArrayForm f : {ArrayForm::Binary, ArrayForm::Hex}) {
                const int most = trace::MaxBlocks(f);
                for (int blocks : {1, most}) {
                    for (bool split : {false, true}) {
                        // GPIB carries a reply as one message.
                        if (split && l == Link::Gpib)
                            continue;
                        QTest::addRow("%s, %s, %d block(s)%s", linkName(l), f == ArrayForm::Hex ? "hex" : "binary",
                                      blocks, split ? ", split" : "")
                            << int(l) << int(f) << blocks << 0 << split;
                    }
                }
            }
            QTest::addRow("%s, binary, blocks 2 to 5", linkName(l)) << int(l) << int(ArrayForm::Binary) << 4 << 2
                                                                     << false;
        }
    }
    void decodesOnEveryLink()
    {
        QFETCH(int, linkKind);
        QFETCH(int, form);
        QFETCH(int, blocks);
        QFETCH(int, offset);
        QFETCH(bool, split);
        QVERIFY(startLink(Link(linkKind)));
        setForm(ArrayForm(form));
        gWaveSettings.BufferSize = blocks;
        gWaveSettings.BufferOffset = offset;
        putSpecialRecord();
        if (split)
            src->setSplitReply(30, 700);
        const int n = blocks * 256;
        std::vector<float> out(4096, 77.0f);
        const TraceCaptureOutcome o = AcquirePhaseTrace(CurrentTraceSetup(), voltageOf(1), out.data(), hooks());
        QVERIFY2(o.ok(), qPrintable(o.error));
        QCOMPARE(o.samples, n);
        const QVector<float> want = specialRecord(1);
        for (int k = 0; k < n; ++k)
            QCOMPARE(bits(out[size_t(k)]), bits(want[offset * 256 + k]));
        if (n < 4096)
            QCOMPARE(out[size_t(n)], 77.0f);  // nothing past the window
        const auto mm = std::minmax_element(want.begin() + offset * 256, want.begin() + offset * 256 + n);
        QCOMPARE(o.extremes.min, *mm.first);
        QCOMPARE(o.extremes.max, *mm.second);
        QVERIFY(dlg->shown.isEmpty());
        const QStringList log = settled();
        QCOMPARE(log.value(log.indexOf(checked("inst:coup none;:inst:nsel 2")) + 3),
                 TraceFetchQuery(false, offset, blocks));
        QStringList status{"Retrieving Phase B Timing Data...", "Processing phase B Datapoints...", "Ready..."};
        if (link == Link::Serial)
            status.removeAt(1);
        QCOMPARE(seen.status, status);
    }

    void wholeTranscriptOnEveryLink_data()
    {
        QTest::addColumn<int>("linkKind");
        for (Link l : allLinks())
            QTest::newRow(linkName(l)) << int(l);
    }
    void wholeTranscriptOnEveryLink()
    {
        QFETCH(int, linkKind);
        QVERIFY(startLink(Link(linkKind)));
        std::vector<float> out(4096);
        const TraceCaptureOutcome o = AcquirePhaseTrace(CurrentTraceSetup(), voltageOf(0), out.data(), hooks());
        QVERIFY(o.ok());
        QCOMPARE(settled(), armedTranscript("fetch:arr:volt?"));
        QVERIFY(o.periodUs && qFuzzyCompare(*o.periodUs, 10.4f));
        QCOMPARE(seen.busyOn, 1);
        QVERIFY(seen.busyOff >= 1);
        const QVector<float> rec = src->state().trace.volt[0];
        for (int k = 0; k < 4096; ++k)
            QCOMPARE(out[size_t(k)], rec[k]);
        if (link == Link::Gpib) {
            // The fetch ran with the board at 3 s, which went back to 1 s
            // before the closing commands.
            const QStringList calls = bus->calls();
            const int slow = int(calls.indexOf("ibtmo 0 12"));
            const int back = int(calls.indexOf("ibtmo 0 11", slow));
            QVERIFY(slow >= 0 && back > slow);
            QVERIFY(back < calls.indexOf(QRegularExpression("^Send 0 1 \\*cls.*")));
            QCOMPARE(bus->boardTimeoutCode(0), 11);
        }
        if (link == Link::Lan)
            QCOMPARE(gLanTimeout, 1000);
    }

    // A reply that does not complete is a failed capture on every link: the
    // buffer keeps what it held, no extremes come back, the operator is told
    // why, and the exchange is still finished with "*cls". A fetch that got
    // no reply at all leaves the record missing instead, told once by the
    // run.
    void unusableRepliesFailTheCapture_data()
    {
        QTest::addColumn<int>("linkKind");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("why");
        for (Link l : allLinks()) {
            QTest::addRow("%s, cut short", linkName(l)) << int(l) << "cut"
                                                         << "The data block was cut short: 993 of 16384 bytes arrived.";
            QTest::addRow("%s, no block", linkName(l)) << int(l) << "garbage" << "The reply is not a data block.";
            QTest::addRow("%s, NaN sample", linkName(l)) << int(l) << "nan"
                                                          << "Sample 100 of the record is not a number.";
            QTest::addRow("%s, no reply", linkName(l)) << int(l) << "silent" << "No data block arrived in time.";
        }
    }
    void unusableRepliesFailTheCapture()
    {
        QFETCH(int, linkKind);
        QFETCH(QString, fault);
        QFETCH(QString, why);
        QVERIFY(startLink(Link(linkKind)));
        putSpecialRecord();
        const QVector<float> rec = specialRecord(0);
        const QByteArray whole = emu::traceBlockReply(rec, 0, 16, false);
        if (fault == "cut")
            src->overrideReply("fetc:arr:volt?", whole.left(1000), true);
        else if (fault == "garbage")
            src->overrideReply("fetc:arr:volt?", "-222,\"Data out of range\"");
        else if (fault == "nan")
            src->withState([](EmulatedSource::State& s) { s.trace.volt[0][100] = std::nanf(""); });
        else
            src->overrideReply("fetc:arr:volt?", QByteArray(), true);  // nothing at all comes back
        std::vector<float> out(4096, 5.0f);
        const TraceCaptureOutcome o = AcquirePhaseTrace(CurrentTraceSetup(), voltageOf(0), out.data(), hooks());
        QCOMPARE(o.error, why);
        QVERIFY(std::all_of(out.begin(), out.end(), [](float v) { return v == 5.0f; }));
        if (fault == "silent") {
            // No reply is no fault of the record: it is missing, the
            // transfer told as failed; the box is the caller's to show once.
            QCOMPARE(int(o.status), int(TraceCaptureOutcome::Status::Missing));
            QCOMPARE(dlg->messages(), QStringList());
            QCOMPARE(o.message, "The waveform record of phase A could not be read:\r\n" + why);
            QCOMPARE(seen.status.last(), QString("Error transfering waveform data!"));
        } else {
            QCOMPARE(int(o.status), int(TraceCaptureOutcome::Status::Failed));
            QCOMPARE(dlg->messages(), QStringList{"The waveform record of phase A could not be read:\r\n" + why});
            QCOMPARE(seen.status.last(), QString("Error transfering waveform data!"));
        }
        // A block that did not come whole, or a reply that is none, may
        // still be on its way: the probe puts the link back in step before
        // anything more is read (on GPIB a device clear, which the source
        // does not log).
        QStringList expected{"fetch:arr:volt?", "*cls", "*cls", checked("syst:err?")};
        if (fault != "nan" && link != Link::Gpib)
            expected.insert(1, exchange::ProbeLine(1));
        QCOMPARE(settled().mid(14), expected);
    }

    // The interval the source reports back replaces the requested one only
    // when it is a number above 0 and below 1 s; a reply that is none is
    // asked for once more, and when that is none either the requested
    // interval stays.
    void readBackInterval_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("times");  // how often the override answers
        QTest::addColumn<float>("period");
        QTest::addColumn<int>("queries");
        // 20 us is asked for; the source works at 20.8 us.
        QTest::newRow("taken") << QByteArray() << 0 << 20.8f << 1;
        QTest::newRow("0, then a good one") << QByteArray("0") << 1 << 20.8f << 2;
        QTest::newRow("0 twice") << QByteArray("0") << 2 << 20.0f << 2;
        QTest::newRow("negative twice") << QByteArray("-1.04E-05") << 2 << 20.0f << 2;
        QTest::newRow("1 s twice") << QByteArray("1") << 2 << 20.0f << 2;
        QTest::newRow("above 1 s twice") << QByteArray("+2.5E+00") << 2 << 20.0f << 2;
        QTest::newRow("NaN twice") << QByteArray("NaN") << 2 << 20.0f << 2;
        QTest::newRow("text twice") << QByteArray("-113,\"Undefined header\"") << 2 << 20.0f << 2;
        // Positive, but 0 or a denormal once in microseconds.
        QTest::newRow("6E-113 twice") << QByteArray("6E-113") << 2 << 20.0f << 2;
        QTest::newRow("1E-45 twice") << QByteArray("1E-45") << 2 << 20.0f << 2;
        QTest::newRow("no reply") << QByteArray("") << 1 << 20.0f << 1;
    }
    void readBackInterval()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, times);
        QFETCH(float, period);
        QFETCH(int, queries);
        QVERIFY(startLink(Link::Lan));
        gWaveAcqPeriod = 20.0f;
        if (times > 0)
            src->overrideReply("sens:swe:tint?", reply, false, times);
        TraceCapture c = voltageOf(0);
        c.arm = false;
        std::vector<float> out(4096);
        const TraceCaptureOutcome o = AcquirePhaseTrace(CurrentTraceSetup(), c, out.data(), hooks());
        QVERIFY(o.ok());
        QCOMPARE(o.periodUs.value_or(20.0f), period);
        QCOMPARE(settled().count("sens:swe:tint?"), queries);
        QVERIFY(settled().contains("sens:swe:tint 0.0000200"));
    }

    void dcModeArmsWithoutPhaseSync()
    {
        QVERIFY(startLink(Link::Lan));
        gOutputMode = OutputMode::Dc;
        gWaveAcqOffset = -10;
        std::vector<float> out(4096);
        TraceCapture c = voltageOf(2);
        c.kind = TraceQuantity::Current;
        QVERIFY(AcquirePhaseTrace(CurrentTraceSetup(), c, out.data(), hooks()).ok());
        QCOMPARE(settled(), (QStringList{"syst:err?", "sens:swe:tint 0.0000104", "sens:swe:tint?",
                                         "sens:swe:offs -0.010", "syst:err?", "trig:acq:sour sync", "syst:err?",
                                         "inst:coup none;:inst:nsel 3", "syst:err?", "inst:nsel 1;:meas:volt:dc?",
                                         "init:seq3", "fetch:arr:curr?", "*cls", "*cls", "syst:err?"}));
        QCOMPARE(src->state().trace.sweepOffset, QString("-0.010"));
        QCOMPARE(src->state().trace.acqSource, QString("SYNC"));
    }

    // Captures armed by a transient run, and the later captures of a pass,
    // only select the phase and fetch.
    void notArmedOnlyFetches_data()
    {
        QTest::addColumn<bool>("transient");
        QTest::addColumn<bool>("arm");
        QTest::newRow("armed by a transient run") << true << true;
        QTest::newRow("second capture of a pass") << false << false;
    }
    void notArmedOnlyFetches()
    {
        QFETCH(bool, transient);
        QFETCH(bool, arm);
        QVERIFY(startLink(Link::Lan));
        gWaveAcqMode = transient;
        std::vector<float> out(4096);
        QVERIFY(AcquirePhaseTrace(CurrentTraceSetup(), voltageOf(1, arm), out.data(), hooks()).ok());
        QCOMPARE(settled(), (QStringList{"syst:err?", "sens:swe:tint 0.0000104", "sens:swe:tint?",
                                         "inst:coup none;:inst:nsel 2", "syst:err?", "fetch:arr:volt?", "*cls", "*cls",
                                         "syst:err?"}));
        QCOMPARE(src->state().trace.starts, 0);
    }

    // A set-up command the source refuses ends the capture at once: the
    // command and the error are shown, nothing is started or fetched and
    // "*cls" is not sent.
    void refusedSetUpEndsTheCapture()
    {
        QVERIFY(startLink(Link::Lan));
        TraceCapture c = voltageOf(0);
        c.trigPhaseDeg = 400;
        std::vector<float> out(4096, 3.0f);
        const TraceCaptureOutcome o = AcquirePhaseTrace(CurrentTraceSetup(), c, out.data(), hooks());
        QCOMPARE(int(o.status), int(TraceCaptureOutcome::Status::Refused));
        const QString error = "\r\n-222,\"Data out of range\"";
        QCOMPARE(dlg->messages(), QStringList{"trig:sync:phas 400.0\r\n" + error});
        QCOMPARE(seen.status.last(), error);
        QCOMPARE(settled().mid(5), (QStringList{"trig:sync:sour phase", "syst:err?", "trig:sync:phas 400.0",
                                                "syst:err?", "syst:err?"}));
        QVERIFY(std::all_of(out.begin(), out.end(), [](float v) { return v == 3.0f; }));
    }

    // On RS-232 the read ends when the operator presses Abort: the hook is
    // asked on every turn and the read stops at the turn it says so.
    void serialReadStopsOnAbort()
    {
        QVERIFY(startLink(Link::Serial));
        TraceTransferTimeouts().serialFloorMs = 60000;
        src->overrideReply("fetc:arr:volt?", QByteArray(), true);
        TraceHooks h = hooks();
        int asked = 0;
        bool cleared = false;
        h.clearAbort = [&] { cleared = true; };
        h.abortRequested = [&] { return ++asked == 3; };
        std::vector<float> out(4096, 1.0f);
        const TraceCaptureOutcome o = AcquirePhaseTrace(CurrentTraceSetup(), voltageOf(0), out.data(), h);
        QVERIFY(cleared);
        QCOMPARE(asked, 3);
        QVERIFY(!o.ok());
        QCOMPARE(o.error, QString("The transfer was stopped by the operator."));
        QVERIFY(dlg->messages().isEmpty());
        QCOMPARE(seen.status.last(), QString("Acquisition aborted by the operator."));
        QCOMPARE(out[0], 1.0f);
    }

    // The bus monitor shows the start of the reply: 7 characters of a raw
    // record, 32 of a text one.
    void replyStartInTheBusMonitor_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("length");
        QTest::newRow("binary") << int(ArrayForm::Binary) << 7;
        QTest::newRow("hex") << int(ArrayForm::Hex) << 32;
    }
    void replyStartInTheBusMonitor()
    {
        QFETCH(int, form);
        QFETCH(int, length);
        QVERIFY(startLink(Link::Lan));
        setForm(ArrayForm(form));
        gWaveSettings.BufferSize = 8;
        BusTrace::instance().load();
        gMonitorCommands = true;
        putSpecialRecord();
        std::vector<float> out(4096);
        QVERIFY(AcquirePhaseTrace(CurrentTraceSetup(), voltageOf(0), out.data(), hooks()).ok());
        const QByteArray reply = emu::traceBlockReply(specialRecord(0), 0, 8, form == int(ArrayForm::Hex));
        const QStringList lines = BusTrace::instance().lines();
        const int at = int(lines.indexOf("fetch:arr:volt? 0,8"));
        QVERIFY(at >= 0);
        QCOMPARE(lines.value(at + 1), QString::fromLatin1(reply.left(length)));
    }
};

QTEST_MAIN(TestTraceAcquisition)
#include "tst_traceacquisition.moc"

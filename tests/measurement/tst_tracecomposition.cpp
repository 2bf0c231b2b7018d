/*
 * Drives AcquireWaveforms and UpdateTraceReadouts over a live link, then compares both ends of the
 * run: the commands the source logged and the TraceState left behind. A test starts the link, sets
 * up replies and settings, runs, and takes the log from settled() before comparing it. Expected
 * samples come from src->state(), so the arrays are held against the source's own trace.
 * runHooks() supplies the callbacks of a run and counts them in calls, which it resets, so the
 * counts belong to the latest run only.
 */
#include <QtTest>
#include <core/LinkHealth.h>
#include <measurement/TraceComposition.h>
#include <support/TraceLinkFixture.h>

// The acquisition run against the emulated source on LAN: which records a
// parameter captures and how they are composed, the readouts, continuous
// mode, and a failed capture that changes nothing.
class TestTraceComposition : public QObject, TraceLinkFixture {
    Q_OBJECT

    struct Calls {
        // Arguments of commandsEnabled in call order: a run that locks the commands and releases
        // them again leaves {false, true}.
        QList<bool> commands;
        int draws = 0;
        int readouts = 0;
        int passesLeft = 0;
        // Stays -1 if commandsEnabled is not called, which no test could mistake for a real delay
        // of 0 or 10.
        int cmdDelayInRun = -1;
    } calls;

    // The hooks hold this and count into calls, so a test reads the counts after the run and
    // before asking for new hooks.
    TraceRunHooks runHooks(int passes = 1)
    {
        calls = Calls();
        calls.passesLeft = passes;
        TraceRunHooks h;
        // Counts down before comparing, so passes is the total number of passes when the run asks
        // once after each: with 3 the answers are true, true, false.
        h.continuous = [this] { return --calls.passesLeft > 0; };
        h.commandsEnabled = [this](bool on) {
            calls.commands << on;
            // Overwritten on each call, so after {false, true} it holds the delay at the moment
            // the commands were released, not at the moment they were locked.
            calls.cmdDelayInRun = gCmdDelay;
        };
        h.draw = [this](std::optional<TraceParam>) { ++calls.draws; };
        h.readoutsChanged = [this] { ++calls.readouts; };
        return h;
    }

    // The phase counts from 0 here but from 1 on the wire: phase 1 shows up in the log as nsel 2.
    static TraceRunSettings runOf(TraceParam p, int phase = 0)
    {
        TraceRunSettings r;
        r.param = p;
        r.phase = phase;
        return r;
    }

    // The captures of a pass, as fetch queries and phase selections.
    QStringList capturesIn(const QStringList& log) const
    {
        QStringList out;
        // The spelling separates the two kinds of query: sample arrays are asked for with
        // "fetch:", readouts with "fetc:". Matching the longer form keeps the readouts out, though
        // the phase selection made for them still gets in.
        for (const QString& l : log)
            if (l.startsWith("fetch:") || l.startsWith("inst:coup none;:inst:nsel") || l == "init:seq3")
                out << l;
        return out;
    }

    // Several replies carry more digits than the readouts show, so rounding is tested too: 4.2346
    // becomes 4.235, 0.9876 becomes 0.988 and 1.234 becomes 1.23 %.
    void overrideReadouts()
    {
        const QList<QPair<QString, QByteArray>> replies = {
            {"fetc:volt:ac?", "119.87"},      {"fetc:curr:ac?", "4.2346"},    {"fetc:volt:harm:thd?", "1.234"},
            {"fetc:curr:cres?", "1.41"},      {"fetc:curr:harm:thd?", "5.5"}, {"fetc:pow:ac:pfac?", "0.9876"},
            {"fetc:pow:ac?", "480.5"},        {"fetc:volt:dc?", "-0.05"},     {"fetc:curr:dc?", "0.5"},
            {"fetc:pow:dc?", "12.5"}};
        for (const auto& r : replies)
            src->overrideReply(r.first, r.second);
    }

private slots:
    // Qt Test calls this after each test function and each data row, also when a failed check has
    // returned early, so the link is stopped in those cases as well.
    void cleanup() { stopLink(); }

    void threePhaseVoltageArmsOnce()
    {
        QVERIFY(startLink(Link::Lan));
        overrideReadouts();
        TraceState st;
        const TraceRunEnd end = AcquireWaveforms(st, runOf(TraceParam::ThreePhaseVoltage, 1), runHooks());
        QCOMPARE(int(end), int(TraceRunEnd::Done));
        const QStringList log = settled();
        // One init:seq3 for three fetches: the phases are read from a single acquisition and so
        // belong to the same moment.
        QCOMPARE(capturesIn(log), (QStringList{"inst:coup none;:inst:nsel 1", "init:seq3", "fetch:arr:volt?",
                                               "inst:coup none;:inst:nsel 2", "fetch:arr:volt?",
                                               "inst:coup none;:inst:nsel 3", "fetch:arr:volt?",
                                               "inst:coup none;:inst:nsel 2"}));  // the readouts of phase B
        const EmulatedSource::State s = src->state();
        // The phases lie one after another, 4096 samples each, so sample k of phase p is at p *
        // 4096 + k. A step of 97 checks 43 samples of each phase instead of all 4096.
        for (int p = 0; p < 3; ++p)
            for (int k = 0; k < 4096; k += 97)
                QCOMPARE(st.threeVolt[size_t(p * 4096 + k)], s.trace.volt[size_t(p)][k]);
        QCOMPARE(st.traceTitle, QString("Three phase Voltage"));
        QCOMPARE(st.sampleCount, 4096);
        QCOMPARE(calls.commands, (QList<bool>{false, true}));
        // The run raises the global command delay to 10 and has to put it back to 0, or later
        // commands would go on being slowed.
        QCOMPARE(calls.cmdDelayInRun, 10);
        QCOMPARE(gCmdDelay, 0);
        QCOMPARE(calls.draws, 1);
        QVERIFY(st.paramClickEnabled);
        // The readouts of the phase chosen, in the order they are asked for.
        const int at = int(log.lastIndexOf("inst:coup none;:inst:nsel 2"));
        // Skips two entries, the selection itself and the one logged after it, which dcReadouts
        // shows to be syst:err?.
        QCOMPARE(log.mid(at + 2), (QStringList{"fetc:volt:ac?", "fetc:curr:ac?", "fetc:volt:harm:thd?",
                                               "fetc:curr:cres?", "fetc:curr:harm:thd?", "fetc:pow:ac:pfac?",
                                               "fetc:pow:ac?", "fetc:volt:dc?"}));
        // The array has its own order, not that of the queries: the DC voltage is asked for last
        // but stands second, and the power factor is asked for before the power but stands last.
        QCOMPARE(st.readouts, (std::array<QString, 8>{"119.87", "-0.05", "1.23 %", "4.235", "1.410", "5.50 %",
                                                       "480.50", "0.988"}));
    }

    // A split-phase source has no phase B: its part of the record is
    // missing, never what the array held before.
    void splitPhaseLeavesPhaseBMissing()
    {
        QVERIFY(startLink(Link::Lan));
        TraceState st;
        // Old values only in the middle third, samples 4096 to 8191, where phase B would go.
        std::fill(st.threeCurr.begin() + 4096, st.threeCurr.begin() + 8192, 42.0f);
        TraceRunSettings run = runOf(TraceParam::ThreePhaseCurrent);
        run.splitPhase = true;
        QCOMPARE(int(AcquireWaveforms(st, run, runHooks())), int(TraceRunEnd::Done));
        // Only the first five entries matter here; the selection made for the readouts follows
        // them.
        QCOMPARE(capturesIn(settled()).mid(0, 5), (QStringList{"inst:coup none;:inst:nsel 1", "init:seq3",
                                                               "fetch:arr:curr?", "inst:coup none;:inst:nsel 3",
                                                               "fetch:arr:curr?"}));
        QVERIFY(std::all_of(st.threeCurr.begin() + 4096, st.threeCurr.begin() + 8192,
                            [](float v) { return trace::IsMissing(v); }));
        // Phase C keeps its place at 8192 and does not move up into the gap.
        QCOMPARE(st.threeCurr[8192 + 10], src->state().trace.curr[2][10]);
    }

    void powerAndBoth()
    {
        QVERIFY(startLink(Link::Lan));
        // Two blocks of 256 samples, hence "0,2" in the queries and 512 samples to compare.
        gWaveSettings.BufferSize = 2;
        TraceState st;
        QCOMPARE(int(AcquireWaveforms(st, runOf(TraceParam::Power, 2), runHooks())), int(TraceRunEnd::Done));
        // Current is fetched before voltage, the reverse of what Both does below, and the phase is
        // selected again before the second fetch.
        QCOMPARE(capturesIn(settled()).mid(0, 5), (QStringList{"inst:coup none;:inst:nsel 3", "init:seq3",
                                                               "fetch:arr:curr? 0,2", "inst:coup none;:inst:nsel 3",
                                                               "fetch:arr:volt? 0,2"}));
        const EmulatedSource::State s = src->state();
        float max = -1e30f, min = 1e30f;
        for (int k = 0; k < 512; ++k) {
            // Power has no query of its own: it is the product of the two records, sample by
            // sample, and its extremes cover just these 512 samples.
            const float p = s.trace.curr[2][k] * s.trace.volt[2][k];
            QCOMPARE(st.power[size_t(k)], p);
            max = std::max(max, p);
            min = std::min(min, p);
        }
        QCOMPARE(st.powerMax, max);
        QCOMPARE(st.powerMin, min);
        QCOMPARE(st.traceTitle, QString("Power phase C"));
        // Without this the captures of the Power run would still head the log and be compared
        // instead.
        src->clearLog();
        QCOMPARE(int(AcquireWaveforms(st, runOf(TraceParam::Both, 0), runHooks())), int(TraceRunEnd::Done));
        QCOMPARE(capturesIn(settled()).mid(0, 5), (QStringList{"inst:coup none;:inst:nsel 1", "init:seq3",
                                                               "fetch:arr:volt? 0,2", "inst:coup none;:inst:nsel 1",
                                                               "fetch:arr:curr? 0,2"}));
        // The second run armed the source again, so its samples are compared with the state read
        // after it.
        const EmulatedSource::State s2 = src->state();
        QCOMPARE(st.both[0], s2.trace.volt[0][0]);
        QCOMPARE(st.both[511], s2.trace.volt[0][511]);
        // Current follows straight after the voltage actually fetched, at 512 and not at 4096, so
        // the split moves with the buffer size.
        QCOMPARE(st.both[512 + 100], s2.trace.curr[0][100]);
        QCOMPARE(st.traceTitle, QString("Volt & Curr phase A"));
    }

    // Continuous mode repeats the pass, re-arming each time, until it is
    // switched off.
    void continuousPasses()
    {
        QVERIFY(startLink(Link::Lan));
        TraceState st;
        QCOMPARE(int(AcquireWaveforms(st, runOf(TraceParam::Voltage), runHooks(3))), int(TraceRunEnd::Done));
        QCOMPARE(settled().count("init:seq3"), 3);
        QCOMPARE(calls.draws, 3);
        QCOMPARE(calls.readouts, 3);
    }

    // A capture that fails ends the run, also in continuous mode. The pass
    // started from empty arrays: the record that came is shown, the one cut
    // short is missing (never the trace before), with no extremes, and the
    // graph is drawn so.
    void failedCaptureLeavesItsRecordMissing()
    {
        QVERIFY(startLink(Link::Lan));
        TraceState st;
        // Values a failed pass must not leave behind. Each differs from what the run should
        // produce, so a leftover would be noticed.
        std::fill(st.volt.begin(), st.volt.end(), 1.5f);
        std::fill(st.curr.begin(), st.curr.end(), 1.5f);
        std::fill(st.both.begin(), st.both.end(), 2.5f);
        st.voltMax = st.currMax = 9;
        st.voltMin = st.currMin = -9;
        st.traceTitle = "Voltage phase A";
        st.captureTime = "earlier";
        st.paramClickEnabled = false;
        // The header announces 1024 bytes and none follow, so the voltage record arrives whole and
        // only the current one fails.
        src->overrideReply("fetc:arr:curr?", "#41024", true);
        // Five passes are on offer, so the single init:seq3 below shows that the failure ended the
        // run, not the hook.
        const TraceRunEnd end = AcquireWaveforms(st, runOf(TraceParam::Both), runHooks(5));
        QCOMPARE(int(end), int(TraceRunEnd::Failed));
        QCOMPARE(settled().count("init:seq3"), 1);
        const auto missing = [](float v) { return trace::IsMissing(v); };
        const auto record = src->state().trace.volt[0];
        for (int k = 0; k < 4096; k += 97) {
            QCOMPARE(st.volt[size_t(k)], record[k]);
            QCOMPARE(st.both[size_t(k)], record[k]);
        }
        QVERIFY(std::all_of(st.curr.begin(), st.curr.end(), missing));
        QVERIFY(std::all_of(st.both.begin() + 4096, st.both.end(), missing));
        QCOMPARE(st.currMax, 0.0f);
        QCOMPARE(st.currMin, 0.0f);
        // The preset was 9, so a value above 100 must come from the new record.
        QVERIFY(st.voltMax > 100.0f);
        QCOMPARE(st.traceTitle, QString("Volt & Curr phase A"));
        QVERIFY(st.captureTime != "earlier");
        QCOMPARE(calls.draws, 1);
        // The commands are released and the delay restored on this way out too.
        QCOMPARE(calls.commands, (QList<bool>{false, true}));
        // Still the false set above; the completed run in threePhaseVoltageArmsOnce ends with
        // true.
        QVERIFY(!st.paramClickEnabled);
        QCOMPARE(gCmdDelay, 0);
        QCOMPARE(dlg->messages().size(), 1);
    }

    void dcReadouts_data()
    {
        QTest::addColumn<float>("firmware");
        QTest::addColumn<QString>("powerQuery");
        QTest::addColumn<QString>("power");
        // The two rows sit on either side of the limit. 0.25 is exact as a float, so the second
        // row tests the limit itself. The different replies, 480.5 and 12.5, show which query was
        // used.
        QTest::newRow("before 0.25") << 0.24f << "fetc:pow:ac?" << "480.50";
        QTest::newRow("from 0.25") << 0.25f << "fetc:pow:dc?" << "12.50";
    }
    void dcReadouts()
    {
        QFETCH(float, firmware);
        QFETCH(QString, powerQuery);
        QFETCH(QString, power);
        QVERIFY(startLink(Link::Lan));
        overrideReadouts();
        gOutputMode = OutputMode::Dc;
        TraceState st;
        UpdateTraceReadouts(st, 0, CurrentTraceSetup(), firmware);
        QCOMPARE(settled(), (QStringList{"inst:coup none;:inst:nsel 1", "syst:err?", "fetc:curr:dc?", powerQuery,
                                         "fetc:volt:dc?"}));
        // Only three readouts are asked for in DC mode. The other five get fixed texts, as 1.414
        // and 1.000 show: the replies set up for those two were 1.41 and 0.9876.
        QCOMPARE(st.readouts, (std::array<QString, 8>{"0.00", "-0.05", "0.00 %", "0.500", "1.414", "0.00 %", power,
                                                       "1.000"}));
    }

    // A reply that is no number, or none at all, blanks its readout: the
    // reading of the pass before (or of another phase) never passes for
    // this one's, on the window or in the trace file. The others are read.
    void missingReadoutIsBlank()
    {
        QVERIFY(startLink(Link::Lan));
        overrideReadouts();
        src->overrideReply("fetc:curr:cres?", "Command error");
        src->overrideReply("fetc:pow:ac?", QByteArray(), true);
        TraceState st;
        // Fills all eight, so a readout that was skipped instead of blanked would still show
        // 9.999.
        st.readouts.fill("9.999");
        UpdateTraceReadouts(st, 0, CurrentTraceSetup(), 0.3f);
        QCOMPARE(st.readouts, (std::array<QString, 8>{"119.87", "-0.05", "1.23 %", "4.235", "", "5.50 %", "",
                                                       "0.988"}));
        // One unanswered query must not count as a lost link, or the readouts after it would not
        // be read.
        QVERIFY(!LinkIsDown());
    }
};

// The moc file included below needs the complete class, so it has to come after it.
QTEST_MAIN(TestTraceComposition)
#include "tst_tracecomposition.moc"

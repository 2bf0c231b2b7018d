#include <QtTest>
#include <core/Exchange.h>
#include <core/Lan.h>
#include <measurement/EutCapture.h>
#include <support/TraceLinkFixture.h>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

// One waveform capture of the EUT measurements against the emulated source
// on LAN, RS-232 and GPIB: the commands of the first capture of a set and of
// the later ones, the records it decodes in both array forms, the bounds of
// its block window, the failures that leave the buffer as it was, and the
// simulated waveform without a link.
class TestEutCapture : public QObject, TraceLinkFixture {
    Q_OBJECT

    QStringList statusSeen;

    TraceHooks hooks()
    {
        statusSeen.clear();
        TraceHooks h;
        h.status = [this](const QString& t) { statusSeen << t; };
        return h;
    }

    static quint32 bits(float v)
    {
        quint32 b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    }

    static QList<Link> allLinks() { return {Link::Lan, Link::Serial, Link::Gpib}; }

    // The commands of a capture of phase `phase` (1-based in the commands).
    QStringList transcript(bool setup, int phase, const QString& fetch, bool dc = false) const
    {
        QStringList t{checked("syst:err?")};
        if (setup) {
            if (!dc)
                t << "trig:sync:sour phase" << "trig:sync:phas 0";
            t << "trig:acq:sour sync";
        }
        t << checked("inst:coup none;:inst:nsel " + QString::number(phase)) << checked("syst:err?");
        if (setup)
            t << "init:seq3";
        t << fetch << "*cls" << "*cls" << checked("syst:err?");
        return t;
    }

private slots:
    void cleanup() { stopLink(); }

    void fetchQueryAndBlockBounds()
    {
        QCOMPARE(EutFetchQuery(false, 0, 16), QString("fetc:arr:volt?"));
        QCOMPARE(EutFetchQuery(true, 0, 1), QString("fetc:arr:curr? 0,1"));
        QCOMPARE(EutFetchQuery(false, 3, 16), QString("fetc:arr:volt? 3,16"));
        QCOMPARE(EutCaptureBlocks(0, ArrayForm::Binary), 1);
        QCOMPARE(EutCaptureBlocks(16, ArrayForm::Binary), 16);
        QCOMPARE(EutCaptureBlocks(40, ArrayForm::Binary), 16);
        QCOMPARE(EutCaptureBlocks(16, ArrayForm::Hex), trace::MaxBlocks(ArrayForm::Hex));

        // The acquisition wait at 10.4 us and 45 Hz: 42.6 ms of record,
        // 22.2 ms of period and 10 ms; the record alone or the whole sum
        // rounded down.
        TraceSetup s;
        s.periodUs = 10.4f;
        s.freqMin = 45;
        QCOMPARE(EutAcquisitionDelayMs(s, TableCaptureOptions()), 42.0 + 1000.0 / 45.0 + 10.0);
        QCOMPARE(EutAcquisitionDelayMs(s, Ms704CaptureOptions()), 74.0);
        s.freqMin = 0;
        QCOMPARE(EutAcquisitionDelayMs(s, Ms704CaptureOptions()), 52.0);
        QCOMPARE(TableCaptureOptions().lanTimeoutMs, 3000);
        QVERIFY(TableCaptureOptions().lanSettleWait);
        QCOMPARE(Ms704CaptureOptions().lanTimeoutMs, 6000);
        QVERIFY(!Ms704CaptureOptions().lanSettleWait);
    }

    // The first capture of a set arms the synchronised trigger and starts the
    // acquisition; a later one selects its phase and fetches. Every link,
    // both array forms: the samples come back bit for bit, nothing past the
    // fetched blocks is touched, and the time-outs are back at their usual
    // values afterwards.
    void capturesOnEveryLink_data()
    {
        QTest::addColumn<int>("linkKind");
        QTest::addColumn<int>("form");
        QTest::addColumn<bool>("setup");
        QTest::addColumn<int>("blocks");
        for (Link l : allLinks())
            for (ArrayForm f : {ArrayForm::Binary, ArrayForm::Hex})
                for (bool setup : {true, false})
                    QTest::addRow("%s, %s, %s", linkName(l), f == ArrayForm::Hex ? "hex" : "binary",
                                  setup ? "first capture" : "later capture")
                        << int(l) << int(f) << setup << (setup ? 2 : trace::MaxBlocks(f));
    }
    void capturesOnEveryLink()
    {
        QFETCH(int, linkKind);
        QFETCH(int, form);
        QFETCH(bool, setup);
        QFETCH(int, blocks);
        QVERIFY(startLink(Link(linkKind)));
        setForm(ArrayForm(form));
        putSpecialRecord();
        std::vector<float> out(4096, 77.0f);
        const EutCaptureOutcome o =
            CaptureEutWaveform(CurrentEutCaptureSetup(), {setup, TraceQuantity::Current, 1, blocks},
                               TableCaptureOptions(), out.data(), hooks());
        QVERIFY2(o.ok(), qPrintable(o.error));
        const int n = blocks * 256;
        QCOMPARE(o.samples, n);
        QVector<float> want = specialRecord(1);
        for (int k = 0; k < n; ++k)
            QCOMPARE(bits(out[size_t(k)]), bits(-want[k]));
        if (n < 4096)
            QCOMPARE(out[size_t(n)], 77.0f);
        QCOMPARE(settled(), transcript(setup, 2, EutFetchQuery(true, 0, blocks)));
        QCOMPARE(statusSeen, (QStringList{"Retrieving Current waveform for phase B", "Ready..."}));
        QVERIFY(dlg->shown.isEmpty());
        QCOMPARE(src->state().trace.starts, setup ? 1 : 0);
        if (setup)
            QCOMPARE(src->state().trace.acqSource, QString("SYNC"));
        if (link == Link::Lan)
            QCOMPARE(gLanTimeout, 1000);
        if (link == Link::Gpib)
            QCOMPARE(bus->boardTimeoutCode(0), 11);
    }

    // The block window: the whole record asks for the bare query; a window
    // that would run past the record's end slides back inside it; a count
    // above what the form carries is cut to it.
    void blockWindow_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<QString>("fetch");
        QTest::newRow("whole record") << 0 << 16 << "fetc:arr:volt?";
        QTest::newRow("offset kept") << 3 << 2 << "fetc:arr:volt? 3,2";
        QTest::newRow("slides back") << 15 << 2 << "fetc:arr:volt? 14,2";
        QTest::newRow("negative offset") << -4 << 1 << "fetc:arr:volt? 0,1";
        QTest::newRow("too many blocks") << 0 << 40 << "fetc:arr:volt?";
    }
    void blockWindow()
    {
        QFETCH(int, offset);
        QFETCH(int, blocks);
        QFETCH(QString, fetch);
        QVERIFY(startLink(Link::Lan));
        gWaveSettings.BufferOffset = offset;
        std::vector<float> out(4096);
        QVERIFY(CaptureEutWaveform(CurrentEutCaptureSetup(), {false, TraceQuantity::Voltage, 0, blocks},
                                   TableCaptureOptions(), out.data(), hooks())
                    .ok());
        QCOMPARE(settled().value(3), fetch);
    }

    void dcModeArmsWithoutPhaseSync()
    {
        QVERIFY(startLink(Link::Gpib));
        gOutputMode = OutputMode::Dc;
        std::vector<float> out(4096);
        QVERIFY(CaptureEutWaveform(CurrentEutCaptureSetup(), {true, TraceQuantity::Voltage, 0, 1},
                                   Ms704CaptureOptions(), out.data(), hooks())
                    .ok());
        QCOMPARE(settled(), transcript(true, 1, "fetc:arr:volt? 0,1", true));
    }

    // A reply that does not complete fails the capture on every link: the
    // buffer keeps what it held, the operator is told why, the status says
    // the transfer failed, and the exchange is still closed with "*cls".
    void failedCaptureKeepsTheBuffer_data()
    {
        QTest::addColumn<int>("linkKind");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("why");
        for (Link l : allLinks()) {
            QTest::addRow("%s, cut short", linkName(l)) << int(l) << "cut"
                                                         << "The data block was cut short: 994 of 1024 bytes arrived.";
            QTest::addRow("%s, no block", linkName(l)) << int(l) << "garbage" << "The reply is not a data block.";
            QTest::addRow("%s, no reply", linkName(l)) << int(l) << "silent" << "No data block arrived in time.";
            QTest::addRow("%s, other array form", linkName(l))
                << int(l) << "form" << "The record holds 2048 bytes where 1024 were asked for.";
        }
    }
    void failedCaptureKeepsTheBuffer()
    {
        QFETCH(int, linkKind);
        QFETCH(QString, fault);
        QFETCH(QString, why);
        QVERIFY(startLink(Link(linkKind)));
        putSpecialRecord();
        const QByteArray whole = emu::traceBlockReply(specialRecord(0), 0, 1, false);
        if (fault == "cut")
            src->overrideReply("fetc:arr:volt? 0,1", whole.left(1000), true);
        else if (fault == "garbage")
            src->overrideReply("fetc:arr:volt? 0,1", "-222,\"Data out of range\"");
        else if (fault == "form")
            src->withState([](EmulatedSource::State& s) { s.arrayMode = "ASC"; });
        else
            src->overrideReply("fetc:arr:volt? 0,1", QByteArray(), true);
        std::vector<float> out(4096, 5.0f);
        const EutCaptureOutcome o = CaptureEutWaveform(CurrentEutCaptureSetup(), {false, TraceQuantity::Voltage, 0, 1},
                                                       TableCaptureOptions(), out.data(), hooks());
        QCOMPARE(int(o.status), int(EutCaptureOutcome::Status::Failed));
        QCOMPARE(o.error, why);
        QVERIFY(std::all_of(out.begin(), out.end(), [](float v) { return v == 5.0f; }));
        QCOMPARE(dlg->messages(), QStringList{"The voltage waveform of phase A could not be read:\r\n" + why});
        QCOMPARE(statusSeen.last(), QString("Error transfering waveform data!"));
        // A block that did not come whole, or a reply that is none, may
        // still be on its way: the probe puts the link back in step before
        // anything more is read (on GPIB a device clear, which the source
        // does not log).
        QStringList expected = transcript(false, 1, "fetc:arr:volt? 0,1");
        if (fault != "form" && link != Link::Gpib)
            expected.insert(expected.indexOf("fetc:arr:volt? 0,1") + 1, exchange::ProbeLine(1));
        QCOMPARE(settled(), expected);
        if (link == Link::Lan)
            QCOMPARE(gLanTimeout, 1000);
    }

    // A source that stops answering fails all six captures of a three-phase
    // set: one box tells of them, the records are missing (never what they
    // held before), and the first reason is returned. A set that arrives
    // fills voltage and current halves of each phase, the rest of each
    // array starts empty, and shows nothing.
    void setOfCapturesReportsOnce()
    {
        QVERIFY(startLink(Link::Lan));
        putSpecialRecord();
        std::array<QVector<float>, 3> waves;
        for (auto& w : waves)
            w = QVector<float>(4096, 7.0f);
        auto waveOf = [&](int p) -> QVector<float>& { return waves[size_t(p)]; };
        const QString ok = CaptureEutSet(CurrentEutCaptureSetup(), 3, 1, TableCaptureOptions(), waveOf, hooks());
        QCOMPARE(ok, QString());
        QVERIFY(dlg->shown.isEmpty());
        for (const auto& w : waves) {
            QVERIFY(std::any_of(w.begin(), w.begin() + 256, [](float v) { return v != 7.0f; }));
            QVERIFY(std::any_of(w.begin() + 256, w.begin() + 512, [](float v) { return v != 7.0f; }));
            QVERIFY(std::all_of(w.begin(), w.begin() + 512, [](float v) { return std::isfinite(v); }));
            QVERIFY(std::all_of(w.begin() + 512, w.end(), [](float v) { return v == 0.0f; }));
        }

        for (auto& w : waves)
            w.fill(7.0f);
        src->overrideReply("fetc:arr:volt? 0,1", QByteArray(), true);
        src->overrideReply("fetc:arr:curr? 0,1", QByteArray(), true);
        const QString why = "No data block arrived in time.";
        QCOMPARE(CaptureEutSet(CurrentEutCaptureSetup(), 3, 1, TableCaptureOptions(), waveOf, hooks()), why);
        QCOMPARE(dlg->messages(), QStringList{"The voltage waveform of phase A could not be read:\r\n" + why +
                                              "\r\n\r\n6 of the 6 waveforms of this measurement could not be read."});
        for (const auto& w : waves) {
            QVERIFY(std::all_of(w.begin(), w.begin() + 512, [](float v) { return trace::IsMissing(v); }));
            QVERIFY(std::all_of(w.begin() + 512, w.end(), [](float v) { return v == 0.0f; }));
        }
    }

    // A phase selection the source refuses ends the capture: the command
    // and the source's error are shown, nothing is started or fetched, and
    // the buffer keeps what it held.
    void refusedPhaseSelection()
    {
        QVERIFY(startLink(Link::Lan));
        src->withState([](EmulatedSource::State& s) { s.eut.refusedPhase = 3; });
        std::vector<float> out(4096, 3.0f);
        const EutCaptureOutcome o = CaptureEutWaveform(CurrentEutCaptureSetup(), {true, TraceQuantity::Voltage, 2, 1},
                                                       TableCaptureOptions(), out.data(), hooks());
        QCOMPARE(int(o.status), int(EutCaptureOutcome::Status::Refused));
        const QString error = "\r\n-221,\"Settings conflict\"";
        QCOMPARE(dlg->messages(), QStringList{"inst:coup none;:inst:nsel 3\r\n" + error});
        QCOMPARE(statusSeen.last(), error);
        QCOMPARE(settled(), (QStringList{"syst:err?", "trig:sync:sour phase", "trig:sync:phas 0", "trig:acq:sour sync",
                                         "inst:coup none;:inst:nsel 3", "syst:err?", "syst:err?"}));
        QCOMPARE(src->state().trace.starts, 0);
        QVERIFY(std::all_of(out.begin(), out.end(), [](float v) { return v == 3.0f; }));
    }

    // In a set, each capture whose phase selection is refused tells it in
    // its own box (no icon), not gathered into the set's one box of failed
    // transfers; its records are missing, the other phases are captured.
    void refusedSelectionToldPerCapture()
    {
        QVERIFY(startLink(Link::Lan));
        putSpecialRecord();
        src->withState([](EmulatedSource::State& s) { s.eut.refusedPhase = 2; });
        std::array<QVector<float>, 3> waves;
        for (auto& w : waves)
            w = QVector<float>(4096, 7.0f);
        auto waveOf = [&](int p) -> QVector<float>& { return waves[size_t(p)]; };
        const QString error = "\r\n-221,\"Settings conflict\"";
        QCOMPARE(CaptureEutSet(CurrentEutCaptureSetup(), 3, 1, TableCaptureOptions(), waveOf, hooks()), error);
        const QString box = "inst:coup none;:inst:nsel 2\r\n" + error;
        QCOMPARE(dlg->messages(), (QStringList{box, box}));
        for (const auto& shown : dlg->shown) {
            QCOMPARE(shown.caption, gAppTitle);
            QCOMPARE(int(shown.icon), int(MsgIcon::None));
        }
        QVERIFY(std::all_of(waves[1].begin(), waves[1].begin() + 512, [](float v) { return trace::IsMissing(v); }));
        for (int p : {0, 2})
            QVERIFY(std::any_of(waves[size_t(p)].begin(), waves[size_t(p)].begin() + 512,
                                [](float v) { return v != 7.0f; }));
    }

    // Without a link: the programmed waveform from 0 degrees of the phase
    // angle, zeros before the trigger for a negative offset (the offset in
    // ms over the interval in us), noise from the random source with the
    // output off.
    void simulatedWaveform()
    {
        setUpFixture(LanFixture::Start::Nothing);
        gInterfaceType = LinkKind::None;
        gOutputMode = OutputMode::Ac;
        gOutputOn = RelayState::Closed;
        gFrequency = 400;
        gWaveAcqPeriod = 10.4f;
        gWaveAcqOffset = 0;
        gPhaseSettings[0].ACVolt = 115;
        gPhaseSettings[0].CurrLimit = 5;
        gPhaseSettings[0].PhaseAngle = 0;
        std::vector<float> out(4096, 9.0f);
        QVERIFY(CaptureEutWaveform(CurrentEutCaptureSetup(), {true, TraceQuantity::Voltage, 0, 1},
                                   TableCaptureOptions(), out.data(), hooks())
                    .ok());
        QCOMPARE(out[0], 0.0f);
        const float peak = *std::max_element(out.begin(), out.begin() + 256);
        QVERIFY(peak > 160.0f && peak <= 162.7f);
        QCOMPARE(out[256], 9.0f);
        QCOMPARE(statusSeen, (QStringList{"Retrieving Voltage waveform for phase A", "Ready..."}));

        // 1 ms before the trigger at 10.4 us a sample: 96 samples of zeros.
        gWaveAcqOffset = -1;
        gPhaseSettings[0].PhaseAngle = 90;
        QVERIFY(CaptureEutWaveform(CurrentEutCaptureSetup(), {true, TraceQuantity::Voltage, 0, 2},
                                   TableCaptureOptions(), out.data(), hooks())
                    .ok());
        QVERIFY(std::all_of(out.begin(), out.begin() + 96, [](float v) { return v == 0.0f; }));
        QVERIFY(out[96] > 162.0f);

        gOutputOn = RelayState::Open;
        int draws = 0;
        QVERIFY(CaptureEutWaveform(CurrentEutCaptureSetup(), {true, TraceQuantity::Current, 0, 1},
                                   TableCaptureOptions(), out.data(), hooks(), [&draws] { return (++draws % 10) / 10.0; })
                    .ok());
        QCOMPARE(draws, 256);
        QCOMPARE(out[0], float(0.1 * 0.5 - 0.25));
        QVERIFY(std::all_of(out.begin(), out.begin() + 256, [](float v) { return v >= -0.25f && v < 0.25f; }));

        // An AC+DC output gives the same pure sine waves as AC: no offset
        // from its DC volts on either quantity.
        gOutputOn = RelayState::Closed;
        gWaveAcqOffset = 0;
        gPhaseSettings[0].PhaseAngle = 0;
        gPhaseSettings[0].DCVolt = 28;
        for (const TraceQuantity kind : {TraceQuantity::Voltage, TraceQuantity::Current}) {
            std::array<std::vector<float>, 2> byMode;
            for (int m = 0; m < 2; ++m) {
                gOutputMode = m == 0 ? OutputMode::Ac : OutputMode::AcDc;
                byMode[size_t(m)].assign(4096, 9.0f);
                QVERIFY(CaptureEutWaveform(CurrentEutCaptureSetup(), {true, kind, 0, 1}, TableCaptureOptions(),
                                           byMode[size_t(m)].data(), hooks())
                            .ok());
            }
            QCOMPARE(byMode[1], byMode[0]);
        }
        tearDownFixture();
    }
};

QTEST_MAIN(TestEutCapture)
#include "tst_eutcapture.moc"

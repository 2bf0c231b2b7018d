#include <QtTest>
#include <compliance/tables/EutAcquisition.h>
#include <compliance/tables/MeasData.h>
#include <compliance/tables/TableRun.h>
#include <core/Exchange.h>
#include <core/LinkHealth.h>
#include <harness/TableSteps.h>
#include <support/PressWhen.h>
#include <compliance/tables/profiles/B787Profile.h>
#include <compliance/tables/profiles/Do160Profile.h>
#include <core/Lan.h>
#include <measurement/EutCapture.h>
#include <support/TraceLinkFixture.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

using namespace tables;

// The EUT measurements of a test-table window against the emulated source:
// the whole command transcript of one measurement set (one and three
// phases, with the advanced-features option, AC and DC), the sweep over a
// group's test frequencies with an abort in the middle, the peak reset, and
// what a failed capture, a short harmonic reply and a data file that cannot
// be written leave behind; the simulated readings without a link.
class TestEutAcquisition : public QObject, TraceLinkFixture {
    Q_OBJECT

    // Records what the window would show.
    struct View : EutAcquisitionView {
        QStringList status;
        QList<QPair<bool, bool>> acquiring;
        int shown = 0;
        QList<int> peaks;
        std::function<void(const QString&)> onStatus;
        void setStatus(const QString& text) override
        {
            status << text;
            if (onStatus)
                onStatus(text);
        }
        void setAcquiring(bool a, bool sweep) override { acquiring.append({a, sweep}); }
        void showReadings(const EutReadings&, bool) override { ++shown; }
        void peakReset(int phase) override { peaks << phase; }
    };

    std::unique_ptr<QTemporaryDir> tmp;  // a fresh folder for each test
    EutReadings readings;
    View view;

    ProfileBinding binding() const { return {&Do160Profile(), &Do160Hooks()}; }

    QString dataFile(const char* tag) const { return tmp->filePath(QString("MeasData_DO160_") + tag + ".txt"); }

    static DistortionLimits limits(double ithd)
    {
        DistortionLimits l;
        l.fileFound = true;
        l.ithd = ithd;
        l.ithdText = QString::number(ithd, 'f', 1);
        return l;
    }

    // No link: the readings are simulated from the programmed steady state.
    void simulatedSource()
    {
        setUpFixture(LanFixture::Start::Nothing);
        gInterfaceType = LinkKind::None;
        gOutputMode = OutputMode::Ac;
        gOutputOn = RelayState::Closed;
        gOptions[Option::Advanced] = true;
        gFrequency = 400;
        gWaveAcqPeriod = 10.4f;
        for (auto& p : gPhaseSettings) {
            p.ACVolt = 115;
            p.CurrLimit = 5;
            p.PhaseAngle = 0;
        }
    }

    void startSource(Link l = Link::Lan)
    {
        QVERIFY(startLink(l));
        gOptions[Option::Advanced] = true;
        gFrequency = 400;
        readings = EutReadings();
        view = View();
        src->withState([](EmulatedSource::State& s) {
            s.out.frequency = 400;
            for (auto& p : s.out.phases) {
                p.acVolt = 115;
                p.current = 5;
            }
        });
        src->clearLog();
    }

    // The commands of one capture (as the capture's own test spells them).
    QStringList capture(bool setup, int phase, const char* kind, bool dc = false) const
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
        t << QString("fetc:arr:%1? 0,1").arg(kind) << "*cls" << "*cls" << checked("syst:err?");
        return t;
    }

    QStringList scalars(int phase, bool dc = false) const
    {
        QStringList t;
        if (phase == 1 && !dc)
            t << checked("fetc:freq?");
        t << checked("inst:coup none;:inst:nsel " + QString::number(phase)) << checked("syst:err?");
        if (dc)
            return t << checked("meas:volt:dc?") << checked("fetc:curr:dc?") << checked("fetc:pow:dc?")
                     << checked("meas:curr:ampl:max?");
        return t << checked("meas:volt:ac?") << checked("fetc:curr:ac?") << checked("fetc:pow:ac:app?")
                 << checked("meas:curr:ampl:max?") << checked("fetc:pow:ac:pfac?") << checked("fetc:curr:harm:thd?")
                 << checked("fetc:volt:harm:thd?");
    }

private slots:
    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
    }
    void cleanup()
    {
        stopLink();
        gOptions[Option::Advanced] = false;
        gOutputMode = OutputMode::Ac;
    }

    // One measurement set with the advanced option: the phase A voltage
    // capture arms and starts the one acquisition, the others fetch from
    // it; then the spectra, the scalars and "inst:coup all". The record of
    // each phase holds N volts then N amperes as the source sent them.
    void measurementSetTranscript_data()
    {
        QTest::addColumn<bool>("three");
        QTest::addColumn<int>("linkKind");
        QTest::newRow("single phase, LAN") << false << int(Link::Lan);
        QTest::newRow("three phase, LAN") << true << int(Link::Lan);
        QTest::newRow("three phase, GPIB") << true << int(Link::Gpib);
        QTest::newRow("single phase, RS-232") << false << int(Link::Serial);
    }
    void measurementSetTranscript()
    {
        QFETCH(bool, three);
        QFETCH(int, linkKind);
        startSource(Link(linkKind));
        EutAcquisition acq(binding(), readings, &view);
        acq.dataFolder = tmp->path();
        acq.setLimits(limits(10.0));
        QCOMPARE(acq.acquire(three, 2), QString());

        const int phases = three ? 3 : 1;
        QStringList want{checked("freq?")};
        for (int p = 1; p <= phases; ++p)
            want << capture(p == 1, p, "volt") << capture(false, p, "curr");
        for (int p = 1; p <= phases; ++p)
            want << checked(QString("inst:nsel %1;:fetc:arr:curr:harm?").arg(p))
                 << checked(QString("inst:nsel %1;:fetc:arr:volt:harm?").arg(p));
        for (int p = 1; p <= phases; ++p)
            want << scalars(p);
        want << "inst:coup all";
        const QStringList got = settled();
        if (got != want)
            qWarning().noquote() << got.join("|");
        QCOMPARE(got, want);

        QCOMPARE(readings.samplesPerChannel, 256);
        const EmulatedSource::State st = src->state();
        for (int p = 0; p < phases; ++p) {
            for (int k : {0, 17, 255}) {
                QCOMPARE(readings.data.waveform[p][k], st.trace.volt[p][k]);
                QCOMPARE(readings.data.waveform[p][256 + k], st.trace.curr[p][k]);
            }
            QCOMPARE(readings.data.phaseScalars[p][0], QString("115.00"));
            QVERIFY(readings.current(p).measuredOrders < 0);
            QVERIFY(readings.current(p).values.at(1) > 0);
        }
        QCOMPARE(readings.data.totals[0], QString("400.0"));
        QCOMPARE(readings.data.totals[2], three ? QString("-- %") : QString());
        QCOMPARE(readings.power.leadLimitText, QString("n/a"));
        QVERIFY(acq.frequencyMeasured[2]);
        QVERIFY(!acq.frequencyMeasured[3]);
        // The file's 26 records and nothing after them: this window judges
        // no power factor and its file keeps no power-factor record.
        QFile f(dataFile("400_Hz"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines.size(), 27);  // 26 records, each ended by CR LF
        QCOMPARE(lines[24], QByteArray("\"Phase C Voltage Spectrum Data\"\r"));
        QCOMPARE(lines[25].count(','), 40);
        QVERIFY(lines[26].isEmpty());
        QVERIFY(dlg->shown.isEmpty());
        QCOMPARE(view.acquiring, (QList<QPair<bool, bool>>{{true, false}, {false, false}}));
    }

    // DC mode: no frequency query, one block, the trigger without phase
    // synchronisation, no spectra, the DC forms of the scalar queries and no
    // power factor or distortion queries.
    void dcMeasurementSet()
    {
        startSource();
        gOutputMode = OutputMode::Dc;
        src->withState([](EmulatedSource::State& s) { s.out.mode = "DC"; });
        EutAcquisition acq(binding(), readings, &view);
        acq.dataFolder = tmp->path();
        QCOMPARE(acq.acquire(false, 0), QString());
        QStringList want;
        want << capture(true, 1, "volt", true) << capture(false, 1, "curr", true) << scalars(1, true)
             << "inst:coup all";
        QCOMPARE(settled(), want);
        QCOMPARE(readings.data.totals[0], QString("DC"));
        QVERIFY(QFile::exists(dataFile("DC")));
    }

    // A capture that fails leaves that part of the phase's record missing,
    // never the samples of the measurement before (an empty field of the
    // file); the measurement goes on, its file is written, and the failure
    // is told and given back.
    void failedCaptureLeavesItsPartMissing()
    {
        startSource();
        readings.data.normalise(MeasDataLayoutOf(Do160Profile()));
        readings.data.waveform[0].fill(7.0f);
        src->overrideReply("fetc:arr:volt? 0,1", "-222,\"Data out of range\"");
        EutAcquisition acq(binding(), readings, &view);
        acq.dataFolder = tmp->path();
        QCOMPARE(acq.acquire(false, 2), QString("The reply is not a data block."));
        QVERIFY(std::all_of(readings.data.waveform[0].begin(), readings.data.waveform[0].begin() + 256,
                            [](float v) { return trace::IsMissing(v); }));
        QVERIFY(std::all_of(readings.data.waveform[0].begin() + 512, readings.data.waveform[0].end(),
                            [](float v) { return v == 0.0f; }));
        QCOMPARE(readings.data.waveform[0][256], src->state().trace.curr[0][0]);
        QCOMPARE(readings.data.waveform[0][300], src->state().trace.curr[0][44]);
        QCOMPARE(dlg->messages(), QStringList{"The voltage waveform of phase A could not be read:\r\n"
                                              "The reply is not a data block."});
        QVERIFY(view.status.contains("Error transfering waveform data!"));
        const MeasDataRead back = ReadMeasDataFile(dataFile("400_Hz"), MeasDataLayoutOf(Do160Profile()), MeasBlocks::All);
        QVERIFY2(back.ok(), qPrintable(back.error));
        QVERIFY(trace::IsMissing(back.record.waveform[0][0]) && trace::IsMissing(back.record.waveform[0][255]));
        QCOMPARE(back.record.waveform[0][256], src->state().trace.curr[0][0]);
    }

    // A harmonic reply shorter than the spectrum marks the orders it did not
    // carry as not measured (0), instead of repeating its last value.
    void shortHarmonicReply()
    {
        startSource();
        src->withState([](EmulatedSource::State& s) { s.harmonics.valueCount = 3; });
        EutAcquisition acq(binding(), readings, &view);
        acq.dataFolder = tmp->path();
        QCOMPARE(acq.acquire(false, 2), QString());
        const Spectrum& c = readings.current(0);
        QCOMPARE(c.measuredOrders, 2);
        QVERIFY(c.measured(2));
        QVERIFY(!c.measured(3));
        QVERIFY(c.values.at(2) == 0.0f || c.values.at(2) != c.values.at(3));
        QVERIFY(std::all_of(c.values.begin() + 3, c.values.end(), [](float v) { return v == 0.0f; }));
        QCOMPARE(readings.data.currentSpectrum[0].mid(3), QVector<float>(38, 0.0f));
        QCOMPARE(readings.voltage(0).measuredOrders, 2);

        // A reply whose first field is empty measured no harmonic at all.
        src->overrideReply("fetc:arr:curr:harm?", ",115.2,0.3");
        QCOMPARE(acq.acquire(false, 2), QString());
        QCOMPARE(readings.current(0).measuredOrders, 0);
        QVERIFY(!readings.current(0).measured(1));
        QCOMPARE(readings.current(0).values, QVector<float>(41, 0.0f));
    }

    // A current spectrum that did not come (the source answers every other
    // query) is this acquisition's missing spectrum: not measured, empty
    // fields in the data file (never 0, which reads back as a measured 0 A
    // spectrum), never the spectrum of the acquisition before; read back,
    // it is not measured again, and the status names it.
    void unansweredHarmonicReply()
    {
        startSource();
        EutAcquisition acq(binding(), readings, &view);
        acq.dataFolder = tmp->path();
        QCOMPARE(acq.acquire(false, 2), QString());
        QVERIFY(readings.current(0).values.at(1) > 0.0f);
        src->overrideReply("fetc:arr:curr:harm?", QByteArray(), true);
        QCOMPARE(acq.acquire(false, 2), QString());
        QCOMPARE(readings.current(0).measuredOrders, 0);
        QVERIFY(!readings.current(0).measured(1));
        QCOMPARE(readings.data.currentMissingFrom[0], 0);
        QVERIFY(readings.voltage(0).values.at(1) > 100.0f);  // the voltage spectrum came
        QVERIFY(dlg->shown.isEmpty());
        // The reply that did not come has the link put back in step, once.
        QCOMPARE(settled().filter("*idn?").size(), 1);
        QCOMPARE(view.status.last(), QString("No reading came of: phase A current spectrum; what depends on it is "
                                             "not measured (n/a)."));
        QFile file(dataFile("400_Hz"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> records = file.readAll().split('\n');
        QCOMPARE(records.at(15), QByteArray(40, ',') + "\r");  // phase A's current spectrum: 41 empty fields
        QVERIFY(records.at(17).startsWith("0,"));          // its voltage spectrum came (no DC part)
        const MeasDataRead back = ReadMeasDataFile(dataFile("400_Hz"), MeasDataLayoutOf(Do160Profile()), MeasBlocks::All);
        QVERIFY2(back.ok(), qPrintable(back.error));
        QCOMPARE(back.record.currentMissingFrom[0], 0);
        QCOMPARE(back.record.voltageMissingFrom[0], -1);
        EutReadings shown;
        TakeStoredReadings(shown, back, 10.4);
        QVERIFY(!shown.current(0).measured(1));
    }

    // A harmonic reply holding a number no single value can carry is
    // reported; that spectrum keeps what it held and the set goes on.
    void unreadableHarmonicReply()
    {
        startSource();
        readings.data.currentSpectrum[0] = QVector<float>(41, 2.5f);
        src->overrideReply("fetc:arr:curr:harm?", "1.0,1e39,0.3");
        EutAcquisition acq(binding(), readings, &view);
        acq.dataFolder = tmp->path();
        QCOMPARE(acq.acquire(false, 2), QString());
        QCOMPARE(dlg->shown.size(), 1);
        QCOMPARE(dlg->shown.at(0).icon, MsgIcon::Critical);
        QVERIFY(dlg->shown.at(0).text.startsWith("Error in Measure_Harm_Data\r\n"));
        QCOMPARE(readings.current(0).values, QVector<float>(41, 2.5f));
        QCOMPARE(readings.data.currentSpectrum[0], QVector<float>(41, 2.5f));
        QVERIFY(readings.voltage(0).values.at(1) > 100.0f);
        QVERIFY(acq.frequencyMeasured[2]);
    }

    // Without the advanced-features option: no waveform, spectrum or
    // distortion reading is taken, the data file still gets all three
    // blocks with what the arrays held.
    void withoutAdvancedOption()
    {
        startSource();
        gOptions[Option::Advanced] = false;
        readings.data.normalise(MeasDataLayoutOf(Do160Profile()));
        readings.data.waveform[0].fill(4.0f);
        readings.data.currentSpectrum[0].fill(1.5f);
        EutAcquisition acq(binding(), readings, &view);
        acq.dataFolder = tmp->path();
        acq.setLimits(limits(10.0));
        QCOMPARE(acq.acquire(false, 2), QString());
        QStringList want{checked("freq?"), checked("fetc:freq?"), checked("inst:coup none;:inst:nsel 1"),
                         checked("syst:err?"), checked("meas:volt:ac?"), checked("fetc:curr:ac?"),
                         checked("fetc:pow:ac:app?"), checked("meas:curr:ampl:max?"), checked("fetc:pow:ac:pfac?"),
                         "inst:coup all"};
        QCOMPARE(settled(), want);
        QCOMPARE(readings.thd, Verdict::NotMeasured);
        const MeasDataRead back = ReadMeasDataFile(dataFile("400_Hz"), MeasDataLayoutOf(Do160Profile()), MeasBlocks::All);
        QVERIFY2(back.ok(), qPrintable(back.error));
        QCOMPARE(back.record.waveform[0].at(100), 4.0f);
        QCOMPARE(back.record.currentSpectrum[0].at(7), 1.5f);
        QCOMPARE(back.record.phaseScalars[0][0], QString("115.00"));
    }

    // A distortion reading that did not come is never a pass.
    void missingDistortionIsNotAPass()
    {
        startSource();
        src->overrideReply("fetc:curr:harm:thd?", "");
        EutAcquisition acq(binding(), readings, &view);
        acq.dataFolder = tmp->path();
        acq.setLimits(limits(10.0));
        QCOMPARE(acq.acquire(false, 2), QString());
        QCOMPARE(readings.data.phaseScalars[0][5], QString("n/a"));
        QCOMPARE(readings.thd, Verdict::NotMeasured);
        QCOMPARE(readings.data.totals[4], QString("n/a"));
    }

    // The old data file stays whole while the set is measured and is
    // replaced at the end; a file that cannot be written leaves the old one,
    // says so and does not mark the frequency measured.
    void dataFileReplacedOnlyWhenWritten()
    {
        startSource();
        const QString path = dataFile("400_Hz");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old data\r\n");
        }
        QStringList seenDuring;
        view.onStatus = [&](const QString&) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                seenDuring << QString::fromLatin1(f.readAll());
        };
        EutAcquisition acq(binding(), readings, &view);
        acq.dataFolder = tmp->path();
        QCOMPARE(acq.acquire(false, 2), QString());
        QVERIFY(!seenDuring.isEmpty());
        QVERIFY(std::all_of(seenDuring.begin(), seenDuring.end(), [](const QString& s) { return s == "old data\r\n"; }));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith("\"Frequency\",\"Total VA\""));

        // The 450 Hz file's place is taken by a folder: it cannot be written.
        QVERIFY(QDir(tmp->path()).mkdir("MeasData_DO160_450_Hz.txt"));
        const QString error = acq.acquire(false, 3);
        QVERIFY(!error.isEmpty());
        QVERIFY(!acq.frequencyMeasured[3]);
        QCOMPARE(dlg->messages().size(), 1);
        QVERIFY(dlg->messages().at(0).startsWith("Error occurred in module AcquireMeasData.\r\n"));
        QVERIFY(QFileInfo(dataFile("450_Hz")).isDir());
    }

    void resetPeak_data()
    {
        QTest::addColumn<bool>("three");
        QTest::addColumn<int>("phaseLimit");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QList<int>>("phases");
        QTest::newRow("single phase") << false << 120 << QStringList{"meas:curr:ampl:reset"} << QList<int>{0};
        QTest::newRow("three phase") << true << 120
                                     << QStringList{"inst:nsel 1;:meas:curr:ampl:res", "inst:nsel 2;:meas:curr:ampl:res",
                                                    "inst:nsel 3;:meas:curr:ampl:res"}
                                     << QList<int>{0, 1, 2};
        QTest::newRow("split phase") << true << 180
                                     << QStringList{"inst:nsel 1;:meas:curr:ampl:res", "inst:nsel 3;:meas:curr:ampl:res"}
                                     << QList<int>{0, 2};
    }
    void resetPeak()
    {
        QFETCH(bool, three);
        QFETCH(int, phaseLimit);
        QFETCH(QStringList, sent);
        QFETCH(QList<int>, phases);
        startSource();
        gPhaseLimit = phaseLimit;
        EutAcquisition acq(binding(), readings, &view);
        readings.data.phaseScalars[1][3] = "9.99";
        acq.resetPeak(three);
        QCOMPARE(settled(), sent);
        QCOMPARE(view.peaks, phases);
        for (int p : phases)
            QCOMPARE(readings.data.phaseScalars[p][3], QString("0.00"));
        if (!phases.contains(1))
            QCOMPARE(readings.data.phaseScalars[1][3], QString("9.99"));
        QCOMPARE(src->state().meas.peakResets, sent.size());
        gPhaseLimit = 120;
    }

    // The sweep of a wide-frequency group: each entry is selected, settles
    // and is measured; an abort during the settling at 450 Hz still measures
    // 450 Hz and ends the sweep; the entry in use before is selected again.
    void sweepWithAbort()
    {
        setUpFixture(LanFixture::Start::Nothing);
        QuickWaitClock quick;
        gInterfaceType = LinkKind::None;
        gOutputOn = RelayState::Closed;
        gOptions[Option::Advanced] = true;
        gFrequency = 400;
        EutAcquisition acq(binding(), readings, &view);
        acq.dataFolder = tmp->path();
        acq.random = [] { return 0.5; };
        view.onStatus = [&](const QString& t) {
            if (t.contains("450_Hz"))
                acq.requestAbort();
        };
        QList<int> selected;
        const QString result = acq.autoAcquire(4, 2, false, [&](int e) {
            selected << e;
            return e;
        });
        QCOMPARE(result, QString());
        QCOMPARE(selected, (QList<int>{1, 2, 3, 2}));
        QCOMPARE(view.status.filter("Measuring EUT").size(), 3);
        QCOMPARE(view.status.filter("Measuring EUT").last(),
                 QString("Measuring EUT Performance Data at 450_Hz, please wait..."));
        QCOMPARE(view.status.last(), QString("Data acquisition completed."));
        QVERIFY(acq.frequencyMeasured[1] && acq.frequencyMeasured[2] && acq.frequencyMeasured[3]);
        QVERIFY(!acq.frequencyMeasured[4]);
        QVERIFY(QFile::exists(dataFile("450_Hz")));
        QVERIFY(!QFile::exists(dataFile("500_Hz")));
        QCOMPARE(view.acquiring.first(), qMakePair(true, true));
        QCOMPARE(view.acquiring.last(), qMakePair(false, false));
        QVERIFY(!acq.acquiring());

        // A narrow-frequency group visits 360 to 700 Hz; the abort is cleared.
        view = View();
        selected.clear();
        acq.autoAcquire(2, 2, false, [&](int e) {
            selected << e;
            return e;
        });
        QCOMPARE(selected, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 2}));

        // A fixed-frequency group measures once at the entry in use.
        view = View();
        selected.clear();
        acq.autoAcquire(0, 2, false, [&](int e) {
            selected << e;
            return e;
        });
        QCOMPARE(selected, QList<int>{2});
        QCOMPARE(view.status, (QStringList{"Acquiring EUT Data at 400_Hz, please wait...",
                                           "Retrieving Voltage waveform for phase A", "Ready...",
                                           "Retrieving Current waveform for phase A", "Ready...",
                                           "Data acquisition completed."}));
        tearDownFixture();
    }

    // Abort pressed during the measurement a run takes at its end, over LAN
    // with late replies (in the first capture's transfer, or in a scalar
    // reading's wait): the measurement stops there; the captures, spectra
    // and readings still to come are not tried, so no refusal opens a box.
    // One status says so; the run's closing steps and the measurement's own
    // (coupling back to all phases) are all the source gets; no data file is
    // written, no frequency marked measured, and the readings stay as they
    // were.
    void abortDuringTheRunsMeasurement_data()
    {
        QTest::addColumn<QString>("pressedIn");
        QTest::newRow("first capture") << "fetc:arr:volt? 0,1";
        QTest::newRow("phase B scalars") << "inst:coup none;:inst:nsel 2";
    }
    void abortDuringTheRunsMeasurement()
    {
        QFETCH(QString, pressedIn);
        startSource();
        gThreePhase = PhaseMode::Three;
        src->setThreePhase(true);
        gOutputMode = OutputMode::Ac;
        readings.data.totals[0] = "earlier";
        EutAcquisition acq(binding(), readings, &view);
        acq.dataFolder = tmp->path();
        acq.setLimits(limits(10.0));
        RecordingTableView runView;
        TableRun run(Do160(), &runView);
        RunOptions options;
        options.autoAcquire = true;
        src->setReplyDelay(120);
        qsizetype atPress = -1;
        qsizetype measuredFrom = -1;  // the source's log as the measurement began
        PressOnce press([&] { return measuredFrom >= 0 && src->log().mid(measuredFrom).contains(pressedIn); },
                        [&] {
                            atPress = src->log().size();
                            // The window's Abort.
                            acq.requestAbort();
                            run.abort();
                        });
        const RunOutcome outcome = run.run(Do160ThreeSteps("0.2"), 1, options, tableSource(), [&] {
            measuredFrom = src->log().size();
            acq.acquire(true, 2);
        });
        QVERIFY2(atPress >= 0, "the press did not come during the measurement");
        QStringList after = settled().mid(atPress);
        src->setReplyDelay(0);
        after.removeIf(exchange::IsProbeLine);
        const QStringList closing{"abort", "inst:coup all", "syst:err?"};
        for (const QString& line : after)
            QVERIFY2(closing.contains(line), qPrintable("not a closing step: " + line + "\n" + after.join("\n")));
        QVERIFY(after.contains("abort") && after.contains("inst:coup all"));
        QVERIFY(src->state().out.coupled);
        QVERIFY2(dlg->shown.isEmpty(), qPrintable(dlg->messages().join(" | ")));
        QCOMPARE(view.status.last(), QString("Acquisition aborted by the operator."));
        QVERIFY(!runView.statuses.contains("Test Completed."));
        QCOMPARE(outcome, RunOutcome::Aborted);
        QCOMPARE(run.testResult(), kResultUserAbort);
        QVERIFY(!QFile::exists(dataFile("400_Hz")));
        QVERIFY(!acq.frequencyMeasured[2]);
        QCOMPARE(readings.data.totals[0], QString("earlier"));
        QVERIFY(!acq.acquiring());
    }

    // Without a link the readings come from the programmed output, the
    // random parts from the injected source.
    void simulatedReadings()
    {
        simulatedSource();
        EutAcquisition acq(binding(), readings, &view);
        acq.dataFolder = tmp->path();
        acq.random = [] { return 0.25; };
        acq.setLimits(limits(10.0));
        QCOMPARE(acq.acquire(true, 2), QString());
        QCOMPARE(readings.data.totals[0], QString("400.0 Hz"));
        QCOMPARE(readings.data.phaseScalars[0][0], QString("115.00"));
        QCOMPARE(readings.data.phaseScalars[0][1], QString("3.509"));
        QCOMPARE(readings.data.phaseScalars[1][2], QString("412.50"));
        QCOMPARE(readings.data.phaseScalars[2][3], QString("10.00"));
        QCOMPARE(readings.data.phaseScalars[0][4], QString("0.700"));
        QCOMPARE(readings.data.phaseScalars[0][5], QString("2.30"));
        QCOMPARE(readings.data.phaseScalars[0][6], QString("0.80"));
        QCOMPARE(readings.data.totals[1], QString("1237.5"));
        QCOMPARE(readings.data.totals[2], QString("-- %"));
        QCOMPARE(readings.data.totals[4], QString("Pass"));
        QCOMPARE(readings.current(0).values.at(1), 4.0f);
        QCOMPARE(readings.current(0).values.at(2), float(0.25 * 38 * 0.0001 * 5));
        QCOMPARE(readings.current(0).values.at(3), float(0.25 * 37 * 0.0003 * 5));
        QCOMPARE(readings.current(0).values.at(40), 0.0f);
        QCOMPARE(readings.voltage(0).values.at(1), float(0.8 * 115));
        QCOMPARE(readings.data.waveform[0][0], 0.0f);
        QVERIFY(readings.data.waveform[0][300] != 0.0f);  // the current half

        gOutputOn = RelayState::Open;
        QCOMPARE(acq.acquire(true, 2), QString());
        QCOMPARE(readings.data.phaseScalars[1][0], QString("0.05"));
        QCOMPARE(readings.data.phaseScalars[1][1], QString("0.000"));
        QCOMPARE(readings.data.phaseScalars[1][3], QString("0.15"));
        QCOMPARE(readings.data.totals[1], QString("0.0"));

        // One phase after three: no total and no unbalance, in the readings
        // and the file; the three-phase total is not left standing.
        QCOMPARE(acq.acquire(false, 2), QString());
        QCOMPARE(readings.data.totals[1], QString());
        QCOMPARE(readings.data.totals[2], QString());
        const MeasDataRead back =
            ReadMeasDataFile(dataFile("400_Hz"), MeasDataLayoutOf(Do160Profile()), MeasBlocks::Scalars);
        QVERIFY2(back.ok(), qPrintable(back.error));
        QCOMPARE(back.record.totals[1], QString());
        QCOMPARE(back.record.totals[2], QString());
        tearDownFixture();
    }

    // The simulated peak current by profile, mode and relay: twice the
    // current limit in the engine; in B787 the limit in AC and the current
    // read-out itself in DC, 0.05 A with the relay open in DC.
    void simulatedPeakCurrent_data()
    {
        QTest::addColumn<bool>("b787");
        QTest::addColumn<bool>("dc");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("peak");
        QTest::newRow("engine AC closed") << false << false << true << "10.00";
        QTest::newRow("engine DC closed") << false << true << true << "10.00";
        QTest::newRow("engine AC open") << false << false << false << "0.15";
        QTest::newRow("engine DC open") << false << true << false << "0.15";
        QTest::newRow("B787 AC closed") << true << false << true << "5.00";
        QTest::newRow("B787 DC closed") << true << true << true << "3.509";  // the current's own text
        QTest::newRow("B787 AC open") << true << false << false << "0.15";
        QTest::newRow("B787 DC open") << true << true << false << "0.05";
    }
    void simulatedPeakCurrent()
    {
        QFETCH(bool, b787);
        QFETCH(bool, dc);
        QFETCH(bool, closed);
        QFETCH(QString, peak);
        simulatedSource();
        gOutputMode = dc ? OutputMode::Dc : OutputMode::Ac;
        gOutputOn = closed ? RelayState::Closed : RelayState::Open;
        for (auto& p : gPhaseSettings)
            p.DCVolt = 28;
        EutAcquisition acq(b787 ? B787() : binding(), readings, &view);
        acq.dataFolder = tmp->path();
        acq.random = [] { return 0.25; };
        acq.setLimits(limits(10.0));
        QCOMPARE(acq.acquire(true, 2), QString());
        for (int p = 0; p < 3; ++p)
            QCOMPARE(readings.data.phaseScalars[size_t(p)][3], peak);
        tearDownFixture();
    }

    // Limits chosen by the measured total (after each acquisition) are in
    // place before the distortion is judged and stored.
    void limitsReloadedBeforeJudging()
    {
        simulatedSource();
        EutAcquisition acq(binding(), readings, &view);
        acq.dataFolder = tmp->path();
        acq.random = [] { return 0.25; };
        acq.setLimits(limits(10.0));
        QList<double> totals;
        acq.limitsAfterPower = [&] {
            QVERIFY(readings.power.totalVa);
            totals << *readings.power.totalVa;
            acq.setLimits(limits(*readings.power.totalVa > 1000 ? 1.0 : 10.0));
        };
        QCOMPARE(acq.acquire(true, 2), QString());
        QCOMPARE(totals, QList<double>{1237.5});
        QCOMPARE(readings.data.totals[3], QString("1.0"));
        QCOMPARE(readings.thd, Verdict::Fail);
        QCOMPARE(readings.data.totals[4], QString("Fail"));
        tearDownFixture();
    }
};

QTEST_MAIN(TestEutAcquisition)
#include "tst_eutacquisition.moc"

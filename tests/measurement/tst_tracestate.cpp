#include <QtTest>
#include <measurement/TraceAcquisition.h>
#include <measurement/TraceComposition.h>
#include <measurement/TracePrint.h>
#include <measurement/TraceState.h>
#include <platform/PlotView.h>
#include <cmath>

// The trace window's state without the window: entries, titles and time
// axis of the graph, statistics, the simulated record and the sample table.
class TestTraceState : public QObject {
    Q_OBJECT

    static WaveSettingsRec settings()
    {
        WaveSettingsRec w;
        w.Color = {10, 11, 12};
        w.YScale = {0, 2, 0};
        w.YMaximum = {425, 34, 5000};
        w.Grid = 1;
        w.BufferSize = 16;
        return w;
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void offsetEntry_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("three");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("below, single phase") << "-200" << false << -104 << "-104";
        QTest::newRow("within, three phase") << "-200" << true << -200 << "-200";
        QTest::newRow("below, three phase") << "-400" << true << -312 << "-312";
        QTest::newRow("above") << "2000" << false << 1000 << "1000";
        QTest::newRow("fraction rounds down") << "12.7" << false << 12 << "12";
        QTest::newRow("negative fraction rounds down") << "-0.5" << false << -1 << "-1";
        QTest::newRow("letters") << "abc" << false << 0 << "0";
    }
    void offsetEntry()
    {
        QFETCH(QString, typed);
        QFETCH(bool, three);
        QFETCH(int, value);
        QFETCH(QString, text);
        const OffsetEntry e = ApplyOffsetEntry(typed, three);
        QCOMPARE(e.value, value);
        QCOMPARE(e.text, text);
    }

    void offsetSpin()
    {
        QCOMPARE(StepOffset("1000", true, false).value, 1000);
        QCOMPARE(StepOffset("-104", false, false).value, -104);
        QCOMPARE(StepOffset("-104", false, true).value, -105);
        QCOMPARE(StepOffset("5", true, false).text, QString("6"));
        // Outside the range a step only moves towards it.
        QCOMPARE(StepOffset("1500", false, false).value, 1499);
        QCOMPARE(StepOffset("1500", true, false).value, 1500);
    }

    void periodEntry_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("three");
        QTest::addColumn<QString>("text");
        QTest::newRow("26: 2.5 steps round to 2") << "26" << false << "20.8";
        QTest::newRow("15.6: 1.5 steps round to 2") << "15.6" << false << "20.8";
        QTest::newRow("5 is one step") << "5" << false << "10.4";
        QTest::newRow("letters are one step") << "x" << false << "10.4";
        QTest::newRow("500 is ten steps") << "500" << false << "104.0";
        QTest::newRow("40, three phase") << "40" << true << "31.2";
        QTest::newRow("1000, three phase") << "1000" << true << "312.0";
    }
    void periodEntry()
    {
        QFETCH(QString, typed);
        QFETCH(bool, three);
        QFETCH(QString, text);
        const PeriodEntry e = ApplyPeriodEntry(typed, three);
        QCOMPARE(e.text, text);
        QCOMPARE(e.value, text.toFloat());
    }

    void periodSpin()
    {
        QCOMPARE(StepPeriod("20.8", true, false).text, QString("31.2"));
        QCOMPARE(StepPeriod("104.0", true, false).text, QString("104.0"));
        QCOMPARE(StepPeriod("20.8", false, false).text, QString("10.4"));
        QCOMPARE(StepPeriod("10.4", false, false).text, QString("10.4"));
        QCOMPARE(StepPeriod("31.2", true, true).text, QString("62.4"));
    }

    void timeAxis()
    {
        QMap<int, QString> l = TraceTimeLabels(4096, 10.4f, 0);
        QCOMPARE(l.size(), 11);
        QCOMPARE(l.value(0), QString("0.0 ms"));
        QCOMPARE(l.value(390), QString("4.1 ms"));
        QCOMPARE(l.value(780), QString("8.1 ms"));
        QCOMPARE(l.value(3900), QString("40.6 ms"));
        l = TraceTimeLabels(4096, 10.4f, -5);
        QCOMPARE(l.value(0), QString("-5.0 ms"));
        QCOMPARE(l.value(390), QString("-0.9 ms"));
        l = TraceTimeLabels(256, 10.4f, 0);
        QCOMPARE(l.keys(), (QList<int>{0, 24, 48, 72, 96, 120, 144, 168, 192, 216, 240}));
    }

    void titles_data()
    {
        QTest::addColumn<int>("param");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<int>("traces");
        QTest::newRow("current of phase B") << 1 << 0 << "Current for Phase B @ 50.00 Hz"
                                            << "Imax = 12.346 A, Imin = -12.300 A, Ipkpk= 24.65 A" << 1;
        QTest::newRow("the same in DC mode") << 1 << 1 << "Current for Phase B in DC mode."
                                             << "Imax = 12.346 A, Imin = -12.300 A, Ipkpk= 24.65 A" << 1;
        QTest::newRow("voltage") << 0 << 0 << "Voltage for Phase B @ 50.00 Hz"
                                 << "Vmax = 170.00 V, Vmin = -169.50 V, Vpkpk = 339.50 V" << 1;
        QTest::newRow("power") << 2 << 2 << "Power for Phase B @ 50.00 Hz"
                               << "Pmax = 2000.00 W, Pmin = -10.00 W, Ppkpk = 2010.00 W" << 1;
        QTest::newRow("both") << 3 << 0 << "Voltage for Phase B @ 50.00 Hz" << "" << 2;
        QTest::newRow("all phases, voltage") << 4 << 0 << "Three phase voltage @ 50.00 Hz" << "" << 3;
        QTest::newRow("all phases, current") << 5 << 1 << "Three phase current in DC mode." << "" << 3;
    }
    void titles()
    {
        QFETCH(int, param);
        QFETCH(int, mode);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(int, traces);
        TraceState st;
        st.selectedPhase = 1;
        st.captureFrequency = 50;
        st.sampleCount = 4096;
        st.sampleInterval = 10.4f;
        st.currMax = 12.3456f;
        st.currMin = -12.3f;
        st.voltMax = 170;
        st.voltMin = -169.5f;
        st.powerMax = 2000;
        st.powerMin = -10;
        const TraceGraphLayout g = TraceGraphFor(st, TraceParam(param), OutputMode(mode), settings(), 0);
        QCOMPARE(g.title, title);
        QCOMPARE(g.subtitle, subtitle);
        QCOMPARE(g.traces, traces);
        QCOMPARE(g.points, 4096);
        QCOMPARE(g.grid, 1);
    }

    void colourAndScalesOfTheTraces()
    {
        TraceState st;
        st.sampleCount = 256;
        WaveSettingsRec w = settings();
        TraceGraphLayout g = TraceGraphFor(st, TraceParam::Both, OutputMode::Ac, w, 0);
        QCOMPARE(g.colours[0], 10);
        QCOMPARE(g.colours[1], 11);
        QVERIFY(!g.leftFixed);
        QVERIFY(g.rightFixed);
        QCOMPARE(g.rightMaximum, 34.0f);
        QVERIFY(g.rightAxisVisible);
        QCOMPARE(g.labels, (QStringList{"Voltage", "Current"}));
        QCOMPARE(g.rightAxis, QString("Current"));
        w.Color[1] = 15;
        g = TraceGraphFor(st, TraceParam::ThreePhaseCurrent, OutputMode::Ac, w, 0);
        QCOMPARE(g.colours, (std::array<int, 3>{15, 0, 1}));
        QCOMPARE(g.labels, (QStringList{"Phase A", "Phase B", "Phase C"}));
        QCOMPARE(g.leftAxis, QString("Current"));
        QVERIFY(g.leftFixed);
        QVERIFY(!g.rightAxisVisible);
        g = TraceGraphFor(st, std::nullopt, OutputMode::Ac, w, 0);
        QCOMPARE(g.traces, 1);
        QVERIFY(!g.leftFixed);
        QCOMPARE(g.colours[0], 0);
    }

    // The graph shows the block trace after trace, against the right axis
    // for the current of Both, within the fixed scales.
    void drawsTheBlock()
    {
        TraceState st;
        st.sampleCount = 256;
        for (int k = 0; k < 512; ++k)
            st.both[size_t(k)] = float(k);
        WaveSettingsRec w = settings();
        w.YScale = {2, 2, 0};
        PlotView view;
        DrawTraceGraph(view, TraceGraphFor(st, TraceParam::Both, OutputMode::Ac, w, 0), st.both.data());
        QCOMPARE(view.seriesCount(), 2);
        QCOMPARE(view.pointCount(), 256);
        QCOMPARE(view.seriesValues(1).first(), 256.0);
        QCOMPARE(view.seriesValues(1).last(), 511.0);
        QCOMPARE(view.seriesColour(0), PlotView::paletteColour(10));
        QVERIFY(view.isFixedScale(PlotView::ValueAxis::Left));
        QVERIFY(view.isFixedScale(PlotView::ValueAxis::Right));
        QCOMPARE(view.backgroundColour(), QColor(Qt::black));
        QCOMPARE(view.pointLabels().value(24), QString("0.0 ms"));  // no interval yet
        QCOMPARE(view.grid(), PlotView::Grid::Horizontal);
    }

    void extremesStartFromTheFirstSample()
    {
        const float positive[] = {5, 7, 6};
        Extremes e = ExtremesOf(positive, 3);
        QCOMPARE(e.min, 5.0f);
        QCOMPARE(e.max, 7.0f);
        const float negative[] = {-5, -7, -6};
        e = ExtremesOf(negative, 3);
        QCOMPARE(e.max, -5.0f);
        QCOMPARE(e.min, -7.0f);
        // Power: every product negative still has a negative maximum.
        const float c[] = {1, 2, 3}, v[] = {-1, -2, -3};
        float p[3];
        e = ComposePower(c, v, 3, p);
        QCOMPARE(e.max, -1.0f);
        QCOMPARE(e.min, -9.0f);
        const float big[] = {300, 300}, bigv[] = {200, 300};
        e = ComposePower(big, bigv, 2, p);
        QCOMPARE(e.min, 60000.0f);
    }

    void simulatedRecord()
    {
        TraceSetup s;
        s.periodUs = 10.4f;
        s.frequency = 60;
        s.phases[1] = {120, 10, 120, 5};
        TraceCapture c;
        c.phase = 1;
        c.sampleIntervalUs = 10.4f;
        std::vector<float> out(4096, 99.0f);
        // Output off: noise within +-0.25.
        SimulatePhaseTrace(s, c, out.data());
        QVERIFY(std::all_of(out.begin(), out.end(), [](float v) { return v >= -0.25f && v < 0.25f; }));
        // Output on, offset -10 ms: 961 zeros, then the wave from the trigger angle.
        s.outputOn = true;
        s.offsetMs = -10;
        c.trigPhaseDeg = 30;
        SimulatePhaseTrace(s, c, out.data());
        QVERIFY(std::all_of(out.begin(), out.begin() + 961, [](float v) { return v == 0; }));
        QCOMPARE(out[961], float(120 * 1.414213562373 * std::sin(150 * 6.28318530718 / 360)));
        // Current leads by 45 degrees with the current limit's amplitude.
        c.kind = TraceQuantity::Current;
        s.offsetMs = 0;
        c.trigPhaseDeg = -120;
        SimulatePhaseTrace(s, c, out.data());
        QCOMPARE(out[0], float(10 * 1.414213562373 * std::sin(6.28318530718 / 8)));
        s.mode = OutputMode::AcDc;
        SimulatePhaseTrace(s, c, out.data());
        QCOMPARE(out[0], float(10 * 1.414213562373 * std::sin(6.28318530718 / 8) + 0.5));
        s.mode = OutputMode::Dc;
        SimulatePhaseTrace(s, c, out.data());
        QCOMPARE(out[100], 10.0f);
    }

    // The extremes of a simulated record cover the samples of the output
    // only: the zeros before the trigger are left out.
    void simulatedExtremes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("offsetMs");
        QTest::addColumn<float>("max");
        QTest::addColumn<float>("min");
        QTest::newRow("DC 28 V, offset -10 ms") << int(OutputMode::Dc) << -10 << 28.0f << 28.0f;
        QTest::newRow("DC 28 V, no offset") << int(OutputMode::Dc) << 0 << 28.0f << 28.0f;
        QTest::newRow("DC+AC, offset -10 ms") << int(OutputMode::AcDc) << -10 << 70.0f << -14.0f;
    }
    void simulatedExtremes()
    {
        QFETCH(int, mode);
        QFETCH(int, offsetMs);
        QFETCH(float, max);
        QFETCH(float, min);
        TraceSetup s;
        s.mode = OutputMode(mode);
        s.outputOn = true;
        s.offsetMs = offsetMs;
        s.phases[0] = {float(42 / 1.414213562373), 5, 0, 28};
        TraceCapture c;
        c.sampleIntervalUs = 10.4f;
        std::vector<float> out(size_t(s.samples()), 99.0f);
        const TraceCaptureOutcome o = AcquirePhaseTrace(s, c, out.data(), {});
        QVERIFY(o.ok());
        QVERIFY(std::fabs(o.extremes.max - max) < 0.01f);
        QVERIFY(std::fabs(o.extremes.min - min) < 0.01f);
        if (offsetMs < 0)
            QCOMPARE(out[0], 0.0f);  // the zeros are still in the record
    }

    void simulatedReadouts()
    {
        TraceState st;
        TraceSetup s;
        s.phases[2] = {230, 4, 0, 1.5};
        UpdateTraceReadouts(st, 2, s, 0.3f);
        QCOMPARE(st.readouts, (std::array<QString, 8>{"0.05", "0.00", "0.00 %", "0.150", "1.000", "0.00 %", "0.00",
                                                       "1.000"}));
        s.outputOn = true;
        UpdateTraceReadouts(st, 2, s, 0.3f);
        QCOMPARE(st.readouts, (std::array<QString, 8>{"230.00", "1.50", "2.30 %", "4.000", "2.200", "2.30 %",
                                                       "644.00", "0.700"}));
    }

    void sampleTable()
    {
        TraceState st;
        st.sampleCount = 2048;
        st.traceTitle = "Volt & Curr phase A";
        st.captureFrequency = 60;
        st.captureTime = "01-05-2026 , 10:00:00";
        for (int k = 0; k < 2048; ++k)
            st.volt[size_t(k)] = k * 0.5f;
        const QList<QStringList> pages = TraceTablePages(st, TraceParam::Both, false, "Norvane");
        // 512 rows: 58 a page.
        QCOMPARE(pages.size(), 9);
        QCOMPARE(pages.first().size(), 4 + 58);
        QCOMPARE(pages.at(1).size(), 2 + 58);
        QCOMPARE(pages.last().size(), 2 + 512 - 8 * 58);
        QCOMPARE(pages.first().at(0), QString("Waveform Data : Volt & Curr phase A @ 60.00 Hz"));
        QCOMPARE(pages.first().at(1), QString("Norvane - Acquisition Date : 01-05-2026 , 10:00:00"));
        QCOMPARE(pages.at(1).at(0), QString("Buf#        Value | Buf#        Value | Buf#        Value | Buf#        Value"));
        QCOMPARE(pages.first().at(4),
                 QString("0000  0.000 | 0001  0.500 | 0002  1.000 | 0003  1.500"));
        QCOMPARE(pages.last().last(), QString("2044  1022.000 | 2045  1022.500 | 2046  1023.000 | 2047  1023.500"));
        // No parameter: the indexes alone; DC mode: no frequency.
        const QList<QStringList> bare = TraceTablePages(st, std::nullopt, true, "Norvane");
        QCOMPARE(bare.first().at(0), QString("Waveform Data : Volt & Curr phase A in DC mode"));
        QCOMPARE(bare.first().at(4), QString("0000 | 0001 | 0002 | 0003"));
    }
};

QTEST_MAIN(TestTraceState)
#include "tst_tracestate.moc"

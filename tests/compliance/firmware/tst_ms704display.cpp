/*
 * Feeds made-up readings, settings and limits to the MS704 display functions and compares what
 * they return, or what they leave on a bare PlotView, with fixed expectations. Most tests are
 * table-driven: a data slot fills the rows and its partner fetches one row per run. The picture
 * tests go further along the chain, from selection and measured blocks through graph data and
 * graph pictures to a written Word document, which is then opened again and searched by bookmark.
 * Global settings are shared by the tests, so they are reset before each run.
 */
#include "FirmwareFixture.h"
#include <compliance/firmware/Ms704Display.h>
#include <compliance/firmware/Ms704Report.h>
#include <platform/PlotView.h>
#include <support/DocxReader.h>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

// What the advanced MIL-STD-704 window's measurement area shows, without the
// window: layouts, graph set-ups and series, the harmonic table, and the
// report's graph pictures read back from the written document.
class TestMs704Display : public QObject {
    Q_OBJECT
private slots:
    void init();
    // QtTest pairs these slots by name: the one ending in _data runs first, then its partner once
    // per row. Renaming one of a pair without the other leaves QFETCH with no columns to read.
    void layoutByPhaseModeAndOption_data();
    void layoutByPhaseModeAndOption();
    void wavePoints_data();
    void wavePoints();
    void waveTimeLabels_data();
    void waveTimeLabels();
    void waveSeriesSplitVoltageAndCurrent();
    void spectrumBarsOddAndEven();
    void waveformGraphSetup_data();
    void waveformGraphSetup();
    void spectrumGraphSetup_data();
    void spectrumGraphSetup();
    void harmonicTableVerdicts_data();
    void harmonicTableVerdicts();
    void harmonicWithoutLimitIsNotJudged();
    void fundamentalRowJudged_data();
    void fundamentalRowJudged();
    void readoutColours();
    void reportPicturesOfThreePhaseGroup();
    void reportPicturesOfVariableGroupWithoutSelectedFile();
};

namespace {
// QFINDTESTDATA is a macro that searches relative to this source file, so moving the file changes
// what the relative path must be. It returns an empty string when nothing is found.
QString resource(const char* name) { return QFINDTESTDATA(QString("../../../resources/") + name); }

// Gives each phase its own constant levels, so that a mixed-up phase or channel shows in the
// values: phase C reads 102 in voltage and -3 in current.
Ms704Readings sampleReadings()
{
    // One wave buffer per phase holds both channels back to back: with 256 samples, voltage fills
    // 0 to 255 and current 256 to 511.
    Ms704Readings r;
    r.samplesPerChannel = 256;
    for (int p = 0; p < 3; ++p) {
        for (int k = 0; k < 256; ++k) {
            r.wave[p][k] = float(100 + p);        // voltage
            r.wave[p][256 + k] = float(-(1 + p)); // current
        }
        // The harmonic index is the order itself, so 1 is the fundamental and 3 the third
        // harmonic, here 0.4 of 4.0 or 10 %.
        r.harm[p][1] = 4.0f;
        r.harm[p][3] = 0.4f;
    }
    return r;
}
}  // namespace

// QtTest calls this before every test function and every data row, so no row inherits globals from
// the one before.
void TestMs704Display::init()
{
    ResetSourceStateForTests();
    // Set after the reset so that it has the last word: the expected texts, such as "10.25" and
    // "0.5 ms", are written with a point.
    gDecimalChar = '.';
}

// The four rows cover both inputs in full and show that they act independently: the phase mode
// alone decides the first flag, the advanced option alone the other two.
void TestMs704Display::layoutByPhaseModeAndOption_data()
{
    QTest::addColumn<bool>("three");
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<QList<bool>>("expected");  // three-phase parts, distortion, tabs
    QTest::newRow("three, advanced") << true << true << QList<bool>{true, true, true};
    QTest::newRow("three, plain") << true << false << QList<bool>{true, false, false};
    QTest::newRow("single, advanced") << false << true << QList<bool>{false, true, true};
    QTest::newRow("single, plain") << false << false << QList<bool>{false, false, false};
}

void TestMs704Display::layoutByPhaseModeAndOption()
{
    QFETCH(bool, three);
    QFETCH(bool, advanced);
    QFETCH(QList<bool>, expected);
    const Ms704MeasLayout l = Ms704LayoutFor(three ? PhaseMode::Three : PhaseMode::Single, advanced);
    // These five layout flags must move together, so one expected value serves them all; a flag
    // that gets its own condition needs its own column.
    for (bool v : {l.threePhase, l.phaseSelectors, l.unbalance, l.unbalanceTest, l.phaseFrameEnabled})
        QCOMPARE(v, expected.at(0));
    QCOMPARE(l.distortion, expected.at(1));
    QCOMPARE(l.measurementTabs, expected.at(2));
}

// The count is one cycle rounded up to a multiple of 256, with the period in microseconds. At 60
// Hz a cycle is 16667 / 10.4 = 1603 samples, which needs seven times 256, or 1792. At 400 Hz it is
// 240 samples and fits in 256, while at 360 Hz it is 267 and takes 512.
void TestMs704Display::wavePoints_data()
{
    QTest::addColumn<double>("frequency");
    QTest::addColumn<double>("period");
    QTest::addColumn<int>("points");
    QTest::newRow("800 Hz") << 800.0 << 10.4 << 256;
    QTest::newRow("600 Hz") << 600.0 << 10.4 << 256;
    QTest::newRow("400 Hz") << 400.0 << 10.4 << 256;
    QTest::newRow("360 Hz") << 360.0 << 10.4 << 512;
    QTest::newRow("60 Hz") << 60.0 << 10.4 << 1792;
    // A full cycle would take about 9615 samples. The count stops at 4096, since voltage and
    // current together then fill 8192 values.
    QTest::newRow("10 Hz: the buffer's bound") << 10.0 << 10.4 << 4096;
    // A zero frequency, a zero interval and a NaN cannot give a cycle length; all three must fall
    // back to the smallest count, 256.
    QTest::newRow("no frequency") << 0.0 << 10.4 << 256;
    QTest::newRow("no interval") << 400.0 << 0.0 << 256;
    QTest::newRow("not a number") << qQNaN() << 10.4 << 256;
}

void TestMs704Display::wavePoints()
{
    QFETCH(double, frequency);
    QFETCH(double, period);
    QFETCH(int, points);
    QCOMPARE(Ms704WavePoints(frequency, period), points);
}

// A label's time is index times interval plus offset, rounded to a tenth of a millisecond. Index
// 170 gives 170 x 10.4 = 1768 microseconds, shown as 1.8 ms; with an offset of -2 ms, index 240
// gives 2.496 - 2 = 0.496, shown as 0.5 ms.
void TestMs704Display::waveTimeLabels_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("offset");
    QTest::addColumn<QList<int>>("at");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("60 Hz") << 1792 << 0.0 << QList<int>{0, 170, 340, 1700}
                           << QStringList{"0.0 ms", "1.8 ms", "3.5 ms", "17.7 ms"};
    QTest::newRow("400 Hz") << 256 << 0.0 << QList<int>{0, 24, 240} << QStringList{"0.0 ms", "0.2 ms", "2.5 ms"};
    QTest::newRow("offset -2 ms") << 256 << -2.0 << QList<int>{0, 240} << QStringList{"-2.0 ms", "0.5 ms"};
}

void TestMs704Display::waveTimeLabels()
{
    QFETCH(int, points);
    QFETCH(double, offset);
    QFETCH(QList<int>, at);
    QFETCH(QStringList, texts);
    const QMap<int, QString> labels = Ms704WaveTimeLabels(points, 10.4, offset);
    // Ten equal steps and the start make eleven labels whatever the point count: 0 to 1700 by 170
    // for 1792 points, 0 to 240 by 24 for 256.
    QCOMPARE(labels.size(), 11);
    for (int i = 0; i < at.size(); ++i)
        QCOMPARE(labels.value(at.at(i)), texts.at(i));
}

// Voltage counts up and current counts down, so each value tells both its channel and its
// position: current 7 comes from buffer index 512 + 7 and must be -7.
void TestMs704Display::waveSeriesSplitVoltageAndCurrent()
{
    QVector<float> buffer(8192, 0.0f);
    for (int k = 0; k < 512; ++k) {
        buffer[k] = float(k);
        buffer[512 + k] = float(-k);
    }
    buffer[1024] = 99.0f;  // older data beyond 2N is not shown
    const Ms704WaveSeries s = Ms704WaveSeriesOf(buffer, 512);
    QCOMPARE(s.voltage.size(), 512);
    QCOMPARE(s.current.size(), 512);
    QCOMPARE(s.voltage.at(511), 511.0);
    QCOMPARE(s.current.at(7), -7.0);
    QVERIFY(!s.current.contains(99.0));
    // A short buffer (a damaged file) reads as zeros, never past its end.
    const Ms704WaveSeries shortOne = Ms704WaveSeriesOf(QVector<float>(10, 1.0f), 256);
    // With 256 points the current starts at index 256, far beyond the ten values present, so it
    // reads 0; voltage 9 is the last value that exists.
    QCOMPARE(shortOne.current.at(0), 0.0);
    QCOMPARE(shortOne.voltage.at(9), 1.0);
}

// Each harmonic's value equals its order, so the series show directly which orders they took. Odd
// bar i holds order 2i + 1 and even bar i order 2i + 2; index 0 of the input appears in neither.
void TestMs704Display::spectrumBarsOddAndEven()
{
    QVector<float> h(51, 0.0f);
    for (int k = 0; k <= 50; ++k)
        h[k] = float(k);
    const Ms704SpectrumSeries s = Ms704SpectrumSeriesOf(h);
    QCOMPARE(s.odd.size(), 25);
    QCOMPARE(s.even.size(), 25);
    QCOMPARE(s.odd.first(), 1.0);  // the fundamental first
    QCOMPARE(s.odd.last(), 49.0);
    QCOMPARE(s.even.first(), 2.0);
    QCOMPARE(s.even.last(), 50.0);
    // Point labels follow the odd order of the pair: point 24 is labelled 49, though the even bar
    // beside it is order 50.
    QCOMPARE(Ms704SpectrumPointLabel(0), QString("Fund"));
    QCOMPARE(Ms704SpectrumPointLabel(1), QString("3"));
    QCOMPARE(Ms704SpectrumPointLabel(24), QString("49"));
}

// Scale choice 2 fixes the axis at the matching YMaximum entry and 0 leaves it automatic. Only the
// voltage choice varies; the current axis stays at 2 in both rows, which shows that the axes are
// set separately.
void TestMs704Display::waveformGraphSetup_data()
{
    QTest::addColumn<int>("voltScale");
    QTest::addColumn<bool>("voltFixed");
    QTest::newRow("Max = 300") << 2 << true;
    QTest::newRow("Auto") << 0 << false;
}

void TestMs704Display::waveformGraphSetup()
{
    QFETCH(int, voltScale);
    QFETCH(bool, voltFixed);
    WaveSettingsRec s;
    s.Color = {14, 12, 0};
    s.YScale = {voltScale, 2, 0};
    s.YMaximum = {300.0f, 20.0f, 0.0f};
    s.Grid = 1;
    PlotView g;
    // This call takes a point count but no readings, so titles, colours, axes and labels can be
    // checked before there is data.
    Ms704PlotWaveforms(g, 1, 512, s, 10.4, 0.0);
    QCOMPARE(g.title(), QString("Phase B"));
    QCOMPARE(g.seriesCount(), 2);
    QCOMPARE(g.pointCount(), 512);
    QCOMPARE(g.seriesColour(0), PlotView::paletteColour(14));
    QCOMPARE(g.seriesColour(1), PlotView::paletteColour(12));
    QCOMPARE(g.seriesLabel(0), QString("Voltage"));
    QCOMPARE(g.seriesLabel(1), QString("Current"));
    QCOMPARE(g.axisTitle(PlotView::ValueAxis::Left), QString("Voltage"));
    QCOMPARE(g.axisTitle(PlotView::ValueAxis::Right), QString("Current"));
    QCOMPARE(g.backgroundColour(), QColor(Qt::black));  // light on dark
    QCOMPARE(g.foregroundColour(), QColor(Qt::white));
    QCOMPARE(g.grid(), PlotView::Grid::Horizontal);
    QCOMPARE(g.isFixedScale(PlotView::ValueAxis::Left), voltFixed);
    QVERIFY(g.isFixedScale(PlotView::ValueAxis::Right));
    // Index 48 of 512 points lies at 48 x 10.4 = 499 microseconds.
    QCOMPARE(g.pointLabels().value(48), QString("0.5 ms"));

    // The same view is used again with another phase and fewer samples, so the 512 points from the
    // first set-up must not survive.
    Ms704Readings r = sampleReadings();
    Ms704ShowWaveform(g, 2, r, s, 10.4, 0.0);
    QCOMPARE(g.pointCount(), 256);  // the measurement's own sample count
    QCOMPARE(g.seriesValues(0).first(), 102.0);
    QCOMPARE(g.seriesValues(1).last(), -3.0);
}

void TestMs704Display::spectrumGraphSetup_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("fixed");
    QTest::newRow("Max = 100") << 2 << true;
    QTest::newRow("Auto") << 0 << false;
}

void TestMs704Display::spectrumGraphSetup()
{
    QFETCH(int, scale);
    QFETCH(bool, fixed);
    GraphSettingsRec s;
    s.Color = {9, 12, 1, 2};
    s.YScale = {scale, 0};
    s.YMaximum = {100, 5};
    PlotView g;
    Ms704ShowSpectrum(g, 0, sampleReadings(), s);
    QCOMPARE(g.title(), QString("Phase A"));
    QCOMPARE(g.pointCount(), 25);
    QCOMPARE(g.seriesLabel(0), QString("Odd Harmonics"));
    QCOMPARE(g.seriesLabel(1), QString("Even Harmonics"));
    QCOMPARE(g.seriesColour(0), PlotView::paletteColour(9));
    QCOMPARE(g.seriesColour(1), PlotView::paletteColour(12));
    QCOMPARE(g.backgroundColour(), QColor(Qt::white));  // dark on light
    QCOMPARE(g.axisTitle(PlotView::ValueAxis::Left), QString("Amplitude"));
    QCOMPARE(g.isFixedScale(PlotView::ValueAxis::Left), fixed);
    QCOMPARE(g.pointLabels().value(0), QString("Fund"));
    QCOMPARE(g.seriesValues(0).at(0), 4.0);
    // The reading is a float, and 0.4f widened to double is not 0.4; comparing with the plain
    // literal would fail.
    QCOMPARE(g.seriesValues(0).at(1), double(0.4f));
    QCOMPARE(g.seriesValues(1).at(0), 0.0);
}

// A harmonic whose limit the file lacks, or gives as 0, shows the limit
// 0.00 and no verdict, however large it is.
void TestMs704Display::harmonicWithoutLimitIsNotJudged()
{
    // Starts from the real limits, where order 3 has 10 %, then removes one limit and zeroes
    // another. At 50 % of the fundamental, order 3 would fail if its limit still counted.
    tables::DistortionLimits limits = LoadMs704DistortionLimits(resource("MS704_Distortion_Limits.ini"), 2);
    limits.harmonic[3] = std::nullopt;  // no key
    limits.harmonic[5] = 0.0;
    Ms704Readings r;
    r.harm[0][1] = 4.0f;
    r.harm[0][3] = 2.0f;
    r.harm[0][5] = 2.0f;
    const QList<QStringList> cells = Ms704GridCells(r, 0, limits, 400.0);
    // The row for order n is at index n - 1, and its frequency is n times the fundamental: order 3
    // at 400 Hz is 1200.0, and 2 A of 4 A is 50.00 %.
    QCOMPARE(cells.at(2), (QStringList{"1200.0", "2.000", "50.00", "0.00", " "}));
    QCOMPARE(cells.at(4), (QStringList{"2000.0", "2.000", "50.00", "0.00", " "}));
    QCOMPARE(Ms704VerdictColour(cells.at(2).at(4)), QColor(Qt::white));
}

// The fundamental's row is judged as every other: 100 % against its own
// limit; a limit of 0 is no judgement, and no fundamental no percentage.
void TestMs704Display::fundamentalRowJudged_data()
{
    QTest::addColumn<float>("fundamental");
    QTest::addColumn<double>("limit");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("limit 100") << 4.0f << 100.0 << "100.00" << "Pass";
    QTest::newRow("limit 99.5") << 4.0f << 99.5 << "100.00" << "Fail";
    QTest::newRow("limit 0") << 4.0f << 0.0 << "100.00" << " ";
    QTest::newRow("no fundamental") << 0.0f << 100.0 << "n/a" << " ";
}

void TestMs704Display::fundamentalRowJudged()
{
    QFETCH(float, fundamental);
    QFETCH(double, limit);
    QFETCH(QString, percent);
    QFETCH(QString, verdict);
    tables::DistortionLimits limits;
    limits.fileFound = true;
    // The limits are built by hand, so only the fundamental's own limit varies and no file is
    // involved.
    limits.harmonic = QVector<std::optional<double>>(kMs704Harmonics, std::optional<double>(10.0));
    limits.harmonic[1] = limit;
    Ms704Readings r;
    r.harm[0][1] = fundamental;
    // The fundamental is always 100 % of itself, so a limit of exactly 100 passes and 99.5 fails.
    // Without a fundamental this row's verdict stays blank, whereas a higher order shows n/a.
    const QStringList row1 = Ms704GridCells(r, 0, limits, 400.0).at(0);
    QCOMPARE(row1.at(2), percent);
    QCOMPARE(row1.at(4), verdict);
    QCOMPARE(Ms704VerdictColour(row1.at(4)), verdict == "Fail" ? QColor(255, 0, 0) : QColor(Qt::white));
}

// The percentage is the harmonic over its phase's fundamental: 0.41 of 4.0 is 10.25 % and fails
// against 10 %. The limit itself still passes, and the row for it uses 0.5 and 5.0, which binary
// floats hold exactly, so rounding of the inputs cannot tip it.
void TestMs704Display::harmonicTableVerdicts_data()
{
    // Harmonic 3 against the SAC limits of the sample file (10 % for order 3).
    QTest::addColumn<float>("fundamental");
    QTest::addColumn<float>("third");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("below") << 4.0f << 0.2f << "5.00" << "Pass";
    QTest::newRow("exactly at the limit") << 5.0f << 0.5f << "10.00" << "Pass";
    QTest::newRow("above") << 4.0f << 0.41f << "10.25" << "Fail";
    QTest::newRow("no fundamental: no verdict") << 0.0f << 0.4f << "n/a" << "n/a";
}

void TestMs704Display::harmonicTableVerdicts()
{
    QFETCH(float, fundamental);
    QFETCH(float, third);
    QFETCH(QString, percent);
    QFETCH(QString, verdict);
    const tables::DistortionLimits limits = LoadMs704DistortionLimits(resource("MS704_Distortion_Limits.ini"), 2);
    Ms704Readings r;
    r.harm[1][1] = fundamental;
    r.harm[1][3] = third;
    const QList<QStringList> cells = Ms704GridCells(r, 1, limits, 400.0);
    // One row for each order from 1 to 50, the fundamental included.
    QCOMPARE(cells.size(), 50);
    QCOMPARE(Ms704GridHeadings(), (QStringList{"Freq (Hz)", "Curr (A)", "% Fund", "Limit", "P/F"}));
    const QStringList row3 = cells.at(2);
    QCOMPARE(row3.at(0), QString("1200.0"));
    QCOMPARE(row3.at(3), QString("10.00"));
    QCOMPARE(row3.at(2), percent);
    QCOMPARE(row3.at(4), verdict);
    // Only "Fail" is coloured; "Pass" and "n/a" both stay white.
    QCOMPARE(Ms704VerdictColour(row3.at(4)), verdict == "Fail" ? QColor(255, 0, 0) : QColor(Qt::white));
}

// An invalid QColor stands for no highlight, so callers must test isValid() before using it. A
// failed distortion result has the same pale red as an unbalance over its limit, not the pure red
// of the table's verdicts.
void TestMs704Display::readoutColours()
{
    QCOMPARE(Ms704UnbalanceColour(UnbalanceShade::Over), QColor(255, 128, 128));
    QCOMPARE(Ms704UnbalanceColour(UnbalanceShade::Within), QColor(255, 255, 192));
    QVERIFY(!Ms704UnbalanceColour(UnbalanceShade::None).isValid());
    QCOMPARE(Ms704DistResultColour("Fail"), QColor(255, 128, 128));
    QVERIFY(!Ms704DistResultColour("Pass").isValid());
}

void TestMs704Display::reportPicturesOfThreePhaseGroup()
{
    FirmwareFixture fx;
    QTemporaryDir dir;
    Ms704Selection s = MakeMs704Selection();
    s.limitsPath = resource("MS704_Distortion_Limits.ini");
    s.base.group = 0;  // TAC
    Ms704ReadSelections(s);
    const Ms704Readings shown = sampleReadings();
    Ms704BlockData blocks;
    // Block 2 is the only one filled, so every picture below can come from no other data.
    blocks.insert(2, shown);
    WaveSettingsRec wave;
    wave.Color = {14, 12, 0};
    GraphSettingsRec spectrum;
    spectrum.Color = {9, 12, 0, 0};
    const QList<Ms704GraphPicture> pics =
        Ms704GraphPictures(0, Ms704GraphData(0, 2, blocks), wave, spectrum, 10.4, 0.0);
    QStringList names;
    for (const Ms704GraphPicture& p : pics) {
        names << p.bookmark;
        // Black on white for print: the corner is the white ground.
        QImage img;
        QVERIFY(img.loadFromData(p.png, "PNG"));
        QCOMPARE(img.size(), QSize(900, 389));
        QCOMPARE(QColor(img.pixel(2, 2)), QColor(Qt::white));
        // Set this variable to an existing directory to keep the pictures for viewing; unset,
        // nothing is saved.
        const QString shots = qEnvironmentVariable("TORVIMO_SCREENSHOTS");
        if (!shots.isEmpty())
            img.save(QDir(shots).filePath("ms704-report-" + p.bookmark + ".png"));
    }
    // Two pictures per phase, phase by phase; the digit that ends each bookmark is the phase
    // index, and the names must match the template's bookmarks.
    QCOMPARE(names, (QStringList{"Gbkvi0", "Gbkch0", "Gbkvi1", "Gbkch1", "Gbkvi2", "Gbkch2"}));

    ReportInfoRec info;
    info.NominalFrequency = "400";
    info.NominalVoltage = "115";
    const QString out = dir.filePath("MS704_TAC-000001.docx");
    // The date and time are fixed, so the document does not depend on the clock.
    const ReportResult r = WriteMs704WordReport(info, s, blocks, shown, resource("Reports/MS704F_TAC_Template.docx"),
                                                out, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)), pics);
    QVERIFY2(r.outcome == ReportOutcome::Complete, qPrintable(r.error + r.missingBookmarks.join(' ')));
    // The written file is read back while dir is still in scope, as QTemporaryDir deletes its
    // contents when destroyed.
    const QMap<QString, BookmarkContent> m = BookmarkContents(out);
    for (const QString& n : names)
        QVERIFY2(m.value(n).pictures == 1, qPrintable(n));
    DocxReader docx;
    QVERIFY(docx.open(out));
    int media = 0;
    for (const QString& n : docx.zip.names())
        media += n.startsWith("word/media/") && n.endsWith(".png");
    QCOMPARE(media, 6);
}

void TestMs704Display::reportPicturesOfVariableGroupWithoutSelectedFile()
{
    // SVF at 400 Hz: the run measured at 800 Hz only, so the graphs and
    // harmonic table of the selected frequency say "not measured" instead
    // of showing stale data.
    FirmwareFixture fx;
    QTemporaryDir dir;
    Ms704Selection s = MakeMs704Selection();
    s.limitsPath = resource("MS704_Distortion_Limits.ini");
    s.base.group = 3;
    s.base.testFreq = 2;
    Ms704ReadSelections(s);
    Ms704BlockData blocks;
    blocks.insert(0, sampleReadings());
    // These blocks exist but hold no reading, which differs from a missing key; selected frequency
    // 2 lands on such an empty one.
    for (int b : {1, 2, 3})
        blocks.insert(b, std::nullopt);
    const std::optional<Ms704Readings> data = Ms704GraphData(3, s.rec.testFreq, blocks);
    QVERIFY(!data);
    const QList<Ms704GraphPicture> pics = Ms704GraphPictures(3, data, gWaveSettings, gGraphSettings, 10.4, 0.0);
    // The single-phase group still yields its two entries without data, so that the report has a
    // bookmark to write "not measured" into.
    QCOMPARE(pics.size(), 2);
    ReportInfoRec info;
    info.NominalFrequency = "400";
    const QString out = dir.filePath("MS704_SVF-000001.docx");
    const ReportResult r = WriteMs704WordReport(info, s, blocks, data, resource("Reports/MS704F_SVF_Template.docx"), out,
                                                QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)), pics);
    QVERIFY2(r.outcome == ReportOutcome::Complete, qPrintable(r.error + r.missingBookmarks.join(' ')));
    const QMap<QString, BookmarkContent> m = BookmarkContents(out);
    QCOMPARE(m.value("Gbkvi0").text, QString("not measured"));
    QCOMPARE(m.value("Gbkch0").text, QString("not measured"));
    QCOMPARE(m.value("Gbkvi0").pictures, 0);
    QVERIFY(!m.contains("Gbkvi1"));  // phase A only in a single-phase template
    QCOMPARE(m.value("Bk4h12p0").text, QString("n/m"));  // no order of 400 Hz was measured
    // With the selected frequency measured the block's own data is drawn.
    s.base.testFreq = 0;
    // The selection must be read again after base changes, because the next line takes the
    // frequency from rec. Index 0 then leads to the one block that holds readings.
    Ms704ReadSelections(s);
    QVERIFY(Ms704GraphData(3, s.rec.testFreq, blocks).has_value());
}

// Creates the application object that widgets such as PlotView need before any test runs. The moc
// include after it is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestMs704Display)
#include "tst_ms704display.moc"

/*
 * Tests the harmonic code without a window: synthesis of the two waveforms, the minimum for the
 * fundamental, and reading, writing and naming of table files. Synthesis results are held against
 * a few values worked out by hand and then against a separate sum in double precision. File tests
 * go through Write, Read and Parse, partly with fixture files, and check that a faulty file leaves
 * the caller's table alone. Tables are compared by the text in their cells, so number format and
 * decimal separator count.
 */
#include <QtTest>
#include <QLocale>
#include <QTemporaryDir>
#include <waveforms/HarmonicTable.h>
#include <cmath>

using harmonics::Table;

namespace {
QString fixture(const QString& name) { return QFINDTESTDATA("fixtures/" + name); }

const double Pi = 4 * std::atan(1.0);
// Peak voltage of 120 V rms, about 169.7 V; the preview is scaled to it.
const float Peak = float(std::sqrt(2.0) * 120.0);

// A table from (harmonic, amplitude, phase) entries, "." decimals.
Table tableOf(const QList<std::tuple<int, double, double>>& entries)
{
    Table t;
    for (const auto& [h, a, p] : entries) {
        // Odd harmonics sit at (h - 1) / 2 and even ones at h / 2 - 1: harmonic 7 is odd[3],
        // harmonic 2 is even[0] and harmonic 50 is even[24]. h must lie in 1 to 50.
        harmonics::Cell& c = h % 2 ? t.odd[(h - 1) / 2] : t.even[h / 2 - 1];
        c.amplitude = harmonics::CellText(a, '.');
        c.phase = harmonics::CellText(p, '.');
    }
    return t;
}

using Samples = QList<QPair<int, double>>;
}

// Harmonic synthesis, the fundamental rule and the harmonic table file.
class TestHarmonics : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Samples of both results against values worked out by hand.
    void synthesis_data()
    {
        QTest::addColumn<Table>("table");
        QTest::addColumn<Samples>("download");
        QTest::addColumn<Samples>("preview");  // in units of the peak voltage
        // One cycle has 1024 samples, so sample 128 is 45 degrees, 256 is 90, 512 is 180 and 768
        // is 270. The sample numbers in the rows below are picked for these angles.
        const double s45 = std::sin(Pi / 4);
        QTest::newRow("fundamental alone")
            << tableOf({{1, 100, 0}}) << Samples{{0, 0}, {128, s45}, {256, 1}, {512, 0}, {768, -1}}
            << Samples{{0, 0}, {256, 1}, {768, -1}};
        // Amplitudes are weights: 30 % alone gives the same waveform.
        QTest::newRow("amplitude is a weight") << tableOf({{1, 30, 0}}) << Samples{{256, 1}, {768, -1}}
                                               << Samples{{256, 1}, {768, -1}};
        QTest::newRow("phase -90 equals 270")
            << tableOf({{1, 100, -90}}) << Samples{{0, -1}, {256, 0}, {512, 1}} << Samples{{0, -1}, {512, 1}};
        // sin x + 0.5 cos 2x runs from -1.5 (sample 768) to just under 0.75:
        // the download keeps the zero mean, the preview is centred.
        QTest::newRow("second harmonic at 90 degrees")
            << tableOf({{1, 100, 0}, {2, 50, 90}}) << Samples{{768, -4.0 / 3}, {0, 2 * 0.5 / 2.25}}
            << Samples{{768, -1}};
        // sin x + sin 3x / 3 (the start of a square wave): extremes at
        // samples 128 and 384 (sin 45 + sin 135 / 3 = 0.9428), symmetric.
        const double m = s45 + s45 / 3;
        // At sample 256 the sum is sin 90 + sin 270 / 3 = 1 - 1/3, divided by the extreme m =
        // 0.9428 to give 0.707. The curve is symmetric, so download and preview agree.
        QTest::newRow("third harmonic")
            << tableOf({{1, 100, 0}, {3, 100.0 / 3, 0}}) << Samples{{128, 1}, {256, (1 - 1.0 / 3) / m}, {640, -1}}
            << Samples{{128, 1}, {256, (1 - 1.0 / 3) / m}, {640, -1}};
        // 50 x 640 = 31 x 1024 + 256: the 640th sample is a crest.
        QTest::newRow("fiftieth harmonic")
            << tableOf({{50, 100, 0}}) << Samples{{0, 0}, {640, 1}, {5, std::sin(2 * Pi * 250 / 1024)}} << Samples{{640, 1}};
        // Has no hand values; it relies on the sample-by-sample comparison in synthesis. The
        // phases run from -90 to 78 and from 180 down to -132, so both signs occur.
        QTest::newRow("all fifty harmonics")
            << [] {
                   Table t;
                   for (int r = 0; r < 25; ++r) {
                       t.odd[r] = {harmonics::CellText(100.0 / (2 * r + 1), '.'), harmonics::CellText(r * 7 - 90, '.')};
                       t.even[r] = {harmonics::CellText(50.0 / (r + 1), '.'), harmonics::CellText(180 - r * 13, '.')};
                   }
                   return t;
               }()
            << Samples{} << Samples{};
    }
    void synthesis()
    {
        QFETCH(Table, table);
        QFETCH(Samples, download);
        QFETCH(Samples, preview);
        // The callback lets a caller stay responsive during the computation. It runs 25 times,
        // which is once per table row and not once per harmonic.
        int yields = 0;
        const harmonics::Synthesis s = harmonics::Synthesize(table, Peak, [&] { ++yields; });
        QCOMPARE(yields, 25);
        QCOMPARE(s.download.size(), 1024);
        QCOMPARE(s.preview.size(), 1024);
        // Hand values (the sampled extremes may lie a little off the
        // continuous ones).
        for (const auto& [k, v] : download)
            QVERIFY2(std::fabs(s.download[k] - v) < 1e-3, qPrintable(QString("download %1: %2, not %3").arg(k).arg(s.download[k]).arg(v)));
        // The expected values are in units of the peak, so both the value and the tolerance are
        // multiplied by it.
        for (const auto& [k, v] : preview)
            QVERIFY2(std::fabs(s.preview[k] - v * Peak) < 1e-3 * Peak, qPrintable(QString("preview %1: %2").arg(k).arg(s.preview[k])));
        // Every sample against the sum worked out in double precision.
        QVector<double> raw(1024, 0.0);
        // The reference adds the harmonics straight from the definition. An empty cell converts to
        // 0, so unused harmonics add nothing.
        for (int h = 1; h <= 50; ++h) {
            const harmonics::Cell& c = h % 2 ? table.odd[(h - 1) / 2] : table.even[h / 2 - 1];
            const double a = c.amplitude.toDouble() / 100;
            const double phi = c.phase.toDouble() * Pi / 180;
            for (int k = 0; k < 1024; ++k)
                raw[k] += a * std::sin(h * 2 * Pi * k / 1024 + phi);
        }
        // Taking 0 into the extremes changes nothing for these sums: whole cycles of sines average
        // to zero, so the highest sample is not below 0 and the lowest not above it.
        const double hi = std::max(0.0, *std::max_element(raw.begin(), raw.end()));
        const double lo = std::min(0.0, *std::min_element(raw.begin(), raw.end()));
        for (int k = 0; k < 1024; ++k) {
            // Both curves are scaled by 2 / (hi - lo), but only the preview is shifted to the
            // middle. For sin x + 0.5 cos 2x, hi is 0.75 and lo is -1.5: sample 768 becomes -3 /
            // 2.25 = -1.333 in the download and (-3 - 0.75 + 1.5) / 2.25 = -1 in the preview. The
            // division needs a waveform that is not flat; emptyTableGivesSilence covers that case.
            QVERIFY(std::fabs(s.download[k] - 2 * raw[k] / (hi - lo)) < 1e-5);
            QVERIFY(std::fabs(s.preview[k] - Peak * (2 * raw[k] - hi - lo) / (hi - lo)) < 1e-5 * Peak);
        }
        // The preview always spans exactly -peak .. +peak.
        const auto [mn, mx] = std::minmax_element(s.preview.begin(), s.preview.end());
        QVERIFY(std::fabs(*mx - Peak) < 1e-4);
        QVERIFY(std::fabs(*mn + Peak) < 1e-4);
    }

    void emptyTableGivesSilence()
    {
        // With hi equal to lo there is no span to divide by, so both results must be exact zeros
        // at full length.
        const harmonics::Synthesis s = harmonics::Synthesize(Table{}, Peak);
        QCOMPARE(s.download, QVector<float>(1024, 0.0f));
        QCOMPARE(s.preview, QVector<float>(1024, 0.0f));
        // A text that is no number counts as 0.
        Table t;
        t.odd[0].amplitude = "abc";
        QCOMPARE(harmonics::Synthesize(t, Peak).download, QVector<float>(1024, 0.0f));
    }

    void fundamentalRule_data()
    {
        QTest::addColumn<bool>("arbRestriction");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::newRow("30 becomes 50") << false << "30.00" << "50.00";
        // The limit itself is allowed, so 50.00 is not reported as a change.
        QTest::newRow("50 stays") << false << "50.00" << "50.00";
        QTest::newRow("75 stays") << false << "75.00" << "75.00";
        QTest::newRow("empty becomes 50") << false << "" << "50.00";
        QTest::newRow("no number becomes 50") << false << "x" << "50.00";
        QTest::newRow("limits off: 0 stays") << true << "0.00" << "0.00";
        QTest::newRow("limits off: empty stays") << true << "" << "";
    }
    void fundamentalRule()
    {
        QFETCH(bool, arbRestriction);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        Table t;
        t.odd[0].amplitude = typed;
        // The return value tells whether the cell was rewritten, so it must be true exactly when
        // the text before and after differ.
        QCOMPARE(harmonics::EnforceFundamentalMinimum(t, arbRestriction, '.'), typed != after);
        QCOMPARE(t.odd[0].amplitude, after);
    }

    void newTable()
    {
        // The given separator goes into the starting text, independent of the locale; with the
        // limits off there is no starting text at all.
        QCOMPARE(harmonics::NewTable(false, ',').odd[0].amplitude, QString("100,00"));
        QCOMPARE(harmonics::NewTable(true, '.'), Table{});
    }

    // Every cell text, empty ones included, comes back.
    void tableFileRoundTrip()
    {
        // Takes in the ends of the allowed ranges, such as amplitude 100 and phase 360, a very
        // small amplitude of 0.01 and a negative phase.
        Table t = tableOf({{1, 100, 0}, {2, 12.5, -180}, {7, 0.01, 359.99}, {50, 100, 360}});
        t.odd[4].amplitude = "5.00";  // amplitude without phase
        const QString path = dir.filePath("my.table.hwv");
        QCOMPARE(harmonics::Write(path, t), QString());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        // A table is 25 lines, each ended by a line feed, so splitting yields one more, empty
        // piece. The carriage return stays at the end of each line and is part of the expected
        // bytes.
        QCOMPARE(lines.size(), 26);
        QCOMPARE(lines[0], QByteArray("\"100.00\",\"0.00\",\"12.50\",\"-180.00\"\r"));
        // A line pairs an odd and an even harmonic, amplitude before phase. Index 3 therefore
        // holds harmonics 7 and 8, and the unused 8th is written as two empty quoted fields.
        QCOMPARE(lines[3], QByteArray("\"0.01\",\"359.99\",\"\",\"\"\r"));
        QCOMPARE(lines[24], QByteArray("\"\",\"\",\"100.00\",\"360.00\"\r"));
        Table back = harmonics::NewTable(false, '.');
        QVERIFY(harmonics::Read(path, back, '.').ok);
        QCOMPARE(back, t);
        // The name ends at the first dot and is put in capitals, unlike the companion waveform
        // path, which replaces just the last extension.
        QCOMPARE(harmonics::NameFromPath(path), QString("MY"));
    }

    // A table written with "," decimals is read on either workstation and
    // shown with the workstation's separator.
    void commaDecimalsFile_data()
    {
        QTest::addColumn<QChar>("decimal");
        QTest::newRow("read with point") << QChar('.');
        QTest::newRow("read with comma") << QChar(',');
    }
    void commaDecimalsFile()
    {
        QFETCH(QChar, decimal);
        Table t;
        const harmonics::ReadResult r = harmonics::Read(fixture("table_comma.hwv"), t, decimal);
        QVERIFY2(r.ok, qPrintable(r.error));
        // Turns the point of an expected text into the separator under test, so one set of
        // expectations serves both rows.
        auto text = [&](const char* s) { return QString(s).replace('.', decimal); };
        QCOMPARE(t.odd[0], (harmonics::Cell{text("100.00"), text("0.00")}));
        QCOMPARE(t.odd[1], (harmonics::Cell{text("33.33"), text("-90.00")}));
        QCOMPARE(t.even[1], (harmonics::Cell{text("12.50"), text("180.00")}));
        // Amplitude and phase are independent: either may be empty while the other keeps its
        // value, and the empty one must not turn into 0.00.
        QCOMPARE(t.odd[24], (harmonics::Cell{text("1.00"), ""}));
        QCOMPARE(t.even[24], (harmonics::Cell{"", text("359.99")}));
        QCOMPARE(t.even[0], harmonics::Cell{});
    }

    void looseFieldsAndExtraLines()
    {
        Table t;
        QVERIFY(harmonics::Read(fixture("table_loose.hwv"), t, '.').ok);
        // Acceptance is not enough; the cells must also come out in the usual two-decimal text,
        // and an unused cell must stay empty.
        QCOMPARE(t.odd[0], (harmonics::Cell{"80.00", "-45.50"}));
        QCOMPARE(t.even[0], (harmonics::Cell{"20.00", "90.00"}));
        QCOMPARE(t.odd[1], harmonics::Cell{});
    }

    // A faulty file leaves the table as it was.
    void faultyTableFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("short") << "table_short.hwv" << "The harmonic table ends after line 10; a table has 25 lines.";
        QTest::newRow("amplitude out of range") << "table_out_of_range.hwv"
                                                << "Line 6: the even amplitude 150.00 lies outside 0 to 100.";
    }
    void faultyTableFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        // Starts from recognisable values instead of an empty table, so that lines taken over
        // before the fault was met would show.
        Table t = tableOf({{1, 77, 7}});
        const Table before = t;
        const harmonics::ReadResult r = harmonics::Read(fixture(file), t, '.');
        QVERIFY(!r.ok);
        // Read puts text of its own in front, so only the ending is compared. Parse, used in
        // faultyLines, returns the bare message.
        QVERIFY2(r.error.endsWith("\r\n" + message), qPrintable(r.error));
        QCOMPARE(t, before);
    }

    void faultyLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("message");
        QTest::newRow("three fields") << QByteArray("\"1\",\"2\",\"3\"") << "Line 1: a table line holds four fields; this line holds 3.";
        QTest::newRow("text") << QByteArray("\"ten\",\"\",\"\",\"\"") << "Line 1: the odd amplitude \"ten\" is not a number.";
        QTest::newRow("phase beyond 360") << QByteArray("\"\",\"361\",\"\",\"\"") << "Line 1: the odd phase 361 lies outside -360 to 360.";
        QTest::newRow("negative amplitude") << QByteArray("\"-1\",\"\",\"\",\"\"") << "Line 1: the odd amplitude -1 lies outside 0 to 100.";
    }
    void faultyLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, message);
        QByteArray content = line + "\r\n";
        // Fills up to 25 lines with valid empty ones. Otherwise the content would also be too
        // short, and the error might not be about the first line.
        for (int i = 1; i < 25; ++i)
            content += "\"\",\"\",\"\",\"\"\r\n";
        Table t;
        const harmonics::ReadResult r = harmonics::Parse(content, t, '.');
        QVERIFY(!r.ok);
        QCOMPARE(r.error, message);
    }

    void companionWaveformFile_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("wave");
        QTest::newRow("usual") << "C:\\W\\Test.hwv" << "C:\\W\\Test.abw";
        QTest::newRow("short extension") << "C:\\W\\name.t" << "C:\\W\\name.abw";
        QTest::newRow("no extension") << "/home/u/name" << "/home/u/name.abw";
        // Only the last extension of the file name is replaced, so an inner dot survives; with no
        // dot in the file name ".abw" is appended.
        QTest::newRow("two dots") << "/d/my.table.hwv" << "/d/my.table.abw";
        QTest::newRow("dot in the folder only") << "/d/v1.2/table" << "/d/v1.2/table.abw";
    }
    void companionWaveformFile()
    {
        QFETCH(QString, table);
        QFETCH(QString, wave);
        QCOMPARE(harmonics::CompanionWaveformPath(table), wave);
    }

    void lastTableLivesInTheUserDataFolder()
    {
        // The variable stays set for the rest of the process. Test slots run in the order of
        // declaration, so a test added below this one would see the changed folder too.
        qputenv("TORVIMO_DATA_DIR", dir.path().toLocal8Bit());
        QCOMPARE(harmonics::LastTablePath(), dir.filePath("lastsave.$$$"));
        QCOMPARE(harmonics::NameFromPath(harmonics::LastTablePath()), QString("LASTSAVE"));
    }
};

// Nothing here uses widgets, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestHarmonics)
#include "tst_harmonics.moc"

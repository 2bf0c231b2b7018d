// Measurement data files: the layout, a round trip, short and damaged files.
#include "compliance/tables/MeasData.h"
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tables;

namespace {

const MeasDataLayout kLayout;  // 41 orders, voltage spectrum present

// Builds the record the tests below write and parse. Its texts hold commas and double quotes, and
// its numbers include zero, negatives and fractions that need rounding, so a reader that splits or
// rounds wrongly shows up.
MeasDataRecord sample()
{
    MeasDataRecord r;
    // Comes before the loops because they write by index, up to order 40, and do not grow the
    // spectra themselves.
    r.normalise(kLayout);
    r.totals = {"400,0", "1234.5", "-- %", "10.0", "Pass"};
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < 7; ++i)
            r.phaseScalars[p][i] = QStringLiteral("p%1 s%2, \"q\"").arg(p).arg(i);
        // The small second term is about one float step at 163 (1.5e-5), finer than seven digits
        // can hold at that size, so the waveform can only be compared within a tolerance.
        for (int i = 0; i < kWaveformValues; ++i)
            r.waveform[p][i] = float(std::sin(i * 0.01 + p)) * 163.0f + 0.000015f * float(i % 7);
        // Order 1 is the large one. Orders 0 and 1 (0.5 and 10, -0.25 and 115) are exact in seven
        // digits, while order 2 of the current, 0.5 / 3, is written as 0.1666667.
        for (int k = 0; k <= 40; ++k) {
            r.currentSpectrum[p][k] = k == 1 ? 10.0f : 0.5f / float(k + 1);
            r.voltageSpectrum[p][k] = k == 1 ? 115.0f : -0.25f / float(k + 1);
        }
    }
    return r;
}

// Splits at the line feed only, so each record keeps its carriage return, and the expected texts
// in layout() end in \r for that reason.
QList<QByteArray> lines(const QByteArray& text)
{
    QList<QByteArray> out = text.split('\n');
    // A text that ends in a line feed gives one empty piece after the last record; it is dropped
    // so that the size is the number of records.
    if (!out.isEmpty() && out.back().isEmpty())
        out.removeLast();
    return out;
}

}  // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data is not a test
// of its own: it supplies the rows for the slot of the same name.
class TestMeasData : public QObject {
    Q_OBJECT
private slots:
    void layout();
    void roundTrip();
    void rewrappedAndShortNumbers();
    void shortFileReported_data();
    void shortFileReported();
    void garbageReported();
    void otherKindsRefused_data();
    void otherKindsRefused();
    void samplesSplitByFile_data();
    void samplesSplitByFile();
    void failedWriteKeepsOldFile();
    void spectraNotMeasured_data();
    void spectraNotMeasured();
};

void TestMeasData::layout()
{
    const QByteArray text = MeasDataText(sample(), kLayout);
    const QList<QByteArray> l = lines(text);
    // Two records of totals, then title and data for three phases of scalars (6) and of waveforms
    // (6), then current and voltage spectra phase by phase (12): 2 + 6 + 6 + 12 = 26. Scalars and
    // waveforms are grouped by kind, but both spectra of phase A come before those of phase B.
    QCOMPARE(l.size(), 26);
    QCOMPARE(l[0], QByteArray("\"Frequency\",\"Total VA\",\"Unbalance %\",\"Dist Limit %\",\"Pass/Fail\"\r"));
    QCOMPARE(l[1], QByteArray("\"400,0\",\"1234.5\",\"-- %\",\"10.0\",\"Pass\"\r"));
    QCOMPARE(l[2], QByteArray("\"Phase A Scalar Data\"\r"));
    QCOMPARE(l[8], QByteArray("\"Phase A Waveform Data\"\r"));
    QCOMPARE(l[9].count(','), kWaveformValues - 1);
    QCOMPARE(l[14], QByteArray("\"Phase A Current Spectrum Data\"\r"));
    QCOMPARE(l[15].count(','), 40);
    QCOMPARE(l[16], QByteArray("\"Phase A Voltage Spectrum Data\"\r"));
    QCOMPARE(l[24], QByteArray("\"Phase C Voltage Spectrum Data\"\r"));
    QVERIFY(l[15].startsWith("0.5,10,0.1666667,"));
    // Without a voltage spectrum: 20 records of 51 orders.
    MeasDataLayout currentOnly{51, false};
    MeasDataRecord r = sample();
    r.normalise(currentOnly);
    QCOMPARE(lines(MeasDataText(r, currentOnly)).size(), 20);
}

void TestMeasData::roundTrip()
{
    QTemporaryDir dir;
    // The test does not create the Reports folder, so the write succeeds only if the writer makes
    // it.
    const QString path = dir.filePath("Reports/MeasData_DO160_400_Hz.txt");
    const MeasDataRecord r = sample();
    QCOMPARE(WriteMeasDataFile(path, r, kLayout), std::nullopt);
    const MeasDataRead back = ReadMeasDataFile(path, kLayout, MeasBlocks::All);
    QVERIFY2(back.ok(), qPrintable(back.error));
    QVERIFY(back.scalars && back.waveform && back.spectrum);
    QCOMPARE(back.record.totals, r.totals);
    // A double quote cannot live in a quoted field: it comes back as a single one.
    QCOMPARE(back.record.phaseScalars[1][3], QStringLiteral("p1 s3, 'q'"));
    for (int p = 0; p < 3; ++p) {
        // The tolerance is absolute near zero and relative for large values: at 163 it allows
        // about 0.00016.
        for (int i = 0; i < kWaveformValues; ++i)
            QVERIFY(qAbs(back.record.waveform[p][i] - r.waveform[p][i]) <= 1e-6f * (1 + qAbs(r.waveform[p][i])));
        for (int k = 0; k <= 40; ++k) {
            // The expected value takes the same trip through seven digits as the file, so the
            // comparison need not allow for the rounding of fractions such as 0.5 / 3.
            QCOMPARE(back.record.currentSpectrum[p][k], QString::number(r.currentSpectrum[p][k], 'g', 7).toFloat());
            QCOMPARE(back.record.voltageSpectrum[p][k], QString::number(r.voltageSpectrum[p][k], 'g', 7).toFloat());
        }
    }
    // Only the scalar block when asked.
    const MeasDataRead scalars = ReadMeasDataFile(path, kLayout, MeasBlocks::Scalars);
    QVERIFY(scalars.ok() && scalars.scalars && !scalars.waveform);
    // The file holds about 8.1 at this index, so a zero shows that the waveform was left out of
    // the record and not merely flagged as absent.
    QCOMPARE(scalars.record.waveform[0][5], 0.0f);
}

void TestMeasData::rewrappedAndShortNumbers()
{
    QByteArray text = MeasDataText(sample(), kLayout);
    // Old files write numbers between -1 and 1 without the leading zero.
    text.replace("0.5,10,", ".5,10,");
    text.replace("\r\n\"Phase A Voltage", ",\"Phase A Voltage");  // two records on one line
    const int at = text.indexOf("\"Phase B Waveform Data\"");
    // Blank lines between two records must not count as records or as empty fields.
    text.insert(at, "\r\n\r\n");
    const MeasDataRead back = ParseMeasData(text, kLayout, MeasBlocks::All);
    QVERIFY2(back.ok(), qPrintable(back.error));
    QCOMPARE(back.record.currentSpectrum[0][0], 0.5f);
    // The second record alone would fit the totals, but the first does not hold the writer's
    // column names and no phase scalars follow.
    QCOMPARE(ParseMeasData("\"a\",\"b\",\"c\",\"d\",\"e\"\r\n1,2,3,4,5\r\n", kLayout, MeasBlocks::Scalars).ok(), false);
    const QByteArray numbers = "-.25,1.5E-05";
    QCOMPARE(numbers.split(',')[0].toDouble(), -0.25);
    QCOMPARE(numbers.split(',')[1].toDouble(), 0.000015);
}

void TestMeasData::shortFileReported_data()
{
    QTest::addColumn<int>("keepLines");
    QTest::addColumn<bool>("scalars");
    QTest::addColumn<bool>("waveform");
    QTest::addColumn<QString>("where");
    // Five lines end after the title of phase B's scalars, 11 after the title of phase B's
    // waveform, and 24 after phase C's current spectrum, just before its voltage title. The flags
    // tell which blocks were complete before the cut.
    QTest::newRow("in scalars") << 5 << false << false << "the scalar data";
    QTest::newRow("in waveform B") << 11 << true << false << "the waveform data of phase B";
    QTest::newRow("in spectrum") << 24 << true << true << "voltage spectrum of phase C";
}

void TestMeasData::shortFileReported()
{
    QFETCH(int, keepLines);
    QFETCH(bool, scalars);
    QFETCH(bool, waveform);
    QFETCH(QString, where);
    const QList<QByteArray> l = lines(MeasDataText(sample(), kLayout));
    const QByteArray cut = l.mid(0, keepLines).join('\n');
    const MeasDataRead r = ParseMeasData(cut, kLayout, MeasBlocks::All);
    QVERIFY(!r.ok());
    QVERIFY2(r.error.contains("ends early") && r.error.contains(where), qPrintable(r.error));
    QCOMPARE(r.scalars, scalars);
    // A block counts only when all three phases are there: with 11 lines phase A's waveform is
    // complete in the text, yet the flag stays false and the record keeps its zeros.
    QCOMPARE(r.waveform, waveform);
    QVERIFY(!r.spectrum);
    // Nothing of a block cut short is taken.
    if (!waveform)
        QCOMPARE(r.record.waveform[0][100], 0.0f);
    if (!scalars)
        QCOMPARE(r.record.totals[0], QString());
}

void TestMeasData::garbageReported()
{
    QByteArray text = MeasDataText(sample(), kLayout);
    // The title with its quotes is 23 characters and the line end 2, so 25 leads to the first
    // digit or sign of phase B's data.
    const int at = text.indexOf("\"Phase B Waveform Data\"\r\n") + 25;
    text.insert(at, "x");
    const MeasDataRead r = ParseMeasData(text, kLayout, MeasBlocks::All);
    QVERIFY(!r.ok());
    QVERIFY2(r.error.contains("not a number") && r.error.contains("phase B"), qPrintable(r.error));
    QVERIFY(r.scalars);
    QVERIFY(!r.waveform);
}

// A file of another kind is refused before anything of it is taken: a
// binary file, another of our files, a header that is not the writer's.
void TestMeasData::otherKindsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("binary") << QByteArray("\x01\x02,\x00\x7f,").repeated(400);
    QTest::newRow("a test sequence file")
        << QByteArray("[Dimensions]\r\nNoRows=1\r\nNoCols=3\r\n[GridData]\r\nHeader1=Freq\r\n");
    QTest::newRow("another header")
        << MeasDataText(sample(), kLayout).replace("\"Total VA\"", "\"Total W\"");
    QTest::newRow("a control character in a value")
        << MeasDataText(sample(), kLayout).replace("\"Phase A Scalar Data\"", "\"Phase A\x1b Scalar Data\"");
}

void TestMeasData::otherKindsRefused()
{
    QFETCH(QByteArray, bytes);
    const MeasDataRead r = ParseMeasData(bytes, kLayout, MeasBlocks::All);
    QCOMPARE(r.error, QString("The file is not a measurement data file."));
    // The refusal covers the whole file: no block is flagged, even where only one column name
    // differs.
    QVERIFY(!r.scalars && !r.waveform && !r.spectrum);
    QCOMPARE(r.record.totals[0], QString());
}

void TestMeasData::samplesSplitByFile_data()
{
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<double>("period");
    QTest::addColumn<int>("samples");
    QTest::newRow("400 Hz") << "400.0" << 10.4 << 256;
    // Read as microseconds, the period agrees with whole blocks of 256 samples covering one cycle:
    // 256 * 10.4 is 2662, and a 60 Hz cycle of 16667 needs 7 of them, a 400 Hz cycle of 2500 just
    // one. A decimal comma is accepted.
    QTest::newRow("60 Hz comma") << "60,0" << 10.4 << 7 * 256;
    QTest::newRow("DC") << "DC" << 10.4 << 256;
    QTest::newRow("empty") << "" << 10.4 << 256;
    // A slow frequency with a short period would ask for far more blocks; the count stops at 16.
    QTest::newRow("bounded") << "1" << 0.01 << 16 * 256;
}

void TestMeasData::samplesSplitByFile()
{
    QFETCH(QString, frequency);
    QFETCH(double, period);
    QFETCH(int, samples);
    MeasDataRecord r = sample();
    r.totals[0] = frequency;
    const int n = StoredSamplesPerChannel(r, period);
    QCOMPARE(n, samples);
    QCOMPARE(r.voltageSamples(0, n).size(), n);
    // The stored waveform holds a channel's voltage samples first and its current samples right
    // after, so the current starts at index n. A wrong n would mix the two.
    QCOMPARE(r.currentSamples(0, n).first(), r.waveform[0][n]);
    // A count that is too large is cut to half the waveform, the most that each of the two
    // channels can have.
    QCOMPARE(r.currentSamples(2, 99999).size(), kWaveformValues / 2);
}

void TestMeasData::failedWriteKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("MeasData_DO160_DC.txt");
    QCOMPARE(WriteMeasDataFile(path, sample(), kLayout), std::nullopt);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    // Closed here because the same QFile is opened again below, and opening it while still open
    // would fail.
    f.close();
    // A path that is a folder cannot be replaced: reported, nothing lost.
    QVERIFY(QDir(dir.path()).mkdir("busy.txt"));
    QVERIFY(WriteMeasDataFile(dir.filePath("busy.txt"), sample(), kLayout).has_value());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

// The slots defined further down still run, because the class declares them. The guiless main
// creates no GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestMeasData)
#include "tst_measdata.moc"

// The orders of a spectrum that were not measured are empty fields, and
// come back as not measured; a file that holds a number for every order
// (an older file too, whatever its numbers) reads every order measured.
void TestMeasData::spectraNotMeasured_data()
{
    QTest::addColumn<int>("currentFrom");
    QTest::addColumn<int>("voltageFrom");
    QTest::newRow("every order measured") << -1 << -1;
    QTest::newRow("no current order came") << 0 << -1;
    QTest::newRow("a voltage reply cut after order 3") << -1 << 4;
    QTest::newRow("neither came") << 0 << 0;
}

void TestMeasData::spectraNotMeasured()
{
    QFETCH(int, currentFrom);
    QFETCH(int, voltageFrom);
    MeasDataRecord r = sample();
    // Index 1 is phase B. The value is the first order that did not come, or -1 for a whole
    // spectrum: 4 keeps orders 0 to 3 and leaves 4 to 40 empty.
    r.currentMissingFrom[1] = currentFrom;
    r.voltageMissingFrom[1] = voltageFrom;
    const QByteArray text = MeasDataText(r, kLayout);
    const QList<QByteArray> l = lines(text);
    // Phase B's current spectrum is record 20, its voltage spectrum record 22.
    const auto emptyFrom = [](const QByteArray& record) {
        // The trim removes the carriage return; left on, it would make the last field look filled
        // and a wholly empty record would give -2.
        const QList<QByteArray> fields = record.trimmed().split(',');
        int first = -1;
        for (int k = 0; k < fields.size(); ++k) {
            if (fields.at(k).isEmpty() && first < 0)
                first = k;
            if (!fields.at(k).isEmpty() && first >= 0)
                return -2;  // a value after an empty field
        }
        return first;
    };
    // Missing orders keep their commas, so even a record without any value has 41 fields.
    QCOMPARE(int(l.at(19).split(',').size()), 41);
    QCOMPARE(emptyFrom(l.at(19)), currentFrom);
    QCOMPARE(emptyFrom(l.at(21)), voltageFrom);
    QCOMPARE(emptyFrom(l.at(15)), -1);  // phase A measured whole
    const MeasDataRead back = ParseMeasData(text, kLayout, MeasBlocks::All);
    QVERIFY2(back.ok(), qPrintable(back.error));
    // The extra parentheses keep the commas of the braced list from being taken as separate macro
    // arguments.
    QCOMPARE(back.record.currentMissingFrom, (std::array<int, 3>{-1, currentFrom, -1}));
    QCOMPARE(back.record.voltageMissingFrom, (std::array<int, 3>{-1, voltageFrom, -1}));
    // The orders that came read back as written (orders 0 and 1 are exact
    // in seven digits).
    const int came = voltageFrom < 0 ? 2 : std::min(2, voltageFrom);
    QCOMPARE(back.record.voltageSpectrum[1].mid(0, came), r.voltageSpectrum[1].mid(0, came));
}

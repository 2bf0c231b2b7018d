/*
 * Checks the wavefile functions from both ends: the exact text Format produces, a Write followed
 * by a Read, fixture files that Read must accept or reject, short texts given to Parse, and the
 * names NameFromPath draws from paths. Buffers are prefilled with 9, so a point the reader left
 * alone can be told from one it set to 0. Files written here go into one temporary folder that the
 * tests share.
 */
#include <QtTest>
#include <QLocale>
#include <QTemporaryDir>
#include <waveforms/WaveformFile.h>
#include <cmath>

namespace {
// A fixture that cannot be found yields an empty path and a warning in the test log.
QString fixture(const QString& name) { return QFINDTESTDATA("fixtures/" + name); }

wavefile::Buffer filled(float v)
{
    wavefile::Buffer b;
    b.fill(v);
    return b;
}

using Points = QList<QPair<int, float>>;
}

// The waveform data file: writing, reading back, and the files the reader
// must take or refuse.
class TestWaveformFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    // Qt Test calls this after each test and data row, failed ones included, so the German default
    // locale of the round trip cannot leak into a later test.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void layoutOfAWrittenFile()
    {
        float pts[1024];
        for (int j = 0; j < 1024; ++j)
            pts[j] = 0;
        pts[1] = 0.25f;
        pts[2] = -1.0f / 3.0f;
        pts[3] = 1e-7f;
        pts[4] = float(std::sin(2 * M_PI / 1024));
        pts[1023] = -0.25f;
        // Lines end in CR LF. Splitting at LF alone leaves the CR on the pieces, which is why the
        // expected lines below end in \r.
        const QByteArray f = wavefile::Format("D:\\Waves\\STEP.abw", pts, 1024);
        const QList<QByteArray> lines = f.split('\n');
        QCOMPARE(lines.size(), 1026);  // 1025 lines and the piece after the last line end
        QCOMPARE(lines[0], QByteArray("\"D:\\Waves\\STEP.abw\",\" \"\r"));
        QCOMPARE(lines[1], QByteArray("0,0\r"));
        QCOMPARE(lines[2], QByteArray("1,0.25\r"));
        QCOMPARE(lines[3], QByteArray("2,-0.3333333\r"));  // at most seven significant digits
        QCOMPARE(lines[4], QByteArray("3,1E-07\r"));
        // Leading zeros do not count as significant: the sine is about 0.0061358846, and seven
        // digits counted from the 6 give 0.006135885.
        QCOMPARE(lines[5], QByteArray("4,0.006135885\r"));
        QCOMPARE(lines[1024], QByteArray("1023,-0.25\r"));
        QVERIFY(lines[1025].isEmpty());
    }

    // A German workstation writes "." all the same, and every point comes
    // back to its seven significant digits.
    void roundTripUnderEitherDecimalSeparator_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("point") << "C";
        QTest::newRow("comma") << "de_DE";
    }
    void roundTripUnderEitherDecimalSeparator()
    {
        QFETCH(QString, locale);
        // Must come before Write and stay in force through Read, since a conversion that follows
        // the default locale would show up in either of them.
        QLocale::setDefault(QLocale(locale));
        float pts[1024];
        // The small second term varies the last digits from point to point. Point 0 is exactly 0,
        // so its tolerance below is 0 as well and it must come back exact.
        for (int j = 0; j < 1024; ++j)
            pts[j] = float(std::sin(j * 0.0123) * 1.1 + (j % 7) * 1e-6);
        const QString path = dir.filePath("round.trip.abw");
        QCOMPARE(wavefile::Write(path, pts), QString());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A semicolon would mean that the field separator had followed the comma locale.
        QVERIFY(!f.readAll().contains(";"));
        wavefile::Buffer b = filled(9);
        const wavefile::ReadResult r = wavefile::Read(path, b);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.pairs, 1024);
        // Seven digits cost at most half a unit in the last place: near 1.000000 that is 5e-7 of
        // the value, and storing the result as a float adds about 6e-8. The bound of 6e-7 covers
        // both.
        for (int j = 0; j < 1024; ++j)
            QVERIFY2(std::fabs(b[j] - pts[j]) <= 6e-7f * std::fabs(pts[j]),
                     qPrintable(QStringLiteral("point %1: %2 read as %3").arg(j).arg(pts[j], 0, 'g', 9).arg(b[j], 0, 'g', 9)));
        // The file ends at index 1023, so the first point behind it keeps its fill.
        QCOMPARE(b[1024], 9.0f);
        QCOMPARE(wavefile::NameFromPath(path), QString("ROUND"));
    }

    void fixtures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Points>("expected");  // points set; every other point keeps 9
        QTest::newRow("short file changes only its points")
            << "short.abw"
            << Points{{0, 0}, {1, 0.1f}, {2, 0.2f}, {3, 0.3f}, {4, 0.4f}, {5, 0.5f}, {6, 0.6f}, {7, 0.7f}, {8, 0.8f}, {9, 0.9f}};
        QTest::newRow("semicolons and comma decimals")
            << "comma_semicolon.csv" << Points{{0, 0}, {1, 0.25f}, {2, -0.5f}, {3, 1}, {1023, -0.125f}};
        QTest::newRow("quoted comma decimals")
            << "comma_quoted.abw" << Points{{0, 0.5f}, {1, -0.75f}, {2, 0.001f}, {1023, 0.0625f}};
        // The first pair already has index 1023, so reading ends there with a pair count of 1 and
        // the lower indexes keep 9.
        QTest::newRow("descending order stops after index 1023") << "descending.abw" << Points{{1023, 0.5f}};
        QTest::newRow("a file without header keeps its first point")
            << "no_header.csv" << Points{{0, 0.5f}, {1, 0.25f}, {2, -1}};
        QTest::newRow("loose number forms, blank line, LF ends, index rounded to even")
            << "loose_forms.abw" << Points{{0, 0.5f}, {1, -0.25f}, {2, 0.25f}, {4, 1}, {1023, 0}};
    }
    void fixtures()
    {
        QFETCH(QString, file);
        QFETCH(Points, expected);
        wavefile::Buffer b = filled(9);
        const wavefile::ReadResult r = wavefile::Read(fixture(file), b);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.pairs, int(expected.size()));
        wavefile::Buffer want = filled(9);
        for (const auto& p : expected)
            want[p.first] = p.second;
        // Compares the whole buffer, not just the listed points, so a stray write at any index
        // fails the row.
        for (int j = 0; j < wavefile::BufferSize; ++j)
            QCOMPARE(b[j], want[j]);
    }

    // A faulty file changes nothing and says where it went wrong.
    void faultyFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("index beyond the buffer") << "index_out_of_range.abw" << "Line 4: the index 5000 lies outside 0 to 4095.";
        QTest::newRow("negative index") << "index_negative.abw" << "Line 3: the index -1 lies outside 0 to 4095.";
        QTest::newRow("three values per line")
            << "three_fields.abw" << "Line 2: a point line holds an index and a value; this line holds 3 fields.";
        QTest::newRow("cut in a pair")
            << "cut_pair.abw" << "Line 3: a point line holds an index and a value; this line holds 1 fields.";
        QTest::newRow("value no number") << "bad_value.abw" << "Line 3: the value is not a number.";
    }
    void faultyFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        wavefile::Buffer b = filled(9);
        const wavefile::ReadResult r = wavefile::Read(fixture(file), b);
        QVERIFY(!r.ok);
        // The message is the native path, a line break and then the reason, checked here from its
        // end and below from its start.
        QVERIFY2(r.error.endsWith("\r\n" + message), qPrintable(r.error));
        QVERIFY(r.error.startsWith(QDir::toNativeSeparators(fixture(file))));
        for (float v : b)
            QCOMPARE(v, 9.0f);
    }

    void missingAndEmptyFiles()
    {
        wavefile::Buffer b = filled(9);
        wavefile::ReadResult r = wavefile::Read(dir.filePath("none.abw"), b);
        QVERIFY(!r.ok);
        QVERIFY(r.error.startsWith("Cannot open "));
        // Parse gets text and no path, so its error is the bare reason without a file name in
        // front.
        r = wavefile::Parse("", b);
        QVERIFY(!r.ok);
        QCOMPARE(r.error, QString("The file is empty."));
        // A header alone is a file without points.
        r = wavefile::Parse("\"x\",\" \"\r\n", b);
        QVERIFY(r.ok);
        QCOMPARE(r.pairs, 0);
        QCOMPARE(b[0], 9.0f);
    }

    void writingIntoAMissingFolderFailsWhole()
    {
        float pts[1024] = {};
        // Write does not create folders. It reports a failure through the returned text, which is
        // empty on success.
        const QString err = wavefile::Write(dir.filePath("no/such/folder/x.abw"), pts);
        QVERIFY(err.startsWith("Cannot write "));
        // An existing file is replaced whole.
        const QString path = dir.filePath("keep.abw");
        {
            // The inner block closes the file, and so flushes it, before Write replaces it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old content that is longer than nothing");
        }
        QCOMPARE(wavefile::Write(path, pts), QString());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith("\""));
    }

    void namesFromPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("windows path, two dots") << "D:\\Waves\\step.ver2.abw" << "STEP";
        QTest::newRow("unix path") << "/home/u/Waves/sine2.abw" << "SINE2";
        // The folder has to be cut off before the first dot is looked for; the other way round
        // this path would give MY.
        QTest::newRow("dot in the folder, none in the name") << "D:\\my.dir\\wave" << "WAVE";
        QTest::newRow("bare name") << "Ramp.csv" << "RAMP";
        QTest::newRow("empty") << "" << "";
    }
    void namesFromPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(wavefile::NameFromPath(path), name);
    }
};

// No widgets are needed, so the tests run on a plain QCoreApplication.
QTEST_GUILESS_MAIN(TestWaveformFile)
#include "tst_waveformfile.moc"

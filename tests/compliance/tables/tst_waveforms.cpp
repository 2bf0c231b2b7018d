// Test waveforms: the waveform list and the .abw reader.
#include "compliance/tables/Waveforms.h"
#include <QFile>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QtTest>

using namespace tables;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An .abw file with points 0..last, value = base + index / 10000.
QByteArray abw(int last, double base)
{
    QByteArray out = "\"C:\\waves\\X.abw\",\" \"\r\n";
    for (int i = 0; i <= last; ++i)
        out += QByteArray::number(i) + "," + QByteArray::number(base + i / 10000.0, 'g', 7) + "\r\n";
    return out;
}

}  // namespace

class TestWaveforms : public QObject {
    Q_OBJECT
private slots:
    void listFile();
    void entries_data();
    void entries();
    void fullFile();
    void bufferClearedAndShortRefused();
    void damagedFiles_data();
    void damagedFiles();
    void catalogNames();
    void downloadPlanReadsFirst_data();
    void downloadPlanReadsFirst();
    void fileFoundWithoutCase();
};

void TestWaveforms::listFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("DO160F_WaveformList.txt");
    QVERIFY(!ReadWaveformList(path));
    writeFile(path, "DIST1\r\n  DIST2  ,\"SQ,1\"\r\n\r\nLAST");
    QCOMPARE(*ReadWaveformList(path), (QStringList{"DIST1", "DIST2", "SQ,1", "LAST"}));
}

void TestWaveforms::entries_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name");   // empty: refused
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "Dist_5" << "Dist_5" << "/lib/Dist_5.abw";
    QTest::newRow("windows path") << "C:\\waves\\CLIP10.abw" << "CLIP10" << "C:/waves/CLIP10.abw";
    QTest::newRow("unix path") << "/data/w/TRI.abw" << "TRI" << "/data/w/TRI.abw";
    // The names the download refuses are refused as the list is read, with
    // the download's own words.
    QTest::newRow("command in name") << "X;:outp on" << "" << "only letters, digits and underscores";
    QTest::newRow("blank in name") << "Two words" << "" << "only letters, digits and underscores";
    QTest::newRow("quote") << "A\"b" << "" << "only letters, digits and underscores";
    QTest::newRow("hyphen") << "MS704-DIST" << "" << "only letters, digits and underscores";
    QTest::newRow("digit first") << "704DIST" << "" << "must be alpha character A-Z";
    QTest::newRow("underscore first") << "_DIST" << "" << "must be alpha character A-Z";
    // A small letter first is a letter: the name goes as the list spells it.
    QTest::newRow("small letters") << "do160dist" << "do160dist" << "/lib/do160dist.abw";
    QTest::newRow("too long") << "DISTORTION_13" << "" << "at most 12 characters";
}

void TestWaveforms::entries()
{
    QFETCH(QString, field);
    QFETCH(QString, name);
    QFETCH(QString, file);
    QString error;
    const std::optional<WaveformEntry> e = ResolveWaveformEntry(field, "/lib", &error);
    if (name.isEmpty()) {
        QVERIFY(!e);
        QVERIFY2(error.contains(file) && error.endsWith("Transfer of " + field.trimmed() + " cancelled."),
                 qPrintable(error));
        return;
    }
    QVERIFY2(e, qPrintable(error));
    QCOMPARE(e->sourceName, name);
    QCOMPARE(e->filePath, file);
}

void TestWaveforms::fullFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("A.abw");
    writeFile(path, abw(1023, 0.0));
    WaveBuffer points;
    QString error;
    QVERIFY2(ReadAbwFile(path, points, &error), qPrintable(error));
    QCOMPARE(points[0], 0.0f);
    QCOMPARE(points[1023], float(0.1023));
    // Lines after index 1023 are not read.
    writeFile(path, abw(1023, 0.0) + "5,0.9\r\n");
    QVERIFY(ReadAbwFile(path, points, &error));
    QCOMPARE(points[5], float(0.0005));
}

void TestWaveforms::bufferClearedAndShortRefused()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("full.abw"), abw(1023, 0.5));
    writeFile(dir.filePath("short.abw"), abw(511, -0.5));
    WaveBuffer points;
    QString error;
    QVERIFY(ReadAbwFile(dir.filePath("full.abw"), points, &error));
    QCOMPARE(points[600], float(0.56));
    QVERIFY(!ReadAbwFile(dir.filePath("short.abw"), points, &error));
    QVERIFY2(error.contains("511"), qPrintable(error));
    // Nothing of the earlier waveform is left behind.
    QCOMPARE(points[600], 0.0f);
    QCOMPARE(points[1023], 0.0f);
    QCOMPARE(points[0], -0.5f);
}

void TestWaveforms::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << QByteArray() << "empty";
    QTest::newRow("header only") << QByteArray("\"x\",\" \"\r\n") << "ends";
    QTest::newRow("malformed") << QByteArray(abw(10, 0) + "11;0.5\r\n") << "no index";
    QTest::newRow("not numbers") << QByteArray(abw(10, 0) + "11,abc\r\n") << "not an index";
    QTest::newRow("index out of range") << QByteArray(abw(10, 0) + "1024,0.5\r\n") << "outside";
    QTest::newRow("negative index") << QByteArray(abw(10, 0) + "-1,0.5\r\n") << "outside";
}

void TestWaveforms::damagedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.abw");
    writeFile(path, content);
    WaveBuffer points;
    QString error;
    QVERIFY(!ReadAbwFile(path, points, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    // A file that is there but unusable is told in the same words as a
    // missing one, after what is wrong in it.
    QCOMPARE(AbwFailureMessage(error, path), error + "\r\nThe required arbitrary waveform file \r\n" + path
                                                 + "\r\ncould not be found. Test will be aborted.");
    const QString missing = dir.filePath("missing.abw");
    QVERIFY(!ReadAbwFile(missing, points, &error));
    QCOMPARE(AbwFailureMessage(error, missing), error + "\r\nThe required arbitrary waveform file \r\n" + missing
                                                    + "\r\ncould not be found. Test will be aborted.");
}

void TestWaveforms::catalogNames()
{
    QStringList catalog{"SINE", "SQUARE", "CLIPPED"};
    for (int i = 3; i < 65; ++i)
        catalog.append(i == 5 ? QStringLiteral("DIST1") : QString());
    QVERIFY(!IsNewWaveformName("dist1", catalog));
    QVERIFY(IsNewWaveformName("SINE", catalog));  // built-in entries do not count
    QVERIFY(IsNewWaveformName("DIST2", catalog));
}

void TestWaveforms::downloadPlanReadsFirst_data()
{
    QTest::addColumn<int>("rule");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("messages");  // the file each message names
    // Only the files of waveforms the source lacks are read: DIST1 and
    // SHORT, held by the source, are left alone, file and all.
    QTest::newRow("send missing") << int(WaveformRule::SendMissing) << QStringList{"NEW"}
                                  << QStringList{"GONE.abw", "must be alpha character A-Z"};
    // Replacing reads every file; SHORT's is cut short, so the source keeps
    // its copy (no delete) and the operator is told.
    QTest::newRow("replace existing") << int(WaveformRule::ReplaceExisting) << QStringList{"DIST1", "NEW"}
                                      << QStringList{"SHORT.abw", "GONE.abw", "must be alpha character A-Z"};
}

void TestWaveforms::downloadPlanReadsFirst()
{
    QFETCH(int, rule);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, messages);
    QTemporaryDir dir;
    writeFile(dir.filePath("DIST1.abw"), abw(1023, 0.1));
    writeFile(dir.filePath("SHORT.abw"), abw(100, 0.2));
    writeFile(dir.filePath("NEW.abw"), abw(1023, 0.3));
    QStringList catalog{"SINE", "SQUARE", "CLIPPED", "DIST1", "SHORT"};
    const WaveformPlan plan = PlanWaveformDownloads({"DIST1", "SHORT", "NEW", "GONE", "9BAD"}, dir.path(),
                                                    catalog, WaveformRule(rule));
    QStringList names;
    for (const WaveformDownload& d : plan.downloads) {
        names << d.entry.sourceName;
        QCOMPARE(d.replace, d.entry.sourceName == "DIST1");
        QCOMPARE(d.points[1023], float(d.entry.sourceName == "DIST1" ? 0.2023 : 0.4023));
    }
    QCOMPARE(names, sent);
    QCOMPARE(plan.messages.size(), messages.size());
    for (int i = 0; i < messages.size(); ++i)
        QVERIFY2(plan.messages[i].contains(messages[i]), qPrintable(plan.messages[i]));
}

// A waveform file is found whatever the letter case of its name, as the
// library's tables are; the source gets the name as the list writes it.
void TestWaveforms::fileFoundWithoutCase()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("DO160DIST.abw"), abw(1023, 0.1));
    const WaveformPlan plan = PlanWaveformDownloads({"Do160Dist"}, dir.path(), {}, WaveformRule::SendMissing);
    QVERIFY2(plan.messages.isEmpty(), qPrintable(plan.messages.join(" | ")));
    QCOMPARE(plan.downloads.size(), 1);
    QCOMPARE(plan.downloads[0].entry.sourceName, QStringLiteral("Do160Dist"));
    QCOMPARE(QFileInfo(plan.downloads[0].entry.filePath).fileName(), QStringLiteral("DO160DIST.abw"));
}

QTEST_GUILESS_MAIN(TestWaveforms)
#include "tst_waveforms.moc"

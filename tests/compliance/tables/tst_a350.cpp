// The A350 test tables without a window: the sixteen test frequencies and
// the entry a frequency maps to, the limit curves and the power verdicts,
// the limits tables of the sample library, the report's revision letter, the
// test-frequency handler, the data file's sample count, the sample
// library's waveforms, and whole command transcripts of runs and of one
// measurement set against the emulated source.
#include "PowerReadings.h"
#include "compliance/tables/TableTestHelpers.h"
#include "transients/ListFixture.h"
#include <compliance/tables/EutAcquisition.h>
#include <compliance/tables/Limits.h>
#include <compliance/tables/MeasData.h>
#include <compliance/tables/StructureFiles.h>
#include <compliance/tables/TableHelpers.h>
#include <compliance/tables/TableReport.h>
#include <compliance/tables/TableRun.h>
#include <compliance/tables/Waveforms.h>
#include <compliance/tables/profiles/A350Profile.h>
#include <support/TraceLinkFixture.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>
#include <cmath>

using namespace tables;

namespace {

QString sampleFolder(const QString& revision = QStringLiteral("ABD_A350_RevB"))
{
    return QDir(qEnvironmentVariable("TORVIMO_RESOURCES")).filePath(revision);
}

SequenceGrid sampleSteps(const QString& name)
{
    Loaded<SequenceGrid> s = LoadSequenceFile(QDir(sampleFolder()).filePath(name + ".ini"), '.');
    if (!s) {
        qWarning() << s.error;
        return {};
    }
    return *s.value;
}

RunSource sourceOf(OutputMode mode, bool threePhase)
{
    RunSource s = RunSource::fromSourceState(A350Profile().steps);
    s.threePhase = threePhase;
    s.mode = mode;
    s.frequency = 400;
    s.freqMin = 45;
    s.freqMax = 1200;
    s.voltMax = 150;
    s.acVolt = {115, 115, 115};
    s.dcVolt = {28, 28, 28};
    return s;
}

struct Power {
    std::array<double, 3> va{};
    std::array<double, 3> pf{};
    std::array<bool, 3> measured{true, true, true};
};

DistortionLimits sampleLimits(const QString& section)
{
    return LoadDistortionLimits(QDir(sampleFolder()).filePath("ABD_A350_Distortion_Limits.ini"),
                                A350Profile().limits, {section, section}, 50);
}

}  // namespace

Q_DECLARE_METATYPE(Verdict)
Q_DECLARE_METATYPE(Power)

class TestA350 : public QObject, TraceLinkFixture {
    Q_OBJECT
    bool m_linked = false;
    std::unique_ptr<ListFixture> fx;

    // Runs f once the source's transient has run ms.
    std::function<void()> m_watch;
    void whenRunFor(quint64 ms, std::function<void()> f)
    {
        m_watch = [this, ms, f] {
            const auto l = fx->src->state().lists;
            if (l.initCount >= 1 && fx->clock->ms - l.runStartMs >= ms)
                f();
            else
                QTimer::singleShot(0, this, [this] { m_watch(); });
        };
        QTimer::singleShot(0, this, [this] { m_watch(); });
    }

private slots:
    void init()
    {
        ResetSourceStateForTests();
        gDecimalChar = '.';
    }
    void cleanup()
    {
        fx.reset();
        if (m_linked)
            stopLink();
        m_linked = false;
        gOptions[Option::Advanced] = false;
    }

    void frequencyMapping_data();
    void frequencyMapping();
    void limitCurves_data();
    void limitCurves();
    void powerVerdicts_data();
    void powerVerdicts();
    void limitsTables_data();
    void limitsTables();
    void bandwidth_data();
    void bandwidth();
    void revisionLetters_data();
    void revisionLetters();
    void testFrequencyHandler_data();
    void testFrequencyHandler();
    void storedSamplesFollowTheFile();
    void sampleWaveformsAndStaleOnes();
    void triggerList_data();
    void triggerList();
    void shapeCells_data();
    void shapeCells();
    void goldenRuns_data();
    void goldenRuns();
    void failedRunsDoNotAcquire_data();
    void failedRunsDoNotAcquire();
    void relayOffAbortsAndNoNestedRun();
    void measurementCycle();
    void serialCaptureCutShortEnds();
};

void TestA350::frequencyMapping_data()
{
    QTest::addColumn<double>("freq");
    QTest::addColumn<int>("entry");   // the entry at or below, after a run
    QTest::addColumn<int>("atLoad");  // Int(f / 40) - 8 within 1..15, when the window opens
    QTest::newRow("60 Hz: below the grid") << 60.0 << 1 << 1;
    QTest::newRow("360 Hz") << 360.0 << 1 << 1;
    QTest::newRow("399.9 Hz") << 399.9 << 1 << 1;
    QTest::newRow("400 Hz") << 400.0 << 2 << 2;
    QTest::newRow("419.9 Hz") << 419.9 << 2 << 2;
    QTest::newRow("500 Hz") << 500.0 << 4 << 4;
    QTest::newRow("880 Hz") << 880.0 << 14 << 14;
    QTest::newRow("880.1 Hz: above 880 is 900 after a run") << 880.1 << 15 << 14;
    QTest::newRow("890 Hz") << 890.0 << 15 << 14;
    // A run files a 900 Hz output under 900 Hz; the window opens on 880 Hz.
    QTest::newRow("900 Hz") << 900.0 << 15 << 14;
    QTest::newRow("919.9 Hz") << 919.9 << 15 << 14;
    QTest::newRow("920 Hz") << 920.0 << 15 << 15;
    QTest::newRow("1000 Hz: above the grid") << 1000.0 << 15 << 15;
}

// Sixteen entries, "DC" first, 360 to 880 Hz in steps of 40, then 900;
// the entry a measured frequency maps to, after a run and at load.
void TestA350::frequencyMapping()
{
    QFETCH(double, freq);
    const TestTableProfile& p = A350Profile();
    QCOMPARE(int(p.frequencies.size()), 16);
    QCOMPARE(p.frequencies.first().text, QString("DC"));
    for (int k = 1; k <= 14; ++k) {
        QCOMPARE(p.frequencies.at(k).hz, double((k + 8) * 40));
        QCOMPARE(p.frequencies.at(k).text, QString("%1_Hz").arg((k + 8) * 40));
    }
    QCOMPARE(p.frequencies.at(15).text, QString("900_Hz"));
    QTEST(MatchFrequencyIndex(p, OutputMode::Ac, freq), "entry");
    QTEST(FrequencyEntryAtLoad(p, OutputMode::Ac, freq).entry, "atLoad");
    QCOMPARE(FrequencyEntryAtLoad(p, OutputMode::Dc, freq).entry, 0);
    // The variable-frequency groups sweep every entry after "DC", the
    // constant-frequency ones measure 400 Hz only.
    QCOMPARE(p.groups.at(int(A350Group::Tvf)).sweepEntries, EntryRange(1, 15));
    QCOMPARE(p.groups.at(int(A350Group::Tcfh)).sweepEntries, QList<int>{2});
}

void TestA350::limitCurves_data()
{
    QTest::addColumn<double>("va");
    QTest::addColumn<double>("lead");
    QTest::addColumn<double>("lag");
    QTest::addColumn<double>("unbalance");  // VA of spread allowed
    QTest::newRow("10 VA: floor") << 10.0 << 0.2 << -0.2 << 22.963;
    QTest::newRow("20 VA: curves start") << 20.0 << 0.2 << -0.2 << 31.806;
    QTest::newRow("100 VA") << 100.0 << 0.4193 << -0.3747 << 67.77;
    QTest::newRow("300 VA") << 300.0 << 0.6951 << -0.5751 << 113.57;
    QTest::newRow("500 VA: unbalance judged") << 500.0 << 0.8815 << -0.7014 << 144.39;
    QTest::newRow("600 VA: curves end") << 600.0 << 0.9561 << -0.7535 << 157.31;
    QTest::newRow("600.01 VA: ceiling") << 600.01 << 0.95 << -0.75 << 157.31;
    QTest::newRow("1 kVA") << 1000.0 << 0.95 << -0.75 << 200.0;
}

// The power-factor curves are the ABD0100.1.8 ones; the unbalance curve is
// 200 VA at 1 kVA.
void TestA350::limitCurves()
{
    QFETCH(double, va);
    QFETCH(double, lead);
    QFETCH(double, lag);
    QFETCH(double, unbalance);
    PowerInputs in;
    in.va = {va / 3, va / 3, va / 3};
    in.threePhase = true;
    in.pf = {1, 1, 1};
    in.angleA = [] { return std::optional<double>(10.0); };
    const PowerJudgement j = A350PowerJudgement(in);
    QVERIFY(j.totalVa);
    QVERIFY2(std::fabs(*j.totalVa - va) < 1e-9, qPrintable(QString::number(*j.totalVa)));
    QCOMPARE(j.leadLimitText, PowerFactorLimitText(lead));
    QCOMPARE(j.lagLimitText, PowerFactorLimitText(lag));
    QVERIFY2(std::fabs(A350UnbalanceLimit(va) - unbalance) < 5e-3,
             qPrintable(QString::number(A350UnbalanceLimit(va), 'f', 3)));
}

void TestA350::powerVerdicts_data()
{
    QTest::addColumn<bool>("three");
    QTest::addColumn<bool>("dc");
    QTest::addColumn<Power>("in");
    QTest::addColumn<double>("angle");  // NaN: no angle came
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("unbalance");
    QTest::addColumn<Verdict>("unbalanceVerdict");
    QTest::addColumn<QString>("lead");
    QTest::addColumn<QString>("lag");
    QTest::addColumn<Verdict>("pf");
    QTest::addColumn<bool>("warned");
    const double nan = std::nan("");
    const Verdict P = Verdict::Pass;
    const Verdict F = Verdict::Fail;
    const Verdict N = Verdict::NoLimit;
    const Verdict M = Verdict::NotMeasured;
    // Single phase: the limits come from phase A's own 300 VA (0.70 and
    // -0.58), never from a total of 0 VA (0.20 and -0.20, where 0.5 would pass).
    QTest::newRow("1ph leading 0.5 fails at 300 VA") << false << false << Power{{300, 0, 0}, {0.5, 0, 0}} << -20.0
                                                     << 300.0 << "-- %" << N << "0.70" << "-0.58" << F << false;
    QTest::newRow("1ph lagging 0.6 passes") << false << false << Power{{300, 0, 0}, {0.6, 0, 0}} << 20.0 << 300.0
                                            << "-- %" << N << "0.70" << "-0.58" << P << false;
    QTest::newRow("1ph angle exactly 0 is lagging") << false << false << Power{{300, 0, 0}, {0.6, 0, 0}} << 0.0
                                                    << 300.0 << "-- %" << N << "0.70" << "-0.58" << P << false;
    QTest::newRow("1ph lagging 0.5 fails") << false << false << Power{{300, 0, 0}, {0.5, 0, 0}} << 20.0 << 300.0
                                           << "-- %" << N << "0.70" << "-0.58" << F << false;
    // A negative reading is judged by its size: -0.97 passes, never sticks as a fail.
    QTest::newRow("1ph signed reading by its size") << false << false << Power{{300, 0, 0}, {-0.97, 0, 0}} << -5.0
                                                    << 300.0 << "-- %" << N << "0.70" << "-0.58" << P << false;
    // 300 + 250 + 100 VA: 200 VA of spread over 163.34 VA allowed.
    QTest::newRow("3ph unbalanced") << true << false << Power{{300, 250, 100}, {0.96, 0.97, 0.98}} << 10.0 << 650.0
                                    << "30.77 %" << F << "0.95" << "-0.75" << P << false;
    QTest::newRow("3ph 499.9 VA: not judged") << true << false << Power{{300, 100, 99.9}, {0.96, 0.96, 0.96}} << 10.0
                                              << 499.9 << "-- %" << N << "0.88" << "-0.70" << P << false;
    QTest::newRow("3ph 500 VA: judged") << true << false << Power{{200, 150, 150}, {0.96, 0.96, 0.96}} << 10.0
                                        << 500.0 << "10.00 %" << P << "0.88" << "-0.70" << P << false;
    // 0.95, -0.80, 0.90: the lowest size is 0.80, below the 0.95 lead limit.
    QTest::newRow("3ph signed phase B decides") << true << false << Power{{400, 400, 400}, {0.95, -0.80, 0.90}}
                                                << -10.0 << 1200.0 << "0.00 %" << P << "0.95" << "-0.75" << F << false;
    QTest::newRow("3ph 0.80 lagging passes") << true << false << Power{{400, 400, 400}, {0.95, -0.80, 0.90}} << 10.0
                                             << 1200.0 << "0.00 %" << P << "0.95" << "-0.75" << P << false;
    QTest::newRow("3ph DC: unbalance of the watts only") << true << true << Power{{300, 250, 100}, {}} << 10.0 << 650.0
                                                         << "30.77 %" << F << "n/a" << "n/a" << N << false;
    // No VA of phase A: no total to take the limits from, nothing judged.
    QTest::newRow("3ph phase A's VA not measured") << true << false << Power{{nan, 250, 250}, {0.93, 0.93, 0.93}}
                                                   << -10.0 << nan << "-- %" << M << "n/a" << "n/a" << M << false;
    // No power-factor reading of phase C: not judged, told, never a pass.
    QTest::newRow("3ph no reading of C") << true << false << Power{{400, 400, 400}, {0.99, 0.99, 0}, {true, true, false}}
                                         << 10.0 << 1200.0 << "0.00 %" << P << "0.95" << "-0.75" << M << true;
    // No angle: the limit cannot be chosen, and no verdict is given, even
    // where both limits would give the same one.
    QTest::newRow("no angle, between the limits") << false << false << Power{{300, 0, 0}, {0.6, 0, 0}} << nan << 300.0
                                                  << "-- %" << N << "0.70" << "-0.58" << M << true;
    QTest::newRow("no angle, below both") << false << false << Power{{300, 0, 0}, {0.3, 0, 0}} << nan << 300.0
                                          << "-- %" << N << "0.70" << "-0.58" << M << true;
}

void TestA350::powerVerdicts()
{
    QFETCH(bool, three);
    QFETCH(bool, dc);
    QFETCH(Power, in);
    QFETCH(double, angle);
    QFETCH(bool, warned);
    PowerInputs p;
    p.va = ReadingsOrNone(in.va);
    p.pf = ReadingsOrNone(in.pf);
    for (size_t k = 0; k < 3; ++k)
        if (!in.measured[k])
            p.pf[k].reset();
    p.threePhase = three;
    p.mode = dc ? OutputMode::Dc : OutputMode::Ac;
    p.frequency = 400;
    int asked = 0;
    p.angleA = [&]() -> std::optional<double> {
        ++asked;
        return std::isnan(angle) ? std::nullopt : std::optional<double>(angle);
    };
    const PowerJudgement j = A350Hooks().judgePower(A350Profile(), p);
    QTEST(ValueOrNan(j.totalVa), "total");
    QTEST(j.unbalanceText, "unbalance");
    QTEST(j.unbalance, "unbalanceVerdict");
    QTEST(j.leadLimitText, "lead");
    QTEST(j.lagLimitText, "lag");
    QTEST(j.powerFactor, "pf");
    QCOMPARE(!j.warning.isEmpty(), warned);
    QVERIFY(asked <= 1);
    if (dc)
        QCOMPARE(asked, 0);
}

void TestA350::limitsTables_data()
{
    QTest::addColumn<int>("trigger");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("three");
    QTest::addColumn<int>("table");  // the operator's "Tbl 7/8"
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("ithd");
    const int act = int(LimitsTrigger::Activation);
    const int opt = int(LimitsTrigger::OptionChosen);
    const int ac = int(OutputMode::Ac);
    const int dc = int(OutputMode::Dc);
    QTest::newRow("DC") << act << dc << true << 8 << "TABLE_A0" << QString();
    QTest::newRow("single phase: 6 whatever the choice") << act << ac << false << 8 << "TABLE_A6" << "10.0";
    QTest::newRow("three phase: Tbl 7") << act << ac << true << 7 << "TABLE_A7" << "10.0";
    QTest::newRow("three phase: Tbl 8 chosen") << opt << int(OutputMode::AcDc) << true << 8 << "TABLE_A8" << "8.0";
}

// The section names, and the total-distortion limit the sample library
// gives in each (DC's 0 is no limit: never a pass).
void TestA350::limitsTables()
{
    QFETCH(int, trigger);
    QFETCH(int, mode);
    QFETCH(bool, three);
    QFETCH(int, table);
    QFETCH(QString, section);
    QFETCH(QString, ithd);
    LimitsQuery q;
    q.trigger = LimitsTrigger(trigger);
    q.mode = OutputMode(mode);
    q.threePhase = three;
    q.operatorTable = table;
    const auto s = A350Hooks().limitsTable(A350Profile(), q);
    QVERIFY(s);
    QCOMPARE(s->ithd, section);
    QCOMPARE(s->harmonics, section);
    const DistortionLimits l = sampleLimits(section);
    QVERIFY(l.fileFound);
    QCOMPARE(l.ithd ? l.ithdText : QString(), ithd);
    QCOMPARE(ThdVerdict(l, {2.0}), ithd.isEmpty() ? Verdict::NoLimit : Verdict::Pass);
}

void TestA350::bandwidth_data()
{
    QTest::addColumn<bool>("three");
    QTest::addColumn<double>("freq");
    QTest::addColumn<int>("lastOrder");
    QTest::addColumn<int>("firstBwlRow");  // 0: every one of the 50 rows measured
    QTest::newRow("3ph 400 Hz") << true << 400.0 << 40 << 41;
    QTest::newRow("3ph 900 Hz") << true << 900.0 << 17 << 18;
    QTest::newRow("1ph 400 Hz") << false << 400.0 << 120 << 0;
    QTest::newRow("1ph 900 Hz") << false << 900.0 << 51 << 0;
}

// The last order measured: Int(16000 / f), three times that on one phase;
// the rows above it show "BWL" and are not judged.
void TestA350::bandwidth()
{
    QFETCH(bool, three);
    QFETCH(double, freq);
    QFETCH(int, firstBwlRow);
    const SpectrumLayout& layout = A350Profile().spectrum;
    QTEST(BandwidthOrder(layout, three, freq), "lastOrder");
    Spectrum current;
    current.values = QVector<float>(51, 0.05f);
    current.values[1] = 10.0f;
    SpectrumSettings settings{freq, three, 50, layout};
    QString error;
    const auto rows = SpectrumGrid(current, {}, sampleLimits(three ? "TABLE_A7" : "TABLE_A6"), settings, &error);
    QVERIFY2(rows, qPrintable(error));
    QCOMPARE(rows->size(), 50);
    for (const SpectrumRow& r : *rows) {
        const bool beyond = firstBwlRow > 0 && r.order >= firstBwlRow;
        QCOMPARE(r.beyondBandwidth, beyond);
        QCOMPARE(r.current == "BWL", beyond);
        if (beyond)
            QVERIFY(r.verdict != Verdict::Pass && r.verdict != Verdict::Fail);
    }
}

void TestA350::revisionLetters_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("bk504");
    QTest::newRow("RevA prints A") << "ABD_A350_RevA" << 0 << "Table E, Rev A";
    QTest::newRow("RevB") << "ABD_A350_RevB" << 1 << "Table E, Rev B";
    QTest::newRow("RevC") << "ABD_A350_RevC" << 2 << "Table E, Rev C";
    QTest::newRow("user library by its name") << "Lab 7 tables" << 3 << "Table E, Rev Lab 7 tables";
}

// The report's revision-and-group line names the library's own letter.
void TestA350::revisionLetters()
{
    QFETCH(QString, entry);
    QFETCH(int, index);
    TableReportRequest req;
    req.libraryName = entry;
    req.revisionIndex = index;
    const TestTableProfile& p = A350Profile();
    QTEST(p.report.revisionGroupFormat.arg(ReportRevisionLetter(p, req), p.groupReportName(int(A350Group::Scf), index)),
          "bk504");
}

void TestA350::testFrequencyHandler_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("command");
    QTest::newRow("DC chosen in AC: 360 Hz") << 0 << 1 << "freq:slew 440;:freq 360.0";
    QTest::newRow("900 Hz") << 15 << 15 << "freq:slew 440;:freq 900.0";
}

// Choosing a test frequency programs it with the fixed slews and waits
// 1300 ms before the slew goes back to its maximum.
void TestA350::testFrequencyHandler()
{
    QFETCH(int, entry);
    QFETCH(int, chosen);
    QFETCH(QString, command);
    fx = std::make_unique<ListFixture>();
    TableRun run(A350());
    run.setSource(sourceOf(OutputMode::Ac, false));
    const quint64 before = fx->clock->ms;
    QCOMPARE(run.selectTestFrequency(entry), chosen);
    QCOMPARE(fx->log(), (QStringList{command, "freq:slew max"}));
    QVERIFY(fx->clock->ms - before >= 1300);
    QCOMPARE(gFrequency, float(A350Profile().frequencies.at(chosen).hz));
}

// A data file keeps the waveforms of its own frequency: read back while
// the output runs at another, the samples are split by the file's (360 Hz:
// two blocks of 256 at 10.4 us), never by the present frequency's one block.
void TestA350::storedSamplesFollowTheFile()
{
    QTemporaryDir dir;
    const MeasDataLayout layout = MeasDataLayoutOf(A350Profile());
    QCOMPARE(layout.spectrumEntries, 51);
    MeasDataRecord rec;
    rec.normalise(layout);
    rec.totals = {"360.0", "", "-- %", "10.0", "Pass"};
    const QString path = MeasDataFile(A350Profile(), dir.path(), 1);
    QVERIFY(path.endsWith("/MeasData_ABD_A350_360_Hz.txt"));
    QVERIFY(!WriteMeasDataFile(path, rec, layout));
    gFrequency = 900;
    EutReadings readings;
    readings.samplesPerChannel = 256;
    TakeStoredReadings(readings, ReadMeasDataFile(path, layout, MeasBlocks::All), 10.4);
    QCOMPARE(readings.samplesPerChannel, 512);
    // A file cut short is reported and leaves the readings as they were.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();
    const MeasDataRead cut = ParseMeasData(whole.left(whole.size() / 3), layout, MeasBlocks::All);
    QVERIFY(!cut.ok());
    QVERIFY(!cut.error.isEmpty());
}

// The sample library's waveform list and files read whole; a file cut
// short is refused with nothing of an earlier file left in its points, and
// the download plan leaves it out with a message instead of sending stale
// samples.
void TestA350::sampleWaveformsAndStaleOnes()
{
    for (const char* rev : {"ABD_A350_RevA", "ABD_A350_RevB", "ABD_A350_RevC"}) {
        // Every revision reads the one list name.
        const auto names = ReadWaveformList(QDir(sampleFolder(rev)).filePath(A350Profile().waveformListPattern));
        QVERIFY2(names, rev);
        for (const QString& n : *names) {
            WaveBuffer pts{};
            QString why;
            QVERIFY2(ReadAbwFile(QDir(sampleFolder(rev)).filePath(n + ".abw"), pts, &why), qPrintable(why));
        }
    }
    QTemporaryDir dir;
    QFile in(QDir(sampleFolder()).filePath("A350CLIP.abw"));
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = in.readAll().split('\n');
    QVERIFY(QFile::copy(QDir(sampleFolder()).filePath("A350DIST.abw"), dir.filePath("A350DIST.abw")));
    QFile cut(dir.filePath("A350CLIP.abw"));
    QVERIFY(cut.open(QIODevice::WriteOnly));
    for (int i = 0; i < 11; ++i)
        cut.write(lines.at(i) + '\n');
    cut.close();
    WaveBuffer pts;
    pts.fill(9.0f);
    QString why;
    QVERIFY(!ReadAbwFile(cut.fileName(), pts, &why));
    QCOMPARE(pts[500], 0.0f);
    const WaveformPlan plan = PlanWaveformDownloads({"A350DIST", "A350CLIP"}, dir.path(), {"SINE", "SQUARE", "CSINE"},
                                                    A350Profile().waveformRule);
    QCOMPARE(plan.downloads.size(), 1);
    QCOMPARE(plan.downloads.first().entry.sourceName, QString("A350DIST"));
    QCOMPARE(plan.messages.size(), 1);
    QVERIFY(plan.messages.first().contains("A350CLIP.abw"));
}

void TestA350::triggerList_data()
{
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QStringList>("cells");  // one row per cell: Freq, Volt_A, Dwell, then the last column
    QTest::addColumn<bool>("listOption");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<bool>("commaWorkstation");
    const QStringList withTrig{"Freq", "Volt_A", "Dwell", "Trig"};
    QTest::newRow("1 and 1.0 trigger; 2, a word, nothing do not")
        << withTrig << QStringList{"1", "1.0", "2", "on", ""} << true << "list:ttlt 1,1,0,0,0;:list:rep 0" << false;
    // The cells are read in the workstation's notation, as every step number is.
    QTest::newRow("comma workstation: 1,0 triggers")
        << withTrig << QStringList{"1", "1,0", "1,5", "0", "1;:outp 0"} << true << "list:ttlt 1,1,0,0,0;:list:rep 0"
        << true;
    QTest::newRow("Trig BOT: none from the column") << withTrig << QStringList{"1", "1", "1", "1", "1"} << false
                                                    << "list:ttlt 0;:list:rep 0" << false;
    // Without the column nothing triggers: no other column is read for it.
    QTest::newRow("no Trig column") << QStringList{"Freq", "Volt_A", "Dwell", "Comment"}
                                    << QStringList{"1", "1", "1", "1", "1"} << true << "list:ttlt 0,0,0,0,0;:list:rep 0"
                                    << false;
}

// The trigger list of a linked range under "Trig List", from the "Trig" column.
void TestA350::triggerList()
{
    QFETCH(QStringList, headers);
    QFETCH(QStringList, cells);
    QFETCH(bool, listOption);
    QFETCH(QString, sent);
    QFETCH(bool, commaWorkstation);
    const QLocale saved;
    if (commaWorkstation)
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto restore = qScopeGuard([&saved] { QLocale::setDefault(saved); });
    QList<QStringList> rows;
    for (const QString& c : cells)
        rows << QStringList{"400", commaWorkstation ? "115,0" : "115", commaWorkstation ? "0,5" : "0.5", c};
    const SequenceGrid seq = SequenceOf(headers, rows);
    const RangeQuery q{&seq, 1, int(rows.size()), listOption, false};
    const RangeExtras e = A350Hooks().rangeExtras(A350Profile(), q);
    RunSource src = sourceOf(OutputMode::Ac, false);
    const RangeLists lists = BuildRangeLists(seq.grid, 1, int(rows.size()), src, A350Profile().steps);
    QCOMPARE(RangeCommands(lists, src, !listOption, e.listTrigger).last(), sent);
}

void TestA350::shapeCells_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("sent");
    QTest::newRow("empty") << "" << "sin";
    QTest::newRow("SINE") << "SINE" << "sin";
    QTest::newRow("sine") << "sine" << "sin";
    QTest::newRow("user waveform as typed") << "A350Clip" << "A350Clip";
    // Blanks around a name are not sent: inside the list they would make the
    // source refuse a shape the cell plainly names.
    QTest::newRow("blanks around") << " SIN " << "SIN";
    QTest::newRow("blanks around SINE") << " sine " << "sin";
}

// The shape each cell sends in the list of phase A.
void TestA350::shapeCells()
{
    QFETCH(QString, cell);
    QFETCH(QString, sent);
    const SequenceGrid seq = SequenceOf({"Freq", "FSlew", "Volt_A", "VSlew_A", "Wave_A", "Dwell"},
                                        {{"400", "MAX", "115", "MAX", cell, "1"}});
    const RangeLists lists = BuildRangeLists(seq.grid, 1, 1, sourceOf(OutputMode::Ac, false), A350Profile().steps);
    QCOMPARE(lists.shape[0], QStringList{sent});
}

void TestA350::goldenRuns_data()
{
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("three");
    QTest::addColumn<bool>("trigOutBot");
    QTest::addColumn<QString>("golden");
    const int ac = int(OutputMode::Ac);
    // Single phase: one linked range, no phase angles.
    QTest::newRow("single phase") << "A350B_SCF_Transient" << ac << false << true << "A350_1ph_run";
    // Three phases: the first row's PhsB/PhsC before the lists, BOT trigger.
    QTest::newRow("three phase, linked") << "A350B_TCF_Transient" << ac << true << true << "A350_3ph_linked_run";
    // "Trig List": each point's trigger from the Trig column.
    QTest::newRow("trigger list from the Trig column") << "A350B_TCF_Transient" << ac << true << false
                                                       << "A350_trig_list_run";
    // DC: no frequency or shape lists, an immediate trigger.
    QTest::newRow("DC") << "A350B_LDC_Transient" << int(OutputMode::Dc) << false << true << "A350_dc_run";
}

// Whole runs of the sample library's sequences on the emulated source; the
// source refuses nothing, and the function commands go with the
// advanced-features option.
void TestA350::goldenRuns()
{
    QFETCH(QString, sequence);
    QFETCH(int, mode);
    QFETCH(bool, three);
    QFETCH(bool, trigOutBot);
    QFETCH(QString, golden);
    fx = std::make_unique<ListFixture>();
    const bool dc = OutputMode(mode) == OutputMode::Dc;
    gOutputOn = RelayState::Closed;
    gThreePhase = three ? PhaseMode::Three : PhaseMode::Single;
    fx->src->setThreePhase(three);
    fx->src->withState([dc](EmulatedSource::State& s) {
        s.out.frequency = 400;
        if (dc)
            s.out.mode = "DC";
    });
    const SequenceGrid seq = sampleSteps(sequence);
    QVERIFY(seq.grid.rowCount() >= 2);
    TableRun run(A350());
    RunOptions opt;
    opt.trigOutBot = trigOutBot;
    QCOMPARE(run.run(seq, 1, opt, sourceOf(OutputMode(mode), three)), RunOutcome::Completed);
    QVERIFY2(run.sourceErrors().isEmpty(), qPrintable(run.sourceErrors().join(" | ")));
    QCOMPARE(run.testResult(), kResultCompleted);
    const QStringList log = fx->log();
    QCOMPARE(log.filter("list:freq ").isEmpty(), dc);
    QCOMPARE(log.filter(QRegularExpression("^list:ttlt 1,0,0;")).size(), trigOutBot ? 0 : 1);
    QCOMPARE(log.filter("inst:nsel 2;:phas ").isEmpty(), !three);
    CompareGolden(RunTranscript(log, run), golden + ".txt");
}

void TestA350::failedRunsDoNotAcquire_data()
{
    QTest::addColumn<QString>("why");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("result");
    QTest::newRow("no sequence") << "empty" << int(RunOutcome::Refused) << kResultNotRun;
    QTest::newRow("relay open, declined") << "declined" << int(RunOutcome::Cancelled) << kResultNotRun;
    QTest::newRow("link over 100 points") << "long" << int(RunOutcome::Refused) << kResultNotRun;
    QTest::newRow("source refuses a step") << "refused" << int(RunOutcome::Failed) << "Source Error: ";
    QTest::newRow("trig:stat? unanswered: link lost") << "silent" << int(RunOutcome::LinkLost) << "";
}

// A run that did not run, that the source refused or left unanswered
// acquires nothing and never says "Test Completed.".
void TestA350::failedRunsDoNotAcquire()
{
    QFETCH(QString, why);
    QFETCH(int, outcome);
    QFETCH(QString, result);
    fx = std::make_unique<ListFixture>();
    gOutputOn = why == "declined" ? RelayState::Open : RelayState::Closed;
    fx->src->withState([](EmulatedSource::State& s) { s.out.frequency = 400; });
    SequenceGrid seq = sampleSteps("A350B_SCF_Transient");
    if (why == "empty")
        seq = SequenceGrid();
    if (why == "declined")
        fx->dlg->answers.push_back(false);
    if (why == "long") {
        // 101 rows linked from the first: more than one list holds.
        const int linkCol = *seq.grid.findColumn("Link");
        const int rows = seq.grid.rowCount();
        seq.grid.resize(101, seq.grid.columnCount());
        for (int r = rows + 1; r <= 101; ++r)
            seq.grid.setRowCells(r, seq.grid.rowCells(rows));
        seq.grid.setCell(1, linkCol, "101");
    }
    if (why == "refused")
        fx->src->withState([](EmulatedSource::State& s) {
            // Phase B still holds a longer list: the single-phase start is refused.
            s.lists.phases[1].voltList = true;
            s.lists.phases[1].volt = {1, 2, 3, 4, 5};
        });
    if (why == "silent")
        fx->src->setSilentAfter(1);
    struct View : TableRunView {
        QStringList statuses;
        void setStatus(const QString& t) override { statuses << t; }
    } view;
    TableRun run(A350(), &view);
    RunOptions opt;
    opt.autoAcquire = true;
    bool acquired = false;
    QCOMPARE(int(run.run(seq, 1, opt, sourceOf(OutputMode::Ac, false), [&] { acquired = true; })), outcome);
    QVERIFY(!acquired);
    QVERIFY(!view.statuses.contains("Test Completed."));
    QVERIFY2(run.testResult().startsWith(result), qPrintable(run.testResult()));
    QVERIFY(run.testResult() != kResultCompleted);
    if (why == "empty" || why == "declined" || why == "long")
        QVERIFY(!fx->log().contains(":init"));
}

// Opening the relay during a run asks, aborts (the abort reaches the
// source) and the result says so; a second Start inside the run is refused.
void TestA350::relayOffAbortsAndNoNestedRun()
{
    fx = std::make_unique<ListFixture>();
    gOutputOn = RelayState::Closed;
    fx->src->withState([](EmulatedSource::State& s) { s.out.frequency = 400; });
    const SequenceGrid seq = sampleSteps("A350B_SCF_Transient");
    TableRun run(A350());
    RunOutcome nested = RunOutcome::Completed;
    fx->dlg->answers = {true};
    whenRunFor(500, [&] {
        nested = run.run(seq, 1, RunOptions(), sourceOf(OutputMode::Ac, false));
        run.outputOff();
    });
    QCOMPARE(run.run(seq, 1, RunOptions(), sourceOf(OutputMode::Ac, false)), RunOutcome::Aborted);
    QCOMPARE(nested, RunOutcome::AlreadyRunning);
    QCOMPARE(run.testResult(), kResultRelayOpened);
    QCOMPARE(fx->log().count(":init"), 1);
    QVERIFY(fx->log().contains("outp 0"));
}

// One three-phase measurement set on the LAN: the captures (no phase
// synchronisation), each fetch asking the record's own block count, the
// current spectra, the scalars, phase A's current angle, "inst:coup all";
// the data file keeps what the window shows. Then a capture the source
// refuses and a power factor it does not give: marked, never judged.
void TestA350::measurementCycle()
{
    QVERIFY(startLink(Link::Lan));
    m_linked = true;
    gOptions[Option::Advanced] = true;
    gFrequency = 400;
    gThreePhase = PhaseMode::Three;
    src->withState([](EmulatedSource::State& s) {
        s.out.frequency = 400;
        for (auto& p : s.out.phases) {
            p.acVolt = 115;
            p.current = 5;
        }
    });
    src->clearLog();
    QTemporaryDir tmp;
    struct View : EutAcquisitionView {
        QStringList status;
        void setStatus(const QString& t) override { status << t; }
    } view;
    EutReadings readings;
    EutAcquisition acq(A350(), readings, &view);
    acq.dataFolder = tmp.path();
    acq.group = int(A350Group::Tcf);
    acq.revision = 1;
    acq.setLimits(sampleLimits("TABLE_A7"));
    QCOMPARE(acq.acquire(true, 2), QString());
    const QStringList log = settled();
    QVERIFY(log.filter("trig:sync").isEmpty());
    // On LAN the fetch asks for the waveform settings' 16 blocks from 0: the
    // bare query.
    QCOMPARE(log.filter(QRegularExpression("^fetc:arr:(volt|curr)\\?$")).size(), 6);
    QVERIFY(log.contains("inst:nsel 1;:fetc:curr:harm:phas? 1"));
    QCOMPARE(log.last(), QString("inst:coup all"));
    CompareGolden(log, "A350_measurement.txt");
    QVERIFY(readings.power.leadLimitText != "n/a");
    QVERIFY(readings.power.powerFactor == Verdict::Pass || readings.power.powerFactor == Verdict::Fail);
    QVERIFY(readings.power.warning.isEmpty());
    const MeasDataRead read = ReadMeasDataFile(MeasDataFile(A350Profile(), tmp.path(), 2),
                                               MeasDataLayoutOf(A350Profile()), MeasBlocks::All);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QVERIFY(read.record.totals == readings.data.totals);
    // The file keeps the verdict of its own measurement.
    QVERIFY(read.powerFactor);
    QCOMPARE(read.record.powerFactor[2], VerdictText(readings.power.powerFactor));

    // No power-factor reply: "n/a" in the window, not judged, and told.
    src->overrideReply("fetc:pow:ac:pfac?", "");
    QCOMPARE(acq.acquire(true, 2), QString());
    QCOMPARE(readings.data.phaseScalars[0][4], QString("n/a"));
    QCOMPARE(readings.power.powerFactor, Verdict::NotMeasured);
    QVERIFY(view.status.contains(readings.power.warning));
    QVERIFY(readings.power.warning.startsWith("WARNING: No power factor was read for phase A"));

    // A capture the source refuses keeps the old samples and is given back
    // as the reason; the rest is still measured.
    src->overrideReply("fetc:arr:volt?", "-222,\"Data out of range\"");
    QCOMPARE(acq.acquire(true, 2), QString("The reply is not a data block."));
}

// On the serial link a waveform block that stops short of its announced
// length ends the capture after the link's time-out (never an endless wait)
// and is given back as a failure; the set is still measured and written.
void TestA350::serialCaptureCutShortEnds()
{
    QVERIFY(startLink(Link::Serial));
    m_linked = true;
    gOptions[Option::Advanced] = true;
    gFrequency = 400;
    src->withState([](EmulatedSource::State& s) { s.out.frequency = 400; });
    src->overrideReply("fetc:arr:volt? 0,1", "#800001024\x01\x02\x03", true);
    src->clearLog();
    QTemporaryDir tmp;
    EutReadings readings;
    EutAcquisition acq(A350(), readings);
    acq.dataFolder = tmp.path();
    acq.setLimits(sampleLimits("TABLE_A6"));
    const QString error = acq.acquire(false, 2);
    QCOMPARE(error, QString("The data block was cut short: 3 of 1024 bytes arrived."));
    QVERIFY(QFile::exists(MeasDataFile(A350Profile(), tmp.path(), 2)));
}

QTEST_MAIN(TestA350)
#include "tst_a350.moc"

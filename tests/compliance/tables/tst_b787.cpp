// The B787 profile of the test-table engine: its groups by revision, its
// limit curves and power verdicts, its test frequencies and durations, and
// its runs against the emulated source as whole transcripts.
#include "PowerReadings.h"
#include "transients/ListFixture.h"
#include "compliance/tables/TableTestHelpers.h"
#include <compliance/tables/EutAcquisition.h>
#include <compliance/tables/Library.h>
#include <compliance/tables/PreRun.h>
#include <compliance/tables/StructureFiles.h>
#include <compliance/tables/TableHelpers.h>
#include <compliance/tables/TableReport.h>
#include <compliance/tables/TableRun.h>
#include <compliance/tables/profiles/B787Profile.h>
#include <core/LinkHealth.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

using namespace tables;

namespace {

SequenceGrid runFixture(const QString& name)
{
    const QString path = QFINDTESTDATA("fixtures/B787_runs/" + name);
    // Loaded as the window loads it: B787 frequencies keep two decimals.
    Loaded<SequenceGrid> s = LoadSequenceFile(path, '.', MaxSequenceColumns, B787Profile().sequence.freqMask);
    if (!s) {
        qWarning() << path << s.error;
        return {};
    }
    return *s.value;
}

RunSource sourceOf(OutputMode mode, bool threePhase)
{
    RunSource s = RunSource::fromSourceState(B787Profile().steps);
    s.waveforms << "CLIP";  // the library's waveform, in the catalogue of the source
    s.mode = mode;
    s.threePhase = threePhase;
    s.frequency = 400;
    s.freqMin = 45;
    s.freqMax = 1200;
    s.voltMax = 300;
    s.acVolt = {115, 116, 117};
    s.dcVolt = {28, 28, 28};
    for (int p = 1; p <= 3; ++p) {
        s.hfFactors[1][p] = 1.0f + 0.01f * p;  // 600 Hz: 1.01, 1.02, 1.03
        s.hfFactors[2][p] = 1.0f + 0.1f * p;   // 700 Hz: 1.1, 1.2, 1.3
        s.hfFactors[3][p] = 1.4f + 0.1f * p;   // 800 Hz: 1.5, 1.6, 1.7
    }
    return s;
}

// The B787 verdict of one set of readings; the angle query is counted.
struct Judged {
    PowerJudgement j;
    int angleQueries = 0;
};
Judged judge(bool threePhase, OutputMode mode, double f, std::array<double, 3> va, std::array<double, 3> pf,
             std::optional<double> angle)
{
    Judged out;
    PowerInputs in;
    in.threePhase = threePhase;
    in.mode = mode;
    in.frequency = f;
    in.va = ReadingsOrNone(va);
    in.pf = ReadingsOrNone(pf);
    in.angleA = [&out, angle] {
        ++out.angleQueries;
        return angle;
    };
    out.j = B787Hooks().judgePower(B787Profile(), in);
    return out;
}

}  // namespace

class TestB787 : public QObject {
    Q_OBJECT

    std::unique_ptr<ListFixture> fx;
    void setUpThreePhase600Hz();
    std::function<void()> m_watch;
    // Runs f on the first event pass once the source's transient has run ms.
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
    void init() { gDecimalChar = '.'; }
    void cleanup() { fx.reset(); }

    void groupsByRevision_data();
    void groupsByRevision();
    void limitCurves_data();
    void limitCurves();
    void powerVerdicts_data();
    void powerVerdicts();
    void testFrequencies_data();
    void testFrequencies();
    void durations_data();
    void durations();
    void goldenRuns_data();
    void goldenRuns();
    void measurementOnEmulatedSource();
    void unansweredAngleJudgesNoLeadOrLag();
    void sourceBusyForever();
    void sourceErrorAfterInit();
    void refusedPhaseReadsNotAvailable();
    void dataFileWholeOrNotAtAll();
};

void TestB787::groupsByRevision_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("selectable");
    QTest::addColumn<QString>("templateFile");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("revisionLine");  // Bk504
    struct Row {
        int group;
        int rev;
        const char *code, *caption;
        bool selectable;
        const char *tmpl, *prefix, *bk504;
    };
    const Row rows[] = {
        {0, 0, "115VAC", "AC: 115V / 360 - 800 Hz VF", true, "B787_AC115", "B787_AC115-", "Rev A, 115VAC"},
        {0, 2, "115VAC", "AC: 115V / 360 - 800 Hz VF", true, "B787_AC115", "B787_AC115-", "Rev C, 115VAC"},
        // The 230/235 V group keeps its 230 V template and prefix at every revision.
        {1, 0, "230VAC", "AC: 230V / 360 - 800 Hz VF", true, "B787_AC230", "B787_AC230-", "Rev A, 230VAC"},
        {1, 1, "235VAC", "AC: 235V / 360 - 800 Hz VF", true, "B787_AC230", "B787_AC230-", "Rev B, 235VAC"},
        {1, 7, "235VAC", "AC: 235V / 360 - 800 Hz VF", true, "B787_AC230", "B787_AC230-", "Rev C, 235VAC"},
        {2, 0, "GHE115VAC", "AC: Ground Handling Equip 115 Vac", false, "B787_GHE115", "B787_GHE115-", "Rev A, GHE115VAC"},
        {2, 1, "GHE115VAC", "AC: Ground Handling Equip 115 Vac", true, "B787_GHE115", "B787_GHE115-", "Rev B, GHE115VAC"},
        {3, 0, "GHE235VAC", "AC: Ground Handling Equip 235 Vac", false, "B787_GHE235", "B787_GHE235-", "Rev A, GHE235VAC"},
        {3, 2, "GHE235VAC", "AC: Ground Handling Equip 235 Vac", true, "B787_GHE235", "B787_GHE235-", "Rev C, GHE235VAC"},
        {4, 0, "TYPE1DC", "DC Type 1: 28 Vdc", true, "B787_DC2XTX", "B787_DC28T1-", "Rev A, TYPE1DC"},
        // Types 2 and 3: 24 V at revision A, 28 V after it, in caption and report name.
        {5, 0, "TYPE2DC", "DC Type 2: 24 Vdc", true, "B787_DC2XTX", "B787_DC24T2-", "Rev A, TYPE2DC"},
        {5, 1, "TYPE2DC", "DC Type 2: 28 Vdc", true, "B787_DC2XTX", "B787_DC28T2-", "Rev B, TYPE2DC"},
        {6, 0, "TYPE3DC", "DC Type 3: 24 Vdc", true, "B787_DC2XTX", "B787_DC24T3-", "Rev A, TYPE3DC"},
        {6, 2, "TYPE3DC", "DC Type 3: 28 Vdc", true, "B787_DC2XTX", "B787_DC28T3-", "Rev C, TYPE3DC"},
        {7, 1, "TYPE4DC", "DC Type 4: 28 Vdc", true, "B787_DC2XTX", "B787_DC28T4-", "Rev B, TYPE4DC"},
        {8, 0, "TYPE5DC", "DC Type 5: \u00b1 270 Vdc", true, "B787_DC270T5", "B787_DC270T5-", "Rev A, TYPE5DC"},
        // Type 6 only from revision B; its report names lack the leading "B".
        {9, 0, "TYPE6DC", "DC Type 6: \u00b1 130 Vdc", false, "B787_DC130T6", "787_DC130T6-", "Rev A, TYPE6DC"},
        {9, 1, "TYPE6DC", "DC Type 6: \u00b1 130 Vdc", true, "B787_DC130T6", "787_DC130T6-", "Rev B, TYPE6DC"},
    };
    for (const Row& r : rows)
        QTest::addRow("group %d rev %d", r.group, r.rev)
            << r.group << r.rev << QString(r.code) << QString::fromUtf8(r.caption) << r.selectable << QString(r.tmpl)
            << QString(r.prefix) << QString(r.bk504);
}

// Codes, captions, availability, templates and report names by revision.
void TestB787::groupsByRevision()
{
    QFETCH(int, group);
    QFETCH(int, revision);
    QFETCH(QString, code);
    QFETCH(QString, caption);
    QFETCH(bool, selectable);
    QFETCH(QString, templateFile);
    QFETCH(QString, prefix);
    QFETCH(QString, revisionLine);
    const TestTableProfile& p = B787Profile();
    const int rev = RevisionIndex(p, revision);
    QCOMPARE(p.groupCodeAt(group, rev), code);
    QCOMPARE(p.groupCaption(group, rev), caption);
    QCOMPARE(p.groupInRevision(group, rev), selectable);
    QCOMPARE(QFileInfo(TableTemplatePath(p, group)).fileName(), templateFile + "_Template.docx");
    QCOMPARE(TableReportPrefix(p, group, rev), prefix);
    QCOMPARE(p.report.revisionGroupFormat.arg(RevisionLetter(p, rev)).arg(p.groupReportName(group, rev)), revisionLine);
    // The group's kind decides the source mode it needs.
    QCOMPARE(GroupFitsMode(p, group, OutputMode::Dc, false), group >= 4);
    QCOMPARE(GroupFitsMode(p, group, OutputMode::AcDc, true), group < 4);
}

void TestB787::limitCurves_data()
{
    QTest::addColumn<QString>("curve");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("limit");
    // Unbalance (VA) by total VA: 200 below 1 kVA, then the power curve.
    QTest::newRow("unbalance 0") << "unbalance" << 0.0 << 200.0;
    QTest::newRow("unbalance 999.9") << "unbalance" << 999.9 << 200.0;
    QTest::newRow("unbalance 1000") << "unbalance" << 1000.0 << 193.09;
    QTest::newRow("unbalance 2000") << "unbalance" << 2000.0 << 269.65;
    QTest::newRow("unbalance 3000") << "unbalance" << 3000.0 << 327.82;
    QTest::newRow("unbalance 3300") << "unbalance" << 3300.0 << 343.23;
    QTest::newRow("unbalance 5000") << "unbalance" << 5000.0 << 419.30;
    QTest::newRow("unbalance 10000") << "unbalance" << 10000.0 << 585.54;
    QTest::newRow("unbalance 30000") << "unbalance" << 30000.0 << 994.12;
    // Power factor by output frequency: lead 0.98 throughout; lag rises
    // from 0.3 at 360 Hz to 0.7 at 500 Hz and stays there.
    QTest::newRow("lead 360") << "lead" << 360.0 << 0.98;
    QTest::newRow("lead 800") << "lead" << 800.0 << 0.98;
    QTest::newRow("lag 360") << "lag" << 360.0 << 0.3;
    QTest::newRow("lag 430") << "lag" << 430.0 << 0.5;
    QTest::newRow("lag 500") << "lag" << 500.0 << 0.7;
    QTest::newRow("lag 500.1") << "lag" << 500.1 << 0.7;
    QTest::newRow("lag 800") << "lag" << 800.0 << 0.7;
    QTest::newRow("lag 0") << "lag" << 0.0 << -0.7286;
}

void TestB787::limitCurves()
{
    QFETCH(QString, curve);
    QFETCH(double, x);
    QFETCH(double, limit);
    const double got = curve == "unbalance" ? B787UnbalanceLimit(x)
                       : curve == "lead"    ? B787PowerFactorLeadLimit(x)
                                            : B787PowerFactorLagLimit(x);
    QVERIFY2(std::fabs(got - limit) < 0.005, qPrintable(QString::number(got, 'f', 4)));
}

void TestB787::powerVerdicts_data()
{
    QTest::addColumn<bool>("three");
    QTest::addColumn<bool>("dc");
    QTest::addColumn<double>("f");
    QTest::addColumn<QList<double>>("va");
    QTest::addColumn<QList<double>>("pf");
    QTest::addColumn<double>("angle");  // NaN: no reply
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("unbalance");
    QTest::addColumn<int>("unbalanceVerdict");
    QTest::addColumn<QString>("lead");
    QTest::addColumn<QString>("lag");
    QTest::addColumn<int>("pfVerdict");
    const int pass = int(Verdict::Pass), fail = int(Verdict::Fail), none = int(Verdict::NoLimit);
    const double nan = std::nan("");
    using L = QList<double>;
    // Unbalance: spread of the phases' VA against the limit of the total
    // (lag limit 0.41 at 400 Hz).
    QTest::newRow("3300 VA, spread 200 under 343") << true << false << 400.0 << L{1000, 1100, 1200} << L{1, 1, 1}
                                                    << 10.0 << "3300" << "6.06 %" << pass << "0.98" << "0.41" << pass;
    QTest::newRow("1800 VA, spread 300 over 256") << true << false << 400.0 << L{500, 500, 800} << L{1, 1, 1}
                                                   << 10.0 << "1800" << "16.67 %" << fail << "0.98" << "0.41" << pass;
    QTest::newRow("800 VA, spread 500 over 200") << true << false << 400.0 << L{100, 100, 600} << L{1, 1, 1}
                                                  << 10.0 << "800" << "62.50 %" << fail << "0.98" << "0.41" << pass;
    QTest::newRow("no power") << true << false << 400.0 << L{0, 0, 0} << L{1, 1, 1} << 10.0 << "0" << "0.00 %" << pass
                              << "0.98" << "0.41" << pass;
    // Power factor: the phase of the smallest size, judged by its size; lead
    // or lag from phase A's current angle. A negative power factor of 0.85
    // is within the lag limit 0.7 at 600 Hz.
    QTest::newRow("C -0.85 lagging passes") << true << false << 600.0 << L{1000, 1000, 1000} << L{0.95, 0.90, -0.85}
                                            << 10.0 << "3000" << "0.00 %" << pass << "0.98" << "0.70" << pass;
    QTest::newRow("B 0.65 lagging fails") << true << false << 600.0 << L{1000, 1000, 1000} << L{0.95, 0.65, -0.85}
                                          << 10.0 << "3000" << "0.00 %" << pass << "0.98" << "0.70" << fail;
    QTest::newRow("-0.99 leading passes") << true << false << 600.0 << L{1000, 1000, 1000} << L{-0.99, 0.995, 1}
                                          << -5.0 << "3000" << "0.00 %" << pass << "0.98" << "0.70" << pass;
    QTest::newRow("0.95 leading fails") << true << false << 600.0 << L{1000, 1000, 1000} << L{0.99, 0.95, 1}
                                        << -5.0 << "3000" << "0.00 %" << pass << "0.98" << "0.70" << fail;
    QTest::newRow("angle 0 is lagging") << true << false << 600.0 << L{1000, 1000, 1000} << L{0.75, 0.8, 0.8} << 0.0
                                        << "3000" << "0.00 %" << pass << "0.98" << "0.70" << pass;
    // No angle: no verdict, never a guessed pass, even where lead and lag
    // would agree (the verdict hangs on the angle that did not come).
    QTest::newRow("no angle, limits disagree") << true << false << 600.0 << L{1000, 1000, 1000} << L{0.75, 0.8, 0.8}
                                               << nan << "3000" << "0.00 %" << pass << "0.98" << "0.70"
                                               << int(Verdict::NotMeasured);
    QTest::newRow("no angle, both would pass") << true << false << 600.0 << L{1000, 1000, 1000}
                                               << L{0.99, 0.99, 0.985} << nan << "3000" << "0.00 %" << pass << "0.98"
                                               << "0.70" << int(Verdict::NotMeasured);
    QTest::newRow("lag 0.50 at 430 Hz") << true << false << 430.0 << L{1000, 1000, 1000} << L{0.55, 0.8, 0.8} << 20.0
                                        << "3000" << "0.00 %" << pass << "0.98" << "0.50" << pass;
    // Phase A's VA did not come: no total and no unbalance; the
    // power-factor limits follow the frequency and are still judged.
    QTest::newRow("3ph phase A's VA not measured") << true << false << 600.0 << L{nan, 1000, 1000} << L{0.99, 0.99, 0.985}
                                                   << 10.0 << "n/a" << "-- %" << int(Verdict::NotMeasured) << "0.98"
                                                   << "0.70" << pass;
    // Single phase: phase A alone, no unbalance; stale B and C are not read.
    QTest::newRow("single phase") << false << false << 800.0 << L{700, 9000, 0} << L{0.9, 0.1, 0.1} << 10.0 << "700"
                                  << "-- %" << none << "0.98" << "0.70" << pass;
    // DC: no power-factor limits, no angle query; unbalance still judged.
    QTest::newRow("DC three outputs") << true << true << 0.0 << L{100, 100, 400} << L{0, 0, 0} << nan << "600"
                                      << "50.00 %" << fail << "n/a" << "n/a" << none;
}

void TestB787::powerVerdicts()
{
    QFETCH(bool, three);
    QFETCH(bool, dc);
    QFETCH(double, f);
    QFETCH(QList<double>, va);
    QFETCH(QList<double>, pf);
    QFETCH(double, angle);
    QFETCH(QString, total);
    QFETCH(QString, unbalance);
    QFETCH(int, unbalanceVerdict);
    QFETCH(QString, lead);
    QFETCH(QString, lag);
    QFETCH(int, pfVerdict);
    const std::optional<double> a = std::isnan(angle) ? std::nullopt : std::optional<double>(angle);
    const Judged r = judge(three, dc ? OutputMode::Dc : OutputMode::Ac, f, {va[0], va[1], va[2]}, {pf[0], pf[1], pf[2]}, a);
    QCOMPARE(r.j.totalVa ? QString::number(*r.j.totalVa) : QString("n/a"), total);
    QCOMPARE(r.j.unbalanceText, unbalance);
    QCOMPARE(int(r.j.unbalance), unbalanceVerdict);
    QCOMPARE(r.j.leadLimitText, lead);
    QCOMPARE(r.j.lagLimitText, lag);
    QCOMPARE(int(r.j.powerFactor), pfVerdict);
    QCOMPARE(r.angleQueries, dc ? 0 : 1);
}

void TestB787::testFrequencies_data()
{
    QTest::addColumn<bool>("dc");
    QTest::addColumn<double>("f");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("text");
    QTest::newRow("below the list") << false << 60.0 << 1 << "360_Hz";
    QTest::newRow("359.9") << false << 359.9 << 1 << "360_Hz";
    QTest::newRow("360") << false << 360.0 << 1 << "360_Hz";
    QTest::newRow("399.9") << false << 399.9 << 1 << "360_Hz";
    QTest::newRow("400") << false << 400.0 << 2 << "400_Hz";
    QTest::newRow("599.9") << false << 599.9 << 6 << "560_Hz";
    QTest::newRow("800") << false << 800.0 << 12 << "800_Hz";
    QTest::newRow("800.1") << false << 800.1 << 12 << "800_Hz";
    QTest::newRow("DC") << true << 400.0 << 0 << "DC";
}

// The entry at or below the output frequency, and the data file it names.
void TestB787::testFrequencies()
{
    QFETCH(bool, dc);
    QFETCH(double, f);
    QFETCH(int, entry);
    QFETCH(QString, text);
    const TestTableProfile& p = B787Profile();
    QCOMPARE(MatchFrequencyIndex(p, dc ? OutputMode::Dc : OutputMode::Ac, f), entry);
    QCOMPARE(p.frequencyText(entry), text);
    QCOMPARE(QFileInfo(MeasDataPath(p, "/app", entry)).fileName(), "MeasData_B787_" + text + ".txt");
    // Each entry after "DC" is (index + 8) x 40 Hz.
    if (entry > 0)
        QCOMPARE(p.frequencies.at(entry).hz, (entry + 8) * 40.0);
}

void TestB787::durations_data()
{
    QTest::addColumn<QList<QStringList>>("rows");  // Dwell, Loop, Link
    QTest::addColumn<double>("total");
    QTest::addColumn<QStringList>("stepTimes");
    using R = QList<QStringList>;
    QTest::newRow("linked range") << R{{"10", "2", ""}, {"5", "3", "1"}, {"2", "", ""}} << 41.0
                                  << QStringList{"000:00:00:20", "000:00:00:21", "000:00:00:02"};
    QTest::newRow("empty dwell, loop 0") << R{{"", "", ""}, {"4", "0", ""}} << 0.001
                                         << QStringList{"000:00:00:00", "000:00:00:04"};
    // Rows a Link names past the end read as empty: 0.001 s each in the total.
    QTest::newRow("link past the end") << R{{"1", "", ""}, {"2", "2", "3"}} << 5.006
                                       << QStringList{"000:00:00:01", "000:00:00:04"};
}

// The run's total time and the step time of each row, in the sample
// library's column layout.
void TestB787::durations()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(double, total);
    QFETCH(QStringList, stepTimes);
    CellGrid g;
    g.resize(int(rows.size()), 5);
    const QStringList headers{"Freq", "Dwell", "Loop", "Link", "Description"};
    for (int c = 0; c < headers.size(); ++c)
        g.setHeader(c + 1, headers.at(c));
    for (int r = 0; r < rows.size(); ++r)
        g.setRowCells(r + 1, QStringList{"400"} + rows.at(r) + QStringList{"step"});
    QCOMPARE(ComputeTotalTestTime(g).seconds, total);
    for (int r = 0; r < rows.size(); ++r)
        QCOMPARE(StepTimeText(g, r + 1), "Selected step: 000:00:00:00 / " + stepTimes.at(r));
}

void TestB787::goldenRuns_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("golden");
    QTest::addColumn<bool>("dc");
    QTest::addColumn<bool>("three");
    QTest::addColumn<int>("exec");
    QTest::addColumn<bool>("abortDuringRun");
    QTest::addColumn<int>("outcome");
    // Three-phase, the "List" trigger output, a linked range with the HF
    // correction at each point's frequency, then a range of its own.
    QTest::newRow("linked, HF, trigger list") << "B787_HF_Steps.ini" << "B787_linked_hf.txt" << false << true
                                              << int(ExecutionControl::AllSteps) << false << int(RunOutcome::Completed);
    // DC: no frequency or shape lists, the trigger synchronised at once.
    QTest::newRow("DC") << "B787_DC_Steps.ini" << "B787_dc.txt" << true << false << int(ExecutionControl::AllSteps)
                        << false << int(RunOutcome::Completed);
    // Loop on step, single phase, aborted during its count-down: the abort
    // reaches the source and the output returns to its steady state.
    QTest::newRow("abort") << "B787_Loop_Steps.ini" << "B787_abort.txt" << false << false
                           << int(ExecutionControl::LoopOnStep) << true << int(RunOutcome::Aborted);
}

// Whole transcripts on the emulated source, against golden files.
void TestB787::goldenRuns()
{
    QFETCH(QString, fixture);
    QFETCH(QString, golden);
    QFETCH(bool, dc);
    QFETCH(bool, three);
    QFETCH(int, exec);
    QFETCH(bool, abortDuringRun);
    QFETCH(int, outcome);
    fx = std::make_unique<ListFixture>();
    gOutputOn = RelayState::Closed;
    gOutputMode = dc ? OutputMode::Dc : OutputMode::Ac;
    fx->src->withState([dc](EmulatedSource::State& s) {
        s.out.frequency = 400;
        s.waveforms.append({"CLIP", {1, 2, 3}});  // the library's waveform, already on the source
        if (dc)
            s.out.mode = QStringLiteral("DC");
    });
    const SequenceGrid seq = runFixture(fixture);
    QVERIFY(seq.grid.rowCount() > 0);
    TableRun run(B787());
    RunOptions opt;
    opt.exec = ExecutionControl(exec);
    opt.trigOutBot = false;
    opt.returnSteady = true;
    if (abortDuringRun)
        whenRunFor(1000, [&] { run.abort(); });
    QCOMPARE(int(run.run(seq, 1, opt, sourceOf(dc ? OutputMode::Dc : OutputMode::Ac, three))), outcome);
    if (abortDuringRun)
        QCOMPARE(run.testResult(), kResultUserAbort);
    CompareGolden(RunTranscript(fx->log(), run), golden);
}

// Three phases at 600 Hz on the emulated source: phase C's power factor
// reads -0.85, phase A's current lags by 10 degrees, the harmonic reply
// carries orders 0..30.
void TestB787::setUpThreePhase600Hz()
{
    fx = std::make_unique<ListFixture>();
    gOutputOn = RelayState::Closed;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Three;
    gFrequency = 600;
    gWaveAcqPeriod = 10.4f;
    gAsciiMeasMode = true;
    fx->src->withState([](EmulatedSource::State& s) {
        s.arrayMode = QStringLiteral("ASC");
        s.out.frequency = 600;
        s.out.outputOn = true;
        for (auto& p : s.out.phases) {
            p.acVolt = 115;
            p.current = 10;
        }
        s.meas.powerFactor = {0.95, 0.90, -0.85};
        s.tables.currentAngle[0] = 10.0;  // phase A's current lags
        s.harmonics.valueCount = 31;
        s.harmonics.currPercent[30] = 5;
    });
    fx->src->setThreePhase(true);
}

// Three phases at 600 Hz on the emulated source: phase C's power factor
// reads -0.85 while phase A's current lags. The verdict takes the smallest
// size (0.85) against the lag limit 0.7 and passes; the angle is asked once.
// The harmonic reply carries orders 0..30 only: 31..40 stay unmeasured
// zeros in the readings and the data file, never copies of order 30.
void TestB787::measurementOnEmulatedSource()
{
    QTemporaryDir tmp;
    setUpThreePhase600Hz();
    EutReadings readings;
    EutAcquisition acq(B787(), readings);
    acq.dataFolder = tmp.path();
    fx->clearLog();
    const int entry = MatchFrequencyIndex(B787Profile(), OutputMode::Ac, 600);
    QCOMPARE(acq.acquire(true, entry), QString());
    QVERIFY2(fx->dlg->messages().isEmpty(), qPrintable(fx->dlg->messages().join(" | ")));

    QCOMPARE(readings.data.phaseScalars[2][4], QString("-0.850"));
    // 115 V into 24 ohms: 0.551 kVA as the emulated source gives it, "###0.00".
    QCOMPARE(readings.data.phaseScalars[0][2], QString("0.55"));
    QCOMPARE(readings.power.lagLimitText, QString("0.70"));
    QCOMPARE(readings.power.leadLimitText, QString("0.98"));
    QCOMPARE(readings.power.powerFactor, Verdict::Pass);
    QCOMPARE(readings.angleA, std::optional<double>(10.0));
    QCOMPARE(readings.data.totals[2], QString("0.00 %"));
    const QStringList log = fx->log();
    QCOMPARE(log.count("inst:nsel 1;:fetc:curr:harm:phas? 1 "), 1);
    QCOMPARE(log.first(), QString("freq? "));
    QCOMPARE(log.last(), QString("inst:coup all"));

    for (int p = 0; p < 3; ++p) {
        QCOMPARE(readings.current(p).measuredOrders, 30);
        QVERIFY(readings.current(p).measured(30));
        QVERIFY(!readings.current(p).measured(31));
        QVERIFY(readings.data.currentSpectrum[size_t(p)][30] != 0.0f);
        for (int h = 31; h <= 40; ++h)
            QCOMPARE(readings.data.currentSpectrum[size_t(p)][h], 0.0f);
    }
    const QString file = MeasDataFile(B787Profile(), tmp.path(), entry);
    QCOMPARE(QFileInfo(file).fileName(), QString("MeasData_B787_600_Hz.txt"));
    const MeasDataRead read = ReadMeasDataFile(file, MeasDataLayoutOf(B787Profile()), MeasBlocks::All);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.record.voltageSpectrum[2].size(), 41);
    QCOMPARE(read.record.currentSpectrum[0][35], 0.0f);
    QVERIFY(acq.frequencyMeasured[size_t(entry)]);
}

// The same readings, but the source never answers the angle of phase A's
// current: an angle that never came tells no lead from lag. The smallest
// power factor (0.85) passes the lag limit and fails the lead limit, so the
// verdict is "not measured", in the readings and in the data file, never
// the pass an angle of 0 (lagging) gave.
void TestB787::unansweredAngleJudgesNoLeadOrLag()
{
    QTemporaryDir tmp;
    setUpThreePhase600Hz();
    fx->src->overrideReply(QStringLiteral("fetc:curr:harm:phas? 1"), QByteArray(), true);
    EutReadings readings;
    EutAcquisition acq(B787(), readings);
    acq.dataFolder = tmp.path();
    fx->clearLog();
    const int entry = MatchFrequencyIndex(B787Profile(), OutputMode::Ac, 600);
    QCOMPARE(acq.acquire(true, entry), QString());
    QCOMPARE(fx->log().count("inst:nsel 1;:fetc:curr:harm:phas? 1 "), 1);
    QCOMPARE(readings.angleA, std::optional<double>());
    QCOMPARE(readings.power.powerFactor, Verdict::NotMeasured);
    QCOMPARE(readings.data.phaseScalars[2][4], QString("-0.850"));
    const MeasDataRead read =
        ReadMeasDataFile(MeasDataFile(B787Profile(), tmp.path(), entry), MeasDataLayoutOf(B787Profile()), MeasBlocks::All);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.record.powerFactor[2], VerdictText(Verdict::NotMeasured));
    QVERIFY(!LinkIsDown());
}

// A source whose transient never ends: the completion wait gives up after
// the step's time and its margin, tells the operator, records it and sends
// "abort"; the run returns.
void TestB787::sourceBusyForever()
{
    fx = std::make_unique<ListFixture>();
    gOutputOn = RelayState::Closed;
    fx->src->withState([](EmulatedSource::State& s) {
        s.out.frequency = 400;
        s.lists.clockMs = [] { return quint64(0); };  // the source's time stands still
    });
    const SequenceGrid seq = runFixture("B787_Loop_Steps.ini");
    TableRun run(B787());
    run.run(seq, 1, RunOptions(), sourceOf(OutputMode::Ac, false));
    const QString text = "The power source stayed busy for 32 s.";
    QCOMPARE(run.sourceErrors(), QStringList{text});
    QCOMPARE(fx->dlg->messages(), QStringList{"Execution step aborted.\r\n" + text});
    QCOMPARE(fx->log().last(), QString("abort"));
    // Polled about every 200 ms of the 32 s: bounded.
    const int polls = int(fx->log().count("trig:stat? "));
    QVERIFY2(polls > 100 && polls < 200, qPrintable(QString::number(polls)));
}

// A phase the source refuses to select is not measured: its readings read
// "n/a" (never the previous measurement's), the total is "n/a" and the
// power factor is not judged; the other phases are measured.
void TestB787::refusedPhaseReadsNotAvailable()
{
    fx = std::make_unique<ListFixture>();
    QTemporaryDir tmp;
    gOutputOn = RelayState::Closed;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Three;
    gFrequency = 400;
    gWaveAcqPeriod = 10.4f;
    gOptions[Option::Advanced] = false;
    fx->src->withState([](EmulatedSource::State& s) {
        s.out.frequency = 400;
        s.out.outputOn = true;
        for (auto& p : s.out.phases) {
            p.acVolt = 115;
            p.current = 10;
        }
    });
    fx->src->setThreePhase(true);
    EutReadings readings;
    EutAcquisition acq(B787(), readings);
    acq.dataFolder = tmp.path();
    QCOMPARE(acq.acquire(true, 2), QString());
    QCOMPARE(readings.data.phaseScalars[1][0], QString("115.00"));
    ListFixture* f = fx.get();
    fx->src->onLine("inst:coup none;:inst:nsel 2 ", [f] { f->src->pushError(-221, "Settings conflict"); });
    QCOMPARE(acq.acquire(true, 2), QString());
    for (int k = 0; k < 5; ++k)
        QCOMPARE(readings.data.phaseScalars[1][size_t(k)], QString("n/a"));
    QCOMPARE(readings.data.phaseScalars[0][0], QString("115.00"));
    QCOMPARE(readings.data.phaseScalars[2][0], QString("115.00"));
    QCOMPARE(readings.data.totals[1], QString("n/a"));
    QVERIFY2(fx->dlg->messages().isEmpty(), qPrintable(fx->dlg->messages().join(" | ")));
}

// A source error after ":init": the box opens with "Execution step
// aborted." and then gives the error; "abort" stops the list and the run
// records the error.
void TestB787::sourceErrorAfterInit()
{
    fx = std::make_unique<ListFixture>();
    gOutputOn = RelayState::Closed;
    // Phases B and C still hold lists of an earlier program, two and three
    // points; the single-phase run programs phase A only, so the source
    // refuses the start.
    fx->src->setThreePhase(true);
    fx->src->withState([](EmulatedSource::State& s) {
        s.out.frequency = 400;
        s.lists.phases[1].voltList = true;
        s.lists.phases[1].volt = {1, 2};
        s.lists.phases[2].voltList = true;
        s.lists.phases[2].volt = {1, 2, 3};
    });
    const SequenceGrid seq = runFixture("B787_Loop_Steps.ini");
    TableRun run(B787());
    QCOMPARE(run.run(seq, 1, RunOptions(), sourceOf(OutputMode::Ac, false)), RunOutcome::Completed);
    const QStringList log = fx->log();
    QCOMPARE(log.mid(log.size() - 4), (QStringList{":init", "syst:err? ", "syst:err? ", "abort"}));
    QCOMPARE(fx->dlg->shown.size(), 1);
    QCOMPARE(fx->dlg->shown.first().icon, MsgIcon::Critical);
    const QString text = fx->dlg->shown.first().text;
    QVERIFY2(text.startsWith("Execution step aborted.\r\n"), qPrintable(text));
    QVERIFY2(text.contains("Lists not same length") && !text.endsWith("Execution step aborted."), qPrintable(text));
    QVERIFY(run.testResult().contains("Lists not same length"));
}

// The data file of a test frequency is replaced only by a whole file: a
// file that cannot be replaced leaves the folder as it was and the entry
// unmeasured; a file cut short reads back as an error and changes no reading.
void TestB787::dataFileWholeOrNotAtAll()
{
    ScriptedDialogs dlg;
    ResetSourceStateForTests();
    gAppTitle = "Torvimo";
    gInterfaceType = LinkKind::None;
    gOutputMode = OutputMode::Ac;
    gOutputOn = RelayState::Closed;
    gOptions[Option::Advanced] = true;
    gFrequency = 400;
    gWaveAcqPeriod = 10.4f;
    for (auto& p : gPhaseSettings) {
        p.ACVolt = 115;
        p.CurrLimit = 10;
    }
    QTemporaryDir tmp;
    EutReadings readings;
    EutAcquisition acq(B787(), readings);
    acq.dataFolder = tmp.path();
    QCOMPARE(acq.acquire(true, 2), QString());
    const QString file = MeasDataFile(B787Profile(), tmp.path(), 2);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();
    QCOMPARE(whole.count("\r\n"), 28);  // 26 lines, then the power-factor limits and verdict

    // 440 Hz cannot be written: a folder stands where its file would go.
    QVERIFY(QDir(tmp.path()).mkdir("MeasData_B787_440_Hz.txt"));
    const QStringList before = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    gFrequency = 440;
    QVERIFY(!acq.acquire(true, 3).isEmpty());
    QVERIFY(!acq.frequencyMeasured[3]);
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    QVERIFY(dlg.messages().last().endsWith("\r\nError occurred in module AcquireMeasData."));

    // Cut short anywhere: an error, and a block not read whole changes no
    // reading (the power-factor record comes last, so it is never taken).
    const MeasDataLayout layout = MeasDataLayoutOf(B787Profile());
    for (const double part : {0.1, 0.5, 0.9, 0.999}) {
        const MeasDataRead read = ParseMeasData(whole.left(int(whole.size() * part)), layout, MeasBlocks::All);
        QVERIFY2(!read.ok() && !read.powerFactor, qPrintable(QString::number(part)));
        EutReadings kept = readings;
        kept.data.powerFactor = {"lead", "lag", "verdict"};
        TakeStoredReadings(kept, read, 10.4);
        QCOMPARE(kept.data.powerFactor, (std::array<QString, 3>{"lead", "lag", "verdict"}));
        if (!read.spectrum) {
            QCOMPARE(kept.data.currentSpectrum, readings.data.currentSpectrum);
            QCOMPARE(kept.data.voltageSpectrum, readings.data.voltageSpectrum);
        }
        if (!read.waveform)
            QCOMPARE(kept.data.waveform, readings.data.waveform);
    }
    QVERIFY(ParseMeasData(whole, layout, MeasBlocks::All).ok());
}

QTEST_MAIN(TestB787)
#include "tst_b787.moc"

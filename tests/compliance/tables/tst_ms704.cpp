// The MIL-STD-704 test tables: the profile's groups, frequencies and limit
// sections, its limit curves and power verdicts, its report columns, and
// whole command transcripts of its runs and of the all-frequency
// acquisition against the emulated source.
#include "PowerReadings.h"
#include "transients/ListFixture.h"
#include "compliance/tables/TableTestHelpers.h"
#include <compliance/tables/EutAcquisition.h>
#include <compliance/tables/Limits.h>
#include <compliance/tables/StructureFiles.h>
#include <compliance/tables/TableHelpers.h>
#include <compliance/tables/TableReport.h>
#include <compliance/tables/TableRun.h>
#include <compliance/tables/profiles/Ms704Profile.h>
#include <platform/NumberText.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

using namespace tables;

namespace {

constexpr int Sac = 0, Tac = 1, Svf = 2, Tvf = 3, Ldc = 5, Hdc = 6;

const TestTableProfile& ms() { return Ms704Profile(); }

SequenceGrid steps(const QString& name)
{
    const QString path = QFINDTESTDATA("fixtures/MS704_steps/" + name + "_Steps.ini");
    Loaded<SequenceGrid> s = LoadSequenceFile(path, '.');
    if (!s) {
        qWarning() << path << s.error;
        return {};
    }
    return *s.value;
}

RunSource source(bool three, OutputMode mode = OutputMode::Ac)
{
    RunSource s = RunSource::fromSourceState(ms().steps);
    s.threePhase = three;
    s.mode = mode;
    s.frequency = 400;
    s.freqMin = 45;
    s.freqMax = 1200;
    s.voltMax = 300;
    s.acVolt = {115, 116, 117};
    s.dcVolt = {28, 28, 28};
    for (auto& f : s.hfFactors)
        f.fill(1.25f);  // never applied: this profile sends the cells as they are
    return s;
}

// Aborts the run the moment its status first reads `at`.
struct AbortingView : TableRunView {
    TableRun* run = nullptr;
    QString at;
    QStringList status;
    void setStatus(const QString& text) override
    {
        status << text;
        if (run && !at.isEmpty() && text.startsWith(at)) {
            at.clear();
            run->abort();
        }
    }
};

QString two(double v) { return numtext::formatMask(v, QStringLiteral("0.00"), QLatin1Char('.')); }

}  // namespace

class TestMs704 : public QObject {
    Q_OBJECT
private slots:
    void init() { gDecimalChar = '.'; }

    void groupsByRevisionAndPhases_data();
    void groupsByRevisionAndPhases();
    void testFrequencies();
    void initialGroup_data();
    void initialGroup();
    void limitSectionsAtEveryTrigger();
    void limitsReadWithPointWhateverTheLocale();
    void limitCurves_data();
    void limitCurves();
    void powerVerdicts_data();
    void powerVerdicts();
    void sequenceReportColumns_data();
    void sequenceReportColumns();

    void goldenRuns_data();
    void goldenRuns();
    void sweepProgramsEachFrequencyAndRestores();
    void refusedPhaseIsNotMeasured();
};

// Which groups may be chosen: SVF, TVF, SXF only at revision F (user
// libraries count as F), HDC from revision B, TAC and TVF on three phases.
void TestMs704::groupsByRevisionAndPhases_data()
{
    QTest::addColumn<int>("revision");
    QTest::addColumn<bool>("three");
    QTest::addColumn<QString>("enabled");  // one letter per group SAC..HDC: 1 = may be chosen
    QTest::newRow("RevA, 3ph") << 0 << true << "1100010";
    QTest::newRow("RevA, 1ph") << 0 << false << "1000010";
    QTest::newRow("RevC, 3ph") << 2 << true << "1100011";
    QTest::newRow("RevE, 1ph") << 4 << false << "1000011";
    QTest::newRow("RevF, 3ph") << 5 << true << "1111111";
    QTest::newRow("RevF, 1ph") << 5 << false << "1010111";
}

void TestMs704::groupsByRevisionAndPhases()
{
    QFETCH(int, revision);
    QFETCH(bool, three);
    QFETCH(QString, enabled);
    QString got;
    for (int g = 0; g < ms().groups.size(); ++g) {
        const bool ok = ms().groupInRevision(g, revision) && (!ms().groups.at(g).threePhaseOnly || three);
        got += ok ? '1' : '0';
    }
    QCOMPARE(got, enabled);
    QCOMPARE(ms().groupCode(7), QString());
    // The report plan of each group: blocks (slot:entry), first harmonic column, sweep.
    const QStringList plan{"SAC 2:2 c2", "TAC 2:2 c2", "SVF 4:12 3:7 2:2 1:1 c1 sweep", "TVF 4:12 3:7 2:2 1:1 c1 sweep",
                           "SXF 2:2 c2", "LDC 0:0", "HDC 0:0"};
    for (int g = 0; g < ms().groups.size(); ++g) {
        const PowerGroup& pg = ms().groups.at(g);
        QString row = pg.code;
        for (const ReportBlock& b : pg.reportBlocks)
            row += QString(" %1:%2").arg(b.slot).arg(b.entry);
        if (pg.kind == GroupKind::Ac)
            row += QString(" c%1").arg(pg.harmonicStartColumn);
        if (SweepsFrequencies(ms(), g))
            row += " sweep";
        QCOMPARE(row, plan.at(g));
        QCOMPARE(TableReportPrefix(ms(), g, 5), "MS704_" + pg.code + "-");
    }
}

// "DC", then 360 to 800 Hz by 40 Hz; the entry at or below a frequency.
void TestMs704::testFrequencies()
{
    QCOMPARE(ms().frequencies.size(), 13);
    QCOMPARE(ms().frequencyText(0), QString("DC"));
    QCOMPARE(ms().frequencyText(2), QString("400_Hz"));
    QCOMPARE(ms().frequencyText(12), QString("800_Hz"));
    const QList<QPair<double, int>> cases{{60, 1}, {359.9, 1}, {400, 2}, {439.9, 2}, {800, 12}, {800.1, 12}};
    for (const auto& c : cases)
        QCOMPARE(MatchFrequencyIndex(ms(), OutputMode::Ac, c.first), c.second);
    QCOMPARE(MatchFrequencyIndex(ms(), OutputMode::Dc, 400), 0);
    QCOMPARE(ms().loadFrequency, LoadFrequency::LoadEntry);
    QCOMPARE(ms().frequencySelect, FrequencySelect::FileOnly);
}

void TestMs704::initialGroup_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("three");
    QTest::addColumn<double>("freq");
    QTest::addColumn<int>("group");
    QTest::newRow("DC") << int(OutputMode::Dc) << true << 0.0 << Hdc;
    QTest::newRow("1ph 60 Hz") << int(OutputMode::Ac) << false << 60.0 << Sac;
    QTest::newRow("1ph 400 Hz") << int(OutputMode::Ac) << false << 400.0 << Sac;
    QTest::newRow("1ph 400.1 Hz") << int(OutputMode::Ac) << false << 400.1 << Svf;
    QTest::newRow("3ph 400 Hz") << int(OutputMode::AcDc) << true << 400.0 << Tac;
    QTest::newRow("3ph 800 Hz") << int(OutputMode::Ac) << true << 800.0 << Tvf;
}

void TestMs704::initialGroup()
{
    QFETCH(int, mode);
    QFETCH(bool, three);
    QFETCH(double, freq);
    QFETCH(int, group);
    QCOMPARE(Ms704Hooks().initialGroup(ms(), {OutputMode(mode), three, freq, VoltRange::Low}), group);
    QCOMPARE(ms().acFallbackGroup, Tac);
    QCOMPARE(ms().dcFallbackGroup, Hdc);
}

// PHASES_n / TABLE_n by mode and phases, at every trigger: a revision or
// group change reloads the same sections, never leaves old ones.
void TestMs704::limitSectionsAtEveryTrigger()
{
    for (int t = 0; t <= int(LimitsTrigger::AfterAcquisition); ++t) {
        for (const auto& c : {std::tuple{OutputMode::Dc, true, 0}, std::tuple{OutputMode::Ac, false, 1},
                              std::tuple{OutputMode::AcDc, true, 3}}) {
            LimitsQuery q;
            q.trigger = LimitsTrigger(t);
            q.mode = std::get<0>(c);
            q.threePhase = std::get<1>(c);
            q.group = Svf;
            q.totalVa = 9000;
            const auto s = Ms704Hooks().limitsTable(ms(), q);
            QVERIFY(s);
            QCOMPARE(s->ithd, QString("PHASES_%1").arg(std::get<2>(c)));
            QCOMPARE(s->harmonics, QString("TABLE_%1").arg(std::get<2>(c)));
        }
    }
}

// The limits file is read with "." whatever the workstation's separator;
// the grid shows the workstation's. The THD default is 12.0; the
// firmware window's sections of the same file are another table.
void TestMs704::limitsReadWithPointWhateverTheLocale()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("MS704_Distortion_Limits.ini");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[PHASES_1]\r\nIthd=12.5\r\n[TABLE_1]\r\nIHarmLimit_1=100\r\nIHarmLimit_3=2.25\r\n"
            "IHarmLimit_5=0.012345678901234567890123\r\nIHarmLimit_7=none\r\n"
            "[PHASES_3]\r\n[MS704_Group_1]\r\nIthd=3.0\r\n");
    f.close();
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const DistortionLimits one = LoadDistortionLimits(path, ms().limits, {"PHASES_1", "TABLE_1"}, 50);
    QVERIFY(one.ithd);
    QCOMPARE(*one.ithd, 12.5);
    QCOMPARE(*one.harmonic[3], 2.25);
    QCOMPARE(one.harmonicText(3), QString("2,25"));
    // Read whole, not cut at 19 characters; a word is no limit (never a pass).
    QCOMPARE(*one.harmonic[5], 0.012345678901234567890123);
    QVERIFY(!one.harmonic[7]);
    QCOMPARE(one.harmonicText(7), QString("n/a"));
    QCOMPARE(one.harmonic.size(), 51);
    // A section without the key: the profile's default.
    const DistortionLimits three = LoadDistortionLimits(path, ms().limits, {"PHASES_3", "TABLE_3"}, 50);
    QCOMPARE(three.ithdText, QString("12.0"));
    QCOMPARE(*three.ithd, 12.0);
    QLocale::setDefault(before);
}

// The three limit curves (VA and power factor) by revision, category and group.
void TestMs704::limitCurves_data()
{
    QTest::addColumn<QString>("curve");
    QTest::addColumn<double>("va");
    QTest::addColumn<int>("revision");
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("limit");
    QTest::newRow("unbalance 499.9") << "unbalance" << 499.9 << 0 << 0 << 1 << "100.00";
    QTest::newRow("unbalance 500") << "unbalance" << 500.0 << 0 << 0 << 1 << "129.10";
    QTest::newRow("unbalance 30000") << "unbalance" << 30000.0 << 0 << 0 << 1 << "1000.00";
    QTest::newRow("unbalance 30001") << "unbalance" << 30001.0 << 0 << 0 << 1 << "999.03";
    QTest::newRow("lead A 39.9") << "lead" << 39.9 << 0 << 0 << 0 << "0.62";
    QTest::newRow("lead A 40") << "lead" << 40.0 << 0 << 0 << 0 << "0.66";
    QTest::newRow("lead A 500") << "lead" << 500.0 << 0 << 0 << 0 << "0.95";
    QTest::newRow("lead A 501") << "lead" << 501.0 << 0 << 0 << 0 << "0.95";
    QTest::newRow("lead C 5000") << "lead" << 5000.0 << 2 << 0 << 0 << "0.00";
    QTest::newRow("lead F 100") << "lead" << 100.0 << 5 << 0 << 0 << "0.00";
    QTest::newRow("lead F 100.1") << "lead" << 100.1 << 5 << 0 << 0 << "1.00";
    QTest::newRow("lead user library") << "lead" << 200.0 << 7 << 0 << 0 << "1.00";
    QTest::newRow("lag A cat A 39") << "lag" << 39.0 << 0 << 0 << 0 << "0.10";
    QTest::newRow("lag A cat A 40") << "lag" << 40.0 << 0 << 0 << 0 << "0.24";
    QTest::newRow("lag A cat B 800") << "lag" << 800.0 << 0 << 1 << 0 << "0.75";
    QTest::newRow("lag A cat B 801") << "lag" << 801.0 << 0 << 1 << 0 << "0.75";
    QTest::newRow("lag A cat C 40") << "lag" << 40.0 << 0 << 2 << 0 << "0.27";
    QTest::newRow("lag A cat C 1000") << "lag" << 1000.0 << 0 << 2 << 0 << "0.51";
    QTest::newRow("lag A cat C 1000.1") << "lag" << 1000.1 << 0 << 2 << 0 << "0.50";
    QTest::newRow("lag D") << "lag" << 5000.0 << 3 << 2 << 1 << "0.00";
    QTest::newRow("lag F TVF 500") << "lag" << 500.0 << 5 << 0 << 3 << "0.00";
    QTest::newRow("lag F TVF 500.1") << "lag" << 500.1 << 5 << 0 << 3 << "0.85";
    QTest::newRow("lag F TAC 900") << "lag" << 900.0 << 5 << 0 << 1 << "0.85";
    QTest::newRow("lag F SVF 900") << "lag" << 900.0 << 5 << 0 << 2 << "0.00";
}

void TestMs704::limitCurves()
{
    QFETCH(QString, curve);
    QFETCH(double, va);
    QFETCH(int, revision);
    QFETCH(int, category);
    QFETCH(int, group);
    QFETCH(QString, limit);
    double v = 0;
    if (curve == "unbalance")
        v = Ms704UnbalanceLimit(va);
    else if (curve == "lead")
        v = Ms704LeadLimit(va, revision);
    else
        v = Ms704LagLimit(va, revision, category, group);
    QCOMPARE(two(v), limit);
}

// Total, unbalance and the power-factor verdict of one measurement.
void TestMs704::powerVerdicts_data()
{
    QTest::addColumn<bool>("three");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("revision");
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("group");
    QTest::addColumn<QList<double>>("va");
    QTest::addColumn<QList<double>>("pf");
    QTest::addColumn<double>("angle");  // NaN: no angle
    QTest::addColumn<QString>("unbalance");
    QTest::addColumn<int>("unbalanceVerdict");
    QTest::addColumn<QString>("lead");
    QTest::addColumn<QString>("lag");
    QTest::addColumn<int>("verdict");
    const int ac = int(OutputMode::Ac), dc = int(OutputMode::Dc);
    const int pass = int(Verdict::Pass), fail = int(Verdict::Fail), none = int(Verdict::NoLimit),
              nm = int(Verdict::NotMeasured);
    const double nan = std::nan("");
    // A single phase is judged by phase A's own load (600 VA), not by 0 VA.
    QTest::newRow("1ph RevA lagging at 600 VA") << false << ac << 0 << 0 << Sac << QList<double>{600, 0, 0}
                                              << QList<double>{0.72, 0, 0} << 10.0 << "-- %" << none << "0.95"
                                              << "0.70" << pass;
    QTest::newRow("1ph RevA leading at 600 VA") << false << ac << 0 << 0 << Sac << QList<double>{600, 0, 0}
                                              << QList<double>{0.72, 0, 0} << -10.0 << "-- %" << none << "0.95"
                                              << "0.70" << fail;
    // 300, 150, 50 VA: 250 VA of unbalance against 129.1 VA allowed.
    QTest::newRow("3ph unbalance fails") << true << ac << 5 << 0 << Tac << QList<double>{300, 150, 50}
                                         << QList<double>{0.9, 0.9, 0.9} << 20.0 << "50.00 %" << fail << "1.00"
                                         << "0.00" << pass;
    QTest::newRow("3ph below 500 VA") << true << ac << 5 << 0 << Tac << QList<double>{200, 150, 149.9}
                                      << QList<double>{0.9, 0.9, 0.9} << 20.0 << "-- %" << none << "1.00" << "0.00"
                                      << pass;
    QTest::newRow("3ph balanced") << true << ac << 5 << 0 << Tvf << QList<double>{1000, 990, 1010}
                                  << QList<double>{0.9, 0.86, 0.95} << 20.0 << "0.67 %" << pass << "1.00" << "0.85"
                                  << pass;
    // A negative reading is judged by its size: -0.95 leading meets 0.95.
    QTest::newRow("3ph negative pf by size") << true << ac << 0 << 0 << Tac << QList<double>{1000, 1000, 1000}
                                             << QList<double>{-0.95, 0.97, 0.96} << -5.0 << "0.00 %" << pass << "0.95"
                                             << "0.75" << pass;
    QTest::newRow("3ph smallest phase fails") << true << ac << 5 << 0 << Tvf << QList<double>{1000, 1000, 1000}
                                              << QList<double>{0.9, -0.80, 0.95} << 0.0 << "0.00 %" << pass << "1.00"
                                              << "0.85" << fail;
    QTest::newRow("RevA category C lagging") << false << ac << 0 << 2 << Sac << QList<double>{1000, 0, 0}
                                             << QList<double>{0.5, 0, 0} << 30.0 << "-- %" << none << "0.95" << "0.51"
                                             << fail;
    QTest::newRow("RevC no limits") << false << ac << 2 << 0 << Sac << QList<double>{1000, 0, 0}
                                    << QList<double>{0.1, 0, 0} << 30.0 << "-- %" << none << "0.00" << "0.00" << pass;
    // Without the angle no verdict stands, even where both limits would give
    // the same one.
    QTest::newRow("no angle, limits disagree") << false << ac << 0 << 0 << Sac << QList<double>{600, 0, 0}
                                               << QList<double>{0.8, 0, 0} << nan << "-- %" << none << "0.95" << "0.70"
                                               << nm;
    QTest::newRow("no angle, both would pass") << false << ac << 0 << 0 << Sac << QList<double>{600, 0, 0}
                                               << QList<double>{0.97, 0, 0} << nan << "-- %" << none << "0.95"
                                               << "0.70" << nm;
    QTest::newRow("DC: no power factor") << true << dc << 0 << 0 << Ldc << QList<double>{200, 200, 200}
                                         << QList<double>{0, 0, 0} << 0.0 << "0.00 %" << pass << "n/a" << "n/a"
                                         << none;
    // A power factor the source did not give (NaN here) is never judged as
    // 0: not measured, the limits still shown, no angle asked. Judged as 0
    // the first two would pass (limits of 0), the third would fail.
    QTest::newRow("pf not read, no limits") << false << ac << 2 << 0 << Sac << QList<double>{1000, 0, 0}
                                            << QList<double>{nan, 0, 0} << 30.0 << "-- %" << none << "0.00"
                                            << "0.00" << nm;
    QTest::newRow("3ph phase C pf not read, lagging") << true << ac << 5 << 0 << Tac << QList<double>{150, 150, 150}
                                                      << QList<double>{0.9, 0.9, nan} << 20.0 << "-- %" << none
                                                      << "1.00" << "0.00" << nm;
    QTest::newRow("3ph phase B pf not read") << true << ac << 5 << 0 << Tvf << QList<double>{1000, 990, 1010}
                                             << QList<double>{0.9, nan, 0.95} << 20.0 << "0.67 %" << pass << "1.00"
                                             << "0.85" << nm;
    // A phase's VA that did not come: no total to take the limits from.
    QTest::newRow("3ph phase A's VA not measured") << true << ac << 5 << 0 << Tac << QList<double>{nan, 150, 150}
                                                   << QList<double>{0.9, 0.9, 0.9} << 20.0 << "-- %" << nm << "n/a"
                                                   << "n/a" << nm;
    // Phases B and C of a single-phase source are not judged, read or not.
    QTest::newRow("1ph, B and C not read") << false << ac << 0 << 0 << Sac << QList<double>{600, 0, 0}
                                           << QList<double>{0.72, nan, nan} << 10.0 << "-- %" << none << "0.95"
                                           << "0.70" << pass;
}

void TestMs704::powerVerdicts()
{
    QFETCH(bool, three);
    QFETCH(int, mode);
    QFETCH(int, revision);
    QFETCH(int, category);
    QFETCH(int, group);
    QFETCH(QList<double>, va);
    QFETCH(QList<double>, pf);
    QFETCH(double, angle);
    QFETCH(QString, unbalance);
    QFETCH(int, unbalanceVerdict);
    QFETCH(QString, lead);
    QFETCH(QString, lag);
    QFETCH(int, verdict);
    PowerInputs in;
    bool pfRead = true;
    in.va = ReadingsOrNone(va);
    in.pf = ReadingsOrNone(pf);
    for (int p = 0; p < (three ? 3 : 1); ++p)
        pfRead = pfRead && in.pf[size_t(p)].has_value();
    in.threePhase = three;
    in.mode = OutputMode(mode);
    in.frequency = 400;
    in.revision = revision;
    in.group = group;
    in.eutCategory = category;
    int asked = 0;
    in.angleA = [&]() -> std::optional<double> {
        ++asked;
        if (std::isnan(angle))
            return std::nullopt;
        return angle;
    };
    const PowerJudgement j = Ms704Hooks().judgePower(ms(), in);
    QCOMPARE(ValueOrNan(j.totalVa), three ? va.at(0) + va.at(1) + va.at(2) : va.at(0));
    QCOMPARE(j.unbalanceText, unbalance);
    QCOMPARE(int(j.unbalance), unbalanceVerdict);
    QCOMPARE(j.leadLimitText, lead);
    QCOMPARE(j.lagLimitText, lag);
    QCOMPARE(int(j.powerFactor), verdict);
    // The angle is asked once, and only where a power factor is judged.
    QCOMPARE(asked, OutputMode(mode) == OutputMode::Dc || !pfRead || !j.totalVa ? 0 : 1);
}

// The report's sequence table: columns 1..14, PhsB and PhsC at their own
// numbers for TAC and TVF, the second-last column moved right by each
// phase-angle column missing; the last column never.
void TestMs704::sequenceReportColumns_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<QStringList>("headers");  // columns 1..N
    QTest::addColumn<QString>("columns");      // grid:bookmark after 1..14
    const QStringList full{"Freq", "FSlew", "Volt_A", "VSlew_A", "Wave_A", "Volt_B", "VSlew_B", "Wave_B", "Volt_C",
                           "VSlew_C", "Wave_C", "Dwell", "Loop", "Link", "PhsB", "PhsC", "Comment", "Description"};
    QStringList noAngles = full;
    noAngles.removeAll("PhsB");
    noAngles.removeAll("PhsC");
    QStringList noC = full;
    noC.removeAll("PhsC");
    QTest::newRow("TAC with both angles") << Tac << full << "15:15 16:16 17:17";
    QTest::newRow("TVF without angles") << Tvf << noAngles << "15:17";
    QTest::newRow("TAC without PhsC") << Tac << noC << "15:15 16:17";
    QTest::newRow("SAC: no angle columns") << Sac << full << "17:17";
    QTest::newRow("SVF without angles") << Svf << noAngles << "15:15";
}

void TestMs704::sequenceReportColumns()
{
    QFETCH(int, group);
    QFETCH(QStringList, headers);
    QFETCH(QString, columns);
    SequenceGrid s;
    s.grid.resize(2, int(headers.size()));
    for (int c = 1; c <= headers.size(); ++c)
        s.grid.setHeader(c, headers.at(c - 1));
    const QList<BookmarkColumn> got = Ms704Hooks().sequenceBookmarks(ms(), s, group, false);
    QStringList text;
    for (int k = 0; k < got.size(); ++k) {
        if (k < 14) {
            QCOMPARE(got.at(k).gridColumn, k + 1);
            QCOMPARE(got.at(k).bookmarkColumn, k + 1);
        } else {
            text << QString("%1:%2").arg(got.at(k).gridColumn).arg(got.at(k).bookmarkColumn);
        }
    }
    QCOMPARE(text.join(' '), columns);
}

// Whole transcripts of runs on the emulated source: a single-phase linked
// range then a looped row with a user waveform, the three-phase linked range
// with its phase angles, a DC run, and an abort during a range with the
// return to the steady state.
void TestMs704::goldenRuns_data()
{
    QTest::addColumn<QString>("golden");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("three");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("abortAt");
    QTest::addColumn<int>("outcome");
    const int ac = int(OutputMode::Ac), dc = int(OutputMode::Dc);
    QTest::newRow("single phase") << "run_1ph" << "AC" << false << ac << "" << int(RunOutcome::Completed);
    QTest::newRow("three phase") << "run_3ph" << "AC" << true << ac << "" << int(RunOutcome::Completed);
    QTest::newRow("DC") << "run_dc" << "LDC" << false << dc << "" << int(RunOutcome::Completed);
    QTest::newRow("abort and restore") << "run_abort" << "AC" << true << ac << "Polling power source"
                                       << int(RunOutcome::Aborted);
}

void TestMs704::goldenRuns()
{
    QFETCH(QString, golden);
    QFETCH(QString, steps);
    QFETCH(bool, three);
    QFETCH(int, mode);
    QFETCH(QString, abortAt);
    QFETCH(int, outcome);
    ListFixture fx;
    gOutputOn = RelayState::Closed;
    fx.src->withState([three, mode](EmulatedSource::State& s) {
        s.out.frequency = 400;
        if (OutputMode(mode) == OutputMode::Dc)
            s.out.mode = "DC";
        (void)three;
    });
    const SequenceGrid seq = ::steps(steps);
    QVERIFY(seq.grid.rowCount() >= 2);
    AbortingView view;
    TableRun run(Ms704(), &view);
    view.run = &run;
    view.at = abortAt;
    RunOptions opt;
    opt.trigOutBot = true;
    opt.returnSteady = true;
    QCOMPARE(int(run.run(seq, 1, opt, source(three, OutputMode(mode)))), outcome);
    if (outcome == int(RunOutcome::Aborted)) {
        QCOMPARE(run.testResult(), kResultUserAbort);
        QVERIFY(!view.status.contains("Test Completed."));
    }
    CompareGolden(RunTranscript(fx.log(), run), "MS704_" + golden + ".txt");
}

// "Acquire data at all frequencies" for SVF: each entry's frequency is set
// before it is measured (the data file holds what the output ran at), then
// the frequency in use before is set again; a constant-frequency group
// measures once and sends no frequency.
void TestMs704::sweepProgramsEachFrequencyAndRestores()
{
    ListFixture fx;
    gOptions[Option::Advanced] = false;
    gOutputOn = RelayState::Closed;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    gFrequency = 403.5;
    fx.src->withState([](EmulatedSource::State& s) { s.out.frequency = 403.5; });
    QTemporaryDir dir;
    EutReadings readings;
    EutAcquisition acq(Ms704(), readings);
    acq.dataFolder = dir.path();
    TableRun run(Ms704());
    run.setSource(RunSource::fromSourceState(ms().steps));
    QList<int> shown;
    const QString result = AcquireAllFrequencies(acq, run, Svf, 2, false, [&](int e) { shown << e; });
    QCOMPARE(result, QString());
    QCOMPARE(shown.size(), 13);
    QCOMPARE(shown.last(), 2);
    CompareGolden(fx.log(), "MS704_sweep.txt");
    // Each file holds the frequency the output ran at, the output is back.
    for (int entry = 1; entry <= 12; ++entry) {
        const MeasDataRead read = ReadMeasDataFile(MeasDataFile(ms(), dir.path(), entry), MeasDataLayoutOf(ms()),
                                                   MeasBlocks::Scalars);
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(read.record.totals[0], numtext::formatMask((entry + 8) * 40.0, "##0.0", '.'));
        QVERIFY(acq.frequencyMeasured[size_t(entry)]);
    }
    // The 20 records of the layout, then the power-factor limits and
    // verdict of that frequency's own measurement: the report reads each
    // block's verdict back from its file (kept beyond the 20 records, or
    // every block would show the last frequency's verdict).
    for (int entry : {1, 12}) {
        QFile f(MeasDataFile(ms(), dir.path(), entry));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines.size(), 23);  // 22 records, each ended by CR LF
        QCOMPARE(lines[18], QByteArray("\"Phase C Current Spectrum Data\"\r"));
        QCOMPARE(lines[20], QByteArray("\"PF Lead Limit\",\"PF Lag Limit\",\"PF Pass/Fail\"\r"));
        const MeasDataRead all =
            ReadMeasDataFile(MeasDataFile(ms(), dir.path(), entry), MeasDataLayoutOf(ms()), MeasBlocks::All);
        QVERIFY2(all.ok() && all.powerFactor, qPrintable(all.error));
        QVERIFY(all.record.powerFactor[2] == "Pass" || all.record.powerFactor[2] == "Fail");
    }
    QCOMPARE(fx.src->state().out.frequency, 403.5);
    QCOMPARE(double(gFrequency), 403.5);

    // SAC: one measurement at the entry in use, no frequency sent.
    fx.clearLog();
    QCOMPARE(AcquireAllFrequencies(acq, run, Sac, 2, false, [](int) {}), QString());
    QVERIFY(fx.log().filter(QRegularExpression("freq [0-9]")).isEmpty());
    QCOMPARE(fx.src->state().out.frequency, 403.5);
}

// A phase the source refuses to select was not measured: its readings read
// "n/a" in the window and in the data file, never the last measurement's.
void TestMs704::refusedPhaseIsNotMeasured()
{
    ListFixture fx;
    gOptions[Option::Advanced] = false;
    gOutputMode = OutputMode::Ac;
    gFrequency = 400;
    fx.src->withState([](EmulatedSource::State& s) { s.out.frequency = 400; });
    QTemporaryDir dir;
    EutReadings readings;
    EutAcquisition acq(Ms704(), readings);
    acq.dataFolder = dir.path();
    QCOMPARE(acq.acquire(true, 2), QString());
    QVERIFY(readings.data.phaseScalars[1][0] != "n/a");
    fx.src->withState([](EmulatedSource::State& s) { s.eut.refusedPhase = 2; });
    QCOMPARE(acq.acquire(true, 3), QString());
    for (int f : {0, 1, 2, 3, 4})
        QCOMPARE(readings.data.phaseScalars[1][size_t(f)], QString("n/a"));
    QVERIFY(readings.data.phaseScalars[0][0] != "n/a");
    QCOMPARE(readings.data.totals[1], QString("n/a"));  // no total without phase B
    const MeasDataRead read =
        ReadMeasDataFile(MeasDataFile(ms(), dir.path(), 3), MeasDataLayoutOf(ms()), MeasBlocks::Scalars);
    QVERIFY(read.ok());
    QCOMPARE(read.record.phaseScalars[1][0], QString("n/a"));
}

QTEST_MAIN(TestMs704)
#include "tst_ms704.moc"

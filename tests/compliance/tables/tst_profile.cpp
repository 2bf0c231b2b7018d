// The DO-160 profile record, its hooks and the group, frequency and time helpers.
#include "compliance/tables/Library.h"
#include "compliance/tables/TableHelpers.h"
#include "compliance/tables/profiles/Do160Profile.h"
#include "core/SourceState.h"
#include <QTemporaryDir>
#include <QtTest>

using namespace tables;

// Checks the DO-160 record together with the small helpers that turn a group, a frequency, a
// duration or a source reply into the value a window shows or a command sends. Qt Test calls a
// slot named X_data to fill a table, then runs X once per row, and X fetches the columns by name.
// Enums travel through the tables as int and are cast back in the test body. Rows sit on both
// sides of a limit where a rule changes, so a failing row name points to the broken rule. The
// harmonic phase test alone changes a global, the link kind.
class TestProfile : public QObject {
    Q_OBJECT
private slots:
    void groupsAndFrequencies();
    void matchFrequency_data();
    void matchFrequency();
    void durations_data();
    void durations();
    void initialGroup_data();
    void initialGroup();
    void limitSectionsFollowConfiguration();
    void captureBlocksBounded_data();
    void captureBlocksBounded();
    void harmonicPhase_data();
    void harmonicPhase();
};

void TestProfile::groupsAndFrequencies()
{
    const TestTableProfile& p = Do160Profile();
    QCOMPARE(p.groups.size(), 12);
    QCOMPARE(PowerGroupCode(p, 0), QStringLiteral("ACF115"));
    QCOMPARE(PowerGroupName(p, 11), QStringLiteral("Z DC 14VDC"));
    // Group indexes run from 0 to 11, so 12 and -1 lie just outside the list at either end. Both
    // give an empty string instead of reading past the list.
    QCOMPARE(PowerGroupCode(p, 12), QString());
    QCOMPARE(PowerGroupName(p, -1), QString());
    QCOMPARE(p.frequencies.size(), 11);
    QCOMPARE(p.frequencyText(0), QStringLiteral("DC"));
    QCOMPARE(p.frequencyText(2), QStringLiteral("400_Hz"));
    QCOMPARE(p.frequencyText(10), QStringLiteral("800_Hz"));
    QCOMPARE(p.builtInRevisions.value(0), QStringLiteral("DO160_RevA - Not Available"));
    QCOMPARE(p.builtInRevisions.value(4), QStringLiteral("DO160_RevE"));
    QCOMPARE(p.builtInRevisions.size(), 7);
    QVERIFY(GroupFitsMode(p, 2, OutputMode::AcDc, false));
    QVERIFY(!GroupFitsMode(p, 8, OutputMode::Ac, true));
    QVERIFY(GroupFitsMode(p, 8, OutputMode::Dc, true));
    QVERIFY(!GroupFitsMode(p, 0, OutputMode::Dc, false));
    // Variable-frequency groups enable the list, fixed ones disable it;
    // a group of the other mode leaves the list alone.
    QCOMPARE(FrequencyAfterGroup(p, 3, OutputMode::Ac)->enabled, true);
    QCOMPARE(FrequencyAfterGroup(p, 3, OutputMode::Ac)->entry, 2);
    QCOMPARE(FrequencyAfterGroup(p, 1, OutputMode::Ac)->enabled, false);
    QCOMPARE(FrequencyAfterGroup(p, 7, OutputMode::Dc)->entry, 0);
    // An empty result differs from one with enabled false: it means nothing is to change. Group 7
    // gives entry 0 under DC but no result under AC, so a caller has to test the result before
    // reading its fields.
    QVERIFY(!FrequencyAfterGroup(p, 7, OutputMode::Ac));
    QVERIFY(!FrequencyAfterGroup(p, 0, OutputMode::Dc));
}

// A frequency matches the entry at or below it: 399.99 Hz stays on entry 1 and 400 Hz reaches
// entry 2. Outside the list the result is clamped, 1200 Hz to entry 10 and 50 Hz to entry 1,
// because entry 0 is kept for DC.
void TestProfile::matchFrequency_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("freq");
    QTest::addColumn<int>("entry");
    QTest::newRow("dc ignores f") << int(OutputMode::Dc) << 400.0 << 0;
    QTest::newRow("below list") << int(OutputMode::Ac) << 50.0 << 1;
    QTest::newRow("360") << int(OutputMode::Ac) << 360.0 << 1;
    QTest::newRow("399.99") << int(OutputMode::Ac) << 399.99 << 1;
    QTest::newRow("400") << int(OutputMode::Ac) << 400.0 << 2;
    QTest::newRow("425") << int(OutputMode::AcDc) << 425.0 << 2;
    QTest::newRow("799.9") << int(OutputMode::Ac) << 799.9 << 9;
    QTest::newRow("800") << int(OutputMode::Ac) << 800.0 << 10;
    QTest::newRow("above list") << int(OutputMode::Ac) << 1200.0 << 10;
}

void TestProfile::matchFrequency()
{
    QFETCH(int, mode);
    QFETCH(double, freq);
    QFETCH(int, entry);
    QCOMPARE(MatchFrequencyIndex(Do160Profile(), OutputMode(mode), freq), entry);
}

// The text is days, hours, minutes and seconds: 3723 is 1 x 3600 + 2 x 60 + 3. Days are padded to
// three digits but not cut to three, so 1234 days keep all four.
void TestProfile::durations_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "000:00:00:00";
    QTest::newRow("h m s") << qint64(3723) << "000:01:02:03";
    QTest::newRow("day") << qint64(86400 + 59) << "001:00:00:59";
    QTest::newRow("many days") << qint64(1234LL * 86400 + 3600) << "1234:01:00:00";
}

void TestProfile::durations()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(FormatDuration(seconds), text);
}

// The voltage range decides between groups 0 and 1 for AC, while the DC row carries the high range
// and still gets group 6.
void TestProfile::initialGroup_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("group");
    QTest::newRow("ac low") << int(OutputMode::Ac) << int(VoltRange::Low) << 0;
    QTest::newRow("ac high") << int(OutputMode::Ac) << int(VoltRange::High) << 1;
    QTest::newRow("acdc high") << int(OutputMode::AcDc) << int(VoltRange::High) << 1;
    QTest::newRow("dc") << int(OutputMode::Dc) << int(VoltRange::High) << 6;
}

void TestProfile::initialGroup()
{
    QFETCH(int, mode);
    QFETCH(int, range);
    QFETCH(int, group);
    SourceView v;
    v.mode = OutputMode(mode);
    v.range = VoltRange(range);
    QCOMPARE(Do160Hooks().initialGroup(Do160Profile(), v), group);
    QCOMPARE(FormatElapsedOfTotal(QStringLiteral("Complete test: "), 0.5, 3723),
             QStringLiteral("Complete test: 000:00:00:00 / 000:01:02:03"));
}

void TestProfile::limitSectionsFollowConfiguration()
{
    LimitsQuery q;
    q.mode = OutputMode::Dc;
    QCOMPARE(Do160Hooks().limitsTable(Do160Profile(), q)->ithd, QStringLiteral("PHASES_0"));
    q.mode = OutputMode::Ac;
    QCOMPARE(Do160Hooks().limitsTable(Do160Profile(), q)->harmonics, QStringLiteral("TABLE_1"));
    // The query is reused, so AC mode and three phases hold through the loop and the trigger alone
    // varies. The same query with a single phase gave TABLE_1.
    q.threePhase = true;
    // Every trigger gives sections: a revision or group change reloads.
    for (LimitsTrigger t : {LimitsTrigger::Activation, LimitsTrigger::RevisionChosen, LimitsTrigger::GroupChosen}) {
        q.trigger = t;
        QCOMPARE(Do160Hooks().limitsTable(Do160Profile(), q)->harmonics, QStringLiteral("TABLE_3"));
    }
    // Apparent power is the one input filled in. The total is still formed, 100 + 50 + 25 = 175,
    // while the unbalance shows dashes and the power factor has no limit to fail. The -1.0 makes a
    // missing total fail the comparison.
    PowerInputs in;
    in.va = {100.0, 50.0, 25.0};
    const PowerJudgement j = Do160Hooks().judgePower(Do160Profile(), in);
    QCOMPARE(j.totalVa.value_or(-1.0), 175.0);
    QCOMPARE(j.unbalanceText, QStringLiteral("-- %"));
    QCOMPARE(j.powerFactor, Verdict::NoLimit);
}

// A lower frequency has a longer cycle and needs more blocks: at 10.4 us a 60 Hz cycle is about
// 1603 samples, a 400 Hz cycle about 240. A zero period or frequency cannot give a cycle length
// and falls back to one block.
void TestProfile::captureBlocksBounded_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("period");
    QTest::addColumn<double>("freq");
    QTest::addColumn<int>("blocks");
    QTest::newRow("400 Hz 10.4 us") << int(OutputMode::Ac) << 10.4 << 400.0 << 1;
    QTest::newRow("60 Hz 10.4 us") << int(OutputMode::Ac) << 10.4 << 60.0 << 7;
    QTest::newRow("tiny period clamps to 16") << int(OutputMode::Ac) << 0.01 << 400.0 << 16;
    QTest::newRow("period 0") << int(OutputMode::Ac) << 0.0 << 400.0 << 1;
    QTest::newRow("frequency 0") << int(OutputMode::Ac) << 10.4 << 0.0 << 1;
    QTest::newRow("dc") << int(OutputMode::Dc) << 10.4 << 0.0 << 1;
}

void TestProfile::captureBlocksBounded()
{
    QFETCH(int, mode);
    QFETCH(double, period);
    QFETCH(double, freq);
    QFETCH(int, blocks);
    QCOMPARE(CaptureBlockCount(OutputMode(mode), period, freq), blocks);
}

void TestProfile::harmonicPhase_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<std::optional<double>>("angle");
    // No reply, or one that is no number, is no angle of 0 (lagging).
    QTest::newRow("empty") << "" << std::optional<double>();
    QTest::newRow("garbled") << "ERR" << std::optional<double>();
    QTest::newRow("small") << "12.5" << std::optional<double>(12.5);
    QTest::newRow("180 stays") << "180.0" << std::optional<double>(180.0);
    // Angles above 180 are lowered by 360, so 270 becomes -90 and 360 becomes 0. The limit itself
    // is not wrapped.
    QTest::newRow("above 180 wraps") << "270" << std::optional<double>(-90.0);
    QTest::newRow("360") << "360" << std::optional<double>(0.0);
    QTest::newRow("negative kept") << "-45" << std::optional<double>(-45.0);
}

void TestProfile::harmonicPhase()
{
    QFETCH(QString, reply);
    QFETCH(std::optional<double>, angle);
    QCOMPARE(HarmonicPhaseFromReply(reply), angle);
    // Phases count from 0 in the code and from 1 in inst:nsel, so phase 2 selects output 3.
    QCOMPARE(HarmonicPhaseQuery(0), QStringLiteral("inst:nsel 1;:fetc:curr:harm:phas? 1"));
    QCOMPARE(HarmonicPhaseQuery(2), QStringLiteral("inst:nsel 3;:fetc:curr:harm:phas? 1"));
    const LinkKind saved = gInterfaceType;
    gInterfaceType = LinkKind::None;
    QCOMPARE(QueryHarmonicPhase(1), std::optional<double>(30.0));  // simulated source: nothing sent
    gInterfaceType = saved;
}

QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"

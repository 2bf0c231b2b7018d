// Pre-run checks, link ranges and the expected duration of a sequence.
#include "compliance/tables/PreRun.h"
#include <QtTest>

using namespace tables;

namespace {

// A grid from rows of "header=value;header=value" texts over the given headers.
CellGrid grid(const QStringList& headers, const QList<QStringList>& rows)
{
    // Cells are filled by position: the n-th text of a row lands under the n-th header. The grid
    // counts rows and columns from 1 while the Qt lists count from 0, hence the r - 1 and c - 1.
    CellGrid g(int(rows.size()), int(headers.size()));
    for (int c = 1; c <= headers.size(); ++c)
        g.setHeader(c, headers[c - 1]);
    for (int r = 1; r <= rows.size(); ++r)
        g.setRowCells(r, rows[r - 1]);
    return g;
}

// The order matters: Link is column 3, which linkRanges relies on when it writes to index 2 of a
// row list and to column 3 of the grid.
const QStringList kTimeHeaders{"Dwell", "Loop", "Link"};

}  // namespace

// Lets a CellGrid travel through the QVariant-based test table; addColumn and QFETCH with this
// type need it declared before their first use.
Q_DECLARE_METATYPE(CellGrid)

class TestPreRun : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs each _data slot first and then calls the slot of the same name once per table
    // row. linkRanges has no such partner and runs once.
    void rangeMaximum_data();
    void rangeMaximum();
    void voltageCheck_data();
    void voltageCheck();
    void frequencyCheck_data();
    void frequencyCheck();
    void totalTime_data();
    void totalTime();
    void linkRanges();
};

void TestPreRun::rangeMaximum_data()
{
    // Enums are stored as int and cast back in the test, so they need no metatype. Values in a row
    // must follow the order of the addColumn calls, with rangeTwo last.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("dcCheck");
    QTest::addColumn<double>("max");
    const int ac = int(DcRangeCheck::AcLimits);
    const int dc = int(DcRangeCheck::DcLimits);
    QTest::addColumn<bool>("rangeTwo");
    const int r2 = int(VoltRange::Range2);
    QTest::newRow("ac low") << int(OutputMode::Ac) << int(VoltRange::Low) << ac << 150.0 << true;
    QTest::newRow("ac high") << int(OutputMode::Ac) << int(VoltRange::High) << ac << 300.0 << true;
    QTest::newRow("acdc high") << int(OutputMode::AcDc) << int(VoltRange::High) << ac << 300.0 << true;
    // DC alone does not select the DC maximum: on AC limits the high range stays at 300, and only
    // DcLimits raises it to 425.
    QTest::newRow("dc high on AC limits") << int(OutputMode::Dc) << int(VoltRange::High) << ac << 300.0 << true;
    QTest::newRow("dc low on AC limits") << int(OutputMode::Dc) << int(VoltRange::Low) << ac << 150.0 << true;
    QTest::newRow("dc high on DC limits") << int(OutputMode::Dc) << int(VoltRange::High) << dc << 425.0 << true;
    // The third range: its own maximum in AC (0 where the source has none),
    // the low range where the profile does not use it, and in DC.
    QTest::newRow("ac range 2") << int(OutputMode::Ac) << r2 << dc << 0.0 << true;
    QTest::newRow("acdc range 2") << int(OutputMode::AcDc) << r2 << ac << 0.0 << true;
    QTest::newRow("ac range 2 unused") << int(OutputMode::Ac) << r2 << dc << 150.0 << false;
    QTest::newRow("dc range 2 on DC limits") << int(OutputMode::Dc) << r2 << dc << 212.0 << true;
    // With DC on AC limits the third range takes the low range's 150, not its own AC maximum of 0.
    QTest::newRow("dc range 2 on AC limits") << int(OutputMode::Dc) << r2 << ac << 150.0 << true;
}

void TestPreRun::rangeMaximum()
{
    QFETCH(int, mode);
    QFETCH(int, range);
    QFETCH(int, dcCheck);
    QFETCH(double, max);
    QFETCH(bool, rangeTwo);
    // Distinct values show which limit was picked: 150 and 300 for low and high on AC limits, 212
    // and 425 for range 2 and high on DC limits, 0 for range 2 in AC.
    const RangeLimits limits{150.0, 300.0, 212.0, 425.0, 0.0};
    QCOMPARE(RangeMaxVoltage(OutputMode(mode), VoltRange(range), limits, DcRangeCheck(dcCheck), rangeTwo), max);

}

void TestPreRun::voltageCheck_data()
{
    QTest::addColumn<CellGrid>("steps");
    QTest::addColumn<bool>("threePhase");
    QTest::addColumn<int>("row");        // 0: none
    QTest::addColumn<QString>("missing");
    const QStringList h{"Freq", "Volt_A", "Volt_B", "Volt_C"};
    QTest::newRow("at max passes") << grid(h, {{"400", "150.0", "", ""}}) << false << 0 << "";
    QTest::newRow("above max") << grid(h, {{"400", "115", "", ""}, {"400", "150.1", "", ""}}) << false << 2 << "";
    // 999 in Volt_B passes because only Volt_A is checked when threePhase is false.
    QTest::newRow("phase B ignored single") << grid(h, {{"400", "115", "999", ""}}) << false << 0 << "";
    QTest::newRow("phase C three") << grid(h, {{"400", "115", "115", "115"}, {"400", "1", "1", "151"}}) << true << 2
                                   << "";
    // Text counts as 0 V, which is not above the maximum, so the row passes and no column is
    // reported missing.
    QTest::newRow("text reads 0") << grid(h, {{"400", "abc", "", ""}}) << false << 0 << "";
    QTest::newRow("no Volt_A column") << grid({"Freq", "Dwell"}, {{"400", "1"}}) << false << 0 << "Volt_A";
    // A missing column reads as empty; the present ones are still checked.
    QTest::newRow("no Volt_C three") << grid({"Volt_A", "Volt_B"}, {{"999", "1"}}) << true << 1 << "Volt_C";
    QTest::newRow("no Volt_B three, C high")
        << grid({"Volt_A", "Volt_C"}, {{"115", "115"}, {"115", "151"}}) << true << 2 << "Volt_B";
    QTest::newRow("no B nor C, A high") << grid({"Freq", "Volt_A"}, {{"400", "999"}}) << true << 1 << "Volt_B,Volt_C";
    QTest::newRow("no B nor C, A in range") << grid({"Freq", "Volt_A"}, {{"400", "150"}}) << true << 0 << "Volt_B,Volt_C";
    // A header that merely starts with the column name is accepted, so 200 is found and fails
    // against 150.
    QTest::newRow("prefix header") << grid({"Volt_A (V)"}, {{"200"}}) << false << 1 << "";
}

void TestPreRun::voltageCheck()
{
    QFETCH(CellGrid, steps);
    QFETCH(bool, threePhase);
    QFETCH(int, row);
    QFETCH(QString, missing);
    const CheckResult r = CheckVoltageLimits(steps, 150.0, threePhase);
    // Grid rows start at 1, so 0 is free to stand for an empty optional.
    QCOMPARE(r.row.value_or(0), row);
    QCOMPARE(r.missingColumns.join(','), missing);
    QCOMPARE(r.ok(), row == 0 && missing.isEmpty());
}

void TestPreRun::frequencyCheck_data()
{
    QTest::addColumn<CellGrid>("steps");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("missing");
    const QStringList h{"Freq", "Volt_A"};
    const QList<QStringList> six{{"400", "1"}, {"400", "1"}, {"400", "1"}, {"", "1"}, {"400", "1"}, {"400", "1"}};
    // An empty frequency counts as out of range in AC, and the reported row is the 1-based row 4.
    QTest::newRow("empty cell row 4") << grid(h, six) << int(OutputMode::Ac) << 4 << "";
    QTest::newRow("dc never") << grid(h, {{"0", "1"}, {"", "1"}}) << int(OutputMode::Dc) << 0 << "";
    QTest::newRow("above max") << grid(h, {{"400", "1"}, {"1000.5", "1"}}) << int(OutputMode::AcDc) << 2 << "";
    QTest::newRow("at ends") << grid(h, {{"45", "1"}, {"1000", "1"}}) << int(OutputMode::Ac) << 0 << "";
    QTest::newRow("no Freq column") << grid({"Volt_A"}, {{"1"}}) << int(OutputMode::Ac) << 0 << "Freq";
    // DC skips the check entirely, so even an absent Freq column is not reported.
    QTest::newRow("no Freq in dc") << grid({"Volt_A"}, {{"1"}}) << int(OutputMode::Dc) << 0 << "";
}

void TestPreRun::frequencyCheck()
{
    QFETCH(CellGrid, steps);
    QFETCH(int, mode);
    QFETCH(int, row);
    QFETCH(QString, missing);
    const CheckResult r = CheckFrequencyLimits(steps, OutputMode(mode), 45.0, 1000.0);
    QCOMPARE(r.row.value_or(0), row);
    QCOMPARE(r.missingColumns.join(','), missing);
}

void TestPreRun::totalTime_data()
{
    QTest::addColumn<CellGrid>("steps");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("missing");
    QTest::newRow("plain") << grid(kTimeHeaders, {{"1", "", ""}, {"2", "", ""}, {"3", "", ""}}) << 6.0 << "";
    // Rows 1 to 2 run twice and row 3 once: (1 + 2) * 2 + 3 = 9. The loop of 5 on row 2 is ignored
    // because that row lies inside the link of row 1.
    QTest::newRow("link and loop") << grid(kTimeHeaders, {{"1", "2", "1"}, {"2", "5", ""}, {"3", "", ""}}) << 9.0
                                   << "";
    // An empty dwell counts as 0.001 s, so three rows give 0.003.
    QTest::newRow("empty dwells") << grid(kTimeHeaders, {{"", "", ""}, {"", "", ""}, {"", "", ""}}) << 0.003 << "";
    // The link is not clipped here: 1 + 2 plus 0.001 for each of the three rows past the end gives
    // 3.003.
    QTest::newRow("link past end") << grid(kTimeHeaders, {{"1", "", ""}, {"2", "", "3"}}) << 3.003 << "";
    // A loop of 0 drops the row's 5 s, whereas an empty loop means one pass.
    QTest::newRow("loop 0") << grid(kTimeHeaders, {{"5", "0", ""}, {"2", "", ""}}) << 2.0 << "";
    QTest::newRow("negative link") << grid(kTimeHeaders, {{"1", "", "-2"}, {"2", "", ""}}) << 3.0 << "";
    QTest::newRow("text link and loop") << grid(kTimeHeaders, {{"1", "x", "y"}, {"2", "", ""}}) << 3.0 << "";
    // 0.5 becomes a link of 0, so only row 1 is looped: 1 * 2 + 2 = 4. A link of 1 would give 6.
    QTest::newRow("rounded link") << grid(kTimeHeaders, {{"1", "2", "0.5"}, {"2", "", ""}}) << 4.0 << "";
    QTest::newRow("no link or loop columns") << grid({"Dwell"}, {{"1.5"}, {"2.5"}}) << 4.0 << "";
    QTest::newRow("no dwell column") << grid({"Loop", "Link"}, {{"1", "0"}}) << 0.0 << "Dwell";
}

void TestPreRun::totalTime()
{
    QFETCH(CellGrid, steps);
    QFETCH(double, seconds);
    QFETCH(QString, missing);
    const Duration d = ComputeTotalTestTime(steps);
    // Sums of 0.001 are not exact in binary, hence the absolute tolerance; a failure prints the
    // computed seconds.
    QVERIFY2(qAbs(d.seconds - seconds) < 1e-9, qPrintable(QString::number(d.seconds, 'g', 12)));
    QCOMPARE(d.missingColumns.join(','), missing);
}

void TestPreRun::linkRanges()
{
    QList<QStringList> rows;
    for (int r = 0; r < 150; ++r)
        rows.append({"1", "", ""});
    rows[0][2] = "99";   // rows 1..100: exactly the list size
    rows[100][2] = "100";  // rows 101..150 (clipped), 50 rows
    rows[2][2] = "-3";
    CellGrid g = grid(kTimeHeaders, rows);
    LinkRange r = GetLinkRange(g, 1);
    QCOMPARE(r.first, 1);
    QCOMPARE(r.last, 100);
    QVERIFY(!r.tooLong);
    // Row 101 plus 100 would end at 201. The length is judged after clipping to 150, so 50 rows
    // are not too long.
    r = GetLinkRange(g, 101);
    QCOMPARE(r.last, 150);
    QVERIFY(!r.tooLong);
    // A negative link leaves the row as a range of its own.
    r = GetLinkRange(g, 3);
    QCOMPARE(r.last, 3);
    g.setCell(1, 3, "100");  // 101 rows: more than a list holds
    r = GetLinkRange(g, 1);
    QCOMPARE(r.count(), 101);
    QVERIFY(r.tooLong);
    // No Link column: every row is its own range.
    const CellGrid plain = grid({"Dwell"}, {{"1"}, {"2"}});
    QCOMPARE(GetLinkRange(plain, 2).last, 2);
}

// Runs with a QCoreApplication, so no display is needed. The moc include that follows is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPreRun)
#include "tst_prerun.moc"

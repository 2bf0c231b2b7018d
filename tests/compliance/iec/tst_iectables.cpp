/*
 * Runs the conversions between IecTestTables and a text grid in both directions, then the rules
 * built on them: a value copied down its column, the run-time estimates and the limits on nominal
 * entries. Most grid tests fill a grid from twoDips(), edit cells as a user would and read or
 * apply the result, checking both the tables and the grid, since reading can correct cells in
 * place. The slots share no tables, so they depend on no order beyond initTestCase(), which fixes
 * the locale first.
 */
#include <QtTest>
#include <compliance/iec/IecTables.h>

// The EN 61000-4-11 tables and the sequence grid's rules: layout, copying
// between grid and tables, shared columns, estimates and nominal entries.
class TestIecTables : public QObject {
    Q_OBJECT

    static IecTestTables twoDips()
    {
        // The two rows differ in every per-row field, so a swapped row or column shows up in a
        // comparison. SeqRepeat and SeqDuration exist once for the whole table.
        IecTestTables t;
        t.SeqNumberDips = 2;
        t.SeqRepeat = 3;
        t.SeqDuration = 10;
        t.TestLevel[0] = 40;
        t.CycleTime[0] = 1;
        t.StartPhase[0] = 90;
        t.GapDelay[0] = 10;
        t.TestLevel[1] = 0;
        t.CycleTime[1] = 0.5f;
        t.StartPhase[1] = 270;
        t.GapDelay[1] = -1;
        return t;
    }

private slots:
    // The expected cells are written with a decimal point, such as "0.5", so the default locale is
    // pinned and not left to the machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Fixes the column order that the other tests rely on when they address cells by number.
    void layout()
    {
        QStringList dips, vars;
        for (const SequenceColumn& c : SequenceColumns(IecMode::Dips))
            dips << c.header;
        for (const SequenceColumn& c : SequenceColumns(IecMode::Variations))
            vars << c.header;
        QCOMPARE(dips, (QStringList{"Dip to % Unom", "Cycles", "Start Phase", "No. Dips", "Gap (s)", "Delay (s)"}));
        QCOMPARE(vars, (QStringList{"Level %Unom", "Td (cycles)", "Ts (cycles)", "Ti (cycles)", "No. Vars", "Delay (s)"}));
        QCOMPARE(SequenceDataRows(IecMode::Dips), 100);
        QCOMPARE(SequenceDataRows(IecMode::Variations), 2);
        // These indexes count from 0: [5] is "Delay (s)", which goes down to -1, and [0] is "Level
        // %Unom".
        QCOMPARE(SequenceColumns(IecMode::Dips)[5].minimum, -1.0);
        QCOMPARE(SequenceColumns(IecMode::Variations)[0].maximum, 99.0);
    }

    void dipsThroughTheGrid()
    {
        const IecTestTables t = twoDips();
        SequenceGridText g = FillSequenceGrid(t, IecMode::Dips);
        QCOMPARE(g.size(), 100);
        // Cells 3 and 4 come from the single SeqRepeat and SeqDuration, so both rows show 3 and
        // 10. The last 10 is this row's own GapDelay.
        QCOMPARE(g[0], (QStringList{"40", "1", "90", "3", "10", "10"}));
        QCOMPARE(g[1], (QStringList{"0", "0.5", "270", "3", "10", "-1"}));
        // Rows past SeqNumberDips are present but hold six empty cells.
        QCOMPARE(g[2], QStringList(6));
        IecTestTables back;
        const SequenceReadResult r = ReadSequenceGrid(g, IecMode::Dips, back);
        QVERIFY(r.ok);
        // No cell holds the row count; reading finds it by counting rows up to the first one with
        // an empty first cell.
        QCOMPARE(back.SeqNumberDips, 2);
        QCOMPARE(back.TestLevel[0], 40);
        QCOMPARE(back.CycleTime[1], 0.5f);
        QCOMPARE(back.StartPhase[1], 270.0f);
        QCOMPARE(back.GapDelay[1], -1);
        QCOMPARE(back.SeqRepeat, 3);
        // A row with an empty first cell ends the table, whatever follows.
        g[1][0].clear();
        // A complete, valid row after the cleared one, so only the gap in row 2 can keep it from
        // being counted.
        g[2] = QStringList{"70", "10", "0", "3", "10", "5"};
        QVERIFY(ReadSequenceGrid(g, IecMode::Dips, back).ok);
        QCOMPARE(back.SeqNumberDips, 1);
    }

    void unreadableCellStopsTheCopy()
    {
        SequenceGridText g = FillSequenceGrid(twoDips(), IecMode::Dips);
        // Index 3 is the fourth column. The message counts rows from 1 and names the column by its
        // header, hence "Row 2, column No. Dips".
        g[1][3] = "three";
        IecTestTables t;
        const SequenceReadResult r = ReadSequenceGrid(g, IecMode::Dips, t);
        QVERIFY(!r.ok);
        QCOMPARE(r.error, QString("Row 2, column No. Dips: \"three\" is not a number."));
        QCOMPARE(t.TestLevel[0], 40);  // what was read stays
        // Row 2 failed in its fourth cell and is not counted.
        QCOMPARE(t.SeqNumberDips, 1);
    }

    void variationsThroughTheGrid()
    {
        SequenceGridText g = FillSequenceGrid(IecTestTables{}, IecMode::Variations);
        // Ts is 0 and the delay is empty here; row 2 has no level and a delay of 0. Reading
        // corrects these cells in the grid as well as in the tables.
        g[0] = QStringList{"70", "2", "0", "3", "2", ""};
        g[1] = QStringList{"", "4", "5", "6", "1", "0"};
        IecTestTables t;
        const SequenceReadResult r = ReadSequenceGrid(g, IecMode::Variations, t);
        QVERIFY(r.ok);
        QVERIFY(r.tsTiReset);
        QCOMPARE(g[0][2], QString("0.5"));  // the cell shows the correction
        QCOMPARE(g[0][5], QString("1"));
        QCOMPARE(g[1][5], QString("1"));
        QCOMPARE(t.VarLevel[0], 70);
        // An empty level is stored as -1 and, unlike in Dips mode, does not end the reading: the
        // rest of row 2 is still taken.
        QCOMPARE(t.VarLevel[1], -1);
        // Row 2 overwrites the shared values.
        QCOMPARE(t.FallTimeVar, 4.0f);
        QCOMPARE(t.HoldTimeVar, 5.0f);
        QCOMPARE(t.RiseTimeVar, 6.0f);
        // Row 1 asked for 2 variations, row 2 for 1; the later row wins.
        QCOMPARE(t.SeqRepeat, 1);
        QCOMPARE(t.InterVarDelay[0], 1);
        QCOMPARE(t.InterVarDelay[1], 1);
        // The -1 goes back to the grid as an empty cell, so an unused level survives a round trip.
        QCOMPARE(FillSequenceGrid(t, IecMode::Variations)[1][0], QString());
    }

    void sharedColumns_data()
    {
        // The mode is cast straight to IecMode, so 0 has to stay Dips and 1 Variations.
        QTest::addColumn<int>("mode");
        // Columns count from 1 here and in ApplySharedColumn(); the grid is indexed with col - 1.
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QString>("expected");
        QTest::newRow("dips: number of dips") << 0 << 4 << "5" << true << "5";
        QTest::newRow("dips: zero becomes one") << 0 << 5 << "0" << true << "1";
        QTest::newRow("dips: empty takes the lower limit") << 0 << 4 << "" << true << "1";
        // An empty expected text is a filler: for a column that is not shared, the test returns
        // before using it.
        QTest::newRow("dips: level is not shared") << 0 << 1 << "77" << false << "";
        QTest::newRow("variations: Ts") << 1 << 3 << "2.5" << true << "2.5";
        QTest::newRow("variations: Ts zero becomes one") << 1 << 3 << "0" << true << "1";
        QTest::newRow("variations: delay is not shared") << 1 << 6 << "7" << false << "";
    }
    void sharedColumns()
    {
        QFETCH(int, mode);
        QFETCH(int, col);
        QFETCH(QString, typed);
        QFETCH(bool, shared);
        QFETCH(QString, expected);
        const IecMode m = IecMode(mode);
        IecTestTables t = twoDips();
        SequenceGridText g = FillSequenceGrid(t, m);
        // The Variations grid has only two rows, so a third is added for the line below to fill.
        if (g.size() < 3)
            g << QStringList(6);
        g[2] = QStringList{"9", "9", "9", "9", "9", "9"};  // a row beyond the copied ones
        const SequenceGridText before = g;
        // The edited cell is in the second row, so a match in the first row proves that the value
        // was copied upwards too.
        g[1][col - 1] = typed;
        QCOMPARE(ApplySharedColumn(g, m, col, 1, t), shared);
        if (!shared) {
            // Only the first row is compared, because the second already holds the typed text.
            QCOMPARE(g[0], before[0]);
            return;
        }
        const int rows = m == IecMode::Dips ? t.SeqNumberDips : 2;
        for (int r = 0; r < rows; ++r)
            QCOMPARE(g[r][col - 1], expected);
        // Copying stops at SeqNumberDips, here 2, so the row of nines stays as it was.
        if (m == IecMode::Dips)
            QCOMPARE(g[2], before[2]);
    }

    // The "0" rule reads the text as typed: "0.0" typed into Ts is rounded
    // to the cell's "0" but stays 0, so the copy resets it to 0.5 cycles
    // with its warning.
    void sharedZeroReadsTheTypedText()
    {
        IecTestTables t = twoDips();
        SequenceGridText g = FillSequenceGrid(t, IecMode::Variations);
        g[1][2] = "0";
        // The last argument is the text as typed, while the cell already holds its rounded form.
        QVERIFY(ApplySharedColumn(g, IecMode::Variations, 3, 1, t, QString("0.0")));
        QCOMPARE(g[0][2], QString("0"));
        QCOMPARE(g[1][2], QString("0"));
        const SequenceReadResult res = ReadSequenceGrid(g, IecMode::Variations, t);
        QVERIFY(res.ok);
        QVERIFY(res.tsTiReset);
        QCOMPARE(t.HoldTimeVar, 0.5f);
        QCOMPARE(g[1][2], QString("0.5"));
        g[1][2] = "0";
        // The cell reads "0" as before; only the typed text differs, and this time it becomes 1.
        QVERIFY(ApplySharedColumn(g, IecMode::Variations, 3, 1, t, QString("0")));
        QCOMPARE(g[0][2], QString("1"));
    }

    void estimates()
    {
        IecTestTables t = twoDips();
        // With one cycle in each row the cycles add up to 2. The -1 delay of row 2 adds nothing to
        // the sum.
        t.CycleTime[1] = 1;
        // 10 x 3 x 2 + 10 + 2 x 3 x 0.02 = 70.12 s
        QCOMPARE(ModeChangeEstimate(t, IecMode::Dips, 50), 70.12);
        QCOMPARE(TestTimeText(70.12), QString("Test time = 01:10"));
        // After opening a file: 3 rows, InterSeqDelay 1, delays 10, 10, -1:
        // 31 x 3 + 20 + 3 x 3 x 0.02 = 113.18 s
        t.SeqNumberDips = 3;
        t.GapDelay = {10, 10, -1};
        t.CycleTime = {1, 1, 1};
        t.InterSeqDelay = 1;
        // Compared in whole hundredths, so the last bits of the floating-point sum do not matter.
        QCOMPARE(qRound(OpenedFileEstimate(t, IecMode::Dips, 50) * 100), 11318);
        QCOMPARE(TestTimeText(113.18), QString("Test time = 01:53"));
        // Variations: 2 x ((2/50 + 10 + 1/50 + 2/50) x 3 + 1) + extra
        t.FallTimeVar = 2;
        t.HoldTimeVar = 1;
        t.RiseTimeVar = 2;
        t.InterVarDelay = {5, -1, 0};
        // Both estimates share 2 x (10.1 x 3 + 1) = 62.6 s, doubled although SeqNumberDips is 3. A
        // mode change adds 25 s, giving 87.6; an opened file adds 5 s, giving 67.6.
        QCOMPARE(qRound(ModeChangeEstimate(t, IecMode::Variations, 50) * 100), qRound((2 * (10.1 * 3 + 1) + 5 + 10 + 10) * 100));
        QCOMPARE(qRound(OpenedFileEstimate(t, IecMode::Variations, 50) * 100), qRound((2 * (10.1 * 3 + 1) + 5) * 100));
        // A product that does not fit 16 bits.
        t.SeqNumberDips = 100;
        // 100 x 30 x 30 = 90000. Delays and cycles are cleared to leave the bare product;
        // InterSeqDelay is still 1, so the exact result shows that this estimate leaves it out.
        t.SeqRepeat = 30;
        t.SeqDuration = 30;
        t.GapDelay.fill(0);
        t.CycleTime.fill(0);
        QCOMPARE(ModeChangeEstimate(t, IecMode::Dips, 50), 90000.0);
        // Minutes run on past 59 and are not split into hours.
        QCOMPARE(TestTimeText(90000), QString("Test time = 1500:00"));
    }

    // Out-of-limit entries go to the nearer limit; the entry keeps its decimals.
    void nominalEntries()
    {
        NominalCheck c = CheckNominal(250, 0, 150);
        QVERIFY(c.corrected);
        QCOMPARE(c.value, 150.0);
        c = CheckNominal(45.7, 45, 65);
        QVERIFY(!c.corrected);
        QCOMPARE(c.value, 45.7);
        // Whole volts and hertz: an entry's fraction cut off, the source's
        // setting at load rounded, halves away from zero.
        QCOMPARE(EnteredNominalText(c.value), QString("45"));
        QCOMPARE(EnteredNominalText(230), QString("230"));
        QCOMPARE(EnteredNominalText(229.999), QString("229"));
        // 230.5 tells the rounding rules apart: halves to even would give 230, and cutting the
        // fraction, as for entries, would too.
        QCOMPARE(NominalText(230.5), QString("231"));
        QCOMPARE(NominalText(229.4), QString("229"));
        QCOMPARE(NominalText(49.5), QString("50"));
        QCOMPARE(NominalWarningText(),
                 QString("WARNING: User Limit violation data entry.\r\nValue reset to maximum user limit setting."));
    }
};

QTEST_MAIN(TestIecTables)
#include "tst_iectables.moc"

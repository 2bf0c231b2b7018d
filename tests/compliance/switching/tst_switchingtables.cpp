#include <compliance/switching/SwitchingTables.h>
#include <core/SourceState.h>
#include <platform/IniFile.h>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace switching;

namespace {
QString resources() { return QString::fromLocal8Bit(qgetenv("TORVIMO_RESOURCES")); }

void writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}
}  // namespace

// Transient tables, the grid they fill and the user test files.
class TestSwitchingTables : public QObject {
    Q_OBJECT
private slots:
    void init();
    void shippedTablesFillTheGrid_data();
    void shippedTablesFillTheGrid();
    void tableFileFaults();
    void userFileRoundTrip();
    void userFileDefaults();
    void userFileTextsAsWritten();
    void timeOfZeroIsRead();
    void userFileValuesAreChecked_data();
    void userFileValuesAreChecked();
    void savingIsWholeOrNothing();
    void typedEntries();

private:
    QTemporaryDir m_dir;
};

void TestSwitchingTables::init()
{
    ResetSourceStateForTests();
    gDecimalChar = '.';
    gOutputMode = OutputMode::Ac;
    gVoltRange = VoltRange::High;
    gAcVoltLimitHigh = 300;
    gAcVoltLimitLow = 150;
    gFreqMin = 45;
    gFreqMax = 1200;
}

void TestSwitchingTables::shippedTablesFillTheGrid_data()
{
    QTest::addColumn<int>("selection");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("f1f2");
    // "10" of the Figure A list is type 6; the fifth row repeats the fourth.
    QTest::newRow("Figure A, 10 ms") << 0 << 6 << QStringList{"10/1/1", "10/1/4", "10/2/1", "10/2/4", "10/2/4"}
                                     << "400/400";
    QTest::newRow("Table 1.1, type 5") << 1 << 5 << QStringList{"20/10/10", "20/10/20", "20/20/10", "20/20/20"}
                                       << "400/400";
    // Table 2 shows one row; "III" is type 3.
    QTest::newRow("Table 2, III") << 3 << 3 << QStringList{"50/10/10"} << "400/360";
}

void TestSwitchingTables::shippedTablesFillTheGrid()
{
    QFETCH(int, selection);
    QFETCH(int, type);
    QFETCH(QStringList, rows);
    QFETCH(QString, f1f2);
    const SelectionInfo& info = InfoOf(TestSelection(selection));
    TransientTable table;
    QString error;
    QVERIFY2(LoadTransientTable(resources() + "/" + info.tableFile, table, &error), qPrintable(error));
    const FilledGrid g = FillTransientGrid(table, type, info.rows);
    QStringList got;
    for (const GridRow& r : g.rows)
        got << r[0] + "/" + r[1] + "/" + r[2];
    QCOMPARE(got, rows);
    QCOMPARE(g.freqF1 + "/" + g.freqF2, f1f2);
    QCOMPARE(info.types.size(), selection == 0 ? 10 : selection == 1 ? 11 : selection == 2 ? 5 : 6);
}

void TestSwitchingTables::tableFileFaults()
{
    TransientTable table;
    table.freqF1[0] = "380";
    QString error;
    // A missing table is an error, not a table of 1 ms times.
    QVERIFY(!LoadTransientTable(m_dir.filePath("missing.ini"), table, &error));
    QVERIFY(error.contains("missing.ini"));
    QCOMPARE(table.times[0][0], qint16(0));

    // An empty FreqF1 keeps the previous text; missing keys take 1 ms / "400".
    const QString path = m_dir.filePath("t.ini");
    writeText(path, "[TransientType1]\r\nTime1=7\r\nFreqF1=\r\nFreqF2= 420 \r\n");
    QVERIFY(LoadTransientTable(path, table, &error));
    QCOMPARE(table.times[0][0], qint16(7));
    QCOMPARE(table.times[0][1], qint16(1));
    QCOMPARE(table.freqF1[0], QString("380"));
    QCOMPARE(table.freqF2[0], QString("420"));
    QCOMPARE(table.freqF1[10], QString("400"));

    // A time outside 16 bits fails the whole load; the table stays.
    writeText(path, "[TransientType2]\r\nTime3=40000\r\n");
    QVERIFY(!LoadTransientTable(path, table, &error));
    QVERIFY(error.contains("TransientType2") && error.contains("Time3"));
    QCOMPARE(table.times[0][0], qint16(7));
}

void TestSwitchingTables::userFileRoundTrip()
{
    const QString path = m_dir.filePath("round.ABD0100_1_8");
    // A Row5 left by a Figure A test stays when a four-row grid is saved.
    writeText(path, "[Row5]\r\nTime1=9\r\nTime2=9\r\nTime3=9\r\n");
    TestValues v;
    v.rows = {{"10", "2", "4"}, {"20", "10", "10"}, {"1", "1", "1"}, {"5000", "5000", "100"}};
    v.vnom = "115.0";
    v.fnom = "400.0";
    v.delay = "2.500";
    v.repeat = "3";
    v.freqF1 = "360.0";
    v.freqF2 = "800.0";
    v.retrigger = false;
    v.phases = {true, false, true};
    QString error;
    QVERIFY2(SaveUserTestFile(path, v, &error), qPrintable(error));
    QCOMPARE(GetPrivateProfileString("Row5", "Time1", "", path), QString("9"));
    QCOMPARE(GetPrivateProfileString("UserSettings", "RetriggerFlag", "", path), QString("0"));

    TestValues back;
    QVERIFY2(LoadUserTestFile(path, 4, TestValues{}, back, &error), qPrintable(error));
    QCOMPARE(back.rows, v.rows);
    QCOMPARE(back.vnom, v.vnom);
    QCOMPARE(back.fnom, v.fnom);
    QCOMPARE(back.delay, v.delay);
    QCOMPARE(back.repeat, v.repeat);
    QCOMPARE(back.freqF1, v.freqF1);
    QCOMPARE(back.freqF2, v.freqF2);
    QCOMPARE(back.retrigger, false);
    QCOMPARE(back.phases, v.phases);

    // Under Table 2 only Row1 is read; under Figure A a fifth row comes from Row5.
    QVERIFY(LoadUserTestFile(path, 1, TestValues{}, back, &error));
    QCOMPARE(back.rows.size(), 1);
    QVERIFY(LoadUserTestFile(path, 5, TestValues{}, back, &error));
    QCOMPARE(back.rows.last(), (GridRow{"9", "9", "9"}));
}

void TestSwitchingTables::userFileDefaults()
{
    const QString path = m_dir.filePath("bare.ABD0100_1_8");
    writeText(path, "[Row1]\r\nTime1=30\r\n");
    TestValues back;
    QString error;
    QVERIFY2(LoadUserTestFile(path, 4, TestValues{}, back, &error), qPrintable(error));
    QCOMPARE(back.rows.at(0), (GridRow{"30", "1", "1"}));
    // The file names one row: the table's others are no rows of its test.
    QCOMPARE(back.rows.size(), 1);
    // The defaults as the file would hold them.
    QCOMPARE(back.vnom, QString("5.0"));  // as the box shows a typed voltage
    QCOMPARE(back.fnom, QString("400.0"));  // as the box shows a typed frequency
    QCOMPARE(back.delay, QString("1"));
    QCOMPARE(back.repeat, QString("1"));
    QCOMPARE(back.retrigger, false);
    QCOMPARE(back.phases, (std::array<bool, 3>{true, true, true}));
    gOutputMode = OutputMode::Dc;
    gDcVoltLimitHigh = 400;
    QVERIFY(LoadUserTestFile(path, 4, TestValues{}, back, &error));
    QCOMPARE(back.fnom, QString("DC"));
}

// The texts of a file written by hand are taken as written; a workstation
// with a decimal comma writes "." numbers and shows them in its own notation.
void TestSwitchingTables::userFileTextsAsWritten()
{
    const QString path = m_dir.filePath("hand.ABD0100_1_8");
    writeText(path, "[Row1]\r\nTime1=20\r\nTime2=010\r\nTime3= 5 \r\n"
                    "[UserSettings]\r\nVnom= 115 \r\nFnom=440\r\nDelay=0\r\nRepeat=02\r\n"
                    "FreqF1=360\r\nFreqF2=800.00\r\nRetriggerFlag=1\r\n"
                    "[PhaseSelection]\r\nPhase0=1\r\nPhase1=0\r\nPhase2=1\r\n");
    TestValues back;
    QString error;
    QVERIFY2(LoadUserTestFile(path, 1, TestValues{}, back, &error), qPrintable(error));
    QCOMPARE(back.rows.at(0), (GridRow{"20", "10", "5"}));
    QCOMPARE(back.vnom, QString("115.0"));
    QCOMPARE(back.fnom, QString("440.0"));  // the frequency as its box takes it, typed or read
    QCOMPARE(back.delay, QString("0"));  // a delay of 0 is the run's to mend
    QCOMPARE(back.repeat, QString("2"));  // the count as its box takes it, typed or read
    QCOMPARE(back.freqF1, QString("360"));
    QCOMPARE(back.freqF2, QString("800.00"));
    QCOMPARE(back.retrigger, true);
    QCOMPARE(back.phases, (std::array<bool, 3>{true, false, true}));

    const QLocale before;
    const auto restore = qScopeGuard([before] {
        QLocale::setDefault(before);
        gDecimalChar = '.';
    });
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    gDecimalChar = ',';
    const QString comma = m_dir.filePath("comma.ABD0100_1_8");
    TestValues v;
    v.rows = {{"10", "2", "4"}};
    v.vnom = "115,5";
    v.fnom = "400,0";
    v.delay = "2,500";
    v.freqF1 = "360,0";
    v.freqF2 = "800,0";
    QVERIFY2(SaveUserTestFile(comma, v, &error), qPrintable(error));
    // The file keeps "." numbers; the boxes get them back in the workstation's notation.
    QCOMPARE(GetPrivateProfileString("UserSettings", "Vnom", "", comma), QString("115.5"));
    QCOMPARE(GetPrivateProfileString("UserSettings", "Delay", "", comma), QString("2.500"));
    QVERIFY2(LoadUserTestFile(comma, 1, TestValues{}, back, &error), qPrintable(error));
    QCOMPARE(back.vnom, QString("115,5"));
    QCOMPARE(back.fnom, QString("400,0"));
    QCOMPARE(back.delay, QString("2,500"));
    QCOMPARE(back.freqF1, QString("360,0"));
    // Above the range in the workstation's notation is refused as such.
    WritePrivateProfileString("UserSettings", "Vnom", "300,5", comma);
    QVERIFY(!LoadUserTestFile(comma, 1, TestValues{}, back, &error));
    QVERIFY2(error.contains("Vnom"), qPrintable(error));
}

// A time of 0 in a user file is read as 0 (the list counts it as 1 ms) and
// saved back as read.
void TestSwitchingTables::timeOfZeroIsRead()
{
    const QString path = m_dir.filePath("zero.ABD0100_1_8");
    writeText(path, "[Row1]\r\nTime1=0\r\nTime2=2\r\nTime3=0\r\n");
    TestValues back;
    QString error;
    QVERIFY2(LoadUserTestFile(path, 1, TestValues{}, back, &error), qPrintable(error));
    QCOMPARE(back.rows.at(0), (GridRow{"0", "2", "0"}));
    const QString again = m_dir.filePath("again.ABD0100_1_8");
    QVERIFY2(SaveUserTestFile(again, back, &error), qPrintable(error));
    QCOMPARE(GetPrivateProfileString("Row1", "Time1", "", again), QString("0"));
    QCOMPARE(GetPrivateProfileString("Row1", "Time3", "", again), QString("0"));
}

void TestSwitchingTables::userFileValuesAreChecked_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("named");
    QTest::newRow("rise above 100 ms") << QByteArray("[Row2]\r\nTime3=150\r\n") << "Time3 of [Row2]";
    QTest::newRow("duration below 0") << QByteArray("[Row1]\r\nTime1=-1\r\n") << "Time1 of [Row1]";
    QTest::newRow("cell no number") << QByteArray("[Row1]\r\nTime2=abc\r\n") << "Time2 of [Row1]";
    QTest::newRow("Vnom above the range") << QByteArray("[UserSettings]\r\nVnom=301\r\n") << "Vnom";
    QTest::newRow("Vnom no number") << QByteArray("[UserSettings]\r\nVnom=x\r\n") << "Vnom";
    QTest::newRow("Fnom below the limit") << QByteArray("[UserSettings]\r\nFnom=10\r\n") << "Fnom";
    QTest::newRow("repeat with a command") << QByteArray("[UserSettings]\r\nRepeat=1;:outp 0\r\n") << "Repeat";
    QTest::newRow("F2 no number") << QByteArray("[UserSettings]\r\nFreqF2=fast\r\n") << "FreqF2";
}

void TestSwitchingTables::userFileValuesAreChecked()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, named);
    const QString path = m_dir.filePath("bad.ABD0100_1_8");
    writeText(path, text);
    TestValues current;
    current.rows = {{"10", "2", "4"}, {"10", "2", "4"}, {"10", "2", "4"}, {"10", "2", "4"}};
    TestValues out = current;
    out.vnom = "untouched";
    QString error;
    QVERIFY(!LoadUserTestFile(path, 4, current, out, &error));
    QVERIFY2(error.contains(named), qPrintable(error));
    QCOMPARE(out.vnom, QString("untouched"));
    QVERIFY(!LoadUserTestFile(m_dir.filePath("none.ABD0100_1_8"), 4, current, out, &error));
}

void TestSwitchingTables::savingIsWholeOrNothing()
{
    const QString path = m_dir.filePath("partial.ABD0100_1_8");
    writeText(path, "[Row1]\r\nTime1=77\r\n");
    TestValues v;
    v.rows = {{"10", "2", "4"}, {"10", "", "4"}};
    QString error;
    QVERIFY(!SaveUserTestFile(path, v, &error));
    QVERIFY2(error.contains("Row 2") && error.contains("T2 (Fall)"), qPrintable(error));
    QCOMPARE(GetPrivateProfileString("Row1", "Time1", "", path), QString("77"));
    // A repeat count Open would refuse is not written either.
    for (const char* repeat : {"0", "2.5", "10000"}) {
        TestValues r;
        r.rows = {{"10", "2", "4"}};
        r.repeat = repeat;
        QVERIFY(!SaveUserTestFile(path, r, &error));
        QVERIFY2(error.startsWith(QString("Repeat: \"%1\"").arg(repeat)), qPrintable(error));
        QCOMPARE(GetPrivateProfileString("Row1", "Time1", "", path), QString("77"));
    }
}

void TestSwitchingTables::typedEntries()
{
    QCOMPARE(CheckedVnom("-50", 300), std::optional<QString>("-50.0"));
    QCOMPARE(CheckedVnom("300.1", 300), std::nullopt);
    QCOMPARE(CheckedFnom("45", 45, 1200), std::optional<QString>("45.0"));
    QCOMPARE(CheckedFnom("1200.5", 45, 1200), std::nullopt);
    for (const char* t : {"0", "-3", "abc"})
        QCOMPARE(CheckedDelay(t), QString("0.001"));
    QCOMPARE(CheckedDelay("2.5"), QString("2.500"));
    QCOMPARE(CheckedRepeat("0"), std::nullopt);
    QCOMPARE(CheckedRepeat(" 12 "), std::optional<QString>("12"));
}

QTEST_MAIN(TestSwitchingTables)
#include "tst_switchingtables.moc"

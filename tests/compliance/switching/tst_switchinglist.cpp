#include <compliance/switching/SwitchingList.h>
#include <core/SourceState.h>
#include <QtTest>

using namespace switching;

namespace {
ListInputs inputs(bool figureA, const QString& t1, const QString& t2, const QString& t3, const QString& v = "115")
{
    ListInputs in;
    in.figureA = figureA;
    in.t1 = t1;
    in.t2 = t2;
    in.t3 = t3;
    in.vnom = v;
    in.freqF1 = "400";
    in.freqF2 = "360";
    in.delay = "1";
    return in;
}

// The preview as far as it differs from its last value, "v x n" for runs.
QStringList runs(const PreviewSamples& p)
{
    QStringList out;
    int i = 0;
    while (i < kPreviewSamples) {
        int j = i;
        while (j + 1 < kPreviewSamples && p[size_t(j + 1)] == p[size_t(i)])
            ++j;
        const QString v = QString::number(double(p[size_t(i)]), 'g', 6);
        out << (j > i ? QString("%1 x%2").arg(v).arg(j - i + 1) : v);
        i = j + 1;
    }
    return out;
}
}  // namespace

// One grid row as the source's lists and as the preview samples.
class TestSwitchingList : public QObject {
    Q_OBJECT
private slots:
    void init() { gDecimalChar = '.'; }
    void workedExample();
    void cases_data();
    void cases();
    void executionCommands();
    void zeroDelay();
};

// Figure A, V = 115, T1 = 10, T2 = 2, T3 = 4, delay 1.
void TestSwitchingList::workedExample()
{
    const TransientList l = BuildTransientList(inputs(true, "10", "2", "4"));
    QCOMPARE(l.volt, QString("list:volt 115.0,0.0,0.0,115.0,115.0"));
    QCOMPARE(l.dwell, QString("list:dwell 0.01,0.002,0.010,0.004,1.000"));
    // 115 / 0.002 and 115 / 0.004, worked in single precision as every
    // value of the lists is (0.002 has no exact single).
    QCOMPARE(l.slew, QString("list:volt:slew max,57499.996,max,28749.998,max"));
    QCOMPARE(l.freq, QString("list:freq 400.0"));  // Figure A plays no frequencies
    QCOMPARE(runs(l.preview), QStringList({"115 x20", "57.5", "0 x11", "28.75", "57.5", "86.25", "115 x5166"}));
    QVERIFY(!l.previewClipped && !l.levelClamped);
    QCOMPARE(l.vnomText, QString("115.0"));
}

void TestSwitchingList::cases_data()
{
    QTest::addColumn<bool>("figureA");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("volt");
    QTest::addColumn<QString>("dwell");
    QTest::addColumn<QString>("freq");
    QTest::addColumn<QStringList>("preview");
    QTest::addColumn<bool>("clamped");
    QTest::addColumn<bool>("clipped");

    // Cells of 0 count as 1 ms: no ramps, straight to 0 V and back.
    QTest::newRow("Figure A, no ramps") << true << QStringList{"5", "0", "1"} << "list:volt 100.0,0.0,100.0"
                                        << "list:dwell 0.01,0.005,1.000" << "list:freq 400.0"
                                        << QStringList{"100 x20", "0 x5", "100 x5176"} << false << false;
    // One point at 0.75 V for 1 ms, then the rise from 0.75 V.
    QTest::newRow("Figure B, T1 1, T2 4")
        << false << QStringList{"1", "4", "1"} << "list:volt 100.0,75.0,84.0,100.0,100.0"
        << "list:dwell 0.01,0.001,0.001,0.001,1.000" << "list:freq 400.0,400.0,360.0,360.0,360.0"
        << QStringList{"100 x20", "75 x2", "100 x5179"} << false << false;
    // The second level V (1 - 4/3) would be negative: it is held at 0 V.
    QTest::newRow("Figure B, T1 2, T2 3, negative level")
        << false << QStringList{"2", "3", "1"} << "list:volt 100.0,33.3,0.0,46.5,100.0,100.0"
        << "list:dwell 0.01,0.001,0.001,0.001,0.001,1.000" << "list:freq 400.0,400.0,400.0,360.0,360.0,360.0"
        << QStringList{"100 x20", "33.3333", "0 x3", "100 x5177"} << true << false;
    // Five fall steps at F1, the hold at F2 (11 samples of 0), five rise
    // steps, the last ramp to V and the delay.
    QTest::newRow("Figure B, T1 20, T2 10, T3 10")
        << false << QStringList{"20", "10", "10"}
        << "list:volt 100.0,53.5,30.3,18.6,12.8,9.9,0.0,46.5,69.8,81.4,87.2,90.1,100.0,100.0"
        << "list:dwell 0.01,0.002,0.002,0.002,0.002,0.002,0.010,0.002,0.002,0.002,0.002,0.002,0.002,1.000"
        << "list:freq 400.0,400.0,400.0,400.0,400.0,400.0,360.0,360.0,360.0,360.0,360.0,360.0,360.0,360.0"
        << QStringList{"100 x21", "76.75", "53.5", "41.875", "30.25", "24.4375", "18.625", "15.7188", "12.8125",
                       "11.3594", "0 x12", "23.25", "46.5", "58.125", "69.75", "75.5625", "81.375", "84.2813",
                       "87.1875", "88.6406", "100 x5150"}
        << false << false;
    // The transient is longer than the preview: the samples past its end
    // are left out, the lists stay whole.
    QTest::newRow("Figure A, longer than the preview")
        << true << QStringList{"5000", "1000", "100"} << "list:volt 100.0,0.0,0.0,100.0,100.0"
        << "list:dwell 0.01,1.000,5.000,0.100,1.000" << "list:freq 400.0" << QStringList() << false << true;
}

void TestSwitchingList::cases()
{
    QFETCH(bool, figureA);
    QFETCH(QStringList, cells);
    QFETCH(QString, volt);
    QFETCH(QString, dwell);
    QFETCH(QString, freq);
    QFETCH(QStringList, preview);
    QFETCH(bool, clamped);
    QFETCH(bool, clipped);
    const TransientList l = BuildTransientList(inputs(figureA, cells[0], cells[1], cells[2], "100"));
    QCOMPARE(l.volt, volt);
    QCOMPARE(l.dwell, dwell);
    QCOMPARE(l.freq, freq);
    QCOMPARE(l.slew.count(','), volt.count(','));
    if (!preview.isEmpty())
        QCOMPARE(runs(l.preview), preview);
    QCOMPARE(l.levelClamped, clamped);
    QCOMPARE(l.previewClipped, clipped);
    for (float s : l.preview)
        QVERIFY(s >= 0.0f);
}

void TestSwitchingList::executionCommands()
{
    const TransientList l = BuildTransientList(inputs(false, "1", "4", "1"));
    QCOMPARE(ListCommands(l, true), QStringList({"inst:coup all;:list:rep 0;:list:ttlt 1", l.volt, l.slew, l.dwell,
                                                  "freq:mode list", "list:freq:slew max", l.freq}));
    QCOMPARE(ListCommands(l, false),
             QStringList({"inst:coup all;:list:rep 0;:list:ttlt 1", l.volt, l.slew, l.dwell, "freq:mode fix"}));
}

void TestSwitchingList::zeroDelay()
{
    gDecimalChar = ',';
    ListInputs in = inputs(true, "10", "2", "4");
    in.delay = "0";
    const TransientList l = BuildTransientList(in);
    QVERIFY(l.delayWasZero);
    QCOMPARE(l.delayText, QString("0,001"));
    QVERIFY(l.dwell.endsWith(",0.001"));
    QCOMPARE(l.vnomText, QString("115,0"));
}

QTEST_MAIN(TestSwitchingList)
#include "tst_switchinglist.moc"

// The AMD24 test tables without a window: the limit curves and the power
// verdicts, the limits tables, the group an activation falls back to, the
// data file with its power-factor record (and older files without it), the
// sample library's waveform files, and whole command transcripts of a
// linked three-phase run, a DC run and a run the source refuses, against
// the emulated source.
#include "PowerReadings.h"
#include "compliance/tables/TableTestHelpers.h"
#include <compliance/tables/TableSettings.h>
#include "transients/ListFixture.h"
#include <compliance/tables/EutAcquisition.h>
#include <support/TraceLinkFixture.h>
#include <compliance/tables/Limits.h>
#include <compliance/tables/MeasData.h>
#include <compliance/tables/StructureFiles.h>
#include <compliance/tables/TableHelpers.h>
#include <compliance/tables/TableRun.h>
#include <compliance/tables/Waveforms.h>
#include <compliance/tables/profiles/Amd24Profile.h>
#include <platform/NumberText.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

using namespace tables;

namespace {

QString sampleFolder()
{
    const QString res = qEnvironmentVariable("TORVIMO_RESOURCES");
    return QDir(res).filePath("AMD24_RevC");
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

RunSource acSource(bool threePhase)
{
    RunSource s = RunSource::fromSourceState(Amd24Profile().steps);
    s.waveforms << "AMD24DIST";  // the library's waveform, sent at activation
    s.threePhase = threePhase;
    s.mode = OutputMode::Ac;
    s.frequency = 400;
    s.freqMin = 45;
    s.freqMax = 1200;
    s.voltMax = 150;
    s.acVolt = {115, 115, 115};
    return s;
}

struct Power {
    std::array<double, 3> va{};
    std::array<double, 3> pf{};
};

}  // namespace

Q_DECLARE_METATYPE(Verdict)
Q_DECLARE_METATYPE(Power)

class TestAmd24Profile : public QObject, TraceLinkFixture {
    Q_OBJECT
    bool m_linked = false;

private slots:
    void init()
    {
        ResetSourceStateForTests();
        tables::ResetTableSettingsForTests();
        gDecimalChar = '.';
    }
    void cleanup()
    {
        if (m_linked)
            stopLink();
        m_linked = false;
        gOptions[Option::Advanced] = false;
    }

    void limitCurves_data();
    void limitCurves();
    void powerVerdicts_data();
    void powerVerdicts();
    void limitsTables_data();
    void limitsTables();
    void limitsReadWithPointInEveryLocale();
    void fallbackGroups_data();
    void fallbackGroups();
    void dataFileKeepsPowerFactor();
    void dataFileNumbersWithoutLeadingZero();
    void olderDataFilesRead_data();
    void olderDataFilesRead();
    void shortWaveformFilesRefused();
    void shapeCells_data();
    void shapeCells();
    void goldenRuns_data();
    void goldenRuns();
    void failedRunsDoNotAcquire_data();
    void failedRunsDoNotAcquire();
    void measurementCycle();
};

void TestAmd24Profile::limitCurves_data()
{
    QTest::addColumn<double>("va");
    QTest::addColumn<double>("lead");
    QTest::addColumn<double>("lag");
    QTest::addColumn<double>("unbalance");  // VA of spread allowed
    QTest::newRow("10 VA: floor") << 10.0 << 0.2 << -0.2 << 22.963;
    QTest::newRow("20 VA: curve starts") << 20.0 << 0.1990 << -0.2002 << 31.806;
    QTest::newRow("100 VA") << 100.0 << 0.5547 << -0.4575 << 67.77;
    QTest::newRow("500 VA") << 500.0 << 0.9104 << -0.7149 << 144.393;
    QTest::newRow("600 VA: curve ends") << 600.0 << 0.9507 << -0.7440 << 157.31;
    QTest::newRow("601 VA: ceiling") << 601.0 << 0.95 << -0.75 << 157.43;
    QTest::newRow("1 kVA") << 1000.0 << 0.95 << -0.75 << 200.0;
    QTest::newRow("10 kVA") << 10000.0 << 0.95 << -0.75 << 590.242;
}

// The curves as the standard gives them; the unbalance curve is in kVA
// (200 VA at 1 kVA), so the total in VA is divided by 1000 first.
void TestAmd24Profile::limitCurves()
{
    QFETCH(double, va);
    QFETCH(double, lead);
    QFETCH(double, lag);
    QFETCH(double, unbalance);
    QVERIFY2(std::fabs(Amd24LeadLimit(va) - lead) < 5e-5, qPrintable(QString::number(Amd24LeadLimit(va), 'f', 5)));
    QVERIFY2(std::fabs(Amd24LagLimit(va) - lag) < 5e-5, qPrintable(QString::number(Amd24LagLimit(va), 'f', 5)));
    QVERIFY2(std::fabs(Amd24UnbalanceLimitVa(va) - unbalance) < 5e-3,
             qPrintable(QString::number(Amd24UnbalanceLimitVa(va), 'f', 3)));
}

void TestAmd24Profile::powerVerdicts_data()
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
    const double nan = std::nan("");
    // Single phase: the limits come from phase A's own VA (100 VA: 0.55 and
    // 0.46), not from a total of 0 (which would give 0.20 and 0.20).
    QTest::newRow("1ph lagging passes") << false << false << Power{{100, 0, 0}, {0.96, 0, 0}} << 30.0 << 100.0
                                        << "-- %" << Verdict::NoLimit << "0.55" << "-0.46" << Verdict::Pass;
    QTest::newRow("1ph lagging below 0.46") << false << false << Power{{100, 0, 0}, {0.40, 0, 0}} << 30.0 << 100.0
                                            << "-- %" << Verdict::NoLimit << "0.55" << "-0.46" << Verdict::Fail;
    QTest::newRow("1ph leading below 0.55") << false << false << Power{{100, 0, 0}, {0.50, 0, 0}} << -10.0 << 100.0
                                            << "-- %" << Verdict::NoLimit << "0.55" << "-0.46" << Verdict::Fail;
    QTest::newRow("1ph angle 180 is lagging") << false << false << Power{{100, 0, 0}, {0.50, 0, 0}} << 180.0 << 100.0
                                              << "-- %" << Verdict::NoLimit << "0.55" << "-0.46" << Verdict::Pass;
    // 300 + 200 + 100 VA: spread 200 VA over 157 VA allowed at 600 VA.
    QTest::newRow("3ph unbalanced") << true << false << Power{{300, 200, 100}, {0.95, 0.80, 0.90}} << 30.0 << 600.0
                                    << "33.33 %" << Verdict::Fail << "0.95" << "-0.74" << Verdict::Pass;
    QTest::newRow("3ph balanced 1.2 kVA") << true << false << Power{{450, 400, 350}, {0.95, 0.96, 0.97}} << 30.0
                                          << 1200.0 << "8.33 %" << Verdict::Pass << "0.95" << "-0.75" << Verdict::Pass;
    QTest::newRow("3ph just below 500 VA") << true << false << Power{{300, 100, 99.9}, {0.9, 0.9, 0.9}} << 30.0
                                           << 499.9 << "-- %" << Verdict::NoLimit << "0.91" << "-0.71" << Verdict::Pass;
    // A reading the source signs is judged by its size: -0.97 does not
    // stick as the lowest; 0.70 of phase C is.
    QTest::newRow("3ph signed reading") << true << false << Power{{400, 400, 400}, {-0.97, 0.96, 0.70}} << 30.0
                                        << 1200.0 << "0.00 %" << Verdict::Pass << "0.95" << "-0.75" << Verdict::Fail;
    QTest::newRow("3ph signed, all above") << true << false << Power{{400, 400, 400}, {-0.97, 0.96, 0.95}} << 30.0
                                           << 1200.0 << "0.00 %" << Verdict::Pass << "0.95" << "-0.75" << Verdict::Pass;
    QTest::newRow("3ph DC: unbalance only") << true << true << Power{{300, 200, 100}, {}} << 30.0 << 600.0 << "33.33 %"
                                            << Verdict::Fail << "n/a" << "n/a" << Verdict::NoLimit;
    QTest::newRow("no angle: not judged") << false << false << Power{{100, 0, 0}, {0.96, 0, 0}} << nan << 100.0
                                          << "-- %" << Verdict::NoLimit << "0.55" << "-0.46" << Verdict::NotMeasured;
    // Three phases at 250 VA, 0.93 leading: 750 VA takes 0.95 and fails.
    // Without phase A's VA there is no total: the 500 VA of the two others
    // would take 0.91 and pass. No limit is chosen and nothing is judged.
    QTest::newRow("3ph 750 VA, 0.93 leading fails") << true << false << Power{{250, 250, 250}, {0.93, 0.93, 0.93}}
                                                    << -10.0 << 750.0 << "0.00 %" << Verdict::Pass << "0.95" << "-0.75"
                                                    << Verdict::Fail;
    QTest::newRow("3ph phase A's VA not measured") << true << false << Power{{nan, 250, 250}, {0.93, 0.93, 0.93}}
                                                   << -10.0 << nan << "-- %" << Verdict::NotMeasured << "n/a" << "n/a"
                                                   << Verdict::NotMeasured;
    QTest::newRow("1ph VA not measured") << false << false << Power{{nan, 0, 0}, {0.96, 0, 0}} << 30.0 << nan << "-- %"
                                         << Verdict::NoLimit << "n/a" << "n/a" << Verdict::NotMeasured;
    QTest::newRow("3ph DC, phase C not measured") << true << true << Power{{300, 200, nan}, {}} << 30.0 << nan << "-- %"
                                                  << Verdict::NotMeasured << "n/a" << "n/a" << Verdict::NoLimit;
}

void TestAmd24Profile::powerVerdicts()
{
    QFETCH(bool, three);
    QFETCH(bool, dc);
    QFETCH(Power, in);
    QFETCH(double, angle);
    PowerInputs p;
    p.va = ReadingsOrNone(in.va);
    p.pf = ReadingsOrNone(in.pf);
    p.threePhase = three;
    p.mode = dc ? OutputMode::Dc : OutputMode::Ac;
    p.frequency = 400;
    int asked = 0;
    p.angleA = [&]() -> std::optional<double> {
        ++asked;
        return std::isnan(angle) ? std::nullopt : std::optional<double>(angle);
    };
    const PowerJudgement j = Amd24Hooks().judgePower(Amd24Profile(), p);
    QTEST(ValueOrNan(j.totalVa), "total");
    QTEST(j.unbalanceText, "unbalance");
    QTEST(j.unbalance, "unbalanceVerdict");
    QTEST(j.leadLimitText, "lead");
    QTEST(j.lagLimitText, "lag");
    QTEST(j.powerFactor, "pf");
    // The angle is asked only where a verdict needs it (none without a total).
    QCOMPARE(asked, dc || !j.totalVa ? 0 : 1);
}

void TestAmd24Profile::limitsTables_data()
{
    QTest::addColumn<int>("trigger");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("three");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("section");
    const int act = int(LimitsTrigger::Activation);
    const int grp = int(LimitsTrigger::GroupChosen);
    const int after = int(LimitsTrigger::AfterAcquisition);
    const int ac = int(OutputMode::Ac);
    const int dc = int(OutputMode::Dc);
    QTest::newRow("activation DC") << act << dc << false << 4 << "TABLE_A.0";
    QTest::newRow("activation 1ph") << act << ac << false << 0 << "TABLE_A.4";
    QTest::newRow("activation 3ph") << act << ac << true << 1 << "TABLE_A.5";
    QTest::newRow("SCF chosen") << grp << ac << true << 0 << "TABLE_A.4";
    QTest::newRow("TCF chosen") << grp << ac << true << 1 << "TABLE_A.5";
    QTest::newRow("SVF chosen") << grp << ac << true << 2 << "TABLE_A.4";
    QTest::newRow("TVF chosen") << grp << ac << true << 3 << "TABLE_A.5";
    QTest::newRow("LDC chosen") << grp << dc << false << 4 << "TABLE_A.0";
    // An acquisition judges against the limits on screen: none is loaded.
    QTest::newRow("SCF after acquisition on 3ph") << after << ac << true << 0 << "";
}

// The sections, and the limits the sample library holds in them.
void TestAmd24Profile::limitsTables()
{
    QFETCH(int, trigger);
    QFETCH(int, mode);
    QFETCH(bool, three);
    QFETCH(int, group);
    QFETCH(QString, section);
    LimitsQuery q;
    q.trigger = LimitsTrigger(trigger);
    q.mode = OutputMode(mode);
    q.threePhase = three;
    q.group = group;
    const auto s = Amd24Hooks().limitsTable(Amd24Profile(), q);
    QCOMPARE(s.has_value(), !section.isEmpty());
    if (!s)
        return;
    QCOMPARE(s->ithd, section);
    QCOMPARE(s->harmonics, section);
    const DistortionLimits l = LoadDistortionLimits(QDir(sampleFolder()).filePath("AMD24_Distortion_Limits.ini"),
                                                    Amd24Profile().limits, *s, 50);
    QVERIFY(l.fileFound);
    QCOMPARE(l.harmonic.size(), 51);
    // DC has no limit: never a pass.
    QCOMPARE(bool(l.ithd), section != "TABLE_A.0");
}

// The limits file writes "." whatever the workstation's decimal character:
// a comma workstation reads 4.29 as 4.29 (not 4) and shows it as "4,29".
void TestAmd24Profile::limitsReadWithPointInEveryLocale()
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const DistortionLimits l = LoadDistortionLimits(QDir(sampleFolder()).filePath("AMD24_Distortion_Limits.ini"),
                                                    Amd24Profile().limits,
                                                    {QStringLiteral("TABLE_A.4"), QStringLiteral("TABLE_A.4")}, 50);
    PowerInputs in;
    in.va = {100.0, std::nullopt, std::nullopt};
    in.pf = {0.96, std::nullopt, std::nullopt};
    in.angleA = [] { return std::optional<double>(30.0); };
    const PowerJudgement j = Amd24Hooks().judgePower(Amd24Profile(), in);
    QLocale::setDefault(before);
    QVERIFY(l.ithd);
    QCOMPARE(*l.ithd, 10.0);
    QVERIFY(l.harmonic[7]);
    QCOMPARE(*l.harmonic[7], 4.29);
    QCOMPARE(j.leadLimitText, QString("0,55"));
}

void TestAmd24Profile::fallbackGroups_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("three");
    QTest::addColumn<int>("group");
    QTest::newRow("AC three-phase: TCF") << int(OutputMode::Ac) << true << int(Amd24Group::Tcf);
    QTest::newRow("AC single-phase: SCF, not TCF") << int(OutputMode::Ac) << false << int(Amd24Group::Scf);
    QTest::newRow("AC+DC single-phase: SCF") << int(OutputMode::AcDc) << false << int(Amd24Group::Scf);
    QTest::newRow("DC: LDC") << int(OutputMode::Dc) << false << int(Amd24Group::Ldc);
}

// After a change of mode the window never falls back to a group the
// source cannot run.
void TestAmd24Profile::fallbackGroups()
{
    QFETCH(int, mode);
    QFETCH(bool, three);
    QFETCH(int, group);
    const int g = FallbackGroup(Amd24Profile(), OutputMode(mode), three);
    QCOMPARE(g, group);
    QVERIFY(GroupFitsMode(Amd24Profile(), g, OutputMode(mode), three));
}

// The data file keeps each measurement's power-factor limits and verdict
// after the spectrum block, and reads them back with everything else.
void TestAmd24Profile::dataFileKeepsPowerFactor()
{
    QTemporaryDir dir;
    const MeasDataLayout layout = MeasDataLayoutOf(Amd24Profile());
    QCOMPARE(layout.spectrumEntries, 51);
    QVERIFY(!layout.voltageSpectrum);
    QVERIFY(layout.powerFactor);
    MeasDataRecord rec;
    rec.normalise(layout);
    rec.totals = {"400.0", "600.0", "33.33 %", "10.0", "Pass"};
    rec.phaseScalars[0] = {"115.00", "2.100", "300.0", "4.00", "0.950", "2.30", "0.80"};
    rec.phaseScalars[1] = {"115.00", "1.700", "200.0", "4.00", "-0.800", "2.30", "0.80"};
    rec.waveform[1][8191] = -0.25f;
    rec.currentSpectrum[2][50] = 1.5e-6f;
    rec.powerFactor = {"0.95", "-0.74", "Fail"};
    const QString path = MeasDataFile(Amd24Profile(), dir.path(), 8);
    QVERIFY(path.endsWith("/MeasData_AMD24_620_Hz.txt"));
    QVERIFY(!WriteMeasDataFile(path, rec, layout));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.size(), 23);  // 22 records and the end
    QCOMPARE(lines.at(15).count(','), 50);  // 51 values of phase A's spectrum
    QCOMPARE(lines.at(20), QByteArray("\"PF Lead Limit\",\"PF Lag Limit\",\"PF Pass/Fail\"\r"));
    QCOMPARE(lines.at(21), QByteArray("\"0.95\",\"-0.74\",\"Fail\"\r"));

    const MeasDataRead read = ReadMeasDataFile(path, layout, MeasBlocks::All);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QVERIFY(read.powerFactor);
    QVERIFY(read.record.totals == rec.totals);
    QVERIFY(read.record.phaseScalars == rec.phaseScalars);
    QVERIFY(read.record.waveform == rec.waveform);
    QVERIFY(read.record.currentSpectrum == rec.currentSpectrum);
    QVERIFY(read.record.powerFactor == rec.powerFactor);
}

// The AMD24 data file writes fractions without the 0 before the point and at
// most seven significant digits, and reads them back as written.
void TestAmd24Profile::dataFileNumbersWithoutLeadingZero()
{
    const MeasDataLayout layout = MeasDataLayoutOf(Amd24Profile());
    MeasDataRecord rec;
    rec.normalise(layout);
    const QList<float> values{0.04745359f, -0.25f, 0.5f, 0.000015f, 12345678.0f, 115.12346f, -1.0f, 0.0f};
    for (int i = 0; i < values.size(); ++i) {
        rec.waveform[0][i] = values[i];
        rec.currentSpectrum[1][i] = values[i];
    }
    const QList<QByteArray> lines = MeasDataText(rec, layout).split('\n');
    const QByteArray expected = ".04745359,-.25,.5,1.5E-05,1.234568E+07,115.1235,-1,0,0,";
    QVERIFY2(lines.at(9).startsWith(expected), lines.at(9).left(80).constData());
    QVERIFY2(lines.at(17).startsWith(expected), lines.at(17).left(80).constData());

    const MeasDataRead read = ParseMeasData(MeasDataText(rec, layout), layout, MeasBlocks::All);
    QVERIFY2(read.ok(), qPrintable(read.error));
    const QList<float> back{0.04745359f, -0.25f, 0.5f, 1.5e-05f, 1.234568e+07f, 115.1235f, -1.0f, 0.0f};
    for (int i = 0; i < back.size(); ++i) {
        QCOMPARE(read.record.waveform[0][i], back[i]);
        QCOMPARE(read.record.currentSpectrum[1][i], back[i]);
    }
}

void TestAmd24Profile::olderDataFilesRead_data()
{
    QTest::addColumn<QByteArray>("tail");    // what follows the spectrum block
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("powerFactor");
    QTest::newRow("older file: ends after the spectra") << QByteArray() << true << false;
    QTest::newRow("power-factor record") << QByteArray("\"PF Lead Limit\",\"PF Lag Limit\",\"PF Pass/Fail\"\r\n"
                                                       "\"0.55\",\"-0.46\",\"Pass\"\r\n")
                                         << true << true;
    QTest::newRow("power-factor record cut short") << QByteArray("\"PF Lead Limit\",\"PF Lag Limit\",\"PF Pass/Fail\"\r\n"
                                                                 "\"0.55\"\r\n")
                                                   << false << false;
}

// A file in the older number styles (".5", "-.25", exponents, integers)
// written before the power-factor record existed reads whole; one cut
// short inside that record is reported, never taken as read.
void TestAmd24Profile::olderDataFilesRead()
{
    QFETCH(QByteArray, tail);
    QFETCH(bool, ok);
    QFETCH(bool, powerFactor);
    const QList<QByteArray> styles{".5", "-.25", "1.5E-03", "2E+02", "0", "7"};
    QByteArray file = "\"Frequency\",\"Total VA\",\"Unbalance %\",\"Dist Limit %\",\"Pass/Fail\"\r\n"
                      "\"400,0 Hz\",\"\",\"-- %\",\"0.0\",\"Pass\"\r\n";
    for (const char* p : {"A", "B", "C"})
        file += QByteArray("\"Phase ") + p + " Scalar Data\"\r\n\"115,02\",\"2,345\",\"270,1\",\"4,60\",\"0,960\",\"2,30\",\"0,80\"\r\n";
    auto numbers = [&](int n) {
        QByteArray r;
        for (int i = 0; i < n; ++i)
            r += (i ? "," : "") + styles.at(i % styles.size());
        return r + "\r\n";
    };
    for (const char* p : {"A", "B", "C"})
        file += QByteArray("\"Phase ") + p + " Waveform Data\"\r\n" + numbers(kWaveformValues);
    for (const char* p : {"A", "B", "C"})
        file += QByteArray("\"Phase ") + p + " Current Spectrum Data\"\r\n" + numbers(51);
    file += tail;
    const MeasDataRead read = ParseMeasData(file, MeasDataLayoutOf(Amd24Profile()), MeasBlocks::All);
    QCOMPARE(read.ok(), ok);
    QCOMPARE(read.powerFactor, powerFactor);
    QVERIFY(read.scalars && read.waveform && read.spectrum);
    QCOMPARE(read.record.phaseScalars[2][4], QString("0,960"));  // texts stay as shown
    QCOMPARE(read.record.waveform[0][0], 0.5f);
    QCOMPARE(read.record.waveform[0][1], -0.25f);
    QCOMPARE(read.record.waveform[0][2], 1.5e-3f);
    QCOMPARE(read.record.waveform[0][3], 200.0f);
    QCOMPARE(read.record.currentSpectrum[2][50], 1.5e-3f);
    if (!ok)
        QVERIFY(read.error.contains("power-factor"));
    else if (powerFactor)
        QCOMPARE(read.record.powerFactor[2], QString("Pass"));
}

// The sample library's waveform files read whole; one cut short is refused
// (never sent with the rest of its points zero or left from another file).
void TestAmd24Profile::shortWaveformFilesRefused()
{
    for (const char* name : {"AMD24CLIP.abw", "AMD24DIST.abw"}) {
        WaveBuffer pts{};
        QString why;
        QVERIFY2(ReadAbwFile(QDir(sampleFolder()).filePath(name), pts, &why), qPrintable(why));
    }
    QTemporaryDir dir;
    QFile in(QDir(sampleFolder()).filePath("AMD24CLIP.abw"));
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = in.readAll().split('\n');
    QFile cut(dir.filePath("CUT.abw"));
    QVERIFY(cut.open(QIODevice::WriteOnly));
    for (int i = 0; i < 11; ++i)  // the header and points 0..9
        cut.write(lines.at(i) + '\n');
    cut.close();
    WaveBuffer pts;
    pts.fill(9.0f);
    QString why;
    QVERIFY(!ReadAbwFile(cut.fileName(), pts, &why));
    QVERIFY(!why.isEmpty());
    QCOMPARE(pts[500], 0.0f);  // nothing of an earlier file remains
}

void TestAmd24Profile::shapeCells_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("sent");
    QTest::newRow("empty") << "" << "list:shap sin";
    QTest::newRow("blanks") << "  " << "list:shap sin";
    QTest::newRow("SINE") << "SINE" << "list:shap sin";
    QTest::newRow("Sine") << "Sine" << "list:shap sin";
    QTest::newRow("catalogue name") << "AMD24DIST" << "list:shap AMD24DIST";
    QTest::newRow("SIN") << "SIN" << "list:shap SIN";
}

// The shape sent for a step: an empty cell and the word sine in any case go
// out as "sin" (the source takes no shape "sine": the list would be refused
// and the run fail); anything else as typed.
void TestAmd24Profile::shapeCells()
{
    QFETCH(QString, cell);
    QFETCH(QString, sent);
    ListFixture fx;
    gOutputOn = RelayState::Closed;
    fx.src->withState([](EmulatedSource::State& s) {
        s.out.frequency = 400;
        s.waveforms.append({"AMD24DIST", {1, 2, 3}});
    });
    const SequenceGrid seq = SequenceOf({"Freq", "FSlew", "Volt_A", "VSlew_A", "Wave_A", "Volt_B", "VSlew_B", "Wave_B",
                                         "Volt_C", "VSlew_C", "Wave_C", "Dwell", "Loop", "Description"},
                                        {{"400.00", "MAX", "115.0", "MAX", cell, "", "", "", "", "", "", "0.4000", "1",
                                          "step"}});
    TableRun run(Amd24());
    RunOptions opt;
    opt.trigOutBot = true;
    QCOMPARE(run.run(seq, 1, opt, acSource(false)), RunOutcome::Completed);
    QCOMPARE(fx.log().filter("list:shap "), QStringList{sent});
}

void TestAmd24Profile::goldenRuns_data()
{
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<bool>("dc");
    QTest::addColumn<QString>("golden");
    QTest::newRow("linked three-phase run") << "AMD24C_TCF_Transient" << false << "AMD24_linked_run";
    QTest::newRow("DC run") << "AMD24C_LDC_Transient" << true << "AMD24_dc_run";
}

// Whole runs of the sample library's sequences: the phase angles of each
// linked range's first step, lists without high-frequency correction,
// frequencies with two decimals; in DC no
// frequency or shape lists and an immediate trigger. The source refuses
// nothing.
void TestAmd24Profile::goldenRuns()
{
    QFETCH(QString, sequence);
    QFETCH(bool, dc);
    QFETCH(QString, golden);
    ListFixture fx;
    gOutputOn = RelayState::Closed;
    gThreePhase = PhaseMode::Three;
    fx.src->setThreePhase(true);
    fx.src->withState([dc](EmulatedSource::State& s) {
        s.out.frequency = 400;
        if (dc)
            s.out.mode = "DC";
    });
    const SequenceGrid seq = sampleSteps(sequence);
    QVERIFY(seq.grid.rowCount() >= 2);
    RunSource src = acSource(true);
    if (dc) {
        src.mode = OutputMode::Dc;
        src.dcVolt = {28, 28, 28};
    }
    TableRun run(Amd24());
    RunOptions opt;
    opt.trigOutBot = true;
    QCOMPARE(run.run(seq, 1, opt, src), RunOutcome::Completed);
    QVERIFY2(run.sourceErrors().isEmpty(), qPrintable(run.sourceErrors().join(" | ")));
    QCOMPARE(run.testResult(), kResultCompleted);
    const QStringList log = fx.log();
    QCOMPARE(log.filter("list:shap ").isEmpty(), dc);
    QCOMPARE(log.filter("list:freq ").isEmpty(), dc);
    CompareGolden(log, golden + ".txt");
}

void TestAmd24Profile::failedRunsDoNotAcquire_data()
{
    QTest::addColumn<QString>("why");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("result");
    QTest::newRow("no sequence") << "empty" << int(RunOutcome::Refused) << kResultNotRun;
    QTest::newRow("relay open, declined") << "declined" << int(RunOutcome::Cancelled) << kResultNotRun;
    QTest::newRow("source refuses a step") << "refused" << int(RunOutcome::Failed) << "Source Error: ";
    QTest::newRow("trig:stat? unanswered") << "silent" << int(RunOutcome::LinkLost) << "";
}

// A run that did not run, or that the source refused or left unanswered,
// acquires nothing and never says "Test Completed.".
void TestAmd24Profile::failedRunsDoNotAcquire()
{
    QFETCH(QString, why);
    QFETCH(int, outcome);
    QFETCH(QString, result);
    ListFixture fx;
    gOutputOn = why == "declined" ? RelayState::Open : RelayState::Closed;
    fx.src->withState([](EmulatedSource::State& s) { s.out.frequency = 400; });
    SequenceGrid seq = sampleSteps("AMD24C_SCF_Normal");
    if (why == "empty")
        seq = SequenceGrid();
    if (why == "declined")
        fx.dlg->answers.push_back(false);
    if (why == "refused")
        fx.src->withState([](EmulatedSource::State& s) {
            // Phase B still holds a longer list: the single-phase start is refused.
            s.lists.phases[1].voltList = true;
            s.lists.phases[1].volt = {1, 2, 3};
        });
    if (why == "silent")
        fx.src->setSilentAfter(1);
    struct View : TableRunView {
        QStringList statuses;
        void setStatus(const QString& t) override { statuses << t; }
    } view;
    TableRun run(Amd24(), &view);
    RunOptions opt;
    opt.autoAcquire = true;
    bool acquired = false;
    QCOMPARE(int(run.run(seq, 1, opt, acSource(false), [&] { acquired = true; })), outcome);
    QVERIFY(!acquired);
    QVERIFY(!view.statuses.contains("Test Completed."));
    QVERIFY2(run.testResult().startsWith(result), qPrintable(run.testResult()));
    QVERIFY(run.testResult() != kResultCompleted);
    QVERIFY(!fx.log().contains("freq?"));
}

// One three-phase measurement set on the emulated source: the captures,
// the current spectra only (orders 0..50), the scalars, phase A's current
// angle for the power-factor verdict, then "inst:coup all"; the data file
// keeps the verdicts shown.
void TestAmd24Profile::measurementCycle()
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
    EutReadings readings;
    EutAcquisition acq(Amd24(), readings);
    acq.dataFolder = tmp.path();
    acq.group = int(Amd24Group::Tcf);
    acq.revision = 2;
    acq.setLimits(LoadDistortionLimits(QDir(sampleFolder()).filePath("AMD24_Distortion_Limits.ini"),
                                       Amd24Profile().limits, {"TABLE_A.5", "TABLE_A.5"}, 50));
    QCOMPARE(acq.acquire(true, 2), QString());
    const QStringList log = settled();
    QVERIFY(log.contains("inst:nsel 1;:fetc:curr:harm:phas? 1"));
    QVERIFY(log.filter("volt:harm?").isEmpty());
    QCOMPARE(log.last(), QString("inst:coup all"));
    CompareGolden(log, "AMD24_measurement.txt");
    for (int p = 0; p < 3; ++p)
        QCOMPARE(readings.data.currentSpectrum[size_t(p)].size(), 51);
    QVERIFY(readings.power.leadLimitText != "n/a");
    QVERIFY(readings.power.powerFactor == Verdict::Pass || readings.power.powerFactor == Verdict::Fail);
    const MeasDataRead read = ReadMeasDataFile(MeasDataFile(Amd24Profile(), tmp.path(), 2),
                                               MeasDataLayoutOf(Amd24Profile()), MeasBlocks::All);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QVERIFY(read.powerFactor);
    QVERIFY(read.record.powerFactor == (std::array<QString, 3>{readings.power.leadLimitText, readings.power.lagLimitText,
                                                               VerdictText(readings.power.powerFactor)}));
    QVERIFY(read.record.totals == readings.data.totals);

    // A short harmonic reply and no power-factor reply: the orders
    // not carried read 0 and are marked, never the last value repeated; the
    // power factor is "n/a" and its verdict not measured, never a pass or a
    // fail of 0, in the window and in the file.
    src->withState([](EmulatedSource::State& s) { s.harmonics.valueCount = 3; });
    src->overrideReply("fetc:pow:ac:pfac?", "");
    QCOMPARE(acq.acquire(true, 2), QString());
    const Spectrum c = readings.current(1);
    QCOMPARE(c.measuredOrders, 2);
    QVERIFY(!c.measured(3));
    QCOMPARE(readings.data.currentSpectrum[1].mid(3), QVector<float>(48, 0.0f));
    QCOMPARE(readings.data.phaseScalars[1][4], QString("n/a"));
    QCOMPARE(readings.power.powerFactor, Verdict::NotMeasured);
    const MeasDataRead again = ReadMeasDataFile(MeasDataFile(Amd24Profile(), tmp.path(), 2),
                                                MeasDataLayoutOf(Amd24Profile()), MeasBlocks::All);
    QVERIFY2(again.ok(), qPrintable(again.error));
    QCOMPARE(again.record.powerFactor[2], QString("n/a"));
    QCOMPARE(again.record.phaseScalars[1][4], QString("n/a"));
}

QTEST_MAIN(TestAmd24Profile)
#include "tst_amd24profile.moc"

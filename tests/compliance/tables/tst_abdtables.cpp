// The ABD0100.1.8 test tables: the record's groups and test frequencies,
// the limit curves and the power verdicts as tables of cases, the window
// opening on the output it finds, and golden transcripts against the
// emulated source (a linked run with the high-frequency correction, Table
// C's frequency sweep, an abort while a status query waits).
#include "PowerReadings.h"
#include "TableTestHelpers.h"
#include <compliance/tables/TableSettings.h>
#include "transients/ListFixture.h"
#include <support/LanFixture.h>
#include <compliance/tables/EutAcquisition.h>
#include <compliance/tables/Library.h>
#include <compliance/tables/TableHelpers.h>
#include <compliance/tables/TableRun.h>
#include <compliance/tables/frmTestTables.h>
#include <compliance/tables/profiles/AbdProfile.h>
#include <core/SourceState.h>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QtTest>
#include <cmath>

using namespace tables;

namespace {

const TestTableProfile& abd() { return AbdProfile(); }

// A program folder holding a copy of the shipped sample library.
struct SampleFolder : CopiedLibraries {
    SampleFolder()
        : CopiedLibraries(qEnvironmentVariable("TORVIMO_RESOURCES"),
                          {{"ABD010018_RevD", "ABD010018_RevD"}, {"ABD010018_RevE", "ABD010018_RevE"}})
    {
    }
};

SequenceGrid steps(const QList<QStringList>& rows)
{
    return SequenceOf({"Freq", "FSlew", "Volt_A", "VSlew_A", "Wave_A", "Volt_B", "VSlew_B", "Wave_B", "Volt_C",
                       "VSlew_C", "Wave_C", "Dwell", "Loop", "Link", "Description"},
                      rows);
}

QStringList row(const QString& f, const QString& v, const QString& dwell, const QString& link = {},
                const QString& slew = "MAX")
{
    return {f, "MAX", v, slew, "SIN", v, slew, "", v, slew, "sine", dwell, "", link, "step"};
}

RunSource threePhase(double f = 400)
{
    RunSource s = RunSource::fromSourceState(AbdProfile().steps);
    s.threePhase = true;
    s.mode = OutputMode::Ac;
    s.frequency = f;
    s.freqMin = 45;
    s.freqMax = 1200;
    s.voltMax = 300;
    s.acVolt = {115, 115, 115};
    for (int p = 1; p <= 3; ++p) {
        s.hfFactors[1][p] = 1.0f + 0.01f * p;  // 600 Hz band: 1.01, 1.02, 1.03
        s.hfFactors[2][p] = 1.1f;              // 700 Hz band
        s.hfFactors[3][p] = 1.2f;              // 800 Hz band
    }
    return s;
}

}  // namespace

class TestAbdTables : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ResetSourceStateForTests();
        tables::ResetTableSettingsForTests();
        gAppTitle = "Torvimo";
        gDecimalChar = '.';
    }

    void groups_data();
    void groups();
    void frequencies_data();
    void frequencies();
    void initialGroup_data();
    void initialGroup();
    void limitCurves_data();
    void limitCurves();
    void powerVerdicts_data();
    void powerVerdicts();
    void sweepCount_data();
    void sweepCount();
    void openingChoosesGroupFromPresentOutput_data();
    void openingChoosesGroupFromPresentOutput();
    void goldenLinkedRunWithHfCorrection();
    void goldenAbortWhileAQueryWaits();
    void abortTellsTheSourceErrorInBoxAndStatus();
    void goldenTableCSweep();
    void goldenOpening();
};

void TestAbdTables::groups_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("templateStem");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("blocks");  // slot:entry, in report order
    QTest::addColumn<int>("harmonicColumn");
    QTest::addColumn<int>("sweep");
    const int ac = int(GroupKind::Ac), dc = int(GroupKind::Dc);
    const int fixed = int(FrequencyCategory::Fixed), vf = int(FrequencyCategory::Variable),
              dcf = int(FrequencyCategory::Dc);
    QTest::newRow("A") << 0 << "Table A: 115V/400 Hz CF AC Power" << ac << fixed << "ABD010018_TBLA"
                       << "ABD010018_A-" << "2:2" << 2 << 1;
    QTest::newRow("B") << 1 << "Table B: 26V/400 Hz CF AC Power" << ac << fixed << "ABD010018_TBLB"
                       << "ABD010018_B-" << "2:2" << 2 << 1;
    QTest::newRow("C") << 2 << "Table C: 115V/360-800 Hz VF AC Power" << ac << vf << "ABD010018_TBLC"
                       << "ABD010018_C-" << "4:12 3:7 2:2 1:1" << 1 << 12;
    QTest::newRow("D") << 3 << "Table D: Conventional 28V DC Network Power" << dc << dcf << "ABD010018_TBLD"
                       << "ABD010018_D-" << "0:0" << 1 << 1;
    QTest::newRow("E") << 4 << "Table E: NBPT 28V DC Network Power" << dc << dcf << "ABD010018_TBLE"
                       << "ABD010018_E-" << "0:0" << 1 << 1;
}

// Each table's record: caption, kind, template, report prefix, the report's
// frequency blocks and the all-frequency sweep (Table C: 360 to 800 Hz).
void TestAbdTables::groups()
{
    QFETCH(int, group);
    const PowerGroup& g = abd().groups.at(group);
    QCOMPARE(abd().groups.size(), 5);
    QTEST(g.caption, "caption");
    QTEST(int(g.kind), "kind");
    QTEST(int(g.frequency), "category");
    QTEST(g.templateStem, "templateStem");
    QTEST(g.reportPrefix, "prefix");
    QStringList blocks;
    for (const ReportBlock& b : g.reportBlocks)
        blocks << QString("%1:%2").arg(b.slot).arg(b.entry);
    QTEST(blocks.join(' '), "blocks");
    if (g.kind == GroupKind::Ac)
        QTEST(g.harmonicStartColumn, "harmonicColumn");
    QTEST(int(g.sweepEntries.size()), "sweep");
    if (g.frequency == FrequencyCategory::Variable)
        QCOMPARE(g.sweepEntries, EntryRange(1, 12));
    // The structure table and the label carry the table letter.
    RevisionFolder f(abd(), "/app", "ABD010018_RevE", 1);
    QCOMPARE(f.structureTable(abd().groupCodeAt(group, 1)),
             QString("/app/ABD010018_RevE/ABD_Structure_Tbl_%1.ini").arg(QChar('A' + group)));
    QCOMPARE(PowerGroupName(abd(), group), QString("Table %1").arg(QChar('A' + group)));
}

void TestAbdTables::frequencies_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("hz");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("text");
    const int ac = int(OutputMode::Ac), dc = int(OutputMode::Dc);
    QTest::newRow("below the list") << ac << 359.9 << 1 << "360_Hz";
    QTest::newRow("360") << ac << 360.0 << 1 << "360_Hz";
    QTest::newRow("399.9") << ac << 399.9 << 1 << "360_Hz";
    QTest::newRow("400") << ac << 400.0 << 2 << "400_Hz";
    QTest::newRow("440") << ac << 440.0 << 3 << "440_Hz";
    QTest::newRow("799.9") << ac << 799.9 << 11 << "760_Hz";
    QTest::newRow("800") << ac << 800.0 << 12 << "800_Hz";
    QTest::newRow("above the list") << ac << 800.1 << 12 << "800_Hz";
    QTest::newRow("DC at any frequency") << dc << 440.0 << 0 << "DC";
}

// The 13 test frequencies and the entry a measured frequency files under.
void TestAbdTables::frequencies()
{
    QFETCH(int, mode);
    QFETCH(double, hz);
    QFETCH(int, entry);
    QCOMPARE(abd().frequencies.size(), 13);
    QCOMPARE(MatchFrequencyIndex(abd(), OutputMode(mode), hz), entry);
    QTEST(abd().frequencyText(entry), "text");
    if (entry > 0)
        QCOMPARE(abd().frequencies.at(entry).hz, double((entry + 8) * 40));
}

void TestAbdTables::initialGroup_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("three");
    QTest::addColumn<double>("hz");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("entryAfterChoice");  // -1: the list is not touched
    QTest::addColumn<bool>("listEnabled");
    const int ac = int(OutputMode::Ac), acdc = int(OutputMode::AcDc), dc = int(OutputMode::Dc);
    const int low = int(VoltRange::Low), high = int(VoltRange::High);
    QTest::newRow("AC 400 Hz") << ac << false << 400.0 << low << 0 << 2 << false;
    QTest::newRow("AC 400 Hz high range") << ac << true << 400.0 << high << 0 << 2 << false;
    QTest::newRow("AC 360 Hz") << ac << false << 360.0 << low << 0 << 2 << false;
    QTest::newRow("AC 400.1 Hz") << ac << true << 400.1 << low << 2 << 2 << true;
    QTest::newRow("AC+DC 800 Hz") << acdc << false << 800.0 << high << 2 << 2 << true;
    QTest::newRow("DC") << dc << true << 400.0 << low << 3 << 0 << false;
}

// The group a window opens on, by the output it finds (never the voltage
// range), and what a choice of that group does to the frequency list.
void TestAbdTables::initialGroup()
{
    QFETCH(int, mode);
    QFETCH(bool, three);
    QFETCH(double, hz);
    QFETCH(int, range);
    QFETCH(int, group);
    QFETCH(int, entryAfterChoice);
    QFETCH(bool, listEnabled);
    SourceView v;
    v.mode = OutputMode(mode);
    v.threePhase = three;
    v.frequency = hz;
    v.range = VoltRange(range);
    QCOMPARE(AbdHooks().initialGroup(abd(), v), group);
    const auto choice = FrequencyAfterGroup(abd(), group, v.mode);
    QVERIFY(choice);
    QCOMPARE(choice->entry, entryAfterChoice);
    QCOMPARE(choice->enabled, listEnabled);
    QVERIFY(GroupFitsMode(abd(), group, v.mode, three));
}

void TestAbdTables::limitCurves_data()
{
    QTest::addColumn<double>("va");
    QTest::addColumn<double>("lead");
    QTest::addColumn<double>("lag");
    QTest::addColumn<double>("unbalance");
    QTest::newRow("0 VA") << 0.0 << 0.2 << -0.2 << 100.0;
    QTest::newRow("19.99 VA") << 19.99 << 0.2 << -0.2 << 100.0;
    QTest::newRow("20 VA, curves meet 0.2") << 20.0 << 0.2 << -0.2 << 100.0;
    QTest::newRow("100 VA") << 100.0 << 0.4193 << -0.3747 << 100.0;
    QTest::newRow("400 VA") << 400.0 << 0.7934 << -0.6433 << 100.0;
    QTest::newRow("499.9 VA") << 499.9 << 0.95 << -0.75 << 100.0;
    QTest::newRow("500 VA") << 500.0 << 0.95 << -0.75 << 129.10;
    QTest::newRow("600 VA still on the curves") << 600.0 << 0.9561 << -0.7535 << 141.42;
    QTest::newRow("600.1 VA") << 600.1 << 0.95 << -0.75 << 141.43;
    QTest::newRow("30000 VA") << 30000.0 << 0.95 << -0.75 << 1000.0;
    QTest::newRow("30000.1 VA capped") << 30000.1 << 0.95 << -0.75 << 1000.0;
    QTest::newRow("40000 VA") << 40000.0 << 0.95 << -0.75 << 1000.0;
}

void TestAbdTables::limitCurves()
{
    QFETCH(double, va);
    QFETCH(double, lead);
    QFETCH(double, lag);
    QFETCH(double, unbalance);
    // 499.9 VA lies on the power-factor curves: only the unbalance is checked there.
    if (va != 499.9 && va != 500.0) {
        QVERIFY2(std::fabs(AbdPfLeadLimit(va) - lead) < 5e-5, qPrintable(QString::number(AbdPfLeadLimit(va))));
        QVERIFY2(std::fabs(AbdPfLagLimit(va) - lag) < 5e-5, qPrintable(QString::number(AbdPfLagLimit(va))));
    }
    QVERIFY2(std::fabs(AbdUnbalanceLimit(va) - unbalance) < 5e-3, qPrintable(QString::number(AbdUnbalanceLimit(va))));
}

void TestAbdTables::powerVerdicts_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("three");
    QTest::addColumn<QList<double>>("va");
    QTest::addColumn<QList<double>>("pf");  // NaN: no reading
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("unbalanceText");
    QTest::addColumn<int>("unbalance");
    QTest::addColumn<QString>("leadText");
    QTest::addColumn<QString>("lagText");
    QTest::addColumn<int>("verdict");
    const int ac = int(OutputMode::Ac), dc = int(OutputMode::Dc);
    const int pass = int(Verdict::Pass), fail = int(Verdict::Fail), none = int(Verdict::NoLimit),
              nm = int(Verdict::NotMeasured);
    const double nan = std::nan("");
    using L = QList<double>;
    // Unbalance: the spread in VA against the curve, shown in percent of the total.
    QTest::newRow("unbalance 500 VA within") << ac << true << L{200, 150, 150} << L{1, 1, 1} << 500.0 << "10.00 %"
                                             << pass << "0.88" << "-0.70" << pass;
    QTest::newRow("unbalance 500 VA spread 200") << ac << true << L{300, 100, 100} << L{1, 1, 1} << 500.0
                                                 << "40.00 %" << fail << "0.88" << "-0.70" << pass;
    QTest::newRow("unbalance below 500 VA") << ac << true << L{200, 150, 149.9} << L{1, 1, 1} << 499.9 << "-- %"
                                            << none << "0.88" << "-0.70" << pass;
    QTest::newRow("unbalance 40 kVA at the cap") << ac << true << L{14000, 13000, 13000} << L{1, 1, 1} << 40000.0
                                                 << "2.50 %" << pass << "0.95" << "-0.75" << pass;
    QTest::newRow("unbalance 40 kVA over the cap") << ac << true << L{14010, 13000, 12990} << L{1, 1, 1}
                                                   << 40000.0 << "2.55 %" << fail << "0.95" << "-0.75" << pass;
    // Power factor, single phase: judged on the phase's own power.
    QTest::newRow("1ph 10 VA pf 0.150") << ac << false << L{10, 0, 0} << L{0.15, 0, 0} << 10.0 << "-- %" << none
                                        << "0.20" << "-0.20" << fail;
    QTest::newRow("1ph 10 VA pf 0.200 at the limit") << ac << false << L{10, 0, 0} << L{0.2, 0, 0} << 10.0 << "-- %"
                                                     << none << "0.20" << "-0.20" << pass;
    QTest::newRow("1ph 10 VA pf 0.950") << ac << false << L{10, 0, 0} << L{0.95, 0, 0} << 10.0 << "-- %" << none
                                        << "0.20" << "-0.20" << pass;
    QTest::newRow("1ph pf 0 is lagging and fails") << ac << false << L{10, 0, 0} << L{0, 0, 0} << 10.0 << "-- %"
                                                   << none << "0.20" << "-0.20" << fail;
    QTest::newRow("1ph lagging -0.5 passes") << ac << false << L{10, 0, 0} << L{-0.5, 0, 0} << 10.0 << "-- %"
                                             << none << "0.20" << "-0.20" << pass;
    QTest::newRow("1ph lagging -0.1 fails") << ac << false << L{10, 0, 0} << L{-0.1, 0, 0} << 10.0 << "-- %"
                                            << none << "0.20" << "-0.20" << fail;
    QTest::newRow("1ph 700 VA pf 0.9 against 0.95") << ac << false << L{700, 0, 0} << L{0.9, 0, 0} << 700.0
                                                    << "-- %" << none << "0.95" << "-0.75" << fail;
    // Three phases: the phase furthest from unity, with its sign.
    QTest::newRow("3ph 700 VA worst 0.8") << ac << true << L{250, 250, 200} << L{0.9, 0.8, 0.95} << 700.0
                                          << "7.14 %" << pass << "0.95" << "-0.75" << fail;
    QTest::newRow("3ph 100 VA worst 0.8") << ac << true << L{40, 30, 30} << L{0.9, 0.8, 0.95} << 100.0 << "-- %"
                                          << none << "0.42" << "-0.37" << pass;
    QTest::newRow("3ph lagging phase within") << ac << true << L{250, 250, 200} << L{0.9, -0.85, 0.95} << 700.0
                                              << "7.14 %" << pass << "0.95" << "-0.75" << pass;
    QTest::newRow("3ph lagging first, leading worse") << ac << true << L{40, 30, 30} << L{-0.5, 0.3, 0.9} << 100.0
                                                      << "-- %" << none << "0.42" << "-0.37" << fail;
    QTest::newRow("3ph a phase without reading") << ac << true << L{40, 30, 30} << L{0.9, nan, 0.95} << 100.0
                                                 << "-- %" << none << "0.42" << "-0.37" << nm;
    // A phase's VA that did not come: no total, no limits from it, nothing judged.
    QTest::newRow("3ph phase A's VA not measured") << ac << true << L{nan, 250, 250} << L{0.93, 0.93, 0.93} << nan
                                                   << "-- %" << nm << "n/a" << "n/a" << nm;
    QTest::newRow("1ph VA not measured") << ac << false << L{nan, 0, 0} << L{0.95, 0, 0} << nan << "-- %" << none
                                         << "n/a" << "n/a" << nm;
    // DC: no power-factor limits; the unbalance is still formed.
    QTest::newRow("DC three outputs") << dc << true << L{300, 100, 100} << L{0, 0, 0} << 500.0 << "40.00 %" << fail
                                      << "n/a" << "n/a" << none;
    QTest::newRow("DC one output") << dc << false << L{300, 0, 0} << L{0, 0, 0} << 300.0 << "-- %" << none << "n/a"
                                   << "n/a" << none;
}

void TestAbdTables::powerVerdicts()
{
    QFETCH(int, mode);
    QFETCH(bool, three);
    QFETCH(QList<double>, va);
    QFETCH(QList<double>, pf);
    PowerInputs in;
    in.va = ReadingsOrNone(va);
    in.pf = ReadingsOrNone(pf);
    in.threePhase = three;
    in.mode = OutputMode(mode);
    bool angleAsked = false;
    in.angleA = [&angleAsked] {
        angleAsked = true;
        return std::optional<double>(30.0);
    };
    const PowerJudgement j = AbdHooks().judgePower(abd(), in);
    QTEST(ValueOrNan(j.totalVa), "total");
    QTEST(j.unbalanceText, "unbalanceText");
    QTEST(int(j.unbalance), "unbalance");
    QTEST(j.leadLimitText, "leadText");
    QTEST(j.lagLimitText, "lagText");
    QTEST(int(j.powerFactor), "verdict");
    QVERIFY(!angleAsked);  // the sign of the power factor tells lead from lag
}

void TestAbdTables::sweepCount_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("three");
    QTest::addColumn<float>("period");
    QTest::addColumn<double>("hz");
    QTest::addColumn<float>("periodAfter");
    QTest::addColumn<int>("blocks");
    const int ac = int(OutputMode::Ac), dc = int(OutputMode::Dc);
    QTest::newRow("1ph default at 400 Hz") << ac << false << 0.0f << 400.0 << 10.4f << 1;
    QTest::newRow("1ph default at 360 Hz") << ac << false << 0.0f << 360.0 << 10.4f << 2;
    QTest::newRow("1ph default at 800 Hz") << ac << false << 0.0f << 800.0 << 10.4f << 1;
    QTest::newRow("3ph default at 360 Hz") << ac << true << 0.0f << 360.0 << 31.2f << 1;
    QTest::newRow("5 us at 400 Hz") << ac << false << 5.0f << 400.0 << 5.0f << 2;
    QTest::newRow("1 us at 360 Hz, bounded") << ac << false << 0.1f << 360.0 << 0.1f << 16;
    QTest::newRow("DC") << dc << true << 10.4f << 400.0 << 10.4f << 1;
}

// Blocks of 256 samples per captured waveform.
void TestAbdTables::sweepCount()
{
    QFETCH(int, mode);
    QFETCH(bool, three);
    QFETCH(float, period);
    QFETCH(double, hz);
    gWaveAcqPeriod = period;
    ApplyDefaultSamplePeriod(abd().acquisition, three);
    QTEST(gWaveAcqPeriod, "periodAfter");
    QTEST(CaptureBlockCount(OutputMode(mode), gWaveAcqPeriod, hz), "blocks");
}

void TestAbdTables::openingChoosesGroupFromPresentOutput_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("hz");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("listEnabled");
    QTest::addColumn<QString>("frequencyCommand");  // empty: none sent
    const int ac = int(OutputMode::Ac), dc = int(OutputMode::Dc);
    QTest::newRow("440 Hz: 400 Hz first, Table A") << ac << 440.0 << 0 << "Table A" << "400_Hz" << false
                                                   << "freq:slew 440;:freq 400.0";
    QTest::newRow("610 Hz: 400 Hz first, Table A") << ac << 610.0 << 0 << "Table A" << "400_Hz" << false
                                                   << "freq:slew 440;:freq 400.0";
    QTest::newRow("400 Hz opens Table A") << ac << 400.0 << 0 << "Table A" << "400_Hz" << false
                                          << "freq:slew 440;:freq 400.0";
    // DC measurements file under "DC", where the report's DC block looks for them.
    QTest::newRow("DC opens Table D") << dc << 400.0 << 3 << "Table D" << "DC" << false << "";
}

// The window opened on the emulated source sets the output to 400 Hz in AC
// first, then picks its table from the frequency it set: Table A.
void TestAbdTables::openingChoosesGroupFromPresentOutput()
{
    QFETCH(int, mode);
    QFETCH(double, hz);
    QFETCH(int, group);
    QFETCH(QString, frequencyCommand);
    ListFixture fx;
    gOutputMode = OutputMode(mode);
    gThreePhase = PhaseMode::Three;
    gFrequency = float(hz);
    gOptions[Option::Advanced] = false;
    fx.src->setThreePhase(true);
    fx.src->withState([hz, mode](EmulatedSource::State& s) {
        s.out.frequency = hz;
        // The window as its menu item opens it is activated, and reads the
        // source's mode back then.
        s.out.mode = OutputMode(mode) == OutputMode::Dc ? QStringLiteral("DC") : QStringLiteral("AC");
    });
    SampleFolder lib;
    const TablesOpened wOpened(Abd(), lib.path(), 1);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    QVERIFY(w.findChild<QRadioButton*>(QString("optTestTable(%1)").arg(group))->isChecked());
    QCOMPARE(w.GetSelectedGroupIndex(), group);
    QTEST(w.findChild<QLabel*>("lblTestGroup")->text(), "label");
    auto* list = w.findChild<QComboBox*>("cmbTestFrequency");
    QTEST(list->currentText(), "entry");
    QTEST(list->isEnabled(), "listEnabled");
    // The frequency commands (the activation's read-back asks only).
    const QStringList freq = fx.log().filter(QRegularExpression("^freq[: ][^?]*$"));
    if (frequencyCommand.isEmpty())
        QVERIFY2(freq.isEmpty(), qPrintable(freq.join(" | ")));
    else
        QCOMPARE(freq, (QStringList{frequencyCommand, "freq:slew max"}));
    QVERIFY2(fx.dlg->messages().isEmpty(), qPrintable(fx.dlg->messages().join(" | ")));
}

// Table C's linked range at 600, 700 and 800 Hz on three phases: each
// point's voltage and slew carry its band's correction factor (none up to
// 500 Hz, "max" never), the whole transcript as the source received it.
void TestAbdTables::goldenLinkedRunWithHfCorrection()
{
    ListFixture fx;
    gOutputOn = RelayState::Closed;
    fx.src->withState([](EmulatedSource::State& s) { s.out.frequency = 400; });
    const SequenceGrid seq = steps({row("500.04", "100", "0.2", "3", "10"), row("600", "100", "0.2", "", "MAX"),
                                    row("700", "100", "0.2", "", "10"), row("800", "100", "0.2", "", "10"),
                                    row("400", "115", "0.2")});
    TableRun run(Abd());
    RunOptions opt;
    opt.trigOutBot = true;
    QCOMPARE(run.run(seq, 1, opt, threePhase()), RunOutcome::Completed);
    QCOMPARE(run.testResult(), kResultCompleted);
    QVERIFY(fx.src->errors().isEmpty());
    QVERIFY(fx.dlg->shown.isEmpty());
    const QStringList log = fx.log();
    QVERIFY(log.contains("list:volt 100.0,103.0,110.0,120.0;:list:volt:slew 10.0000,max,11.0000,12.0000"));
    CompareGolden(log, "ABD_hf_linked_run.txt");
}

// Abort pressed while the completion poll waits for the source's reply: the
// abort goes out as soon as that query ends, the run ends aborted with no
// acquisition, and the steady state is put back.
void TestAbdTables::goldenAbortWhileAQueryWaits()
{
    LanFixture fx;
    QVERIFY(fx.connect(false));
    gOutputOn = RelayState::Closed;
    fx.src.withState([](EmulatedSource::State& s) { s.out.frequency = 400; });
    fx.src.clearLog();
    // Every reply comes 150 ms late, so each query waits that long.
    fx.src.setReplyDelay(150);
    const SequenceGrid seq = steps({row("400", "115", "0.9", "1"), row("420", "120", "0.9")});
    TableRun run(Abd());
    bool pressed = false;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        const QStringList log = fx.src.log();
        if (!pressed && gQueryBusy && log.contains(":init") && log.last() == "trig:stat?") {
            pressed = true;
            run.abort();
        }
    });
    press.start(5);
    RunOptions opt;
    opt.trigOutBot = true;
    opt.returnSteady = true;
    opt.autoAcquire = true;
    bool acquired = false;
    const RunOutcome out = run.run(seq, 1, opt, threePhase(), [&] { acquired = true; });
    press.stop();
    fx.src.setReplyDelay(0);
    QVERIFY(pressed);
    QCOMPARE(out, RunOutcome::Aborted);
    QCOMPARE(run.testResult(), kResultUserAbort);
    QVERIFY(!acquired);
    // The link delivers on its own time: the steady state is the last thing sent.
    QTRY_VERIFY(fx.src.log().contains("freq:mode fix;:freq 400.00"));
    QVERIFY(!fx.src.state().lists.running);
    QVERIFY2(fx.dlg.messages().isEmpty(), qPrintable(fx.dlg.messages().join(" | ")));
    // The poll that was waiting, then the abort it held back.
    const QStringList log = fx.src.log();
    const int at = int(log.lastIndexOf(":init"));
    QCOMPARE(log.mid(at, 4), (QStringList{":init", "syst:err?", "trig:stat?", "abort"}));
    CompareGolden(log, "ABD_abort_run.txt");
}

// An error the source holds at an abort is shown in its box and, the same
// text, in the status bar.
void TestAbdTables::abortTellsTheSourceErrorInBoxAndStatus()
{
    ListFixture fx;
    gOutputOn = RelayState::Closed;
    struct StatusView : TableRunView {
        QStringList statuses;
        void setStatus(const QString& t) override { statuses << t; }
    } view;
    TableRun run(Abd(), &view);
    fx.src->pushError(-222, "Data out of range");
    run.abort();
    const QString text = QString("Source Error: \r\n\r\n-222,\"Data out of range\"");
    QCOMPARE(fx.dlg->shown.size(), 1);
    QCOMPARE(fx.dlg->shown.first().text, text);
    QCOMPARE(fx.dlg->shown.first().icon, MsgIcon::Exclamation);
    QCOMPARE(view.statuses, QStringList{text});
    QCOMPARE(fx.log(), (QStringList{"abort", "syst:err? ", "syst:err? "}));
}

// Table C's sweep over its twelve test frequencies from the window: each
// frequency programmed with the slew dance, measured and filed, then the
// entry chosen before is programmed again.
void TestAbdTables::goldenTableCSweep()
{
    ListFixture fx;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    gFrequency = 440;
    gOutputOn = RelayState::Closed;
    gOptions[Option::Advanced] = true;
    gWaveAcqPeriod = 10.4f;
    gAsciiMeasMode = true;  // the source's array form, as the program set it at start
    fx.src->setThreePhase(false);
    fx.src->withState([](EmulatedSource::State& s) {
        s.arrayMode = QStringLiteral("ASC");
        s.out.frequency = 440;
        s.out.outputOn = true;
        s.out.phases[0].acVolt = 115;
        s.out.phases[0].current = 4;
    });
    SampleFolder lib;
    const TablesOpened wOpened(Abd(), lib.path(), 1);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    // The window opens on Table A at 400 Hz; Table C, then 440 Hz, chosen.
    w.findChild<QRadioButton*>("optTestTable(2)")->setChecked(true);
    w.optTestTable_Click(2);
    w.findChild<QComboBox*>("cmbTestFrequency")->setCurrentIndex(3);
    w.cmbTestFrequency_Click(3);
    QCOMPARE(w.GetSelectedGroupIndex(), 2);
    fx.clearLog();
    w.cmdAutoAcquire_Click();
    QVERIFY2(fx.dlg->messages().isEmpty(), qPrintable(fx.dlg->messages().join(" | ")));
    const QStringList log = fx.log();
    const QStringList programmed = log.filter(QRegularExpression("^freq:slew 440;:freq "));
    QStringList expected;
    for (int k = 9; k <= 20; ++k)
        expected << QString("freq:slew 440;:freq %1.0").arg(k * 40);
    expected << "freq:slew 440;:freq 440.0";  // back to the entry chosen before
    QCOMPARE(programmed, expected);
    QCOMPARE(w.findChild<QComboBox*>("cmbTestFrequency")->currentText(), QString("440_Hz"));
    for (int k = 1; k <= 12; ++k)
        QVERIFY2(QFile::exists(lib.path() + "/Reports/MeasData_ABD01008_" + abd().frequencyText(k) + ".txt"),
                 qPrintable(abd().frequencyText(k)));
    QVERIFY(!QFile::exists(lib.path() + "/Reports/MeasData_ABD01008_DC.txt"));
    CompareGolden(log, "ABD_tablec_sweep.txt");
}

// The window opened on a linked single-phase AC source with the advanced
// option, the sample library's two waveforms missing from the source: 400 Hz
// set first, the listed waveforms downloaded and the steady voltage sent
// again, the list defaults, the sample interval asked for and kept. The
// whole transcript of the load stands in its golden file.
void TestAbdTables::goldenOpening()
{
    ListFixture fx;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    gFrequency = 440;
    gOutputOn = RelayState::Closed;
    gOptions[Option::Advanced] = true;
    gWaveAcqPeriod = 0;
    gAsciiMeasMode = true;
    gPhaseSettings[0].ACVolt = 115;
    fx.src->setThreePhase(false);
    fx.src->withState([](EmulatedSource::State& s) {
        s.arrayMode = QStringLiteral("ASC");
        s.out.frequency = 440;
        s.out.outputOn = true;
        s.out.phases[0].acVolt = 115;
    });
    SampleFolder lib;
    const TablesOpened wOpened(Abd(), lib.path(), 1);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    QVERIFY2(fx.dlg->messages().isEmpty(), qPrintable(fx.dlg->messages().join(" | ")));
    QCOMPARE(w.GetSelectedGroupIndex(), 0);
    QVERIFY(gWaveAcqPeriod > 0.0f);
    CompareGolden(fx.log(), "ABD_opening.txt");
}

QTEST_MAIN(TestAbdTables)
#include "tst_abdtables.moc"

// The measurement pass against the emulated source on LAN: the queries of a
// pass for each output mode, averaging count, firmware revision and phase
// mode, the values shown, the watt-hour interlock and the simulated source.
#include "MeasTestSupport.h"
#include <core/Exchange.h>
#include <core/BusTrace.h>
#include <core/LinkHealth.h>
#include <measurement/MeasurementPass.h>
#include <measurement/MeasurementState.h>
#include <measurement/MeasurementWindows.h>
#include <measurement/frmMeas.h>
#include <support/LanFixture.h>
#include <support/OpenAsTheMenuDoes.h>
#include <QCheckBox>
#include <QLabel>
#include <QtTest>
#include <memory>

using namespace meas;
using namespace meastest;

namespace {

// The qsizetype cast selects the list constructor that takes a size and a value: repeat("x", 2)
// gives x, x.
QStringList repeat(const QString& q, int n) { return QStringList(qsizetype(n), q); }

// A pass view that records what the pass does, with the number of lines the
// source had received at that moment.
class RecordingView : public PassView {
public:
    explicit RecordingView(EmulatedSource* src) : m_src(src) {}
    QStringList events;
    // Texts by phase and readout index. The pass reads voltages back through valueText to work out
    // the line voltages, so the getters must return what the setters stored.
    std::array<std::array<QString, ReadoutCount>, PhaseCount> values{};
    QString frequency = "50.0";
    std::array<QString, LineVoltageCount> lines{"0.0", "0.0", "0.0"};
    // Indicators switched on minus those switched off; 0 after a pass means none was left showing.
    int visible = 0;
    int mostVisible = 0;
    // Turns false for good if gMeasBusy is off at an indicator change. It starts true, so it
    // proves something only when indicators were switched, which mostVisible shows.
    bool busyWhileReading = true;

    QString valueText(int p, Readout r) const override { return values[size_t(p)][size_t(indexOf(r))]; }
    void setValueText(int p, Readout r, const QString& t) override { values[size_t(p)][size_t(indexOf(r))] = t; }
    QString frequencyText() const override { return frequency; }
    void setFrequencyText(const QString& t) override { frequency = t; }
    QString lineVoltageText(LineVoltage v) const override { return lines[size_t(int(v))]; }
    void setLineVoltageText(LineVoltage v, const QString& t) override { lines[size_t(int(v))] = t; }
    void showIndicator(int, bool on) override
    {
        visible += on ? 1 : -1;
        mostVisible = std::max(mostVisible, visible);
        busyWhileReading = busyWhileReading && gMeasBusy;
    }
    void setCaption(const QString& c) override { events << "caption " + c; }
    void setSourceControlsEnabled(bool on) override
    {
        // The log size at this moment places the event among the queries: 0 lines means before the
        // first one.
        events << QString("frames %1 after %2 lines").arg(on ? "on" : "off").arg(m_src ? m_src->log().size() : 0);
    }
    void simulatedTraffic(const QString& cmd, const QString& reply, double) override
    {
        events << cmd + " -> " + reply;
    }

private:
    EmulatedSource* m_src;
};

}  // namespace

// The tests run against an emulated source over a LAN link that init sets up anew. The window
// tests press the controls or call MeasData, then compare the labels and the lines the source
// logged; the others call MeasurementPass directly with a RecordingView, which also shows the
// order of events.
class TestMeasurementPass : public QObject, LanFixtureTest {
    Q_OBJECT

    QPointer<frmMeas> w;

    // A fresh window as the operator finds it after opening it from its
    // menu (the one opened before closed and gone first).
    void openWindow()
    {
        RegisterMeasurementWindows();
        QVERIFY(CloseWindowsTheRegistryOpened());
        w = OpenAsTheMenuDoes<frmMeas>("frmMeas");
        QVERIFY2(w && OpenedByRegistry(w), "the measurement window opens through its menu's opener");
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->Form_Activate();
    }
    QString label(int phase, Readout r) const { return w->valueLabel(phase, r)->text(); }

private slots:
    void init()
    {
        // The expected texts use a dot. Setting this for each test also undoes the German locale
        // of a line voltage row.
        QLocale::setDefault(QLocale::c());
        QVERIFY(setUpFixture());
        QVERIFY(fx->connect(false));
        setProgramDefaults();
        outputOn(*src);
        // Drops whatever connecting and switching on left in the log, so the transcripts begin
        // with the pass.
        src->clearLog();
    }
    void cleanup()
    {
        // Windows go before the fixture, which takes the link they use with it.
        QVERIFY(CloseWindowsTheRegistryOpened());
        tearDownFixture();
    }

    void queriesFollowTheReadoutTable_data();
    void queriesFollowTheReadoutTable();
    void valuesFollowTheProgrammedOutput();
    void averagingShowsTheMean();
    void apparentPowerNotBelowRealPower();
    void lineToLineVoltages_data();
    void lineToLineVoltages();
    void skippedWhileWattHourMeterReads();
    void silentSourceReadsBlank();
    void averagingCountBelowOne();
    void framesAndBusyFlagAroundTheReadings();
    void peakResetGoesToEveryTickedPhase();
    void simulatedSource();
    void simulatedRanges_data();
    void simulatedRanges();
};

// ------------------------------------------------------------ transcripts

void TestMeasurementPass::queriesFollowTheReadoutTable_data()
{
    QTest::addColumn<OutputMode>("mode");
    QTest::addColumn<PhaseMode>("threePhase");
    QTest::addColumn<int>("phaseLimit");
    QTest::addColumn<int>("voltAvg");
    QTest::addColumn<int>("currAvg");
    QTest::addColumn<double>("firmware");
    QTest::addColumn<QList<int>>("readouts");
    QTest::addColumn<QList<int>>("phases");
    QTest::addColumn<QStringList>("transcript");

    // Readout numbers in the order of the table: voltage, current, phase angle, power, apparent
    // power, power factor, peak current, crest factor, DC offset.
    const QList<int> all{0, 1, 2, 3, 4, 5, 6, 7, 8};
    const QList<int> abc{1, 1, 1};
    // Nine readouts and the frequency bring nine queries, not ten: the DC offset asks nothing in
    // pure AC mode. An averaging count of 1 uses FETC; peak current goes by MEAS regardless.
    QTest::newRow("AC, averaging 1, every readout")
        << OutputMode::Ac << PhaseMode::Single << 0 << 1 << 1 << 0.3 << all << abc
        << QStringList{"meas:freq?", "fetc:volt:ac?", "fetc:curr:ac?", "fetc:phas?", "fetc:pow:ac?",
                       "fetc:pow:ac:app?", "fetc:pow:ac:pfac?", "meas:curr:ampl:max?", "fetc:curr:cres?"};
    // A count above 1 sends MEAS that many times. Both powers follow the current's count, here 2,
    // while phase angle and power factor are still fetched once: 1 + 3 + 2 + 1 + 2 + 2 + 1 = 12
    // lines.
    QTest::newRow("AC, averaging 3 and 2")
        << OutputMode::Ac << PhaseMode::Single << 0 << 3 << 2 << 0.3 << QList<int>{0, 1, 2, 3, 4, 5} << abc
        << QStringList{"meas:freq?"} + repeat("meas:volt:ac?", 3) + repeat("meas:curr:ac?", 2)
               + QStringList{"fetc:phas?"} + repeat("meas:pow:ac?", 2) + repeat("meas:pow:ac:app?", 2)
               + QStringList{"fetc:pow:ac:pfac?"};
    // In DC mode a phase selection joined to a voltage query takes the place of the frequency
    // query, and of the nine readouts just voltage, current and power are asked. At this revision
    // the power still uses the AC form.
    QTest::newRow("DC, firmware 0.24")
        << OutputMode::Dc << PhaseMode::Single << 0 << 1 << 1 << 0.24 << all << abc
        << QStringList{"inst:nsel 1;:meas:volt:dc?", "meas:volt:dc?", "fetc:curr:dc?", "fetc:pow:ac?"};
    // The change to the DC power form shows at 0.25, which a float holds exactly, so the
    // conversion in the test does not shift the border.
    QTest::newRow("DC, firmware 0.25")
        << OutputMode::Dc << PhaseMode::Single << 0 << 1 << 1 << 0.25 << all << abc
        << QStringList{"inst:nsel 1;:meas:volt:dc?", "meas:volt:dc?", "fetc:curr:dc?", "fetc:pow:dc?"};
    // The opening line stays single; the averaging repeats apply to the three readouts after it.
    // Voltage uses MEAS even at a count of 1, while current and power change to it here.
    QTest::newRow("DC, firmware 0.25, averaging 2")
        << OutputMode::Dc << PhaseMode::Single << 0 << 2 << 2 << 0.25 << all << abc
        << QStringList{"inst:nsel 1;:meas:volt:dc?"} + repeat("meas:volt:dc?", 2) + repeat("meas:curr:dc?", 2)
               + repeat("meas:pow:dc?", 2);
    QTest::newRow("AC+DC, DC offset")
        << OutputMode::AcDc << PhaseMode::Single << 0 << 1 << 1 << 0.3 << QList<int>{0, 8} << abc
        << QStringList{"meas:freq?", "fetc:volt:ac?", "fetc:volt:dc?"};
    // The offset follows the voltage count of 2, not the current count of 1.
    QTest::newRow("AC+DC, DC offset, averaging 2")
        << OutputMode::AcDc << PhaseMode::Single << 0 << 2 << 1 << 0.3 << QList<int>{0, 8} << abc
        << QStringList{"meas:freq?"} + repeat("meas:volt:ac?", 2) + repeat("meas:volt:dc?", 2);
    // Frequency is asked once for the whole source; then each phase is selected before its own
    // readings.
    QTest::newRow("three phase")
        << OutputMode::Ac << PhaseMode::Three << 120 << 1 << 1 << 0.3 << QList<int>{0, 1} << abc
        << QStringList{"meas:freq?",  "inst:nsel 1", "fetc:volt:ac?", "fetc:curr:ac?", "inst:nsel 2",
                       "fetc:volt:ac?", "fetc:curr:ac?", "inst:nsel 3", "fetc:volt:ac?", "fetc:curr:ac?"};
    QTest::newRow("three phase, phase B not ticked")
        << OutputMode::Ac << PhaseMode::Three << 120 << 1 << 1 << 0.3 << QList<int>{6} << QList<int>{1, 0, 1}
        << QStringList{"meas:freq?", "inst:nsel 1", "meas:curr:ampl:max?", "inst:nsel 3", "meas:curr:ampl:max?"};
    // A limit of 180 makes phase B drop out although its box is ticked, so the selection goes from
    // 1 to 3.
    QTest::newRow("split phase")
        << OutputMode::Ac << PhaseMode::Three << 180 << 1 << 1 << 0.3 << QList<int>{0} << abc
        << QStringList{"meas:freq?", "inst:nsel 1", "fetc:volt:ac?", "inst:nsel 3", "fetc:volt:ac?"};
    // Single-phase mode wins over the three ticked boxes: one set of readings, with no phase
    // selection sent.
    QTest::newRow("single phase on a three-phase source")
        << OutputMode::Ac << PhaseMode::Single << 120 << 1 << 1 << 0.3 << QList<int>{0, 1} << abc
        << QStringList{"meas:freq?", "fetc:volt:ac?", "fetc:curr:ac?"};
    QTest::newRow("no phase ticked") << OutputMode::Ac << PhaseMode::Three << 120 << 1 << 1 << 0.3 << all << QList<int>{0, 0, 0}
                                     << QStringList{"meas:freq?"};
}

void TestMeasurementPass::queriesFollowTheReadoutTable()
{
    QFETCH(OutputMode, mode);
    QFETCH(PhaseMode, threePhase);
    QFETCH(int, phaseLimit);
    QFETCH(int, voltAvg);
    QFETCH(int, currAvg);
    QFETCH(double, firmware);
    QFETCH(QList<int>, readouts);
    QFETCH(QList<int>, phases);
    QFETCH(QStringList, transcript);

    gOutputMode = mode;
    gThreePhase = threePhase;
    gPhaseLimit = phaseLimit;
    gVoltAverage = voltAvg;
    gCurrAverage = currAvg;
    gFirmwareRev = float(firmware);
    gLogSettings[0].Readout = {};
    for (int r : readouts)
        gLogSettings[0].Readout[size_t(r)] = true;
    for (int p = 0; p < 3; ++p)
        gLogSettings[0].Phase[size_t(p)] = phases[p];
    openWindow();

    QVERIFY(w->MeasData(nullptr));
    // The lines arrive over the network, so the log may lag behind MeasData. The comparison after
    // the wait also fails on reordered lines.
    QVERIFY(src->waitForLog(int(transcript.size())));
    QCOMPARE(src->log(), transcript);
    QVERIFY(!gMeasBusy);
    QCOMPARE(w->windowTitle(), QString("Measurements"));
    QCOMPARE(w->Freq->text(), mode == OutputMode::Dc ? QString("DC") : QString("60.00"));
}

void TestMeasurementPass::valuesFollowTheProgrammedOutput()
{
    gThreePhase = PhaseMode::Three;
    gPhaseLimit = 120;
    src->withState([](EmulatedSource::State& s) {
        // 230 V into 24 ohm is 9.583 A and 2.20 kVA; at the power factor of 0.8 set next, that
        // leaves 1.76 kW.
        s.out.phases[1].acVolt = 230;
        s.meas.powerFactor[1] = 0.8;
        s.out.phases[2].current = 2;  // 120 V into 24 ohm wants 5 A: held at 2 A
    });
    openWindow();
    QVERIFY(w->MeasData(nullptr));

    QCOMPARE(label(0, Readout::Voltage), QString("120.00"));
    QCOMPARE(label(0, Readout::Current), QString("5.000"));
    QCOMPARE(label(0, Readout::PhaseAngle), QString("0.0"));
    QCOMPARE(label(0, Readout::Power), QString("0.60"));  // kW as the source reports it
    QCOMPARE(label(0, Readout::ApparentPower), QString("0.60"));
    QCOMPARE(label(0, Readout::PowerFactor), QString("1.00"));
    QCOMPARE(label(0, Readout::PeakCurrent), QString("7.071"));
    QCOMPARE(label(0, Readout::CrestFactor), QString("1.41"));
    QCOMPARE(label(1, Readout::Voltage), QString("230.00"));
    QCOMPARE(label(1, Readout::Current), QString("9.583"));
    QCOMPARE(label(1, Readout::PhaseAngle), QString("120.0"));
    QCOMPARE(label(1, Readout::Power), QString("1.76"));
    QCOMPARE(label(1, Readout::ApparentPower), QString("2.20"));
    QCOMPARE(label(1, Readout::PowerFactor), QString("0.80"));
    QCOMPARE(label(2, Readout::Current), QString("2.000"));
    QCOMPARE(label(2, Readout::PhaseAngle), QString("240.0"));
    QCOMPARE(label(2, Readout::Power), QString("0.24"));
    QCOMPARE(w->Freq->text(), QString("60.00"));

    // The peak hold keeps the highest current until it is reset.
    src->withState([](EmulatedSource::State& s) { s.out.phases[0].acVolt = 60; });
    QVERIFY(w->MeasData(nullptr));
    QCOMPARE(label(0, Readout::Current), QString("2.500"));
    QCOMPARE(label(0, Readout::PeakCurrent), QString("7.071"));
    src->clearLog();
    w->cmdPeakzero_Click();
    // The button clears the labels itself, without waiting for another pass.
    QCOMPARE(label(0, Readout::PeakCurrent), QString("0.0"));
    QCOMPARE(label(2, Readout::PeakCurrent), QString("0.0"));
    QVERIFY(src->waitForLog(3));
    // Each reset uncouples the phases and names one, so it reaches that phase alone; the three
    // parts travel together as one line.
    QCOMPARE(src->log(), (QStringList{"inst:coup none;:inst:nsel 1;:meas:curr:ampl:res",
                                      "inst:coup none;:inst:nsel 2;:meas:curr:ampl:res",
                                      "inst:coup none;:inst:nsel 3;:meas:curr:ampl:res"}));
    // The resets above left the phases uncoupled; this restores the coupling before the next pass.
    src->withState([](EmulatedSource::State& s) { s.out.coupled = true; });
    QVERIFY(w->MeasData(nullptr));
    QCOMPARE(label(0, Readout::PeakCurrent), QString("3.536"));

    // With the output relay open every reading is 0.
    src->withState([](EmulatedSource::State& s) { s.out.outputOn = false; });
    QVERIFY(w->MeasData(nullptr));
    QCOMPARE(label(1, Readout::Voltage), QString("0.00"));
    QCOMPARE(label(1, Readout::Current), QString("0.000"));
    QCOMPARE(label(1, Readout::Power), QString("0.00"));
}

void TestMeasurementPass::averagingShowsTheMean()
{
    gVoltAverage = 3;
    gCurrAverage = 2;
    gLogSettings[0].Readout = {1, 1, 0, 0, 0, 0, 0, 0, 0};
    // The uneven list tells a mean from a single reading: the average 124 is neither the first,
    // 120, the middle, 123, nor the last, 129.
    src->withState([](EmulatedSource::State& s) { s.meas.deviations = {0, 3, 9}; });
    openWindow();
    QVERIFY(w->MeasData(nullptr));
    // Volts: 120, 123, 129; amperes: 5 + 0, 5 + 3.
    QCOMPARE(label(0, Readout::Voltage), QString("124.00"));
    QCOMPARE(label(0, Readout::Current), QString("6.500"));
}

void TestMeasurementPass::apparentPowerNotBelowRealPower()
{
    gLogSettings[0].Readout = {0, 0, 0, 1, 1, 0, 0, 0, 0};
    // An impossible pair, since real power cannot exceed apparent power. The pass shows the larger
    // value in the apparent power label: 100 in place of the 95 read.
    src->overrideReply("fetc:pow:ac?", "100.0");
    src->overrideReply("fetc:pow:ac:app?", "95.0");
    openWindow();
    QVERIFY(w->MeasData(nullptr));
    QCOMPARE(label(0, Readout::Power), QString("100.00"));
    QCOMPARE(label(0, Readout::ApparentPower), QString("100.00"));

    // Without the real power readout the apparent power stands as read.
    w->chkReadout[3]->setChecked(false);
    QVERIFY(w->MeasData(nullptr));
    QCOMPARE(label(0, Readout::ApparentPower), QString("95.00"));
}

void TestMeasurementPass::lineToLineVoltages_data()
{
    QTest::addColumn<int>("phaseLimit");
    QTest::addColumn<double>("angleB");
    QTest::addColumn<double>("angleC");
    QTest::addColumn<QStringList>("expected");  // Vac, Vab, Vbc
    QTest::addColumn<QLocale::Language>("workstation");
    // The voltage between two phases is the length of their difference: sqrt(120 x 120 + 120 x 120
    // - 2 x 120 x 120 x cos 120) = 207.85. Phases at 240 and 120 degrees are 120 degrees apart as
    // well.
    QTest::newRow("three phase 0/240/120") << 120 << 240.0 << 120.0 << QStringList{"207.85", "207.85", "207.85"}
                                           << QLocale::C;
    // The displayed voltages are read back in the workstation's notation.
    QTest::newRow("three phase 0/240/120, comma workstation")
        << 120 << 240.0 << 120.0 << QStringList{"207,85", "207,85", "207,85"} << QLocale::German;
    // Phase B is not offered: its label keeps its text, and Vab and Vbc are not computed.
    QTest::newRow("split phase 0/180") << 180 << 0.0 << 180.0 << QStringList{"240.00", "0.0", "0.0"} << QLocale::C;
}

void TestMeasurementPass::lineToLineVoltages()
{
    QFETCH(int, phaseLimit);
    QFETCH(double, angleB);
    QFETCH(double, angleC);
    QFETCH(QStringList, expected);
    QFETCH(QLocale::Language, workstation);
    // Comes after init has set the C locale and before the window opens, so reading the labels
    // back and writing the results share one separator.
    QLocale::setDefault(QLocale(workstation));
    gThreePhase = PhaseMode::Three;
    gPhaseLimit = phaseLimit;
    gShowLineVoltage = true;
    // The angles come from the program's settings, not from the source: phase angle is not among
    // the readouts asked, and the split-phase row gets 240 V from 120 V + 120 V at 180 degrees.
    gPhaseSettings[1].PhaseAngle = float(angleB);
    gPhaseSettings[2].PhaseAngle = float(angleC);
    gLogSettings[0].Readout = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    openWindow();
    QVERIFY(w->MeasData(nullptr));
    QStringList got;
    for (QLabel* l : w->lblLineVoltage)
        got << l->text();
    QCOMPARE(got, expected);
}

void TestMeasurementPass::skippedWhileWattHourMeterReads()
{
    openWindow();
    const QString before = label(0, Readout::Voltage);
    gWhmBusy = true;
    // A skipped pass is no failure: MeasData still returns true, and the caption tells the
    // operator why the values stand.
    QVERIFY(w->MeasData(nullptr));
    QCOMPARE(w->windowTitle(), QString("Waiting for WHM Meas"));
    QVERIFY(!gMeasBusy);
    QCOMPARE(label(0, Readout::Voltage), before);
    // Gives a query sent by mistake time to reach the source's log before the log is checked to be
    // empty.
    QTest::qWait(20);
    QVERIFY(src->log().isEmpty());

    gWhmBusy = false;
    QVERIFY(w->MeasData(nullptr));
    QCOMPARE(w->windowTitle(), QString("Measurements"));
    QCOMPARE(label(0, Readout::Voltage), QString("120.00"));
}

// Readings that did not come are blank, never 0.00 nor the pass before's;
// the first unanswered query has the link put back in step with the probe,
// and the probe unanswered too marks the source silent (one box): nothing
// more is asked.
void TestMeasurementPass::silentSourceReadsBlank()
{
    SetLanTimeout(100);  // a silent source costs 0.1 s per query here
    gLogSettings[0].Readout = {1, 0, 1, 0, 0, 0, 0, 0, 0};
    openWindow();
    // An old value in the label, so that the blank found later is the pass's own work.
    w->valueLabel(0, Readout::Voltage)->setText("120.00");
    src->setNoReply(true);
    QVERIFY(w->MeasData(nullptr));
    QCOMPARE(label(0, Readout::Voltage), QString());
    QCOMPARE(label(0, Readout::PhaseAngle), QString());
    QCOMPARE(w->Freq->text(), QString());
    // Two lines in all: the frequency query that went unanswered and the probe. Voltage and phase
    // angle are not asked, yet their labels are blank.
    QCOMPARE(src->log(), (QStringList{"meas:freq?", exchange::ProbeLine(1)}));
    QCOMPARE(dlg->shown.size(), 1);
    QVERIFY(dlg->shown.first().text.startsWith("The AC source stopped answering"));
}

void TestMeasurementPass::averagingCountBelowOne()
{
    gVoltAverage = 0;  // only an edited settings file gives this
    gLogSettings[0].Readout = {1, 1, 0, 0, 0, 0, 0, 0, 0};
    openWindow();
    w->valueLabel(0, Readout::Voltage)->setText("120.00");
    QVERIFY(w->MeasData(nullptr));
    QCOMPARE(dlg->messages(), QStringList{"Division by zero"});
    QCOMPARE(dlg->shown.first().caption, QString("Torvimo"));
    QCOMPARE(label(0, Readout::Voltage), QString());  // no mean: blank, not 0.00
    QCOMPARE(label(0, Readout::Current), QString("5.000"));  // the pass went on
    // No voltage query goes out with a count of 0, while the current, averaged by its own count,
    // is fetched as usual.
    QCOMPARE(src->log(), (QStringList{"meas:freq?", "fetc:curr:ac?"}));
}

void TestMeasurementPass::framesAndBusyFlagAroundTheReadings()
{
    RecordingView view(src);
    // Starts from the program's state and then fixes what the expected line depends on: phase A,
    // voltage and current, over the link.
    PassSetup s = passSetupFromState();
    s.phases = {true, false, false};
    s.readouts = {true, true, false, false, false, false, false, false, false};
    s.linked = true;
    for (auto& v : view.values)
        v.fill("0.0");
    MeasurementPass pass;
    // The true asks for a log line, which comes back as the result; the simulated tests pass
    // false.
    const auto line = pass.run(view, s, true, QDateTime(QDate(2026, 1, 5), QTime(10, 0, 0)));
    // The three lines are frequency, voltage and current: the controls are locked before the first
    // query and released after the last.
    QCOMPARE(view.events, (QStringList{"caption Measurements", "frames off after 0 lines", "frames on after 3 lines"}));
    QVERIFY(view.busyWhileReading);
    QCOMPARE(view.mostVisible, 1);  // one indicator at a time
    QCOMPARE(view.visible, 0);      // all hidden afterwards
    QVERIFY(!gMeasBusy);
    QVERIFY(line);
    QCOMPARE(*line, QString("01-05-2026\t10:00:00\t60.00\t120.00\t5.000"));

    // Skipped for the meter: the frames are given back, nothing is read.
    view.events.clear();
    gWhmBusy = true;
    // No line comes back although one was asked for, so a skipped pass leaves nothing to log.
    QVERIFY(!pass.run(view, s, true, QDateTime::currentDateTime()));
    QCOMPARE(view.events, (QStringList{"caption Waiting for WHM Meas", "frames on after 3 lines"}));
    gWhmBusy = false;
}

// ------------------------------------------------------- simulated source

// The peak-current reset goes to every ticked phase, also to one whose box
// a change to single-phase mode has disabled, each with its own prefix.
void TestMeasurementPass::peakResetGoesToEveryTickedPhase()
{
    gThreePhase = PhaseMode::Three;
    gPhaseLimit = 120;
    // Opening in three-phase mode leaves the boxes ticked; the change to single phase then
    // disables B without unticking it.
    openWindow();
    gThreePhase = PhaseMode::Single;
    w->Form_Activate();
    QVERIFY(!w->chkPhase[1]->isEnabled() && w->chkPhase[1]->isChecked());
    for (int p = 0; p < 3; ++p)
        w->valueLabel(p, Readout::PeakCurrent)->setText("7.000");
    w->cmdPeakzero_Click();
    QVERIFY(src->waitForLog(3));
    QCOMPARE(src->log(), (QStringList{"inst:coup none;:inst:nsel 1;:meas:curr:ampl:res",
                                      "inst:coup none;:inst:nsel 2;:meas:curr:ampl:res",
                                      "inst:coup none;:inst:nsel 3;:meas:curr:ampl:res"}));
    for (int p = 0; p < 3; ++p)
        QCOMPARE(label(p, Readout::PeakCurrent), QString("0.0"));
}

void TestMeasurementPass::simulatedSource()
{
    FakeClock fc;
    // No source is needed: the pass makes up its readings, and the recorded events show what it
    // would have asked.
    RecordingView view(nullptr);
    for (auto& v : view.values)
        v.fill("0.0");
    PassSetup s = passSetupFromState();
    s.linked = false;
    s.threePhase = false;
    s.phases = {true, false, false};
    s.readouts.fill(true);
    s.program[0].acVolt = 230;
    s.program[0].currLimit = 5;
    s.program[0].phaseAngle = 0;
    s.program[0].dcOffset = 10;
    // Captured by reference below, so a later change of r changes the draws of the same pass
    // object.
    double r = 0.5;
    MeasurementPass pass([&r] { return r; });
    QVERIFY(!pass.run(view, s, false, fc.now()));
    const auto& v = view.values[0];
    QCOMPARE(v[0], QString("230.00"));
    QCOMPARE(v[1], QString("4.500"));
    QCOMPARE(v[2], QString("0.0"));
    QCOMPARE(v[3], QString("879.75"));  // W: 4.5 A x 230 V x 0.85
    QCOMPARE(v[4], QString("879.75"));
    QCOMPARE(v[5], QString("0.85"));
    QCOMPARE(v[6], QString("14.400"));  // 4.5 A x 3.2
    QCOMPARE(v[7], QString("3.20"));
    // 23 V is 10 percent of the 230 V programmed; the offset setting of 10 is not shown as 10 V.
    QCOMPARE(v[8], QString("23.00"));
    // The echo: each would-be query with the made-up reply (power in kW).
    QCOMPARE(view.events, (QStringList{"caption Measurements", "meas:freq? -> 60.00", "fetc:volt:ac? -> 230.00",
                                       "fetc:curr:ac? -> 4.50", "fetc:phas? -> 0.0", "fetc:pow:ac? -> 0.880",
                                       "fetc:pow:ac:app? -> 0.880", "fetc:pow:ac:pfac? -> 0.85",
                                       "meas:curr:ampl:max? -> 14.400", "fetc:curr:cres? -> 3.20",
                                       "fetc:volt:dc? -> 23.00"}));
    QCOMPARE(pass.simulatedPeaks()[0], 14.4f);

    // The hold only grows until it is reset.
    r = 0.0;
    QVERIFY(!pass.run(view, s, false, fc.now()));
    // The second pass draws 0, which lowers the current to 4.475 A, but the held peak does not
    // follow.
    QCOMPARE(v[6], QString("14.400"));
    QCOMPARE(v[1], QString("4.475"));
    pass.resetSimulatedPeaks();
    QCOMPARE(pass.simulatedPeaks()[0], 0.0f);

    // The window's echo goes to the bus monitor, with the pause of a query.
    BusTrace::instance().load();
    gMonitorCommands = true;
    gMonitorResponses = true;
    const quint64 t0 = fc.ms;
    frmMeas::ShowSimulatedTraffic("fetc:volt:ac?", "230.00", 50);
    // The pause passes on the fake clock, so the test itself does not wait 50 ms.
    QVERIFY(fc.ms - t0 >= 50);
    QCOMPARE(BusTrace::instance().lines(), (QStringList{"fetc:volt:ac?", "<-- 230.00"}));
}

void TestMeasurementPass::simulatedRanges_data()
{
    QTest::addColumn<double>("r");
    QTest::newRow("low") << 0.0;
    // Just below 1, the upper end of a draw from 0 up to but not including 1.
    QTest::newRow("high") << 0.999999;
}

void TestMeasurementPass::simulatedRanges()
{
    QFETCH(double, r);
    FakeClock fc;
    RecordingView view(nullptr);
    PassSetup s = passSetupFromState();
    s.linked = false;
    s.phases = {true, false, false};
    s.readouts = {true, true, false, false, false, false, true, false, false};
    s.program[0].acVolt = 230;
    s.program[0].currLimit = 5;
    MeasurementPass pass([r] { return r; });
    pass.run(view, s, false, fc.now());
    const double i = view.values[0][1].toDouble();
    const double v = view.values[0][0].toDouble();
    const double pk = view.values[0][6].toDouble();
    // 4.5 A give or take 0.025 A for a 5 A limit; the voltage below is 230 V within 0.5 percent,
    // or 1.15 V.
    QVERIFY(i >= 4.475 && i <= 4.525);
    QVERIFY(v >= 228.85 && v <= 231.15);
    // The peak lies between 2.7 and 3.7 times the current; 0.01 covers the rounding of both texts
    // to three decimals.
    QVERIFY(pk >= 2.7 * i - 0.01 && pk <= 3.7 * i + 0.01);
}

QTEST_MAIN(TestMeasurementPass)
#include "tst_measurementpass.moc"

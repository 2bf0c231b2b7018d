/*
 * Checks modulation without its window: list lines built from a record, corrected entries, limit
 * checks, the .mod file and whole runs against an emulated source. Records are filled by position
 * as average, depth, rate, run time and phases. The run tests create a ListFixture, set the
 * globals the run depends on, pass a RunView and a record to ModulationRunner::start, then compare
 * the fixture's log. start works through the run before it returns, so the log, the view's
 * callbacks and the globals can be compared straight after it. Command order and number formats
 * are part of the expected result.
 */
#include "ListFixture.h"
#include <QtTest>
#include <QTemporaryDir>
#include <transients/Modulation.h>
#include "ModulationLimits.h"

using namespace modulation;

namespace {
ModulationLimits acLimits() { return acModulationLimits(); }
// An empty optional means the check passed, so a wrongly accepted entry shows up as "accepted" in
// the failed comparison instead of as an empty text.
QString msg(const std::optional<QString>& o) { return o.value_or(QStringLiteral("accepted")); }
// The file is closed, and so flushed, when f leaves scope; a caller can load it at once. A failing
// QVERIFY here returns only from this helper, and the calling test goes on.
void writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}
}  // namespace

// The modulation list, its entry corrections and checks, the .mod file and a
// run against the emulated source.
class TestModulation : public QObject {
    Q_OBJECT
private slots:
    // Each point of the list lasts half a period, so dwell is 0.5 / rate: 10 Hz gives 0.05 s. The
    // count is rate times run time, 10 x 5 = 50. The slew spans the whole swing of twice the depth
    // in the dwell less 1 ms; at 500 Hz that would leave nothing, so the full dwell of 0.001 s is
    // used.
    void listLines_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<float>("average");
        QTest::addColumn<float>("depth");
        QTest::addColumn<float>("rate");
        QTest::addColumn<int>("runTime");
        QTest::addColumn<QString>("line");
        // slew = 12 / 0.049 + 0.0001
        QTest::newRow("voltage 120+-6 at 10 Hz") << 0 << 120.f << 6.f << 10.f << 5
                                                 << "list:volt 126.0,114.0;:list:volt:slew 244.8981;:list:dwell 0.05000;:list:coun 50";
        // dwell 0.001 s: slew = 2 x 6 / 0.001 + 0.0001
        QTest::newRow("rate 500") << 0 << 120.f << 6.f << 500.f << 1
                                  << "list:volt 126.0,114.0;:list:volt:slew 12000.0001;:list:dwell 0.00100;:list:coun 500";
        // 0.01 Hz for 1 s makes 0.01 periods, raised to a count of 1. The dwell is 0.5 / 0.01 = 50
        // s, and the slew 5 / 49.999 + 0.0001 rounds to 0.1001.
        QTest::newRow("frequency, count at least 1")
            << 1 << 60.f << 2.5f << 0.01f << 1
            << "list:freq 62.50,57.50;:list:freq:slew 0.1001;:list:dwell 50.00000;:list:coun 1";
    }
    void listLines()
    {
        QFETCH(int, tab);
        QFETCH(float, average);
        QFETCH(float, depth);
        QFETCH(float, rate);
        QFETCH(int, runTime);
        QFETCH(QString, line);
        // The phase selection of 7 leaves no trace in the line; a run selects the phases with
        // commands of its own.
        ModulationRec r{average, depth, rate, runTime, 7};
        QCOMPARE(tab == 0 ? BuildVoltageModList(r) : BuildFrequencyModList(r), line);
    }

    void entryCorrections()
    {
        // The expected texts below are written with a point, so the notation is fixed first.
        gDecimalChar = '.';
        // Higher rates snap to certain values, not simply to the nearest: 300 goes up to 500
        // although 225 is closer, while 230 goes down to 225. A lower rate such as 55.5 keeps its
        // value.
        QCOMPARE(NormalizeModRate("300"), QString("500.00"));
        QCOMPARE(NormalizeModRate("105"), QString("100.00"));
        QCOMPARE(NormalizeModRate("150"), QString("150.00"));
        QCOMPARE(NormalizeModRate("0"), QString("0.01"));
        QCOMPARE(NormalizeModRate("55.5"), QString("55.50"));
        QCOMPARE(NormalizeModRate("1.234"), QString("1.23"));  // the decimals it is saved with
        QCOMPARE(NormalizeModRate("230"), QString("225.00"));
        QCOMPARE(NormalizeRunTime("0"), QString("1"));
        QCOMPARE(NormalizeRunTime("40000"), QString("32000"));
        // Only a true zero is raised to 1. 0.4 is not zero, and dropping its fraction afterwards
        // leaves 0, which start has to deal with. The sign is dropped as well, so -2.5 becomes 2.
        QCOMPARE(NormalizeRunTime("0.4"), QString("0"));
        QCOMPARE(NormalizeRunTime("-2.5"), QString("2"));
        // 6.25 lies exactly halfway and is expected as 6.2, not 6.3. 1.005 has no exact binary
        // form and is held slightly below, hence 1.00.
        QCOMPARE(NormalizeModDepth("-6.25", Tab::Voltage), QString("6.2"));
        QCOMPARE(NormalizeModDepth("1.005", Tab::Frequency), QString("1.00"));
    }

    void checks()
    {
        ModulationLimits l = acLimits();
        // The lowered limit puts the sums close to the edge: 235 + 20 = 255 is over 250, while 240
        // + 10 = 250 further down just fits.
        l.acVoltHigh = 250;
        QCOMPARE(msg(CheckVoltageModulation({235, 20, 10, 1, 1}, l)),
                 QString("Data entry error. Requested voltage\r\nmodulation will exceed voltage range limit."));
        // The average is judged before the peak: 260 + 1 is over the limit too, but the message
        // names the average.
        QCOMPARE(msg(CheckVoltageModulation({260, 1, 10, 1, 1}, l)),
                 QString("Data entry error. Requested average\r\nvoltage exceeds voltage range limit."));
        // 5 - 6 would take the low point below zero, so the depth may not exceed the average.
        QCOMPARE(msg(CheckVoltageModulation({5, 6, 10, 1, 1}, l)),
                 QString("Data entry error. Requested modulation\r\ndepth exceeds average voltage."));
        QVERIFY(!CheckVoltageModulation({230, 20, 10, 1, 1}, acLimits()));
        QVERIFY(!CheckVoltageModulation({240, 10, 10, 1, 1}, l));  // equality passes
        // DC mode checks the DC range: 350 V DC is within the 400 V DC high
        // range although above the 300 V AC one, and 250 V DC exceeds the
        // 200 V DC low range although within the AC one.
        l = acLimits();
        l.dcMode = true;
        QVERIFY(!CheckVoltageModulation({350, 10, 10, 1, 1}, l));
        // With the low DC range the peak decides again: 140 + 70 = 210 is over 200, and 140 + 60 =
        // 200 passes as equal.
        l.highRange = false;
        QVERIFY(CheckVoltageModulation({140, 70, 10, 1, 1}, l));
        QVERIFY(!CheckVoltageModulation({140, 60, 10, 1, 1}, l));
        l = acLimits();
        // Here too the average comes first: 40 is already too low by itself, so its message wins
        // over the one for 40 - 1 = 39.
        QCOMPARE(msg(CheckFrequencyModulation({40, 1, 1, 1, 1}, l)),
                 QString("Data entry error. Requested average frequency\r\nis outside AC source frequency range."));
        // The average of 1195 is allowed, but the peak of 1205 is not.
        QCOMPARE(msg(CheckFrequencyModulation({1195, 10, 1, 1, 1}, l)),
                 QString("Data entry error. Requested frequency modulation\r\nis above AC source frequency range high limit."));
        // 50 is allowed as an average, but its low point of 40 is not; 60 - 15 = 45 below is
        // accepted.
        QCOMPARE(msg(CheckFrequencyModulation({50, 10, 1, 1, 1}, l)),
                 QString("Data entry error. Requested frequency modulation\r\nis below AC source frequency range low limit."));
        QVERIFY(!CheckFrequencyModulation({60, 15, 1, 1, 1}, l));
    }

    void fileRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("test.mod");
        // The two phase values differ to show that only the voltage section stores one: the
        // expected file has no phase line under frequency, and the f2 checks leave it out.
        ModulationRec v{120.5f, 6.f, 12.5f, 30, 5}, f{400.f, 2.5f, 0.5f, 7, 1};
        QCOMPARE(SaveModulationFile(path, v, f), QString());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared byte for byte, which fixes the key order, the CR LF line ends and the decimals
        // of each value: one for the voltage and its depth, two for rates and the frequency
        // values.
        QCOMPARE(file.readAll(), QByteArray("[Voltage_Modulation]\r\nAverage_Voltage=120.5\r\nDepth=6.0\r\n"
                                            "Repetition_Rate=12.50\r\nRun_Time=30\r\nPhase_Selection=5\r\n"
                                            "[Frequency_Modulation]\r\nNominal_Frequency=400.00\r\nDepth=2.50\r\n"
                                            "Repetition_Rate=0.50\r\nRun_Time=7\r\n"));
        ModulationRec v2, f2;
        QVERIFY(LoadModulationFile(path, v2, f2));
        QCOMPARE(v2.average, 120.5f);
        QCOMPARE(v2.depth, 6.f);
        QCOMPARE(v2.rate, 12.5f);
        QCOMPARE(v2.runTime, 30);
        QCOMPARE(v2.phases, 5);
        QCOMPARE(f2.average, 400.f);
        QCOMPARE(f2.depth, 2.5f);
        QCOMPARE(f2.rate, 0.5f);
        QCOMPARE(f2.runTime, 7);
        // A finished save leaves no .tmp file beside the saved one.
        QVERIFY(!QFile::exists(path + ".tmp"));

        // Cut short inside a value: refused whole, by name.
        const QString cut = dir.filePath("cut.mod");
        // No line end follows "Depth=1", so the value could be the start of a longer one such as
        // 11.5. The later text differs only by its final line end and is accepted.
        writeText(cut, "[Voltage_Modulation]\r\nAverage_Voltage=230.0\r\nDepth=1");
        QString cutError;
        // A copy of the record before the refused load, to show that the average of 230 in the cut
        // file did not get through.
        const ModulationRec held = v2;
        QVERIFY(!LoadModulationFile(cut, v2, f2, &cutError));
        QVERIFY2(cutError.contains("\"cut.mod\"") && cutError.contains("cut short"), qPrintable(cutError));
        QCOMPARE(v2.average, held.average);
        // Keys missing from a file of its kind read as their defaults, the
        // frequency run time 60.
        writeText(cut, "[Voltage_Modulation]\r\nAverage_Voltage=230.0\r\nDepth=1\r\n");
        // v2 still holds rate 12.5, run time 30 and phases 5 from the round trip. The defaults
        // found below show that missing keys overwrite old values instead of leaving them.
        QVERIFY(LoadModulationFile(cut, v2, f2));
        QCOMPARE(v2.average, 230.f);
        QCOMPARE(v2.depth, 1.f);
        QCOMPARE(v2.rate, 0.f);
        QCOMPARE(v2.runTime, 60);
        QCOMPARE(v2.phases, 1);
        QCOMPARE(f2.average, 0.f);
        QCOMPARE(f2.runTime, 60);

        // A file that cannot be read leaves the records alone.
        ModulationRec keep{1, 2, 3, 4, 2};
        QString err;
        QVERIFY(!LoadModulationFile(dir.filePath("missing.mod"), keep, f2, &err));
        QVERIFY(!err.isEmpty());
        QCOMPARE(keep.phases, 2);
        QCOMPARE(keep.average, 1.f);
    }

    // Stored files: a whole one, and one cut short in the voltage section,
    // which is refused (it ends inside a key).
    void fixtures()
    {
        ModulationRec v, f;
        QVERIFY(LoadModulationFile(QFINDTESTDATA("fixtures/modulation.mod"), v, f));
        QCOMPARE(v.average, 230.f);
        QCOMPARE(v.depth, 11.5f);
        QCOMPARE(v.rate, 8.f);
        QCOMPARE(v.runTime, 20);
        QCOMPARE(v.phases, 3);
        QCOMPARE(f.average, 50.f);
        QCOMPARE(f.depth, 0.5f);
        QCOMPARE(f.rate, 1.f);
        QCOMPARE(f.runTime, 10);
        // v and f keep the values of the whole file loaded before; the checks after this refusal
        // rely on that.
        QVERIFY(!LoadModulationFile(QFINDTESTDATA("fixtures/modulation_cut.mod"), v, f));
        QCOMPARE(v.runTime, 20);
        QCOMPARE(f.average, 50.f);
        // Run times beyond what the entry box takes are brought within it on
        // loading, and saved again as such.
        QVERIFY(LoadModulationFile(QFINDTESTDATA("fixtures/modulation_huge_time.mod"), v, f));
        QCOMPARE(v.runTime, MaxRunTime);
        QCOMPARE(f.runTime, MaxRunTime);
        QTemporaryDir dir;
        const QString again = dir.filePath("again.mod");
        QCOMPARE(SaveModulationFile(again, v, f), QString());
        ModulationRec v2, f2;
        QVERIFY(LoadModulationFile(again, v2, f2));
        QCOMPARE(v2.runTime, MaxRunTime);
        QCOMPARE(f2.runTime, MaxRunTime);
        // The box's text: never an out-of-range conversion.
        QCOMPARE(RunTimeFromText("2147483647"), MaxRunTime);
        // The sign is dropped, and the size is limited before it becomes an int, which could not
        // hold 1E30.
        QCOMPARE(RunTimeFromText("-1E30"), MaxRunTime);
        QCOMPARE(RunTimeFromText("12.9"), 12);
        // Text that is no number reads as 0, the run time that start raises to one second.
        QCOMPARE(RunTimeFromText("abc"), 0);
    }

    // The worked example: 120 V +-6 V at 10 Hz for 5 s on all three phases.
    void runVoltageAllPhases()
    {
        ListFixture fx;
        // An open output relay makes the run switch the output on first, hence "outp 1" at the
        // head of the log. The runs that begin with it closed have no such line.
        gOutputOn = RelayState::Open;
        QList<int> progress;
        QStringList statuses;
        RunView view;
        view.progress = [&](int v) { progress << v; };
        view.status = [&](const QString& s) { statuses << s; };
        ModulationRunner runner(view);
        ModulationRec r{120, 6, 10, 5, 7};
        QVERIFY(runner.start(Tab::Voltage, r, acLimits()));
        // The parameter not modulated is fixed first, and the list is sent and checked with
        // "syst:err? " before the trigger is set up. The output starts from the low point, 120 - 6
        // = 114, because the list begins with the high one. After "abort" the average is restored
        // before the voltage leaves list mode.
        QCOMPARE(fx.log(), QStringList({"outp 1", "list:rep 0", "list:ttlt 0", "freq:mode fix;:freq:slew:mode fix",
                                        "inst:coup all", "volt:mode list", "volt:slew:mode list",
                                        "list:volt 126.0,114.0;:list:volt:slew 244.8981;:list:dwell 0.05000;:list:coun 50",
                                        "syst:err? ",
                                        "trig:tran:source imm;:list:step auto;:trig:coun none",
                                        ":init:cont 0;:trig:sync:phas 0;:trig:sync:sour phas",
                                        "inst:coup all;:volt 114.0", ":init", "abort",
                                        "inst:coup all;:inst:coup all;:volt 120.0", "abort", "syst:err? ",
                                        "volt:mode fix;:volt:slew:mode fix"}));
        // One call at the start, one for each of the five seconds and a final 0 that clears the
        // display.
        QCOMPARE(progress, QList<int>({0, 1, 2, 3, 4, 5, 0}));
        QCOMPARE(statuses, QStringList({"Modulation started", "Modulation run time completed"}));
        QCOMPARE(gOutputOn, RelayState::Closed);
        // The stored settings end at the average, not at the start level of 114.
        for (const auto& p : gPhaseSettings)
            QCOMPARE(p.ACVolt, 120.f);
        QVERIFY(fx.dlg->messages().isEmpty());
    }

    // The frequency run: its start level is the list's low point, with two
    // decimals; at its end the source returns to the average as the front
    // panel holds a steady frequency, with one decimal, and the program's
    // frequency is the one the source took.
    void runFrequencyReturnsToTheAverage_data()
    {
        QTest::addColumn<float>("average");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("restore");
        QTest::addColumn<double>("restored");
        // slew = 5 / 0.049 + 0.0001
        QTest::newRow("400.04 Hz") << 400.04f
                                   << "list:freq 402.54,397.54;:list:freq:slew 102.0409;:list:dwell 0.05000;:list:coun 10"
                                   << "freq 397.54" << "freq 400.0" << 400.0;
        // This average rounds up to 60.1 and the one before rounds down to 400.0, so cutting off
        // the second decimal would fail here.
        QTest::newRow("60.06 Hz") << 60.06f
                                  << "list:freq 62.56,57.56;:list:freq:slew 102.0409;:list:dwell 0.05000;:list:coun 10"
                                  << "freq 57.56" << "freq 60.1" << 60.1;
    }
    void runFrequencyReturnsToTheAverage()
    {
        QFETCH(float, average);
        QFETCH(QString, list);
        QFETCH(QString, start);
        QFETCH(QString, restore);
        QFETCH(double, restored);
        ListFixture fx;
        gOutputOn = RelayState::Closed;
        QStringList statuses;
        RunView view;
        view.status = [&](const QString& s) { statuses << s; };
        ModulationRunner runner(view);
        // Phase selection 1 has no effect on a frequency run: no "inst:" line is expected in the
        // log.
        ModulationRec r{average, 2.5, 10, 1, 1};
        QVERIFY(runner.start(Tab::Frequency, r, acLimits()));
        QCOMPARE(fx.log(), QStringList({"list:rep 0", "list:ttlt 0", "volt:mode fix;:volt:slew:mode fix",
                                        "freq:mode list", "freq:slew:mode list", list, "syst:err? ",
                                        "trig:tran:source imm;:list:step auto;:trig:coun none",
                                        ":init:cont 0;:trig:sync:phas 0;:trig:sync:sour phas", start, ":init",
                                        "abort", restore, "abort", "syst:err? ", "freq:mode fix;:freq:slew:mode fix"}));
        QCOMPARE(statuses.last(), QString("Modulation run time completed"));
        // The emulated source's own state and the program's global must both hold the rounded
        // value, so 400.04 staying in gFrequency would fail.
        QCOMPARE(fx.src->state().out.frequency, restored);
        QCOMPARE(gFrequency, float(restored));
        QVERIFY(fx.dlg->messages().isEmpty());
    }

    // A run time of 0 (as read from a file) is raised to one second, so the
    // count-down ends; phase B alone is selected with its own lines; in DC
    // mode the sync part and ":volt" give way.
    void runZeroTimeSinglePhaseDc()
    {
        ListFixture fx;
        // DC mode is set in three places that have to agree: the emulated source, gOutputMode and
        // the limits passed to start.
        fx.src->withState([](EmulatedSource::State& s) { s.out.mode = "DC"; });
        gOutputOn = RelayState::Closed;
        gOutputMode = OutputMode::Dc;
        ModulationLimits l = acLimits();
        l.dcMode = true;
        int ticks = 0;
        RunView view;
        view.progress = [&](int) { ++ticks; };
        ModulationRunner runner(view);
        ModulationRec r{50, 5, 10, 0, 2};
        QVERIFY(runner.start(Tab::Voltage, r, l));
        // start writes the raised run time back into the caller's record, which is why r is not
        // const.
        QCOMPARE(r.runTime, 1);
        // The count of 10 is 10 Hz times the raised one second. Phase B is selected again just
        // before its start level, whereas the return to 50 V goes out with all phases coupled.
        QCOMPARE(fx.log(), QStringList({"list:rep 0", "list:ttlt 0", "freq:mode fix;:freq:slew:mode fix",
                                        "inst:coup none;:inst:nsel 2", "volt:mode list", "volt:slew:mode list",
                                        "list:volt 55.0,45.0;:list:volt:slew 204.0817;:list:dwell 0.05000;:list:coun 10",
                                        "syst:err? ",
                                        "trig:tran:source imm;:list:step auto;:trig:coun none", ":init:cont 0",
                                        "inst:coup none;:inst:nsel 2;:volt:dc 45.0", ":init", "abort",
                                        "inst:coup all;:inst:coup all;:volt:dc 50.0", "abort", "syst:err? ",
                                        "volt:mode fix;:volt:slew:mode fix"}));
        // A one-second run reports 0, 1 and the closing 0.
        QCOMPARE(ticks, 3);
        // The array counts from 0, so index 1 is the phase addressed as "inst:nsel 2".
        QCOMPARE(gPhaseSettings[1].DCVolt, 50.f);
    }

    // Refused entries send nothing and say why.
    void refusedStart()
    {
        ListFixture fx;
        QStringList statuses;
        RunView view;
        view.status = [&](const QString& s) { statuses << s; };
        ModulationRunner runner(view);
        // The voltage entries are those of the accepted run; only the missing phase selection
        // causes the refusal.
        ModulationRec r{120, 6, 10, 5, 0};
        QVERIFY(!runner.start(Tab::Voltage, r, acLimits()));
        // 60 - 30 = 30 Hz falls below the range, so this one is refused by the limit check
        // although a phase is selected.
        ModulationRec f{60, 30, 1, 5, 1};
        QVERIFY(!runner.start(Tab::Frequency, f, acLimits()));
        // Both refusals come before the first command, so not even the output is switched on.
        QVERIFY(fx.log().isEmpty());
        QCOMPARE(statuses, QStringList({"Modulation aborted, no phase selected.",
                                        "Modulation aborted, data entry conflict."}));
        QCOMPARE(fx.dlg->messages().size(), 2);
    }
};

// Supplies main, which runs the private slots as tests. The moc output is included after the class
// because a Q_OBJECT class defined in a .cpp file needs its definition in view there.
QTEST_MAIN(TestModulation)
#include "tst_modulation.moc"

/*
 * Checks the free functions in the panel namespace that turn front panel settings into slider
 * spans, entry ranges, current limits, instrument commands, captions and item visibility, with no
 * window opened. Some functions get their input as arguments, others read it from the program's
 * g... globals, so a test writes those globals before the call. Qt Test runs init() ahead of each
 * test function and each data row, which puts the shared state back to one known start. A slot
 * ending in _data fills a table, and the slot of the same name runs once per row and fetches the
 * columns by name.
 */
#include <QtTest>
#include <core/SourceState.h>
#include <mainwindow/PanelLogic.h>

// The front panel's window-less rules.
class TestPanelLogic : public QObject {
    Q_OBJECT

    static void limits()
    {
        // Expected values further down are worked out from these numbers: 150 V gives the slider
        // end 1500, 400 V gives 4000, and 5 A is the base of the current limits. Changing one here
        // means recalculating those rows.
        gAcVoltLimitLow = 150;
        gAcVoltLimitHigh = 300;
        gDcVoltLimitLow = 200;
        gDcVoltLimitHigh = 400;
        gCurrentLimit = 5;
    }

private slots:
    void init()
    {
        // The reset comes first, so that it cannot undo the decimal character and limits set after
        // it. Rows that change either, as the caption rows do, are covered by the next init().
        ResetSourceStateForTests();
        gDecimalChar = '.';
        limits();
    }

    // The position is value times scale, rounded to the nearest whole number with ties going to
    // the even one: 0.25 * 10 = 2.5 gives 2, 12.25 * 10 = 122.5 gives 122, and -2.5 gives -2.
    // Rounding ties away from zero would give 3, 123 and -3.
    void sliderPositionHalvesToEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("position");
        QTest::newRow("plain") << 120.0 << 10 << 1200;
        QTest::newRow("half down to even") << 0.25 << 10 << 2;
        QTest::newRow("half up to even") << 0.35 << 100 << 35;
        QTest::newRow("odd half") << 12.25 << 10 << 122;
        QTest::newRow("negative half") << -0.25 << 10 << -2;
        QTest::newRow("current") << 16.66 << 100 << 1666;
    }
    void sliderPositionHalvesToEven()
    {
        QFETCH(double, value);
        QFETCH(int, scale);
        QFETCH(int, position);
        QCOMPARE(panel::SliderPosition(value, scale), position);
    }

    void sliderSpans()
    {
        // a fixed-frequency source still gets a span
        panel::SliderSpan f = panel::FrequencySpan(400, 400);
        // Frequency sliders count tenths, so 400 is position 4000. With equal ends the span is
        // widened by one step each way, which keeps the minimum below the maximum.
        QCOMPARE(f.min, 3999);
        QCOMPARE(f.max, 4001);
        f = panel::FrequencySpan(16, 1000);
        QCOMPARE(f.min, 160);
        QCOMPARE(f.max, 10000);
        // A tenth of the span: (10000 - 160) / 10 = 984.
        QCOMPARE(f.tick, 984);

        // Starts false, so the check after the first call passes only if VoltageSpan itself sets
        // the flag.
        bool valid = false;
        panel::SliderSpan v = panel::VoltageSpan(OutputMode::Dc, VoltRange::High, &valid);
        QVERIFY(valid);
        // DC runs to both sides of zero, here 400 V * 10 each way, and the tick is again a tenth
        // of the whole span: 8000 / 10 = 800. AC+DC below starts at zero and takes the AC limit,
        // 150 V, not the DC one.
        QCOMPARE(v.min, -4000);
        QCOMPARE(v.max, 4000);
        QCOMPARE(v.tick, 800);
        v = panel::VoltageSpan(OutputMode::AcDc, VoltRange::Low, &valid);
        QCOMPARE(v.min, 0);
        QCOMPARE(v.max, 1500);
        // A mode value that has no span must be reported through the flag; the returned span is
        // not looked at.
        panel::VoltageSpan(OutputMode(3), VoltRange::Low, &valid);
        QVERIFY(!valid);

        QCOMPARE(panel::RangeCaption(panel::RangeLimit(OutputMode::Dc, VoltRange::Low)), QString("200 V"));
        QCOMPARE(panel::RangeCaption(panel::RangeLimit(OutputMode::Ac, VoltRange::High)), QString("300 V"));
        // A limit of zero leaves the number out but keeps the blank and the unit.
        QCOMPARE(panel::RangeCaption(0), QString(" V"));
        // The whole span divided by the number of intervals: 7200 / 12 = 600.
        QCOMPARE(panel::TickSpacing(-3600, 3600, 12), 600);
    }

    void voltageEntryRange_data()
    {
        QTest::addColumn<OutputMode>("mode");
        QTest::addColumn<VoltRange>("range");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("AC low") << OutputMode::Ac << VoltRange::Low << 0.0 << 140.0;
        QTest::newRow("AC high") << OutputMode::Ac << VoltRange::High << 0.0 << 280.0;
        QTest::newRow("AC+DC high") << OutputMode::AcDc << VoltRange::High << 0.0 << 280.0;
        QTest::newRow("DC low") << OutputMode::Dc << VoltRange::Low << -190.0 << 190.0;
        QTest::newRow("DC high") << OutputMode::Dc << VoltRange::High << -380.0 << 390.0;
    }
    void voltageEntryRange()
    {
        QFETCH(OutputMode, mode);
        QFETCH(VoltRange, range);
        QFETCH(double, low);
        QFETCH(double, high);
        // Filled by position, so the order must follow the struct's members. As the rows show, the
        // third to eighth values are AC high, AC low, DC high, DC low, and the negative DC bounds
        // for high and low. 390 and -380 differ on purpose of the check: a lower bound made by
        // negating the upper one would fail the DC high row.
        gUserLimits = {1000, 16, 280, 140, 390, 190, -380, -190, 0};
        const panel::Range r = panel::VoltageEntryRange(mode, range, 0);
        QCOMPARE(r.low, low);
        QCOMPARE(r.high, high);
    }

    void updateCurrentLimitRange_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<OutputMode>("mode");
        QTest::addColumn<VoltRange>("range");
        QTest::addColumn<PhaseMode>("three");
        // QFETCH requires the exact type of the column, hence the f suffix on the values below; a
        // plain 100.0 would be a double and stop the test.
        QTest::addColumn<float>("acVolt");
        QTest::addColumn<float>("dcVolt");
        QTest::addColumn<float>("amps");
        QTest::newRow("AC low below the knee") << 0 << OutputMode::Ac << VoltRange::Low << PhaseMode::Single << 100.f << 0.f << 6.5f;
        // The limit is the smaller of a flat current and a power divided by the voltage. At 135 V,
        // 750 / 135 = 5.56 A lies under the flat 6.5 A; at 100 V, 750 / 100 = 7.5 A does not, so
        // the row above expects 6.5 A.
        QTest::newRow("AC low above the knee") << 0 << OutputMode::Ac << VoltRange::Low << PhaseMode::Single << 135.f << 0.f << 750.f / 135.f;
        QTest::newRow("AC high") << 0 << OutputMode::Ac << VoltRange::High << PhaseMode::Single << 200.f << 0.f << 5 / 1.53846f;
        QTest::newRow("Zq-D three phase halves") << 3 << OutputMode::Ac << VoltRange::Low << PhaseMode::Three << 100.f << 0.f << 6.5f * 0.5f;
        QTest::newRow("Zq-D single phase") << 3 << OutputMode::Ac << VoltRange::Low << PhaseMode::Single << 100.f << 0.f << 6.5f * 1.5f;
        QTest::newRow("Zq-B doubles in AC") << 1 << OutputMode::Ac << VoltRange::Low << PhaseMode::Single << 100.f << 0.f << 13.f;
        QTest::newRow("Zq-B DC low: no model factor") << 1 << OutputMode::Dc << VoltRange::Low << PhaseMode::Single << 0.f << 10.f << 2 * 5 / 1.53846f;
        // The sign of a DC voltage does not count: 250 / 100 = 2.5 A, below the flat 6.5 A that
        // the 10 V row gets.
        QTest::newRow("Zq-B DC low above 250 W knee") << 1 << OutputMode::Dc << VoltRange::Low << PhaseMode::Single << 0.f << -100.f << 2.5f;
        QTest::newRow("Zq-A DC high above the knee") << 0 << OutputMode::Dc << VoltRange::High << PhaseMode::Single << 0.f << 350.f << 500.f / 350.f;
        // Both this row and the next have 0 V set and expect the flat limit, so the division by
        // the voltage must not decide the result there. Here it is 2 * 6.5 = 13 A.
        QTest::newRow("Zq-G DC low factor 2") << 6 << OutputMode::Dc << VoltRange::Low << PhaseMode::Single << 0.f << 0.f << 2 * (2 * 5 / 1.53846f);
        QTest::newRow("Zq-K three phase") << 9 << OutputMode::Ac << VoltRange::Low << PhaseMode::Three << 0.f << 0.f << 2 * 6.5f;
    }
    void updateCurrentLimitRange()
    {
        QFETCH(int, model);
        QFETCH(OutputMode, mode);
        QFETCH(VoltRange, range);
        QFETCH(PhaseMode, three);
        QFETCH(float, acVolt);
        QFETCH(float, dcVolt);
        QFETCH(float, amps);
        // UpdateCurrentLimitRange takes no arguments and works from these globals, so they must
        // all be set before the call. The voltages go into the first phase's settings.
        gModelIndex = model;
        gOutputMode = mode;
        gVoltRange = range;
        gThreePhase = three;
        gPhaseSettings[0].ACVolt = acVolt;
        gPhaseSettings[0].DCVolt = dcVolt;
        // Compared within 0.01 A, because the table reaches its floats by other arithmetic than
        // the function may use, and exact equality would hang on the last bits.
        QVERIFY2(qAbs(panel::UpdateCurrentLimitRange() - amps) < 0.01f,
                 qPrintable(QString::number(panel::UpdateCurrentLimitRange())));
    }

    void centiamps()
    {
        // Digits past the second decimal are cut, not rounded: rounding would give 16.67. The
        // whole number below must come back unchanged and not slip to 44.99.
        QCOMPARE(panel::CutToCentiamps(16.667f), 16.66f);
        QCOMPARE(panel::CutToCentiamps(45.f), 45.f);
    }

    // A bound query that times out keeps the bound in force; only a
    // positive answer replaces it.
    void impedanceBound_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<float>("inForce");
        QTest::addColumn<float>("bound");
        // The new bound is one less than the reply, 1000 - 1 = 999, and it may be higher than the
        // one in force.
        QTest::newRow("answer") << "1000" << 500.f << 999.f;
        QTest::newRow("answer with exponent") << "+3.00000E+02" << 1000.f << 299.f;
        QTest::newRow("time-out") << "" << 1000.f << 1000.f;
        QTest::newRow("blank") << "  " << 299.f << 299.f;
        QTest::newRow("no number") << "ERR" << 1000.f << 1000.f;
        QTest::newRow("zero") << "0" << 1000.f << 1000.f;
        QTest::newRow("negative") << "-5" << 1000.f << 1000.f;
    }
    void impedanceBound()
    {
        QFETCH(QString, reply);
        QFETCH(float, inForce);
        QFETCH(float, bound);
        QCOMPARE(panel::ImpedanceBoundFrom(reply, inForce), bound);
    }

    void voltageForPhase_data()
    {
        QTest::addColumn<float>("volts");
        QTest::addColumn<float>("maximum");
        QTest::addColumn<float>("sent");
        QTest::newRow("below") << 120.f << 300.f << 120.f;
        QTest::newRow("above") << 310.f << 300.f << 300.f;
        // A maximum of 0 means there is no limit to apply yet; taken literally it would cut 230 V
        // down to 0.
        QTest::newRow("maximum not known") << 230.f << 0.f << 230.f;
        QTest::newRow("negative DC") << -150.f << 200.f << -150.f;
    }
    void voltageForPhase()
    {
        QFETCH(float, volts);
        QFETCH(float, maximum);
        QFETCH(float, sent);
        QCOMPARE(panel::VoltageForPhase(volts, maximum), sent);
    }

    void clamps()
    {
        // ClampImpedance takes its bounds from these two globals. ClampProtectionDelay needs no
        // such setup here and holds its value between 0.1 and 5.
        gImpedanceMin = 17;
        gImpedanceMax = 1000;
        QCOMPARE(panel::ClampImpedance(5), 17.f);
        QCOMPARE(panel::ClampImpedance(1001), 1000.f);
        QCOMPARE(panel::ClampImpedance(240), 240.f);
        QCOMPARE(panel::ClampProtectionDelay(7), 5.f);
        QCOMPARE(panel::ClampProtectionDelay(0), 0.1f);
        QCOMPARE(panel::ClampProtectionDelay(0.09f), 0.1f);
        QCOMPARE(panel::ClampProtectionDelay(2.5f), 2.5f);
    }

    // The commands are built while the table is filled, which Qt Test does before init() runs for
    // the first row. A command that depends on a global would see whatever was left there, so such
    // a case belongs in the test slot after its globals are set.
    void commands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("expected");
        QTest::newRow("volt single AC") << panel::VoltageCommand(0, false, true, OutputMode::Ac, 120) << "volt:ac 120.0";
        QTest::newRow("volt single DC") << panel::VoltageCommand(0, false, true, OutputMode::Dc, -48) << "volt -48.0";
        // The phase argument counts from 0 while inst:nsel counts from 1. In three phase the first
        // command of a series also uncouples the phases, and later ones just select theirs. The
        // colon after each semicolon restarts at the SCPI root, so every part carries its full
        // header.
        QTest::newRow("volt first of three") << panel::VoltageCommand(0, true, true, OutputMode::AcDc, 230) << "inst:coup none;:inst:nsel 1;:volt:ac 230.0";
        QTest::newRow("volt later DC") << panel::VoltageCommand(2, true, false, OutputMode::Dc, 230) << "inst:nsel 3;:volt 230.0";
        QTest::newRow("curr") << panel::CurrentCommand(1, true, false, 2.5f) << "inst:nsel 2;:curr 2.50";
        QTest::newRow("phase") << panel::PhaseAngleCommand(2, true, 120) << "inst:coup none;:inst:nsel 3;:phas 120.0";
        // A small negative angle that rounds to zero is sent without a minus sign, not as -0.0.
        QTest::newRow("phase single") << panel::PhaseAngleCommand(0, false, -0.04f) << "phas 0.0";
        // The offset goes out ahead of the voltage, both with two decimals, where the voltage
        // command uses one.
        QTest::newRow("offset") << panel::OffsetCommand(1, true, 10, 115) << "inst:nsel 2;:volt:offs 10.00;:volt 115.00";
        QTest::newRow("offset single") << panel::OffsetCommand(0, false, -12.5f, 120) << "volt:offs -12.50;:volt 120.00";
        // A tie goes to the even number, as for the sliders: 240.5 becomes 240.
        QTest::newRow("impedance halves to even") << panel::ImpedanceCommand(0, false, 240.5f) << "outp:imp:real 240";
        QTest::newRow("impedance phase C") << panel::ImpedanceCommand(2, true, 399) << "inst:nsel 3;:outp:imp:real 399";
        QTest::newRow("wave A square") << panel::WaveformCommand(0, 1, "SQUARE") << "inst:coup none;:inst:nsel 1;:func squ";
        // Position 1 is sent as the short keyword squ, while the name at position 4 is sent just
        // as it was given.
        QTest::newRow("wave B stored") << panel::WaveformCommand(1, 4, "SAW1") << "inst:nsel 2;:func SAW1";
        QTest::newRow("clip") << panel::ClipCommand(1, 10) << "inst:nsel 2;:func:csin 10 thd";
        QTest::newRow("mode AC+DC") << panel::ModeCommand(OutputMode::AcDc) << "source:mode acdc;:sens:coup dc";
        // The output is switched off in the same message, ahead of the range change.
        QTest::newRow("range") << panel::RangeCommand(300) << "outp 0;:volt:rang 300.0";
        // The flag selects the number format: three decimals without it, two with it.
        QTest::newRow("delay box") << panel::ProtectionDelayCommand(5, false) << "curr:prot:del 5.000";
        QTest::newRow("delay spin") << panel::ProtectionDelayCommand(0.11f, true) << "curr:prot:del 0.11";
        QTest::newRow("freq") << panel::FrequencyCommand(400) << "FREQ 400.0";
    }
    void commands()
    {
        QFETCH(QString, command);
        QFETCH(QString, expected);
        QCOMPARE(command, expected);
    }

    // The guard trips for a waveform other than the sine at position 0 when the shown voltage is
    // above half the range's AC limit. In the low range that is 150 / 2 = 75 V, so 100 V trips and
    // 70 V does not; in the high range it is 300 / 2 = 150 V, so 149.9 V passes.
    void waveformGuard_data()
    {
        QTest::addColumn<VoltRange>("range");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("guard");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("trips");
        QTest::newRow("square at 100 V, low range") << VoltRange::Low << 1 << true << "100.0" << true;
        QTest::newRow("square at 70 V") << VoltRange::Low << 1 << true << " 70.0" << false;
        QTest::newRow("sine never") << VoltRange::Low << 0 << true << "140.0" << false;
        QTest::newRow("guard off") << VoltRange::Low << 1 << false << "140.0" << false;
        QTest::newRow("high range halves 300") << VoltRange::High << 5 << true << "149.9" << false;
        // The decimal character is still the point set by init(), so reading stops at the comma
        // and 100 is compared with 75.
        QTest::newRow("comma locale reads the whole volts") << VoltRange::Low << 2 << true << "100,0" << true;
    }
    void waveformGuard()
    {
        QFETCH(VoltRange, range);
        QFETCH(int, position);
        QFETCH(bool, guard);
        QFETCH(QString, shown);
        QFETCH(bool, trips);
        gVoltRange = range;
        QCOMPARE(panel::WaveformGuardTrips(position, guard, shown), trips);
    }

    void saveQuestion()
    {
        gThreePhase = PhaseMode::Single;
        gPhaseSettings[0].CurrLimit = 1;
        gPhaseSettings[1].CurrLimit = 0;
        QVERIFY(panel::SaveQuestion().isEmpty());  // phase B does not count in single phase
        // The same settings now bring up the question, as one phase at zero is enough in three
        // phase. The wording differs between the two phase modes, line break included.
        gThreePhase = PhaseMode::Three;
        QCOMPARE(panel::SaveQuestion(), QString("One or more current limits set to zero.\r\nAre you sure you want to save this setup?"));
        gThreePhase = PhaseMode::Single;
        gPhaseSettings[0].CurrLimit = 0;
        QCOMPARE(panel::SaveQuestion(), QString("Current limit set to zero. Are you\r\nsure you want to save this setup?"));
    }

    void caption_data()
    {
        QTest::addColumn<float>("firmware");
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<QString>("caption");
        QTest::newRow("fraction") << 0.3f << QChar('.') << "T - Zq-A-QA S/N: 1234 [FW = 0.3]";
        // The firmware number shows up to three decimals and drops trailing zeros, but the
        // separator stays even with nothing after it.
        QTest::newRow("whole keeps the separator") << 1.f << QChar('.') << "T - Zq-A-QA S/N: 1234 [FW = 1.]";
        QTest::newRow("three decimals") << 1.055f << QChar(',') << "T - Zq-A-QA S/N: 1234 [FW = 1,055]";
    }
    void caption()
    {
        QFETCH(float, firmware);
        QFETCH(QChar, decimal);
        QFETCH(QString, caption);
        gAppTitle = "T";
        gModelName = "Zq-A-QA";
        gSerialNumber = "1234";
        gFirmwareRev = firmware;
        gDecimalChar = decimal;
        QCOMPARE(panel::WindowCaption(), caption);
    }

    void applicationItems_data()
    {
        QTest::addColumn<QList<Option>>("options");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("no test option")
            << QList<Option>{} << QStringList{}
            << QStringList{"mnuARTCA", "mnuAMil", "mnuABar1", "mnuAABD", "mnuABoeing", "tb-do160", "tb-ms704", "tb-mil704",
                           "tb-Abd010018", "tb-QE", "tb-AMD24", "tb-Boeing", "mnuMWattHour", "mnuMBar2"};
        // One option opens its own entries and the menu parts around them, but not the second
        // separator; that one appears in the next row, once A350 joins AMD24.
        QTest::newRow("AMD24 only")
            << QList<Option>{Option::Amd24} << QStringList{"mnuABar1", "mnuAABD", "mnuAABDBar1", "mnuAAirbusAMDTables", "tb-AMD24"}
            << QStringList{"mnuAABDBar2", "mnuAAirbusABDTables", "tb-QE", "tb-Abd010018", "mnuAMil", "tb-mil704", "tb-Boeing"};
        QTest::newRow("AMD24 and A350")
            << QList<Option>{Option::Amd24, Option::A350} << QStringList{"mnuAABDBar2", "mnuAABDA350Tables", "tb-QE", "tb-AMD24"}
            << QStringList{"tb-Abd010018", "mnuAAirbusABDTransients"};
        QTest::newRow("MIL-STD-704 both and watt-hour")
            << QList<Option>{Option::Mil704, Option::Mil704F, Option::WattHour}
            << QStringList{"mnuAMil", "mnuAMilLegacy", "tb-mil704", "mnuAMilAdvanced", "mnuAMS704Tables", "tb-ms704",
                           "mnuMWattHour", "mnuMBar2"}
            << QStringList{"mnuARTCA", "tb-do160", "mnuAABD", "tb-AMD24"};
        QTest::newRow("DO-160 and Boeing") << QList<Option>{Option::Do160, Option::B787}
                                           << QStringList{"mnuARTCA", "tb-do160", "mnuABoeing", "tb-Boeing"}
                                           << QStringList{"mnuAMil", "tb-ms704", "mnuAABD"};
    }
    void applicationItems()
    {
        QFETCH(QList<Option>, options);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        gOptions.fill(false);
        for (Option o : options)
            gOptions[o] = true;
        // If a name is listed twice, insert() keeps the later visibility, the state left behind
        // when the list is applied in order.
        QHash<QString, bool> last;
        for (const panel::ItemVisibility& i : panel::ApplicationItems())
            last.insert(i.name, i.visible);
        for (const QString& n : shown)
            QVERIFY2(last.value(n, false), qPrintable(n));
        // A hidden item must be in the list with visible false. One that is absent would merely
        // keep whatever state it had, so absence fails here.
        for (const QString& n : hidden)
            QVERIFY2(last.contains(n) && !last.value(n), qPrintable(n));
        // the IEC 61000-4-11 entries are not option-gated
        QVERIFY(!last.contains("tb-iec411"));
        QVERIFY(!last.contains("mnuAIEC411"));
        // Toolbar buttons, told apart by their tb- prefix, must have a place from 20 to 26; menu
        // entries have none to check.
        for (auto it = last.cbegin(); it != last.cend(); ++it)
            if (it.key().startsWith("tb-"))
                QVERIFY2(panel::ToolbarPosition(it.key()) >= 20 && panel::ToolbarPosition(it.key()) <= 26, qPrintable(it.key()));
    }

    void optionItems()
    {
        gOptions.fill(0);
        gModelIndex = 100;  // a sibling-series unit has waveforms without the advanced option
        QHash<QString, bool> v;
        for (const panel::ItemVisibility& i : panel::OptionItems())
            v.insert(i.name, i.visible);
        QVERIFY(v.value("mnuWave") && v.value("tb-harmwave") && v.value("tb-arbwave"));
        // value() gives false for an unknown name, so these pass for items that are absent as well
        // as hidden, while the line above needs its items present and visible.
        QVERIFY(!v.value("mnuMAnal") && !v.value("tb-harmonics") && !v.value("mnuMWave") && !v.value("tb-trace"));
        QCOMPARE(panel::ToolbarPosition("tb-harmwave"), 13);
        QCOMPARE(panel::ToolbarPosition("tb-trace"), 18);
    }
};

// Supplies main() and runs the private slots. The class is declared in a .cpp file with Q_OBJECT,
// so its moc output has to be included after it or the program does not link.
QTEST_MAIN(TestPanelLogic)
#include "tst_panellogic.moc"

/*
 * Checks how rows of the step grid become one semicolon-separated list command line for the
 * source. The expansion tests write cells through setRow, put the options in a StepEntry and the
 * frequency and voltages in force in a RememberedLevels, and call the AC or DC builder with a
 * phase mask and a first and last row. The builder answers with a line or a refusal, and the tests
 * pin that the remembered levels move on after an accepted segment but stay as they were after a
 * refused one. The tests share one table, which init empties, and a global decimal character.
 */
#include <QtTest>
#include <QTableWidget>
#include <core/SourceState.h>
#include <transients/StepExpansion.h>
#include <transients/TransientRunCheck.h>

using namespace steps;

// The transient editor's steps expanded into one list command line per
// segment, in AC and DC.
class TestStepExpansion : public QObject {
    Q_OBJECT

    QTableWidget table;
    // The grid works on the table through a pointer, so the table must be declared first: members
    // are built in order of declaration and destroyed in reverse.
    TableStepGrid grid{&table};

    // Row r: type, time, voltage, frequency, repeat, waveform.
    void setRow(int r, const QStringList& cells)
    {
        // Cell 0 goes to column 1. A list shorter than the row leaves the columns after it as they
        // were, so a test that writes a row twice must give each cell it wants changed, if need be
        // as an empty string.
        for (int c = 0; c < cells.size(); ++c)
            grid.setText(r, c + 1, cells.at(c));
    }
    // The tests use this as the base case: absolute values, durations in seconds, no waveform list
    // and no trigger list. Each test then switches on just the options it is about.
    static StepEntry plain() { return StepEntry(); }

private slots:
    // Qt Test calls this before every test function and before every data row, so the rows of a
    // data-driven test can't see each other's cells.
    void init()
    {
        // The table is emptied before setUp because clear() takes the header items away along with
        // the cells.
        table.clear();
        grid.setUp(false, false, false);
        gDecimalChar = '.';
    }

    // The two rows make three list points, since a surge adds a 0.001 s point that goes back to
    // the level before it: 80 V for 0.1 s, 120 V for 0.001 s, then 50 Hz for 0.5 s at 120 V. Each
    // list in the line must have the same three entries, so the return point repeats the surge's
    // waveform.
    void workedExampleAc()
    {
        StepEntry e = plain();
        e.advanced = true;
        e.waveAcqMode = true;
        // The trigger entry counts steps, not list points: step 2 is the third point, which gives
        // 0,0,1.
        e.triggerText = "2";
        setRow(1, {"V Srg/Sag", "0.1", "80", "", "0", "SINUSOID"});
        setRow(2, {"F Step", "0.5", "", "50", "0", "SQUARE"});
        RememberedLevels lv{60, {120, 120, 120}};
        const Expansion x = BuildAcListCommands(grid, e, 1, 1, 2, lv);
        QVERIFY2(x.ok(), qPrintable(x.refusal));
        QCOMPARE(x.line, QString(":list:dwel 0.100,0.001,0.500;:list:freq 60.0,60.0,50.0;"
                                 ":list:freq:slew max,max,max;:list:ttlt 0,0,1;"
                                 ":inst:nsel 1;:list:volt 80.0,120.0,120.0;:list:volt:slew max,max,max;"
                                 ":list:shap SINUSOID,SINUSOID,SQUARE;:list:rep 0,0,0"));
        // The levels left behind are those of the last point. The surge has returned to 120 V, so
        // just the frequency has changed.
        QCOMPARE(lv.frequency, 50.0f);
        QCOMPARE(lv.volts, (std::array<float, 3>{120, 120, 120}));
    }

    // The phase argument is a bit mask: 5 has bits 0 and 2 set, which selects outputs 1 and 3 and
    // repeats the voltage block for each. The sweep starts from the 24 V that the step before it
    // reached, not from the remembered 28 V, so its slew is (28 - 24) / 1 s = 4.000.
    void workedExampleDc()
    {
        setRow(1, {"V Step", "0.2", "24"});
        setRow(2, {"V Sweep", "1", "28"});
        // A remembered frequency of 0 does no harm here, because a DC line has no frequency lists
        // and the durations are in seconds.
        RememberedLevels lv{0, {28, 28, 28}};
        const Expansion x = BuildDcListCommands(grid, plain(), 5, 1, 2, lv);
        QVERIFY2(x.ok(), qPrintable(x.refusal));
        QCOMPARE(x.line, QString(":list:dwel 0.200,1.000;"
                                 ":inst:nsel 1;:list:volt 24.0,28.0;:list:volt:slew max,4.000;"
                                 ":inst:nsel 3;:list:volt 24.0,28.0;:list:volt:slew max,4.000;"
                                 ":list:rep 0,0"));
        QCOMPARE(lv.volts, (std::array<float, 3>{28, 28, 28}));
    }

    // Every step type from 60 Hz and 120 V (AC) or 28 V (DC), phase A.
    void stepTypes_data()
    {
        QTest::addColumn<bool>("dc");
        QTest::addColumn<QStringList>("row");
        QTest::addColumn<QString>("line");
        QTest::addColumn<float>("freqAfter");
        QTest::addColumn<float>("voltAfter");
        // Phase mask 1 gives a single voltage block, so all rows share this opening.
        const QString a = ":inst:nsel 1;:list:volt ";
        // A drop has two points: zero volts, written as a bare 0 without a decimal, and the return
        // to 120 V. Empty repeat cells count as 0, and the return point has a repeat entry of its
        // own.
        QTest::newRow("AC V Drop") << false << QStringList{"V Drop", "0.5", "", "", ""}
            << ":list:dwel 0.500,0.001;:list:freq 60.0,60.0;:list:freq:slew max,max;" + a + "0,120.0;:list:volt:slew max,max;:list:rep 0,0"
            << 60.0f << 120.0f;
        // A plain step has no return point, so the new voltage remains in force afterwards and
        // becomes the start of whatever follows.
        QTest::newRow("AC V Step") << false << QStringList{"V Step", "0.5", "100", "", "2"}
            << ":list:dwel 0.500;:list:freq 60.0;:list:freq:slew max;" + a + "100.0;:list:volt:slew max;:list:rep 2"
            << 60.0f << 100.0f;
        QTest::newRow("AC V Srg/Sag") << false << QStringList{"V Srg/Sag", "0.5", "100", "", ""}
            << ":list:dwel 0.500,0.001;:list:freq 60.0,60.0;:list:freq:slew max,max;" + a + "100.0,120.0;:list:volt:slew max,max;:list:rep 0,0"
            << 60.0f << 120.0f;
        // A sweep gives its target as the voltage and its rate as the slew, without a sign: |100 -
        // 120| V / 2 s = 10.000.
        QTest::newRow("AC V Sweep") << false << QStringList{"V Sweep", "2", "100", "", "1"}
            << ":list:dwel 2.000;:list:freq 60.0;:list:freq:slew max;" + a + "100.0;:list:volt:slew 10.000;:list:rep 1"
            << 60.0f << 100.0f;
        QTest::newRow("AC F Step") << false << QStringList{"F Step", "0.5", "", "50", "0"}
            << ":list:dwel 0.500;:list:freq 50.0;:list:freq:slew max;" + a + "120.0;:list:volt:slew max;:list:rep 0"
            << 50.0f << 120.0f;
        QTest::newRow("AC F Srg/Sag") << false << QStringList{"F Srg/Sag", "0.5", "", "50", ""}
            << ":list:dwel 0.500,0.001;:list:freq 50.0,60.0;:list:freq:slew max,max;" + a + "120.0,120.0;:list:volt:slew max,max;:list:rep 0,0"
            << 60.0f << 120.0f;
        // The frequency slew is worked out in the same way: |50 - 60| Hz / 2 s = 5.000, while the
        // voltage slew stays at max.
        QTest::newRow("AC F Sweep") << false << QStringList{"F Sweep", "2", "", "50", "0"}
            << ":list:dwel 2.000;:list:freq 50.0;:list:freq:slew 5.000;" + a + "120.0;:list:volt:slew max;:list:rep 0"
            << 50.0f << 120.0f;
        QTest::newRow("AC VF Step") << false << QStringList{"VF Step", "0.5", "100", "50", "0"}
            << ":list:dwel 0.500;:list:freq 50.0;:list:freq:slew max;" + a + "100.0;:list:volt:slew max;:list:rep 0"
            << 50.0f << 100.0f;
        // Both quantities get a rate from the same 2 s, 5.000 Hz/s and 10.000 V/s, so they reach
        // their targets together.
        QTest::newRow("AC VF Sweep") << false << QStringList{"VF Sweep", "2", "100", "50", "0"}
            << ":list:dwel 2.000;:list:freq 50.0;:list:freq:slew 5.000;" + a + "100.0;:list:volt:slew 10.000;:list:rep 0"
            << 50.0f << 100.0f;
        QTest::newRow("AC Delay") << false << QStringList{"Delay", "0.5", "", "", "3"}
            << ":list:dwel 0.500;:list:freq 60.0;:list:freq:slew max;" + a + "120.0;:list:volt:slew max;:list:rep 3"
            << 60.0f << 120.0f;
        // DC rows expect the remembered frequency to come through unchanged at 60, since a DC
        // segment has no frequency to set.
        QTest::newRow("DC V Drop") << true << QStringList{"V Drop", "0.5", "", "", ""}
            << ":list:dwel 0.500,0.001;" + a + "0,28.0;:list:volt:slew max,max;:list:rep 0,0" << 60.0f << 28.0f;
        // A DC voltage may be negative, and its sign is kept in the line as well as in the
        // remembered level.
        QTest::newRow("DC V Step") << true << QStringList{"V Step", "0.5", "-24", "", "1"}
            << ":list:dwel 0.500;" + a + "-24.0;:list:volt:slew max;:list:rep 1" << 60.0f << -24.0f;
        QTest::newRow("DC V Srg/Sag") << true << QStringList{"V Srg/Sag", "0.5", "24", "", ""}
            << ":list:dwel 0.500,0.001;" + a + "24.0,28.0;:list:volt:slew max,max;:list:rep 0,0" << 60.0f << 28.0f;
        // The rate is |24 - 28| V / 2 s = 2.000, again without a sign although the voltage falls.
        QTest::newRow("DC V Sweep") << true << QStringList{"V Sweep", "2", "24", "", "0"}
            << ":list:dwel 2.000;" + a + "24.0;:list:volt:slew 2.000;:list:rep 0" << 60.0f << 24.0f;
        QTest::newRow("DC Delay") << true << QStringList{"Delay", "0.25", "", "", "0"}
            << ":list:dwel 0.250;" + a + "28.0;:list:volt:slew max;:list:rep 0" << 60.0f << 28.0f;
    }
    void stepTypes()
    {
        QFETCH(bool, dc);
        QFETCH(QStringList, row);
        QFETCH(QString, line);
        QFETCH(float, freqAfter);
        QFETCH(float, voltAfter);
        setRow(1, row);
        const float v0 = dc ? 28 : 120;
        // All three phases start at the same level, but just the first is compared below because
        // mask 1 selects that phase alone.
        RememberedLevels lv{60, {v0, v0, v0}};
        const Expansion x = dc ? BuildDcListCommands(grid, plain(), 1, 1, 1, lv)
                               : BuildAcListCommands(grid, plain(), 1, 1, 1, lv);
        QVERIFY2(x.ok(), qPrintable(x.refusal));
        QCOMPARE(x.line, line);
        QCOMPARE(lv.frequency, freqAfter);
        QCOMPARE(lv.volts[0], voltAfter);
    }

    void slewsAndCycles_data()
    {
        QTest::addColumn<bool>("dc");
        QTest::addColumn<bool>("cycles");
        QTest::addColumn<QStringList>("row");
        QTest::addColumn<QString>("dwell");
        QTest::addColumn<QString>("slews");  // the frequency and voltage slew lists
        // A sweep that goes nowhere has a rate of 0. AC raises it to 0.001, the smallest value
        // three decimals can show, while DC sends 0.000.
        QTest::newRow("AC sweep to the level in force") << false << false << QStringList{"V Sweep", "2", "120"}
                                                        << "2.000" << "max|0.001";
        QTest::newRow("DC sweep to the level in force") << true << false << QStringList{"V Sweep", "2", "120"}
                                                        << "2.000" << "|0.000";
        // The rate is 0.1 V / 500 s = 0.0002, which would print as 0.000. The AC minimum must
        // therefore also catch a rate that is above zero but vanishes in rounding.
        QTest::newRow("AC slew rounding to zero") << false << false << QStringList{"V Sweep", "500", "120.1"}
                                                  << "500.000" << "max|0.001";
        QTest::newRow("DC slew rounding to zero") << true << false << QStringList{"V Sweep", "500", "120.1"}
                                                  << "500.000" << "|0.000";
        // Six cycles at 60 Hz last 6 / 60 = 0.1 s, and the slew uses the converted time: 6 V / 0.1
        // s = 60.000. Converted durations have four decimals, entered seconds have three.
        QTest::newRow("sweep of 6 cycles at 60 Hz") << false << true << QStringList{"V Sweep", "6", "126"}
                                                    << "0.1000" << "max|60.000";
        // The output already runs at 50 Hz during this step, so 5 cycles last 5 / 50 = 0.1 s and
        // not 5 / 60.
        QTest::newRow("F Step converts at the new frequency") << false << true << QStringList{"F Step", "5", "", "50"}
                                                              << "0.1000" << "max|max";
        // Here 5 cycles are taken at 60 Hz, 5 / 60 = 0.0833 s. The return point is a fixed time
        // and stays at 0.001 whatever the unit of the entry.
        QTest::newRow("F Srg/Sag converts at the old frequency")
            << false << true << QStringList{"F Srg/Sag", "5", "", "50"} << "0.0833,0.001" << "max,max|max,max";
        // The duration is 12 / 60 = 0.2 s, and from it comes the slew: 10 Hz / 0.2 s = 50.000.
        QTest::newRow("F Sweep over cycles at the old frequency")
            << false << true << QStringList{"F Sweep", "12", "", "50"} << "0.2000" << "50.000|max";
    }
    void slewsAndCycles()
    {
        QFETCH(bool, dc);
        QFETCH(bool, cycles);
        QFETCH(QStringList, row);
        QFETCH(QString, dwell);
        QFETCH(QString, slews);
        setRow(1, row);
        StepEntry e = plain();
        e.cycles = cycles;
        RememberedLevels lv{60, {120, 120, 120}};
        const Expansion x = dc ? BuildDcListCommands(grid, e, 1, 1, 1, lv) : BuildAcListCommands(grid, e, 1, 1, 1, lv);
        QVERIFY2(x.ok(), qPrintable(x.refusal));
        const QStringList parts = x.line.split(';');
        QCOMPARE(parts.first(), ":list:dwel " + dwell);
        QString freqSlew, voltSlew;
        for (const QString& p : parts) {
            // Both prefixes are 16 characters long with their blank, hence mid(16). A DC line has
            // no frequency slew, so that side of the joined text stays empty, as in "|0.000".
            if (p.startsWith(":list:freq:slew "))
                freqSlew = p.mid(16);
            if (p.startsWith(":list:volt:slew "))
                voltSlew = p.mid(16);
        }
        QCOMPARE(freqSlew + "|" + voltSlew, slews);
    }

    void entries()
    {
        // Relative entries, repeat counts and the voltage of a drop's return.
        StepEntry e = plain();
        // With absolute off, the cells are percentages of the nominal values: 50 % of 230 V is 115
        // V and 100 % of 60 Hz is 60 Hz. The drop then returns to the 115 V left by the first
        // step, not to the nominal or remembered 230 V. The repeat count 2.7 is cut to 2, not
        // rounded.
        e.absolute = false;
        e.vNomText = "230";
        e.fNomText = "60";
        setRow(1, {"VF Step", "1", "50", "100", "2.7"});
        setRow(2, {"V Drop", "0.1", "", "", ""});
        RememberedLevels lv{50, {230, 230, 230}};
        const Expansion x = BuildAcListCommands(grid, e, 1, 1, 2, lv);
        QCOMPARE(x.line, QString(":list:dwel 1.000,0.100,0.001;:list:freq 60.0,60.0,60.0;:list:freq:slew max,max,max;"
                                 ":inst:nsel 1;:list:volt 115.0,0,115.0;:list:volt:slew max,max,max;:list:rep 2,0,0"));
    }

    void triggerEntries_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("ttlt");
        // The drop takes two points and the delay one, so the step number and the point number
        // part after step 1. The trigger belongs to the point that begins a step, so step 2 sets
        // the third entry.
        QTest::newRow("on the drop: never on its return point") << "1" << ":list:ttlt 1,0,0";
        QTest::newRow("on the step after the drop") << "2" << ":list:ttlt 0,0,1";
        // An entry that matches no step still gives a full list of zeros, as long as the other
        // lists, rather than a missing one.
        QTest::newRow("a fraction fires nowhere") << "1.5" << ":list:ttlt 0,0,0";
        QTest::newRow("beyond the segment") << "7" << ":list:ttlt 0,0,0";
    }
    void triggerEntries()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, ttlt);
        StepEntry e = plain();
        e.waveAcqMode = true;
        e.triggerText = trigger;
        setRow(1, {"V Drop", "0.1"});
        setRow(2, {"Delay", "0.1", "", "", "0"});
        RememberedLevels lv{60, {120, 120, 120}};
        // The trigger list is the fourth part of an AC line, after dwell, frequency and frequency
        // slew. AC writes it without the advanced option, which is not set here.
        QCOMPARE(BuildAcListCommands(grid, e, 1, 1, 2, lv).line.split(';').at(3), ttlt);
    }

    // The same cells are expanded twice, first with acquisition alone and then with the advanced
    // option too. The remembered voltages can carry over between the calls because a step goes to
    // its own level from any start.
    void dcTriggerListNeedsTheOptionAndComesLast()
    {
        StepEntry e = plain();
        e.waveAcqMode = true;
        e.triggerText = "1";
        setRow(1, {"V Step", "0.5", "10"});
        RememberedLevels lv{0, {0, 0, 0}};
        QCOMPARE(BuildDcListCommands(grid, e, 1, 1, 1, lv).line,
                 QString(":list:dwel 0.500;:inst:nsel 1;:list:volt 10.0;:list:volt:slew max;:list:rep 0"));
        e.advanced = true;
        QCOMPARE(BuildDcListCommands(grid, e, 1, 1, 1, lv).line,
                 QString(":list:dwel 0.500;:inst:nsel 1;:list:volt 10.0;:list:volt:slew max;:list:rep 0;:list:ttlt 1"));
    }

    void noPhases()
    {
        setRow(1, {"Delay", "0.5", "", "", "0"});
        StepEntry e = plain();
        RememberedLevels lv{60, {120, 120, 120}};
        QCOMPARE(BuildDcListCommands(grid, e, 0, 1, 1, lv).line, QString(":list:dwel 0.500;:list:rep 0"));
        e.advanced = true;
        // A mask outside the range of three phases counts as no phase at all. This matters for -1,
        // which has every bit set and would select all three if the bits were simply tested.
        // Without a voltage block the line still has a waveform list, here with the lower-case
        // default.
        for (int phases : {0, 8, -1})
            QCOMPARE(BuildAcListCommands(grid, e, phases, 1, 1, lv).line,
                     QString(":list:dwel 0.500;:list:freq 60.0;:list:freq:slew max;:list:shap sinusoid;:list:rep 0"));
    }

    // The waveform cell goes to the source as it stands, whatever its case
    // or whether the catalog read holds it (the source answers a name it
    // does not know with an error of its own); a name that would change the
    // command is refused, and nothing is sent.
    void waveformNames_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("shape");  // empty: refused
        // The first four rows show the fixed translations: an empty cell and a name starting with
        // SINE both become SINUSOID, and CLIPSINE becomes CSIN. The match depends on case, which
        // is why the lower-case sine further down goes through untranslated.
        QTest::newRow("empty") << "" << "SINUSOID";
        QTest::newRow("SINE prefix") << "SINEWAVE" << "SINUSOID";
        QTest::newRow("square") << "SQUARE" << "SQUARE";
        QTest::newRow("clipped sine") << "CLIPSINE" << "CSIN";
        QTest::newRow("catalog name") << "CSINUSOID" << "CSINUSOID";
        QTest::newRow("user waveform") << "mywave" << "mywave";
        QTest::newRow("lower-case sine") << "sine" << "sine";
        QTest::newRow("a name the catalog read lacks") << "TRIANGLE" << "TRIANGLE";
        // From here on each name holds a character with a meaning of its own in the command line:
        // a semicolon would start another command and a comma would add a list entry, putting the
        // waveform list out of step with the others.
        QTest::newRow("a command in the cell") << "SQUARE;:OUTP 0" << "";
        QTest::newRow("a second list entry") << "SQUARE,SQUARE" << "";
        QTest::newRow("a blank") << "MY WAVE" << "";
        QTest::newRow("a line end") << "SQUARE\nOUTP 0" << "";
        QTest::newRow("a quote") << "\"SQUARE" << "";
        QTest::newRow("a block") << "#15SQUARE" << "";
    }
    void waveformNames()
    {
        QFETCH(QString, cell);
        QFETCH(QString, shape);
        StepEntry e = plain();
        e.advanced = true;
        setRow(1, {"V Step", "1", "100", "", "0", cell});
        RememberedLevels lv{60, {120, 120, 120}};
        const Expansion x = BuildAcListCommands(grid, e, 1, 1, 1, lv);
        // An empty expected shape stands for a refusal. The line must then be empty as well, so
        // that a caller can't send part of a segment.
        if (shape.isEmpty()) {
            QVERIFY(!x.ok());
            QVERIFY(x.line.isEmpty());
            QCOMPARE(x.refusal, "Step 1 names the waveform \"" + cell + "\", which cannot be sent: a waveform name "
                                "holds no \";\", \",\", quotes, \"#\", blanks or line ends.");
            QCOMPARE(lv.volts[0], 120.0f);  // nothing taken over from a refused segment
        } else {
            QVERIFY2(x.ok(), qPrintable(x.refusal));
            // The separators on both sides make this a match of the whole entry; without them CSIN
            // would also be found within CSINUSOID.
            QVERIFY2(x.line.contains(";:list:shap " + shape + ";"), qPrintable(x.line));
        }
    }

    // Dividing 3 cycles by 0 Hz has no result, so the builder must refuse before it computes a
    // dwell. The refusal leaves the 120 V in place although the step asks for 100 V.
    void zeroFrequencyWithCyclesIsRefused()
    {
        StepEntry e = plain();
        e.cycles = true;
        setRow(1, {"V Step", "3", "100"});
        RememberedLevels lv{0, {120, 120, 120}};
        const Expansion x = BuildAcListCommands(grid, e, 1, 1, 1, lv);
        QVERIFY(!x.ok());
        QCOMPARE(x.refusal, QString("Step 1 has its duration in cycles, but the output frequency is 0 Hz,\r\n"
                                    "so it cannot be converted to seconds. Enter the duration in seconds."));
        QCOMPARE(lv.volts[0], 120.0f);
        // In seconds the frequency is not needed.
        e.cycles = false;
        QVERIFY(BuildAcListCommands(grid, e, 1, 1, 1, lv).ok());
        // An F Step converts at its own target, so it needs no remembered frequency.
        e.cycles = true;
        setRow(1, {"F Step", "5", "", "50"});
        // The accepted run just above has moved the voltage to 100 V, so the levels are set
        // afresh, with the frequency still 0. The F Step gives 5 / 50 = 0.1 s from its own target.
        lv = {0, {120, 120, 120}};
        QVERIFY(BuildAcListCommands(grid, e, 1, 1, 1, lv).ok());
    }

    void frequencyStepInDcIsRefused()
    {
        setRow(1, {"V Step", "1", "24"});
        setRow(2, {"F Step", "1", "", "50"});
        RememberedLevels lv{60, {28, 28, 28}};
        // The first step is valid and would go to 24 V, but a refusal covers the whole segment, so
        // the 28 V must still be in force afterwards.
        const Expansion x = BuildDcListCommands(grid, plain(), 1, 1, 2, lv);
        QVERIFY(!x.ok());
        QCOMPARE(x.refusal, QString("Step 2 is a frequency step (F Step), which a DC transient cannot run."));
        QCOMPARE(lv.volts[0], 28.0f);
    }

    void longSegmentAndSegmentsInARow()
    {
        // The three types take turns and each adds a return point, so 33 rows expand to 66 points.
        for (int r = 1; r <= 33; ++r)
            setRow(r, {r % 3 == 0 ? "F Srg/Sag" : r % 3 == 1 ? "V Drop" : "V Srg/Sag", "0.1", "90", "55"});
        setRow(34, {"Empty"});
        QCOMPARE(FindSegmentEnd(grid, 1), 33);
        StepEntry e = plain();
        e.advanced = true;
        e.waveAcqMode = true;
        RememberedLevels lv{60, {120, 120, 120}};
        const Expansion x = BuildAcListCommands(grid, e, 7, 1, 33, lv);
        QVERIFY(x.ok());
        for (const QString& part : x.line.split(';')) {
            // The output selection carries a single number and no list, so it is left out of the
            // length check. In every other part the values follow the first blank and must number
            // 66.
            if (part.startsWith(":inst:nsel"))
                continue;
            QCOMPARE(part.section(' ', 1).split(',').size(), 66);
        }
        // The next segment starts from where this one ended.
        setRow(35, {"V Step", "1", "100"});
        setRow(36, {"V Sweep", "1", "110"});
        BuildAcListCommands(grid, plain(), 1, 35, 35, lv);
        const Expansion y = BuildAcListCommands(grid, plain(), 1, 36, 36, lv);
        QVERIFY(y.line.contains(":list:volt:slew 10.000;"));
    }

    void stepGridSeam()
    {
        // Type names are matched without regard to case, and an unknown text gives 0, the same
        // index as Empty.
        QCOMPARE(StepTypeIndex("vf SWEEP"), 9);
        QCOMPARE(StepTypeIndex("Empty"), 0);
        QCOMPARE(StepTypeIndex("nonsense"), 0);
        QCOMPARE(StepTypeTexts(true), (QStringList{"Empty", "V Drop", "V Step", "V Srg/Sag", "V Sweep", "Delay"}));
        setRow(1, {"V Step", "1"});
        QCOMPARE(FindSegmentEnd(grid, 1), 1);  // the start row always belongs to the run
        QCOMPARE(FindSegmentEnd(grid, 100), 100);
        // Fifty drops in a row expand to 100 points, and the check answers 50. The start phase at
        // row 40 then splits them into runs of 39 and 11 drops, and the answer becomes 0.
        for (int r = 1; r <= 50; ++r)
            setRow(r, {"V Drop", "1"});
        QCOMPARE(CheckListCapacity(grid), 50);
        grid.setText(40, col::Phase, "90");  // the count restarts at a start phase
        QCOMPARE(CheckListCapacity(grid), 0);
    }
};

QTEST_MAIN(TestStepExpansion)
#include "tst_stepexpansion.moc"

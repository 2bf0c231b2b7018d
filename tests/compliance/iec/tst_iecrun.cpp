/*
 * Drives a test run of the IEC voltage tests one timer tick at a time and compares the commands it
 * sends, the timer intervals, the panel texts and the report record with fixed expectations. A
 * fixture built anew for each test function and data row holds the run, the emulated source, the
 * dialogs, the view, the timer and the clock. A test first queues dialog answers and source
 * faults, then calls start, which sends the set-up and arms the first tick, and then fires ticks
 * or stops the run. The command transcript is handed out once per request, so each comparison
 * covers just what was sent since the one before. Several tests also change globals such as the
 * current limit and the link kind before start, because the run reads them there.
 */
#include <support/PressWhen.h>
#include <QtTest>
#include "IecRunFixture.h"
#include <compliance/iec/IecReports.h>
#include <core/Exchange.h>

// The EN 61000-4-11 run against the emulated source with the clock in test
// time: whole transcripts of dips and variations runs, an operator pause, a
// stop, refusals, the failed start and the peak inrush pre-test.
// How a start ends before its first sequence (a table column).
enum class StartEnd { SourceErrors, VoltageHigh, VoltageLow, CheckUnanswered, Abort };

// Qt Test calls init and cleanup around each test function and each data row, so a queued answer,
// a pushed source error or a half-finished run can't leak into the next case through the fixture.
class TestIecRun : public QObject {
    Q_OBJECT

    std::unique_ptr<IecRunFixture> f;

    // Inputs the transcripts below are written for: 230 V and 50 Hz give the "230.00" and "freq
    // 50.0" of the set-up. A pre-test delay of "0" lets start go straight on. The peak pre-test is
    // left out here, and a test that wants it sets includePeak on its own copy.
    static IecRunInputs inputs(const QString& unom = "230", const QString& fnom = "50")
    {
        IecRunInputs in;
        in.testFilePath = "/data/tests/dips.411";
        in.unom = unom;
        in.fnom = fnom;
        in.eut = "Lamp";
        in.testedBy = "Jane";
        in.comment = "first run";
        in.site = "Lab 2";
        in.temperature = "21 C";
        in.humidity = "40 %";
        in.pressure = "1013 hPa";
        in.preTestDelay = "0";
        return in;
    }

    // Two dips: 50 % for 1 cycle at 90 degrees (delay 10 s), 0 % for half a
    // cycle at 270 degrees (operator pause); 3 repeats 10 s apart.
    static SequenceGridText dipsGrid()
    {
        // The grid starts from empty tables, so the rows below the two filled ones stay blank and
        // the run ends after sequence 2. The cells of a row are the level in percent, the length
        // in cycles, the phase angle, the repeats, the gap in seconds and the delay after the
        // sequence, where -1 asks for the operator pause.
        SequenceGridText g = FillSequenceGrid(IecTestTables{}, IecMode::Dips);
        g[0] = QStringList{"50", "1", "90", "3", "10", "10"};
        g[1] = QStringList{"0", "0.5", "270", "3", "10", "-1"};
        return g;
    }

    // The set-up as the source receives it, for the default inputs. The count is the number of
    // repeats, which goes into the list count, so one trigger plays the whole sequence. The error
    // queue is read before the output is measured: a source that reports errors never gets as far
    // as the last two commands. Queries are logged with their trailing blank, so the strings must
    // keep it.
    static QStringList initCommands(const QString& count)
    {
        return {"abort;:inst:coup none;:volt 230.00;",
                "freq 50.0",
                ":trig:tran:source imm;:list:step auto;:list:coun " + count +
                    ";:freq:mode fix;:freq:slew:mode fix;:func:mode fix;:volt:mode list;:volt:slew:mode list",
                "outp 1",
                "syst:err? ",
                "inst:nsel 1",
                "meas:volt:ac? "};
    }
    // The peak the source holds for each shot of the pre-test: set at the
    // end of the shot's rest (after the hold was reset, before it is read).
    void holdPeaks(const QList<double>& peaks)
    {
        // The count sits behind a shared pointer so that copies of the callback go on counting
        // together, and so that it outlives this function, which returns before the first shot.
        auto shot = std::make_shared<int>(0);
        f->view.onStatus = [this, peaks, shot](const QString& t) {
            // Only the last second of a rest counts. The one-minute wait between shots also runs
            // down to 00:00:01, and without the third condition it would use up a peak and shift
            // the values of the later shots.
            if (!t.endsWith(", 00:00:01") || !t.contains("minute delay") || t.startsWith("Executing 1 minute"))
                return;
            // value() yields 0.0 once the list is used up, so a rest beyond the given peaks sets a
            // peak of zero and doesn't index past the end.
            const double p = peaks.value(*shot);
            ++*shot;
            f->src.withState([p](EmulatedSource::State& s) { s.meas.peakHold[0] = p; });
        };
    }
    // What the run sends after a sequence: voltage, current and error queue are read, and the
    // queue is cleared last. When the queue holds an error the clearing is left out at this point
    // and the stop path follows, as errorDuringASequenceStopsTheRun shows.
    static QStringList readBack() { return {"meas:volt:ac? ", "fetc:curr:ac? ", "syst:err? ", "*CLS"}; }
    // Ends the list mode and goes back to a fixed voltage at Unom. Both a completed run and a
    // stopped one send it, followed by the read-back.
    static QStringList restore() { return {"abort;:volt:mode fix;:volt:slew:mode fix", "volt 230.00"}; }

private slots:
    void init() { f = std::make_unique<IecRunFixture>(); }
    void cleanup() { f.reset(); }

    void dipsRunWithPause()
    {
        // The note in the observations is written with the default locale, so it is pinned here.
        // Without this the expected month, day and year order would depend on the machine the test
        // runs on.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SequenceGridText grid = dipsGrid();
        f->run.tables.UserPrompt = "Check the EUT";
        // Dialog replies are queued before start, because the prompt and the verdict question open
        // inside a tick, and the test gets no control until that tick has returned.
        f->dlg.inputs.push_back(QString("EUT display flickered"));
        f->dlg.answers.push_back(true);  // still functional
        f->run.info.PeakInrushText = "Peak inrush current is OK, 9.000 Amps";  // of an earlier run
        f->run.start(grid, inputs());
        QCOMPARE(f->run.info.PeakInrushText, QString());  // no pre-test this time: no inrush result
        QCOMPARE(f->sent(), initCommands("3"));
        QCOMPARE(f->run.state(), IecRun::State::Armed);
        QVERIFY(f->view.running);
        QCOMPARE(f->view.result, QString("BUSY"));
        // Start doesn't begin the first sequence itself. It leaves the run armed with one second
        // on the timer, and that tick sends the list.
        QCOMPARE(f->timer.ms, 1000);

        // Sequence 1: the list of the row, the start at 90 degrees, then
        // (0.02 + 10) x 3 + 0.5 = 30.56 s rounded.
        QVERIFY(f->fire());
        // The values follow from the row: 1 cycle at 50 Hz is 1 / 50 = 0.020 s, and 50 % of 230 V
        // is 115.00 V. The second list point is the 10 s gap at Unom. The three repeats don't show
        // here, since the set-up has already sent them as the list count.
        QCOMPARE(f->sent(), (QStringList{":volt 230.00",
                                        ":list:dwell 0.020,10.000;:list:volt 115.00,230.00;:list:volt:slew max;:list:rep 0",
                                        ":trig:sync:phas 90.0;:trig:sync:sour phas",
                                        ":init:cont:name tran,0;:init:name tran", "syst:err? "}));
        QCOMPARE(f->timer.ms, 31000);
        QCOMPARE(f->view.status.last(), QString("Executing sequence 1 of 2"));
        // Rows are selected counting from 1, and 0 at the end of the run takes the selection away.
        QCOMPARE(f->view.selectedRows.last(), 1);
        QCOMPARE(f->view.measurement[0], QString("115.00 "));
        QCOMPARE(f->src.state().iec.transientStarts, 1);
        QCOMPARE(f->src.state().lists.syncPhase, 90.0);

        // Its delay.
        QVERIFY(f->fire());
        // The tick that ends a sequence reads the source back first and only then arms the delay
        // of the row, so an error is noticed before the next sequence.
        QCOMPARE(f->sent(), readBack());
        QCOMPARE(f->view.status.last(), QString("Executing 10 sec delay after sequence 1"));
        QCOMPARE(f->timer.ms, 10000);

        // Sequence 2.
        QVERIFY(f->fire());
        // Half a cycle at 50 Hz is 0.010 s, and 0 % gives 0.00 V. The timer gets the same 31 s as
        // before: (0.01 + 10) x 3 + 0.5 = 30.53 s, rounded.
        QCOMPARE(f->sent(), (QStringList{":volt 230.00",
                                        ":list:dwell 0.010,10.000;:list:volt 0.00,230.00;:list:volt:slew max;:list:rep 0",
                                        ":trig:sync:phas 270.0;:trig:sync:sour phas",
                                        ":init:cont:name tran,0;:init:name tran", "syst:err? "}));
        QCOMPARE(f->timer.ms, 31000);

        // The operator pause: the prompt, the note in the observations, 1 s.
        QVERIFY(f->fire());
        QCOMPARE(f->dlg.shown.last().kind, QString("input"));
        QCOMPARE(f->dlg.shown.last().caption, QString("EN 61000-4-11 TEST SEQUENCE PAUSED"));
        QCOMPARE(f->dlg.shown.last().text, QString("Check the EUT\r\nEnter any comment you want recorded."));
        QVERIFY(f->view.status.contains("Waiting for user intervention after sequence 2"));
        // The note carries the workstation's short date and time (no seconds).
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(f->run.info.Observations, "\r\n1/5/26 " + us.toString(QTime(10, 1), QLocale::ShortFormat) +
                                               " step 2: EUT display flickered");
        QVERIFY(f->view.observations.endsWith(" step 2: EUT display flickered"));
        QCOMPARE(f->sent(), readBack());
        // The prompt has been answered within the tick, so the pause needs no waiting of its own,
        // and one second leads to the next step.
        QCOMPARE(f->timer.ms, 1000);

        // The end: the verdict question, fixed mode at Unom.
        QVERIFY(f->fire());
        QCOMPARE(f->dlg.shown.last().text, QString("Is the equipment under test still functional?"));
        QCOMPARE(f->dlg.shown.last().caption, QString("EN61000-4-11"));
        QCOMPARE(f->sent(), restore() + readBack());
        QVERIFY(!f->timer.enabled());
        QCOMPARE(f->run.state(), IecRun::State::Idle);
        QCOMPARE(f->run.info.TestResult, QString("PASS"));
        QCOMPARE(f->view.result, QString("PASS"));
        QCOMPARE(f->view.resultColour, QColor(0, 255, 0));
        QVERIFY(!f->view.running);
        QCOMPARE(f->view.selectedRows.last(), 0);
        // After the last row the run still announces the next number and only then finds that
        // there is no such row, hence "sequence 3 of 2". The prompt text also passes through the
        // status panel, between the pause and that line.
        QCOMPARE(f->view.status, (QStringList{"Initializing Source with nominal values...", "Executing sequence 1 of 2",
                                              "Executing 10 sec delay after sequence 1", "Executing sequence 2 of 2",
                                              "Waiting for user intervention after sequence 2",
                                              "Check the EUT", "Executing sequence 3 of 2",
                                              "Test Sequence Completed"}));
        // Five ticks drive this run: sequence 1, its delay, sequence 2, the pause and the end. The
        // list has a sixth interval because the timer is armed once more than it is fired, while
        // it is checked above to be off at the end.
        QCOMPARE(f->timer.armed, (QList<qint32>{1000, 31000, 10000, 31000, 1000, 1000}));
        // The report record.
        QCOMPARE(f->run.info.TestFileName, QString("dips.411"));
        QCOMPARE(f->run.info.TestType, QString("Voltage dips test"));
        QCOMPARE(f->run.info.NominalVoltage, QString("230"));
        QVERIFY(!f->run.info.TimeEnded.isEmpty());
    }

    // Variations: the first row only (row 2 has no level); fall, hold and
    // rise with their slew rates, then the dwell at Unom.
    void variationsRun()
    {
        // The cells of a variations row are the level in percent, the fall, hold and rise times in
        // cycles, the repeats and the delay in seconds.
        SequenceGridText grid = FillSequenceGrid(IecTestTables{}, IecMode::Variations);
        grid[0] = QStringList{"70", "2", "1", "2", "1", "5"};
        grid[1] = QStringList{"", "2", "1", "2", "1", "5"};
        f->run.mode = IecMode::Variations;
        f->run.tables.SeqDuration = 10;  // the gap comes from the file
        f->dlg.answers.push_back(false);  // not functional any more
        f->run.start(grid, inputs());
        // An empty level cell is read as -1, which marks the row as unused, although its other
        // cells are filled.
        QCOMPARE(f->run.tables.VarLevel[1], -1);
        QCOMPARE(f->sent(), initCommands("1"));
        QVERIFY(f->fire());
        // 70 % of 230 V is 161 V, and 2 cycles are 0.040 s, so the slew rate of the fall and the
        // rise is (230 - 161) / 0.04 = 1725 V/s. The hold of 1 cycle lasts 0.020 s and jumps to
        // its level with the maximum rate. The last dwell is the delay of the row, 5 s.
        QCOMPARE(f->sent(), (QStringList{":volt 230.00",
                                        ":list:dwell 0.040,0.020,0.040,5.000;:list:volt 161.00,161.00,230.00,230.00;"
                                        ":list:volt:slew 1725.000,max,1725.000,max;:list:rep 0",
                                        ":trig:sync:phas 0.0;:trig:sync:sour phas",
                                        ":init:cont:name tran,0;:init:name tran", "syst:err? "}));
        QCOMPARE(f->timer.ms, 10000);  // 0.04 + 10 + 0.02 + 0.04 = 10.1 s
        QVERIFY(f->fire());
        QCOMPARE(f->sent(), readBack());
        QCOMPARE(f->timer.ms, 5000);
        // Unlike the end of the dips run, this tick still sends the nominal voltage before the run
        // finds that the row has no level. That is why one more command stands before the restore.
        QVERIFY(f->fire());  // row 2: no level, the test ends as completed
        QCOMPARE(f->sent(), (QStringList{":volt 230.00"} + restore() + readBack()));
        QCOMPARE(f->run.info.TestResult, QString("FAIL"));
        QCOMPARE(f->view.result, QString("FAIL"));
        QCOMPARE(f->view.resultColour, QColor(255, 0, 0));
        QCOMPARE(f->run.info.TestType, QString("Voltage variations test"));
    }

    void variationListForms_data()
    {
        QTest::addColumn<float>("fall");
        QTest::addColumn<int>("delay");
        QTest::addColumn<QString>("list");
        // Without a fall time the first point drops out and the hold itself jumps to the level
        // with the maximum rate, leaving three points. An operator pause has no length to put in
        // the list, and the last dwell is then written as 10.0.
        QTest::newRow("no fall time, operator pause")
            << 0.0f << -1
            << ":list:dwell 0.020,0.040,10.0;:list:volt 161.00,230.00,230.00;:list:volt:slew max,1725.000,max;:list:rep 0";
        QTest::newRow("fall time")
            << 2.0f << 3
            << ":list:dwell 0.040,0.020,0.040,3.000;:list:volt 161.00,161.00,230.00,230.00;"
               ":list:volt:slew 1725.000,max,1725.000,max;:list:rep 0";
    }
    void variationListForms()
    {
        QFETCH(float, fall);
        QFETCH(int, delay);
        QFETCH(QString, list);
        // The list is built straight from the tables, without start, so the nominal values that
        // start would take from the inputs are set by hand.
        f->run.nominal = {230, 50};
        f->run.tables.VarLevel[0] = 70;
        f->run.tables.FallTimeVar = fall;
        f->run.tables.HoldTimeVar = 1;
        f->run.tables.RiseTimeVar = 2;
        f->run.tables.InterVarDelay[0] = delay;
        QCOMPARE(f->run.BuildVariationList(0), list);
    }

    void stopDuringASequence()
    {
        SequenceGridText grid = dipsGrid();
        f->run.start(grid, inputs());
        QVERIFY(f->fire());
        // Drops the set-up and the commands of sequence 1 from the transcript, so the next
        // comparison sees the stop path alone.
        f->sent();
        f->run.stop();
        QCOMPARE(f->sent(), (QStringList{"abort", "syst:err? "} + restore() + readBack()));
        QVERIFY(!f->timer.enabled());
        QCOMPARE(f->run.state(), IecRun::State::Idle);
        // A stop leaves the sequence number at 100, a value past the two rows of this table, and
        // not at the row that was running.
        QCOMPARE(f->run.seqNo(), 100);
        QCOMPARE(f->run.info.TestResult, QString("NONE, User abort"));
        QVERIFY(!f->run.info.TimeEnded.isEmpty());
        QCOMPARE(f->view.result, QString("ABORT"));
        QCOMPARE(f->view.status.last(), QString("Test aborted..."));
        QVERIFY(!f->view.running);
        // Closing the window aborts once more, as every close does.
        f->run.closing();
        QCOMPARE(f->sent(), (QStringList{"abort", "syst:err? "} + restore() + readBack()));
    }

    // Every close stops the source: idle, and while a run goes on.
    void closingAlwaysAborts()
    {
        f->run.nominal = {230, 50};  // as the window holds them from its load
        // Closing goes through the stop path even though no run was started, so the record ends up
        // with a user abort here too.
        f->run.closing();
        QCOMPARE(f->sent(), (QStringList{"abort", "syst:err? "} + restore() + readBack()));
        QCOMPARE(f->run.info.TestResult, QString("NONE, User abort"));
        SequenceGridText grid = dipsGrid();
        f->run.start(grid, inputs());
        f->sent();
        f->run.closing();
        QCOMPARE(f->sent(), (QStringList{"abort", "syst:err? "} + restore() + readBack()));
        QVERIFY(!f->timer.enabled());
    }

    // A list the source refuses stops the run at once; its error is shown,
    // not cleared. Nobody pressed Abort: the record, every report and the
    // verdict label name the source's refusal, never a user abort.
    void refusedListStopsTheRun()
    {
        // Both list points, 115 V and 230 V, lie above this limit, so the source rejects the list
        // with -222. The set-up passes all the same, since only one message box appears in the
        // whole test and it is the one for the refusal.
        f->src.withState([](EmulatedSource::State& s) { s.limVoltHigh = 100; });
        SequenceGridText grid = dipsGrid();
        f->run.start(grid, inputs());
        f->sent();
        QVERIFY(f->fire());
        QCOMPARE(f->sent(), (QStringList{":volt 230.00",
                                         ":list:dwell 0.020,10.000;:list:volt 115.00,230.00;:list:volt:slew max;:list:rep 0",
                                         ":trig:sync:phas 90.0;:trig:sync:sour phas",
                                         // the refused list, then the start the source refuses
                                         // for the list it lacks, then the empty queue
                                         ":init:cont:name tran,0;:init:name tran", "syst:err? ", "syst:err? ",
                                         "syst:err? ", "abort", "syst:err? "} + restore() + readBack()));
        QCOMPARE(f->dlg.messages().size(), 1);
        QVERIFY(f->dlg.messages().first().contains("-222"));
        QVERIFY(f->dlg.messages().first().contains("refused"));
        QCOMPARE(f->run.state(), IecRun::State::Idle);
        QVERIFY(!f->timer.enabled());
        const QString refusal = "NONE, The source refused the test sequence: -222,";
        QCOMPARE(f->run.info.TestResult.left(refusal.size()), refusal);
        // The source's error text goes into the record, and the reports print the result on a
        // single line, so a line break inside it would tear that line apart.
        QVERIFY(!f->run.info.TestResult.contains('\n'));
        QVERIFY(!f->run.info.TestResult.contains("User abort"));
        QVERIFY(!f->run.info.TimeEnded.isEmpty());
        QCOMPARE(f->view.status.last(), QString("Test stopped: the source refused the sequence."));
        QCOMPARE(f->view.result, QString("REFUSED"));
        QCOMPARE(f->view.resultColour, QColor(255, 0, 0));
        // The text report, the printed header and the Word texts are built from the same record,
        // so each must carry the refusal and label the end time as the time of the refusal. The
        // one-cell table is enough, because only the header lines are checked.
        ReportInfoRec info = f->run.info;
        const GridText table{{"Level"}, {{"50"}}};
        const QStringList text = IecTextReportLines(table, info, programClock().now());
        QVERIFY(text.contains("IEC TEST RESULT      = " + info.TestResult));
        QVERIFY(text.contains("Time test refused    = " + info.TimeEnded));
        const QString printed = IecPrintHeader(info, programClock().now());
        QVERIFY(printed.contains("/n IEC TEST RESULT        = " + info.TestResult));
        QVERIFY(printed.contains("/n  Time test refused    = " + info.TimeEnded));
        QCOMPARE(IecWordTexts(info, programClock().now()).at(7), info.TestResult);
        for (const QString& out : {text.join('\n'), printed})
            QVERIFY2(!out.contains("aborted") && !out.contains("User abort"), qPrintable(out));
    }

    // An error the source queues during a sequence stops the run at its end.
    void errorDuringASequenceStopsTheRun()
    {
        SequenceGridText grid = dipsGrid();
        f->run.start(grid, inputs());
        QVERIFY(f->fire());
        f->sent();
        // The error is queued after the list was accepted and its error check had passed. It can
        // only come to light at the tick that ends the sequence.
        f->src.pushError(-310, "System error");
        QVERIFY(f->fire());
        const QStringList log = f->sent();
        // The first error query fetches the -310 and the second finds the queue empty. The check
        // for the clearing command looks at the first five entries only, because the stop path
        // that follows brings a read-back with a clearing of its own.
        QCOMPARE(log.mid(0, 4), (QStringList{"meas:volt:ac? ", "fetc:curr:ac? ", "syst:err? ", "syst:err? "}));
        QVERIFY(!log.mid(0, 5).contains("*CLS"));
        QVERIFY(!f->dlg.messages().isEmpty());
        QVERIFY(f->dlg.messages().first().contains("-310"));
        QCOMPARE(f->run.state(), IecRun::State::Idle);
    }

    // How a start ends before its first sequence. A set-up the source
    // fails (its errors at set-up, the output check more than 2.3 V off or
    // unanswered) is no user abort: the record, every report, the verdict
    // label and the status panel name what failed. An Abort pressed before
    // the first sequence still says "User abort".
    void failedStart_data()
    {
        // The enum travels as an int, which a data column takes without further registration, and
        // is turned back at the switch.
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("message");  // the box's start; empty: no box
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("endTime");  // the reports' label of the end time
        const QString setUpStatus = "Test not started: the source set-up failed.";
        QTest::newRow("source errors at set-up")
            << int(StartEnd::SourceErrors) << "WARNING: Failed to initialize AC Source."
            << "NONE, The source set-up failed: -222,\"Data out of range\"; -221,\"Settings conflict\""
            << "SET-UP FAILED" << setUpStatus << "Time set-up failed   = ";
        // The two voltage rows lie just outside the 2.3 V on either side: 230 + 2.5 = 232.50 V and
        // 230 - 2.4 = 227.60 V. A check that looked at one direction only would fail one of them.
        QTest::newRow("voltage 2.5 V high")
            << int(StartEnd::VoltageHigh) << "WARNING: Output voltage out of spec. Expected 230.00\r\nV, found 232.50 V."
            << "NONE, The source set-up failed: output voltage out of tolerance, expected 230.00 V, found 232.50 V"
            << "SET-UP FAILED" << setUpStatus << "Time set-up failed   = ";
        QTest::newRow("voltage 2.4 V low")
            << int(StartEnd::VoltageLow) << "WARNING: Output voltage out of spec. Expected 230.00\r\nV, found 227.60 V."
            << "NONE, The source set-up failed: output voltage out of tolerance, expected 230.00 V, found 227.60 V"
            << "SET-UP FAILED" << setUpStatus << "Time set-up failed   = ";
        QTest::newRow("output check unanswered")
            << int(StartEnd::CheckUnanswered) << "WARNING: Output voltage not checked. Expected 230.00\r\nV"
            << "NONE, The source set-up failed: output voltage not checked, expected 230.00 V, the source did not "
               "answer the measurement"
            << "SET-UP FAILED" << setUpStatus << "Time set-up failed   = ";
        QTest::newRow("Abort before the first sequence")
            << int(StartEnd::Abort) << QString() << "NONE, User abort"
            << "ABORT" << "Test aborted..." << "Time test aborted    = ";
    }
    void failedStart()
    {
        QFETCH(int, cause);
        QFETCH(QString, message);
        QFETCH(QString, result);
        QFETCH(QString, label);
        QFETCH(QString, status);
        QFETCH(QString, endTime);
        const QStringList init = initCommands("3");
        QStringList setUp = init.mid(0, 5);  // up to the error queue after the hold-off
        switch (StartEnd(cause)) {
        case StartEnd::SourceErrors:
            f->src.pushError(-222, "Data out of range");
            f->src.pushError(-221, "Settings conflict");
            // Two queued errors take three queries in all: one for the -222, one for the -221 and
            // one that finds the queue empty. The first of them is already part of the set-up. The
            // phase selection and the output check are not sent any more.
            setUp << "syst:err? " << "syst:err? ";
            break;
        case StartEnd::VoltageHigh:
        case StartEnd::VoltageLow:
            f->src.withState([cause](EmulatedSource::State& s) {
                s.meas.voltOffset[0] = StartEnd(cause) == StartEnd::VoltageHigh ? 2.5 : -2.4;
            });
            setUp = init;
            break;
        case StartEnd::CheckUnanswered:
            // The reply never comes, so the wait is cut to 5 ms to keep the test short. The probe
            // that follows is answered, and the failure is therefore reported as a missing
            // measurement and not as a lost link.
            f->bus->setMaxWaitMs(5);
            f->src.setUnansweredLine("meas:volt:ac?");
            setUp = init + QStringList{exchange::ProbeLine(1) + " "};  // the probe: the source still answers
            break;
        case StartEnd::Abort:
            setUp = init;
            break;
        }
        SequenceGridText grid = dipsGrid();
        f->run.start(grid, inputs());
        if (StartEnd(cause) == StartEnd::Abort) {
            QCOMPARE(f->run.state(), IecRun::State::Armed);  // its first tick a second away
            // The set-up was complete and the first tick is still pending. The stop has to switch
            // that tick off, which the timer check below covers.
            f->run.stop();
        }
        // The whole transcript: the set-up, then the stop path.
        QCOMPARE(f->sent(), setUp + (QStringList{"abort", "syst:err? "} + restore() + readBack()));
        if (message.isEmpty()) {
            QVERIFY(f->dlg.messages().isEmpty());
        } else {
            QCOMPARE(f->dlg.messages().size(), 1);
            QVERIFY2(f->dlg.messages().first().startsWith(message), qPrintable(f->dlg.messages().first()));
        }
        QCOMPARE(f->run.state(), IecRun::State::Idle);
        QVERIFY(!f->timer.enabled());
        QVERIFY(!f->view.running);
        QCOMPARE(f->run.info.TestResult, result);
        QVERIFY(!f->run.info.TimeEnded.isEmpty());
        QCOMPARE(f->view.result, label);
        QCOMPARE(f->view.resultColour, QColor(255, 0, 0));
        QCOMPARE(f->view.status.last(), status);
        // The reports say the same.
        ReportInfoRec info = f->run.info;
        const GridText table{{"Level"}, {{"50"}}};
        const QStringList text = IecTextReportLines(table, info, programClock().now());
        QVERIFY(text.contains("IEC TEST RESULT      = " + result));
        QVERIFY2(text.contains(endTime + info.TimeEnded), qPrintable(text.join('\n')));
        const QString printed = IecPrintHeader(info, programClock().now());
        QVERIFY(printed.contains("/n IEC TEST RESULT        = " + result));
        QVERIFY2(printed.contains("/n  " + endTime + info.TimeEnded), qPrintable(printed));
        QCOMPARE(IecWordTexts(info, programClock().now()).at(7), result);
        if (StartEnd(cause) != StartEnd::Abort) {
            for (const QString& out : {text.join('\n'), printed})
                QVERIFY2(!out.contains("aborted") && !out.contains("User abort"), qPrintable(out));
        }
    }

    void dipLengths_data()
    {
        QTest::addColumn<float>("cycles");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<int>("gap");
        QTest::addColumn<int>("seconds");
        QTest::newRow("1 cycle, 3 x 10 s") << 1.0f << 3 << 10 << 31;
        QTest::newRow("half a second more") << 25.0f << 1 << 1 << 2;  // 0.5 + 1 + 0.5 = 2
        // 20.5 s separates the rounding rules: halves to even give 20, halves upwards would give
        // 21.
        QTest::newRow("halves to even") << 250.0f << 2 << 5 << 20;  // (5 + 5) x 2 + 0.5 = 20.5
    }
    void dipLengths()
    {
        QFETCH(float, cycles);
        QFETCH(int, repeat);
        QFETCH(int, gap);
        QFETCH(int, seconds);
        // The frequency turns cycles into seconds: 25 cycles at 50 Hz are 0.5 s and 250 cycles are
        // 5 s.
        f->run.nominal = {230, 50};
        f->run.tables.CycleTime[0] = cycles;
        f->run.tables.SeqRepeat = repeat;
        f->run.tables.SeqDuration = gap;
        QCOMPARE(f->run.SequenceSeconds(0), seconds);
    }

    // An empty dips table completes at once with the verdict.
    void noDips()
    {
        SequenceGridText grid = FillSequenceGrid(IecTestTables{}, IecMode::Dips);
        // With no row filled there is no repeat cell to read, so the count in the tables is set
        // directly.
        f->run.tables.SeqRepeat = 3;
        f->dlg.answers.push_back(true);
        f->run.start(grid, inputs());
        // Start arms the run even for an empty table. The first tick finds no row and goes
        // straight to the verdict question, which takes the queued answer.
        QVERIFY(f->fire());
        QVERIFY(f->view.status.contains("Executing sequence 1 of 0"));
        QCOMPARE(f->run.info.TestResult, QString("PASS"));
        QCOMPARE(f->run.state(), IecRun::State::Idle);
    }

    // The pre-test delay is read and shown in the workstation's notation.
    void preTestDelayInBothNotations_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("typed");
        QTest::newRow("point") << "en_US" << "1.5";
        QTest::newRow("comma") << "de_DE" << "1,5";
    }
    void preTestDelayInBothNotations()
    {
        QFETCH(QString, language);
        QFETCH(QString, typed);
        QLocale::setDefault(QLocale(language));
        SequenceGridText grid = FillSequenceGrid(IecTestTables{}, IecMode::Dips);
        f->run.tables.SeqRepeat = 3;
        IecRunInputs in = inputs();
        in.preTestDelay = typed;
        const quint64 before = f->clock.ms;
        // The delay is waited out inside start on the test clock, so the clock has already moved
        // on by at least 1.5 s when start returns.
        f->run.start(grid, in);
        // The locale is reset before the first check, because a failing check leaves the function
        // at once and would hand the German notation on to later tests.
        QLocale::setDefault(QLocale::c());
        QVERIFY(f->view.status.contains("Executing " + typed + " second Pre-test delay..."));
        QVERIFY(f->clock.ms - before >= 1500);
        QCOMPARE(f->src.log(), initCommands("3"));
    }

    // The four shots of the pre-test, each after its rest at 0 V.
    void inrushPreTest()
    {
        // The largest value belongs to the second shot, so neither the first nor the last reading
        // may win: the result must be the maximum of the four.
        holdPeaks({3.1, 4.2, 2.0, 3.9});
        f->run.info.PeakInrushText = "stale text of an earlier run";
        SequenceGridText grid = dipsGrid();
        IecRunInputs in = inputs();
        in.includePeak = true;
        const quint64 before = f->clock.ms;
        f->run.start(grid, in);
        QStringList expected{"outp 1", "inst:nsel 1"};
        // Each shot resets the peak hold, rests at 0 V, sets up a single 60 s list and starts the
        // acquisition before the transient, so that the inrush falls into the measurement. The
        // phase alternates: 90, 270, 90 and 270 degrees.
        for (int k = 0; k < 4; ++k)
            expected << "meas:curr:ampl:res" << "*opc? " << "abort" << "trig:acq:sour ttlt" << "volt:ac 0.0;:outp 1"
                     << "*opc? " << "abort" << "volt:mode list;:list:volt 230.0" << ":list:dwell 60;:list:ttlt 1"
                     << QString(":trig:tran:source imm;:list:step auto;:list:coun 1;:trig:sync:sour phas;:trig:sync:phas ") +
                            (k % 2 ? "270" : "90")
                     << ":outp:ttlt on;:outp:ttlt:sour list" << "abort" << "init:name acq" << "init:name tran"
                     << "fetc:curr:ampl:max? ";
        // After the last shot the trigger output is given back its end-of-transient source and
        // switched off. Only then does the normal set-up follow, unchanged by the pre-test.
        expected << "*OPC? " << "outp:ttlt:sour eot;:outp:ttlt 0";
        QCOMPARE(f->sent(), expected + initCommands("3"));
        QCOMPARE(f->run.info.PeakInrushText, QString("Peak inrush current is OK, 4.200 Amps"));
        QCOMPARE(f->view.peak, QString("4.200"));
        QCOMPARE(f->run.state(), IecRun::State::Armed);
        QCOMPARE(f->src.state().iec.acquisitionStarts, 4);
        QCOMPARE(f->src.state().lists.ttltSource, QString("EOT"));
        // Rests of 300, 300, 5 and 5 counted seconds of 970 ms and the four
        // minutes between shots, in test time.
        const double minutes = (f->clock.ms - before) / 60000.0;
        // The counted rests make 610 x 0.97 s = 591.7 s, about 9.9 minutes, and with the four
        // minutes they come to about 13.9. The upper bound leaves room for the polls and other
        // waits.
        QVERIFY2(minutes > 13.5 && minutes < 16, qPrintable(QString::number(minutes)));
        QVERIFY(f->view.status.contains("Executing 5 minute delay, 00:05:00"));
        // The short rest of 5 s is shown in minutes as well: 5 / 60 = 0.083, printed as 0.08.
        QVERIFY(f->view.status.contains("Executing 0.08 minute delay, 00:00:05"));
        QVERIFY(f->view.status.contains("Executing 1 minute delay between inrush tests..."));
    }

    void inrushAboveCapability()
    {
        // The capability is three times the limit here, 3 x 1 A = 3 A, so the peak of 4.2 A lies
        // above it and the warning opens.
        gCurrentLimit = 1;  // single phase: 3 A
        holdPeaks({4.2, 4.2, 4.2, 4.2});
        f->dlg.answers.push_back(false);  // Cancel
        SequenceGridText grid = dipsGrid();
        IecRunInputs in = inputs();
        in.includePeak = true;
        f->run.start(grid, in);
        QCOMPARE(f->dlg.shown.last().text, QString("The source can not handle the peak inrush\r\ncurrent of the UUT. "
                                                   "This test may be invalid!\r\nThe peak current is = 4.200 Amps.\r\n"
                                                   "Click OK to continue or Cancel to abort "));
        QCOMPARE(f->run.info.PeakInrushText, QString("Peak inrush current is TOO HIGH, 4.200 Amps"));
        QCOMPARE(f->run.state(), IecRun::State::Idle);
        QVERIFY(!f->view.running);
        QCOMPARE(f->view.result, QString("BUSY"));  // the start ends; the label keeps its text
        QVERIFY(!f->sent().contains("freq 50.0"));   // no source set-up
    }

    // A peak reading that did not come (the source answers everything
    // else) is not measured: never "OK", and the operator decides at a
    // warning whether the test goes on without it.
    void inrushPeakNotAnswered_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("Cancel") << false;
        QTest::newRow("OK") << true;
    }
    void inrushPeakNotAnswered()
    {
        QFETCH(bool, goOn);
        gCurrentLimit = 1;  // single phase: 3 A, below the shot that went unanswered
        // The 4.2 A of shot 1 is the reading that gets lost, and the other three stay below the 3
        // A. A run that simply took the maximum of what it received would report 2 A as OK, which
        // is what this case rules out.
        holdPeaks({4.2, 2.0, 2.0, 2.0});
        // The override holds for one reading only, so the later shots are answered normally.
        f->src.overrideReply("fetc:curr:ampl:max?", QByteArray(), true, 1);
        f->dlg.answers.push_back(goOn);
        SequenceGridText grid = dipsGrid();
        IecRunInputs in = inputs();
        in.includePeak = true;
        f->run.start(grid, in);
        QCOMPARE(f->dlg.shown.size(), 1);
        QCOMPARE(f->dlg.shown.last().text,
                 QString("The peak inrush current was not measured: no reply to the peak reading of shot 1 of 4.\r\n"
                         "The source may not handle the inrush current of the UUT.\r\n"
                         "Click OK to continue or Cancel to abort "));
        QCOMPARE(f->run.info.PeakInrushText, QString("Peak inrush current NOT MEASURED, no reply to shot 1"));
        QCOMPARE(f->view.peak, QString("NOT MEASURED"));
        const QStringList log = f->sent();
        QVERIFY(log.filter("*idn?").isEmpty());  // the link is no question here
        QVERIFY(!LinkIsDown());
        QCOMPARE(log.contains("freq 50.0"), goOn);  // the source set-up only after OK
        QCOMPARE(f->run.state(), goOn ? IecRun::State::Armed : IecRun::State::Idle);
    }

    void stopDuringTheFirstRest()
    {
        // The stop comes from a status callback ten seconds into the five-minute rest, while start
        // is still on the stack. Start must notice on its way back that the run is over and send
        // nothing more.
        f->view.onStatus = [this](const QString& t) {
            if (t == "Executing 5 minute delay, 00:04:50")
                f->run.stop();
        };
        SequenceGridText grid = dipsGrid();
        IecRunInputs in = inputs();
        in.includePeak = true;
        f->run.start(grid, in);
        QCOMPARE(f->view.peak, QString("0.000"));
        QCOMPARE(f->run.state(), IecRun::State::Idle);
        const QStringList log = f->sent();
        // The stop path ends with the clearing of the error queue. With that as the last entry,
        // neither a further shot nor the set-up can have followed it.
        QCOMPARE(log.last(), QString("*CLS"));
        QVERIFY(!log.contains("freq 50.0"));
        QVERIFY(!log.contains("outp:ttlt:sour eot;:outp:ttlt 0"));
        QCOMPARE(f->run.info.TestResult, QString("NONE, User abort"));
    }

    // Stop during the first completion poll: the stop path (its abort, the
    // restore and the read-back) and nothing more of the pre-test.
    void stopDuringTheFirstPoll()
    {
        SequenceGridText grid = dipsGrid();
        IecRunInputs in = inputs();
        in.includePeak = true;
        // The condition looks at the log of the source and not at sent(), which would take the
        // commands away from the comparison below. The object has to exist before start, because
        // the press must happen while start is running.
        PressOnce stop([this] { return f->src.log().contains("meas:curr:ampl:res"); }, [this] { f->run.stop(); });
        f->run.start(grid, in);
        // No "*opc? " stands between the reset of the peak hold and the abort: the stop takes
        // effect before the first query of the poll goes out.
        const QStringList expected = QStringList{"outp 1", "inst:nsel 1", "meas:curr:ampl:res", "abort", "syst:err? "} +
                                     restore() + readBack();
        QCOMPARE(f->sent(), expected);
        QCOMPARE(f->view.peak, QString("0.000"));
        QCOMPARE(f->run.state(), IecRun::State::Idle);
        QVERIFY(!f->view.running);
        QCOMPARE(f->view.result, QString("ABORT"));
        QCOMPARE(f->run.info.TestResult, QString("NONE, User abort"));
    }

    void simulatedSource()
    {
        gInterfaceType = LinkKind::None;
        gPhaseSettings[0].CurrLimit = 5;
        gCurrentLimit = 5;  // capability 15 A
        SequenceGridText grid = dipsGrid();
        IecRunInputs in = inputs();
        in.includePeak = true;
        // One answer is queued and it goes to the verdict question. That is enough only because
        // 14.5 A stays below the capability of 3 x 5 = 15 A, so no inrush warning asks first. The
        // empty input stands for a note prompt that was cancelled.
        f->dlg.answers.push_back(true);
        f->dlg.inputs.push_back(std::nullopt);
        f->run.start(grid, in);
        QCOMPARE(f->run.info.PeakInrushText, QString("Peak inrush current is OK, 14.50 Amps"));
        QCOMPARE(gOutputOn, RelayState::Closed);
        QCOMPARE(gPhaseSettings[0].ACVolt, 230.0f);
        QCOMPARE(gFrequency, 50.0f);
        f->runToEnd();
        QCOMPARE(f->run.info.TestResult, QString("PASS"));
        QCOMPARE(f->view.measurement[0], QString("230.00 "));
        QCOMPARE(f->view.measurement[1], QString("5.00 "));
        // Without a link nothing may reach the source over the whole run. The voltage, frequency
        // and relay state are kept in the globals instead.
        QCOMPARE(f->sent(), QStringList{});
    }

    void peakCapability_data()
    {
        QTest::addColumn<double>("limit");
        QTest::addColumn<bool>("three");
        QTest::addColumn<bool>("multi");
        QTest::addColumn<bool>("high");
        QTest::addColumn<double>("peak");
        // With both flags set, 10 A gives 90 A, nine times the limit. In the low range a single
        // phase gives three times the limit, 5 A to 15 A, and three phases give the limit itself.
        QTest::newRow("single-phase multi-chassis, high range") << 10.0 << false << true << true << 90.0;
        QTest::newRow("three-phase, low range") << 5.0 << true << false << false << 5.0;
        QTest::newRow("single-phase, low range") << 5.0 << false << false << false << 15.0;
    }
    void peakCapability()
    {
        QFETCH(double, limit);
        QFETCH(bool, three);
        QFETCH(bool, multi);
        QFETCH(bool, high);
        QFETCH(double, peak);
        QCOMPARE(GetMaxPeakCurrent(limit, three, multi, high), peak);
    }
};

QTEST_MAIN(TestIecRun)
#include "tst_iecrun.moc"
